// The three link-level messages that start the cipher on every connection.
#pragma once

#include <array>
#include <cstdint>

#include "Fields.h"

namespace net {

// c→s 1: the version check, always 1.
struct VersionCheck {
  static constexpr uint16_t kCode = 1;
  static constexpr const char* kName = "VersionCheck";
  static constexpr Direction kDirection = Direction::kToServer;
  uint32_t value = 1;
  template <class V>
  constexpr void Fields(V& v) {
    v("value", value);
  }
};

// s→c 1: 1 accepts the client; anything else means it is too old.
struct VersionResult {
  static constexpr uint16_t kCode = 1;
  static constexpr const char* kName = "VersionResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint32_t result = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
  }
};

// c→s 11: cipher start, sent already enciphered with the default seeds.
struct CipherStart {
  static constexpr uint16_t kCode = 11;
  static constexpr const char* kName = "CipherStart";
  static constexpr Direction kDirection = Direction::kToServer;
  uint32_t value = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("value", value);
  }
};

// s→c 12: the seed table and the selector that picks three of its entries.
struct CipherParameters {
  static constexpr uint16_t kCode = 12;
  static constexpr const char* kName = "CipherParameters";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr size_t kMaxEntries = 15;
  uint32_t selector = 0;
  uint8_t count = 0;
  std::array<uint32_t, 16> table{};  // entries not sent stay 0
  template <class V>
  constexpr void Fields(V& v) {
    v("selector", selector);
    v.Count("count", count, kMaxEntries);
    v.Items("table", table, count);
  }
  // The seeds of registers A, B and C: t[S & 15], t[(S >> 6) & 15], t[(S >> 16) & 15].
  std::array<uint32_t, 3> Seeds() const {
    return {table[selector & 15], table[(selector >> 6) & 15], table[(selector >> 16) & 15]};
  }
};

}  // namespace net
