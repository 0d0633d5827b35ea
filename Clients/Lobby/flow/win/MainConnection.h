// The process's main connection (the lobby server during the login, then the game server
// of the current room) and its service connection (the shop server during one request).
//
// Each is held in one process-local slot and looked up there whenever it is needed. A
// registered main connection also marks the process's presence in the named block
// "MavoGame_S_Limit" shared by every lobby: 40 bytes, ten 32-bit slots (0 is empty), of
// which the process claims the first empty one with its process ID while it holds a main
// connection. No process reads another's slot for anything but emptiness.
//
// Closing a connection is Close(), SetSink(nullptr), Destroy() (see ClientSocket.h); the
// registry owns a socket from its registration to that close. All calls happen on the
// GUI thread.
#pragma once

#include "ClientSocket.h"  // first: it brings winsock2.h before windows.h

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace flow {

constexpr wchar_t kPresenceBlockName[] = L"MavoGame_S_Limit";
constexpr int kPresenceSlots = 10;
// The block is laid out in 32-bit slots in every build (the 64-bit one included), so that
// 32-bit and 64-bit lobbies share it.
constexpr size_t kPresenceBlockSize = kPresenceSlots * sizeof(uint32_t);
static_assert(kPresenceBlockSize == 40, "the shared block is 40 bytes");

// The exit code of the lobby when the block cannot be created or mapped: the message loop
// ends with it after the user has been told.
constexpr int kPresenceBlockExitCode = 4;

// A main-connection slot with its claim in a named block. The program uses one, through
// the functions below; tests make their own on a block of another name.
class MainConnectionRegistry {
 public:
  // Called when the block cannot be created or mapped, with the Windows error.
  using BlockFailure = std::function<void(unsigned long error)>;

  MainConnectionRegistry(std::wstring blockName, BlockFailure onBlockFailure);
  // Closes a connection still held (as Close() does).
  ~MainConnectionRegistry();
  MainConnectionRegistry(const MainConnectionRegistry&) = delete;
  MainConnectionRegistry& operator=(const MainConnectionRegistry&) = delete;

  // Takes the socket over. A different socket still held is closed first, as by Close()
  // (nothing else could reach it any more). Then: create or open the block, claim its first
  // empty slot, unmap it; with all ten slots taken no slot is claimed. The socket is stored
  // in every case, also when the block fails (so that shutdown still closes it).
  void Register(net::ClientSocket* socket);
  // The socket held, or null.
  net::ClientSocket* Connection() const { return socket_; }
  // With a socket held: Close(), SetSink(nullptr), Destroy(), empty the slot, clear the
  // claimed slot of the block and release the block. Nothing otherwise.
  void Close();
  // The index (0 to 9) of the claimed slot, or -1.
  int ClaimedSlot() const { return slot_; }

 private:
  void Claim();
  void ReleaseClaim();

  std::wstring blockName_;
  BlockFailure onBlockFailure_;
  net::ClientSocket* socket_ = nullptr;
  HANDLE block_ = nullptr;
  int slot_ = -1;
  uint32_t value_;  // what this process writes into its slot: its process ID
};

// The process's main connection (one MainConnectionRegistry on "MavoGame_S_Limit"). A
// block that cannot be made tells the user in a box (caption "麦沃游戏") and ends the
// message loop with kPresenceBlockExitCode.
void RegisterMainConnection(net::ClientSocket* socket);
net::ClientSocket* MainConnection();
void CloseMainConnection();
int MainConnectionSlot();

// The process's service connection: a plain slot, closed the same way; setting a
// different socket closes the one held.
void SetServiceConnection(net::ClientSocket* socket);
net::ClientSocket* ServiceConnection();
void CloseServiceConnection();

}  // namespace flow
