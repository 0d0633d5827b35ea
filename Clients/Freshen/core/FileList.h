// The file list "filelist.txt" of the update servers and its comparison with the
// installed files.
//
// One entry per line, the line ended by a line feed (a carriage return before it is
// dropped). Fields are separated by commas, a run of commas counting as one; a field
// after the third is ignored:
//   1. unsigned decimal, 32-bit: read, not used
//   2. unsigned decimal, 32-bit: the CRC-32 of the file's contents (see Crc32.h)
//   3. the file's path below the program directory, "/" between folders
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace freshen {

struct ListEntry {
  uint32_t first = 0;  // field 1, kept only so that tests can see it was read
  uint32_t crc = 0;
  std::string name;
};

enum class LineKind {
  kEntry,      // all three fields present and well formed
  kNoName,     // the line ends before its name field: the list ends here
  kMalformed,  // a number field is not plain unsigned decimal digits within 32 bits
};

// Reads one line, without its line end. The fields are read in order, so "12" has no
// name while "x" is malformed.
LineKind ParseListLine(std::string_view line, ListEntry* entry);

// The lines of a list: split at line feeds, one carriage return before each dropped.
// Text after the last line feed is a line of its own when it is not empty.
std::vector<std::string_view> SplitListLines(std::string_view text);

// What the comparison learns about one installed file.
struct LocalFile {
  enum Kind {
    kMissing,     // no file of that name
    kUnreadable,  // a file that cannot be opened or read
    kFolder,      // exists but has no size: a folder of that name
    kPresent,     // read completely; crc holds its CRC-32
  };
  Kind kind = kMissing;
  uint32_t crc = 0;
};

struct Comparison {
  std::vector<ListEntry> outdated;    // the update list, in list order, with their CRCs
  std::vector<std::string> refused;   // names that would leave the program directory
  bool malformed = false;             // a malformed number emptied the update list
};

// Walks the list in order. A name that would leave the program directory is refused and
// not looked at. Otherwise the installed file is outdated when it is missing, unreadable
// or has another CRC than field 2; a folder of that name ends the walk, keeping what was
// found before it, and so does the first line without a name. A malformed number ends
// the walk with an empty update list.
Comparison CompareList(std::string_view text, const std::function<LocalFile(const std::string& name)>& examine);

}  // namespace freshen
