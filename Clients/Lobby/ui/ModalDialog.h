// A modal dialog run by an object of ours: the object rides in the dialog's user data from
// WM_INITDIALOG on. Self provides OnInit(HWND dialog) for WM_INITDIALOG and
// Handle(message, wParam, lParam) for every later message, and names ModalDialog<Self> its
// friend so that both may stay private.
#pragma once

#include <windows.h>

#include "Window.h"

namespace ui {

template <class Self>
class ModalDialog {
 protected:
  // The dialog's end code (IDOK, IDCANCEL, ...), or -1 when it could not be made.
  INT_PTR RunModal(int resource, HWND owner) {
    return DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(resource), owner, &ModalDialog::Proc,
                           reinterpret_cast<LPARAM>(static_cast<Self*>(this)));
  }

 private:
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      reinterpret_cast<Self*>(lParam)->OnInit(dialog);
      return TRUE;
    }
    auto* self = reinterpret_cast<Self*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self ? self->Handle(message, wParam, lParam) : FALSE;
  }
};

}  // namespace ui
