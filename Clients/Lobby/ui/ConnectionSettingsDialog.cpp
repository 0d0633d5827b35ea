// First: it brings winsock2.h before windows.h.
#include "ClientSocket.h"

#include "ConnectionSettingsDialog.h"

#include <windowsx.h>

#include <memory>

#include "LobbyApp.h"
#include "LoginFlow.h"
#include "ProfileFile.h"
#include "ProxyProbe.h"
#include "ProxyRegistry.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

constexpr char kPrompt[] = "提示";
// Posted by the test's socket events: the dialog reads the probe after the event.
constexpr UINT kProbeChanged = (WM_APP + 40);
// The timer lets the probe move on (timeouts, steps) between socket events, every 100 ms.
constexpr UINT_PTR kProbeTimer = 1;
constexpr UINT kProbeTickMs = 100;

// GetTickCount64 gives monotonic milliseconds that do not wrap.
uint64_t NowMs() { return GetTickCount64(); }

// One run of the connection test: a socket of its own (never the main connection) whose
// events feed the probe. Events only post a message to the dialog; the dialog ends the
// socket afterwards, never inside one of its events.
class ProbeRun final : public net::ProbeLink, public net::ClientSocketSink {
 public:
  // The probe gets this run as its link, so its Start calls back into Open here.
  ProbeRun(HWND dialog, const net::ProxySettings& proxy, const std::string& host, uint16_t port)
      : dialog_(dialog), probe_(*this, proxy, host, port) {}
  ~ProbeRun() {
    // The sink is cleared before Destroy so no late event reaches a run that is being destroyed.
    if (socket_) {
      socket_->Close();
      socket_->SetSink(nullptr);
      socket_->Destroy();
    }
  }
  ProbeRun(const ProbeRun&) = delete;
  ProbeRun& operator=(const ProbeRun&) = delete;

  net::ConnectionProbe& Probe() { return probe_; }

  // net::ProbeLink
  bool Open(const net::ProxySettings& proxy, const std::string& host, uint16_t port) override {
    socket_ = new net::ClientSocket();
    socket_->SetSink(this);
    // Either Create or Connect failing makes Open return false, with LastError left for the probe
    // to read.
    return socket_->Create() && socket_->Connect(host.c_str(), port, proxy);
  }
  bool Send(const uint8_t* frame, size_t length) override { return socket_ && socket_->Send(length, frame) == 0; }
  int LastError() const override { return socket_ ? socket_->LastError() : 0; }
  bool ProxyReached() const override { return socket_ && socket_->ProxyReached(); }

  // net::ClientSocketSink
  void OnConnect(net::ClientSocket* socket, int result) override {
    probe_.OnConnect({result, socket->ProxyErrorCode(), socket->ProxyFailedStep(), socket->ProxyFailedReply()},
                     NowMs());
    Changed();
  }
  void OnClose(net::ClientSocket*, int error) override {
    probe_.OnClose(error, NowMs());
    Changed();
  }
  void OnReceive(net::ClientSocket*, const uint8_t* data, size_t length) override {
    if (length < 2) return;
    // The first two bytes are a little-endian packet type (bytes 0x34, 0x12 give 0x1234); packets
    // shorter than that are dropped.
    probe_.OnPacket(static_cast<uint16_t>(data[0] | data[1] << 8), data + 2, length - 2, NowMs());
    Changed();
  }

 private:
  // Posting rather than calling means the dialog reads the probe and may delete the socket only
  // after this event has returned.
  void Changed() { PostMessageW(dialog_, kProbeChanged, 0, 0); }

  HWND dialog_;
  net::ConnectionProbe probe_;
  net::ClientSocket* socket_ = nullptr;  // ends with the run
};

class ConnectionSettingsDialog {
 public:
  explicit ConnectionSettingsDialog(ConnectionSettingsData& data) : data_(data) {}

  bool Run(HWND owner) {
    return DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_CONNECTION), owner,
                           &ConnectionSettingsDialog::DialogProc, reinterpret_cast<LPARAM>(this)) == IDOK;
  }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ConnectionSettingsDialog* self = nullptr;
    // The dialog object arrives in WM_INITDIALOG's lParam and is kept in DWLP_USER; messages
    // before it find no object and get FALSE.
    if (message == WM_INITDIALOG) {
      self = reinterpret_cast<ConnectionSettingsDialog*>(lParam);
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      self->hwnd_ = hwnd;
    } else {
      self = reinterpret_cast<ConnectionSettingsDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    return self ? self->Handle(message, wParam, lParam) : FALSE;
  }

  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
      case WM_INITDIALOG:
        OnInitDialog();
        return TRUE;
      case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
      case WM_TIMER:
        if (wParam == kProbeTimer && run_) {
          run_->Probe().OnTick(NowMs());
          ShowProbe();
        }
        return TRUE;
      case kProbeChanged:
        if (run_) ShowProbe();
        return TRUE;
      case WM_DESTROY:
        // Ends a running test so its socket goes before the window.
        EndTest();
        return FALSE;
      default:
        return FALSE;
    }
  }

  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

  void OnInitDialog() {
    const net::ProxyForm& form = data_.form;
    Button_SetCheck(Item(IDC_PROXY_ENABLED), form.enabled ? BST_CHECKED : BST_UNCHECKED);
    HWND type = Item(IDC_PROXY_TYPE);
    for (int socks : {4, 5}) {
      const LRESULT index =
          SendMessageW(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(socks == 4 ? L"SOCKS4" : L"SOCKS5"));
      // Each entry carries 4 or 5 as item data, which is what SelectedType reads; any stored type
      // other than 4 selects SOCKS5.
      SendMessageW(type, CB_SETITEMDATA, static_cast<WPARAM>(index), socks);
    }
    SendMessageW(type, CB_SETCURSEL, form.socksType == 4 ? 0 : 1, 0);
    // Limits in characters; the checks count GBK bytes.
    SendMessageW(Item(IDC_PROXY_ADDRESS), EM_LIMITTEXT, net::kMaxProxyAddress, 0);
    SendMessageW(Item(IDC_PROXY_PORT), EM_LIMITTEXT, 5, 0);
    SendMessageW(Item(IDC_PROXY_USER), EM_LIMITTEXT, net::kMaxProxyUser, 0);
    SendMessageW(Item(IDC_PROXY_PASSWORD), EM_LIMITTEXT, net::kMaxProxyPassword, 0);
    SetText(Item(IDC_PROXY_ADDRESS), form.address);
    SetText(Item(IDC_PROXY_PORT), form.port);
    SetText(Item(IDC_PROXY_USER), form.user);
    if (form.keepStoredPassword) {
      SetText(Item(IDC_PROXY_PASSWORD), data_.passwordPlaceholder);
      // The flag is set only after the placeholder text is in, so that setting cannot be taken for
      // typing.
      keepStoredPassword_ = true;
    }
    if (data_.testHost.empty()) {
      SetText(Item(IDC_PROXY_TARGET), "测试目标：没有选定的服务器");
      EnableWindow(Item(IDC_PROXY_TEST), FALSE);
    } else {
      SetText(Item(IDC_PROXY_TARGET),
              Format("测试目标：%s:%u", data_.testHost.c_str(), static_cast<unsigned>(data_.testPort)));
    }
    UpdateEnabled();
  }

  // The fields that apply: the proxy's when it is on, the credentials for SOCKS5 only.
  void UpdateEnabled() {
    const bool on = Button_GetCheck(Item(IDC_PROXY_ENABLED)) == BST_CHECKED;
    const bool socks5 = SelectedType() == 5;
    for (int id : {IDC_PROXY_TYPE, IDC_PROXY_ADDRESS, IDC_PROXY_PORT}) EnableWindow(Item(id), on);
    for (int id : {IDC_PROXY_USER, IDC_PROXY_PASSWORD}) EnableWindow(Item(id), on && socks5);
  }

  int SelectedType() const {
    HWND type = Item(IDC_PROXY_TYPE);
    const LRESULT index = SendMessageW(type, CB_GETCURSEL, 0, 0);
    // With no selection (CB_GETCURSEL gives -1) the type counts as 5.
    return index >= 0 && SendMessageW(type, CB_GETITEMDATA, static_cast<WPARAM>(index), 0) == 4 ? 4 : 5;
  }

  // The password field stops showing the placeholder: a typed password is meant.
  void ForgetPlaceholder() {
    if (!keepStoredPassword_) return;
    keepStoredPassword_ = false;
    SetText(Item(IDC_PROXY_PASSWORD), "");
  }

  void OnCommand(int id, int code) {
    switch (id) {
      case IDC_PROXY_ENABLED:
        if (code == BN_CLICKED) UpdateEnabled();
        break;
      case IDC_PROXY_TYPE:
        if (code == CBN_SELCHANGE) UpdateEnabled();
        break;
      case IDC_PROXY_PASSWORD:
        if (code == EN_SETFOCUS) {
          ForgetPlaceholder();
        } else if (code == EN_CHANGE && keepStoredPassword_ &&
                   GetText(Item(IDC_PROXY_PASSWORD)) != data_.passwordPlaceholder) {
          keepStoredPassword_ = false;  // typed over the placeholder
        }
        break;
      case IDC_PROXY_TEST:
        if (code == BN_CLICKED) OnTest();
        break;
      case IDOK:
        OnOk();
        break;
      case IDCANCEL:
        // The test ends before the dialog so its socket does not outlive the window it posts to.
        EndTest();
        EndDialog(hwnd_, IDCANCEL);
        break;
      default:
        break;
    }
  }

  net::ProxyForm ReadForm() const {
    net::ProxyForm form;
    form.enabled = Button_GetCheck(Item(IDC_PROXY_ENABLED)) == BST_CHECKED;
    form.socksType = SelectedType();
    form.address = GetText(Item(IDC_PROXY_ADDRESS));
    form.port = GetText(Item(IDC_PROXY_PORT));
    form.user = GetText(Item(IDC_PROXY_USER));
    form.keepStoredPassword = keepStoredPassword_;
    // While the placeholder stands, form.password is left as default; the stored password is
    // fetched only in SettingsOf.
    if (!keepStoredPassword_) form.password = GetText(Item(IDC_PROXY_PASSWORD));
    return form;
  }

  // The form's checks; a problem is shown and its field gets the focus.
  bool Acceptable(const net::ProxyForm& form) {
    const net::ProxyFormProblem problem = net::CheckProxyForm(form);
    if (problem == net::ProxyFormProblem::kNone) return true;
    ShowMessage(hwnd_, net::ProxyFormMessage(problem), kPrompt, MB_OK | MB_ICONINFORMATION);
    int field = 0;
    switch (net::ProxyFormField(problem)) {
      case net::ProxyField::kAddress:
        field = IDC_PROXY_ADDRESS;
        break;
      case net::ProxyField::kPort:
        field = IDC_PROXY_PORT;
        break;
      case net::ProxyField::kUser:
        field = IDC_PROXY_USER;
        break;
      case net::ProxyField::kPassword:
        field = IDC_PROXY_PASSWORD;
        break;
      case net::ProxyField::kNone:
        break;
    }
    // A problem with no field (kNone) shows the message without moving the focus.
    if (field) SetFocus(Item(field));
    return false;
  }

  net::ProxySettings SettingsOf(const net::ProxyForm& form) const {
    const bool needStored = form.keepStoredPassword && form.enabled && form.socksType == 5;
    // The stored password is asked for only when it would be used: placeholder kept, proxy on and
    // SOCKS5; with no storedPassword function an empty one is passed.
    return net::SettingsFromForm(form, needStored && data_.storedPassword ? data_.storedPassword() : std::string());
  }

  void OnTest() {
    // One test at a time: the button stays disabled until the run finishes.
    if (run_ || data_.testHost.empty()) return;
    const net::ProxyForm form = ReadForm();
    if (!Acceptable(form)) return;
    run_ = std::make_unique<ProbeRun>(hwnd_, SettingsOf(form), data_.testHost, data_.testPort);
    EnableWindow(Item(IDC_PROXY_TEST), FALSE);
    SetTimer(hwnd_, kProbeTimer, kProbeTickMs, nullptr);
    // If Start already finishes the probe (for instance when Open fails), the ShowProbe just after
    // ends the test at once.
    run_->Probe().Start(NowMs());
    ShowProbe();
  }

  // The step under way, or the verdict; a finished test gives its socket back.
  void ShowProbe() {
    const net::ConnectionProbe& probe = run_->Probe();
    SetText(Item(IDC_PROXY_RESULT), probe.Text());
    if (!probe.Finished()) return;
    if (data_.log) data_.log("connection test: " + probe.Text());
    // This runs from the timer or the posted message, never inside a socket event, so deleting the
    // run and its socket here is in order.
    EndTest();
    EnableWindow(Item(IDC_PROXY_TEST), TRUE);
  }

  void EndTest() {
    KillTimer(hwnd_, kProbeTimer);
    // Resetting run_ destroys the ProbeRun, which closes and destroys its socket.
    run_.reset();
  }

  void OnOk() {
    const net::ProxyForm form = ReadForm();
    if (!Acceptable(form)) return;
    // The settings are taken before EndDialog, while the fields can still be read.
    data_.settings = SettingsOf(form);
    EndTest();
    EndDialog(hwnd_, IDOK);
  }

  ConnectionSettingsData& data_;
  HWND hwnd_ = nullptr;
  bool keepStoredPassword_ = false;
  std::unique_ptr<ProbeRun> run_;
};

// The settings as the log may show them: never the password, only whether there is one.
std::string Describe(const net::ProxySettings& s) {
  if (!s.enabled) return "no proxy";
  // The port is masked to 16 bits and only the presence of a password is written.
  return Format("SOCKS%d proxy %s:%d, user \"%s\", %s", s.socksType == 4 ? 4 : 5, s.address.c_str(),
                static_cast<int>(s.port & 0xFFFF), s.user.c_str(), s.password.empty() ? "no password" : "a password");
}

}  // namespace

bool ShowConnectionSettingsDialog(HWND owner, ConnectionSettingsData& data) {
  ConnectionSettingsDialog dialog(data);
  return dialog.Run(owner);
}

void EditConnectionSettings(HWND owner, LobbyApp& app, const std::string& testHost) {
  ConnectionSettingsData data;
  data.form = net::FormOf(net::ReadProxySettings());
  data.passwordPlaceholder = app.Service().passwordPlaceholder;
  data.testHost = testHost;
  data.testPort = flow::LoginFlow::kLobbyPort;
  data.storedPassword = [] { return net::ReadProxySettings().password; };
  data.log = [&app](const std::string& line) { app.LogLine(line); };
  if (!ShowConnectionSettingsDialog(owner, data)) return;
  // A cancelled dialog saves nothing; a failed write is logged at level 3 and told to the user in
  // a box.
  if (!net::WriteProxySettings(data.settings)) {
    app.LogLine("connection settings not saved: the proxy key cannot be written", 3);
    ShowMessage(owner, "连接设置保存失败:没有修改本机设置的权限,请以管理员身份运行大厅后再试!", kPrompt,
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  app.LogLine("connection settings saved: " + Describe(data.settings));
}

void EditConnectionSettings(HWND owner, LobbyApp& app, const std::vector<LoginServerItem>& loginServers) {
  const int preselected =
      PreselectServer(loginServers, settings::OpenLobbySettings(app.ProgramDir()).ReadLastLobbyServer());
  EditConnectionSettings(owner, app,
                         preselected >= 0 ? loginServers[static_cast<size_t>(preselected)].ip : app.Service().lobbyHost);
}

}  // namespace ui
