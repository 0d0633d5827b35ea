// The Win32 ports under Wine: files by GBK path (Chinese names included), the atomic
// replacement, and the Authenticode check of installers signed by make-test-signatures.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "Crc32.h"
#include "WideText.h"
#include "WinFiles.h"
#include "WinSystem.h"
#include "WinTestSupport.h"

namespace freshen {
namespace {

using namespace wintest;

// GBK (code page 936) of the wide path's folder, "/" between folders, as the engine forms paths.
std::string EnginePath(const std::wstring& wide) {
  std::string gbk = win::Gbk(wide);
  for (char& c : gbk) {
    if (c == '\\') c = '/';  // the folder names here are ASCII, so no trail byte is touched
  }
  return gbk;
}

TEST(WinFiles, ChineseNamesGoThroughCodePage936) {
  const std::wstring folder = NewFolder(L"files");
  const std::string base = EnginePath(folder);
  win::WinFiles files;
  // 中文目录/子目录/文件.txt, spelt in GBK as the file list and the engine do.
  const std::string dir = base + "/\xD6\xD0\xCE\xC4\xC4\xBF\xC2\xBC/\xD7\xD3\xC4\xBF\xC2\xBC";
  ASSERT_TRUE(files.CreateFolders(dir));
  const std::string path = dir + "/\xCE\xC4\xBC\xFE.txt";
  {
    auto file = files.OpenWrite(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("first try", 9));
    ASSERT_TRUE(file->Truncate());
    ASSERT_TRUE(file->Write("contents", 8));
  }
  EXPECT_EQ(ReadBytes(folder + L"\\中文目录\\子目录\\文件.txt"), "contents");
  std::string read;
  ASSERT_TRUE(files.ReadAll(path, &read));
  EXPECT_EQ(read, "contents");
  const LocalFile local = files.Examine(path);
  EXPECT_EQ(local.kind, LocalFile::kPresent);
  EXPECT_EQ(local.crc, codec::Crc32("contents", 8));
  EXPECT_TRUE(files.Exists(path));
  files.Remove(path);
  EXPECT_FALSE(files.Exists(path));
  RemoveFolder(folder);
}

TEST(WinFiles, ExamineTellsMissingFolderAndUnreadable) {
  const std::wstring folder = NewFolder(L"examine");
  const std::string base = EnginePath(folder);
  win::WinFiles files;
  ASSERT_TRUE(files.CreateFolders(base + "/sub"));
  ASSERT_TRUE(WriteBytes(folder + L"\\held.txt", "x"));
  EXPECT_EQ(files.Examine(base + "/none.txt").kind, LocalFile::kMissing);
  EXPECT_EQ(files.Examine(base + "/nodir/none.txt").kind, LocalFile::kMissing);
  EXPECT_EQ(files.Examine(base + "/sub").kind, LocalFile::kFolder);
  HANDLE held = CreateFileW((folder + L"\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(files.Examine(base + "/held.txt").kind, LocalFile::kUnreadable);
  CloseHandle(held);
  EXPECT_EQ(files.Examine(base + "/held.txt").kind, LocalFile::kPresent);
  RemoveFolder(folder);
}

TEST(WinFiles, ReplaceSwapsWholeFilesAndLeavesAHeldOneAlone) {
  const std::wstring folder = NewFolder(L"replace");
  const std::string base = EnginePath(folder);
  win::WinFiles files;
  ASSERT_TRUE(WriteBytes(folder + L"\\new.dll", "new contents"));
  ASSERT_TRUE(WriteBytes(folder + L"\\old.dll", "old"));
  FileError error;
  ASSERT_TRUE(files.Replace(base + "/new.dll", base + "/old.dll", &error)) << error.text;
  EXPECT_EQ(ReadBytes(folder + L"\\old.dll"), "new contents");
  EXPECT_FALSE(Exists(folder + L"\\old.dll.freshen-new"));
  EXPECT_EQ(ReadBytes(folder + L"\\new.dll"), "new contents") << "the source stays";

  // Into a destination that did not exist.
  ASSERT_TRUE(files.Replace(base + "/new.dll", base + "/added.dll", &error)) << error.text;
  EXPECT_EQ(ReadBytes(folder + L"\\added.dll"), "new contents");

  // A destination held open (as a running lobby holds its files): refused, unchanged,
  // with the system's code and text, and no temporary file left.
  ASSERT_TRUE(WriteBytes(folder + L"\\held.dll", "in use"));
  HANDLE held = CreateFileW((folder + L"\\held.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  error = FileError{};
  EXPECT_FALSE(files.Replace(base + "/new.dll", base + "/held.dll", &error));
  EXPECT_NE(error.code, 0u);
  EXPECT_FALSE(error.text.empty());
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(folder + L"\\held.dll"), "in use");
  EXPECT_FALSE(Exists(folder + L"\\held.dll.freshen-new"));

  // A missing source: refused, destination unchanged.
  EXPECT_FALSE(files.Replace(base + "/none.dll", base + "/old.dll", &error));
  EXPECT_EQ(error.code, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ReadBytes(folder + L"\\old.dll"), "new contents");
  RemoveFolder(folder);
}

TEST(WinFiles, CurrentDirectoryHasNoFinalSeparator) {
  const std::wstring folder = NewFolder(L"cwd");
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  win::WinFiles files;
  EXPECT_EQ(files.CurrentDirectory(), win::Gbk(folder));
  SetCurrentDirectoryW(L"C:\\");
  EXPECT_EQ(files.CurrentDirectory(), "C:");
  SetCurrentDirectoryW(before);
  RemoveFolder(folder);
}

// The test authority joins the trusted roots before anything checks a chain: the system's
// chain engine reads the roots once per process.
std::unique_ptr<TrustedRoot> g_root;

class RootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::wstring cer = ProgramFolder() + L"\\freshen-test\\test-root.cer";
    if (Exists(cer)) g_root = std::make_unique<TrustedRoot>(cer);
  }
  void TearDown() override { g_root.reset(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new RootEnvironment);

class Signatures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ProgramFolder() + L"\\freshen-test";
    if (!Exists(dir_ + L"\\SetupSigned.exe")) GTEST_SKIP() << "no signed test installers (osslsigncode missing)";
    ASSERT_TRUE(g_root && g_root->Ok());
    work_ = NewFolder(L"sign");
  }
  void TearDown() override {
    if (!work_.empty()) RemoveFolder(work_);
  }
  // A fresh copy in a folder of its own, so that its ".started" record is its own.
  std::string Copy(const wchar_t* name) {
    const std::wstring to = work_ + L"\\" + name;
    EXPECT_TRUE(CopyBytes(dir_ + L"\\" + name, to));
    return win::Gbk(to);
  }
  Trust Check(const wchar_t* name) {
    const std::wstring path = win::Wide(Copy(name));
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    const InstallerStart r = win::VerifySignature(path, f);
    CloseHandle(f);
    return r.trust;
  }

  std::wstring dir_;
  std::wstring work_;
};

TEST_F(Signatures, OnlyATrustedUnchangedSignaturePasses) {
  EXPECT_EQ(Check(L"SetupUnsigned.exe"), Trust::kNoSignature);
  EXPECT_EQ(Check(L"SetupTampered.exe"), Trust::kBadSignature);
  EXPECT_EQ(Check(L"SetupSelfSigned.exe"), Trust::kUntrustedRoot);
  EXPECT_EQ(Check(L"SetupSigned.exe"), Trust::kTrusted);
}

TEST_F(Signatures, OnlyATrustedInstallerIsStarted) {
  win::WinSystem system;
  for (const wchar_t* refused : {L"SetupUnsigned.exe", L"SetupTampered.exe", L"SetupSelfSigned.exe"}) {
    const InstallerStart r = system.StartVerifiedInstaller(Copy(refused));
    EXPECT_NE(r.trust, Trust::kTrusted);
    EXPECT_FALSE(r.started);
    // Never started, so there is nothing to wait for.
    EXPECT_FALSE(Exists(work_ + L"\\" + refused + L".started"));
  }
  const std::string signedPath = Copy(L"SetupSigned.exe");
  const InstallerStart r = system.StartVerifiedInstaller(signedPath);
  EXPECT_EQ(r.trust, Trust::kTrusted);
  ASSERT_TRUE(r.started) << r.startError;
  EXPECT_TRUE(WaitFor([&] { return Exists(win::Wide(signedPath) + L".started"); }));

  const InstallerStart gone = system.StartVerifiedInstaller(win::Gbk(work_) + "\\none.exe");
  EXPECT_EQ(gone.trust, Trust::kUnreadable);
  EXPECT_FALSE(gone.started);
}

TEST(WinSystem, StartProgramRunsItAndReportsAMissingOne) {
  const std::wstring folder = NewFolder(L"start prog");  // a space in the path
  ASSERT_TRUE(CopyBytes(ProgramFolder() + L"\\freshen_recorder.exe", folder + L"\\qorvix.exe"));
  win::WinSystem system;
  uint32_t error = 0;
  EXPECT_TRUE(system.StartProgram(win::Gbk(folder) + "/qorvix.exe", &error)) << error;
  EXPECT_TRUE(WaitFor([&] { return Exists(folder + L"\\qorvix.exe.started"); }));
  EXPECT_FALSE(system.StartProgram(win::Gbk(folder) + "/none.exe", &error));
  EXPECT_EQ(error, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  RemoveFolder(folder);
}

}  // namespace
}  // namespace freshen
