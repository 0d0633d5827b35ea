// The login: from the login dialog's OK to a logged-in lobby without a lobby-server
// connection. Connects to a lobby server (falling back through the login-server list),
// reports the lobby's version (starting the updater when it is too old), starts the link
// cipher, sends the account, password and machine identity, reads the answer, downloads
// the catalogue files that changed, collects the online counts and closes the
// connection. See docs/login.md.
//
// The main window owns one LoginFlow and forwards to it: the main connection's events
// while Mode() is 1, the server messages 101 and 105 in any mode, the waiting box's
// cancel, its second timer (OnTick) and the posted message that shows the flow's boxes.
// Everything else goes through the ports.
//
// The lobby server's messages are accepted only in the order of the conversation
// (net::LinkSequence); anything out of step is logged and ignored. A step that has waited
// LinkSequence::kStepTimeoutMs for its answer ends the login as a lost connection does.
// Boxes are never shown inside a socket event: they are queued, the main window is asked
// to post itself kMsgShowQueuedBoxes, and ShowQueuedBoxes shows them once the event has
// returned; what must follow a box (the login dialog, the updater, the answer to the
// server) follows it there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "LinkMessages.h"
#include "LinkSequence.h"
#include "LoginMessages.h"
#include "LoginPorts.h"

namespace flow {

// The lobby's own user once the login is complete.
struct OwnUser {
  net::LoginReply reply;  // the user fields of the login reply (result 0)
  std::string password;   // kept in memory for the game servers' logins
  net::Block<16> ticket;  // presented to game servers and game clients
  int memberLevel = 0;    // see MemberLevel
};

// 2 administrator (bit 0), 1 member (bit 1), else 0.
int MemberLevel(uint32_t memberFlags);

// The room to enter right after login.
struct RoomTarget {
  uint16_t serverId = 0;
  uint16_t gameId = 0;
  uint16_t roomNumber = 0;
};

// The box shown for a failed login result.
struct LoginFailureBox {
  std::string text;
  uint32_t style = 0;
};
// Result 1 shows the reply's own text (or the unknown-reason text when it is empty).
LoginFailureBox LoginFailure(int result, const std::string& replyMessage);

class LoginFlow {
 public:
  static constexpr uint16_t kLobbyPort = 7020;
  // Largest catalogue file accepted, compressed or not.
  static constexpr uint32_t kMaxFileSize = 64u << 20;
  // Longest file name that 10007 and 10008 can carry.
  static constexpr size_t kMaxRequestName = 259;

  explicit LoginFlow(LoginPorts ports);
  LoginFlow(const LoginFlow&) = delete;
  LoginFlow& operator=(const LoginFlow&) = delete;

  // The login globals: set by the login dialog (or registration), cleared when the login
  // completes or the dialog is cancelled.
  void SetCredentials(const std::string& account, const std::string& password, bool remember);
  void ClearCredentials();
  const std::string& Account() const { return account_; }
  const std::string& Password() const { return password_; }
  bool RememberPassword() const { return remember_; }

  // Starts a login to host; serverId is the login-server entry the host came from (0
  // when it was typed).
  void StartLogin(const std::string& host, uint16_t serverId = 0);
  // Connects to the next login-server entry whose ip differs from the current host.
  void TryNextLoginServer();

  // The main connection's events while Mode() is 1 (others are ignored).
  void OnConnect(int result);
  void OnClose(int error);
  // One packet: the code and the deciphered body. In mode 1 every login message; in any
  // mode the server message box (101) and the server time (105).
  void OnPacket(uint16_t code, const uint8_t* body, size_t length);
  // The user cancelled the waiting box; mode is the cancel mode the main window holds.
  void OnWaitBoxCancel(CancelMode mode);
  // Called every second or so: ends a login step that has waited too long for its answer
  // (a connect counts as failed, anything later as a lost connection).
  void OnTick();
  // Shows the queued boxes, each followed by what it asked for (the main window calls it
  // on kMsgShowQueuedBoxes). A call from inside a box's own message loop returns at once:
  // the outer call shows the rest, one box at a time.
  void ShowQueuedBoxes();

  // 1 while the login holds the main connection, else 0.
  int Mode() const { return mode_; }
  // The own user, once a login completed.
  const std::optional<OwnUser>& MyUser() const { return myUser_; }
  // The same, for the room, which renews the ticket and follows the own money.
  OwnUser* EditMyUser() { return myUser_ ? &*myUser_ : nullptr; }
  // The room remembered by the last login (last server and game both above 0), room 1.
  const std::optional<RoomTarget>& RememberedRoom() const { return rememberedRoom_; }
  void ForgetRememberedRoom() { rememberedRoom_.reset(); }
  // The login server's id after a completed login (its home page is the area's).
  uint16_t CurrentArea() const { return currentArea_; }
  // Whether a catalogue file is being received.
  bool Downloading() const { return downloading_; }
  // Boxes waiting for ShowQueuedBoxes.
  size_t QueuedBoxes() const { return boxes_.size(); }

 private:
  enum class Attempt { kPending, kFailedAtOnce, kCreateFailed };

  // What follows a box once the user has closed it.
  enum class After { kNothing, kOpenLogin, kRunUpdater, kQuit, kAnswerServer };
  struct QueuedBox {
    std::string caption;
    std::string text;
    uint32_t style = 0;
    After after = After::kNothing;
    uint32_t requestId = 0;   // kAnswerServer: the server's request
    uint64_t connection = 0;  // kAnswerServer: the connection that asked (its serial)
  };

  Connection* Link();
  Attempt Open(const std::string& host);
  void QueueBox(const std::string& caption, const std::string& text, uint32_t style, After after = After::kNothing);
  void FollowBox(const QueuedBox& box, int button);
  void ConnectionFailureBox(int error, After after);
  void Leave();  // CloseMainConnection, mode 0
  void LostConnection();
  void FreeDownload();
  int64_t Now() { return ports_.environment.NowMs(); }
  template <typename T>
  void Send(const T& record);
  void Log(int level, const std::string& text);

  void OnLobbyVersion(const net::LobbyVersionResult& m);
  void OnVersionResult(const net::VersionResult& m);
  void OnCipherParameters(const net::CipherParameters& m);
  void OnLoginReply(const net::LoginReply& m);
  void OnFileList(const net::CatalogueFileList& m);
  void OnFileChunk(const net::CatalogueFileChunk& m);
  void OnOnlineCounts(const net::OnlineCounts& m);
  void OnServerMessageBox(const net::ServerMessageBox& m);
  void OnServerTime(const net::ServerTime& m);

  void NextFile();
  void FinishFile();
  void DownloadError(const std::string& why);
  void CompleteLogin();

  LoginPorts ports_;

  std::string account_;
  std::string password_;
  bool remember_ = false;

  std::string host_;
  int index_ = -1;
  uint16_t serverId_ = 0;
  int mode_ = 0;
  Connection* connecting_ = nullptr;  // during Connect, before the slot holds it
  uint64_t serial_ = 0;               // of the latest connection attempt
  net::LinkSequence link_;

  std::optional<net::LoginReply> pendingUser_;
  std::deque<net::CatalogueFile> files_;
  bool mavogameChanged_ = false;
  bool gamelistChanged_ = false;
  std::vector<uint8_t> download_;
  bool downloading_ = false;
  uint32_t nextChunk_ = 1;  // of the file in flight

  std::deque<QueuedBox> boxes_;
  bool boxesPosted_ = false;
  bool showingBoxes_ = false;

  std::optional<OwnUser> myUser_;
  std::optional<RoomTarget> rememberedRoom_;
  uint16_t currentArea_ = 0;
};

}  // namespace flow
