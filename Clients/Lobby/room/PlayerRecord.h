// The player record a table plug-in receives through tbm_add_player: a wire
// UserInfo laid out as a zero-filled block of 152 bytes at the offsets of TablePlugin.h,
// texts NUL-terminated, integers little-endian, text T replaced by the lobby's local id.
#pragma once

#include <array>
#include <cstdint>

#include "RoomMessages.h"
#include "TablePlugin.h"

namespace room {

using PlayerRecord = std::array<uint8_t, kPlayerRecordSize>;

// Every field of the user, text T replaced by the local id written "%d".
PlayerRecord BuildPlayerRecord(const net::UserInfo& user, uint32_t localId);

// After message 11120: only the account, money, score, score title, the four results and
// the local id text; every other byte 0.
PlayerRecord BuildScoreRecord(const net::UserScoreUpdate& score, uint32_t localId);

}  // namespace room
