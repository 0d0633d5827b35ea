/*
 * Looks up records by code and direction with fold expressions over AllMessages. Each type is
 * tried in list order and the first match wins.
 */
#include "Catalogue.h"

#include <cstdio>

namespace net {

namespace {

template <typename T>
bool DescribeOne(uint16_t code, Direction direction, const uint8_t* body, size_t length, std::string* out) {
  // Code alone is not enough, because a code may have one record in each direction.
  if (T::kCode != code || T::kDirection != direction) return false;
  try {
    *out = std::string(T::kName) + " " + Describe(DecodeBody<T>(body, length));
  } catch (const Win32Tools::biosexception& e) {
    *out = std::string(T::kName) + " (undecodable: read error " + std::to_string(e.code()) + ")";
  } catch (const Win32Tools::agproexception& e) {
    *out = std::string(T::kName) + " (undecodable: text error " + std::to_string(e.code()) + ")";
  }
  return true;
}

template <typename... Ts>
bool DescribeAny(MessageList<Ts...>, uint16_t code, Direction direction, const uint8_t* body, size_t length,
                 std::string* out) {
  // The || fold stops at the first matching type. It returns true even for an undecodable body,
  // since that body's error text was already written.
  return (DescribeOne<Ts>(code, direction, body, length, out) || ...);
}

template <typename... Ts>
const char* NameOf(MessageList<Ts...>, uint16_t code, Direction direction) {
  const char* name = nullptr;
  ((Ts::kCode == code && Ts::kDirection == direction && !name ? (name = Ts::kName) : name), ...);
  return name;
}

}  // namespace

const char* MessageName(uint16_t code, Direction direction) { return NameOf(AllMessages{}, code, direction); }

std::string DescribePacket(uint16_t code, Direction direction, const uint8_t* body, size_t length) {
  std::string out;
  if (DescribeAny(AllMessages{}, code, direction, body, length, &out)) return out;
  char text[64];
  // Reached only when no record in the list has this code and direction.
  std::snprintf(text, sizeof text, "unknown message %u (%zu body bytes)", code, length);
  return text;
}

}  // namespace net
