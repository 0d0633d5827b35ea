// The update window: a modal dialog that starts the engine and shows its notices. It is
// the engine's view; the engine calls it from the worker's thread, and it passes each call
// to the window's thread with a sent message.
#pragma once

#include <windows.h>

#include <string>

#include "Arguments.h"
#include "Ports.h"
#include "Updater.h"

namespace freshen::win {

class UpdateWindow : public IUpdaterView {
 public:
  UpdateWindow(HINSTANCE instance, const Arguments& arguments, IFiles& files, ISystem& system);
  UpdateWindow(const UpdateWindow&) = delete;
  UpdateWindow& operator=(const UpdateWindow&) = delete;

  // Shows the window until it closes.
  void Run();
  // True when the worker has ended or never started: the engine may then be destroyed.
  bool WorkerDone() const { return !started_ || engine_.Finished(); }

  // IUpdaterView, on the worker's thread.
  void Notice(const StatusNotice& notice) override;
  bool AskRetry(const std::string& text, const std::string& caption) override;
  void Close() override;

 private:
  struct Question {
    std::string text;
    std::string caption;
  };

  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnNotice(const StatusNotice* notice);
  INT_PTR OnQuestion(const Question* question);
  void OnCommand(int id);
  void OnCloseBox();
  bool OnSysCommand(WPARAM command);
  bool OnPaint();

  HINSTANCE instance_;
  Arguments arguments_;
  Updater engine_;
  bool started_ = false;
  HWND hwnd_ = nullptr;
  HWND status_ = nullptr;
  HWND progress_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  std::string installerAddress_;
};

}  // namespace freshen::win
