// Whitespace trims, comma lists and bounded copies over narrow (GBK) and UTF-16 text.
// Whitespace is the six C-locale characters 9..13 and 32, compared on the whole code
// unit, so GBK double-byte characters (all bytes >= 0x80) are never cut.
#pragma once

#include <cstddef>

namespace mavo {

template <typename Ch>
constexpr bool IsSpace(Ch c) {
  return c == Ch(' ') || (c >= Ch(9) && c <= Ch(13));
}

template <typename Ch>
size_t Length(const Ch* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Cuts trailing whitespace in place and returns the first non-whitespace character.
// Whitespace-only text is left as it is and the result points at its terminator.
template <typename Ch>
Ch* TrimBoth(Ch* s) {
  if (!s) return nullptr;
  Ch* first = s;
  while (IsSpace(*first)) ++first;
  if (!*first) return first;
  Ch* end = first + Length(first);
  while (end > first && IsSpace(end[-1])) --end;
  *end = Ch(0);
  return first;
}

// Cuts trailing whitespace in place and returns the last character kept; whitespace-only
// or empty text is emptied and the result is the text itself.
template <typename Ch>
Ch* TrimRight(Ch* s) {
  if (!s) return nullptr;
  Ch* end = s + Length(s);
  while (end > s && IsSpace(end[-1])) --end;
  if (end == s) {
    *s = Ch(0);
    return s;
  }
  *end = Ch(0);
  return end - 1;
}

template <typename Ch>
Ch* TrimLeft(Ch* s) {
  if (!s) return nullptr;
  while (IsSpace(*s)) ++s;
  return s;
}

template <typename Ch>
bool IsBlank(const Ch* s) {
  if (!s) return true;
  while (IsSpace(*s)) ++s;
  return *s == Ch(0);
}

// Splits "a, b,,c," in place into items; *count holds the capacity on entry and the number
// stored on return. Whitespace ends an item's text (and is skipped at its start), empty
// items between commas are kept, a trailing empty item is not, and items beyond the
// capacity are dropped while the text is still split to its end.
template <typename Ch>
void SplitList(Ch* s, Ch** items, int* count) {
  const int capacity = (items && count) ? *count : 0;
  int stored = 0;
  if (s && *s) {
    Ch* start = s;
    Ch* p = s;
    for (; *p; ++p) {
      if (IsSpace(*p)) {
        if (start == p) ++start;
        *p = Ch(0);
      } else if (*p == Ch(',')) {
        *p = Ch(0);
        if (stored < capacity) items[stored++] = start;
        start = p + 1;
      }
    }
    if (start < p && *start && stored < capacity) items[stored++] = start;
  }
  if (count) *count = stored;
}

// Copies src with its terminator when it fits in capacity characters and returns its
// length; otherwise leaves dst empty and returns 0.
template <typename Ch>
int CopyBounded(Ch* dst, const Ch* src, int capacity) {
  if (capacity <= 0 || !dst) return 0;
  if (!src) {
    dst[0] = Ch(0);
    return 0;
  }
  const size_t n = Length(src);
  if (n >= static_cast<size_t>(capacity)) {
    dst[0] = Ch(0);
    return 0;
  }
  for (size_t i = 0; i <= n; ++i) dst[i] = src[i];
  return static_cast<int>(n);
}

}  // namespace mavo
