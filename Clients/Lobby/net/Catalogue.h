// Every message record the lobby sends or understands, listed once, so that tests,
// fuzzers and the dev server's log can walk them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ChatMessages.h"
#include "LinkMessages.h"
#include "LoginMessages.h"
#include "RoomMessages.h"
#include "ServiceMessages.h"

namespace net {

template <typename... Ts>
struct MessageList {};

// Every record type, each with kCode, kName and kDirection, grouped by the connection
// that carries it. A code that travels both ways has one record per direction.
using AllMessages = MessageList<
    // Every connection: version check and cipher start.
    VersionCheck, VersionResult, CipherStart, CipherParameters,
    // Lobby server (101 and 105 also come from game servers).
    LobbyVersionReport, LobbyVersionResult, LoginRequest, LoginReply, CatalogueListRequest, CatalogueFileList,
    CatalogueFileRequest, CatalogueFileChunk, CatalogueDownloadDone, OnlineCounts, ServerTime, ServerMessageBox,
    ServerMessageBoxAnswer,
    // Game server: room entry and state, seating, launch, chat.
    Heartbeat, GameVersionReport, GameVersionResult, LoginTicket, TicketReply, RoomListRequest, RoomListEntry,
    EnterRoom, EnterRoomResult, EnterRoomModeResult, UserListTransfer, SingleUser, UserBatch, UserStateChange,
    UserScoreUpdate, RoomPlayerCount, TableKindAndLock, TableInformation, NetworkSpeedToServer,
    NetworkSpeedToClient, MatchData, SeatingConditions, SeatOperation, SeatResult, TableInvitationToServer,
    TableInvitationToClient, LaunchGame, LaunchMatchedGame, ChatMessageToServer, ChatMessageToClient,
    // Game server: the in-room bank route and automatic matching.
    RoomBankRequest, RoomBankReply, AutoMatchToServer, AutoMatchToClient,
    // Shop server.
    BankQuery, BankQueryReply, BankTransaction, BankTransactionResult, BankPassword, BankPasswordResult,
    BankStatementRequest, BankStatement, ItemBagRequest, ItemBagReply, RankingRequest, RankingList,
    TournamentListRequest, TournamentRecord, TournamentSignUp, TournamentSignUpResult, Registration,
    SupplementaryInformation, RegistrationResult, ChangeNickname, ChangeNicknameResult, ChangePassword,
    ChangePasswordResult, MachineLock, MachineLockResult>;

// Calls f(MessageTag<T>{}) for every record type T of a list, in list order.
template <typename T>
struct MessageTag {
  using Type = T;
};
template <typename F, typename... Ts>
void ForEachMessage(MessageList<Ts...>, F&& f) {
  (f(MessageTag<Ts>{}), ...);
}

// The record's name, or null for a code without a record in that direction.
const char* MessageName(uint16_t code, Direction direction);

// "Name field=value ..." for a body; a body that fails to decode is described as such,
// with the error, never thrown.
std::string DescribePacket(uint16_t code, Direction direction, const uint8_t* body, size_t length);

}  // namespace net
