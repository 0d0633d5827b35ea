/*
 * Parses the numeric settings of a clothing set. ParseInteger trims ASCII blanks and passes the
 * rest to Whole, which requires std::from_chars to consume every character. ParseNumbers splits a
 * value on separator bytes and runs Whole on each token of digits.
 */
#include "ClothingValues.h"

#include <charconv>

namespace room {

namespace {

// Matches space and the control characters tab through carriage return, with no dependence on the
// locale.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::optional<int> Whole(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Fails on a number outside int and on trailing characters; "12x" stops at x and gives nothing.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> ParseInteger(std::string_view value) {
  while (!value.empty() && IsBlank(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
  while (!value.empty() && IsBlank(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
  // from_chars takes a minus but no plus, and needs at least one digit after it.
  if (value.empty()) return std::nullopt;
  return Whole(value);
}

bool IsNumberSeparator(unsigned char c) {
  // The ranges are the ASCII punctuation around the digit and letter blocks. Bytes 0x80 and above
  // are not separators, so a GBK byte becomes part of a token and fails it.
  return IsBlank(c) || (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

std::optional<std::vector<int>> ParseNumbers(std::string_view value) {
  std::vector<int> numbers;
  size_t i = 0;
  while (i < value.size()) {
    if (IsNumberSeparator(static_cast<unsigned char>(value[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < value.size() && !IsNumberSeparator(static_cast<unsigned char>(value[end]))) ++end;
    const std::string_view token = value.substr(i, end - i);
    // Digits only: a minus is a separator, never a sign.
    if (token.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const std::optional<int> number = Whole(token);
    // After the digit check, only overflow can fail here, for example "99999999999".
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    i = end;
  }
  // A value made only of separators gives an empty list, which the point and rectangle parsers
  // then reject by count.
  return numbers;
}

}  // namespace room
