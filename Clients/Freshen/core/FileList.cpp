/*
 * Reads the server's file list and compares each entry with the installed file through a callback
 * from the caller. SplitListLines returns views into the caller's text, so that text must outlive
 * them. ParseListLine reads fields through NextField and ParseNumber. CompareList drives both and
 * decides which entries are outdated.
 */
#include "FileList.h"

#include "Names.h"

namespace freshen {
namespace {

// Plain decimal digits only: no sign, no space, at least one digit, at most 2^32 - 1.
bool ParseNumber(std::string_view field, uint32_t* value) {
  if (field.empty()) return false;
  uint64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so the value stops before it could overflow 64 bits: "4294967296"
    // fails at its last digit.
    if (v > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

// The next field at or after *pos, skipping a run of commas; empty when none is left.
std::string_view NextField(std::string_view line, size_t* pos) {
  // Leading commas are skipped too, so ",,5" reads as "5"; a line of only commas gives an empty
  // field.
  size_t begin = line.find_first_not_of(',', *pos);
  if (begin == std::string_view::npos) {
    *pos = line.size();
    return {};
  }
  size_t end = line.find(',', begin);
  if (end == std::string_view::npos) end = line.size();
  *pos = end;
  return line.substr(begin, end - begin);
}

}  // namespace

LineKind ParseListLine(std::string_view line, ListEntry* entry) {
  size_t pos = 0;
  std::string_view first = NextField(line, &pos);
  if (first.empty()) return LineKind::kNoName;
  if (!ParseNumber(first, &entry->first)) return LineKind::kMalformed;
  std::string_view crc = NextField(line, &pos);
  if (crc.empty()) return LineKind::kNoName;
  if (!ParseNumber(crc, &entry->crc)) return LineKind::kMalformed;
  std::string_view name = NextField(line, &pos);
  if (name.empty()) return LineKind::kNoName;
  entry->name.assign(name);
  return LineKind::kEntry;
}

std::vector<std::string_view> SplitListLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Steps past the line feed, so a text ending in "\n" adds no empty last line.
    begin = ended ? end + 1 : end;
  }
  return lines;
}

Comparison CompareList(std::string_view text, const std::function<LocalFile(const std::string& name)>& examine) {
  Comparison result;
  for (std::string_view line : SplitListLines(text)) {
    ListEntry entry;
    const LineKind kind = ParseListLine(line, &entry);
    // An empty line also ends the walk, since its first field is empty.
    if (kind == LineKind::kNoName) break;
    if (kind == LineKind::kMalformed) {
      // Only the update list is cleared; names already refused are kept.
      result.outdated.clear();
      result.malformed = true;
      break;
    }
    if (!IsSafeRelativeName(entry.name)) {
      result.refused.push_back(entry.name);
      continue;
    }
    const LocalFile local = examine(entry.name);
    if (local.kind == LocalFile::kFolder) break;
    if (local.kind != LocalFile::kPresent || local.crc != entry.crc) result.outdated.push_back(std::move(entry));
  }
  return result;
}

}  // namespace freshen
