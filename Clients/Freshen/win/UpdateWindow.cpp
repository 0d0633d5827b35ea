/*
 * Runs the update dialog and carries the engine's calls from its worker thread to the window's
 * thread. Notices and questions travel as sent messages whose lParam points at an object on the
 * worker's stack; the worker stays blocked until the window has handled it, so the pointer is
 * valid throughout. Close is posted with lParam 0 instead, so no pointer outlives its call.
 * WM_INITDIALOG wires the object to the window, builds the settings and starts the engine; the
 * buttons and the close box end the dialog, and the close box also stops the engine.
 */
#include "UpdateWindow.h"

#include <commctrl.h>
#include <shellapi.h>

#include "BuildSettings.h"
#include "CurlTransfer.h"
#include "Messages.h"
#include "Progress.h"
#include "WideText.h"
#include "resource.h"

namespace freshen::win {
namespace {

std::wstring LoadText(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  // With a zero length LoadStringW gives a pointer into the resource itself.
  const int n = LoadStringW(instance, id, reinterpret_cast<wchar_t*>(&text), 0);
  // The resource text need not end in a null, so the returned length bounds the copy; a missing
  // string gives 0 and an empty text.
  return n > 0 ? std::wstring(text, static_cast<size_t>(n)) : std::wstring();
}

INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // Both the OK button and Esc close the About box.
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

UpdateWindow::UpdateWindow(HINSTANCE instance, const Arguments& arguments, IFiles& files, ISystem& system)
    : instance_(instance),
      arguments_(arguments),
      engine_(*this, files, system, []() -> std::unique_ptr<ITransfer> { return CurlTransfer::Create(); }) {}

void UpdateWindow::Run() {
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_FRESHEN_DIALOG), nullptr, &UpdateWindow::DialogProc,
                  reinterpret_cast<LPARAM>(this));
}

void UpdateWindow::Notice(const StatusNotice& notice) {
  // Blocks until the window's thread has shown the notice, so the reference stays valid.
  SendMessageW(hwnd_, kNoticeMessage, 0, reinterpret_cast<LPARAM>(&notice));
}

bool UpdateWindow::AskRetry(const std::string& text, const std::string& caption) {
  Question question{text, caption};
  // A window already gone answers 0: the file is given up.
  return SendMessageW(hwnd_, kQuestionMessage, 0, reinterpret_cast<LPARAM>(&question)) == IDRETRY;
}

// Posted, not sent: the worker does not wait, and OnNotice reads the zero lParam as the closing
// notice.
void UpdateWindow::Close() { PostMessageW(hwnd_, kNoticeMessage, 0, 0); }

INT_PTR CALLBACK UpdateWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  UpdateWindow* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<UpdateWindow*>(lParam);
    // Messages that arrive before WM_INITDIALOG find 0 here and get FALSE below.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->hwnd_ = hwnd;
  } else {
    self = reinterpret_cast<UpdateWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  return self ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR UpdateWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case kNoticeMessage:
      OnNotice(reinterpret_cast<const StatusNotice*>(lParam));
      return TRUE;
    case kQuestionMessage:
      // A dialog procedure returns a message's own result through DWLP_MSGRESULT; SendMessageW in
      // AskRetry receives it.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, OnQuestion(reinterpret_cast<const Question*>(lParam)));
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      OnCloseBox();
      return TRUE;
    case WM_SYSCOMMAND:
      // False lets the dialog's default handling do the system command, such as moving or closing.
      return OnSysCommand(wParam);
    case WM_PAINT:
      return OnPaint();
    case WM_QUERYDRAGICON:
      // One of the messages whose result a dialog procedure returns directly.
      return reinterpret_cast<INT_PTR>(bigIcon_);
    default:
      return FALSE;
  }
}

void UpdateWindow::OnInitDialog() {
  HMENU systemMenu = GetSystemMenu(hwnd_, FALSE);
  const std::wstring about = LoadText(instance_, IDS_ABOUTBOX);
  if (systemMenu && !about.empty()) {
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
  }
  bigIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  SetWindowTextW(hwnd_, LoadText(instance_, IDS_CAPTION).c_str());

  status_ = GetDlgItem(hwnd_, IDC_STATIC);
  progress_ = GetDlgItem(hwnd_, IDC_PROGRESS);
  SendMessageW(progress_, PBM_SETRANGE32, 0, 100);

  UpdaterSettings settings;
  // An address given on the command line is placed ahead of the built-in ones.
  if (!arguments_.firstBase.empty()) settings.baseAddresses.push_back(arguments_.firstBase);
  for (const char* address : build::kBaseAddresses) settings.baseAddresses.emplace_back(address);
  settings.downloadFolder = "download";
  settings.mainProgram = "qorvix.exe";
  if (arguments_.singleMode) {
    settings.singleMode = true;
    settings.installerAddress = arguments_.installer;
    // Single mode has no installer to open, so the OK button is disabled.
    EnableWindow(GetDlgItem(hwnd_, IDOK), FALSE);
  } else {
    settings.installerAddress = build::kInstallerAddress;
  }
  // Kept for the OK button, which opens it after the dialog ends.
  installerAddress_ = settings.installerAddress;
  engine_.Configure(settings);
  // WorkerDone relies on this: an engine that never started needs no waiting.
  started_ = engine_.Start();
}

void UpdateWindow::OnNotice(const StatusNotice* notice) {
  // The zero lParam posted by Close.
  if (!notice) {
    EndDialog(hwnd_, IDOK);
    return;
  }
  SetWindowTextW(status_, Wide(notice->text).c_str());
  const int before = static_cast<int>(SendMessageW(progress_, PBM_GETPOS, 0, 0));
  // The new position depends on the notice and on the bar's current position.
  SendMessageW(progress_, PBM_SETPOS, ProgressBarPosition(*notice, before), 0);
}

INT_PTR UpdateWindow::OnQuestion(const Question* question) {
  return MessageBoxW(hwnd_, Wide(question->text).c_str(), Wide(question->caption).c_str(),
                     MB_RETRYCANCEL | MB_ICONERROR);
}

void UpdateWindow::OnCommand(int id) {
  if (id == IDOK) {
    // Enter reaches here too; in single mode the button is disabled and so is this.
    if (arguments_.singleMode) return;
    // EndDialog only marks the dialog to end once this handler returns, so the installer still
    // opens.
    EndDialog(hwnd_, IDOK);
    ShellExecuteW(nullptr, L"open", Wide(installerAddress_).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  } else if (id == IDCANCEL) {
    EndDialog(hwnd_, IDCANCEL);
  }
}

void UpdateWindow::OnCloseBox() {
  // The engine is told to stop before the dialog ends.
  engine_.Stop();
  EndDialog(hwnd_, IDCANCEL);
}

bool UpdateWindow::OnSysCommand(WPARAM command) {
  // The system keeps the low four bits of the command for itself, so they are masked off before
  // comparing.
  if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUTBOX), hwnd_, &AboutProc, 0);
  return true;
}

bool UpdateWindow::OnPaint() {
  // Only a minimized dialog is drawn here; otherwise the default painting runs.
  if (!IsIconic(hwnd_)) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd_, &client);
  // Centers the icon; e.g. a client width of 36 and an icon width of 32 give (36 - 32 + 1) / 2 =
  // 2.
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, bigIcon_);
  EndPaint(hwnd_, &paint);
  return true;
}

}  // namespace freshen::win
