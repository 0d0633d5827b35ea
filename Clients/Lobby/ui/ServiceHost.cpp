/*
 * Connects the service flow to Win32. The host holds the single service connection in slot_ and
 * creates socket connections whose events come back to it as a socket sink. It then passes each
 * event to the attached handler, together with the connection that event belongs to.
 * ServiceDialogPort shows the flow's message boxes and wait box on a dialog, and posts to that
 * dialog what must happen later. HandleServiceMessage routes those posted messages back to the
 * flow. Two helpers fill a report-style list view and set a dialog's small icon.
 */
#include "ServiceHost.h"  // first: it brings winsock2.h before windows.h

#include <exception>
#include <utility>

#include "Shell.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

// The dialog procedure calls this for each message; true means the flow consumed it.
bool HandleServiceMessage(flow::ServiceFlow& service, UINT message) {
  if (message == kServiceShowBoxes) {
    service.ShowQueuedBoxes();
    return true;
  }
  // The zero test keeps message 0 from matching if WaitCancelMessage yields 0.
  if (message != 0 && message == WaitCancelMessage()) {
    service.OnWaitBoxCancel();
    return true;
  }
  return false;
}

ServiceHost::ServiceHost(ServiceEnvironment environment)
    : environment_(std::move(environment)),
      slot_({flow::SetServiceConnection, [] { return flow::ServiceConnection(); }, flow::CloseServiceConnection}) {}

ServiceHost::~ServiceHost() {
  wait_.Destroy();
  CloseServiceConnection();
}

// ---------------------------------------------------------------- the slot

std::unique_ptr<flow::Connection> ServiceHost::NewServiceConnection() {
  // Handing this as the sink routes the new socket's events to OnConnect, OnClose and OnReceive
  // below.
  net::ClientSocketSink* sink = this;
  return std::make_unique<flow::SocketConnection>(sink);
}

// Only connections of this host come here (the flow asks NewServiceConnection for them).
void ServiceHost::SetServiceConnection(std::unique_ptr<flow::Connection> connection) {
  slot_.Take(std::move(connection));
}

flow::Connection* ServiceHost::ServiceConnection() { return slot_.Get(); }

void ServiceHost::CloseServiceConnection() { slot_.Close(); }

// ---------------------------------------------------------------- the socket's events

const flow::Connection* ServiceHost::From(net::ClientSocket* socket) {
  const flow::SocketConnection* held = slot_.Get();
  // An event from any socket other than the held one reaches the handler with a null connection,
  // so the handler can tell stale events apart.
  return held && held->Socket() == socket ? held : nullptr;
}

// Nothing a handler throws may cross the socket's window procedure.
template <typename F>
void ServiceHost::Guarded(const char* what, F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    if (environment_.log) environment_.log(3, std::string("service connection: ") + what + " failed: " + e.what());
  } catch (...) {
    if (environment_.log) environment_.log(3, std::string("service connection: ") + what + " failed");
  }
}

void ServiceHost::OnConnect(net::ClientSocket* socket, int result) {
  const flow::Connection* from = From(socket);
  // Events that arrive while no handler is attached are dropped.
  if (attached_) Guarded("connect", [&] { attached_->OnConnect(from, result); });
}

void ServiceHost::OnClose(net::ClientSocket* socket, int error) {
  const flow::Connection* from = From(socket);
  if (attached_) Guarded("close", [&] { attached_->OnClose(from, error); });
}

void ServiceHost::OnReceive(net::ClientSocket* socket, const uint8_t* data, size_t length) {
  // A packet shorter than two bytes has no code and is dropped.
  if (length < 2) return;
  const flow::Connection* from = From(socket);
  // The code is little-endian: bytes 0x34 0x12 give 0x1234, and the remaining length−2 bytes are
  // passed on as the body.
  const auto code = static_cast<uint16_t>(data[0] | data[1] << 8);
  if (attached_) Guarded("receive", [&] { attached_->OnPacket(from, code, data + 2, length - 2); });
}

// ---------------------------------------------------------------- a dialog's port

int ServiceDialogPort::ShowServiceBox(const std::string& caption, const std::string& text, uint32_t style) {
  // ShowMessage takes the text before the caption, the reverse of this port's order.
  return ShowMessage(dialog_, text, caption, style);
}

void ServiceDialogPort::PostShowBoxes() {
  // Posted so that the queued boxes are shown later from the dialog's own message loop, through
  // HandleServiceMessage. With no dialog, nothing is posted.
  if (dialog_) PostMessageW(dialog_, kServiceShowBoxes, 0, 0);
}

void ServiceDialogPort::ShowServiceWait(const std::string& text) {
  // Cancellable: its "取消" posts the registered cancel message to the dialog.
  host_.WaitBox().Show(dialog_, text, true, false);
}

void ServiceDialogPort::SetServiceWaitText(const std::string& text) { host_.WaitBox().SetText(text); }

void ServiceDialogPort::CloseServiceWait() { host_.WaitBox().Destroy(); }

void ServiceDialogPort::CloseServiceDialog() {
  // Posting a Cancel click makes the dialog close through its own cancel path once the current
  // handler has returned.
  if (dialog_) PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void ServiceDialogPort::StartUpdaterAndQuit(const std::string& arguments) {
  if (!StartUpdater(host_.Environment().programDir, arguments)) ServiceLog(3, "Freshen.exe could not be started");
  // The program quits even when the updater could not be started; the failure is only logged.
  PostQuitMessage(0);
}

std::optional<std::string> ServiceDialogPort::ShopEntry() {
  // nullopt when the environment supplies no shop function.
  return host_.Environment().shopEntry ? host_.Environment().shopEntry() : std::nullopt;
}

void ServiceDialogPort::ServiceLog(int level, const std::string& text) {
  if (host_.Environment().log) host_.Environment().log(level, text);
}

// Milliseconds since the system started. The count does not wrap the way GetTickCount does.
int64_t ServiceDialogPort::ServiceNowMs() { return static_cast<int64_t>(GetTickCount64()); }

}  // namespace ui

namespace ui {

void FillReportList(HWND list, const std::vector<ListColumn>& columns,
                    const std::vector<std::vector<std::string>>& rows) {
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // Columns are added only when the header has none, so a refill keeps the existing columns and
  // ignores new titles or widths.
  if (SendMessageW(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0) == 0) {
    for (size_t i = 0; i < columns.size(); ++i) {
      InsertListColumn(list, static_cast<int>(i), columns[i].title, columns[i].width);
    }
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    // Cells beyond the column count are dropped, and short rows leave their trailing cells empty.
    // Column 0 inserts row r, and the later columns set the text of that item.
    for (size_t c = 0; c < rows[r].size() && c < columns.size(); ++c) {
      std::wstring text = Wide(rows[r][c]);
      LVITEMW item = {};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.iSubItem = static_cast<int>(c);
      item.pszText = text.data();
      SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : r, reinterpret_cast<LPARAM>(&item));
    }
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void SetSmallIcon(HWND dialog) {
  HICON icon = static_cast<HICON>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (icon) SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

}  // namespace ui
