// Account names compare without regard to the case of ASCII letters, walking GBK by
// characters: a lead byte (0x81-0xFE) takes the next byte verbatim, so that two accounts
// whose Chinese characters differ only in a trail byte that happens to be a letter stay
// two accounts.
#pragma once

#include <string>
#include <string_view>

namespace net {

// The account as a map key: ASCII letters of single-byte characters in lower case.
inline std::string AccountKey(std::string_view account) {
  std::string key(account);
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c >= 0x81 && c <= 0xFE) {
      ++i;  // the trail byte stays as it is
    } else if (c >= 'A' && c <= 'Z') {
      key[i] = static_cast<char>(c + 32);
    }
  }
  return key;
}

inline bool SameAccount(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AccountKey(a) == AccountKey(b);
}

}  // namespace net
