/*
 * Implements ProfileStore over a text INI file that is read again on every call. Lines are
 * classified as section headers, entries or other, and Find locates the first matching section and
 * key. Names match with ASCII case folding, while GBK double-byte characters must match exactly.
 * Reads strip a matching quote pair and cut the value to a capacity without splitting a
 * double-byte character. Write edits the line list and rewrites the whole file with CRLF line
 * ends; free helpers validate writable entries and parse integers with saturation.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "ProfileStore.h"

namespace settings {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool IsLeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  // This is the GBK lead byte range; such a byte and the byte after it form one character.
  return b >= 0x81 && b <= 0xFE;
}

std::string Trim(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// ASCII letters compared without case; the trail byte of a GBK character is compared
// exactly, so two different Chinese names never fold together.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // A lead byte in the last position has no partner, so it is compared as a single byte.
    if (IsLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string StripQuotes(const std::string& v) {
  // Only a matching pair is removed: "'x'" gives x, while "'x\"" stays as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// The file as lines, without their line ends; a missing file has none.
bool LoadLines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The whole file is read in binary, so line ends are seen as written.
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    // Both CRLF and LF line ends are accepted, and a final line end adds no empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

enum class LineKind { kOther, kSection, kEntry };

// What a line is; for a section its name, for an entry its key and raw value.
LineKind Classify(const std::string& line, std::string* name, std::string* value) {
  const std::string t = Trim(line);
  // Blank lines and lines starting with ';' are neither sections nor entries.
  if (t.empty() || t[0] == ';') return LineKind::kOther;
  if (t[0] == '[') {
    // A header without ']' takes the rest of the line as its name.
    const size_t close = t.find(']');
    *name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return LineKind::kSection;
  }
  // A line with no '=' is an entry whose whole text is the key and whose value is empty.
  const size_t eq = t.find('=');
  *name = Trim(t.substr(0, eq));
  *value = eq == std::string::npos ? std::string() : Trim(t.substr(eq + 1));
  return LineKind::kEntry;
}

// Where a key's line is, or where a new one goes, in the lines of a file.
struct Place {
  bool sectionFound = false;
  bool keyFound = false;
  size_t line = 0;  // the key's line, or the line to insert before
};

Place Find(const std::vector<std::string>& lines, const std::string& section, const std::string& key,
           std::string* value) {
  // p.line starts just after the matching header and moves past each entry. A missing key is
  // therefore placed after the section's last entry, before any blank or comment lines that follow
  // it.
  Place p;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name, v;
    const LineKind kind = Classify(lines[i], &name, &v);
    if (kind == LineKind::kSection) {
      if (inside) break;  // only the first section of that name counts
      inside = SameName(name, section);
      if (inside) {
        p.sectionFound = true;
        p.line = i + 1;
      }
    } else if (inside && kind == LineKind::kEntry) {
      if (SameName(name, key)) {
        p.keyFound = true;
        p.line = i;
        if (value) *value = v;
        return p;
      }
      p.line = i + 1;  // after the section's last entry
    }
  }
  return p;
}

class IniFile : public ProfileStore {
 public:
  explicit IniFile(std::string path) : path_(std::move(path)) {}

  std::string Read(const std::string& section, const std::string& key, const std::string& defaultValue,
                   size_t capacity) const override {
    std::vector<std::string> lines;
    std::string value;
    // A missing file or a missing key falls back to the default.
    if (LoadLines(path_, &lines) && Find(lines, section, key, &value).keyFound) {
      return CutToCapacity(StripQuotes(value), capacity);
    }
    std::string d = defaultValue;
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.pop_back();
    return CutToCapacity(d, capacity);
  }

  std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const override {
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> lines;
    if (!LoadLines(path_, &lines)) return entries;
    bool inside = false;
    for (const std::string& line : lines) {
      std::string name, value;
      const LineKind kind = Classify(line, &name, &value);
      if (kind == LineKind::kSection) {
        if (inside) break;  // only the first section of that name counts
        inside = SameName(name, section);
      } else if (inside && kind == LineKind::kEntry && !name.empty()) {
        // A capacity of 260 keeps at most 259 bytes of each value.
        entries.emplace_back(name, CutToCapacity(StripQuotes(value), 260));
      }
    }
    return entries;
  }

  bool Write(const std::string& section, const std::string& key, const std::string& value) override {
    if (!IsWritableEntry(section, key, value)) return false;
    std::vector<std::string> lines;
    // A file that cannot be read is treated as empty, so Write then creates it.
    LoadLines(path_, &lines);
    const Place p = Find(lines, section, key, nullptr);
    if (p.keyFound) {
      std::string name, old;
      Classify(lines[p.line], &name, &old);
      lines[p.line] = name + "=" + value;  // the key keeps its spelling in the file
    } else if (p.sectionFound) {
      // The new entry is inserted after the section's last entry.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(p.line), key + "=" + value);
    } else {
      while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
      // Trailing blank lines are dropped, and one empty line separates the new section from the
      // text above it.
      if (!lines.empty()) lines.emplace_back();
      lines.push_back("[" + section + "]");
      lines.push_back(key + "=" + value);
    }
    std::string all;
    // Every line, the last one included, ends with CRLF.
    for (const std::string& line : lines) all += line + "\r\n";
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(all.data(), static_cast<std::streamsize>(all.size()));
    out.close();
    // The result reflects both the write and the close.
    return !out.fail();
  }

 private:
  std::string path_;
};

// Skips leading white space, takes an optional sign, then reads digits up to the first non-digit;
// no digits give 0, and out-of-range values saturate.
template <class T>
T ParseInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a negative number, whose range holds the minimum.
  T value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const T digit = static_cast<T>(text[i] - '0');
    // value * 10 - digit must stay at or above min. For int32 at -214748364 with digit 9, the
    // bound (min + 9) / 10 is -214748363, so the value saturates.
    if (value < (std::numeric_limits<T>::min() + digit) / 10) {
      saturated = true;
      break;
    }
    value = static_cast<T>(value * 10 - digit);
  }
  if (saturated) return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  if (negative) return value;
  // The magnitude of min cannot be negated: for int32, "2147483648" accumulates to min and returns
  // max.
  return value == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : static_cast<T>(-value);
}

}  // namespace

std::unique_ptr<ProfileStore> OpenIniFile(const std::string& path) { return std::make_unique<IniFile>(path); }

bool IsWritableEntry(const std::string& section, const std::string& key, const std::string& value) {
  auto breaks = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
  if (section.empty() || key.empty() || breaks(section) || breaks(key) || breaks(value)) return false;
  // A ']' would end the header early, an '=' would split the key, and line breaks would start new
  // lines.
  if (section.find(']') != std::string::npos || key.find('=') != std::string::npos) return false;
  // Surrounding white space would be trimmed away on reading, and a key starting with ';' or '['
  // would read back as a comment or a section.
  return Trim(section) == section && Trim(key) == key && key[0] != ';' && key[0] != '[';
}

std::string CutToCapacity(const std::string& text, size_t capacity) {
  // The capacity counts a terminator: capacity 4 keeps at most 3 bytes, and capacities 0 and 1
  // keep none.
  const size_t limit = capacity == 0 ? 0 : capacity - 1;
  size_t n = 0;
  while (n < text.size()) {
    const size_t width = IsLeadByte(text[n]) ? 2 : 1;
    // A two-byte character that would cross the limit is left out, as is a lead byte with no trail
    // byte at the end. Capacity 4 with "ab" and one two-byte character gives "ab".
    if (n + width > text.size() || n + width > limit) break;
    n += width;
  }
  return text.substr(0, n);
}

int32_t ParseInt(const std::string& text) { return ParseInteger<int32_t>(text); }
int64_t ParseInt64(const std::string& text) { return ParseInteger<int64_t>(text); }

double ParseFloat(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // Text with no number at its start gives 0.0.
  return end == begin ? 0.0 : v;
}

}  // namespace settings
