// What the login needs from the rest of the program, as three small ports: the
// connection to the lobby server (and the main-connection slot that holds it), the main
// window (boxes, posted messages, the updater, the state it keeps), and the machine
// (settings, identity, program files, log). The Win32 layer implements them over
// ClientSocket, the main frame and the settings files; tests implement them with
// recorders. Every call happens on the GUI thread; texts are GBK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Frame.h"
#include "LinkCipher.h"
#include "LoginMessages.h"

namespace flow {

// ---------------------------------------------------------------- the connection

// One connection attempt: a ClientSocket in the program. Its three events go to the
// main window, which hands them to LoginFlow::OnConnect, OnClose and OnPacket while the
// flow's Mode() is 1. Destroying the object ends the connection for good (the program's
// adapter does Close(), SetSink(nullptr), Destroy()); a destroyed connection delivers no
// further event.
class Connection {
 public:
  virtual ~Connection() = default;

  // Creates the socket. False when it cannot; LastError() says why.
  virtual bool Create() = 0;
  // Starts connecting to host (dotted address or name) on port. True: connected or
  // pending; the outcome arrives as OnConnect, and a connection made at once may report
  // OnConnect(0) before Connect returns. False: failed at once, no event follows.
  virtual bool Connect(const std::string& host, uint16_t port) = 0;
  // Queues one framed packet, already enciphered with Cipher() (SendRecord below does
  // both). False when the connection refuses it (closed or failed).
  virtual bool Send(const uint8_t* frame, size_t length) = 0;
  // The cipher outgoing frames use while it is on, else null. Incoming packets are
  // deciphered by the connection before OnPacket.
  virtual net::LinkCipher* Cipher() = 0;
  // Turns the cipher on (default seeds until SetCipherSeeds); never off again.
  virtual void EnableCipher() = 0;
  virtual void SetCipherSeeds(uint32_t a, uint32_t b, uint32_t c) = 0;
  // The last error: a Winsock error code, or 1 for a proxy failure.
  virtual int LastError() const = 0;

 protected:
  Connection() = default;
};

// Frames a record with the connection's cipher and queues it.
template <typename T>
bool SendRecord(Connection& connection, const T& record) {
  uint8_t buffer[net::kSendBufferSize<T>];
  const size_t n = net::EncodeFrame(record, buffer, connection.Cipher());
  return connection.Send(buffer, n);
}

class ConnectionPort {
 public:
  // A new connection, not yet created.
  virtual std::unique_ptr<Connection> NewConnection() = 0;
  // The process's main-connection slot (MainConnection()): takes the connection over.
  // A connection still in the slot is closed first, as by CloseMainConnection.
  virtual void RegisterMainConnection(std::unique_ptr<Connection> connection) = 0;
  // The connection in the slot, or null. Valid until the next Register or Close.
  virtual Connection* MainConnection() = 0;
  // Ends and destroys the connection in the slot (if any) and frees the slot.
  virtual void CloseMainConnection() = 0;

 protected:
  ~ConnectionPort() = default;
};

// ---------------------------------------------------------------- the main window

// Message-box styles and answers, with the values of the Windows constants.
namespace box {
constexpr uint32_t kOk = 0x00;                 // MB_OK
constexpr uint32_t kYesNo = 0x04;              // MB_YESNO
constexpr uint32_t kIconQuestion = 0x20;       // MB_ICONQUESTION
constexpr uint32_t kIconExclamation = 0x30;    // MB_ICONEXCLAMATION
constexpr uint32_t kIconInformation = 0x40;    // MB_ICONINFORMATION
constexpr int kAnswerOk = 1;                   // IDOK
constexpr int kAnswerYes = 6;                  // IDYES
constexpr int kAnswerNo = 7;                   // IDNO
}  // namespace box

// Private messages of the main window (posted, so that a box closes before the next
// dialog opens).
constexpr uint32_t kMsgEnterRememberedRoom = 1525;
constexpr uint32_t kMsgReloadCatalogue = 1527;  // wParam: 2 mavogame.dat changed + 1 gamelist.dat; lParam 1
constexpr uint32_t kMsgOpenLogin = 1528;        // wParam non-zero: submit the dialog at once
// Show the login's queued boxes (LoginFlow::ShowQueuedBoxes): WM_APP + 2.
constexpr uint32_t kMsgShowQueuedBoxes = 0x8002;

// What cancelling the waiting box does (the main window keeps the mode and hands it to
// LoginFlow::OnWaitBoxCancel when the user cancels).
enum CancelMode : int {
  kCancelNone = 0,      // the box cannot be cancelled
  kCancelCloseBox = 1,  // cancelling only closes the box
  kCancelHomePage = 2,  // drop the main connection, show the home page
  kCancelRelogin = 3    // drop the main connection, free the download, open the login again
};

class UiPort {
 public:
  // A modal box; returns the button pressed (box::kAnswer*). style is a MB_* combination.
  // (Named so that the Windows macros MessageBox and PostMessage cannot rename them.)
  // The login calls it only from LoginFlow::ShowQueuedBoxes, never inside a socket event.
  virtual int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) = 0;
  // The modeless waiting box (at most one): shown with text, or given the text when it
  // is already open; it offers "取消" (see SetCancelMode).
  virtual void ShowWaitBox(const std::string& text) = 0;
  // Changes the text of the open box; nothing when none is open.
  virtual void SetWaitText(const std::string& text) = 0;
  virtual void CloseWaitBox() = 0;
  virtual void SetCancelMode(CancelMode mode) = 0;
  // PostMessage to the main window.
  virtual void PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  // Starts "Freshen.exe" in the program folder with arguments, then PostQuitMessage(0).
  virtual void RunUpdater(const std::string& arguments) = 0;
  // PostQuitMessage(exitCode).
  virtual void PostQuit(int exitCode) = 0;
  virtual void ShowHomePage() = 0;
  // Leaves the current room, if any, and resets the room views.
  virtual void DropRoom() = 0;
  // The main window's online counts: one game's counts replaced (message 104 with a
  // game id other than -1), or all of them forgotten.
  virtual void StoreOnlineCounts(const net::OnlineCounts& counts) = 0;
  virtual void ForgetOnlineCounts() = 0;
  // The main window's server time (message 105).
  virtual void SetServerTime(uint32_t time) = 0;

 protected:
  ~UiPort() = default;
};

// ---------------------------------------------------------------- the machine

struct MachineIdentityValues {
  std::string machineCode;      // at most 42 characters
  uint32_t windowsVersion = 0;
  uint32_t address = 0;         // IPv4, as the name lookup stored it
};

// One entry of the catalogue's login-server list, in list order.
struct LoginServer {
  uint16_t id = 0;
  std::string name;
  std::string ip;
};

enum class WriteResult {
  kOk,
  kCreateFailed,  // the file (or its temporary twin, or a folder) could not be created or put in place
  kShortWrite     // fewer bytes were written than given
};

class EnvironmentPort {
 public:
  // The saved-accounts file: stores (or updates) the account with its password ("" to
  // forget it) and, with makeDefault, marks it as the default account.
  virtual void SaveAccount(const std::string& account, const std::string& password, bool makeDefault) = 0;
  // Remembers the login server that answered (settings key LastLobbyServer).
  virtual void WriteLastLobbyServer(const std::string& host) = 0;
  // A freshly built machine identity.
  virtual MachineIdentityValues BuildMachineIdentity() = 0;
  // The catalogue's login-server list, ordered.
  virtual std::vector<LoginServer> LoginServers() = 0;
  // The program file's own version, packed (first part in the lowest byte).
  virtual uint32_t LobbyVersion() = 0;

  // The program folder with its trailing separator; for texts shown to the user.
  virtual std::string ProgramDir() = 0;
  // CRC-32 of a program file; name is relative to the program folder with "/" between
  // folders and already checked by paths::IsSafeRelativeName. 0 when the file is missing
  // or cannot be read.
  virtual uint32_t FileCrc32(const std::string& name) = 0;
  // Creates or replaces a program file (same naming) with data: written beside it under
  // a temporary name, then put in its place, so that a failed write leaves the old file.
  // Missing folders on the way are created.
  virtual WriteResult WriteProgramFile(const std::string& name, const uint8_t* data, size_t size) = 0;

  // The lobby's log ("lobbylog.txt"): level 1 information, 3 errors.
  virtual void Log(int level, const std::string& text) = 0;
  // Milliseconds of a monotonic clock (GetTickCount64 in the program), for the time-out
  // of a login step.
  virtual int64_t NowMs() = 0;

 protected:
  ~EnvironmentPort() = default;
};

struct LoginPorts {
  ConnectionPort& connections;
  UiPort& ui;
  EnvironmentPort& environment;
};

}  // namespace flow
