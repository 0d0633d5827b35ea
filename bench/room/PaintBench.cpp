// The room's tables repainted after a scroll, against a plain BitBlt of the same area, and
// a seat change repainting one table. The lobby's own table view (ui/TableView, drawing
// through TablePainter into MavoDraw's back buffer) in a window of its own, in a 斗地主
// room of 300 tables, every one of them taken: games being played, tables waiting with
// one or two players seated or ready, some players in clothing set 12, friends and
// unwelcome players, locked tables, the own user at table 7; 2000 users in all. Runs in
// a program directory (the current directory: a copy of dist/, with table.dll, the
// clothing sets and CommRes.pak). Prints the medians and ratios; asserts nothing.
//
//   room_paint_bench.exe [--dir PROGRAM_DIR] [--size WIDTHxHEIGHT] [--rounds N]
//
// Defaults: the table view's size in the lobby on a 1280 x 1024 screen, 5 rounds.
//
// One round visits every page of the room from the top (a page: the view's height, in the
// key's scrolling steps): the scroll itself is not timed, the repaint that follows is
// (UpdateWindow: the invalid area's tables into the back buffer, then the copy to the
// window). The first round meets tables whose pictures are not cached yet; the later ones
// find every picture in the cache. After each repaint the same area is copied once more
// from a bitmap of its size onto the view: the baseline.
//
// --dir DIR makes DIR the current directory first: the lobby's program directory is the
// current one.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ClothingSetCache.h"
#include "ClothingWin.h"
#include "LobbyApp.h"
#include "RoomState.h"
#include "TableGrid.h"
#include "TableStyles.h"
#include "TableView.h"
#include "Window.h"

namespace {

// ---------------------------------------------------------------- the room state's records

// What a room costs in the room state's records, for the word size of this build; the
// 32-bit release's figures are read from its copy of this program (bench/room/run.sh).
// Node sizes follow libstdc++'s hash tables: the next pointer, the cached hash for string
// keys, the value; every node is one heap block with the Windows heap's header.
constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
template <typename Value, bool kCachedHash>
constexpr size_t NodeSize() {
  constexpr size_t align = alignof(Value) > alignof(void*) ? alignof(Value) : alignof(void*);
  const size_t head = sizeof(void*) + (kCachedHash ? sizeof(size_t) : 0);
  return RoundUp(RoundUp(head, alignof(Value)) + sizeof(Value), align);
}
constexpr size_t kHeapHeader = sizeof(void*) == 8 ? 16 : 8;
constexpr size_t kUserNode = NodeSize<std::pair<const uint32_t, flow::RoomUser>, false>();
constexpr size_t kAccountNode = NodeSize<std::pair<const std::string, uint32_t>, true>();
// Users, accounts (each a node and a bucket pointer), tables with their seat vectors, and
// the player list's row of local ids.
constexpr size_t RoomBytes(size_t users, size_t tables, size_t seats) {
  return users * (kUserNode + kHeapHeader + sizeof(void*)) + users * (kAccountNode + kHeapHeader + sizeof(void*)) +
         tables * (sizeof(flow::TableRecord) + RoundUp(seats * sizeof(uint32_t), 8) + kHeapHeader) +
         users * sizeof(uint32_t);
}

// The figures as a constant text, so that a build that cannot run here still shows them.
struct Text {
  char chars[320] = {};
  size_t size = 0;
  constexpr void Put(const char* s) {
    while (*s) chars[size++] = *s++;
  }
  constexpr void Put(size_t n) {
    char digits[24] = {};
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n);
    while (count) chars[size++] = digits[--count];
  }
};
constexpr Text RecordSizes() {
  Text t;
  t.Put("room-state-records ");
  t.Put(sizeof(void*) * 8);
  t.Put("-bit: RoomUser ");
  t.Put(sizeof(flow::RoomUser));
  t.Put(" B (hash node ");
  t.Put(kUserNode);
  t.Put("), account node ");
  t.Put(kAccountNode);
  t.Put(" B, TableRecord ");
  t.Put(sizeof(flow::TableRecord));
  t.Put(" B, heap header ");
  t.Put(kHeapHeader);
  t.Put(" B; 2000 users and 300 tables of 3 seats: ");
  t.Put(RoomBytes(2000, 300, 3) / 1024);
  t.Put(" KiB");
  return t;
}
constexpr Text kRecordSizes = RecordSizes();

// ---------------------------------------------------------------- the room

// A small fixed generator: the same room every run.
class Random {
 public:
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  bool Percent(uint32_t p) { return Next() % 100 < p; }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t state_ = 2463534242u;
};

constexpr uint16_t kTables = 300;
constexpr size_t kUsers = 2000;
constexpr uint16_t kOwnTable = 7;

class Room : public ui::TableViewHost {
 public:
  void Fill(int seats) {
    state_.Reset(kTables, 1, 1, seats);
    const char* const first[] = {"快乐", "开心", "无敌", "安静", "潇洒", "飞翔", "淡定", "幸运"};
    const char* const second[] = {"小猫", "老虎", "雄鹰", "少年", "牌王", "棋手", "游侠", "过客"};
    size_t serial = 0;
    auto add = [&](bool own, uint16_t table, uint16_t seat, uint16_t st) {
      net::UserInfo info;
      char account[16];
      std::snprintf(account, sizeof account, "user%05u", static_cast<unsigned>(serial));
      info.account.Set(own ? std::string("me") : std::string(account));
      info.nickname.Set(std::string(first[random_.Below(8)]) + second[random_.Below(8)]);
      info.sex = static_cast<uint8_t>(random_.Below(2));
      // Some dress in a set of their own: other pictures than their neighbours'.
      info.clothingNumber = random_.Percent(6) ? 12 : info.sex;
      info.money = random_.Below(900000);
      info.state = st;
      info.tableNumber = table;
      info.seat = seat;
      ++serial;
      flow::RoomUser* user = state_.Put(info, own, 1);
      if (!user) return;
      user->relation = own                  ? flow::kRelationSelf
                       : random_.Percent(3) ? flow::kRelationFriend
                       : random_.Percent(2) ? flow::kRelationUnwelcome
                                            : flow::kRelationNone;
      if (table && st != flow::kStateWatching) state_.Seat(*user, table, seat);
    };
    for (uint16_t n = 1; n <= kTables; ++n) {
      flow::TableRecord* table = state_.Table(n);
      table->locked = random_.Percent(5);
      const uint32_t kind = random_.Below(100);
      if (n == kOwnTable) {
        add(true, n, 0, flow::kStateSeated);
        add(false, n, 2, flow::kStateReady);
      } else if (kind < 40) {
        // A game: every seat playing, sometimes watched.
        table->playing = true;
        for (int s = 0; s < seats; ++s) add(false, n, static_cast<uint16_t>(s), flow::kStatePlaying);
        if (random_.Percent(30)) add(false, n, 0, flow::kStateWatching);
      } else {
        // Waiting for players: one or two seated, some of them ready.
        const int sitting = kind < 75 ? 2 : 1;
        std::vector<int> free;
        for (int s = 0; s < seats; ++s) free.push_back(s);
        for (int i = 0; i < sitting && !free.empty(); ++i) {
          const size_t pick = random_.Below(static_cast<uint32_t>(free.size()));
          const int seat = free[pick];
          free.erase(free.begin() + static_cast<long>(pick));
          add(false, n, static_cast<uint16_t>(seat), random_.Percent(40) ? flow::kStateReady : flow::kStateSeated);
        }
      }
    }
    // The rest stand about in the room.
    while (state_.UserCount() < kUsers) add(false, 0, 0, flow::kStateInRoom);
  }
  flow::RoomState& State() { return state_; }

  // ui::TableViewHost: a room of 斗地主 whose clicks and boxes go nowhere.
  const flow::RoomState& RoomState() const override { return state_; }
  uint16_t RoomGameId() override { return 1; }
  int RoomAppPlus() override { return 0; }
  std::string GameName(uint16_t) override { return "斗地主"; }
  std::optional<uint32_t> InstalledVersion(uint16_t) override { return std::nullopt; }
  bool SeatRequest(flow::SeatKind, uint16_t, int, const std::string&) override { return false; }
  bool SeatRequestPending() override { return false; }
  void SelectPlayer(uint32_t) override {}
  void OpenPlayerMenu(uint32_t, POINT) override {}
  std::optional<std::string> AskTablePassword(uint16_t) override { return std::nullopt; }
  void ShowInfo(const std::string&) override {}
  settings::SeatRules SeatRules() override { return {}; }

 private:
  flow::RoomState state_;
  Random random_;
};

// ---------------------------------------------------------------- timing

double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A bitmap of a size in a memory DC, copied onto a window: the baseline.
class PlainCopy {
 public:
  PlainCopy(HWND window, int width, int height) : window_(window), width_(width), height_(height) {
    HDC dc = GetDC(window);
    memory_ = CreateCompatibleDC(dc);
    bitmap_ = CreateCompatibleBitmap(dc, width, height);
    ReleaseDC(window, dc);
    old_ = SelectObject(memory_, bitmap_);
    RECT all{0, 0, width, height};
    FillRect(memory_, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
  ~PlainCopy() {
    SelectObject(memory_, old_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
  }
  PlainCopy(const PlainCopy&) = delete;
  PlainCopy& operator=(const PlainCopy&) = delete;
  // The time of one copy to (x, y) of the window, in ms.
  double Time(int x = 0, int y = 0) {
    const double before = NowMs();
    HDC dc = GetDC(window_);
    BitBlt(dc, x, y, width_, height_, memory_, 0, 0, SRCCOPY);
    ReleaseDC(window_, dc);
    return NowMs() - before;
  }

 private:
  HWND window_;
  int width_, height_;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// One repaint of what is invalid in the view, in ms.
double TimeRepaint(HWND view) {
  const double before = NowMs();
  UpdateWindow(view);
  return NowMs() - before;
}

// Scrolls the view down by `steps` of the key's page step, or to the top for 0.
void Scroll(HWND view, int steps) {
  if (steps == 0) SendMessageW(view, WM_KEYDOWN, VK_HOME, 0);
  for (int i = 0; i < steps; ++i) SendMessageW(view, WM_KEYDOWN, VK_NEXT, 0);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

bool ParseSize(const char* text, int* width, int* height) {
  return std::sscanf(text, "%dx%d", width, height) == 2 && *width >= 100 && *height >= 100 && *width <= 4096 &&
         *height <= 4096;
}

}  // namespace

int main(int argc, char** argv) {
  // The table view's size in the lobby on a 1280 x 1024 screen, its vertical bar included
  // (measured on a screenshot of the lobby in a room).
  int width = 656, height = 820, rounds = 5;
  // Every line as soon as it is written, for a reader that waits on a pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      if (!SetCurrentDirectoryA(argv[++i])) {
        std::fprintf(stderr, "room_paint_bench: no directory %s\n", argv[i]);
        return 2;
      }
    } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc && ParseSize(argv[i + 1], &width, &height)) {
      ++i;
    } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc && std::atoi(argv[i + 1]) >= 2) {
      rounds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: room_paint_bench [--dir PROGRAM_DIR] [--size WIDTHxHEIGHT] [--rounds N]\n");
      return 2;
    }
  }
  std::puts(kRecordSizes.chars);

  ui::LobbyApp app;
  if (!app.Load()) {
    std::fprintf(stderr, "room_paint_bench: the program directory (the current one) is not a lobby's\n");
    return 1;
  }
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  ui::RegisterWindowClasses(instance);
  room::win::TableStyles styles(app.ProgramDir(), nullptr);
  room::TableStyleRequest request;
  request.gameId = 1;
  request.number = 1;
  request.inter = "ddz";
  request.sitnumber = 3;
  if (!styles.LoadStyle(request)) {
    std::fprintf(stderr, "room_paint_bench: 斗地主's tables (table.dll) did not load\n");
    return 1;
  }
  room::win::ProfileSettings settings;
  room::win::GdiPlusPictureLoader loader;
  room::ClothingSetCache sets(app.ProgramDir(), settings, loader);
  if (!sets.LoadDefaults()) {
    std::fprintf(stderr, "room_paint_bench: the default clothing sets did not load\n");
    return 1;
  }
  sets.Preload(12);

  Room room;
  room.Fill(styles.SeatCount(1, 1));

  WNDCLASSW wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"RoomPaintBench";
  RegisterClassW(&wc);
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND top = CreateWindowW(L"RoomPaintBench", L"\u684C\u5B50\u57FA\u51C6", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  // Destroyed before the clothing sets and GDI+ go.
  std::optional<ui::TableView> view;
  view.emplace(room, styles, app);
  if (!top || !view->Create(top, sets)) {
    std::fprintf(stderr, "room_paint_bench: the table view could not be created\n");
    return 1;
  }
  HWND hwnd = view->Hwnd();
  MoveWindow(hwnd, 0, 0, width, height, TRUE);
  view->Rebuild();
  Pump();
  UpdateWindow(hwnd);
  Pump();

  const flow::GridLayout& layout = view->Layout();
  const ui::TablePainter& painter = *view->Painter();
  const int steps = std::max(1, layout.client.height / flow::kScrollPage);
  const int pageHeight = steps * flow::kScrollPage;
  const int pages = layout.verticalRange / pageHeight + 1;
  std::printf("room: %u tables of 3 seats, %zu users; the view %d x %d (client %d x %d), %d columns of cells %d x %d\n",
              static_cast<unsigned>(kTables), room.State().UserCount(), width, height, layout.client.width,
              layout.client.height, layout.columns, layout.cellWidth, layout.cell.height);
  std::printf("a page: %d steps of %d px = %d px; %d pages from the top to the bottom\n", steps, flow::kScrollPage,
              pageHeight, pages);

  PlainCopy copy(hwnd, layout.client.width, layout.client.height);
  std::vector<double> first, warm, blit;
  size_t firstTables = 0, warmTables = 0;
  int warmRepaints = 0;
  const size_t drawnBefore = painter.PicturesDrawn();
  for (int round = 0; round < rounds; ++round) {
    Scroll(hwnd, 0);
    UpdateWindow(hwnd);
    for (int page = 1; page < pages; ++page) {
      Scroll(hwnd, steps);
      const size_t painted = painter.TablesPainted();
      const double ms = TimeRepaint(hwnd);
      (round == 0 ? first : warm).push_back(ms);
      (round == 0 ? firstTables : warmTables) += painter.TablesPainted() - painted;
      if (round > 0) ++warmRepaints;
      blit.push_back(copy.Time());
      Pump();
    }
    if (round == 0) {
      const room::Size area = painter.AreaOf(*room.State().Table(1));
      std::printf("every page visited: %zu pictures drawn, %zu in the cache (%d x %d, 32 bits a pixel: %.1f MiB)\n",
                  painter.PicturesDrawn() - drawnBefore, painter.CachedPictures(), area.width, area.height,
                  static_cast<double>(painter.CachedPictures()) * area.width * area.height * 4 / (1024.0 * 1024.0));
    }
  }
  const double blitMs = Median(blit), firstMs = Median(first), warmMs = Median(warm);
  std::printf("repaint of the view after a page's scroll, %zu tables a page on average:\n",
              warmRepaints ? warmTables / static_cast<size_t>(warmRepaints) : 0);
  std::printf("  first visit (pictures being drawn)  median %8.3f ms over %zu pages\n", firstMs, first.size());
  std::printf("  pictures cached                     median %8.3f ms over %zu repaints\n", warmMs, warm.size());
  std::printf("  baseline: BitBlt of %d x %d          median %8.3f ms over %zu copies\n", layout.client.width,
              layout.client.height, blitMs, blit.size());
  if (blitMs > 0) {
    std::printf("  ratio cached repaint / BitBlt: %.2f   (first visit / BitBlt: %.2f)\n", warmMs / blitMs,
                firstMs / blitMs);
  }

  // A seat change at a table in view: the invalid region is that table's cell, one table
  // is painted again.
  Scroll(hwnd, 0);
  UpdateWindow(hwnd);
  const uint16_t changed = 2;
  flow::TableRecord* table = room.State().Table(changed);
  const room::TableStyle* style = painter.StyleOf(*table);
  const flow::TablePlace place = flow::PlaceTable(layout, changed - 1, painter.AreaOf(*table), style->origin);
  const RECT cell{place.cell.left, place.cell.top, place.cell.right, place.cell.bottom};  // scrolled to the top
  const auto taken = std::find_if(table->seats.begin(), table->seats.end(), [](uint32_t id) { return id != 0; });
  flow::RoomUser* sitter = room.State().Find(*taken);  // every table is taken
  const uint16_t seat = sitter->seatedSeat;
  PlainCopy cellCopy(hwnd, cell.right - cell.left, cell.bottom - cell.top);
  std::vector<double> change, cellBlit;
  size_t paintedPerChange = 0;
  bool regionIsCell = true;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  constexpr int kChanges = 40;
  for (int i = 0; i < kChanges; ++i) {
    // Up and down again: the table shows its two pictures in turn.
    if (i % 2 == 0) {
      room.State().Unseat(*sitter);
    } else {
      room.State().Seat(*sitter, changed, seat);
    }
    view->TableChanged(changed);
    RECT box{};
    const int kind = GetUpdateRgn(hwnd, region, FALSE);
    GetRgnBox(region, &box);
    regionIsCell = regionIsCell && kind == SIMPLEREGION && EqualRect(&box, &cell);
    const size_t painted = painter.TablesPainted();
    change.push_back(TimeRepaint(hwnd));
    paintedPerChange = std::max(paintedPerChange, painter.TablesPainted() - painted);
    cellBlit.push_back(cellCopy.Time(cell.left, cell.top));
    Pump();
  }
  DeleteObject(region);
  std::printf("a seat change at table %u, %d times: the invalid region %s its cell (%ld x %ld at %ld,%ld); "
              "tables painted per change: %zu\n",
              static_cast<unsigned>(changed), kChanges, regionIsCell ? "is exactly" : "is NOT", cell.right - cell.left,
              cell.bottom - cell.top, cell.left, cell.top, paintedPerChange);
  const double changeMs = Median(change), cellMs = Median(cellBlit);
  std::printf("  repaint median %.3f ms; BitBlt of the cell median %.3f ms; ratio %.2f\n", changeMs, cellMs,
              cellMs > 0 ? changeMs / cellMs : 0.0);

  view.reset();
  DestroyWindow(top);
  return 0;
}
