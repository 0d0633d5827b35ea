// The chat's windows in-process under Wine, with the program's resources: the rich edit
// holding the runs of a conversation (colours, weights, links by how they were made,
// emoticons as embedded pictures, markup kept as text), its bound on length, the room
// chat pane's sending, and a private conversation's window, log and saved file.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChatView.h"
#include "PrivateChat.h"
#include "PrivateChats.h"
#include "RoomChatPane.h"
#include "TestPictures.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {
namespace {

class ChatEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(RegisterWindowClasses(GetModuleHandleW(nullptr)));
    ASSERT_TRUE(LoadLibraryW(L"RICHED20.DLL"));
  }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ChatEnvironment);

// Every emoticon a 24 x 24 square of its own colour, and the button.
class Pictures {
 public:
  Pictures() {
    for (int n = 1; n <= flow::kEmoticonCount; ++n) {
      squares_[flow::EmoticonPictureName(n)] = std::make_unique<SquarePicture>(RGB(10 * n, 100, 200), 24);
    }
    squares_["btn_0.bmp"] = std::make_unique<SquarePicture>(RGB(250, 200, 0), 24);
    pictures.Load();
  }
  EmoticonPictures pictures{[this](const std::string& name) -> IGDISurface* {
    const auto it = squares_.find(name);
    return it == squares_.end() ? nullptr : it->second.get();
  }};

 private:
  std::map<std::string, std::unique_ptr<SquarePicture>> squares_;
};

flow::ChatRun ChatRunOf(flow::RunKind kind, const std::string& text, flow::Colour colour = 0, bool bold = false) {
  flow::ChatRun run;
  run.kind = kind;
  run.text = text;
  run.colour = colour;
  run.bold = bold;
  if (kind == flow::RunKind::kPlayer) run.account = "alice";
  return run;
}

struct Format {
  COLORREF colour;
  bool bold;
  bool link;
};

Format FormatAt(HWND edit, long position) {
  CHARRANGE range = {position, position + 1};
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMAT2W f = {};
  f.cbSize = sizeof f;
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
  return {f.crTextColor, (f.dwEffects & CFE_BOLD) != 0, (f.dwEffects & CFE_LINK) != 0};
}

// A top-level window holding the controls under test.
class Stage {
 public:
  Stage() {
    window = CreateWindowExW(0, L"STATIC", L"stage", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                             nullptr, nullptr, nullptr);
  }
  ~Stage() { DestroyWindow(window); }
  HWND NewRichEdit() {
    return CreateWindowExW(0, L"RichEdit20W", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0,
                           0, 400, 300, window, nullptr, nullptr, nullptr);
  }
  HWND window = nullptr;
};

TEST(ChatView, RunsKeepTheirColoursLinksAndPicturesAndMarkupStaysText) {
  Pictures art;
  Stage stage;
  ChatView view;
  view.Attach(stage.NewRichEdit(), &art.pictures);
  int pictures = flow::kChatPicturesPerLine;
  std::vector<flow::ChatRun> line = {ChatRunOf(flow::RunKind::kPlayer, "[alice]", flow::Rgb(0, 0, 255), true)};
  for (flow::ChatRun& r : flow::SplitText(" 看 http://127.0.0.1/x :):D {\\rtf1 \\b x}\n", flow::Rgb(0, 0, 0), false,
                                          true, art.pictures.Loaded(), pictures)) {
    line.push_back(r);
  }
  view.Append(line);

  // "[alice] 看 " is 10 characters; the address follows, then two pictures.
  const std::string text = view.Text();
  EXPECT_EQ(text.substr(0, 30), "[alice] 看 http://127.0.0.1/x ");
  EXPECT_NE(text.find("{\\rtf1 \\b x}"), std::string::npos);  // received markup stays as typed
  EXPECT_EQ(view.Pictures(), 2);
  EXPECT_EQ(view.Lines(), 1u);

  const Format name = FormatAt(view.Hwnd(), 1);
  EXPECT_EQ(name.colour, RGB(0, 0, 255));
  EXPECT_TRUE(name.bold);
  EXPECT_TRUE(name.link);
  const Format plain = FormatAt(view.Hwnd(), 8);
  EXPECT_EQ(plain.colour, RGB(0, 0, 0));
  EXPECT_FALSE(plain.bold);
  EXPECT_FALSE(plain.link);
  EXPECT_TRUE(FormatAt(view.Hwnd(), 12).link);

  // The pictures show on the screen: ":)" is emoticon 1's square.
  const std::wstring wide = Wide(text);
  const long smile = static_cast<long>(wide.find(L"http://127.0.0.1/x ") + 19);
  const LRESULT corner = SendMessageW(view.Hwnd(), EM_POSFROMCHAR, static_cast<WPARAM>(smile), 0);
  RedrawWindow(view.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  HDC dc = GetDC(view.Hwnd());
  EXPECT_EQ(GetPixel(dc, static_cast<short>(LOWORD(corner)) + 12, static_cast<short>(HIWORD(corner)) + 12),
            RGB(10, 100, 200))
      << "picture at " << static_cast<short>(LOWORD(corner)) << "," << static_cast<short>(HIWORD(corner));
  ReleaseDC(view.Hwnd(), dc);

  // Links act by how they were inserted.
  ASSERT_NE(view.LinkAt(2), nullptr);
  EXPECT_EQ(view.LinkAt(2)->kind, flow::RunKind::kPlayer);
  EXPECT_EQ(view.LinkAt(2)->account, "alice");
  ASSERT_NE(view.LinkAt(12), nullptr);
  EXPECT_EQ(view.LinkAt(12)->kind, flow::RunKind::kAddress);
  EXPECT_EQ(view.LinkAt(12)->text, "http://127.0.0.1/x");
  EXPECT_EQ(view.LinkAt(8), nullptr);
}

// The picture an emoticon is streamed in as: a bitmap of its size, the key colour white.
TEST(EmoticonPictures, TheBitmapHoldsThePictureOnWhite) {
  Pictures art;
  const std::string& rtf = art.pictures.Rtf(2);
  ASSERT_EQ(rtf.rfind("{\\rtf1{\\pict\\dibitmap0\\picw24\\pich24", 0), 0u) << rtf.substr(0, 60);
  const size_t start = rtf.find(' ') + 1, end = rtf.rfind("}}");
  ASSERT_LT(start, end);
  std::string bytes;
  for (size_t i = start; i + 1 < end; i += 2) bytes += static_cast<char>(std::stoi(rtf.substr(i, 2), nullptr, 16));
  BITMAPINFOHEADER header = {};
  ASSERT_GE(bytes.size(), sizeof header + 24 * 24 * 4);
  std::memcpy(&header, bytes.data(), sizeof header);
  EXPECT_EQ(header.biWidth, 24);
  EXPECT_EQ(header.biHeight, 24);
  EXPECT_EQ(header.biBitCount, 32);
  auto pixel = [&](int x, int y) {  // bottom-up rows of blue, green, red, unused
    const size_t at = sizeof header + (static_cast<size_t>(23 - y) * 24 + static_cast<size_t>(x)) * 4;
    return RGB(static_cast<uint8_t>(bytes[at + 2]), static_cast<uint8_t>(bytes[at + 1]), static_cast<uint8_t>(bytes[at]));
  };
  EXPECT_EQ(pixel(12, 12), RGB(20, 100, 200));  // emoticon 2's square
  EXPECT_EQ(pixel(0, 0), RGB(255, 255, 255));   // its keyed edge on white
}

TEST(ChatView, TheOldestLinesGoPastTheBoundsAndLinksFollowTheirText) {
  Pictures art;
  Stage stage;
  ChatView view;
  view.Attach(stage.NewRichEdit(), &art.pictures);
  for (int i = 1; i <= 1100; ++i) {
    view.Append({ChatRunOf(flow::RunKind::kPlayer, "[p" + std::to_string(i) + "]"), ChatRunOf(flow::RunKind::kText, " :)\n")});
  }
  EXPECT_LE(view.Lines(), ChatView::kMaxLines);
  const std::string text = view.Text();
  EXPECT_EQ(text.find("[p1]"), std::string::npos);
  EXPECT_NE(text.find("[p1100]"), std::string::npos);
  // The first line left is a whole line, and its link still names it.
  ASSERT_EQ(text.front(), '[');
  const std::string first = text.substr(1, text.find(']') - 1);
  ASSERT_NE(view.LinkAt(1), nullptr);
  EXPECT_EQ(view.LinkAt(1)->text, "[" + first + "]");

  // Long lines: the characters are bounded too.
  const std::string wide(3000, 'w');
  for (int i = 0; i < 250; ++i) view.Append({ChatRunOf(flow::RunKind::kText, wide + "\n")});
  EXPECT_LE(view.Length(), ChatView::kMaxChars);
  EXPECT_GT(view.Length(), ChatView::kMaxChars / 2);
}

class RecordingChatHost : public RoomChatHost {
 public:
  bool SendRoomChat(const std::string& text) override {
    sent.push_back(text);
    return true;
  }
  bool CanChat() override { return inRoom; }
  void ChatLinkClicked(const flow::ChatRun& link) override { clicked.push_back(link); }
  void RunChatCommand(flow::ChatCommand command) override { commands.push_back(command); }
  bool inRoom = true;
  std::vector<std::string> sent;
  std::vector<flow::ChatRun> clicked;
  std::vector<flow::ChatCommand> commands;
};

TEST(RoomChatPane, SendsOnceKeepsTheHistoryAndRunsCommandsLocally) {
  Pictures art;
  Stage stage;
  RecordingChatHost host;
  RoomChatPane pane(host, art.pictures);
  ASSERT_TRUE(pane.Create(stage.window));
  HWND input = GetDlgItem(pane.Hwnd(), IDC_CHAT_INPUT);
  for (const char* line : {"你好", "你好", "再见", "你好", "!snapshot userlist", "..省略"}) {
    pane.SetInput(line);
    pane.SendInput();
    EXPECT_EQ(GetText(input), "");
  }
  EXPECT_EQ(host.sent, (std::vector<std::string>{"你好", "再见", "你好", "..省略"}));
  EXPECT_EQ(host.commands, std::vector<flow::ChatCommand>{flow::ChatCommand::kSnapshotUserList});
  EXPECT_EQ(SendMessageW(input, CB_GETCOUNT, 0, 0), 3);  // distinct lines sent
  host.inRoom = false;
  pane.SetInput("没人听");
  pane.SendInput();
  EXPECT_EQ(host.sent.size(), 4u);
  EXPECT_EQ(GetText(input), "");
  // The layout: the two views side by side above the input row.
  RECT chat = {}, notices = {};
  GetWindowRect(pane.Chat().Hwnd(), &chat);
  GetWindowRect(pane.Notices().Hwnd(), &notices);
  EXPECT_EQ(chat.top, notices.top);
  EXPECT_LE(chat.right, notices.left + 1);
}

class RecordingPrivateHost : public PrivateChatHost {
 public:
  bool SendPrivate(const std::string& peer, const std::string& text) override {
    sent.push_back(peer + ":" + text);
    return true;
  }
  std::string OwnNickname() override { return "演示"; }
  std::string ChatDate() override { return "2026-12-14"; }
  void Log(int, const std::string& text) override { logged.push_back(text); }
  std::vector<std::string> sent;
  std::vector<std::string> logged;
};

class PrivateWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("qorvix-chat-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "chat");
    typing = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, stage.window, nullptr, nullptr,
                             nullptr);
    SetForegroundWindow(stage.window);
    SetFocus(typing);
  }
  void TearDown() override {
    chats.CloseAll();
    std::filesystem::remove_all(folder);
  }
  std::string Path(const std::string& name) const { return Gbk((folder / name).wstring()); }
  static std::string Read(const std::string& path) {
    std::ifstream in(std::filesystem::path(Wide(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  Pictures art;
  Stage stage;
  HWND typing = nullptr;
  RecordingPrivateHost host;
  PrivateChats chats{host, art.pictures};
  std::filesystem::path folder;
};

TEST_F(PrivateWindows, AConversationLogsWhatItShowsAndNeverTakesTheKeyboard) {
  const std::string log = Path("chat\\Demo-alice-2026-12-14.txt");
  PrivateChatWindow* window =
      chats.Open(stage.window, "alice", "爱丽丝", flow::PrivateHeaderRuns("斗地主", "新手房", "alice"), log);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(PrivateChatWindow::Live(), 1u);
  EXPECT_TRUE(window->Logging());
  window->Show(false);  // a message arrived
  EXPECT_TRUE(IsWindowVisible(window->Hwnd()));
  EXPECT_EQ(GetFocus(), typing);  // the user's typing stays where it was

  window->Display(false, "alice", "你好 :)");
  window->CheckNickname("小丽");
  window->CheckNickname("小丽");  // told once
  window->Display(true, "Demo", "好的");
  EXPECT_EQ(window->View().Pictures(), 1);
  const std::string logged = Read(log);
  EXPECT_EQ(logged.find("聊天,右键保存聊天记录"), std::string::npos);  // the header is not logged
  EXPECT_NE(logged.find("[alice] "), std::string::npos);
  EXPECT_NE(logged.find("  你好 :)\r\n"), std::string::npos);  // codes as typed, text mode
  EXPECT_NE(logged.find("爱丽丝的昵称已更改为:小丽\r\n"), std::string::npos);
  EXPECT_EQ(logged.find("小丽的昵称"), std::string::npos);
  EXPECT_NE(logged.find("  好的"), std::string::npos);

  // Clearing keeps the header, and the log goes on.
  window->ClearConversation();
  EXPECT_EQ(window->View().Text(), "在斗地主(新手房)里和[alice]聊天,右键保存聊天记录\r\n");
  window->Display(false, "alice", "还在吗");
  EXPECT_NE(Read(log).find("  还在吗"), std::string::npos);

  // Saving writes the text shown; a folder that does not exist fails.
  EXPECT_TRUE(window->SaveTo(Path("saved.txt")));
  EXPECT_EQ(Read(Path("saved.txt")), window->View().Text());
  EXPECT_FALSE(window->SaveTo(Path("missing\\saved.txt")));

  // Cancel hides; the window stays with its conversation.
  SendMessageW(window->Hwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindowVisible(window->Hwnd()));
  EXPECT_EQ(chats.Find("ALICE"), window);
}

TEST_F(PrivateWindows, SendingWithoutALogAndTheMainWindowsModalState) {
  std::filesystem::remove_all(folder / "chat");  // no "chat" folder: no log, never created
  PrivateChatWindow* window = chats.Open(stage.window, "bob", "鲍勃", {}, Path("chat\\Demo-bob-2026-12-14.txt"));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->Logging());
  EXPECT_FALSE(std::filesystem::exists(folder / "chat"));
  window->Show(true);  // the user opened it
  HWND input = GetDlgItem(window->Hwnd(), IDC_PRIVATE_INPUT);
  SetText(input, std::string(499, 'x') + "中");
  SendMessageW(window->Hwnd(), WM_COMMAND, IDC_PRIVATE_SEND, 0);
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0], "bob:" + std::string(499, 'x'));  // cut between characters
  EXPECT_EQ(GetText(input), "");
  EXPECT_EQ(window->View().Text(), "");  // shown when the server's copy comes back

  chats.EnableAll(false);
  EXPECT_FALSE(IsWindowEnabled(window->Hwnd()));
  chats.EnableAll(true);
  EXPECT_TRUE(IsWindowEnabled(window->Hwnd()));

  const size_t live = PrivateChatWindow::Live();
  chats.CloseAll();
  EXPECT_EQ(PrivateChatWindow::Live(), live - 1);
  EXPECT_EQ(chats.Find("bob"), nullptr);
}

}  // namespace
}  // namespace ui
