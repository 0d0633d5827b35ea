// The waiting box (dialog 105): a modeless box without caption that shows one line of text
// above a progress bar or a moving band, and optionally a "取消" button that posts the
// registered message "MavoGame_WaitDlgCancelMsg" to its owner. One object shows at most
// one box; while it is up, its owner is disabled (when it was enabled before).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "FrameRules.h"
#include "Window.h"

namespace ui {

// The band that moves while the box waits without a progress figure.
class WaitBandWindow : public Window {
 public:
  bool Create(HWND parent, const RECT& bounds);

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  WaitBand band_;
};

class WaitDialog {
 public:
  WaitDialog() = default;
  ~WaitDialog();
  WaitDialog(const WaitDialog&) = delete;
  WaitDialog& operator=(const WaitDialog&) = delete;

  // Destroys the box this object shows, if any, then shows a new one. With `cancellable`
  // the button is shown and pressing it posts the cancel message to `owner`; with
  // `showProgress` the progress bar (control 1003) is shown, else the moving band.
  bool Show(HWND owner, const std::string& text, bool cancellable, bool showProgress);
  // Replaces the text and repaints it at once; nothing when no box is shown.
  void SetText(const std::string& text);
  // The progress bar's position, 0 to 100 (when shown with showProgress). The bar repaints
  // itself at every new position, and a room's user list reports every user: it takes a
  // new position at most every kProgressMs, except its first one and the full bar.
  void SetProgress(int percent);
  static constexpr ULONGLONG kProgressMs = 100;
  // Re-enables the owner if the box disabled it, then destroys the band and the box.
  void Destroy();

  bool IsShown() const { return dialog_ != nullptr; }
  bool ShowsProgress() const { return showProgress_; }
  const std::string& Text() const { return text_; }
  bool Cancelled() const { return cancelled_; }
  HWND Hwnd() const { return dialog_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnPaint();
  void OnCancel();

  HWND dialog_ = nullptr;
  HWND owner_ = nullptr;
  std::string text_;
  bool cancellable_ = false;
  bool showProgress_ = false;
  int percent_ = 0;          // the bar's position
  ULONGLONG progressAt_ = 0;  // when it took it (GetTickCount64)
  bool cancelled_ = false;
  bool disabledOwner_ = false;
  UINT cancelMessage_ = 0;
  std::unique_ptr<WaitBandWindow> band_;
};

}  // namespace ui
