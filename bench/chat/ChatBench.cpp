// Appending chat lines to the room chat's view: 10 000 lines with a player link, emoticons
// and an address, as the room shows them, against 10 000 lines of plain text of the same
// length appended to a rich edit of the same kind and size; then 10 000 lines more, to
// show that the view's bound holds the memory still. The lobby's own ChatView with the
// archive's emoticon pictures, in a program directory (the current one, a copy of dist/).
// Prints medians and ratios; asserts nothing.
//
//   chat_bench.exe [--dir PROGRAM_DIR] [--lines N] [--without-pictures]
//
// --without-pictures leaves the emoticon codes as text, to tell what the pictures cost.
#include <windows.h>
#include <psapi.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChatText.h"
#include "ChatView.h"
#include "LobbyApp.h"
#include "Text.h"
#include "Window.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

double MiB(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The committed memory of the process (Wine reports no private bytes, but this).
size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A room chat line as FormatChatRecord makes it: the sender's name as a player link, the
// time, then the text with its emoticons and address.
std::vector<flow::ChatRun> RichLine(int i, flow::EmoticonSet loaded) {
  flow::ChatRun name;
  name.kind = flow::RunKind::kPlayer;
  name.text = "[玩家" + std::to_string(i % 300) + "]";
  name.account = "p" + std::to_string(i % 300);
  name.colour = flow::chat_colour::kName;
  std::vector<flow::ChatRun> runs{name};
  int pictures = flow::kChatPicturesPerLine;
  const std::string text = " 12:34:56\n  今天手气不错 :) 看这里 http://127.0.0.1/room/" + std::to_string(i) +
                           " 一起来玩吧 :D (F)\n";
  for (flow::ChatRun& run : flow::SplitText(text, flow::chat_colour::kText, false, true, loaded, pictures)) {
    runs.push_back(std::move(run));
  }
  return runs;
}

std::string Joined(const std::vector<flow::ChatRun>& runs) {
  std::string s;
  for (const flow::ChatRun& run : runs) s += run.text;
  return s;
}

struct Timing {
  double medianUs = 0;
  double totalMs = 0;
};

// Appends count lines with add, timing each in batches of 100.
template <typename Add>
Timing Append(int first, int count, Add add) {
  std::vector<double> perLine;
  const double start = Now();
  for (int done = 0; done < count; done += 100) {
    const double t0 = Now();
    for (int i = done; i < done + 100 && i < count; ++i) add(first + i);
    perLine.push_back((Now() - t0) * 1000.0 / 100.0);
    Pump();
  }
  Timing t;
  t.totalMs = Now() - start;
  std::sort(perLine.begin(), perLine.end());
  t.medianUs = perLine[perLine.size() / 2];
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 10000;
  bool withPictures = true;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      if (!SetCurrentDirectoryA(argv[++i])) {
        std::fprintf(stderr, "chat_bench: no directory %s\n", argv[i]);
        return 2;
      }
    } else if (!std::strcmp(argv[i], "--without-pictures")) {
      withPictures = false;
    } else if (!std::strcmp(argv[i], "--lines") && i + 1 < argc && std::atoi(argv[i + 1]) >= 100) {
      lines = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: chat_bench [--dir PROGRAM_DIR] [--lines N] [--without-pictures]\n");
      return 2;
    }
  }
  ui::LobbyApp app;
  if (!app.Load()) {
    std::fprintf(stderr, "chat_bench: the program directory (the current one) is not a lobby's\n");
    return 1;
  }
  LoadLibraryW(L"RICHED20.DLL");
  ui::EmoticonPictures pictures([&app](const std::string& name) {
    return app.LoadArchivePicture(name, true) ? app.Picture(name) : nullptr;
  });
  pictures.Load();
  if (pictures.Loaded() != flow::kAllEmoticons) std::puts("note: not every emoticon picture loaded");

  // The chat view's size in the lobby on a 1280 x 1024 screen: half the room's width.
  HWND top = CreateWindowExW(0, L"STATIC", L"chat", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 400, nullptr,
                             nullptr, nullptr, nullptr);
  auto newEdit = [&](int x) {
    return CreateWindowExW(0, L"RichEdit20W", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL,
                           x, 0, 328, 170, top, nullptr, nullptr, nullptr);
  };
  const size_t before = PrivateBytes();

  // The baseline: the same text appended at the end of a rich edit of the same kind, as a
  // program that only logs text would (selection to the end, EM_REPLACESEL), without undo,
  // repainting once a line as the chat view does.
  HWND plain = newEdit(340);
  SendMessageW(plain, EM_SETUNDOLIMIT, 0, 0);
  SendMessageW(plain, EM_EXLIMITTEXT, 0, 4 * ui::ChatView::kMaxChars);
  const Timing base = Append(0, lines, [&](int i) {
    const std::wstring text = ui::Wide(Joined(RichLine(i, 0)));
    SendMessageW(plain, WM_SETREDRAW, FALSE, 0);
    SendMessageW(plain, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(plain, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(plain, WM_SETREDRAW, TRUE, 0);
    SendMessageW(plain, WM_VSCROLL, SB_BOTTOM, 0);
    InvalidateRect(plain, nullptr, FALSE);
  });
  DestroyWindow(plain);
  Pump();

  ui::ChatView chat;
  chat.Attach(newEdit(0), &pictures);
  const size_t start = PrivateBytes();
  const flow::EmoticonSet shown = withPictures ? pictures.Loaded() : 0;
  const Timing rich = Append(0, lines, [&](int i) { chat.Append(RichLine(i, shown)); });
  const size_t afterFirst = PrivateBytes();
  const DWORD gdiFirst = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const long picturesHeld = chat.Pictures();
  const Timing more = Append(lines, lines, [&](int i) { chat.Append(RichLine(i, shown)); });
  const size_t afterSecond = PrivateBytes();
  const DWORD gdiSecond = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);

  std::printf("plain text appended to a rich edit: median %.1f us a line (%d lines in %.0f ms)\n", base.medianUs,
              lines, base.totalMs);
  std::printf("chat lines (link, 3 pictures, address): median %.1f us a line (%d lines in %.0f ms); ratio %.2f\n",
              rich.medianUs, lines, rich.totalMs, rich.medianUs / base.medianUs);
  std::printf("the next %d chat lines:          median %.1f us a line; ratio %.2f\n", lines, more.medianUs,
              more.medianUs / base.medianUs);
  std::printf("view after %d lines: %zu lines, %ld characters, %ld pictures (after %d: %ld pictures)\n", 2 * lines,
              chat.Lines(), chat.Length(), chat.Pictures(), lines, picturesHeld);
  std::printf("committed memory: %.1f MiB at the start, %.1f MiB with the chat view created, %.1f MiB after %d lines, "
              "%.1f MiB after %d (growth over the second %d: %+.1f MiB)\n",
              MiB(before), MiB(start), MiB(afterFirst), lines, MiB(afterSecond), 2 * lines, lines,
              MiB(afterSecond) - MiB(afterFirst));
  std::printf("GDI objects: %lu after %d lines, %lu after %d\n", static_cast<unsigned long>(gdiFirst), lines,
              static_cast<unsigned long>(gdiSecond), 2 * lines);
  DestroyWindow(top);
  app.Release();
  return 0;
}
