/*
 * Runs the rankings as a modal dialog tied to the service layer. RankingFlow reads cached rows or
 * fetches them, then calls Fill, which rewrites the report list. OnInit attaches the flow's
 * service to the host and starts a one-second tick before asking for gameId. WM_DESTROY stops the
 * timer, closes the wait box, detaches the service and forgets the window, so no later service
 * callback touches it. ShowRankings keeps the object on the stack for the whole modal loop.
 */
#include "RankingsDialog.h"  // first: it brings winsock2.h before windows.h

#include <string>
#include <vector>

#include "ModalDialog.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

class RankingsDialog : private ModalDialog<RankingsDialog> {
  friend class ModalDialog<RankingsDialog>;

 public:
  // flow_ gets port_, which is declared before it and so already built; Fill is its callback for
  // new rows.
  RankingsDialog(ServiceHost& host, services::RankingCache& cache, uint16_t gameId)
      : host_(host), port_(host), flow_({host, port_}, cache, [this](const auto& rows) { Fill(rows); }),
        gameId_(gameId) {}
  RankingsDialog(const RankingsDialog&) = delete;
  RankingsDialog& operator=(const RankingsDialog&) = delete;
  ~RankingsDialog() {
    if (header_) DeleteObject(header_);
    if (brush_) DeleteObject(brush_);
  }

  void Run(HWND owner) {
    RunModal(IDD_RANKINGS, owner);
  }

 private:
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM) {
    // Service messages are offered to the flow first; only the rest reach the dialog's own cases.
    if (HandleServiceMessage(flow_.Service(), message)) return TRUE;
    switch (message) {
      case WM_TIMER:
        if (wParam == kServiceTickTimer) flow_.Service().OnTick();
        return TRUE;
      case WM_CTLCOLORDLG:
        // The client area is the background pattern, tiled.
        return brush_ ? reinterpret_cast<INT_PTR>(brush_) : FALSE;
      case WM_PAINT:
        OnPaint();
        return TRUE;
      case WM_DESTROY:
        KillTimer(port_.Dialog(), kServiceTickTimer);
        flow_.Service().OnDialogDestroyed();
        host_.WaitBox().Destroy();
        host_.Detach(&flow_.Service());
        // The port forgets the window last, so a Fill after this returns at once.
        port_.SetDialog(nullptr);
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
          EndDialog(port_.Dialog(), LOWORD(wParam));
          return TRUE;
        }
        return FALSE;
      default:
        return FALSE;
    }
  }

  void OnInit(HWND dialog) {
    port_.SetDialog(dialog);
    SetSmallIcon(dialog);
    header_ = static_cast<HBITMAP>(
        LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDB_RANKINGS_HEADER), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (HBITMAP pattern = static_cast<HBITMAP>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDB_RANKINGS_PATTERN),
                                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
      brush_ = CreatePatternBrush(pattern);
      DeleteObject(pattern);  // the brush keeps its own copy
    }
    // The empty fill shows the columns while the rows are still on their way.
    Fill({});
    host_.Attach(&flow_.Service());
    SetTimer(port_.Dialog(), kServiceTickTimer, 1000, nullptr);
    flow_.Show(gameId_);
  }

  void Fill(const std::vector<services::RankingRow>& rankings) {
    if (!port_.Dialog()) return;
    std::vector<std::vector<std::string>> rows;
    for (const services::RankingRow& row : rankings) rows.push_back({row.place, row.account, row.score});
    // Titles and widths are written again with the rows on every fill.
    FillReportList(GetDlgItem(port_.Dialog(), IDC_SERVICE_LIST), {{"名次", 60}, {"帐号", 100}, {"积分", 160}}, rows);
  }

  // The header picture, centred at the top of the pattern.
  void OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(port_.Dialog(), &paint);
    if (header_) {
      BITMAP info = {};
      GetObjectW(header_, sizeof info, &info);
      RECT client = {};
      GetClientRect(port_.Dialog(), &client);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, header_);
      // Centred horizontally: a 200-pixel header in a 300-pixel client starts at x 50, and a wider
      // one starts at a negative x and is clipped on both sides.
      BitBlt(dc, (client.right - info.bmWidth) / 2, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    EndPaint(port_.Dialog(), &paint);
  }

  ServiceHost& host_;
  ServiceDialogPort port_;
  services::RankingFlow flow_;
  uint16_t gameId_;
  HBITMAP header_ = nullptr;
  HBRUSH brush_ = nullptr;
};

}  // namespace

void ShowRankings(HWND owner, ServiceHost& host, services::RankingCache& cache, uint16_t gameId) {
  RankingsDialog dialog(host, cache, gameId);
  dialog.Run(owner);
}

}  // namespace ui
