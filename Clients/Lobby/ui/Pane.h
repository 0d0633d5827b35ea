// A titled pane of the main frame: a caption strip with the pane's title above one child
// window, its content, which the pane keeps sized to the rest of its area.
#pragma once

#include <string>

#include "Window.h"

namespace ui {

class Pane : public Window {
 public:
  Pane() = default;
  ~Pane() override = default;

  bool Create(HWND parent, int id, const std::string& title);
  // The window shown in the pane; the pane sizes it but does not own it. Null removes
  // the content. A child of another parent is made a child of the pane.
  void SetContent(HWND content);
  HWND Content() const { return content_; }
  // The window content windows are created in.
  HWND Host() const { return Hwnd(); }
  // The area below the title, in the pane's client coordinates.
  RECT ContentRect() const;
  static int TitleHeight();

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();

  std::string title_;
  HWND content_ = nullptr;
};

}  // namespace ui
