// Mavo.dll as a game client uses it: bound by name with GetProcAddress, objects called
// through their slot tables. Runs under wine64 with the system code page 936.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Mavo.h"
#include "Pak.h"

namespace {

// Set by main before any test runs; every Bind call resolves names against it.
HMODULE g_mavo = nullptr;

template <typename Fn>
Fn Bind(const char* name) {
  // GetProcAddress returns a generic function pointer; going through void* allows the cast to any
  // function type. A missing name yields a null pointer.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_mavo, name)));
}

// Reads the whole file in binary mode, so CRLF pairs stay visible to the checks.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempDir() {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  // The process id in the name keeps concurrent runs apart; CreateDirectoryA failing because the
  // folder already exists is ignored.
  std::string path = std::string(dir) + "mavo-dll-test-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

void Store(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Calls slot i of an object's table the way a C caller would (x64: "this" first).
void** Slots(void* object) { return *static_cast<void***>(object); }

TEST(Exports, EveryNameBinds) {
  const char* names[] = {
      "strtrimA", "strtrimW", "strrtrimA", "strrtrimW", "strltrimA", "strltrimW", "stremptyA", "stremptyW",
      "StringToArrayA", "StringToArrayW", "CopyW2A", "CopyA2W", "CopyA2A", "CopyW2W", "IPv4ToString",
      "IPv6ToString", "TokenGetKeyValue", "TokenGetKeyValueA", "TokenGetServer", "SysSetInOutHandle",
      "SysPrintf", "SysError", "DumpMemoryToFile", "MD5Init", "MD5Update", "MD5Final", "MD5Transform",
      "CreateTxtLog", "DeleteTxtLog", "CreateMemoryHunk", "DeleteMemoryHunk", "CreatePakReader",
      "DeletePakReader", "CreateFileSys", "DeleteFileSys"};
  // Each export must resolve by its plain, undecorated name, as a GetProcAddress caller needs.
  for (const char* name : names) EXPECT_NE(GetProcAddress(g_mavo, name), nullptr) << name;
}

TEST(Strings, TrimsSplitsAndCopies) {
  auto trim = Bind<char* (*)(char*)>("strtrimA");
  char s[] = "  x  ";
  // The result points past the two leading spaces, and the trailing spaces are cut in place.
  EXPECT_EQ(trim(s), s + 2);
  EXPECT_STREQ(s, "  x");
  auto rtrimW = Bind<wchar_t* (*)(wchar_t*)>("strrtrimW");
  wchar_t w[] = L"ab\t ";
  EXPECT_EQ(rtrimW(w), w + 1);
  auto emptyA = Bind<bool (*)(const char*)>("stremptyA");
  // A string of only spaces, CR and LF counts as empty.
  EXPECT_TRUE(emptyA(" \r\n"));
  EXPECT_FALSE(emptyA("\xa1\xa1"));
  auto split = Bind<bool (*)(wchar_t*, wchar_t**, int*)>("StringToArrayW");
  wchar_t list[] = L"a, b,,c,";
  wchar_t* items[8];
  // count goes in as the capacity of items and comes back as the number of items found.
  int count = 8;
  EXPECT_TRUE(split(list, items, &count));
  // Four items with "c" at index 3: the empty field between the two commas counts as an item,
  // while the trailing comma adds none.
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(items[3], L"c");
  auto copyAA = Bind<int (*)(char*, const char*, int)>("CopyA2A");
  char small[3] = "zz";
  // "abc" and its terminator need 4 bytes but capacity is 3, so nothing is copied, 0 is returned
  // and the destination is left empty.
  EXPECT_EQ(copyAA(small, "abc", 3), 0);
  EXPECT_STREQ(small, "");
}

TEST(Strings, CharacterSetCopiesUseTheSystemCodePage) {
  auto w2a = Bind<int (*)(char*, const wchar_t*, int)>("CopyW2A");
  auto a2w = Bind<int (*)(wchar_t*, const char*, int)>("CopyA2W");
  char narrow[16];
  EXPECT_EQ(w2a(narrow, L"\u4e2d\u6587x", sizeof narrow), 5);  // 中文x
  EXPECT_STREQ(narrow, "\xd6\xd0\xce\xc4x");
  EXPECT_EQ(w2a(narrow, L"\u4e2d\u6587", 4), 2);  // whole characters only, always terminated
  EXPECT_STREQ(narrow, "\xd6\xd0");
  EXPECT_EQ(w2a(narrow, L"abcde", 4), 0);  // more characters than the size
  // A null destination copies nothing and returns 0.
  EXPECT_EQ(w2a(nullptr, L"a", 4), 0);
  wchar_t wide[8];
  // The size is in bytes: 16 bytes hold 8 wide characters, and 2 characters are converted.
  EXPECT_EQ(a2w(wide, "\xd6\xd0\xce\xc4", sizeof wide), 2);
  EXPECT_STREQ(wide, L"\u4e2d\u6587");
  // Four bytes are two wide slots, one for the character and one for the terminator, so only the
  // first character fits.
  EXPECT_EQ(a2w(wide, "\xd6\xd0\xce\xc4", 4), 1);
  EXPECT_STREQ(wide, L"\u4e2d");
}

TEST(Addresses, DottedText) {
  auto v4 = Bind<char* (*)(UINT32, char*)>("IPv4ToString");
  auto v6 = Bind<char* (*)(UINT32, UINT32, char*)>("IPv6ToString");
  char buffer[24];
  // The high byte is printed first: 0xC0A80001 gives 192, 168, 0, 1.
  EXPECT_STREQ(v4(0xC0A80001, buffer), "192.168.0.1");
  // The two low bytes of the high word come first, 5 and 6, then the four bytes of the low word
  // from the most significant down.
  EXPECT_STREQ(v6(0x01020304, 0x0506, buffer), "5.6.1.2.3.4");
  // The longest IPv4 text, 15 characters plus a terminator, fits in the 24-byte buffer.
  EXPECT_STREQ(v4(0xFFFFFFFF, buffer), "255.255.255.255");
}

TEST(Tokens, KeyValueAndServer) {
  auto value = Bind<bool (*)(const char*, const char*, char*, int)>("TokenGetKeyValue");
  auto valueA = Bind<bool (*)(const char*, const char*, char*, int)>("TokenGetKeyValueA");
  auto server = Bind<bool (*)(const char*, char*, int, int*)>("TokenGetServer");
  char out[64];
  const char* token = "<user=<a>><server=<10.0.0.1:7000>>";
  // The key is matched regardless of case.
  EXPECT_TRUE(value("SERVER", token, out, sizeof out));
  EXPECT_STREQ(out, "10.0.0.1:7000");
  // outSize 1 leaves room for the terminator only: the value is cut to nothing, yet the lookup
  // still succeeds.
  EXPECT_TRUE(valueA("user", token, out, 1));
  EXPECT_STREQ(out, "");
  char host[32];
  int port = 0;
  // The server value is split at ':' into host text and a numeric port.
  EXPECT_TRUE(server(token, host, sizeof host, &port));
  EXPECT_STREQ(host, "10.0.0.1");
  EXPECT_EQ(port, 7000);
  // A server value without a port is refused.
  EXPECT_FALSE(server("<server=<10.0.0.1>>", host, sizeof host, &port));
}

TEST(Md5, ExportsFollowTheClassicInterface) {
  auto init = Bind<void (*)(MD5_CTX*)>("MD5Init");
  auto update = Bind<void (*)(MD5_CTX*, const unsigned char*, unsigned int)>("MD5Update");
  auto final = Bind<void (*)(unsigned char*, MD5_CTX*)>("MD5Final");
  MD5_CTX ctx;
  // Initialisation loads the standard MD5 starting state.
  init(&ctx);
  EXPECT_EQ(ctx.state[0], 0x67452301u);
  update(&ctx, reinterpret_cast<const unsigned char*>("message "), 8);
  update(&ctx, reinterpret_cast<const unsigned char*>("digest"), 6);
  // count holds bits, not bytes: 8 + 6 = 14 bytes is 112 bits, low word first.
  EXPECT_EQ(ctx.count[0], 14u * 8);
  unsigned char d[16];
  final(d, &ctx);
  const unsigned char expected[16] = {0xf9, 0x6b, 0x69, 0x7d, 0x7c, 0xb7, 0x93, 0x8d,
                                      0x52, 0x5a, 0x2f, 0x31, 0xaa, 0xf1, 0x61, 0xd0};
  EXPECT_EQ(std::memcmp(d, expected, 16), 0);
}

TEST(Factories, StatusCodes) {
  auto create = Bind<PFN_CreateTxtLog>("CreateTxtLog");
  auto destroy = Bind<PFN_DeleteTxtLog>("DeleteTxtLog");
  // A null out-pointer is refused before anything is created.
  EXPECT_EQ(create(nullptr), MAVO_E_BADARG);
  ITxtLog* log = nullptr;
  // Delete refuses a pointer to null as well as a null pointer itself.
  EXPECT_EQ(destroy(&log), MAVO_E_BADARG);
  EXPECT_EQ(destroy(nullptr), MAVO_E_BADARG);
  EXPECT_EQ(create(&log), MAVO_OK);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(destroy(&log), MAVO_OK);
  // A successful Delete also clears the caller's pointer.
  EXPECT_EQ(log, nullptr);
  EXPECT_EQ(Bind<PFN_CreateFileSys>("CreateFileSys")(nullptr), MAVO_E_BADARG);
  EXPECT_EQ(Bind<PFN_CreatePakReader>("CreatePakReader")(nullptr), MAVO_E_BADARG);
  EXPECT_EQ(Bind<PFN_CreateMemoryHunk>("CreateMemoryHunk")(nullptr), MAVO_E_BADARG);
}

TEST(TxtLog, PlainLogFileThroughTheSlots) {
  ITxtLog* log = nullptr;
  ASSERT_EQ(Bind<PFN_CreateTxtLog>("CreateTxtLog")(&log), MAVO_OK);
  const std::string path = TempDir() + "lobbylog.txt";
  // Mode 0 is plain text; 1 means a file was opened.
  ASSERT_EQ(log->Open(path.c_str(), 0), 1);
  // Not shared with any other opener while open.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  // The log holds the file without sharing, so a second opener fails even when asking for full
  // sharing.
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  log->Log("\xb5\xc7\xc2\xbc", 1);  // 登录
  log->Printf("%s=%d", "port", 7020);
  // A C caller sees the same table: slot 2 is GetMode.
  EXPECT_EQ(reinterpret_cast<int (*)(void*)>(Slots(log)[2])(log), 0);
  // Once disabled, Log and Printf are dropped, but WriteFormat still writes.
  log->Enable(false);
  log->Log("dropped", 3);
  log->WriteFormat("[%d]", 5);
  Bind<PFN_DeleteTxtLog>("DeleteTxtLog")(&log);  // closes first
  const std::string text = Slurp(path);
  // The file begins with the start banner and a blank line, and the next line opens with a '['
  // stamp.
  ASSERT_EQ(text.rfind("MavoGame Logging Start......\r\n\r\n[", 0), 0u) << text;
  // The stamp closes with "] " before the text, and each line ends in CRLF.
  EXPECT_NE(text.find("] \xb5\xc7\xc2\xbc\r\n["), std::string::npos) << text;
  // The Printf line, then the WriteFormat text written while disabled, then the footer added by
  // Close.
  EXPECT_NE(text.find("] port=7020\r\n[5]\r\nMavoGame Logging Ended!"), std::string::npos) << text;
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

class PakFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir();
    // a.pak and b.pak both hold back.bmp, with different contents and letter case, so the order in
    // which archives are searched can be seen; bad.pak is 100 bytes that must not load as an
    // archive.
    mavo::PakWriter a(true, 0x4D);
    a.Add("back.bmp", "first", 5);
    a.Add("btn_0.bmp", "button", 6);
    Store(dir_ + "a.pak", a.Finish());
    mavo::PakWriter b(false, 0x11);
    b.Add("BACK.BMP", "second", 6);
    b.Add("only-b", "b", 1);
    Store(dir_ + "b.pak", b.Finish());
    Store(dir_ + "bad.pak", std::vector<unsigned char>(100, 'x'));
  }
  std::string dir_;
};

TEST_F(PakFiles, ReaderHoldsAndReleases) {
  IPakReader* r = nullptr;
  ASSERT_EQ(Bind<PFN_CreatePakReader>("CreatePakReader")(&r), MAVO_OK);
  EXPECT_EQ(r->GetFile("back.bmp"), nullptr);  // closed
  // A file that is not an archive, a missing file and a null path each fail with 0 and leave the
  // reader closed.
  EXPECT_EQ(r->Open((dir_ + "bad.pak").c_str()), 0);
  EXPECT_EQ(r->Open((dir_ + "missing.pak").c_str()), 0);
  EXPECT_EQ(r->Open(nullptr), 0);
  ASSERT_EQ(r->Open((dir_ + "a.pak").c_str()), 1);
  char name[MAX_PATH];
  r->GetName(name, sizeof name);
  // The name comes back as the path that was passed to Open.
  EXPECT_EQ(dir_ + "a.pak", name);
  // Entry names are matched regardless of case.
  const char* p = static_cast<const char*>(r->GetFile("BACK.BMP"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, 5), "first");
  EXPECT_EQ(r->Close(), 0);  // an entry is held: refused, the pointer stays good
  EXPECT_EQ(std::string(p, 5), "first");
  EXPECT_EQ(r->GetFileSize("back.bmp"), 5u);
  // Position 32 gives the entry's first byte, and with 5 bytes of data 36 is the last valid
  // position; 37 is past the end.
  EXPECT_EQ(static_cast<const char*>(r->GetFileAt("back.bmp", 32)), p);
  EXPECT_NE(r->GetFileAt("back.bmp", 36), nullptr);
  EXPECT_EQ(r->GetFileAt("back.bmp", 37), nullptr);
  EXPECT_EQ(r->GetFile("nothing"), nullptr);
  EXPECT_EQ(r->GetFileSize("nothing"), 0u);
  // Releasing a name that was never taken fails.
  EXPECT_FALSE(r->ReleaseFile("nothing"));
  // This release balances the one GetFile above, which lets Close succeed below.
  EXPECT_TRUE(r->ReleaseFile("back.bmp"));
  // Slot 6 is GetFileSize, slot 1 Close, for a caller that uses the table directly.
  EXPECT_EQ(reinterpret_cast<unsigned (*)(void*, const char*)>(Slots(r)[6])(r, "btn_0.bmp"), 6u);
  // With nothing held, Close now returns 1.
  EXPECT_EQ(reinterpret_cast<int (*)(void*)>(Slots(r)[1])(r), 1);
  // After Close, no entry can be found.
  EXPECT_EQ(r->GetFile("back.bmp"), nullptr);
  EXPECT_EQ(Bind<PFN_DeletePakReader>("DeletePakReader")(&r), MAVO_OK);
}

TEST_F(PakFiles, CollectionSearchesInOrder) {
  IFileSys* fs = nullptr;
  ASSERT_EQ(Bind<PFN_CreateFileSys>("CreateFileSys")(&fs), MAVO_OK);
  EXPECT_EQ(fs->AddPak((dir_ + "a.pak").c_str()), 1);
  // An archive that fails to open is not added and has no effect on later searches.
  EXPECT_EQ(fs->AddPak((dir_ + "bad.pak").c_str()), 0);
  EXPECT_EQ(fs->AddPak((dir_ + "b.pak").c_str()), 1);
  // The first archive added wins, so back.bmp comes from a.pak.
  const char* p = static_cast<const char*>(fs->GetFile("back.bmp"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, 5), "first");
  EXPECT_NE(fs->GetFile("only-b"), nullptr);
  EXPECT_EQ(fs->GetFileSize("only-b"), 1u);
  EXPECT_EQ(fs->GetFileSize("none"), 0u);
  // Archive names are matched regardless of case too.
  EXPECT_EQ(fs->ClosePak((dir_ + "A.PAK").c_str()), 0);  // back.bmp is still held
  fs->ReleaseFile("back.bmp");
  EXPECT_EQ(fs->ClosePak((dir_ + "a.pak").c_str()), 1);
  p = static_cast<const char*>(fs->GetFile("back.bmp"));  // now from the second archive
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, 6), "second");
  // Closing an archive that was never added still returns 1.
  EXPECT_EQ(fs->ClosePak("no such archive"), 1);
  EXPECT_EQ(fs->LoadBitmap(0, (dir_ + "missing.bmp").c_str()), nullptr);
  fs->RemoveAll();
  // RemoveAll drops every archive, so earlier names no longer resolve.
  EXPECT_EQ(fs->GetFile("only-b"), nullptr);
  EXPECT_EQ(Bind<PFN_DeleteFileSys>("DeleteFileSys")(&fs), MAVO_OK);
}

TEST(MemoryHunk, TwoEndsThroughTheSlots) {
  IMemoryHunk* h = nullptr;
  ASSERT_EQ(Bind<PFN_CreateMemoryHunk>("CreateMemoryHunk")(&h), MAVO_OK);
  EXPECT_EQ(h->Alloc(10, 0), nullptr);  // not initialised
  // The 1000 bytes asked for are raised to the 4 MiB minimum, and Init returns that size; a second
  // Init returns 0.
  EXPECT_EQ(h->Init(1000), 4194304);
  EXPECT_EQ(h->Init(1000), 0);
  auto* low = static_cast<unsigned char*>(h->AllocByName(100, 0, "low"));
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(h->LowUsed(), 160);
  // The name begins 24 bytes before the data: name at block offset 12, data at 36.
  EXPECT_STREQ(reinterpret_cast<char*>(low - 24), "low");
  auto* high = static_cast<unsigned char*>(h->AllocNameFromHigh(92, "high"));
  EXPECT_EQ(high + 92 + 32, low - 36 + 4194304);  // data, padding, then the top
  EXPECT_EQ(h->GetHighMark(), 160);
  // Two 160-byte blocks, one at each end, use 320 bytes.
  EXPECT_EQ(h->FreeSpace(), 4194304 - 320);
  // Slot 3 is TotalSize, slot 11 GetLowMark.
  EXPECT_EQ(reinterpret_cast<int (*)(void*)>(Slots(h)[3])(h), 4194304);
  EXPECT_EQ(reinterpret_cast<int (*)(void*)>(Slots(h)[11])(h), 160);
  h->FreeToHighMark(161);  // bad mark: nothing changes
  EXPECT_EQ(h->HighUsed(), 160);
  h->CheckLow();
  h->FreeToLowMark(0);
  EXPECT_EQ(h->LowUsed(), 0);
  h->ClearAll();
  EXPECT_EQ(h->HighUsed(), 0);
  h->Shutdown();
  // After Shutdown the memory is returned and the total reads 0; only then is the object deleted.
  EXPECT_EQ(h->TotalSize(), 0);
  EXPECT_EQ(Bind<PFN_DeleteMemoryHunk>("DeleteMemoryHunk")(&h), MAVO_OK);
}

TEST(Dump, FileNamedByUtcTimeInTextMode) {
  // A folder of its own, so the search below can only find this dump.
  const std::string dir = TempDir() + "dump\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  char previous[MAX_PATH];
  GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  // The dump lands in the current directory under a name made of six dash-separated time fields.
  Bind<void (*)(const void*, unsigned)>("DumpMemoryToFile")("ab\ncd", 5);
  // A null pointer must be accepted without a crash.
  Bind<void (*)(const void*, unsigned)>("DumpMemoryToFile")(nullptr, 5);
  SetCurrentDirectoryA(previous);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "*-*-*-*-*-*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  int year, month, day, hour, minute, second;
  // The name must parse as six integers, year first.
  EXPECT_EQ(std::sscanf(found.cFileName, "%d-%d-%d-%d-%d-%d", &year, &month, &day, &hour, &minute, &second), 6);
  EXPECT_GE(year, 2024);
  // Text mode turns the one LF into CRLF, so 5 bytes become 6.
  EXPECT_EQ(Slurp(dir + found.cFileName), "ab\r\ncd");
}

// Console mode: SysPrintf writes to the recorded handle; SysError reports and ends the
// process with exit code 1 (run in a child process of this test).
TEST(Console, PrintfAndFatalError) {
  HANDLE read, write;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // The pipe handles are inheritable, so the child process can write into the same pipe.
  ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
  auto setHandles = Bind<HANDLE (*)(HANDLE, HANDLE)>("SysSetInOutHandle");
  auto sysPrintf = Bind<void (*)(const char*, ...)>("SysPrintf");
  // The call returns the standard input handle that was passed in.
  EXPECT_EQ(setHandles(GetStdHandle(STD_INPUT_HANDLE), write), GetStdHandle(STD_INPUT_HANDLE));
  sysPrintf("%s %d", "console", 42);
  setHandles(nullptr, nullptr);
  // With the output handle set to null, nothing is written, so the pipe holds only "console 42"
  // from this process.
  sysPrintf("not written");

  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  // The child reruns this program with --sys-error, which main handles before gtest starts.
  std::string command = std::string("\"") + self + "\" --sys-error";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  // The parent must drop its write end; otherwise ReadFile would never see the pipe close once the
  // child exits.
  CloseHandle(write);
  std::string got;
  char buffer[256];
  DWORD n;
  while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n) got.append(buffer, n);
  WaitForSingleObject(pi.hProcess, 30000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(read);
  // The parent's text has no newline, so the child's error report follows it directly.
  EXPECT_EQ(got, "console 42ERROR:boom 7\nPress any key to exit!");
  // The child returns through SysError's exit with code 1, never through its own return 99.
  EXPECT_EQ(code, 1u);
}

}  // namespace

int main(int argc, char** argv) {
  // The library is loaded once, before tests or the child mode, so every Bind can resolve names.
  g_mavo = LoadLibraryA("Mavo.dll");
  if (!g_mavo) {
    std::fprintf(stderr, "cannot load Mavo.dll (error %lu)\n", GetLastError());
    return 1;
  }
  // Child mode: routes SysError's output to the inherited standard handles and triggers it.
  if (argc > 1 && std::strcmp(argv[1], "--sys-error") == 0) {
    Bind<HANDLE (*)(HANDLE, HANDLE)>("SysSetInOutHandle")(GetStdHandle(STD_INPUT_HANDLE),
                                                         GetStdHandle(STD_OUTPUT_HANDLE));
    Bind<void (*)(const char*, ...)>("SysError")("%s %d", "boom", 7);
    return 99;  // never reached: SysError ends the process
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
