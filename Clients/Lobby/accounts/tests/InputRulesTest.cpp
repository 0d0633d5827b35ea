// The account dialogs' input rules: GBK walked by characters, limits in bytes, the check
// sequences' first failures. Narrow literals here are GBK (the build's execution charset).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "InputRules.h"

#include "BuildPaths.h"  // ACCOUNTS_DATA: the shipped data files

namespace accounts {
namespace {

// HasNoSpaces walks whole GBK characters, so a blank or tab byte counts only where a character
// starts. The expectations also make the two-byte character 0xA1 0x40 count as a blank. The same
// two bytes after a lead byte are instead a trail byte followed by an ASCII "@".
TEST(GbkWalk, NoSpacesLooksAtWholeCharacters) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"abc", true},
      {"a b", false},
      {"a\tb", false},
      {"\x81\x40", true},          // a character whose trail byte is 0x40
      {"\xA1\x40", false},         // the pair 0xA1 0x40 as a character
      {"\x81\xA1\x40", true},      // 0xA1 is a trail byte here, 0x40 the next ASCII "@"
      {"\xB3\xA3", true},          // 常
      {"\x81", true},              // a lone lead byte is no blank (it is odd, see below)
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(HasNoSpaces(c.text), c.ok) << c.text;
}

// Only ASCII blanks (space, tab, CR, LF) are stripped, and only at the ends. A two-byte character
// at either end stays whole, an all-blank text becomes empty and inner blanks stay.
TEST(GbkWalk, TrimTakesAsciiBlanksAtBothEnds) {
  EXPECT_EQ(TrimText("  abc \t\r\n"), "abc");
  EXPECT_EQ(TrimText(" \xC2\xF3\xCE\xD6 "), "\xC2\xF3\xCE\xD6");
  EXPECT_EQ(TrimText("   "), "");
  EXPECT_EQ(TrimText("a b"), "a b");
}

// Each text gets one code, and the mixed cases pin the ranking: a full-width character is reported
// before a forbidden one, and a forbidden one before an odd one. Full-width here means lead byte
// 0xA3 only, so neither the full-width space nor 常 counts as full-width.
TEST(NameCharacters, FirstFailingTestDecides) {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"player1", kNameOk},
      {"玩家", kNameOk},
      {"常客", kNameOk},              // 常 has the trail byte 0xA3: not full-width
      {"\x81\x5f\x81\x40", kNameOk},   // trail bytes equal to "_" and "@" are no characters
      {"\x81\x7c", kNameOk},           // ... nor "|"
      {"ＡＢ", kNameFullWidth},        // lead byte 0xA3
      {"a＿b", kNameFullWidth},        // full-width before forbidden
      {"a_b", kNameForbiddenCharacter},
      {"a b", kNameForbiddenCharacter},
      {"a-b", kNameForbiddenCharacter},
      {"a\xA1\xA1" "b", kNameForbiddenCharacter},  // the full-width space
      {"x$", kNameForbiddenCharacter},
      {"a\tb", kNameOddCharacter},
      {"ab\x81", kNameOddCharacter},   // a lead byte without its trail
      {"a\x80", kNameOddCharacter},
      {"\xAA\xA1", kNameOddCharacter}, // user-defined area
      {"_\t", kNameForbiddenCharacter},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckNameCharacters(c.text), c.code) << c.text;
}

TEST(ForbiddenWords, MatchOnlyAtCharacterBoundaries) {
  // Starting at 99 shows the parser assigns the count: a count added to the old value would give
  // 100, not 1.
  size_t dropped = 99;
  // The input mixes CRLF and LF endings, a comment line, an empty line and blanks around a word.
  // Only the three real words survive, trimmed and in file order, while the lone lead byte is
  // dropped and counted.
  const ForbiddenWords words =
      ParseForbiddenWords("# comment\r\nadmin\r\n\r\n  客服  \n\xA3\xA1\n\xC4\n", &dropped);
  ASSERT_EQ(words, (ForbiddenWords{"admin", "客服", "\xA3\xA1"}));
  EXPECT_EQ(dropped, 1u);  // the lone lead byte
  // A match must start on a character boundary of the searched text, so the same bytes across a
  // lead/trail seam do not count. Matching is byte-exact, so letter case matters, and the empty
  // text matches nothing.
  const struct {
    const char* text;
    bool found;
  } cases[] = {
      {"myadmin1", true},        // inside a longer word
      {"Admin", false},          // case-sensitive
      {"找客服啊", true},
      {"\xBF\xCD\xB7\xFE", true},            // 客服 itself
      {"\x81\x40\xBF\xCD\xB7\xFE", true},     // behind a whole character
      {"\x81\xBF\xCD\xB7\xFE\x40", false},     // its bytes straddling three characters
      // "\xA3\xA1" straddling two characters: 0xB3 0xA3 (常) then 0xA1 0xA1 — the bytes
      // A3 A1 occur at a trail/lead seam only.
      {"\xB3\xA3\xA1\xA1", false},
      {"\xA3\xA1", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ContainsForbiddenWord(c.text, words), c.found) << c.text;
}

// Binary mode lets CRLF endings and GBK bytes reach the parser unchanged. Two hundred words with
// none dropped means no entry of the list was refused. The probes check one Chinese hit, one ASCII
// hit and two near misses.
TEST(ForbiddenWords, TheShippedListHasTwoHundredWords) {
  std::ifstream in(std::string(ACCOUNTS_DATA) + "/forbidden.txt", std::ios::binary);
  ASSERT_TRUE(in) << ACCOUNTS_DATA;
  std::stringstream text;
  text << in.rdbuf();
  size_t dropped = 0;
  const ForbiddenWords words = ParseForbiddenWords(text.str(), &dropped);
  EXPECT_EQ(words.size(), 200u);
  EXPECT_EQ(dropped, 0u);
  EXPECT_TRUE(ContainsForbiddenWord("我是麦沃客服", words));
  EXPECT_TRUE(ContainsForbiddenWord("Qorvix88", words));
  EXPECT_FALSE(ContainsForbiddenWord("常胜将军", words));
  EXPECT_FALSE(ContainsForbiddenWord("demo", words));
}

// The current year is a parameter, fixed here at 2026 instead of the clock. The text must be 18
// characters, with characters 7 to 14 a YYYYMMDD date checked against the Gregorian calendar. Age
// by year difference runs from 1 to 100 inclusive: 2026−2025 = 1 passes, 2026−1926 = 100 passes,
// 101 fails. A final X is accepted and the check character is not computed. A blank or a sign
// inside the date fails.
TEST(CitizenId, BirthDateMustBePlausible) {
  const int year = 2026;
  const struct {
    const char* id;
    bool ok;
  } cases[] = {
      {"110101199003071234", true},
      {"11010119900307123X", true},
      {"110101199003071230", true},   // a wrong check character is not verified
      {"110101202601011234", false},  // born in the current year
      {"110101202501011234", true},
      {"110101192601011234", true},   // exactly 100 years
      {"110101192501011234", false},  // 101
      {"110101200002291234", true},   // 2000 is a leap year
      {"110101190002291234", false},  // 1900 is not (and too old anyway)
      {"110101199602291234", true},
      {"110101199702291234", false},
      {"110101199004311234", false},  // April has 30
      {"110101199013011234", false},
      {"110101199000011234", false},
      {"110101199001321234", false},
      {"110101199001001234", false},  // day 0
      {"1101011990030712", false},    // too short
      {"1101011990030712345", false},
      {"110101 99003071234", false},  // a blank in the year
      {"110101+99003071234", false},
      {"1101011990-3071234", false},
      {"11010119900 071234", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckCitizenId(c.id, year), c.ok) << c.id;
  // 29 February 1900 against 2000 (an allowed age then): refused for the calendar alone.
  EXPECT_FALSE(CheckCitizenId("110101190002291234", 1999));
  EXPECT_TRUE(CheckCitizenId("110101190002281234", 1999));
}

// Levels run 0 to 4. Under six bytes is 0 whatever the mix ("aB3!x" has all four kinds), and the
// listed six-digit passwords are 0 though their length would give 1. Otherwise the level counts
// the kinds present: lower, upper, digit, other ("Abc123" has three). Length is in bytes, so three
// Chinese characters make six bytes of "other", level 1.
TEST(PasswordRating, LevelsNamesAndColours) {
  const struct {
    const char* password;
    int level;
    const char* name;
  } cases[] = {
      {"abcdefgh", 1, "一般安全"},
      {"aB3!xyz", 4, "非常安全"},
      {"123456", 0, "容易盗号"},
      {"111111", 0, "容易盗号"},
      {"666666", 0, "容易盗号"},
      {"888888", 0, "容易盗号"},
      {"aB3!x", 0, "容易盗号"},   // five characters
      {"1234567", 1, "一般安全"},
      {"abc123", 2, "比较安全"},
      {"Abc123", 3, "安全"},
      {"常常常", 1, "一般安全"},  // six bytes of "other"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RatePassword(c.password), c.level) << c.password;
    EXPECT_STREQ(PasswordLevelName(RatePassword(c.password)), c.name) << c.password;
  }
  // Only levels 0, 1, 2 and 4 are pinned here, and 2 and 4 share one colour value.
  EXPECT_EQ(PasswordLevelColour(0), 0x0000FFu);
  EXPECT_EQ(PasswordLevelColour(1), 0xFF00FFu);
  EXPECT_EQ(PasswordLevelColour(2), 0x008000u);
  EXPECT_EQ(PasswordLevelColour(4), 0x008000u);
}

// This form passes every check, so each case below changes one thing and the refusal comes from
// that change alone.
RegistrationForm GoodForm() {
  RegistrationForm f;
  f.account = "newbie";
  f.nickname = "新手";
  f.password = "Secret99";
  f.confirmation = "Secret99";
  f.question = kSecurityQuestions[0];
  f.answer = "1999-09-09";
  f.email = "newbie@example.com";
  f.realName = "张三";
  f.citizenId = "110101199003071234";
  return f;
}

// Each field's problems share one focus number. Byte limits show in the pairs: six Chinese
// characters are 12 bytes, over the account's 10, while five pass. A 21-byte password fails where
// 20 passes. A 256-byte question or answer fails, as does a 51-byte e-mail, and a 14-byte real
// name fails where 13 passes.
TEST(Registration, EveryCheckInOrder) {
  const ForbiddenWords words = {"admin", "客服"};
  const std::string accountChars = ForbiddenCharacterMessage(false, false);
  const std::string nickChars = ForbiddenCharacterMessage(true, false);
  const struct {
    const char* name;
    void (*edit)(RegistrationForm&);
    const char* message;  // null: the forbidden-character message of the field
    int focus;
  } cases[] = {
      {"empty account", [](RegistrationForm& f) { f.account = "   "; }, "帐号不能为空!", 1146},
      {"six Chinese characters", [](RegistrationForm& f) { f.account = "一二三四五六"; },
       "您输入的帐号太长,最长是10个英文字符!", 1146},
      {"one letter", [](RegistrationForm& f) { f.account = "a"; }, "您输入的帐号太短!", 1146},
      {"leading underscore", [](RegistrationForm& f) { f.account = "_abc"; }, "帐号的第一个字符不得为下划线", 1146},
      {"blank inside", [](RegistrationForm& f) { f.account = "ab cd"; }, "帐号中含有空格,请把空格去掉再试!", 1146},
      {"forbidden word", [](RegistrationForm& f) { f.account = "xadminx"; }, "您输入的帐号不合法!", 1146},
      {"underscore inside", [](RegistrationForm& f) { f.account = "ab_cd"; }, nullptr, 1146},
      {"odd character", [](RegistrationForm& f) { f.account = "ab\x80"; },
       "您输入的帐号中含有不可见字符或怪字符,请去掉这些字符再试!", 1146},
      {"full-width", [](RegistrationForm& f) { f.account = "ＡＢ"; },
       "您输入的帐号中含有全角字符,请去掉这些字符再试!", 1146},
      {"empty nickname", [](RegistrationForm& f) { f.nickname = ""; }, "请设定一个昵称!", 1121},
      {"long nickname", [](RegistrationForm& f) { f.nickname = "abcdefghijk"; },
       "您输入的昵称太长,昵称最长是10个英文字符或5个全角字符!", 1121},
      {"nickname word", [](RegistrationForm& f) { f.nickname = "找客服"; }, "您输入的昵称不合法!", 1121},
      {"nickname character", [](RegistrationForm& f) { f.nickname = "a|b"; }, nullptr, 1121},
      {"nickname full-width", [](RegistrationForm& f) { f.nickname = "ａ"; },
       "您输入的昵称中含有全角字符,请去掉这些字符再试!", 1121},
      {"nickname blank", [](RegistrationForm& f) { f.nickname = "a\xA1\x40" "b"; },
       "您输入的昵称中含有空格,请把空格去掉再试!", 1121},
      {"empty password", [](RegistrationForm& f) { f.password = ""; }, "密码不能为空!", 1001},
      {"weak password", [](RegistrationForm& f) { f.password = f.confirmation = "123456"; },
       "您输入的密码容易盗号,请设定重新设定密码!", 1001},
      {"long password", [](RegistrationForm& f) { f.password = "abcdefghij1234567890x"; }, "您输入的密码太长!", 1001},
      {"short password", [](RegistrationForm& f) { f.password = "ab1"; }, "您输入的密码太短!", 1001},
      {"confirmation", [](RegistrationForm& f) { f.confirmation = "Secret98"; }, "你输入的密码和确认密码不一致!", 1002},
      {"password is the account", [](RegistrationForm& f) { f.account = "Secret99"; f.password = f.confirmation = "sECRET99"; },
       "您输入的帐号和密码相同,请设定一个安全密码!", 1001},
      {"long question", [](RegistrationForm& f) { f.question.assign(256, 'q'); }, "对不起,您输入的密码提示问题太长!", 1259},
      {"long answer", [](RegistrationForm& f) { f.answer.assign(256, 'a'); }, "对不起,您输入的提示问题答案太长!", 1192},
      {"empty answer", [](RegistrationForm& f) { f.answer = " "; }, "请输入密码问题的答案!", 1192},
      {"long e-mail", [](RegistrationForm& f) { f.email.assign(51, 'e'); }, "对不起,您输入的电子邮件太长!", 1193},
      {"short real name", [](RegistrationForm& f) { f.realName = "z"; }, "真实姓名不准确!", 1290},
      {"long real name", [](RegistrationForm& f) { f.realName = "一二三四五六七"; }, "真实姓名不准确!", 1290},
      {"short citizen id", [](RegistrationForm& f) { f.citizenId = "11010119900307"; }, "身份证不准确!", 1291},
      {"born this year", [](RegistrationForm& f) { f.citizenId = "110101202603071234"; }, "身份证不准确!", 1291},
  };
  for (const auto& c : cases) {
    RegistrationForm f = GoodForm();
    c.edit(f);
    // The year 2026 is what makes "born this year" fail. The account/password case shows that
    // comparison ignores letter case, and the long-password case shows length is checked before
    // the confirmation.
    const std::optional<FormProblem> p = CheckRegistration(f, words, 2026);
    ASSERT_TRUE(p) << c.name;
    // A null message stands for the field's forbidden-character text: focus 1146 gets the account
    // variant, and every other null case is a nickname.
    const std::string expected = c.message ? c.message : c.focus == 1146 ? accountChars : nickChars;
    EXPECT_EQ(p->message, expected) << c.name;
    EXPECT_EQ(p->focus, c.focus) << c.name;
  }
}

// The last part shows CheckRegistration trims the form's fields in place on a form it accepts:
// blanks around the account and the tab before the answer are gone afterwards.
TEST(Registration, AcceptedFormsAreTrimmed) {
  const struct {
    const char* name;
    void (*edit)(RegistrationForm&);
  } cases[] = {
      {"as it is", [](RegistrationForm&) {}},
      {"five Chinese characters", [](RegistrationForm& f) { f.account = "一二三四五"; }},
      {"blanks around the account", [](RegistrationForm& f) { f.account = " newbie "; }},
      {"a trail byte like _ and @", [](RegistrationForm& f) { f.account = "\x81\x5f\x81\x40"; }},
      {"常 in the nickname", [](RegistrationForm& f) { f.nickname = "常胜"; }},
      {"ten-byte nickname", [](RegistrationForm& f) { f.nickname = "一二三四五"; }},
      {"20-byte password", [](RegistrationForm& f) { f.password = f.confirmation = "abcdefghij1234567890"; }},
      {"empty e-mail", [](RegistrationForm& f) { f.email.clear(); }},
      {"13-byte real name", [](RegistrationForm& f) { f.realName = "abcdefghijklm"; }},
  };
  for (const auto& c : cases) {
    RegistrationForm f = GoodForm();
    c.edit(f);
    const std::optional<FormProblem> p = CheckRegistration(f, {"admin"}, 2026);
    EXPECT_FALSE(p) << c.name << ": " << (p ? p->message : "");
  }
  RegistrationForm f = GoodForm();
  f.account = " newbie ";
  f.answer = "\tanswer ";
  // ASSERT here because the trimmed fields below are only meaningful if an empty word list lets
  // this form pass.
  ASSERT_FALSE(CheckRegistration(f, {}, 2026));
  EXPECT_EQ(f.account, "newbie");
  EXPECT_EQ(f.answer, "answer");
}

// The separate dialogs' checks have their own focus numbers; every nickname problem uses 1005.
TEST(AccountDialogs, NicknamePasswordAndSupplementChecks) {
  const ForbiddenWords words = {"admin"};
  const struct {
    std::string nickname;
    const char* message;  // null: accepted
  } nicknames[] = {
      {"", "昵称在游戏中代表玩家名,不能为空!"},
      {"   ", "昵称在游戏中代表玩家名,不能为空!"},
      {"一二三四五六", "您输入的昵称太长,昵称最长是10个英文字符或5个全角字符!"},
      {"iamadmin", "您输入的昵称不合法!"},
      {"a_b", nullptr},  // replaced below by the message with the underscore
      {"ａ", "您输入的昵称中含有全角字符,请去掉这些字符再试!"},
      {"a\x7f", "您输入的昵称中含有不可见字符或怪字符,请去掉这些字符再试!"},
      {"a\xA1\x40", "您输入的昵称中含有空格,请把空格去掉再试!"},
      {" 一二三四五 ", nullptr},
  };
  // The case is a mutable copy so CheckNewNickname can trim its nickname in place; the accepted
  // case relies on that when it compares with the trimmed text.
  for (auto c : nicknames) {
    std::optional<FormProblem> p = CheckNewNickname(c.nickname, words);
    if (c.nickname == "a_b") {
      ASSERT_TRUE(p);
      EXPECT_EQ(p->message, ForbiddenCharacterMessage(true, true));
      // With the second argument true, the forbidden-character message names the underscore; the
      // check after this loop shows that with both false it does not.
      EXPECT_NE(p->message.find('_'), std::string::npos);
      continue;
    }
    if (!c.message) {
      EXPECT_FALSE(p) << c.nickname;
      EXPECT_EQ(c.nickname, "一二三四五");
      continue;
    }
    ASSERT_TRUE(p) << c.nickname;
    EXPECT_EQ(p->message, c.message);
    EXPECT_EQ(p->focus, 1005);
  }
  EXPECT_EQ(ForbiddenCharacterMessage(false, false).find('_'), std::string::npos);

  // Unlike registration, this dialog has no weak-password check, so "123456" passes. Password
  // problems use focus 1050 and a mismatch 1051.
  const struct {
    std::string password, confirmation;
    const char* message;
    int focus;
  } passwords[] = {
      {"", "", "密码不能为空!", 1050},
      {"abcdefghij1234567890x", "", "您输入的密码太长!", 1050},
      {"abc", "abc", "您输入的密码太短!", 1050},
      {"abcdef", "abcdeg", "你输入的密码和确认密码不一致!", 1051},
      {"123456", "123456", nullptr, 0},  // no weak-password check here
  };
  for (auto c : passwords) {
    const std::optional<FormProblem> p = CheckNewPassword(c.password, c.confirmation);
    if (!c.message) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p) << c.message;
    EXPECT_EQ(p->message, c.message);
    EXPECT_EQ(p->focus, c.focus);
  }

  std::string question = kSecurityQuestions[1], answer, email;
  // An empty answer and an empty e-mail pass here. The long answer gets this dialog's own wording,
  // and a 51-byte e-mail fails with registration's focus number.
  EXPECT_FALSE(CheckSupplement(question, answer, email));  // empty values are allowed
  answer.assign(256, 'a');
  ASSERT_TRUE(CheckSupplement(question, answer, email));
  EXPECT_EQ(CheckSupplement(question, answer, email)->message, "对不起,你输入的提示问题答案太长!");
  answer = "x";
  email.assign(51, 'e');
  EXPECT_EQ(CheckSupplement(question, answer, email)->focus, 1193);
}

}  // namespace
}  // namespace accounts
