// The game list view in a plain window, over a program folder (with a Chinese name) of
// stand-in games: installed detection with icons and versions, the texts read back from
// the tree control, double-clicks, the popup menu, replays and an install while running.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "DibCanvas.h"
#include "GameListView.h"

namespace catalogue::win {
namespace {

// The folder of the running test program, ending in a backslash; the fixture programs are copied
// from there.
std::wstring TestFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Deletes everything below folder, depth first, then folder itself. Names are appended to folder
// directly, so it must end in a backslash. Other failures are ignored, so a locked file leaves the
// folder in place.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // The search also returns the folder's own and parent entries; recursing into them would
      // climb out of the tree.
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(folder + name + L"\\");
      } else {
        // A stand-in program may take a moment to end after it wrote its file.
        for (int i = 0; i < 100 && !DeleteFileW((folder + name).c_str()); ++i) Sleep(50);
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // Succeeds only once the folder is empty, and a failure is not reported.
  RemoveDirectoryW(folder.c_str());
}

// A folder of its own below the temporary folder, removed at the end.
struct ProgramFolder {
  // Ends in a backslash, as RemoveTree and AddGame expect. It is also handed to the view as its
  // program folder.
  std::wstring path;
  ProgramFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test runs that happen at the same time apart. The non-ASCII part makes
    // the view handle paths with such characters.
    path = std::wstring(temp) + L"qorvix-目录测试-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    // Clears anything left by an earlier run that had the same process id.
    RemoveTree(path);
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~ProgramFolder() { RemoveTree(path); }
  // Puts a stand-in program at <inter>\<inter>.exe.
  bool AddGame(const std::wstring& inter, const wchar_t* fixture) const {
    // Fails harmlessly when the game's folder already exists.
    CreateDirectoryW((path + inter).c_str(), nullptr);
    // FALSE lets the copy overwrite an existing file, so a game can be added again later.
    return CopyFileW((TestFolder() + fixture).c_str(), (path + inter + L"\\" + inter + L".exe").c_str(), FALSE);
  }
};

// A 24-bit BMP file of cells cx wide and cy high, each in its own colour with a magenta
// top-left pixel.
std::string BmpFile(int cells, int cx, int cy) {
  // Rows are padded to a multiple of four bytes. A width of 5 pixels takes 15 bytes and is stored
  // in 16.
  const int width = cells * cx, stride = (width * 3 + 3) / 4 * 4;
  // The pixels start right after the 14-byte file header and the 40-byte info header; there is no
  // colour table.
  const uint32_t pixels = static_cast<uint32_t>(stride * cy), offset = 14 + 40;
  std::string bmp(offset + pixels, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, offset + pixels);
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height, so rows are stored bottom-up.
  put32(22, static_cast<uint32_t>(cy));
  // One plane, 24 bits per pixel. The compression and colours-used fields stay zero, which
  // BitmapFromBmpFile reads as uncompressed with no palette.
  bmp[26] = 1;
  bmp[28] = 24;
  for (int y = 0; y < cy; ++y) {
    for (int x = 0; x < width; ++x) {
      const int cell = x / cx;
      const bool corner = x % cx == 0 && y == 0;
      // Bytes go in blue, green, red order. Green grows with the cell, so cell 2 is blue 200,
      // green 40, red 30.
      const unsigned char b = corner ? 255 : 200, g = corner ? 0 : static_cast<unsigned char>(cell * 20),
                          r = corner ? 255 : 30;
      const size_t at = offset + static_cast<size_t>((cy - 1 - y) * stride + x * 3);  // bottom-up rows
      bmp[at] = static_cast<char>(b);
      bmp[at + 1] = static_cast<char>(g);
      bmp[at + 2] = static_cast<char>(r);
    }
  }
  return bmp;
}

// Records every host call as one line, so a test can compare the whole sequence and its order.
struct RecordingHost : GameListHost {
  std::vector<std::string> calls;
  void RequestRoom(uint16_t server, uint16_t game, uint16_t room) override {
    calls.push_back("RequestRoom " + std::to_string(server) + " " + std::to_string(game) + " " + std::to_string(room));
  }
  void BrowseRooms(uint16_t server, uint16_t game) override {
    calls.push_back("BrowseRooms " + std::to_string(server) + " " + std::to_string(game));
  }
  void StartUpdater(const std::string& parameters, bool quit) override {
    calls.push_back("StartUpdater " + parameters + (quit ? " quit" : ""));
  }
  void OpenWebAddress(const std::string& address) override { calls.push_back("Open " + address); }
};

// The tree as the control holds it, in the fake tree's notation.
void DumpFrom(HWND tree, HTREEITEM item, int depth, std::vector<std::string>& lines) {
  // Visits siblings in order, with each item's children right after it, indenting two spaces per
  // level.
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[260] = {};
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 260;
    tv.stateMask = TVIS_STATEIMAGEMASK | TVIS_BOLD;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    // The item's text as GBK, then |i and the normal image index.
    std::string line = std::string(static_cast<size_t>(depth) * 2, ' ') + Gbk(text) + "|i" + std::to_string(tv.iImage);
    // The state image index sits in bits 12 to 15 of the state. It is added only when nonzero, and
    // bold is added as |b.
    if (const UINT state = (tv.state & TVIS_STATEIMAGEMASK) >> 12) line += "|s" + std::to_string(state);
    if (tv.state & TVIS_BOLD) line += "|b";
    lines.push_back(line);
    DumpFrom(tree, TreeView_GetChild(tree, item), depth + 1, lines);
  }
}
std::vector<std::string> Dump(HWND tree) {
  std::vector<std::string> lines;
  DumpFrom(tree, TreeView_GetRoot(tree), 0, lines);
  return lines;
}

// The first item, depth first, whose text begins with prefix. A prefix is needed because item
// texts end in versions and player counts. Null when nothing matches.
HTREEITEM ItemByText(HWND tree, HTREEITEM item, const std::string& prefix) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[260] = {};
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 260;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    if (Gbk(text).compare(0, prefix.size(), prefix) == 0) return item;
    if (HTREEITEM found = ItemByText(tree, TreeView_GetChild(tree, item), prefix)) return found;
  }
  return nullptr;
}

// Up to 255 characters of a UTF-16 file, converted by Gbk. Returns "<missing>" when the file
// cannot be opened.
std::string ReadWide(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  wchar_t buffer[256] = {};
  DWORD read = 0;
  // One character less than the buffer, so the zero-filled last character ends the text.
  ReadFile(file, buffer, sizeof buffer - sizeof(wchar_t), &read, nullptr);
  CloseHandle(file);
  return Gbk(std::wstring(buffer, read / sizeof(wchar_t)));
}

// Five games in one class. ddz and xq get the fixture with a version resource, sj the one without,
// wq no folder at all, and game 5's inter points outside the program folder. Only game 1 carries
// CanSave.
const char* const kCatalogue = R"(<mavogame>
  <grid id="1" name="测试游戏"/>
  <class><class id="1" name="棋牌"/></class>
  <svrs><svr id="1" name="电信一区" ip="127.0.0.1" maxplayer="100"/></svrs>
  <games>
    <game id="1" name="斗地主" inter="ddz" port="7100" ver="1.0.0.6" CanSave="1"/>
    <game id="2" name="象棋" inter="xq" port="7101" ver="1.0.0.5"/>
    <game id="3" name="升级" inter="sj" port="7102" ver="1.0.0.5"/>
    <game id="4" name="围棋" inter="wq" port="7103" ver="1.0.0.5"/>
    <game id="5" name="危险" inter="..\ddz" port="7104" ver="1.0.0.5"/>
  </games>
  <LobbyConfig><c inter="homepage" url="http://127.0.0.1"/></LobbyConfig>
</mavogame>)";

// One type-1 entry with id 1, holding the five games as type-2 entries in id order.
const char* const kLayout = R"(<mavogame><list>
  <list type="1" id="1">
    <list type="2" id="1"/><list type="2" id="2"/><list type="2" id="3"/><list type="2" id="4"/><list type="2" id="5"/>
  </list>
</list></mavogame>)";

// Default handling only: the window just hosts the tree control.
LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The texts of the popup menu that is open, read by a timer and then closed: the menu
// loop of TrackPopupMenu runs timers.
std::vector<std::string> g_menuTexts;
// Set once a menu is found, so a test can tell an empty menu from no menu at all.
bool g_menuSeen = false;
// Finds the open menu by its system window class and reads its items by position. EndMenu then
// makes TrackPopupMenu return without a command.
void CALLBACK CloseOpenMenu(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND menuWindow = FindWindowW(L"#32768", nullptr)) {
    if (HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0))) {
      g_menuSeen = true;
      g_menuTexts.clear();
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        g_menuTexts.push_back(Gbk(text));
      }
    }
  }
  EndMenu();
}

class GameListViewTest : public ::testing::Test {
 protected:
  // Each test gets a fresh program folder with three games, the catalogue and layout, and online
  // counts. The view is built in the order the header asks: Create, RebuildInstalledGames, then
  // Model().Rebuild().
  void SetUp() override {
    ASSERT_TRUE(folder.AddGame(L"ddz", L"catalogue_fixture_version.exe"));
    ASSERT_TRUE(folder.AddGame(L"xq", L"catalogue_fixture_version.exe"));
    ASSERT_TRUE(folder.AddGame(L"sj", L"catalogue_fixture_noversion.exe"));  // no version: not installed
    ASSERT_TRUE(catalogue.LoadCatalogueText(kCatalogue, false));
    ASSERT_TRUE(catalogue.LoadGameListLayoutText(kLayout));
    net::OnlineCounts message;
    message.gameId = 1;
    message.count = 1;
    // Server 1 with 12 players for game 1; the count shows on the root, the class and ddz.
    message.servers[0] = {1, 12};
    counts.Replace(message);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CatalogueTestWindow";
    // Later tests find the class already registered; that failure is ignored.
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"game list", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 600,
                             nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    // Eight 16 x 16 normal images and three 8 x 16 state images, the sizes Create cuts them into.
    const std::string listBmp = BmpFile(8, 16, 16), stateBmp = BmpFile(3, 8, 16);
    listBitmap = BitmapFromBmpFile(listBmp.data(), listBmp.size());
    stateBitmap = BitmapFromBmpFile(stateBmp.data(), stateBmp.size());
    ASSERT_NE(listBitmap, nullptr);
    ASSERT_NE(stateBitmap, nullptr);
    RECT rect = {0, 0, 380, 560};
    ASSERT_TRUE(view.Create(window, rect, 1001, listBitmap, stateBitmap, {Gbk(folder.path), "http://127.0.0.1"}));
    view.RebuildInstalledGames();
    view.Model().Rebuild();
  }
  void TearDown() override {
    // Destroying the parent also destroys the tree. Its WM_NCDESTROY clears the view's handle, so
    // the view's destructor does not destroy it a second time.
    if (window) DestroyWindow(window);
    if (listBitmap) DeleteObject(listBitmap);
    if (stateBitmap) DeleteObject(stateBitmap);
  }

  // A message to the tree at the middle of an item's label.
  void SendAtItem(UINT message, HTREEITEM item) {
    RECT r = {};
    ASSERT_TRUE(TreeView_GetItemRect(view.Handle(), item, &r, TRUE));
    // Client coordinates of the tree, as the double-click handler expects.
    SendMessageW(view.Handle(), message, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }

  // Declared first, so it is destroyed last, after the view.
  ProgramFolder folder;
  GameCatalogue catalogue;
  OnlineCounts counts;
  RoomDirectory rooms;
  RecordingHost host;
  GameListView view{catalogue, counts, rooms, host};
  HWND window = nullptr;
  HBITMAP listBitmap = nullptr, stateBitmap = nullptr;
};

TEST_F(GameListViewTest, TheControl) {
  HWND tree = view.Handle();
  wchar_t name[64] = {}, cls[64] = {};
  GetWindowTextW(tree, name, 64);
  GetClassNameW(tree, cls, 64);
  EXPECT_EQ(std::wstring(name), L"GameList");
  EXPECT_EQ(std::wstring(cls), std::wstring(WC_TREEVIEWW));
  const LONG_PTR style = GetWindowLongPtrW(tree, GWL_STYLE);
  const LONG_PTR expected = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TVS_HASBUTTONS |
                            TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_INFOTIP;
  EXPECT_EQ(style & expected, expected);
  EXPECT_EQ(GetParent(tree), window);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), 20);

  HIMAGELIST images = TreeView_GetImageList(tree, TVSIL_NORMAL);
  HIMAGELIST states = TreeView_GetImageList(tree, TVSIL_STATE);
  EXPECT_EQ(images, view.Images());
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  // Width times 100 plus height, so 16 x 16 reads 1616 and 8 x 16 reads 816.
  EXPECT_EQ(cx * 100 + cy, 1616);
  ImageList_GetIconSize(states, &cx, &cy);
  EXPECT_EQ(cx * 100 + cy, 816);
  EXPECT_EQ(ImageList_GetImageCount(images), 8 + 5);  // the fixed images and the largest game id

  // Magenta is transparent: the corner keeps the white below, the rest is drawn.
  winutil::DibCanvas canvas(16, 16);
  canvas.Clear(0xFFFFFF);
  // Image 2 is the third cell of the list bitmap.
  ImageList_Draw(images, 2, canvas.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(8, 8), 0x1E28C8u);  // r 30, g 2 * 20, b 200
}

TEST_F(GameListViewTest, InstalledGamesAndTheirTexts) {
  const std::vector<std::string> expected = {
      "测试游戏 3.1.4.1(12人)|i0",
      "  棋牌(12人)|i1",
      "    斗地主(1.0.0.5)(新)(12人)|i8|s1",
      "    象棋(1.0.0.5)(0人)|i9",
      "    升级(请双击安装)(0人)|i3",  // a program without a version resource
      "    围棋(请双击安装)(0人)|i3",  // no folder
      "    危险(请双击安装)(0人)|i3",  // an inter that would leave the folder: dropped
  };
  // Installed games show image id + 7 (8 and 9) and games not installed show image 3; ddz also
  // carries state image 1.
  EXPECT_EQ(Dump(view.Handle()), expected);
  const auto& installed = view.Model().InstalledGames();
  ASSERT_EQ(installed.size(), 5u);
  EXPECT_TRUE(installed.at(1).installed);
  // The version read from the program, not the catalogue's ver attribute.
  EXPECT_EQ(installed.at(1).version, PackVersion("1.0.0.5"));
  EXPECT_EQ(installed.at(1).name, "斗地主");
  EXPECT_FALSE(installed.at(3).installed);
  EXPECT_EQ(installed.at(3).version, 0u);
  EXPECT_NE(view.LargeIcon(1), nullptr);
  EXPECT_NE(view.SmallIcon(2), nullptr);
  EXPECT_EQ(view.SmallIcon(3), nullptr);
  // The escaping inter was cleared when the catalogue was loaded, so the game has no folder to
  // probe.
  EXPECT_EQ(catalogue.FindGame(5)->inter, "");
}

TEST_F(GameListViewTest, InstallWhileRunning) {
  // Installed after the view was built; only OnInstallNotify looks again.
  ASSERT_TRUE(folder.AddGame(L"wq", L"catalogue_fixture_version.exe"));
  view.OnInstallNotify();
  // The sixth line: wq, now showing the fixture's version and image 4 + 7.
  EXPECT_EQ(Dump(view.Handle())[5], "    围棋(1.0.0.5)(0人)|i11");
  EXPECT_TRUE(view.Model().InstalledGames().at(4).installed);
  EXPECT_NE(view.SmallIcon(4), nullptr);
  // sj still lacks a version, so its item stays as it was.
  EXPECT_EQ(Dump(view.Handle())[4], "    升级(请双击安装)(0人)|i3");
}

TEST_F(GameListViewTest, DoubleClicks) {
  HWND tree = view.Handle();
  SendAtItem(WM_LBUTTONDBLCLK, ItemByText(tree, TreeView_GetRoot(tree), "升级"));
  SendAtItem(WM_LBUTTONDBLCLK, ItemByText(tree, TreeView_GetRoot(tree), "危险"));   // no inter: nothing
  SendAtItem(WM_LBUTTONDBLCLK, ItemByText(tree, TreeView_GetRoot(tree), "斗地主"));  // installed: nothing
  SendAtItem(WM_LBUTTONDBLCLK, TreeView_GetRoot(tree));                            // the root: nothing
  // Only the uninstalled sj asks the updater for its setup program; the other three double-clicks
  // add nothing.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StartUpdater -i Setupsj.exe"}));
}

TEST_F(GameListViewTest, PopupMenus) {
  HWND tree = view.Handle();
  const HTREEITEM game = ItemByText(tree, TreeView_GetRoot(tree), "斗地主");
  RECT r = {};
  ASSERT_TRUE(TreeView_GetItemRect(tree, game, &r, TRUE));
  POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tree, &at);
  // TrackPopupMenu runs a modal loop inside SendMessageW, so this thread timer is what closes the
  // menu. The 300 ms delay leaves time for the menu to appear.
  const UINT_PTR timer = SetTimer(nullptr, 0, 300, CloseOpenMenu);
  // Screen coordinates, as a mouse-driven WM_CONTEXTMENU carries them.
  SendMessageW(tree, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(at.x, at.y));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_menuSeen);
  EXPECT_EQ(g_menuTexts, (std::vector<std::string>{"下载最新版本", "排行榜", "规则介绍", "查看复盘", "斗地主论坛"}));
  EXPECT_EQ(TreeView_GetSelection(tree), game);
  EXPECT_TRUE(host.calls.empty());  // closed without a command

  // The root's menu, as built from the model's entries.
  HMENU menu = BuildPopupMenu(view.Model().OpenMenu(reinterpret_cast<TreeItem>(TreeView_GetRoot(tree))));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 5);
  const struct {
    UINT command;
    const char* text;
    UINT flags;
  } items[] = {{32814, "下载最新版本", 0},
               {32816, "排行榜", MF_GRAYED},
               {32818, "规则介绍", MF_GRAYED},
               {32822, "查看复盘", MF_GRAYED},
               {32833, "论坛", MF_DISABLED}};
  for (const auto& item : items) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, item.command, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(Gbk(text), item.text);
    // Compares only the grayed and disabled bits, which are separate flags.
    EXPECT_EQ(GetMenuState(menu, item.command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), item.flags) << item.text;
  }
  DestroyMenu(menu);

  // Commands carried out: the lobby's own update, a game's ranking page.
  view.Perform(view.Model().MenuCommand(command::kDownload));
  view.Model().OpenMenu(reinterpret_cast<TreeItem>(game));
  view.Perform(view.Model().MenuCommand(command::kRanking));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StartUpdater -i SetupQorvix.exe quit",
                                                  "Open http://127.0.0.1/gamelist/phb.htm?gamename=ddz"}));
}

TEST_F(GameListViewTest, ReplayStartsTheGameProgram) {
  HWND tree = view.Handle();
  view.Model().OpenMenu(reinterpret_cast<TreeItem>(ItemByText(tree, TreeView_GetRoot(tree), "斗地主")));
  view.Perform(view.Model().MenuCommand(command::kReplay));
  const std::wstring written = folder.path + L"ddz\\replay.txt";
  // The fixture writes what it was started with to replay.txt in its working directory. The loop
  // waits up to 200 x 50 ms for the file.
  for (int i = 0; i < 200 && GetFileAttributesW(written.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  EXPECT_EQ(ReadWide(written), "  -r");  // two blanks, then the switch; in the game's folder
}

TEST(BitmapFromBmpFile, ChecksEverySize) {
  const std::string good = BmpFile(2, 16, 16);
  HBITMAP bitmap = BitmapFromBmpFile(good.data(), good.size());
  ASSERT_NE(bitmap, nullptr);
  BITMAP info = {};
  GetObjectW(bitmap, sizeof info, &info);
  // Two cells of 16 make a 32 x 16 bitmap, read as 3216.
  EXPECT_EQ(info.bmWidth * 100 + info.bmHeight, 3216);
  DeleteObject(bitmap);

  std::string wrongMagic = good, hugeWidth = good, pastEnd = good;
  wrongMagic[0] = 'X';
  // Byte 21 is the top byte of the width, which puts the width far above the 32768 limit.
  hugeWidth[21] = 0x7F;
  // Moves the pixel offset to 240, so the pixels would run past the end of the bytes.
  pastEnd[10] = static_cast<char>(0xF0);
  // Each case breaks one check: one byte short of the pixels, the 54 header bytes with no pixels,
  // the magic, the width limit, the pixel offset, and no bytes at all.
  const struct {
    const char* what;
    std::string bytes;
  } bad[] = {{"truncated", good.substr(0, good.size() - 1)},
             {"header only", good.substr(0, 54)},
             {"wrong magic", wrongMagic},
             {"huge width", hugeWidth},
             {"pixels past the end", pastEnd},
             {"empty", ""}};
  for (const auto& b : bad) EXPECT_EQ(BitmapFromBmpFile(b.bytes.data(), b.bytes.size()), nullptr) << b.what;
}

}  // namespace
}  // namespace catalogue::win
