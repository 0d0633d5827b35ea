// What a service connection needs from the rest of the program: the process's
// service-connection slot and new connections to put in it, and the dialog that uses the
// connection (its waiting box, its message boxes, its closing, the updater). The Win32
// layer implements them over ClientSocket, the WaitDialog and the dialog's window; tests
// with recorders. GUI thread only; texts are GBK.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LoginPorts.h"

namespace flow {

// The process-wide slot of the service connection (ServiceConnection()). Events of a
// connection reach ServiceFlow::OnConnect, OnClose and OnPacket with the connection they
// come from, so that the flow can drop the events of a connection the slot no longer
// holds. Closing is Close(), SetSink(nullptr), Destroy(); the program's sockets defer
// their own freeing until their dispatch has unwound, so closing from inside one of the
// connection's own events is safe.
class ServiceConnectionPort {
 public:
  // A new connection, not yet created.
  virtual std::unique_ptr<Connection> NewServiceConnection() = 0;
  // Takes the connection over; a different connection still held is closed first.
  virtual void SetServiceConnection(std::unique_ptr<Connection> connection) = 0;
  // The connection held, or null. Valid until the next Set or Close.
  virtual Connection* ServiceConnection() = 0;
  // Ends and destroys the connection held, if any; nothing for an empty slot.
  virtual void CloseServiceConnection() = 0;

 protected:
  ~ServiceConnectionPort() = default;
};

// The dialog that holds a ServiceFlow.
class ServiceUiPort {
 public:
  // A modal box (box:: styles) owned by the dialog; the flow calls it only from
  // ServiceFlow::ShowQueuedBoxes, never inside a socket event.
  virtual int ShowServiceBox(const std::string& caption, const std::string& text, uint32_t style) = 0;
  // Asks the dialog to post itself the message that calls ServiceFlow::ShowQueuedBoxes.
  virtual void PostShowBoxes() = 0;
  // The modeless waiting box (WaitDialog): shown (replacing one already shown) with text,
  // cancellable; its "取消" reaches ServiceFlow::OnWaitBoxCancel.
  virtual void ShowServiceWait(const std::string& text) = 0;
  virtual void SetServiceWaitText(const std::string& text) = 0;
  // Nothing when none is shown.
  virtual void CloseServiceWait() = 0;
  // Closes the dialog as its cancel button does (a posted IDCANCEL).
  virtual void CloseServiceDialog() = 0;
  // Starts "Freshen.exe" of the program folder with arguments (verb "open", the program
  // folder as working directory, a normal window) and ends the lobby's message loop
  // with exit code 0, without waiting for the updater.
  virtual void StartUpdaterAndQuit(const std::string& arguments) = 0;
  // The url of the catalogue's LobbyConfig entry "shopsvr", or none without that entry.
  virtual std::optional<std::string> ShopEntry() = 0;
  // The lobby's log: level 1 information, 3 errors.
  virtual void ServiceLog(int level, const std::string& text) = 0;
  // Milliseconds of a monotonic clock.
  virtual int64_t ServiceNowMs() = 0;

 protected:
  ~ServiceUiPort() = default;
};

struct ServicePorts {
  ServiceConnectionPort& connections;
  ServiceUiPort& ui;
};

}  // namespace flow
