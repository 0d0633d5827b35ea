// A small window framework of our own: a base class that keeps `this` in the window's
// user data from WM_NCCREATE on and hands every message to one virtual function, and
// helpers that create controls from a small argument struct.
#pragma once

#include <windows.h>

#include <string>

#include "Guards.h"

namespace ui {

// Registers the window classes of the lobby's own windows (frame, panes, web views, user
// card, pictures, waiting band). Called once at start-up, before any of them is created.
bool RegisterWindowClasses(HINSTANCE instance);
HINSTANCE ProgramInstance();

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Hwnd() const { return hwnd_; }

 protected:
  Window() = default;
  // Destroys the window if it still exists; a derived class that must see WM_DESTROY
  // destroys it itself first.
  virtual ~Window();

  struct CreateArgs {
    const wchar_t* className = nullptr;  // one of the classes RegisterWindowClasses made
    std::string title;                   // GBK
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    int id = 0;  // for child windows
  };
  // Creates the window; Handle sees every message from WM_NCCREATE on.
  bool CreateFrom(const CreateArgs& args);

  // Every message of the window. The default passes it to DefWindowProc.
  virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // After the window's last message (Hwnd() is null by then): a window that owns
  // itself deletes itself here.
  virtual void OnFinalMessage() {}

 private:
  friend LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  HWND hwnd_ = nullptr;
};

// A control made from its class, text, style and place. WS_CHILD and WS_VISIBLE are
// added; the control gets the interface font.
struct ControlArgs {
  const wchar_t* className = nullptr;
  std::string text;  // GBK
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  RECT bounds = {};
};
HWND CreateControl(HWND parent, const ControlArgs& args);

// Adds column `index` of a report list view: its title (GBK) and width in pixels.
void InsertListColumn(HWND list, int index, const std::string& title, int width);

// The font of the lobby's controls: the system's message font, made once.
HFONT InterfaceFont();
// The same, bold, for pane titles.
HFONT InterfaceBoldFont();

void MoveTo(HWND window, const RECT& bounds, bool repaint = true);
RECT ClientRect(HWND window);
int Width(const RECT& r);
int Height(const RECT& r);

// A WM_PAINT drawn off screen and copied to the window when the scope ends, so that a
// picture made in several steps never flickers. Draw into Dc(), within Client().
class BufferedPaint {
 public:
  explicit BufferedPaint(HWND window)
      : paint_(window),
        client_(ClientRect(window)),
        memory_(paint_.Dc()),
        canvas_(CreateCompatibleBitmap(paint_.Dc(), Width(client_), Height(client_))),
        selected_(memory_.Dc(), canvas_.Get()) {}
  ~BufferedPaint() { BitBlt(paint_.Dc(), 0, 0, Width(client_), Height(client_), memory_.Dc(), 0, 0, SRCCOPY); }
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  HDC Dc() const { return memory_.Dc(); }
  const RECT& Client() const { return client_; }

 private:
  PaintScope paint_;
  RECT client_;
  MemoryDc memory_;
  Bitmap canvas_;
  Selected selected_;
};

// Window class names of the lobby.
inline constexpr wchar_t kFrameClass[] = L"QorvixMainFrame";
inline constexpr wchar_t kPaneClass[] = L"QorvixPane";
inline constexpr wchar_t kWebViewClass[] = L"QorvixWebView";
inline constexpr wchar_t kUserCardClass[] = L"QorvixUserCard";
inline constexpr wchar_t kPictureClass[] = L"QorvixPicture";
inline constexpr wchar_t kWaitBandClass[] = L"QorvixWaitBand";
inline constexpr wchar_t kWebDialogClass[] = L"QorvixWebDialog";
inline constexpr wchar_t kRoomViewClass[] = L"QorvixRoomView";
inline constexpr wchar_t kTableViewClass[] = L"QorvixTableView";
inline constexpr wchar_t kEmoticonPickerClass[] = L"QorvixEmoticonPicker";

}  // namespace ui
