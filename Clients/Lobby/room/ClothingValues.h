// The values of a clothing set's settings file: whole numbers, and the lists of numbers
// that make points and rectangles.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace room {

// A whole-number setting (id, style_num, tablestyle_id, sit_count): optional blanks, an
// optional minus, decimal digits, optional blanks. Anything else, or a number outside
// int, gives nothing (the caller fails the set).
std::optional<int> ParseInteger(std::string_view value);

// True for the bytes that separate the numbers of a point or rectangle: ASCII blanks and
// ASCII punctuation. A minus sign is punctuation, so "12 -30" holds 12 and 30.
bool IsNumberSeparator(unsigned char c);

// The numbers of a point or rectangle value, in order. Nothing when a token between
// separators is not made of decimal digits only (a letter, a GBK byte) or does not fit
// in an int.
std::optional<std::vector<int>> ParseNumbers(std::string_view value);

}  // namespace room
