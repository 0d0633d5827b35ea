// The shop-server services on Win32: the process's service-connection slot over
// ClientSocket (flow::ServiceConnectionPort), the one waiting box the service dialogs
// share, and per dialog a ServiceDialogPort (flow::ServiceUiPort) that puts boxes and the
// waiting box on that dialog. The main window owns one ServiceHost; each service dialog
// attaches its ServiceFlow while it is open, and the service connection's events go to
// the flow attached. GUI thread only.
#pragma once

// The connection first: it brings winsock2.h before windows.h.
#include "SocketConnection.h"

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Messages.h"
#include "ServiceFlow.h"
#include "WaitDialog.h"

namespace ui {

// A service dialog's share of the connection's messages: the boxes queued for it and the
// waiting box's cancel. True when the message was one of them.
bool HandleServiceMessage(flow::ServiceFlow& service, UINT message);

// What the services need of the lobby.
struct ServiceEnvironment {
  // The url of the catalogue's "shopsvr" entry, or none.
  std::function<std::optional<std::string>()> shopEntry;
  // The lobby's log (level 1 information, 3 errors).
  std::function<void(int level, const std::string& text)> log;
  // The program folder, where Freshen.exe lives.
  std::string programDir;
};

class ServiceHost final : public flow::ServiceConnectionPort, private net::ClientSocketSink {
 public:
  explicit ServiceHost(ServiceEnvironment environment);
  // Closes the connection still held.
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  // The flow that hears the service connection's events; null detaches. A dialog
  // attaches its flow when it opens and detaches it when it goes.
  void Attach(flow::ServiceFlow* flow) { attached_ = flow; }
  void Detach(const flow::ServiceFlow* flow) {
    if (attached_ == flow) attached_ = nullptr;
  }

  // flow::ServiceConnectionPort over the process's slot (flow::SetServiceConnection).
  std::unique_ptr<flow::Connection> NewServiceConnection() override;
  void SetServiceConnection(std::unique_ptr<flow::Connection> connection) override;
  flow::Connection* ServiceConnection() override;
  void CloseServiceConnection() override;

  // The shared waiting box, shown over owner (the dialog in front).
  WaitDialog& WaitBox() { return wait_; }
  const ServiceEnvironment& Environment() const { return environment_; }

 private:
  void OnConnect(net::ClientSocket* socket, int result) override;
  void OnClose(net::ClientSocket* socket, int error) override;
  void OnReceive(net::ClientSocket* socket, const uint8_t* data, size_t length) override;
  // The wrapper of socket when the slot holds it; else null (a late event).
  const flow::Connection* From(net::ClientSocket* socket);
  template <typename F>
  void Guarded(const char* what, F&& handler);

  ServiceEnvironment environment_;
  flow::SlotConnection slot_;
  flow::ServiceFlow* attached_ = nullptr;
  WaitDialog wait_;
};

// A service dialog's flow::ServiceUiPort: message boxes owned by the dialog, the host's
// waiting box over it, the posted messages that show the queued boxes and that close it.
class ServiceDialogPort final : public flow::ServiceUiPort {
 public:
  explicit ServiceDialogPort(ServiceHost& host) : host_(host) {}
  // The dialog's window, set at WM_INITDIALOG.
  void SetDialog(HWND dialog) { dialog_ = dialog; }
  HWND Dialog() const { return dialog_; }
  ServiceHost& Host() { return host_; }

  int ShowServiceBox(const std::string& caption, const std::string& text, uint32_t style) override;
  void PostShowBoxes() override;
  void ShowServiceWait(const std::string& text) override;
  void SetServiceWaitText(const std::string& text) override;
  void CloseServiceWait() override;
  void CloseServiceDialog() override;
  void StartUpdaterAndQuit(const std::string& arguments) override;
  std::optional<std::string> ShopEntry() override;
  void ServiceLog(int level, const std::string& text) override;
  int64_t ServiceNowMs() override;

 private:
  ServiceHost& host_;
  HWND dialog_ = nullptr;
};

}  // namespace ui

namespace ui {

// A column of a service dialog's report list.
struct ListColumn {
  const char* title;
  int width;  // pixels
};
// Sets up a report list view (full-row selection, the columns) and fills it with rows of
// texts, one per column, in order.
void FillReportList(HWND list, const std::vector<ListColumn>& columns,
                    const std::vector<std::vector<std::string>>& rows);
// The program's small icon on a dialog's caption.
void SetSmallIcon(HWND dialog);

}  // namespace ui
