// INI files as the Windows profile-string functions see them: config.dat, qorvix.ini,
// service.ini, relation.dat, a clothing set's set.ini. The store is a port: the Windows
// layer implements it with Get/WritePrivateProfileStringA (win/ProfileFile.h), the
// portable OpenIniFile follows the same rules so that both agree on every file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace settings {

// One INI file. Every call opens, uses and closes the file; nothing is cached, so a value
// written by another program is seen by the next read.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;

  // The value of key in section, compared without regard to ASCII case; surrounding
  // white space and one pair of enclosing quotes removed; cut to capacity - 1 bytes (never
  // inside a double-byte character). defaultValue, with trailing blanks removed and cut the
  // same way, when the file, the section or the key is absent.
  virtual std::string Read(const std::string& section, const std::string& key, const std::string& defaultValue,
                           size_t capacity = 260) const = 0;

  // Every entry of section in file order, as (key, value): the value as Read gives it
  // (capacity 260); empty when the file or the section is absent. One read for a whole
  // section, where a caller would otherwise read key after key.
  virtual std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const = 0;

  // Sets key=value in section, creating the file, the section or the key as needed; other
  // lines stay as they are. False when the file cannot be written, or when a name or the
  // value would change the file's structure (IsWritableEntry).
  virtual bool Write(const std::string& section, const std::string& key, const std::string& value) = 0;
};

// The portable store, on the C++ library's files.
std::unique_ptr<ProfileStore> OpenIniFile(const std::string& path);

// Rules shared by both stores.

// False for an entry that would split or merge lines: a line break anywhere, a "]" in the
// section, a "=" in the key, an empty section or key.
bool IsWritableEntry(const std::string& section, const std::string& key, const std::string& value);

// At most capacity - 1 bytes of text, cut between GBK characters; a lone lead byte at the
// end is dropped too.
std::string CutToCapacity(const std::string& text, size_t capacity);

// Numbers in values, read the way atoi, _atoi64 and atof read them: leading white space,
// an optional sign, the digits up to the first other character; 0 when there are none.
// Out-of-range values saturate.
int32_t ParseInt(const std::string& text);
int64_t ParseInt64(const std::string& text);
double ParseFloat(const std::string& text);

}  // namespace settings
