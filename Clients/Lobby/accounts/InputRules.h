// The input rules of the account dialogs: registration (dialog 296), nickname change (256),
// password change (257) and supplementary information (353). Portable and pure: every
// check walks GBK text character by character (a trail byte is never taken for an ASCII
// character), every limit is counted in GBK bytes, and the texts are trimmed first. The
// check sequences return the first failure as the message to show and the control to
// focus. See docs/accounts.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accounts {

// The next character of GBK text at i: 2 bytes for a lead byte (0x81..0xFE) followed by a
// trail byte (0x40..0x7E, 0x80..0xFE), else 1.
size_t GbkCharLength(const std::string& text, size_t i);

// At most maxBytes bytes of text, cut between characters.
std::string CutGbk(const std::string& text, size_t maxBytes);

// Without leading and trailing ASCII white space (space, tab, CR, LF, VT, FF).
std::string TrimText(const std::string& text);

// False when a one-byte character is below 33 (space or control character) or a
// two-byte character is 0xA1 0x40.
bool HasNoSpaces(const std::string& text);

// The forbidden words (GBK), in the order of their file.
using ForbiddenWords = std::vector<std::string>;
// One word a line (CR LF or LF), blank lines and lines starting with "#" skipped, words
// trimmed. Malformed GBK words are dropped (counted in *dropped when given).
ForbiddenWords ParseForbiddenWords(const std::string& fileText, size_t* dropped = nullptr);
// True when a word occurs in text starting at a character boundary (a word is a whole run
// of characters, so a match that starts on one also ends on one); case-sensitive.
bool ContainsForbiddenWord(const std::string& text, const ForbiddenWords& words);

enum NameCheck : int {
  kNameOk = 0,
  kNameForbiddenCharacter = 1,
  kNameOddCharacter = 2,
  kNameFullWidth = 3,
};
// The first test that fails: a full-width form (a character whose LEAD byte is 0xA3), then
// a forbidden name character ("\",_&;`'/|*?~<>^()[]{}$ -" and the full-width space
// 0xA1 0xA1), then an odd character (a one-byte character outside 0x20..0x7E, a lead byte
// without its trail, or a two-byte character of the user-defined areas 0xAAA1..0xAFFE and
// 0xF8A1..0xFEFE).
int CheckNameCharacters(const std::string& text);

// An 18-character citizen number whose birth date (characters 7..14, ASCII digits only)
// is plausible for currentYear; the check character is not verified.
bool CheckCitizenId(const std::string& text, int currentYear);

// 0..4: shorter than 6 → 0; else the count of classes present (a-z, A-Z, 0-9, other);
// the four weak passwords → 0.
int RatePassword(const std::string& text);
bool IsWeakPassword(const std::string& text);
// The level's name for label 1263 and its colour (0x00BBGGRR as a COLORREF).
const char* PasswordLevelName(int level);
uint32_t PasswordLevelColour(int level);

// The forbidden-character messages: the account's and the registration nickname's list the
// 24 characters without the underscore, the nickname change's all 25.
std::string ForbiddenCharacterMessage(bool nickname, bool withUnderscore);

// The first failure of a check sequence.
struct FormProblem {
  std::string message;
  int focus = 0;  // the control id to focus
};

// Control ids of the registration dialog (296).
enum RegistrationControl : int {
  kRegAccount = 1146,
  kRegNickname = 1121,
  kRegPassword = 1001,
  kRegConfirm = 1002,
  kRegGender = 1107,
  kRegQuestion = 1259,
  kRegAnswer = 1192,
  kRegEmail = 1193,
  kRegRealName = 1290,
  kRegCitizenId = 1291,
  kRegStrength = 1263,
  kRegAgreement = 1258,
  kRegAgree = 1243,
};

// The limits of the wire fields, in GBK bytes.
constexpr size_t kAccountMax = 10;
constexpr size_t kAccountMin = 2;
constexpr size_t kNicknameMax = 10;
constexpr size_t kPasswordMax = 20;
constexpr size_t kPasswordMin = 6;
constexpr size_t kQuestionMax = 255;
constexpr size_t kAnswerMax = 255;
constexpr size_t kEmailMax = 50;
constexpr size_t kRealNameMin = 2;
constexpr size_t kRealNameMax = 13;  // the request's field holds 13 bytes
constexpr size_t kCitizenIdLength = 18;

// The three security questions of combo 1259, in order.
extern const char* const kSecurityQuestions[3];

struct RegistrationForm {
  std::string account, nickname, password, confirmation;
  std::string question, answer, email, realName, citizenId;
};
// Trims every text of form in place (the trimmed texts are what is sent), then runs the
// 24 checks in order.
std::optional<FormProblem> CheckRegistration(RegistrationForm& form, const ForbiddenWords& words, int currentYear);

// Nickname change (dialog 256): the new nickname, trimmed in place; focus 1005.
constexpr int kNicknameEdit = 1005;
std::optional<FormProblem> CheckNewNickname(std::string& nickname, const ForbiddenWords& words);

// Password change (dialog 257): new password 1050 and confirmation 1051, trimmed in place.
constexpr int kNewPasswordEdit = 1050;
constexpr int kNewPasswordConfirm = 1051;
std::optional<FormProblem> CheckNewPassword(std::string& password, std::string& confirmation);

// Supplementary information (dialog 353): question, answer 1192 and e-mail 1193, trimmed in
// place; empty values are allowed.
std::optional<FormProblem> CheckSupplement(std::string& question, std::string& answer, std::string& email);

}  // namespace accounts
