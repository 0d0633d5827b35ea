// The lobby role's data folder and command line: accounts, counts, the served catalogue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Crc32.h"
#include "LobbyData.h"
#include "Lzari.h"
#include "ServerOptions.h"

namespace devserver {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, made by mkdtemp from the pattern so parallel runs do not meet.
// The destructor removes the folder and all that was written into it, and the error_code overload
// keeps a failed removal from throwing out of the destructor.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/qorvix-lobbydata-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Makes any parent folders first so names like "ad/ad.xml" work, and returns the full path.
  // Writing the same name again replaces the file, which the loops over bad input rely on.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = fs::path(path_) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// In an accounts file a # starts a comment, also at the end of a line, and blank lines are
// skipped. A line is an account, a password, then key=value pairs. An account without nickname=
// gets its account name as nickname, and last=2,4 fills both lastServer and lastGame.
TEST(LobbyData, Accounts) {
  TempDir dir;
  // The file is UTF-8; the accounts come out in GBK, as this file's literals are.
  const std::string path = dir.Write("accounts.txt",
                                     u8"# comment\n"
                                     u8"demo demo123 id=7 nickname=演示玩家 sex=0 money=-5 flags=3 last=2,4 clothing=9\n"
                                     u8"\n"
                                     u8"locked x result=9   # trailing comment\n"
                                     u8"expired x result=1 message=过期了\n");
  std::map<std::string, Account> accounts;
  std::string error;
  ASSERT_TRUE(LoadAccounts(path, &accounts, &error)) << error;
  ASSERT_EQ(accounts.size(), 3u);
  const Account& demo = accounts["demo"];
  EXPECT_EQ(demo.password, "demo123");
  EXPECT_EQ(demo.id, 7u);
  EXPECT_EQ(demo.nickname, "演示玩家");
  EXPECT_EQ(demo.sex, 0);
  EXPECT_EQ(demo.money, -5);
  EXPECT_EQ(demo.memberFlags, 3u);
  EXPECT_EQ(demo.lastServer, 2);
  EXPECT_EQ(demo.lastGame, 4);
  EXPECT_EQ(demo.clothing, 9);
  EXPECT_EQ(accounts["locked"].result, 9);
  EXPECT_EQ(accounts["locked"].nickname, "locked");
  EXPECT_EQ(accounts["expired"].message, "过期了");

  // Each bad file must fail with the expected text somewhere in the error. The error carries a
  // line number after the path, so ":2:" shows that the second line is blamed when the first is
  // fine.
  struct Bad {
    const char* line;
    const char* error;
  } bad[] = {
      {"lonely\n", ":1: an account needs a password"},
      {"a b colour=red\n", ":1: cannot read \"colour=red\""},
      {"a b\na b sex=2\n", ":2: cannot read \"sex=2\""},
      {"a b last=1\n", "cannot read \"last=1\""},
      {"a b id=x\n", "cannot read \"id=x\""},
      {"a b \xff\xfe\n", "not UTF-8"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    error.clear();
    EXPECT_FALSE(LoadAccounts(dir.Write("bad.txt", b.line), &accounts, &error));
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
  EXPECT_FALSE(LoadAccounts(dir.Path() + "/missing.txt", &accounts, &error));
}

// Unlike a missing accounts file, a missing counts file is accepted and yields no counts. Each
// line is exactly three numbers (game, server, players), and 70000 players is refused.
TEST(LobbyData, Counts) {
  TempDir dir;
  std::vector<GameCount> counts;
  std::string error;
  ASSERT_TRUE(LoadCounts(dir.Path() + "/missing.txt", &counts, &error));
  EXPECT_TRUE(counts.empty());
  ASSERT_TRUE(LoadCounts(dir.Write("counts.txt", "# g s p\n1 2 30\n\n5 1 0\n"), &counts, &error)) << error;
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].gameId, 1);
  EXPECT_EQ(counts[0].serverId, 2);
  EXPECT_EQ(counts[0].players, 30);
  for (const char* line : {"1 2\n", "1 2 3 4\n", "1 2 70000\n", "x 1 1\n"}) {
    EXPECT_FALSE(LoadCounts(dir.Write("bad.txt", line), &counts, &error)) << line;
  }
}

// The folder holds both catalogue files at the top, the same name one level down, files in a
// subfolder and hidden entries. It is loaded with 1024 as the compression limit.
TEST(LobbyData, CatalogueFilesKindsAndCompression) {
  TempDir dir;
  // 5000 bytes where every seventh byte cycles through the alphabet, repetitive enough that the
  // payload comes out smaller, as the check near the end requires.
  std::string big(5000, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  dir.Write("mavogame.dat", "<mavogame/>");
  dir.Write("gamelist.dat", "<mavogame><list/></mavogame>");
  dir.Write("ad/ad.xml", "<lobby/>");
  dir.Write("ad/big.bmp", big);
  dir.Write("sub/mavogame.dat", "not the catalogue");
  dir.Write(".hidden", "skipped");
  dir.Write(".git/config", "skipped too");
  std::vector<ServedFile> files;
  std::string error;
  ASSERT_TRUE(LoadCatalogue(dir.Path(), 1024, &files, &error)) << error;
  // Files come back sorted by wire name, with '/' written as '+', and .hidden and .git skipped.
  // Flag 0x10 marks an LZARI payload. The top-level mavogame.dat and gamelist.dat get low bits 1
  // and 2, while the other files, sub/mavogame.dat included, get 3.
  struct Expect {
    const char* wire;
    uint8_t flags;
  } expected[] = {{"ad+ad.xml", 3}, {"ad+big.bmp", 0x13}, {"gamelist.dat", 0x12}, {"mavogame.dat", 0x11},
                  {"sub+mavogame.dat", 3}};
  ASSERT_EQ(files.size(), std::size(expected));
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(expected[i].wire);
    const ServedFile& f = files[i];
    // Ids run from 1 in sorted order, so ad+ad.xml is 1 and sub+mavogame.dat is 5.
    EXPECT_EQ(f.id, static_cast<int16_t>(i + 1));
    EXPECT_EQ(f.wireName, expected[i].wire);
    EXPECT_EQ(f.flags, expected[i].flags);
    std::string name = f.wireName;
    std::replace(name.begin(), name.end(), '+', '/');
    std::ifstream in(dir.Path() + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Size and CRC-32 describe the file on disk, not the payload, so they hold for compressed
    // entries too.
    EXPECT_EQ(f.plainSize, bytes.size());
    EXPECT_EQ(f.crc, codec::Crc32(bytes.data(), bytes.size()));
    std::vector<uint8_t> plain = f.payload;
    if (f.flags & 0x10) {
      ASSERT_TRUE(codec::LzariDecode(f.payload.data(), f.payload.size(), &plain, 1 << 20));
    }
    EXPECT_EQ(std::string(plain.begin(), plain.end()), bytes);
  }
  EXPECT_LT(files[1].payload.size(), big.size());
  EXPECT_FALSE(LoadCatalogue(dir.Path() + "/missing", 1024, &files, &error));
}

// Chunk size accepts 1 and its default 8194 but refuses 0 and 8195. --login-result refuses -1 even
// though -1 is its default.
TEST(LobbyData, CommandLine) {
  auto parse = [](std::vector<std::string> args, ServerOptions* o, std::string* error) {
    std::vector<const char*> argv = {"devserver"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseServerOptions(static_cast<int>(argv.size()), argv.data(), o, error);
  };
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, &o, &error)) << error;
  EXPECT_EQ(o.lobby.versionResult, 0);
  EXPECT_EQ(o.lobby.loginResult, -1);
  EXPECT_EQ(o.lobby.chunkSize, 8194);
  EXPECT_EQ(o.lobby.fault, DownloadFault::kNone);
  // --message-box-quit and --message-box-answer take no value, and the u8 message text is stored
  // in GBK.
  ASSERT_TRUE(parse({"--lobby-version-result", "3", "--login-result", "10", "--chunk-size", "1", "--compress-above",
                     "0", "--download-fault", "close-mid-file", "--message-box", u8"维护", "--message-box-quit",
                     "--message-box-answer"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.lobby.versionResult, 3);
  EXPECT_EQ(o.lobby.loginResult, 10);
  EXPECT_EQ(o.lobby.chunkSize, 1);
  EXPECT_EQ(o.lobby.compressAbove, 0u);
  EXPECT_EQ(o.lobby.fault, DownloadFault::kCloseMidFile);
  EXPECT_EQ(o.lobby.messageBox, "维护");  // GBK, like this literal
  EXPECT_TRUE(o.lobby.messageBoxQuit && o.lobby.messageBoxAnswer);
  const std::vector<std::vector<std::string>> bad = {
      {"--chunk-size", "0"},        {"--chunk-size", "8195"},     {"--lobby-version-result", "256"},
      {"--login-result", "-1"},     {"--download-fault", "none"}, {"--message-box", ""},
      {"--message-box", "\xff\xfe"}, {"--message-box", std::string(300, 'x')}};
  // o and error are reused across the bad cases; only the refusal is checked here, not its reason.
  for (const auto& args : bad) {
    EXPECT_FALSE(parse(args, &o, &error)) << args[0] << " " << args[1];
  }
}

}  // namespace
}  // namespace devserver
