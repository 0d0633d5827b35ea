// The portable INI store against the profile-function rules.
#include <gtest/gtest.h>

#include "ProfileStore.h"
#include "TempDir.h"

namespace settings {
namespace {

// Each case reads one key with a default and a capacity. The result holds at most capacity minus
// one bytes, so a capacity of 5 leaves "  tw" and a capacity of 1 leaves nothing.
TEST(IniFile, ReadsByTheProfileRules) {
  TempDir dir;
  const std::string path = dir.File("rules.ini");
  // The file mixes CRLF and bare LF endings, padded and quoted values, a duplicate key and a
  // second section of the same name, so each reading rule has a line to act on.
  WriteBytes(path,
             "; a comment=not a key\r\n"
             "[Settings]\r\n"
             "Invite = 1 \r\n"
             "quoted=\"  two words  \"\r\n"
             "single='x'\r\n"
             "half=\"open\r\n"
             "empty=\r\n"
             "dup=first\r\n"
             "dup=second\r\n"
             "\xc3\xfb\xd7\xd6=\xc2\xf3\xce\xd6\r\n"  // 名字=麦沃
             "[ Other ]\n"                            // LF alone, spaces in the brackets
             "Invite=0\n"
             "[settings]\n"
             "late=ignored, only the first section of a name counts\n");
  const auto store = OpenIniFile(path);
  // The expected values follow from the file. The blanks around "Invite = 1 " go. One pair of
  // matching quotes is stripped, but a lone opening quote is kept. The first "dup" wins. "[ Other
  // ]" matches "Other". The later "[settings]" is never searched. A default is trimmed and cut
  // like a value, so "longdefault" at capacity 5 gives "long".
  const struct {
    const char* section;
    const char* key;
    const char* defaultValue;
    size_t capacity;
    const char* expected;
  } cases[] = {
      {"Settings", "Invite", "9", 260, "1"},
      {"SETTINGS", "invite", "9", 260, "1"},  // names ignore ASCII case
      {"Settings", "quoted", "", 260, "  two words  "},
      {"Settings", "single", "", 260, "x"},
      {"Settings", "half", "", 260, "\"open"},
      {"Settings", "empty", "dflt", 260, ""},  // present but empty is not absent
      {"Settings", "dup", "", 260, "first"},
      {"Settings", "\xc3\xfb\xd7\xd6", "", 260, "\xc2\xf3\xce\xd6"},
      {"Settings", "\xc3\xfb\xd7\xd6", "", 4, "\xc2\xf3"},  // 3 bytes allowed: one whole character
      {"Settings", "\xc3\xfb\xd7\xd6", "", 1, ""},
      {"Settings", "quoted", "", 5, "  tw"},
      {"Other", "Invite", "9", 260, "0"},
      {"Settings", "late", "none", 260, "none"},
      {"Settings", "; a comment", "none", 260, "none"},
      {"Settings", "absent", "dflt  ", 260, "dflt"},  // trailing blanks of a default go
      {"Settings", "absent", "longdefault", 5, "long"},
      {"Nowhere", "Invite", "2", 260, "2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store->Read(c.section, c.key, c.defaultValue, c.capacity), c.expected)
        << c.section << "/" << c.key << " capacity " << c.capacity;
  }
  // A file that does not exist reads as the default. The three-argument Read falls back on Read's
  // default capacity.
  EXPECT_EQ(OpenIniFile(dir.File("missing.ini"))->Read("Settings", "Invite", "2"), "2");
}

TEST(IniFile, ReadsAWholeSectionInOneGo) {
  TempDir dir;
  const std::string path = dir.File("section.ini");
  // ReadSection keeps entries in file order and keeps both "Bob" lines, where Read would return
  // only the first. It lists "noequals" with an empty value and skips the ";" line. Values come
  // back trimmed and unquoted. It stops at the next header, so the later "[me]" adds nothing.
  WriteBytes(path, "[Me]\r\nBob = 1 \r\nq=\"2\"\r\n; note=x\r\nnoequals\r\nBob=2\r\n[Other]\r\nAnn=1\r\n[me]\r\nlate=1\r\n");
  const auto store = OpenIniFile(path);
  const std::vector<std::pair<std::string, std::string>> want = {{"Bob", "1"}, {"q", "2"}, {"noequals", ""}, {"Bob", "2"}};
  EXPECT_EQ(store->ReadSection("ME"), want);  // the first section of the name, ASCII case aside
  // An unknown section and a missing file both give an empty list, not an error.
  EXPECT_TRUE(store->ReadSection("Nobody").empty());
  EXPECT_TRUE(OpenIniFile(dir.File("absent.ini"))->ReadSection("Me").empty());
}

TEST(IniFile, WritesInPlaceAndKeepsTheRest) {
  TempDir dir;
  const std::string path = dir.File("w.ini");
  // The leading comment line and the blank line between sections must both survive the writes
  // unchanged.
  WriteBytes(path, "; keep me\r\n[LobbyConfig]\r\nLastLobbyServer=1.2.3.4\r\n\r\n[Settings]\r\nINVITE=0\r\n");
  const auto store = OpenIniFile(path);
  // "settings" finds "[Settings]" and "Invite" finds "INVITE", and the value is replaced on that
  // same line.
  EXPECT_TRUE(store->Write("settings", "Invite", "1"));          // the key keeps its spelling
  EXPECT_TRUE(store->Write("LobbyConfig", "ddzLastRoom", "5"));  // added after the section's last key
  // A missing section is appended after one blank CRLF line, as the expected bytes show.
  EXPECT_TRUE(store->Write("gameSettings", "UseMask", "3"));     // a new section at the end
  EXPECT_EQ(ReadBytes(path),
            "; keep me\r\n[LobbyConfig]\r\nLastLobbyServer=1.2.3.4\r\nddzLastRoom=5\r\n\r\n[Settings]\r\nINVITE=1\r\n"
            "\r\n[gameSettings]\r\nUseMask=3\r\n");
  // The same store object reads back its own write.
  EXPECT_EQ(store->Read("Settings", "Invite", ""), "1");

  const std::string fresh = dir.File("new.ini");
  // A file that does not exist yet is created with the header first and no blank line before it.
  EXPECT_TRUE(OpenIniFile(fresh)->Write("Set", "QBI", "1"));
  EXPECT_EQ(ReadBytes(fresh), "[Set]\r\nQBI=1\r\n");
  // A missing folder makes the write fail; the store does not create folders.
  EXPECT_FALSE(OpenIniFile(dir.File("no-such-folder/x.ini"))->Write("Set", "QBI", "1"));
}

TEST(IniFile, RefusesEntriesThatWouldChangeTheLines) {
  TempDir dir;
  const std::string path = dir.File("x.ini");
  const auto store = OpenIniFile(path);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {
      {"Settings", "FirstSitPwd", "a\r\n[Evil]"}, {"Set]tings", "Key", "v"}, {"Settings", "K=ey", "v"},
      {"", "Key", "v"}, {"Settings", "", "v"}, {"Settings", " Key", "v"}, {"Settings", ";Key", "v"},
      {"Bad\nSection", "Key", "v"},
  };
  // Each refused entry could not be read back as written. A line break or "]" would break or end a
  // header, and "=" would split the key. A leading blank would be trimmed away, and a leading ";"
  // would turn the line into a comment.
  for (const auto& r : refused) {
    EXPECT_FALSE(store->Write(r.section, r.key, r.value)) << r.section << "/" << r.key;
  }
  // ReadBytes also gives "" for a missing file, so this checks that no refused write left anything
  // behind.
  EXPECT_EQ(ReadBytes(path), "");
}

TEST(ProfileNumbers, ReadLikeTheCLibrary) {
  const struct {
    const char* text;
    int32_t i32;
    int64_t i64;
  } cases[] = {
      {"7", 7, 7},
      {"  -5", -5, -5},
      {"+12abc", 12, 12},
      {"abc", 0, 0},
      {"", 0, 0},
      {"2147483648", 2147483647, 2147483648LL},
      {"-2147483649", -2147483647 - 1, -2147483649LL},
      {"-9223372036854775808", -2147483647 - 1, INT64_MIN},
      {"99999999999999999999", 2147483647, INT64_MAX},
  };
  // Both parsers skip leading blanks, take one optional sign and stop at the first non-digit, so
  // text without digits reads 0. Values out of range clamp: "2147483648" gives the int32 maximum
  // but fits ParseInt64, and twenty nines clamp each parser to its own maximum.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInt(c.text), c.i32) << c.text;
    EXPECT_EQ(ParseInt64(c.text), c.i64) << c.text;
  }
  // ParseFloat uses the same prefix rule: " -1.25x" reads -1.25 and "x" reads 0.
  EXPECT_DOUBLE_EQ(ParseFloat("0.5"), 0.5);
  EXPECT_DOUBLE_EQ(ParseFloat(" -1.25x"), -1.25);
  EXPECT_DOUBLE_EQ(ParseFloat("x"), 0.0);
}

}  // namespace
}  // namespace settings
