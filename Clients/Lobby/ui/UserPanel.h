// The user panel at the top of the main frame: the user card (the player's own head
// picture and texts) and the "toolbar" advertisement picture.
#pragma once

#include <functional>
#include <string>

#include "Guards.h"
#include "Window.h"

namespace ui {

// Draws the card of the user once known; false when it has nothing to draw (the card
// then shows its picture of before login). The rectangle is the card's client area.
using UserCardPainter = std::function<bool(HDC dc, const RECT& area)>;

class UserCard : public Window {
 public:
  bool Create(HWND parent, int id);
  // Who draws the card; empty for the picture of before login (bitmap 370).
  void SetPainter(UserCardPainter painter);
  // Redraws it, after the data the painter draws from changed.
  void Refresh();

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();

  UserCardPainter painter_;
  Bitmap beforeLogin_;
};

// A picture from a BMP file, with a link: the hand cursor over it and a click that opens
// the link in the default browser, when the link is an http:// or https:// address.
class LinkPicture : public Window {
 public:
  bool Create(HWND parent, int id);
  // Loads the picture (a full path); false when it cannot be read. An empty path
  // removes the picture.
  bool Show(const std::string& picturePath, const std::string& link);
  bool HasPicture() const { return static_cast<bool>(picture_); }
  SIZE PictureSize() const;

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();

  Bitmap picture_;
  std::string link_;
};

}  // namespace ui
