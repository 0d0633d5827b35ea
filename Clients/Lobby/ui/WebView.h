// An embedded web view: the system's WebBrowser control in a small ActiveX host of our
// own, or, where that control cannot be created or cannot show pages (no HTML engine), a
// native panel with the view's title, the page address as a link and a button that
// opens it in the default browser. Either way the page's address stays visible and
// reachable.
#pragma once

#include <windows.h>

#include <string>

#include "Window.h"

struct IOleObject;
struct IWebBrowser2;

namespace ui {

class BrowserSite;

class WebView : public Window {
 public:
  WebView();
  ~WebView() override;

  // Creates the view as a child window. `compact` lays the panel out on one line, for
  // strips that are only a few lines high. Only fails when the window cannot be made.
  bool Create(HWND parent, int id, const std::string& title, bool compact);
  // Shows a page: a web address, or a local file path. The panel opens only http:// and
  // https:// addresses in the browser.
  void Navigate(const std::string& address);
  const std::string& Address() const { return address_; }
  // The title the panel shows.
  void SetTitle(const std::string& title);
  // True while the browser control shows the pages; false when the panel stands in.
  bool ShowsPages() const { return browser_ != nullptr; }

  // Whether this system has an HTML engine for the browser control (checked once).
  static bool HtmlEngineAvailable();

 private:
  friend class BrowserSite;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool CreateBrowser();
  void DestroyBrowser();
  void UseFallbackPanel();
  void Layout();
  void OnPaint();
  RECT LinkRect() const;
  bool LinkActive() const;

  std::string title_;
  std::string address_;
  bool compact_ = false;
  BrowserSite* site_ = nullptr;
  IOleObject* ole_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  HWND openButton_ = nullptr;
};

// A top-level window that shows one page for a while: the web pages the catalogue marks
// as embedded and the room notices of that kind. It closes itself after `seconds` when
// that is above 0, and deletes itself when it closes.
void ShowWebDialog(HWND owner, const std::string& caption, const std::string& address, int width, int height,
                   int seconds);

}  // namespace ui
