// The lobby's Win32 pieces that work without the program around them: the text boundary,
// the waiting box, the login dialog, the player menu, the table password dialog, the
// bank's amount dialog and statement, the rankings from the cache, the user list's files,
// the generated resources and the room tool bar, driven in-process.
// The services first: they bring winsock2.h before windows.h.
#include "BankDialog.h"
#include "RankingsDialog.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CrashReport.h"
#include "LoginDialog.h"
#include "Messages.h"
#include "PasswordDialog.h"
#include "PlayerMenuPopup.h"
#include "RoomToolBar.h"
#include "Text.h"
#include "UserListExport.h"
#include "WaitDialog.h"
#include "Window.h"
#include "resource.h"

namespace ui {
namespace {

// Registers the lobby's window classes once for the whole run, before any test creates a window of
// its own class; the registration has to succeed or every later dialog and bar would fail to be
// created.
class UiEnvironment : public ::testing::Environment {
 public:
  // RegisterWindowClasses receives this executable's module handle, so the classes belong to the
  // test program itself.
  void SetUp() override { ASSERT_TRUE(RegisterWindowClasses(GetModuleHandleW(nullptr))); }
};
// Google Test takes ownership of the environment; the constant exists only so the registration
// runs during static initialisation, before RUN_ALL_TESTS starts the first test.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

// ---------------------------------------------------------------- text

TEST(TextBoundary, ConvertsThroughCodePage936) {
  // Each row pairs the GBK bytes with the UTF-16 text they must convert to and back from.
  const struct {
    std::string gbk;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"abc", L"abc"},
      {"麦沃游戏", L"\x9EA6\x6C83\x6E38\x620F"},
      {"誠", L"\x8AA0"},  // trail byte 0x5C, the code of "\"
      {"帐号:a1", L"\x5E10\x53F7:a1"},
  };
  // Every case is checked both ways, so a conversion that loses or adds a byte fails on one side
  // even if the other passes.
  for (const auto& c : cases) {
    EXPECT_EQ(Wide(c.gbk), c.wide) << c.gbk;
    EXPECT_EQ(Gbk(c.wide), c.gbk) << c.gbk;
  }
}

// WidePath turns "/" into "\" while converting, but only separator characters: the trail byte 0x5C
// inside "誠" must survive as part of the character.
TEST(TextBoundary, PathsTurnSlashesButKeepCharacters) {
  // "誠" ends in 0x5C: only the real separators change.
  EXPECT_EQ(WidePath("C:/游戏/誠/ad/a.bmp"), L"C:\\\x6E38\x620F\\\x8AA0\\ad\\a.bmp");
  // Format works like printf on GBK bytes; the Chinese text passes through unchanged and %d of 0
  // gives "0".
  EXPECT_EQ(Format("%s:%d", "麦沃币", 0), "麦沃币:0");
}

// A hidden STATIC popup is enough to store and read back window text through SetText and GetText.
TEST(TextBoundary, WindowTextRoundTrips) {
  // No owner, menu or instance is given; WS_POPUP without WS_VISIBLE keeps it off screen.
  HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Without the window the round trip below would only test two failed calls.
  ASSERT_NE(w, nullptr);
  SetText(w, "正在获取更新信息,请稍候...");
  // The GBK text has to come back byte for byte, including the full-width punctuation.
  EXPECT_EQ(GetText(w), "正在获取更新信息,请稍候...");
  // Destroyed here because nothing else owns it.
  DestroyWindow(w);
}

// ---------------------------------------------------------------- crash reporting

TEST(CrashReporter, WritesAMinidumpIntoTheProgramDirectory) {
  namespace fs = std::filesystem;
  // A fresh folder under the temp directory, emptied first so that the dump count below sees only
  // this run's files.
  const fs::path dir = fs::temp_directory_path() / "qorvix-crash-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // SetUnhandledExceptionFilter returns the filter it replaces, so setting nullptr and then
  // restoring the result is how the current filter is read without changing it.
  LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(nullptr);
  // Restored at once so the reporter below installs over the real previous filter.
  SetUnhandledExceptionFilter(before);
  {
    // The folder is passed as GBK with a trailing "/", the form in which the reporter takes its
    // program directory.
    CrashReporter reporter(Gbk(dir.wstring()) + "/");
    // The filter as the system would call it, with this thread's own state.
    LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    // Reads the reporter's filter by the same set-and-restore trick.
    SetUnhandledExceptionFilter(filter);
    // The reporter must have installed a filter of its own while it is alive.
    ASSERT_NE(filter, before);
    // RtlCaptureContext fills the context with this thread's registers, so the dump describes a
    // real stack even though no exception is raised.
    CONTEXT context = {};
    RtlCaptureContext(&context);
    // Only the exception code is set; the record and context are handed straight to the filter
    // rather than thrown, so the process keeps running.
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    // EXCEPTION_POINTERS is the record followed by the context, the shape the system passes to an
    // unhandled-exception filter.
    EXCEPTION_POINTERS pointers = {&record, &context};
    // The filter must ask the system to run the handler, which ends the process in a real crash.
    EXPECT_EQ(filter(&pointers), EXCEPTION_EXECUTE_HANDLER);
  }
  // Removing it puts the previous filter back.
  LPTOP_LEVEL_EXCEPTION_FILTER after = SetUnhandledExceptionFilter(nullptr);
  // Read the same way, after the reporter's destructor has run at the closing brace.
  SetUnhandledExceptionFilter(after);
  // The reporter's destructor must have put back exactly the filter that was there before it.
  EXPECT_EQ(after, before);

  // Counts only files whose name starts with "crash-" and ends in ".dmp"; any other file in the
  // folder is ignored.
  int dumps = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::wstring name = entry.path().filename().wstring();
    // rfind with position 0 matches only at the start, so this is a prefix test.
    if (name.rfind(L"crash-", 0) != 0 || entry.path().extension() != L".dmp") continue;
    ++dumps;
    // Opened in binary so the first four bytes arrive as written.
    std::ifstream in(entry.path(), std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // A minidump file begins with the signature bytes "MDMP".
    EXPECT_EQ(std::string(magic, 4), "MDMP") << "a minidump";
  }
  // Exactly one dump: the single filter call must write one file.
  EXPECT_EQ(dumps, 1);
  // Removed again so repeated runs start from an empty folder.
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- waiting box

class Owner {
 public:
  // A plain top-level STATIC window with no WS_VISIBLE, used only as the owner whose enabled state
  // and posted messages the dialogs are checked against.
  Owner() {
    hwnd_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
  }
  // Destroying the owner also destroys any window it still owns.
  ~Owner() { DestroyWindow(hwnd_); }
  HWND Hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// Removes one posted message of this type for this window from the thread's queue; sent messages
// never appear here, so this tells posting apart from sending.
bool TakePosted(HWND window, UINT message) {
  MSG m;
  // PeekMessageW returns nonzero when a message was found, and PM_REMOVE keeps it from being seen
  // again by a later check.
  return PeekMessageW(&m, window, message, message, PM_REMOVE) != 0;
}

// In the first call to Show, the third argument true brings the cancel button and the fourth
// argument false swaps the progress bar for the moving band.
TEST(WaitBox, DisablesItsOwnerAndPostsTheCancelMessage) {
  // The owner is enabled at first, so the box is the one that disables it.
  Owner owner;
  WaitDialog box;
  // Show returns whether the box window was made.
  ASSERT_TRUE(box.Show(owner.Hwnd(), "正在加载游戏数据,请稍候...", true, false));
  EXPECT_FALSE(IsWindowEnabled(owner.Hwnd()));
  // The band is a child window of class kWaitBandClass, found directly under the box.
  EXPECT_NE(FindWindowExW(box.Hwnd(), nullptr, kWaitBandClass, nullptr), nullptr) << "the band replaces the bar";
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(box.Hwnd(), IDC_WAIT_PROGRESS)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(box.Hwnd(), IDCANCEL)));

  // SendMessageW runs the box's handler synchronously, so the results below are set when it
  // returns.
  SendMessageW(box.Hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(box.Cancelled());
  // Cancel reaches the owner as a posted message, taken here from the queue.
  EXPECT_TRUE(TakePosted(owner.Hwnd(), WaitCancelMessage()));
  // Cancelling only records and reports; the box stays until its owner destroys it.
  EXPECT_TRUE(box.IsShown()) << "the owner decides when the box goes";

  // Destroy closes the box and gives the owner back its enabled state.
  box.Destroy();
  EXPECT_FALSE(box.IsShown());
  EXPECT_TRUE(IsWindowEnabled(owner.Hwnd()));
}

// The reverse case: no cancel button, a progress bar, and an owner already disabled before the box
// appears.
TEST(WaitBox, WithoutCancelNothingIsPostedAndADisabledOwnerStaysDisabled) {
  Owner owner;
  // Disabled before the box exists, so the box must remember that it did not disable it.
  EnableWindow(owner.Hwnd(), FALSE);
  WaitDialog box;
  // Here the third argument is false and the fourth true: no cancel button, a progress bar.
  ASSERT_TRUE(box.Show(owner.Hwnd(), "正在更新程序,请稍候...", false, true));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(box.Hwnd(), IDCANCEL)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(box.Hwnd(), IDC_WAIT_PROGRESS)));
  // A cancel command arriving without the button must neither mark the box cancelled nor post
  // anything.
  SendMessageW(box.Hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(box.Cancelled());
  EXPECT_FALSE(TakePosted(owner.Hwnd(), WaitCancelMessage()));
  // A second Show replaces the first box: at most one.
  HWND first = box.Hwnd();
  // The first box's handle is kept beforehand so its destruction can be checked.
  ASSERT_TRUE(box.Show(owner.Hwnd(), "再一次", false, false));
  EXPECT_FALSE(IsWindow(first));
  box.Destroy();
  // Destroy re-enables the owner only when the box was the one that disabled it.
  EXPECT_FALSE(IsWindowEnabled(owner.Hwnd())) << "it was not the box that disabled it";
}

// The bar takes a new position at most every kProgressMs; never its first one or the
// full bar, which are always shown.
TEST(WaitBox, ABarsFirstPositionAndTheFullBarAlwaysShow) {
  // The box needs an owner even though only the progress bar is checked.
  Owner owner;
  WaitDialog box;
  // PBM_GETPOS reads the bar's current position straight from the control.
  auto position = [&] { return SendDlgItemMessageW(box.Hwnd(), IDC_WAIT_PROGRESS, PBM_GETPOS, 0, 0); };
  // The fourth argument true gives the box a progress bar.
  ASSERT_TRUE(box.Show(owner.Hwnd(), "正在获取玩家信息,请稍候...", false, true));
  // 40 is the bar's first position, so it shows at once.
  box.SetProgress(40);
  EXPECT_EQ(position(), 40);
  // Called immediately after, well inside kProgressMs, yet 100 is the full bar and is shown
  // regardless.
  box.SetProgress(100);
  EXPECT_EQ(position(), 100);
  // A new box's bar starts at 0, whatever the old one showed.
  ASSERT_TRUE(box.Show(owner.Hwnd(), "正在获取玩家信息,请稍候...", false, true));
  // The re-shown box has a new bar, so 100 here is checked against a new control.
  box.SetProgress(100);
  EXPECT_EQ(position(), 100);
  // Destroy ends the box so no window outlives the test.
  box.Destroy();
}

// ---------------------------------------------------------------- resources

// The generated pictures and the cursor are in the program with their sizes.
TEST(ProgramResources, PicturesAndTheHandCursor) {
  // Each entry is a bitmap resource id and the width and height it must have.
  const struct {
    int id, w, h;
  } bitmaps[] = {{IDB_MAIN_TOOLBAR, 384, 48}, {IDB_START_BUTTON, 120, 26}, {IDB_ROOM_TOOLBAR, 48, 16},
                 {IDB_USER_CARD, 74, 74}, {IDB_RANKINGS_HEADER, 320, 52}, {IDB_RANKINGS_PATTERN, 8, 8}};
  // Each bitmap is loaded from this executable, checked and then deleted.
  for (const auto& b : bitmaps) {
    // With LR_CREATEDIBSECTION and a requested size of 0 by 0, LoadImageW keeps the resource's own
    // size, which is what is compared.
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(b.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr) << b.id;
    BITMAP info = {};
    // GetObjectW fills BITMAP with the dimensions of the loaded picture.
    GetObjectW(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, b.w) << b.id;
    EXPECT_EQ(info.bmHeight, b.h) << b.id;
    // LoadImageW hands ownership of the bitmap to the caller.
    DeleteObject(bitmap);
  }
  // The hand cursor is loaded from the program's resources, not from the system cursors.
  HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_HAND_CURSOR));
  ASSERT_NE(hand, nullptr);
  ICONINFO info = {};
  // GetIconInfo creates copies of the cursor's bitmaps, which are deleted at the end.
  ASSERT_TRUE(GetIconInfo(hand, &info));
  // fIcon is FALSE for a cursor, TRUE for an icon.
  EXPECT_FALSE(info.fIcon);
  // The hotspot must sit near the top left corner of the 32-pixel cursor.
  EXPECT_LT(info.xHotspot, 16u) << "the index finger is on the left";
  EXPECT_LT(info.yHotspot, 4u) << "at the top";
  BITMAP mask = {};
  // Only the mask's width is checked: for a monochrome cursor the mask holds both AND and XOR
  // halves and is twice as high.
  GetObjectW(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, 32);
  // A monochrome cursor has no colour bitmap, so it is deleted only when present.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

// ---------------------------------------------------------------- room tool bar

// A parent that records the commands its children send.
class CommandRecorder {
 public:
  // Registers a private class whose window procedure records each WM_COMMAND, then creates a
  // visible top-level window of it as the room.
  CommandRecorder() {
    WNDCLASSW cls = {};
    // A static procedure has no object to reach, so the commands go into the static vector.
    cls.lpfnWndProc = &CommandRecorder::Proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"QorvixTestCommandRecorder";
    // A second CommandRecorder registers the same class name again; that call fails but the
    // earlier class remains usable.
    RegisterClassW(&cls);  // a second registration fails harmlessly
    // 640 by 400 gives the tool bar a width to dock across.
    hwnd_ = CreateWindowExW(0, cls.lpszClassName, L"room", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 400, nullptr,
                            nullptr, cls.hInstance, nullptr);
    // Each new recorder starts with an empty record.
    commands_.clear();
  }
  // Destroying the room also destroys the tool bar created as its child.
  ~CommandRecorder() { DestroyWindow(hwnd_); }
  HWND Hwnd() const { return hwnd_; }
  // Returned by reference so tests can clear the record between steps.
  static std::vector<int>& Commands() { return commands_; }

 private:
  // Records the low word of wParam, the command id, and leaves all default handling to
  // DefWindowProcW.
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Every WM_COMMAND is recorded, whichever child sent it.
    if (m == WM_COMMAND) commands_.push_back(LOWORD(wp));
    // DefWindowProcW keeps the window behaving normally after the command is recorded.
    return DefWindowProcW(w, m, wp, lp);
  }
  // Shared by all instances; only one recorder is alive at a time in these tests.
  static std::vector<int> commands_;
  HWND hwnd_;
};
// Defines the static record declared inside the class.
std::vector<int> CommandRecorder::commands_;

// TB_GETBUTTONTEXTW is addressed by command id, not position; 64 wide characters are more than any
// of the bar's texts.
std::wstring ButtonText(HWND bar, int command) {
  // Zero-filled so a failed call gives an empty string.
  wchar_t text[64] = {};
  // The text goes into the buffer passed in lParam.
  SendMessageW(bar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(text));
  // Converted to std::wstring up to the first zero.
  return text;
}

// A user's click in the middle of a button: down and up, as the mouse sends them.
void ClickButton(HWND bar, int index) {
  // A zero rectangle stays if the index is out of range.
  RECT r = {};
  // TB_GETITEMRECT is addressed by position and gives the rectangle in the bar's client
  // coordinates, the same coordinates mouse messages use.
  SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  // The centre of the button, e.g. a rectangle from 0 to 80 by 0 to 22 gives the point (40, 11).
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // A press followed by a release over the same enabled button is what makes the tool bar send its
  // command to the parent.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The release carries no button flag, as it does when the mouse button comes up.
  SendMessageW(bar, WM_LBUTTONUP, 0, at);
}

// Checks the bar's control id, class and styles, its three buttons and images, its place in the
// room, and which buttons send commands as the two enabling setters change.
TEST(RoomToolBar, ThreeButtonsWithTheirTextsImagesAndCommands) {
  // The room window is the parent that receives the buttons' commands.
  CommandRecorder room;
  RoomToolBar bar;
  // Create builds the bar as a child of the room.
  ASSERT_TRUE(bar.Create(room.Hwnd()));
  HWND h = bar.Hwnd();
  // The control id the bar must carry as a child of the room.
  EXPECT_EQ(GetDlgCtrlID(h), 1283);
  wchar_t cls[64] = {};
  // The class is read back to confirm a common-controls tool bar was made.
  GetClassNameW(h, cls, 64);
  EXPECT_STREQ(cls, L"ToolbarWindow32");
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  // Each style bit is checked on its own, so a missing bit is reported by its value.
  const LONG bits[] = {TBSTYLE_LIST, TBSTYLE_FLAT, CCS_TOP, CCS_NODIVIDER};
  for (LONG bit : bits) EXPECT_EQ(style & bit, bit) << bit;

  const struct {
    int command;
    const char* text;
    bool enabledAtFirst;
  } buttons[] = {{32787, "积分排行榜", true}, {32784, "防作弊自动配对", false}, {32785, "复盘", false}};
  ASSERT_EQ(SendMessageW(h, TB_BUTTONCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; ++i) {
    TBBUTTON b = {};
    // TB_GETBUTTON is addressed by position and fills idCommand and iBitmap.
    ASSERT_TRUE(SendMessageW(h, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(b.idCommand, buttons[i].command) << i;
    // The image index equals the button's position: button 0 shows image 0, and so on.
    EXPECT_EQ(b.iBitmap, i) << i;
    // The expected GBK text is widened for comparison with the text read from the control.
    EXPECT_EQ(ButtonText(h, b.idCommand), Wide(buttons[i].text)) << i;
    // TB_ISBUTTONENABLED is addressed by command id and returns nonzero when enabled.
    EXPECT_EQ(SendMessageW(h, TB_ISBUTTONENABLED, static_cast<WPARAM>(b.idCommand), 0) != 0, buttons[i].enabledAtFirst)
        << i;
  }
  // Bitmap 361 cut into three 16-pixel images.
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(h, TB_GETIMAGELIST, 0, 0));
  // The bar must carry an image list for its buttons.
  ASSERT_NE(images, nullptr);
  // The strip is cut into three images, one per button.
  EXPECT_EQ(ImageList_GetImageCount(images), 3);
  int w = 0, ht = 0;
  // Each image is 16 by 16.
  ImageList_GetIconSize(images, &w, &ht);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(ht, 16);
  // Docked at the top across the room, as high as a button.
  RECT barRect = {}, roomClient = {}, first = {};
  // GetWindowRect gives screen coordinates.
  GetWindowRect(h, &barRect);
  // Mapping the two corner points into the room's client area makes the top comparable with 0 and
  // the width with the client width.
  MapWindowPoints(nullptr, room.Hwnd(), reinterpret_cast<POINT*>(&barRect), 2);
  // The client rectangle starts at 0, so its right edge is its width.
  GetClientRect(room.Hwnd(), &roomClient);
  // The first button's rectangle gives the height a button needs.
  SendMessageW(h, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  // Docked at the top edge of the room.
  EXPECT_EQ(barRect.top, 0);
  EXPECT_EQ(barRect.right - barRect.left, roomClient.right);
  // Height reports the bar's actual window height.
  EXPECT_EQ(bar.Height(), barRect.bottom - barRect.top);
  // At least as tall as a button, so the buttons are not clipped.
  EXPECT_GE(bar.Height(), first.bottom - first.top);

  // Enabling and disabling, then clicks: only enabled buttons send their commands.
  const struct {
    // The values given to SetAutoMatchEnabled and SetReplayEnabled in this step.
    bool autoMatch, replay;
    // The commands expected after clicking all three buttons; the rankings button 32787 appears in
    // every row because it is never disabled.
    std::vector<int> commands;  // from clicking the three buttons in order
  } steps[] = {
      {false, false, {32787}},
      {true, false, {32787, 32784}},
      {true, true, {32787, 32784, 32785}},
      {false, true, {32787, 32785}},
  };
  // Each step applies both setters, checks the enabled states and then clicks every button.
  for (const auto& s : steps) {
    // SCOPED_TRACE names the step in any failure message, e.g. "1 0" for the second row.
    SCOPED_TRACE(std::to_string(s.autoMatch) + " " + std::to_string(s.replay));
    // The setters drive command 32784 and command 32785; the first button is left as it was.
    bar.SetAutoMatchEnabled(s.autoMatch);
    bar.SetReplayEnabled(s.replay);
    // The setter must be visible in the control's own state, not only in the bar object.
    EXPECT_EQ(SendMessageW(h, TB_ISBUTTONENABLED, 32784, 0) != 0, s.autoMatch);
    EXPECT_EQ(SendMessageW(h, TB_ISBUTTONENABLED, 32785, 0) != 0, s.replay);
    // The first button stays enabled through every combination.
    EXPECT_NE(SendMessageW(h, TB_ISBUTTONENABLED, 32787, 0), 0);
    // Cleared before clicking, so only this step's commands are compared.
    CommandRecorder::Commands().clear();
    // Disabled buttons get the same clicks but must send nothing.
    for (int i = 0; i < 3; ++i) ClickButton(h, i);
    // The order of recorded commands follows the click order.
    EXPECT_EQ(CommandRecorder::Commands(), s.commands);
  }
}

// ---------------------------------------------------------------- login dialog

// Drives a modal dialog from a thread timer: each step runs once the previous one is
// done; a step returns false to be tried again on the next tick.
class DialogScript {
 public:
  using Step = std::function<bool()>;
  // Becomes the one current script and starts a 30 ms thread timer; steps run from that timer
  // while the code under test sits in its own modal loop.
  explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    // Tick is static and receives no context, so it reaches the script through current_; only one
    // script may be alive at a time.
    current_ = this;
    // With no window, SetTimer ignores the id argument and returns a new id; WM_TIMER reaches Tick
    // through whatever message loop this thread is running, including a modal dialog's.
    timer_ = SetTimer(nullptr, 0, 30, &DialogScript::Tick);
  }
  // Stops the timer and clears current_, so a tick already queued finds no script and does
  // nothing.
  ~DialogScript() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  // True once every step has returned true; with no steps it is true at once.
  bool Finished() const { return next_ == steps_.size(); }

 private:
  // Runs at most one step per tick and moves to the next step only when the current one returns
  // true.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DialogScript* self = current_;
    // running_ guards against a tick arriving while a step still runs, through a modal loop that a
    // step's sent message opened.
    if (!self || self->running_) return;
    // A step may open a message box, whose loop ticks again: no step runs inside one.
    self->running_ = true;
    // About 9 seconds at 300 ticks of 30 ms: from then on each tick closes the dialog FindWindowW
    // finds, so a missing window ends the test instead of hanging it.
    if (++self->ticks_ > 300) {
      // Something never appeared: close whatever is up so the test ends.
      if (HWND box = FindWindowW(L"#32770", nullptr)) EndDialog(box, IDCANCEL);
    } else if (self->next_ < self->steps_.size() && self->steps_[self->next_]()) {
      ++self->next_;
    }
    // Cleared after the step, letting the next tick in.
    self->running_ = false;
  }

  // The script the timer serves; null when none is alive.
  static DialogScript* current_;
  std::vector<Step> steps_;
  // Index of the step still to run.
  size_t next_ = 0;
  // Ticks seen so far, counted whether or not a step ran.
  int ticks_ = 0;
  bool running_ = false;
  // The id SetTimer returned, needed to kill the timer.
  UINT_PTR timer_ = 0;
};
// Defines the static pointer, empty until a script is made.
DialogScript* DialogScript::current_ = nullptr;

// "#32770" is the system dialog class; the caption picks the login dialog among open dialogs.
HWND LoginWindow() { return FindWindowW(L"#32770", Wide("登录").c_str()); }

// The text of the message box with this caption (Wine and Windows keep it in static 65535).
std::string MessageText(HWND box) { return GetText(GetDlgItem(box, 0xFFFF)); }

// Two accounts where only alice has both flags set, two servers with ids 3 and 4, and a last lobby
// server equal to server 4's address.
LoginDialogData SampleData() {
  LoginDialogData data;
  // The flags follow the account name in the order the accounts' structure declares them.
  data.accounts = {{"alice", true, true}, {"bob", false, false}};
  data.servers = {{3, "电信一区", "10.0.0.3"}, {4, "网通一区", "10.0.0.4"}};
  // Matches the address of server 4, so that entry should be the one chosen.
  data.lastLobbyServer = "10.0.0.4";
  data.defaultHost = "127.0.0.1";
  // The text the password field shows in place of a remembered password.
  data.passwordPlaceholder = "********************";
  return data;
}

// Alice is the remembered account: the field shows the placeholder, the tick is set, and OK
// returns no typed password.
TEST(LoginDialog, RememberedAccountUsesItsPasswordWithoutShowingIt) {
  Owner owner;
  LoginDialogData data = SampleData();
  std::string shownPassword;
  bool rememberTicked = false;
  // A single step that reads the fields as the dialog first shows them and then presses OK.
  DialogScript script({[&] {
    HWND dialog = LoginWindow();
    // Not open yet: false makes the script try again next tick.
    if (!dialog) return false;
    shownPassword = GetText(GetDlgItem(dialog, IDC_LOGIN_PASSWORD));
    rememberTicked = IsDlgButtonChecked(dialog, IDC_LOGIN_REMEMBER) == BST_CHECKED;
    // Sent, not posted, because pressing OK opens no message box here.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }});
  // ShowLoginDialog blocks in the dialog's loop and returns true when OK was accepted.
  ASSERT_TRUE(ShowLoginDialog(owner.Hwnd(), data));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(shownPassword, "********************");
  EXPECT_TRUE(rememberTicked);
  EXPECT_EQ(data.account, "alice");
  EXPECT_TRUE(data.useRememberedPassword);
  // With the remembered password in use, the placeholder is not returned as a password.
  EXPECT_EQ(data.password, "");
  EXPECT_TRUE(data.remember);
  // The server box starts on the entry whose address equals lastLobbyServer.
  EXPECT_EQ(data.host, "10.0.0.4") << "the entry of the last lobby server";
  // And reports that entry's id.
  EXPECT_EQ(data.serverId, 4);
}

// Bob has no remembered password, and a host typed by hand matches no server entry.
TEST(LoginDialog, TypedPasswordAndTypedHost) {
  Owner owner;
  LoginDialogData data = SampleData();
  DialogScript script({[&] {
    HWND dialog = LoginWindow();
    if (!dialog) return false;
    // Choose bob: no remembered password, so the field empties and the tick goes.
    HWND accounts = GetDlgItem(dialog, IDC_LOGIN_ACCOUNT);
    // CB_SETCURSEL changes the selection without sending CBN_SELCHANGE, so the notification is
    // sent by hand next.
    SendMessageW(accounts, CB_SETCURSEL, 1, 0);
    // The dialog reacts to the notification, not to the selection change itself.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_ACCOUNT, CBN_SELCHANGE), reinterpret_cast<LPARAM>(accounts));
    EXPECT_EQ(GetText(GetDlgItem(dialog, IDC_LOGIN_PASSWORD)), "");
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOGIN_REMEMBER), static_cast<UINT>(BST_UNCHECKED));
    // Typed after the selection change, which empties the field.
    SetText(GetDlgItem(dialog, IDC_LOGIN_PASSWORD), "pw123");
    // An address not in the server list.
    SetText(GetDlgItem(dialog, IDC_LOGIN_SERVER), "192.168.0.9");
    // OK is pressed in the same step; no message box follows.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }});
  // The dialog returns once OK is accepted.
  ASSERT_TRUE(ShowLoginDialog(owner.Hwnd(), data));
  EXPECT_EQ(data.account, "bob");
  EXPECT_FALSE(data.useRememberedPassword);
  // A typed password is returned as typed.
  EXPECT_EQ(data.password, "pw123");
  // Bob's unticked remember flag is kept.
  EXPECT_FALSE(data.remember);
  // The typed host is returned as typed.
  EXPECT_EQ(data.host, "192.168.0.9");
  // A typed address has no server id, so 0.
  EXPECT_EQ(data.serverId, 0);
}

// Deleting asks first and calls deleteAccount on yes; then OK with an empty account is refused and
// the dialog stays until cancelled.
TEST(LoginDialog, DeleteAsksThenEmptyAccountIsRefused) {
  Owner owner;
  LoginDialogData data = SampleData();
  // With no servers the box starts with defaultHost.
  data.servers.clear();  // the default host then fills the server box
  std::vector<std::string> deleted;
  // Records each account the dialog asks to delete.
  data.deleteAccount = [&](const std::string& account) { deleted.push_back(account); };
  // Filled by the steps, compared after the dialog ends.
  std::string question, refusal, serverText;
  DialogScript script({
      [&] {
        // The first step reads the server text and asks to delete the selected account.
        HWND dialog = LoginWindow();
        if (!dialog) return false;
        serverText = GetText(GetDlgItem(dialog, IDC_LOGIN_SERVER));
        // Posted rather than sent: the delete handler opens a modal message box, and a sent
        // message would keep this step inside it until the box closed.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_DELETE, BN_CLICKED), 0);
        return true;
      },
      [&] {
        // The question box is found by its caption "提示".
        HWND box = FindWindowW(L"#32770", Wide("提示").c_str());
        // The box may not be up yet.
        if (!box) return false;
        // Read before answering, while the box still exists.
        question = MessageText(box);
        // Yes confirms the deletion.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        return true;
      },
      [&] {
        // The third step waits until the login dialog is back on its own.
        HWND dialog = LoginWindow();
        // Waits until the question box is gone, so the next step is not mistaken for the same box.
        if (!dialog || FindWindowW(L"#32770", Wide("提示").c_str())) return false;
        // bob is left, selected; now clear the account and press OK.
        EXPECT_EQ(GetText(GetDlgItem(dialog, IDC_LOGIN_ACCOUNT)), "bob");
        // An empty account, which OK must refuse.
        SetText(GetDlgItem(dialog, IDC_LOGIN_ACCOUNT), "");
        // Posted for the same reason: the refusal opens a message box.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      },
      [&] {
        // The refusal box has the same caption as the question.
        HWND box = FindWindowW(L"#32770", Wide("提示").c_str());
        // Not up yet: wait.
        if (!box) return false;
        // Saved to check its text after the dialog closes.
        refusal = MessageText(box);
        // OK closes the refusal; the login dialog stays open.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      },
      [&] {
        // The last step waits for the refusal box to be gone, then cancels the login.
        HWND dialog = LoginWindow();
        // Same wait as before the empty-account step.
        if (!dialog || FindWindowW(L"#32770", Wide("提示").c_str())) return false;
        // Cancelling ends the dialog without an account.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
      },
  });
  // Cancel makes ShowLoginDialog return false.
  EXPECT_FALSE(ShowLoginDialog(owner.Hwnd(), data));
  EXPECT_TRUE(script.Finished());
  // The default host filled the server box.
  EXPECT_EQ(serverText, "127.0.0.1");
  // The question names the account being deleted.
  EXPECT_EQ(question, "确定要把帐号 alice 从列表里删除吗?");
  // deleteAccount was called exactly once, for alice.
  EXPECT_EQ(deleted, std::vector<std::string>{"alice"});
  // The refusal text for an empty account.
  EXPECT_EQ(refusal, "帐号不能为空!");
}

// ---------------------------------------------------------------- player menu

flow::RoomUser MenuUser(uint32_t localId, uint16_t state, uint16_t table, int relation) {
  // Builds a room user with fixed account and nickname text and only localId, state, table and
  // relation varying.
  flow::RoomUser u;
  u.localId = localId;
  // The account contains "&" so the menu's handling of that character can be checked.
  u.info.account.Set("a&b");
  u.info.nickname.Set("小明");
  u.info.state = state;
  // Compared with the own user's table 3 in the rows below.
  u.info.tableNumber = table;
  // The relation value decides the ticks seen in the expected layouts.
  u.relation = relation;
  return u;
}

// The popup as a line: each item's command with "*" ticked, "~" grayed, "!" default;
// "|" a separator.
std::string Layout(HMENU popup) {
  // Items are joined by single spaces; for example "32838* 32839" means 32838 is ticked and 32839
  // is not.
  std::string line;
  // GetMenuDefaultItem returns (UINT)-1 when no default exists, which matches no real command.
  const UINT defaultCommand = GetMenuDefaultItem(popup, FALSE, 0);
  // Walks the popup's items in order.
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    // Only the type, state and id are asked for; text is read separately by ItemText.
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    // Read by position; a failure turns the whole layout into a word that matches no expected
    // line.
    if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info)) return "unreadable";
    if (!line.empty()) line += ' ';
    // A separator shows as "|" with no id.
    if (info.fType & MFT_SEPARATOR) {
      line += '|';
      continue;
    }
    // Each item's command id, followed by its marks.
    line += std::to_string(info.wID);
    // "*" marks a ticked item.
    if (info.fState & MFS_CHECKED) line += '*';
    // "~" marks a grayed item.
    if (info.fState & MFS_GRAYED) line += '~';
    // "!" marks the default item.
    if (info.wID == defaultCommand) line += '!';
  }
  return line;
}

// Reads an item's text by command id; 256 wide characters are enough for any of these items.
std::wstring ItemText(HMENU popup, UINT command) {
  wchar_t text[256] = {};
  // With MF_BYCOMMAND the search also covers nested popups.
  GetMenuStringW(popup, command, text, 256, MF_BYCOMMAND);
  return text;
}

// For each row, BuildPlayerMenu decides the items and LoadPlayerMenu shapes the menu resource to
// match; the layout line and every item's text are compared.
TEST(PlayerMenuPopup, ResourceShapedByTheMenuRules) {
  // The viewing user, at table 3 with relation self.
  const flow::RoomUser own = MenuUser(flow::RoomState::kOwnLocalId, 1, 3, flow::kRelationSelf);
  const struct {
    flow::RoomUser other;
    bool fromTableView;
    const char* layout;
  } rows[] = {
      {MenuUser(7, 1, 4, flow::kRelationFriend), false,
       "32841 32843 32849 32904 32916 | 32790 32835 | 32838* 32839 | 32791 32907!"},
      {MenuUser(7, 5, 3, flow::kRelationUnwelcome), true,
       "32841 32843 32849 32904 | 32790 32835 | 32838 32839* | 32791~ 32907~"},
      {MenuUser(7, 2, 3, flow::kRelationNone), false, "32841 32843 32849 32904 32916 | 32790 | 32838 32839 | 32836!"},
      // The user's own menu from the table view: the information lines, no separator left.
      {MenuUser(flow::RoomState::kOwnLocalId, 0, 0, flow::kRelationSelf), true, "32841 32843 32849 32904"},
  };
  // Each row is one user seen from the room list or from the table view.
  for (const auto& r : rows) {
    // When the row's user is the viewer, that user is passed on both sides; otherwise the viewer
    // is own.
    const flow::PlayerMenu shape = flow::BuildPlayerMenu(r.other.localId == own.localId ? r.other : own, r.other,
                                                         r.fromTableView);
    // Menu wraps the loaded menu; its bool conversion reports whether loading worked.
    Menu menu = LoadPlayerMenu(GetModuleHandleW(nullptr), shape);
    // A failed load would make GetSubMenu below meaningless.
    ASSERT_TRUE(menu);
    // Position 0 of the menu is the popup that is shown.
    HMENU popup = GetSubMenu(menu.Get(), 0);
    // The whole layout at once: ids, marks and separators.
    EXPECT_EQ(Layout(popup), r.layout);
    // Every item of the shape must exist in the popup with the text MenuText makes of it.
    for (const flow::PlayerMenuItem& item : shape.items) {
      // Compared by command id, so a missing item reads as empty text.
      EXPECT_EQ(ItemText(popup, item.command), MenuText(item.text)) << item.command;
    }
  }
  // Texts from outside show as they are: "&" is no mnemonic.
  const flow::PlayerMenu shape = flow::BuildPlayerMenu(own, MenuUser(7, 0, 0, flow::kRelationNone), false);
  // A plain user from the room list, so the name item is present.
  Menu menu = LoadPlayerMenu(GetModuleHandleW(nullptr), shape);
  // GetMenuStringW returns the stored text, in which "&" is doubled to "&&" so the menu displays a
  // literal "&" instead of underlining the next letter.
  EXPECT_EQ(ItemText(GetSubMenu(menu.Get(), 0), ID_PLAYER_NAME), Wide("a&&b[小明] 普通玩家 女"));
}

// ---------------------------------------------------------------- table password

HWND PasswordWindow() { return FindWindowW(L"#32770", Wide("桌子密码").c_str()); }

// The prompt carries the number passed in, the field is a password field, and typing is cut to the
// field's byte limit between characters.
TEST(TablePassword, TypedTextWithinTheSeatRequestsField) {
  Owner owner;
  std::string prompt, shown;
  bool secret = false;
  // One step: read the prompt and style, type, read back, press OK.
  DialogScript script({[&] {
    HWND dialog = PasswordWindow();
    if (!dialog) return false;
    prompt = GetText(GetDlgItem(dialog, IDC_TABLE_PASSWORD_PROMPT));
    HWND edit = GetDlgItem(dialog, IDC_TABLE_PASSWORD);
    // ES_PASSWORD means the typed characters are hidden.
    secret = (GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD) != 0;
    // 12 Chinese characters are 24 bytes; the field holds 21: ten characters stay.
    SetText(edit, "密码密码密码密码密码密码");
    // Read back after typing, so the edit's own limit is what is checked.
    shown = GetText(edit);
    // Posted so the step returns before the dialog ends.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }});
  // AskTablePassword returns the typed text on OK and no value on cancel; 12 is the number the
  // prompt must show.
  const std::optional<std::string> password = AskTablePassword(owner.Hwnd(), 12);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(secret);
  // The number given to AskTablePassword appears in the prompt.
  EXPECT_NE(prompt.find("12"), std::string::npos) << prompt;
  // The byte limit used for the cut above.
  EXPECT_EQ(MaxTablePasswordBytes(), 21u);
  EXPECT_EQ(shown, "密码密码密码密码密码");
  ASSERT_TRUE(password.has_value());
  // The returned password is the cut text, not what was typed.
  EXPECT_EQ(*password, "密码密码密码密码密码");
}

// Text typed before cancelling must not come back.
TEST(TablePassword, CancelGivesNothing) {
  Owner owner;
  DialogScript script({[&] {
    HWND dialog = PasswordWindow();
    if (!dialog) return false;
    // Typed, yet never returned.
    SetText(GetDlgItem(dialog, IDC_TABLE_PASSWORD), "abc");
    // Cancel instead of OK.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  }});
  // Cancel gives an empty optional.
  EXPECT_FALSE(AskTablePassword(owner.Hwnd(), 3).has_value());
  EXPECT_TRUE(script.Finished());
}

// ---------------------------------------------------------------- user list files

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so GBK text is compared without any conversion.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The iterator pair copies everything up to end of file; a file that cannot be opened reads as
  // empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a fresh folder whose name contains Chinese characters, so the code under test
// must handle GBK paths.
class UserListFiles : public ::testing::Test {
 protected:
  // The folder is emptied and created again before each test.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / Wide("qorvix-玩家列表");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The GBK form of the folder with a trailing backslash, the way the program directory is
    // handed to the code under test.
    programDir_ = Gbk(dir_.wstring()) + "\\";
  }
  // Removed after each test so no file carries over.
  void TearDown() override { fs::remove_all(dir_); }
  // A file name given in GBK, widened into a path inside the folder.
  fs::path File(const std::string& name) const { return dir_ / Wide(name); }

  // The folder as a wide path, for the standard library.
  fs::path dir_;
  // The same folder as GBK text.
  std::string programDir_;
  // GBK bytes with a header row and one data row, written to the files unchanged.
  const std::string text_ = "帐号,积分,赢,输,和,银子\n张三,5,1,2,3,100\n";
};

// The name is the year, month and day, then hour, minute and second run together (7, 8, 9 give
// 789); a taken name gets the next free suffix from _2 up.
TEST_F(UserListFiles, SnapshotsTakeTheNextFreeNameAndNeverOverwrite) {
  // Day of week and milliseconds are zero; they do not appear in the name.
  const SYSTEMTIME time = {2024, 3, 0, 5, 7, 8, 9, 0};
  // Occupies the _3 name beforehand so the sequence must skip it.
  std::ofstream(File("userlist_2024_3_5_789_3.txt"), std::ios::binary) << "keep";
  // The bare name comes first, then _2; _3 is taken, so the third snapshot gets _4.
  const std::string expected[] = {"userlist_2024_3_5_789.txt", "userlist_2024_3_5_789_2.txt",
                                  "userlist_2024_3_5_789_4.txt"};
  // Three snapshots in a row, each expected under the next name.
  for (const std::string& name : expected) {
    // WriteUserListSnapshot returns the full path it wrote, which is the program directory
    // followed by the name.
    EXPECT_EQ(WriteUserListSnapshot(programDir_, text_, time), programDir_ + name);
    EXPECT_EQ(ReadAll(File(name)), text_) << name << ": the GBK bytes as given";
  }
  // The file that existed before is untouched.
  EXPECT_EQ(ReadAll(File("userlist_2024_3_5_789_3.txt")), "keep");

  // Set by WriteTextFile when a write fails.
  DWORD error = 0;
  // With overwrite false an existing file is refused and the Windows error code is reported.
  EXPECT_FALSE(WriteTextFile(File("userlist_2024_3_5_789_3.txt").wstring(), text_, false, &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_EXISTS));
  // The refused write changed nothing.
  EXPECT_EQ(ReadAll(File("userlist_2024_3_5_789_3.txt")), "keep");
  // With overwrite true the same file is replaced.
  EXPECT_TRUE(WriteTextFile(File("userlist_2024_3_5_789_3.txt").wstring(), text_, true, &error));
  EXPECT_EQ(ReadAll(File("userlist_2024_3_5_789_3.txt")), text_);

  // A folder that does not exist: nothing is written, no name is returned.
  EXPECT_EQ(WriteUserListSnapshot(programDir_ + "missing\\", text_, time), "");
}

// The save dialog starts in the program folder with a default name, so pressing OK at once writes
// exactly one file there.
TEST_F(UserListFiles, SaveDialogProposesTheProgramFolderAndTheDefaultName) {
  Owner owner;
  // The dialog is found by its caption.
  DialogScript script({[&] {
    HWND dialog = FindWindowW(L"#32770", Wide("导出玩家列表").c_str());
    if (!dialog) return false;
    // OK accepts the proposed folder and name as they stand.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }});
  // SaveUserListAs returns true once the file is written.
  EXPECT_TRUE(SaveUserListAs(owner.Hwnd(), programDir_, text_));
  EXPECT_TRUE(script.Finished());
  std::vector<std::string> names;
  // Every file in the test folder, each expected to hold the text.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // Names are compared in GBK, the form the code under test uses.
    names.push_back(Gbk(entry.path().filename().wstring()));
    EXPECT_EQ(ReadAll(entry.path()), text_);
  }
  // Exactly one file was written.
  ASSERT_EQ(names.size(), 1u);
  // The default name starts with "userlist_".
  EXPECT_EQ(names[0].rfind("userlist_", 0), 0u) << names[0];
  // And ends in ".txt".
  EXPECT_EQ(names[0].substr(names[0].size() - 4), ".txt") << names[0];
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// ---------------------------------------------------------------- the bank's dialogs

bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// A list view's rows, every column's text tab-separated.
std::vector<std::string> ListRows(HWND list) {
  // One string per row.
  std::vector<std::string> rows;
  // The column count comes from the list view's header control, since the list view itself does
  // not report it.
  const int columns = static_cast<int>(
      SendMessageW(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
  // Rows are read in display order.
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  // Each row's columns are read from left to right.
  for (int r = 0; r < count; ++r) {
    std::string row;
    for (int c = 0; c < columns; ++c) {
      // A fresh zeroed buffer for each cell; 256 wide characters are enough for these texts.
      wchar_t text[256] = {};
      LVITEMW item = {};
      // Only iSubItem, pszText and cchTextMax need to be set; the row comes in wParam.
      item.iSubItem = c;
      item.pszText = text;
      item.cchTextMax = 256;
      // LVM_GETITEMTEXTW copies the cell text into the buffer and returns its length.
      SendMessageW(list, LVM_GETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
      // Tab-joined with no leading tab, so an empty cell shows as two tabs in a row.
      row += (c ? "\t" : "") + Gbk(text);
    }
    rows.push_back(row);
  }
  return rows;
}

// The amount dialog through its real controls: what each mode shows, the edit's own
// filtering, and OK's checks in their order, each case typed as a user would.
TEST(BankAmountDialog, FieldsFilteringAndChecksByMode) {
  using services::AmountMode;
  // One case per line of the table: the form given to AskAmount, what is typed, and what must come
  // back.
  struct Case {
    // Decides which fields the dialog shows and which one gets focus.
    AmountMode mode;
    // The deposit or balance the amount edit keeps its value within.
    int64_t limit;
    // Whether the password field shows outside the password modes.
    bool passwordRequired;
    const char* amount;    // typed into 1147 (modes 1, 2, 5)
    const char* password;  // typed into 1146 when shown
    const char* target;    // typed into 1268 when shown
    const char* shown;     // 1147 after typing
    // The refusal box's expected text; a non-null refusal also means the dialog ends by cancel.
    const char* refusal;   // the box OK shows; null: accepted
    // The amount AskAmount must return when the case is accepted.
    int64_t accepted;
  };
  // Examples of the edit's cut: 456 with limit 30 goes to 45, then 4; 1010 with limit 1000 goes to
  // 101. 4294967296 is 2 to the 32nd. 2100000000 passes the edit under its 3000000000 limit, yet
  // OK refuses it with its own message.
  const Case cases[] = {
      // The edit divides a value above the limit by 10 until it fits.
      {AmountMode::kDeposit, 30, false, "456", "", "", "4", nullptr, 4},
      // Letters or a number beyond 32 bits become "0", which OK refuses.
      {AmountMode::kDeposit, 100, false, "abc", "", "", "0", "银子数量不可以小于或等于0!", 0},
      {AmountMode::kDeposit, 10000000000, false, "4294967296", "", "", "0", "银子数量不可以小于或等于0!", 0},
      {AmountMode::kDeposit, 3000000000, false, "2100000000", "", "", "2100000000",
       "存入的银子数量太多,不能超过20亿两!", 0},
      {AmountMode::kWithdraw, 1000, true, "500", "", "", "500", "密码不能为空!", 0},
      {AmountMode::kWithdraw, 1000, true, "500", "pw", "", "500", nullptr, 500},
      // The edit keeps a transfer within the deposit too (the check's hundredth above it
      // is for amounts that do not come from the edit).
      {AmountMode::kTransfer, 1000, false, "1010", "", "guest", "101", nullptr, 101},
      {AmountMode::kTransfer, 1000, true, "100", "pw", "", "100", "对方帐号不能为空!", 0},
      {AmountMode::kSetPassword, 0, false, "", "", "", "", "密码不能为空!", 0},
      {AmountMode::kDeletePassword, 0, false, "", "secret", "", "", nullptr, 0},
  };
  // Each case gets its own owner, script and form, so nothing carries over between cases.
  for (const Case& c : cases) {
    // The typed amount and the mode number identify the failing case.
    SCOPED_TRACE(std::string(c.amount) + " mode " + std::to_string(static_cast<int>(c.mode)));
    Owner owner;
    // The caption by which the case's dialog is found.
    const std::string caption = services::AmountCaption(c.mode);
    // Setting and deleting the password show no amount.
    const bool passwordMode = c.mode == AmountMode::kSetPassword || c.mode == AmountMode::kDeletePassword;
    // The password shows in a password mode or when the form requires it.
    const bool passwordShown = passwordMode || c.passwordRequired;
    bool amountVisible = false, passwordVisible = false, passwordSecret = false, targetVisible = false;
    // Focus is compared as window handles.
    HWND focused = nullptr, focusWanted = nullptr;
    // Read inside the steps, checked after AskAmount returns.
    std::string shown, refusal;
    // The first step reads visibility, style and focus, types what the case gives into the shown
    // fields, reads the amount back and presses OK.
    std::vector<DialogScript::Step> steps = {[&] {
                           // The dialog of this case, found by its caption.
                           HWND dialog = FindWindowW(L"#32770", Wide(caption).c_str());
                           // Its controls count as visible once the dialog itself shows.
                           if (!dialog || !IsWindowVisible(dialog)) return false;
                           // Visibility must be read once the dialog shows, or every control would
                           // read as hidden.
                           amountVisible = Visible(dialog, IDC_AMOUNT_EDIT);
                           // A password field counts as offered only when it is both visible and
                           // enabled.
                           passwordVisible = Visible(dialog, IDC_AMOUNT_PASSWORD) &&
                                             IsWindowEnabled(GetDlgItem(dialog, IDC_AMOUNT_PASSWORD));
                           // The password style is checked in every mode, whether or not the field
                           // shows.
                           passwordSecret = (GetWindowLongW(GetDlgItem(dialog, IDC_AMOUNT_PASSWORD), GWL_STYLE) &
                                             ES_PASSWORD) != 0;
                           targetVisible = Visible(dialog, IDC_AMOUNT_TARGET);
                           // The control that has focus when the dialog first shows.
                           focused = GetFocus();
                           // Password modes focus the password, a transfer focuses the target
                           // account, the others the amount.
                           focusWanted = GetDlgItem(dialog, passwordMode ? IDC_AMOUNT_PASSWORD
                                                            : c.mode == AmountMode::kTransfer ? IDC_AMOUNT_TARGET
                                                                                               : IDC_AMOUNT_EDIT);
                           // Only fields that show are typed into.
                           if (amountVisible) SetText(GetDlgItem(dialog, IDC_AMOUNT_EDIT), c.amount);
                           if (passwordVisible) SetText(GetDlgItem(dialog, IDC_AMOUNT_PASSWORD), c.password);
                           if (targetVisible) SetText(GetDlgItem(dialog, IDC_AMOUNT_TARGET), c.target);
                           // Read back after typing, so the edit's filtering is what is compared.
                           shown = GetText(GetDlgItem(dialog, IDC_AMOUNT_EDIT));
                           // Posted, since a refusal opens a message box.
                           PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                           return true;
                         }};
    // A refused case has two more steps: read and close the box, then cancel the dialog that stays
    // open.
    if (c.refusal) {
      // The box, then the dialog that stayed is cancelled.
      steps.push_back([&] {
        // The refusal has the caption "提示".
        HWND box = FindWindowW(L"#32770", Wide("提示").c_str());
        if (!box) return false;
        // The text is read before the box closes.
        refusal = MessageText(box);
        // OK closes the refusal.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      });
      // The second extra step waits until the box is gone, then cancels the dialog.
      steps.push_back([&] {
        // The dialog that stayed after the refusal.
        HWND dialog = FindWindowW(L"#32770", Wide(caption).c_str());
        // Waits until the refusal box has closed.
        if (!dialog || FindWindowW(L"#32770", Wide("提示").c_str())) return false;
        // Cancel ends the dialog, so AskAmount returns false.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
      });
    }
    // The script must exist before AskAmount blocks in its modal loop.
    DialogScript script(std::move(steps));
    // The form carries mode, limit and password requirement in, and password and target out.
    services::AmountForm form;
    form.mode = c.mode;
    form.limit = c.limit;
    form.passwordRequired = c.passwordRequired;
    // Starts at -1 so that a value left unwritten could never pass for an accepted amount.
    int64_t amount = -1;
    // Returns true only when OK was accepted, and then writes the amount.
    const bool ok = AskAmount(owner.Hwnd(), form, &amount);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(amountVisible, !passwordMode);
    EXPECT_EQ(passwordVisible, passwordShown);
    EXPECT_TRUE(passwordSecret);
    EXPECT_EQ(targetVisible, c.mode == AmountMode::kTransfer);
    // Checked for every mode, including the password modes.
    EXPECT_EQ(focused, focusWanted);
    // Password modes have no amount edit to compare.
    if (!passwordMode) {
      EXPECT_EQ(shown, c.shown);
    }
    // Accepted exactly when no refusal was expected.
    EXPECT_EQ(ok, c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_EQ(refusal, c.refusal);
      // A refused and then cancelled dialog leaves the form's password empty.
      EXPECT_TRUE(form.password.empty()) << "a refused or cancelled password is not kept";
    } else {
      // The accepted amount after the edit's cut, e.g. 4 for "456".
      EXPECT_EQ(amount, c.accepted);
      // The form carries back what was typed.
      EXPECT_EQ(form.password, c.password);
      EXPECT_EQ(form.target, c.target);
    }
  }
}

// The target account holds what an account can: 10 GBK bytes, cut between characters.
TEST(BankAmountDialog, TargetAccountWithinAnAccountsBytes) {
  // The transfer dialog is only opened, typed into and cancelled.
  Owner owner;
  std::string target;
  DialogScript script({[&] {
    HWND dialog = FindWindowW(L"#32770", Wide("转帐").c_str());
    if (!dialog) return false;
    // Seven characters take 14 GBK bytes; 10 bytes hold five characters, so the cut falls between
    // characters.
    SetText(GetDlgItem(dialog, IDC_AMOUNT_TARGET), "张三李四王五六");  // 14 bytes
    // Read back after the edit's limit applied.
    target = GetText(GetDlgItem(dialog, IDC_AMOUNT_TARGET));
    // Cancelled, since only the field's limit matters.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  }});
  // A transfer form, so the target account field shows.
  services::AmountForm form;
  form.mode = services::AmountMode::kTransfer;
  form.limit = 1000;
  int64_t amount = 0;
  // Cancel gives false.
  EXPECT_FALSE(AskAmount(owner.Hwnd(), form, &amount));
  EXPECT_TRUE(script.Finished());
  // The byte limit that gives the five characters.
  EXPECT_EQ(MaxTargetBytes(), 10u);
  // Five whole characters remain, never half of one.
  EXPECT_EQ(target, "张三李四王");
}

// Rows appear in the order given, with no sorting, under four columns of fixed widths.
TEST(BankStatement, ColumnsAndRowsInTheOrderReceived) {
  Owner owner;
  // Each row gives its four cells in column order; the second row's third cell is empty.
  const std::vector<services::StatementRow> rows = {
      {"2026-12-14 20:01:12", "转出", "guest", "123456789(1亿2345万)"},
      {"2026-12-14 20:00:00", "系统存入", "", "9999"},
  };
  std::vector<std::string> shown;
  std::vector<int> widths;
  // One step reads the widths and rows, then closes with OK.
  DialogScript script({[&] {
    HWND dialog = FindWindowW(L"#32770", Wide("银行账单").c_str());
    if (!dialog) return false;
    HWND list = GetDlgItem(dialog, IDC_SERVICE_LIST);
    // LVM_GETCOLUMNWIDTH returns each column's width in pixels.
    for (int c = 0; c < 4; ++c) widths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0)));
    // All cells, tab-joined per row.
    shown = ListRows(list);
    // Posted so the step returns before the dialog ends.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }});
  // ShowBankStatement blocks until the dialog is closed.
  ShowBankStatement(owner.Hwnd(), rows);
  EXPECT_TRUE(script.Finished());
  // The four fixed widths, in column order.
  EXPECT_EQ(widths, (std::vector<int>{128, 50, 80, 150}));
  // The empty cell shows as two tabs in a row in the second line.
  EXPECT_EQ(shown, (std::vector<std::string>{"2026-12-14 20:01:12\t转出\tguest\t123456789(1亿2345万)",
                                             "2026-12-14 20:00:00\t系统存入\t\t9999"}));
}

// A cached game's list shows without a connection; a game not cached, with no "shopsvr"
// entry, shows an empty list and no box.
TEST(Rankings, FromTheCacheAndEmptyWithoutAShopServer) {
  // The owner of the rankings dialog.
  Owner owner;
  // Collects every text the host logs.
  std::vector<std::string> logged;
  // The host's first function always returns an empty optional, the second records logged text,
  // and the third value is an empty string.
  ServiceHost host({[] { return std::optional<std::string>(); },
                    [&](int, const std::string& text) { logged.push_back(text); }, std::string()});
  // The cache holds only game 7's list.
  services::RankingCache cache;
  net::RankingList list;
  // Only the first two entries count.
  list.count = 2;
  list.entries[0].account.Set("alice");
  // 0x100000005 has 5 in its low 32 bits, so the row shows 5.
  list.entries[0].score = 0x100000005;  // shown by its low 32 bits
  list.entries[1].account.Set("张三");
  // Negative scores show with their sign.
  list.entries[1].score = -3;
  // Stored under game 7 only, so game 8 finds nothing in the cache.
  cache.Store(7, list);
  struct Case {
    uint16_t game;
    std::vector<std::string> rows;
  };
  // Game 7 shows the cached rows with their rank texts, game 8 an empty list.
  const Case cases[] = {{7, {"第1名\talice\t5", "第2名\t张三\t-3"}}, {8, {}}};
  // Each game opens its own dialog with its own script.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    std::vector<std::string> shown;
    bool boxShown = false;
    // One step reads the list and looks for a message box, then closes with OK.
    DialogScript script({[&] {
      HWND dialog = FindWindowW(L"#32770", Wide("积分排行榜").c_str());
      if (!dialog) return false;
      shown = ListRows(GetDlgItem(dialog, IDC_SERVICE_LIST));
      // A box with the caption "提示" must not be open while the rankings show.
      boxShown = FindWindowW(L"#32770", Wide("提示").c_str()) != nullptr;
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    }});
    // ShowRankings blocks until the dialog closes.
    ShowRankings(owner.Hwnd(), host, cache, c.game);
    EXPECT_TRUE(script.Finished());
    // The rows in rank order, or none for the uncached game.
    EXPECT_EQ(shown, c.rows);
    // No box appeared in either case.
    EXPECT_FALSE(boxShown);
  }
  // ServiceConnection stays null, so neither case opened a connection.
  EXPECT_EQ(flow::ServiceConnection(), nullptr) << "no connection was made";
}

}  // namespace
}  // namespace ui
