/*
 * Validates the text of the account dialogs and builds their error messages, treating all input as
 * GBK. GbkCharLength decides where characters start, and every scanning helper steps by it, so a
 * trail byte is never read as an ASCII character. The check sequences (CheckRegistration,
 * CheckNewNickname, CheckNewPassword, CheckSupplement) run shared helpers in a fixed order and
 * return the first problem with the control to focus, or nullopt. The forbidden words come from
 * ParseForbiddenWords and are passed in by the caller.
 */
#include "InputRules.h"

#include <cstdio>
#include <cstring>

namespace accounts {

namespace {

bool IsLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
uint8_t At(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The ASCII forbidden name characters, in the order of the messages (the underscore third).
const char kForbiddenAscii[] = "\",_&;`'/|*?~<>^()[]{}$ -";
// The one two-byte forbidden character: it is compared by bytes and appended after the ASCII
// characters in the message.
const char kFullWidthSpace[] = "\xA1\xA1";

// The two large user-defined areas of GBK (0xAAA1..0xAFFE, 0xF8A1..0xFEFE): no glyph a
// name could show. (0xA140..0xA7A0 is left to the blank rule, which names 0xA1 0x40.)
bool UserDefined(uint8_t lead, uint8_t trail) {
  // Trail bytes below 0xA1 in these rows do not count, so 0xAA 0x40 passes this test.
  if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1) return true;
  if (lead >= 0xF8 && lead <= 0xFE && trail >= 0xA1) return true;
  return false;
}

std::string AccountTooLong() {
  char text[96];
  // The number is printed from kAccountMax, so the message follows the constant.
  std::snprintf(text, sizeof text, "您输入的帐号太长,最长是%d个英文字符!", int(kAccountMax));
  return text;
}

std::string NicknameTooLong() {
  char text[128];
  std::snprintf(text, sizeof text, "您输入的昵称太长,昵称最长是%d个英文字符或%d个全角字符!", int(kNicknameMax),
                int(kNicknameMax / 2));
  return text;
}

std::optional<FormProblem> Problem(std::string message, int focus) { return FormProblem{std::move(message), focus}; }

// Steps shared by the registration's nickname and the nickname change.
std::optional<FormProblem> NameCharacterProblem(const std::string& text, bool nickname, bool withUnderscore,
                                                int focus) {
  // The order of CheckNameCharacters' tests decides the message: a name with both a full-width
  // form and a forbidden character reports the full-width one.
  switch (CheckNameCharacters(text)) {
    case kNameForbiddenCharacter: return Problem(ForbiddenCharacterMessage(nickname, withUnderscore), focus);
    case kNameOddCharacter:
      return Problem(nickname ? "您输入的昵称中含有不可见字符或怪字符,请去掉这些字符再试!"
                              : "您输入的帐号中含有不可见字符或怪字符,请去掉这些字符再试!",
                     focus);
    case kNameFullWidth:
      return Problem(nickname ? "您输入的昵称中含有全角字符,请去掉这些字符再试!"
                              : "您输入的帐号中含有全角字符,请去掉这些字符再试!",
                     focus);
    default: return std::nullopt;
  }
}

// Only one-byte characters fold ASCII case; a two-byte character whose trail byte happens to be a
// letter code must match exactly. So "Ab" matches "aB", but a different length never matches.
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    const size_t n = GbkCharLength(a, i);
    // Both strings must split into characters at the same places; a position that is two bytes in
    // one and one byte in the other is a mismatch.
    if (GbkCharLength(b, i) != n) return false;
    if (n == 1) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
      if (x != y) return false;
    } else if (a.compare(i, n, b, i, n) != 0) {
      return false;
    }
    i += n;
  }
  return true;
}

// A group of ASCII digits only (no sign, no blank), or -1.
int Digits(const std::string& text, size_t from, size_t count) {
  int value = 0;
  // The caller keeps from + count within text: CheckCitizenId checks the length of 18 first. At
  // most four digits are read, so value cannot overflow.
  for (size_t i = from; i < from + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

const char* const kSecurityQuestions[3] = {"一个特别有意义的日期", "您就读过的一所学校名称", "一串特别的数字"};

size_t GbkCharLength(const std::string& text, size_t i) {
  // A lead byte at the very end, or one followed by a non-trail byte, stands alone as one byte;
  // CheckNameCharacters then sees a one-byte character above 0x7E.
  if (i + 1 < text.size() && IsLead(At(text, i)) && IsTrail(At(text, i + 1))) return 2;
  return 1;
}

std::string CutGbk(const std::string& text, size_t maxBytes) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t n = GbkCharLength(text, end);
    // A character that would straddle maxBytes is dropped whole: with maxBytes 3 and two two-byte
    // characters, end stops at 2.
    if (end + n > maxBytes) break;
    end += n;
  }
  return text.substr(0, end);
}

std::string TrimText(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  // A blank byte at the end is always a whole character: trail bytes are 0x40 and above.
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool HasNoSpaces(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = GbkCharLength(text, i);
    // Below 33 covers the space and every control character; 0xA1 0x40 is the two-byte blank.
    if (n == 1 && At(text, i) < 33) return false;
    if (n == 2 && At(text, i) == 0xA1 && At(text, i + 1) == 0x40) return false;
    i += n;
  }
  return true;
}

ForbiddenWords ParseForbiddenWords(const std::string& fileText, size_t* dropped) {
  ForbiddenWords words;
  size_t bad = 0;
  size_t start = 0;
  while (start < fileText.size()) {
    size_t end = fileText.find('\n', start);
    if (end == std::string::npos) end = fileText.size();
    // Trimming also removes the CR before an LF, so CR LF files give the same words as LF files.
    const std::string line = TrimText(fileText.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    bool whole = true;
    for (size_t i = 0; i < line.size();) {
      const size_t n = GbkCharLength(line, i);
      // A lone byte of 0x80 or above is a lead byte without a valid trail. Such a word is dropped
      // and counted, not kept for matching.
      if (n == 1 && At(line, i) >= 0x80) whole = false;
      i += n;
    }
    if (whole) {
      words.push_back(line);
    } else {
      ++bad;
    }
  }
  if (dropped) *dropped = bad;
  return words;
}

bool ContainsForbiddenWord(const std::string& text, const ForbiddenWords& words) {
  // Matching starts only at character boundaries, so a word's bytes straddling two characters are
  // not found. A compare that runs past the end compares a shorter remainder, which cannot equal
  // the word. Empty words are skipped because they would match at every position.
  for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) {
    for (const std::string& word : words) {
      if (!word.empty() && text.compare(i, word.size(), word) == 0) return true;
    }
  }
  return false;
}

int CheckNameCharacters(const std::string& text) {
  // 1. Full-width forms: the lead byte 0xA3 only. A trail byte of 0xA3 belongs to an
  //    ordinary character (常 is 0xB3 0xA3).
  for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) {
    if (GbkCharLength(text, i) == 2 && At(text, i) == 0xA3) return kNameFullWidth;
  }
  // 2. Forbidden name characters, by characters.
  for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) {
    if (GbkCharLength(text, i) == 2) {
      if (text.compare(i, 2, kFullWidthSpace) == 0) return kNameForbiddenCharacter;
    } else if (text[i] != '\0' && std::strchr(kForbiddenAscii, text[i])) {
      return kNameForbiddenCharacter;
    }
  }
  // 3. Invisible or odd characters.
  for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) {
    const uint8_t b = At(text, i);
    if (GbkCharLength(text, i) == 1) {
      // This also catches DEL (0x7F) and high bytes that GbkCharLength left single.
      if (b < 0x20 || b > 0x7E) return kNameOddCharacter;
    } else if (UserDefined(b, At(text, i + 1))) {
      return kNameOddCharacter;
    }
  }
  return kNameOk;
}

bool CheckCitizenId(const std::string& text, int currentYear) {
  // Exactly 18 bytes; the birth date, characters 7..14 counted from 1, sits at offsets 6..13.
  if (text.size() != kCitizenIdLength) return false;
  const int year = Digits(text, 6, 4), month = Digits(text, 10, 2), day = Digits(text, 12, 2);
  if (year < 0 || month < 0 || day < 0) return false;
  // With currentYear Y, only birth years Y-100 through Y-1 pass.
  if (currentYear - year > 100 || year >= currentYear) return false;
  if (month == 0 || month > 12) return false;
  // Gregorian rule: divisible by 4, except centuries not divisible by 400, so a year divisible by
  // 100 but not 400 has a 28-day February.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month is already 1..12 here, so the index is in range.
  const int days = month == 2 && leap ? 29 : kDays[month - 1];
  // Day 0 is no date either, like month 0.
  return day >= 1 && day <= days;
}

bool IsWeakPassword(const std::string& text) {
  return text == "111111" || text == "666666" || text == "888888" || text == "123456";
}

int RatePassword(const std::string& text) {
  // Short or weak passwords score 0 before classes are counted: "123456" rates 0, while "123457"
  // rates 1.
  if (text.size() < 6 || IsWeakPassword(text)) return 0;
  bool lower = false, upper = false, digit = false, other = false;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') lower = true;
    else if (c >= 'A' && c <= 'Z') upper = true;
    else if (c >= '0' && c <= '9') digit = true;
    else other = true;
  }
  // For example, "abc123" has lower and digit, so it rates 2. Any byte outside the three ASCII
  // classes, including GBK bytes, counts as other.
  return int(lower) + int(upper) + int(digit) + int(other);
}

const char* PasswordLevelName(int level) {
  switch (level) {
    case 0: return "容易盗号";
    case 1: return "一般安全";
    case 2: return "比较安全";
    case 3: return "安全";
    default: return "非常安全";
  }
}

uint32_t PasswordLevelColour(int level) {
  // Levels 2 and above share green.
  if (level <= 0) return 0x0000FF;  // RGB(255, 0, 0)
  if (level == 1) return 0xFF00FF;  // RGB(255, 0, 255)
  return 0x008000;                  // RGB(0, 128, 0)
}

std::string ForbiddenCharacterMessage(bool nickname, bool withUnderscore) {
  std::string list;
  // Walks kForbiddenAscii in order and drops the underscore unless withUnderscore is set, giving
  // 23 or 24 ASCII characters followed by the full-width space.
  for (const char* c = kForbiddenAscii; *c; ++c) {
    if (*c == '_' && !withUnderscore) continue;
    list += *c;
  }
  list += kFullWidthSpace;
  return std::string(nickname ? "您输入的昵称中含有" : "您输入的帐号中含有") + list + "字符,请去掉这些字符再试!";
}

std::optional<FormProblem> CheckRegistration(RegistrationForm& f, const ForbiddenWords& words, int currentYear) {
  // The trimmed texts are written back into the form because they are what is sent.
  f.account = TrimText(f.account);
  f.nickname = TrimText(f.nickname);
  f.question = TrimText(f.question);
  f.answer = TrimText(f.answer);
  f.email = TrimText(f.email);
  f.realName = TrimText(f.realName);
  f.citizenId = TrimText(f.citizenId);
  // The passwords are taken as typed: the login sends them untrimmed.

  if (f.account.empty()) return Problem("帐号不能为空!", kRegAccount);
  // Limits count bytes: a two-byte character uses two of the 10 account bytes.
  if (f.account.size() > kAccountMax) return Problem(AccountTooLong(), kRegAccount);
  if (f.account.size() < kAccountMin) return Problem("您输入的帐号太短!", kRegAccount);
  // A leading underscore gets its own message before the general character test.
  if (f.account[0] == '_') return Problem("帐号的第一个字符不得为下划线", kRegAccount);
  // For the account, the space test runs before the character test, so an ASCII space gets the
  // space message here.
  if (!HasNoSpaces(f.account)) return Problem("帐号中含有空格,请把空格去掉再试!", kRegAccount);
  if (ContainsForbiddenWord(f.account, words)) return Problem("您输入的帐号不合法!", kRegAccount);
  if (auto p = NameCharacterProblem(f.account, false, false, kRegAccount)) return p;

  if (f.nickname.empty()) return Problem("请设定一个昵称!", kRegNickname);
  if (f.nickname.size() > kNicknameMax) return Problem(NicknameTooLong(), kRegNickname);
  if (ContainsForbiddenWord(f.nickname, words)) return Problem("您输入的昵称不合法!", kRegNickname);
  if (auto p = NameCharacterProblem(f.nickname, true, false, kRegNickname)) return p;
  // For the nickname, this comes after the character test: the ASCII space is a forbidden
  // character and control characters are odd, so here only the two-byte blank 0xA1 0x40 can still
  // fail.
  if (!HasNoSpaces(f.nickname)) return Problem("您输入的昵称中含有空格,请把空格去掉再试!", kRegNickname);

  if (f.password.empty()) return Problem("密码不能为空!", kRegPassword);
  // The weak-password test runs before the length tests.
  if (IsWeakPassword(f.password)) return Problem("您输入的密码容易盗号,请设定重新设定密码!", kRegPassword);
  if (f.password.size() > kPasswordMax) return Problem("您输入的密码太长!", kRegPassword);
  if (f.password.size() < kPasswordMin) return Problem("您输入的密码太短!", kRegPassword);
  if (f.confirmation != f.password) return Problem("你输入的密码和确认密码不一致!", kRegConfirm);
  // A password equal to the account apart from ASCII case is refused: account "Player1" with
  // password "player1" fails.
  if (SameIgnoringAsciiCase(f.password, f.account))
    return Problem("您输入的帐号和密码相同,请设定一个安全密码!", kRegPassword);

  if (f.question.size() > kQuestionMax) return Problem("对不起,您输入的密码提示问题太长!", kRegQuestion);
  if (f.answer.size() > kAnswerMax) return Problem("对不起,您输入的提示问题答案太长!", kRegAnswer);
  // The answer's length is tested before its emptiness, and the question may stay empty.
  if (f.answer.empty()) return Problem("请输入密码问题的答案!", kRegAnswer);
  if (f.email.size() > kEmailMax) return Problem("对不起,您输入的电子邮件太长!", kRegEmail);
  // A longer real name would not fit its field: refused with the same text.
  if (f.realName.size() < kRealNameMin || f.realName.size() > kRealNameMax)
    return Problem("真实姓名不准确!", kRegRealName);
  // Only exactly 18 bytes with a plausible date pass; shorter and longer numbers get the same
  // message.
  if (f.citizenId.size() < kCitizenIdLength || !CheckCitizenId(f.citizenId, currentYear))
    return Problem("身份证不准确!", kRegCitizenId);
  return std::nullopt;
}

std::optional<FormProblem> CheckNewNickname(std::string& nickname, const ForbiddenWords& words) {
  nickname = TrimText(nickname);
  if (nickname.empty()) return Problem("昵称在游戏中代表玩家名,不能为空!", kNicknameEdit);
  if (nickname.size() > kNicknameMax) return Problem(NicknameTooLong(), kNicknameEdit);
  if (ContainsForbiddenWord(nickname, words)) return Problem("您输入的昵称不合法!", kNicknameEdit);
  // The nickname change passes withUnderscore true, so its message also lists the underscore.
  if (auto p = NameCharacterProblem(nickname, true, true, kNicknameEdit)) return p;
  if (!HasNoSpaces(nickname)) return Problem("您输入的昵称中含有空格,请把空格去掉再试!", kNicknameEdit);
  return std::nullopt;
}

std::optional<FormProblem> CheckNewPassword(std::string& password, std::string& confirmation) {
  // Taken as typed, like the registration's (the login sends them untrimmed).
  if (password.empty()) return Problem("密码不能为空!", kNewPasswordEdit);
  if (password.size() > kPasswordMax) return Problem("您输入的密码太长!", kNewPasswordEdit);
  if (password.size() < kPasswordMin) return Problem("您输入的密码太短!", kNewPasswordEdit);
  if (confirmation != password) return Problem("你输入的密码和确认密码不一致!", kNewPasswordConfirm);
  return std::nullopt;
}

std::optional<FormProblem> CheckSupplement(std::string& question, std::string& answer, std::string& email) {
  question = TrimText(question);
  answer = TrimText(answer);
  email = TrimText(email);
  // Any of the three may be empty; only upper limits are checked, focusing the registration
  // dialog's control ids.
  if (question.size() > kQuestionMax) return Problem("对不起,你输入的密码提示问题太长!", kRegQuestion);
  if (answer.size() > kAnswerMax) return Problem("对不起,你输入的提示问题答案太长!", kRegAnswer);
  if (email.size() > kEmailMax) return Problem("对不起,你输入的电子邮件太长!", kRegEmail);
  return std::nullopt;
}

}  // namespace accounts
