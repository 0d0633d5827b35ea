// The Windows side under wine64: the profile functions, DPAPI with acc.dat, the install
// watcher on the machine-wide key.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "DpapiProtector.h"
#include "InstallWatcher.h"
#include "LockedFile.h"
#include "ProfileFile.h"
#include "TempDir.h"
#include "MessagePump.h"

namespace settings {
namespace {

// Non-ASCII text whose bytes must pass unchanged through the profile functions, DPAPI and the
// account file.
const char kChinese[] = "麦沃游戏 大厅";

using winutil::PumpUntil;

TEST(ProfileFile, RoundTripsGbkAndAgreesWithThePortableStore) {
  TempDir dir;
  const std::string path = dir.File("profile.ini");
  const auto system = OpenProfileFile(path);
  ASSERT_TRUE(system->Write("Settings", "FirstSitPwd", kChinese));
  ASSERT_TRUE(system->Write("Settings", "Invite", "1"));
  // The system store matches section and key names regardless of ASCII case, like the portable
  // one.
  EXPECT_EQ(system->Read("settings", "firstsitpwd", ""), kChinese);
  EXPECT_EQ(system->Read("Settings", "Absent", "dflt"), "dflt");
  EXPECT_EQ(system->Read("Settings", "FirstSitPwd", "", 4), "\xc2\xf3");  // one whole character
  // A value with a line break is refused here, as it is in the portable store.
  EXPECT_FALSE(system->Write("Settings", "Bad", "a\r\nb"));

  // The portable store reads what the system wrote, and the other way round.
  const auto portable = OpenIniFile(path);
  EXPECT_EQ(portable->Read("Settings", "FirstSitPwd", ""), kChinese);
  EXPECT_EQ(portable->Read("Settings", "Invite", ""), "1");
  ASSERT_TRUE(portable->Write("LobbyConfig", "LastLobbyServer", "10.0.0.8"));
  ASSERT_TRUE(portable->Write("Settings", "Invite", "0"));
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());  // drop any cached copy
  EXPECT_EQ(system->Read("LobbyConfig", "LastLobbyServer", ""), "10.0.0.8");
  EXPECT_EQ(system->Read("Settings", "Invite", ""), "0");
  EXPECT_EQ(system->Read("Settings", "FirstSitPwd", ""), kChinese);
  // A whole section, in one read, the same from both.
  const std::vector<std::pair<std::string, std::string>> settings = {{"FirstSitPwd", kChinese}, {"Invite", "0"}};
  // Both stores list the keys in file order, although the section is asked for in lower case.
  EXPECT_EQ(system->ReadSection("settings"), settings);
  EXPECT_EQ(portable->ReadSection("settings"), settings);
}

TEST(ProfileFile, LobbySettingsMakeTheirFolder) {
  TempDir dir;
  // OpenLobbySettings uses the real folder maker, so the first write creates LobbyClient before
  // the config file.
  LobbySettings s = OpenLobbySettings(dir.Dir());
  EXPECT_EQ(s.ReadInviteRule(), 2);
  s.WriteInviteRule(1);
  s.WriteLastLobbyServer(kChinese);
  // The attribute lookup succeeds only if the writes created both the folder and the file.
  EXPECT_NE(GetFileAttributesA(s.ConfigPath().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(s.ReadInviteRule(), 1);
  EXPECT_EQ(s.ReadLastLobbyServer(), kChinese);
  EXPECT_TRUE(MakeDirectory(s.ConfigFolder()));  // already there counts
  EXPECT_FALSE(MakeDirectory(s.ConfigPath()));   // a file is in the way

  WriteBytes(dir.File("service.ini"), "[Service]\r\nLobbyHost=10.1.1.1\r\n");
  // LoadServiceSettings reads service.ini from the program directory; WebSite is absent there, so
  // it reads empty.
  const ServiceSettings service = LoadServiceSettings(dir.Dir());
  EXPECT_EQ(service.lobbyHost, "10.1.1.1");
  EXPECT_EQ(service.webSite, "");
}

TEST(DpapiProtector, SealsAndUnseals) {
  DpapiProtector p;
  std::vector<uint8_t> sealed;
  const std::string secret = std::string("p,w d ") + kChinese;
  ASSERT_TRUE(p.Protect(secret, &sealed));
  // The sealed bytes must not contain the plain text.
  EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("p,w d"), std::string::npos);
  std::string plain;
  ASSERT_TRUE(p.Unprotect(sealed, &plain));
  EXPECT_EQ(plain, secret);
  // A blob cut in half and an empty blob must both fail to unseal rather than produce wrong text.
  sealed.resize(sealed.size() / 2);
  EXPECT_FALSE(p.Unprotect(sealed, &plain));
  EXPECT_FALSE(p.Unprotect({}, &plain));
}

TEST(DpapiProtector, AccountFileThroughIt) {
  TempDir dir;
  DpapiProtector p;
  std::string log;
  // AccountFile seals passwords through the protector and reports through the callback. Here the
  // callback collects every message so the log can be searched for the password.
  AccountFile file(dir.File("acc.dat"), p, [&](int, const std::string& text) { log += text + "\n"; });
  const std::string password = std::string("a, b\t") + kChinese;
  ASSERT_TRUE(file.Save("\xcd\xe6\xbc\xd2", password, true));  // 玩家
  // An account saved with an empty password loads back with an empty password.
  ASSERT_TRUE(file.Save("second", "", false));
  std::vector<SavedAccount> list;
  file.Load(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].account, "\xcd\xe6\xbc\xd2");
  EXPECT_EQ(list[0].password, password);
  EXPECT_TRUE(list[0].isDefault);
  EXPECT_EQ(list[1].password, "");
  // Neither the key file nor the log may contain the password text.
  EXPECT_EQ(ReadBytes(file.KeyPath()).find(kChinese), std::string::npos);
  EXPECT_EQ(log.find(kChinese), std::string::npos);

  // Opened without sharing while it changes.
  const HANDLE other =
      CreateFileA(file.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(file.Save("third", "x", false));
  std::vector<SavedAccount> shared;
  file.Load(shared);  // readers share
  EXPECT_EQ(shared.size(), 2u);
  CloseHandle(other);
  // Delete removes the account by name, leaving only "second" in the list.
  file.Delete("\xcd\xe6\xbc\xd2");
  list.clear();
  file.Load(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].account, "second");
}

// A message-only window that counts the install notifications it receives.
int g_notifications = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  // Counts the registered install message; every message, counted or not, still goes to
  // DefWindowProcA.
  if (message == InstallWatcher::NotifyMessage()) ++g_notifications;
  return DefWindowProcA(hwnd, message, wp, lp);
}

struct Window {
  Window() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QorvixWatcherTest";
    RegisterClassA(&wc);
    // A message-only window needs nothing on screen. The counter is reset here so each test counts
    // from zero.
    hwnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    g_notifications = 0;
  }
  ~Window() { DestroyWindow(hwnd); }
  HWND hwnd = nullptr;
};

TEST(InstallWatcher, PostsOnAValueChangeAndStops) {
  HKEY key;
  // The key must exist before Start; otherwise the thread only waits to be stopped.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallNotifyKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  Window w;
  ASSERT_TRUE(w.hwnd);
  const UINT notify = InstallWatcher::NotifyMessage();
  EXPECT_EQ(notify, RegisterWindowMessageA("GameMavoInstallNewGameNotify"));

  InstallWatcher watcher;
  ASSERT_TRUE(watcher.Start(w.hwnd));
  EXPECT_FALSE(watcher.Start(w.hwnd));  // one thread at a time
  // The thread may not have asked for notification yet: change the value until it tells.
  DWORD value = 1;
  // At most 40 changes, each with a new value, pumping messages for up to 500 ms after each one.
  for (int tries = 0; tries < 40 && g_notifications == 0; ++tries, ++value) {
    RegSetValueExA(key, "Installed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    PumpUntil([] { return g_notifications > 0; }, 500);
  }
  ASSERT_GE(g_notifications, 1);
  // It asks again after each change.
  const int before = g_notifications;
  // The watcher asks for notification again before it posts, so this later change must be reported
  // too.
  RegSetValueExA(key, "Installed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  EXPECT_TRUE(PumpUntil([&] { return g_notifications > before; }));
  watcher.Stop();
  watcher.Stop();  // harmless twice

  RegCloseKey(key);
  // The key is deleted so that the next test starts without it.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kInstallNotifyKey);
}

TEST(InstallWatcher, WithoutTheKeyItOnlyWaitsToBeStopped) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kInstallNotifyKey);
  Window w;
  InstallWatcher watcher;
  ASSERT_TRUE(watcher.Start(w.hwnd));
  watcher.Stop();
  // Stop clears the thread handle, which lets Start succeed again; the destructor stops this
  // second thread.
  ASSERT_TRUE(watcher.Start(w.hwnd));  // and may be started again
}

}  // namespace
}  // namespace settings
