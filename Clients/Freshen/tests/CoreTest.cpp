// The updater's decisions, from tables: CRC-32, the file list and its comparison, the
// name checks, the address rotation, progress, the command line and the texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Crc32.h"
#include "FileList.h"
#include "Names.h"
#include "Progress.h"
#include "Rotation.h"
#include "Texts.h"

namespace freshen {
namespace {

// Each case pairs a byte string with its expected CRC-32. The empty string must give zero, so
// nothing may be left over when no byte is fed. The two 32-byte runs, all 0x00 and all 0xFF, drive
// every table lookup with the same index.
TEST(Crc32, KnownValues) {
  struct Case {
    std::string data;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},  // the catalogue check value of CRC-32/ISO-HDLC
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
      {std::string(32, '\xFF'), 0xFF6CAB0Bu},
  };
  // The input is printed when a case fails, so the failing case can be told apart. Strings made of
  // NUL or 0xFF bytes print as those raw bytes.
  for (const Case& c : cases) EXPECT_EQ(codec::Crc32(c.data.data(), c.data.size()), c.crc) << '"' << c.data << '"';
}

// zlib's crc32 serves as the reference on random data. The sizes sit on both sides of 256 and
// include a large odd size. The same data also tests the optional third argument, which must
// continue a CRC that an earlier call started.
TEST(Crc32, AgreesWithZlibAndChains) {
  // A fixed seed gives the same bytes on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (size_t size : {1u, 3u, 255u, 256u, 4096u, 100003u}) {
    std::vector<unsigned char> data(size);
    for (unsigned char& b : data) b = static_cast<unsigned char>(rng());
    const uint32_t whole = codec::Crc32(data.data(), data.size());
    // zlib's crc32 takes a uInt length; every size here fits it, and its result is narrowed to 32
    // bits before the compare.
    EXPECT_EQ(whole, static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(size)))) << size;
    // The cut takes a third of the data, rounded down. For size 1 the cut is 0, so the head is
    // empty and the tail is the whole buffer; for 100003 the head is 33334 bytes.
    const size_t cut = size / 3;
    // The CRC of the head is passed as the seed for the tail, and the result must equal the CRC
    // computed in one call over the whole buffer.
    EXPECT_EQ(codec::Crc32(data.data() + cut, size - cut, codec::Crc32(data.data(), cut)), whole) << size;
  }
}

// A list line holds a number, a CRC and a name, split by commas. Runs of commas and leading commas
// count as one separator, and fields after the name are ignored. A line with fewer than three
// fields is kNoName. A number with a sign, a space, a tab, a hex prefix or a value above
// 4294967295 makes the line kMalformed.
TEST(FileList, ParseLine) {
  using K = LineKind;
  struct Case {
    std::string line;
    LineKind kind;
    uint32_t first, crc;
    std::string name;
  } cases[] = {
      {"1,2,a.txt", K::kEntry, 1, 2, "a.txt"},
      {"1,,,2,,a.txt,extra,,more", K::kEntry, 1, 2, "a.txt"},  // runs of commas; later fields ignored
      {",,1,2,a.txt", K::kEntry, 1, 2, "a.txt"},
      {"007,0,sub/b.dll", K::kEntry, 7, 0, "sub/b.dll"},
      {"4294967295,4294967295,x", K::kEntry, 4294967295u, 4294967295u, "x"},
      {"1,2,a b.txt", K::kEntry, 1, 2, "a b.txt"},
      {"1,2, a.txt", K::kEntry, 1, 2, " a.txt"},  // the name is not trimmed (the check decides)
      {"1,2,\xD6\xD0\xCE\xC4/\xCE\xC4\xBC\xFE.dat", K::kEntry, 1, 2, "\xD6\xD0\xCE\xC4/\xCE\xC4\xBC\xFE.dat"},
      {"", K::kNoName, 0, 0, ""},
      {",,,", K::kNoName, 0, 0, ""},
      {"1", K::kNoName, 1, 0, ""},
      {"1,2", K::kNoName, 1, 2, ""},
      {"1,2,,", K::kNoName, 1, 2, ""},
      {"x", K::kMalformed, 0, 0, ""},
      {"1,x,a", K::kMalformed, 1, 0, ""},
      {"4294967296,1,x", K::kMalformed, 0, 0, ""},
      {"1,4294967296,x", K::kMalformed, 1, 0, ""},
      {"99999999999999999999,1,x", K::kMalformed, 0, 0, ""},
      {"-1,2,x", K::kMalformed, 0, 0, ""},
      {"+1,2,x", K::kMalformed, 0, 0, ""},
      {" 1,2,x", K::kMalformed, 0, 0, ""},
      {"1,2 ,x", K::kMalformed, 1, 0, ""},
      {"0x10,2,x", K::kMalformed, 0, 0, ""},
      {"1,2\t,x", K::kMalformed, 1, 0, ""},
  };
  // The first, crc and name columns are compared only for kEntry. For the other kinds the table's
  // numbers are never checked.
  for (const Case& c : cases) {
    ListEntry e;
    EXPECT_EQ(ParseListLine(c.line, &e), c.kind) << '"' << c.line << '"';
    if (c.kind == K::kEntry) {
      EXPECT_EQ(e.first, c.first) << c.line;
      EXPECT_EQ(e.crc, c.crc) << c.line;
      EXPECT_EQ(e.name, c.name) << c.line;
    }
  }
}

// Lines end at each line feed, and a single carriage return just before it is dropped. A final
// terminator adds no empty line after it, while an unterminated last line is kept. A carriage
// return that ends the text is dropped as well.
TEST(FileList, SplitLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"a\rb\n", {"a\rb"}},   // a carriage return inside a line stays
      {"a\r\r\n", {"a\r"}},   // only one before the line feed is dropped
      {"a\r", {"a"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // SplitListLines yields views into c.text. They are copied into strings so they can be
    // compared with the expected vector.
    for (std::string_view l : SplitListLines(c.text)) got.emplace_back(l);
    EXPECT_EQ(got, c.lines) << '"' << c.text << '"';
  }
}

// The lookup reports each installed file as a state plus a value. An entry is outdated when that
// value differs from the entry's CRC (other.txt has 7 against 8) or when the file is missing or
// unreadable. The list's first field plays no part: same.txt is listed with 1 and still matches on
// 100.
TEST(FileList, Compare) {
  const std::map<std::string, LocalFile> installed = {
      {"same.txt", {LocalFile::kPresent, 100}},
      {"other.txt", {LocalFile::kPresent, 7}},
      {"locked.txt", {LocalFile::kUnreadable, 0}},
      {"folder", {LocalFile::kFolder, 0}},
      {"sub/same.dll", {LocalFile::kPresent, 5}},
  };
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::string> outdated;
    std::vector<std::string> refused;
    bool malformed;
  } cases[] = {
      {"same, differing, missing, unreadable",
       "1,100,same.txt\r\n2,8,other.txt\r\n3,1,missing.txt\r\n4,1,locked.txt\r\n5,5,sub/same.dll\r\n",
       {"other.txt", "missing.txt", "locked.txt"}, {}, false},
      {"nothing outdated", "1,100,same.txt\n1,5,sub/same.dll\n", {}, {}, false},
      {"an empty list", "", {}, {}, false},
      {"a line without a name ends it", "1,1,a\n1,2\n1,3,b\n", {"a"}, {}, false},
      {"a final empty line ends it", "1,1,a\n\n", {"a"}, {}, false},
      {"a malformed number after the end is never read", "1,1,a\n\nx,1,b\n", {"a"}, {}, false},
      {"a malformed number empties the list", "1,1,a\n1,2,b\n1,z,c\n1,3,d\n", {}, {}, true},
      {"a folder of that name ends it, keeping what came before", "1,1,a\n1,1,folder\n1,1,b\n", {"a"}, {}, false},
      {"unsafe names are refused and not looked at", "1,1,../up.txt\n1,1,a\n1,1,C:/x\n1,100,same.txt\n",
       {"a"}, {"../up.txt", "C:/x"}, false},
      {"the same name twice is outdated twice", "1,1,a\n1,1,a\n", {"a", "a"}, {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> looked;
    // The lookup records every name it is asked about, so the test can show that refused names
    // never reach it.
    const Comparison result = CompareList(c.list, [&](const std::string& name) {
      looked.push_back(name);
      auto it = installed.find(name);
      // Any name absent from the map is reported as missing, which makes it outdated.
      return it == installed.end() ? LocalFile{LocalFile::kMissing, 0} : it->second;
    });
    std::vector<std::string> names;
    for (const ListEntry& e : result.outdated) names.push_back(e.name);
    EXPECT_EQ(names, c.outdated) << c.what;
    EXPECT_EQ(result.refused, c.refused) << c.what;
    EXPECT_EQ(result.malformed, c.malformed) << c.what;
    // A refused name must not appear even once among the names looked up.
    for (const std::string& r : c.refused) {
      EXPECT_EQ(std::count(looked.begin(), looked.end(), r), 0) << c.what << ": looked at " << r;
    }
  }
  // The update list keeps each entry's CRC for the check of its download.
  const Comparison r = CompareList("9,123,x\n", [](const std::string&) { return LocalFile{}; });
  // The LocalFile{} returned by this lookup leaves x outdated, as the assertion requires.
  ASSERT_EQ(r.outdated.size(), 1u);
  EXPECT_EQ(r.outdated[0].crc, 123u);
}

// Only names relative to the installation, split by "/", are accepted. Refused are: empty or
// absolute names; ".", ".." and "..." components; empty components; colons; backslashes; reserved
// device names in any case and with any extension, in any component; components ending in a dot or
// a space; wildcard, quote, pipe and control characters; DEL; and incomplete double-byte pairs. A
// device name followed by a digit or other letters ("com0", "console.txt") is accepted.
TEST(Names, SafeRelativeNames) {
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {
      {"a.txt", true},
      {"sub/b.dll", true},
      {"sub/deeper/c", true},
      {"a..b", true},
      {".hidden", true},
      {"x/.y", true},
      {"com0", true},
      {"console.txt", true},
      {"nul2", true},
      {"\xD6\xD0\xCE\xC4/\xCE\xC4\xBC\xFE.dat", true},  // 中文/文件.dat
      {"\x81\x5C.txt", true},                           // a trail byte 0x5C is no "\"
      {"\x81\x7C.txt", true},                           // nor 0x7C a "|"
      {"\x80.txt", true},                               // a single byte of code page 936
      {"", false},
      {"/etc/passwd", false},
      {"../x", false},
      {"a/../../x", false},
      {"a/..", false},
      {"..", false},
      {".", false},
      {"a/./b", false},
      {"...", false},
      {"a/.../b", false},
      {"a//b", false},
      {"a/", false},
      {"C:/x", false},
      {"C:x", false},
      {"a.txt:stream", false},
      {"\\\\server\\share\\x", false},
      {"a\\b", false},
      {"..\\x", false},
      {"con", false},
      {"CON.txt", false},
      {"sub/nul.dll", false},
      {"Com1", false},
      {"LPT9.x", false},
      {"conin$", false},
      {"a.", false},
      {"a ", false},
      {"sub./a", false},
      {"a<b", false},
      {"a*b", false},
      {"a?b", false},
      {"a\"b", false},
      {"a|b", false},
      {"a\tb", false},
      {std::string("a\0b", 3), false},
      {"a\x7F", false},
      {"\xFF", false},
      {"\x81", false},       // a lead byte without its trail
      {"\x81\x30", false},   // a lead byte before an invalid trail
      {"x/\x81", false},
      {"\x81/", false},      // the "/" cannot be a trail byte
  };
  // Each name is printed in quotes on failure, so trailing spaces and control bytes can be seen.
  for (const Case& c : cases) EXPECT_EQ(IsSafeRelativeName(c.name), c.safe) << '"' << c.name << '"';
}

TEST(Names, InstallerOnlyAndSlashes) {
  // Only an exact, case-sensitive match at the top level counts: a trailing space, another case or
  // a subfolder makes a name ordinary.
  for (const char* yes : {"zlib1.dll", "libcurl.dll", "Freshen.exe"}) EXPECT_TRUE(IsInstallerOnlyName(yes)) << yes;
  for (const char* no : {"freshen.exe", "LIBCURL.DLL", "sub/libcurl.dll", "libcurl.dll ", "zlib1.dl", "qorvix.exe"}) {
    EXPECT_FALSE(IsInstallerOnlyName(no)) << no;
  }
  // Both helpers split at the last "/": AfterLastSlash returns what follows it and UpToLastSlash
  // returns everything up to and including it. With no slash the whole text is the part after and
  // the part before is empty.
  struct Case {
    const char* text;
    const char* after;
    const char* upTo;
  } cases[] = {
      {"http://h:8/setup/setupqorvix.exe", "setupqorvix.exe", "http://h:8/setup/"},
      {"SetupQorvix.exe", "SetupQorvix.exe", ""},
      {"games/SetupChess.exe", "SetupChess.exe", "games/"},
      {"a/", "", "a/"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AfterLastSlash(c.text), c.after) << c.text;
    EXPECT_EQ(UpToLastSlash(c.text), c.upTo) << c.text;
  }
}

// Letters, digits, "-", "_", ".", "~" and "/" pass unchanged. Every other byte, including each
// byte of a double-byte character, becomes "%" and two uppercase hex digits, so "%" itself turns
// into "%25".
TEST(Names, UrlPath) {
  struct Case {
    std::string name;
    std::string path;
  } cases[] = {
      {"a.txt", "a.txt"},
      {"Sub/b-c_d~e.DLL", "Sub/b-c_d~e.DLL"},
      {"a b.txt", "a%20b.txt"},
      {"x#1.txt", "x%231.txt"},
      {"100%.txt", "100%25.txt"},
      {"a+b(1).txt", "a%2Bb%281%29.txt"},
      {"\xD6\xD0/\xCE\xC4.txt", "%D6%D0/%CE%C4.txt"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlPath(c.name), c.path) << c.name;
}

// The addresses a file is tried at, given the ones that deliver it; the rotation is left
// where the file left it.
std::vector<std::string> TryFile(AddressRotation& rotation, const std::set<std::string>& delivering) {
  std::vector<std::string> tried;
  for (;;) {
    // The current address is recorded before it is tested, so the address that delivers is the
    // last one in the list.
    tried.push_back(rotation.Current());
    if (delivering.count(rotation.Current())) return tried;
    // Advance returning false means the rotation has come round to the remembered index. "gave up"
    // then marks that the file found no address.
    if (!rotation.Advance()) {
      tried.push_back("gave up");
      return tried;
    }
  }
}

// Select sets the index to the address that delivered the list, and Remember makes that index the
// stopping point. Current stays where the last file succeeded. Advance moves the index and the
// current address together and refuses to step onto the remembered index. For example, with the
// list from B, a file that only A delivers is tried at B, then C, then A, and the next file starts
// at A.
TEST(Rotation, FilesMoveOnFromTheAddressThatLastWorked) {
  struct File {
    std::set<std::string> delivering;
    std::vector<std::string> tried;
  };
  struct Case {
    const char* what;
    std::vector<std::string> addresses;
    size_t listFrom;  // the index that delivered the list
    std::string replacement;  // a current address from elsewhere, when not empty
    std::vector<File> files;
  } cases[] = {
      {"list from the second: third, then first; the next file starts at the first",
       {"A", "B", "C"}, 1, "",
       {{{"A"}, {"B", "C", "A"}}, {{"A", "B"}, {"A"}}}},
      {"a file that fails everywhere gives up when the index is back",
       {"A", "B", "C"}, 1, "",
       {{{}, {"B", "C", "A", "gave up"}},
        // The index is back at B's, the current address still A's: the next file is tried
        // at A, then C and A again, and B is never reached.
        {{"B"}, {"A", "C", "A", "gave up"}}}},
      {"from a later start the rotation ends early",
       {"A", "B", "C"}, 1, "",
       {{{"A"}, {"B", "C", "A"}}, {{}, {"A", "gave up"}}, {{"C"}, {"A", "C"}}}},
      {"single mode: every address in turn from the first",
       {"A", "B", "C"}, 0, "",
       {{{"C"}, {"A", "B", "C"}}}},
      {"single mode, delivered nowhere",
       {"A", "B", "C"}, 0, "",
       {{{}, {"A", "B", "C", "gave up"}}}},
      {"one address", {"A"}, 0, "", {{{}, {"A", "gave up"}}, {{"A"}, {"A"}}}},
      {"the installer's own base first, then the addresses after the list's",
       {"A", "B", "C"}, 1, "I",
       {{{}, {"I", "C", "A", "gave up"}}}},
      {"the installer's base delivers", {"A", "B"}, 0, "I", {{{"I"}, {"I"}}}},
  };
  for (const Case& c : cases) {
    AddressRotation rotation(c.addresses);
    rotation.Select(c.listFrom);
    rotation.Remember(c.listFrom);
    // ReplaceCurrent changes only the current address; the index stays at the list's. The next
    // Advance therefore goes to the address after the list's: I, then C, then A.
    if (!c.replacement.empty()) rotation.ReplaceCurrent(c.replacement);
    // All files share one rotation object, so each file starts where the previous one left it.
    for (size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ(TryFile(rotation, c.files[i].delivering), c.files[i].tried) << c.what << ", file " << i;
    }
  }
}

// The percentage is received times 100 divided by total, rounded down (2 of 3 gives 66) and capped
// at 100. A total of zero or below gives 0. In the 2^62 case, received times 100 would not fit in
// int64, yet the result must still be 50.
TEST(Progress, Percent) {
  struct Case {
    int64_t total, received;
    int percent;
  } cases[] = {
      {0, 0, 0},     {0, 500, 0},   {-1, 5, 0},   {100, 0, 0},   {100, 1, 1},
      {100, 99, 99}, {100, 100, 100}, {3, 1, 33}, {3, 2, 66},   {200, 300, 100},
      {int64_t(1) << 62, int64_t(1) << 61, 50},   {1000, 999, 99},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadPercent(c.total, c.received), c.percent) << c.total << " " << c.received;
}

// Report returns true only when the value differs from the last one reported. The very first 0 is
// reported, so the starting state counts as different from 0.
TEST(Progress, ReportsOnlyChanges) {
  ProgressChanges changes;
  std::vector<int> reported;
  for (int p : {0, 0, 1, 1, 1, 50, 50, 100, 100, 0, 0}) {
    if (changes.Report(p)) reported.push_back(p);
  }
  EXPECT_EQ(reported, (std::vector<int>{0, 1, 50, 100, 0}));
}

// Stage 0 keeps the previous position even when a percentage is given. Stage 1 uses a given
// percentage if there is one, otherwise done*100/total rounded down (2 of 3 gives 66), and keeps
// the previous position when total is 0. Stage 2 and every higher stage tried (3, 7) give 100.
TEST(Progress, BarPosition) {
  struct Case {
    int stage, total, done;
    bool given;
    int percent, before, after;
  } cases[] = {
      {0, 4, 1, false, 0, 37, 37},   // text only
      {0, 4, 1, true, 80, 37, 37},
      {1, 4, 1, false, 0, 0, 25},
      {1, 3, 2, false, 0, 0, 66},
      {1, 4, 4, false, 0, 0, 100},
      {1, 4, 1, true, 42, 0, 42},    // the given percentage wins
      {1, 0, 0, false, 0, 12, 12},   // nothing to divide by
      {2, 4, 1, false, 0, 3, 100},
      {3, 0, 0, false, 0, 3, 100},
      {7, 0, 0, false, 0, 3, 100},
  };
  for (const Case& c : cases) {
    StatusNotice n;
    n.stage = c.stage;
    n.total = c.total;
    n.done = c.done;
    n.percentGiven = c.given;
    n.percent = c.percent;
    EXPECT_EQ(ProgressBarPosition(n, c.before), c.after) << c.stage << " " << c.total << " " << c.done;
  }
}

// Exactly two arguments are accepted. The first must begin with "-" or "/", and its second
// character, case-sensitive, decides: "h" sets the first base address, "i" sets the installer name
// and single mode. Any other shape leaves all three fields empty or false.
TEST(Arguments, ExactlyTwoAndTheSecondCharacterDecides) {
  struct Case {
    std::vector<std::string> args;
    std::string base, installer;
    bool single;
  } cases[] = {
      {{"-h", "http://127.0.0.1:8/u/"}, "http://127.0.0.1:8/u/", "", false},
      {{"/h", "ftp://x/"}, "ftp://x/", "", false},
      {{"-i", "SetupQorvix.exe"}, "", "SetupQorvix.exe", true},
      {{"/i", "SetupChess.exe"}, "", "SetupChess.exe", true},
      {{"-install", "x.exe"}, "", "x.exe", true},  // only the second character counts
      {{"-hi", "u"}, "u", "", false},
      {{"-I", "x.exe"}, "", "", false},             // case-sensitive
      {{"-H", "u"}, "", "", false},
      {{"h", "u"}, "", "", false},
      {{"xi", "u"}, "", "", false},
      {{"-", "u"}, "", "", false},
      {{"", "u"}, "", "", false},
      {{"-x", "u"}, "", "", false},
      {{"-h"}, "", "", false},
      {{"-i", "a", "b"}, "", "", false},
      {{}, "", "", false},
  };
  for (const Case& c : cases) {
    const Arguments a = ParseArguments(c.args);
    std::string shown;
    // Each argument is printed in brackets, so empty arguments show up in a failure message.
    for (const std::string& s : c.args) shown += "[" + s + "]";
    EXPECT_EQ(a.firstBase, c.base) << shown;
    EXPECT_EQ(a.installer, c.installer) << shown;
    EXPECT_EQ(a.singleMode, c.single) << shown;
  }
}

TEST(Texts, AreGbk) {
  // 更新完成! in GBK: the sources are compiled to GBK literals.
  EXPECT_EQ(std::string(texts::kFinished), "\xB8\xFC\xD0\xC2\xCD\xEA\xB3\xC9!");
  // The expected literals in this file are compared byte for byte with the texts, so both must use
  // the same encoding.
  EXPECT_EQ(texts::DownloadPhase(4, 1), "开始更新:共4个文件,已更新1个文件...");
  EXPECT_EQ(texts::Downloading(37), "正在下载文件37%...");
  // With kOther the message carries the code as "0x" and eight uppercase hex digits; with
  // kNoSignature no code appears.
  EXPECT_EQ(texts::InstallerRefused(Trust::kOther, 0x800B0001u), "安装包未通过数字签名验证(0x800B0001),已停止安装!");
  EXPECT_EQ(texts::InstallerRefused(Trust::kNoSignature, 0x800B0100u), "安装包没有数字签名,已停止安装!");
}

}  // namespace
}  // namespace freshen
