/*
 * Fills the fixed-size player record a table plug-in receives, either from a full wire user or
 * from a score update. Each builder starts from a value-initialised array, so every byte it does
 * not write stays 0. Integers go in byte by byte, least significant first, at the offsets of
 * TablePlugin.h. Texts are cut so that at least one terminating 0 always remains in their field.
 * The local id is written as decimal text into the field that otherwise carries text T.
 */
#include "PlayerRecord.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace room {

namespace {

template <typename T>
void PutInteger(PlayerRecord& r, size_t at, T value) {
  // Going through the unsigned type keeps the shifts defined for negative values; money -1 as a
  // 64-bit value writes eight 0xFF bytes.
  const auto bits = static_cast<std::make_unsigned_t<T>>(value);
  // Little-endian: a 16-bit seat of 0x0102 at offset 148 puts 0x02 at 148 and 0x01 at 149.
  for (size_t i = 0; i < sizeof(T); ++i) r[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// At most capacity - 1 bytes, so that the field's terminator always fits; the rest of the
// field stays 0.
void PutText(PlayerRecord& r, size_t at, size_t capacity, std::string_view text) {
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  for (size_t i = 0; i < n; ++i) r[at + i] = static_cast<uint8_t>(text[i]);
}

template <size_t C>
void PutText(PlayerRecord& r, size_t at, const net::ShortString<C>& text) {
  // The field width is the wire text's own capacity C, so a wire text that fills its capacity
  // still leaves room for the terminator.
  PutText(r, at, C, text.View());
}

void PutLocalId(PlayerRecord& r, uint32_t localId) {
  // A uint32_t prints as at most 10 digits, so the id is never cut.
  PutText(r, kPlayerLocalId, net::ShortString<21>::kCapacity, std::to_string(localId));
}

// Both builders share this because the four results sit at the same consecutive offsets 76, 80, 84
// and 88 in either record.
void PutResults(PlayerRecord& r, uint32_t wins, uint32_t losses, uint32_t draws, uint32_t disconnects) {
  PutInteger(r, kPlayerWins, wins);
  PutInteger(r, kPlayerLosses, losses);
  PutInteger(r, kPlayerDraws, draws);
  PutInteger(r, kPlayerDisconnects, disconnects);
}

}  // namespace

PlayerRecord BuildPlayerRecord(const net::UserInfo& user, uint32_t localId) {
  // The braces zero-fill all 152 bytes; the Put helpers only write, so text padding and gaps rely
  // on this.
  PlayerRecord r{};
  PutText(r, kPlayerAccount, user.account);
  PutText(r, kPlayerNickname, user.nickname);
  PutInteger(r, kPlayerMemberFlags, user.memberFlags);
  PutInteger(r, kPlayerSex, user.sex);
  PutInteger(r, kPlayerMoney, user.money);
  PutInteger(r, kPlayerScore, user.score);
  PutText(r, kPlayerScoreTitle, user.scoreTitle);
  PutInteger(r, kPlayerExperience, user.experience);
  PutResults(r, user.wins, user.losses, user.draws, user.disconnects);
  PutInteger(r, kPlayerValueQ, user.valueQ);
  PutText(r, kPlayerTextR, user.textR);
  PutLocalId(r, localId);
  PutText(r, kPlayerTextS, user.textS);
  PutInteger(r, kPlayerClothing, user.clothingNumber);
  PutInteger(r, kPlayerState, user.state);
  PutInteger(r, kPlayerTable, user.tableNumber);
  PutInteger(r, kPlayerSeat, user.seat);
  PutInteger(r, kPlayerNetworkSpeed, user.networkSpeed);
  return r;
}

PlayerRecord BuildScoreRecord(const net::UserScoreUpdate& score, uint32_t localId) {
  // Only the update's fields are written, so the plug-in sees an empty nickname and 0 for the
  // clothing, seat, table and every other missing field.
  PlayerRecord r{};
  PutText(r, kPlayerAccount, score.account);
  PutInteger(r, kPlayerMoney, score.money);
  PutInteger(r, kPlayerScore, score.score);
  PutText(r, kPlayerScoreTitle, score.scoreTitle);
  PutResults(r, score.wins, score.losses, score.draws, score.disconnects);
  PutLocalId(r, localId);
  return r;
}

}  // namespace room
