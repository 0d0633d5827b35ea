// Message bodies of any shape for every record of the catalogue. The first byte picks the
// code (an index into the sorted list of codes), the lowest bit of the second the direction
// (0 to the server, 1 to the client), the rest is the body. Decoding must fail only with
// the protocol errors; a body that decodes must survive being written, framed, cut from a
// receive buffer and read again, with the same description and the same bytes.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Frame.h"

namespace {

using net::Direction;

std::vector<uint16_t> SortedCodes() {
  std::set<uint16_t> codes;
  net::ForEachMessage(net::AllMessages{}, [&](auto tag) { codes.insert(decltype(tag)::Type::kCode); });
  return std::vector<uint16_t>(codes.begin(), codes.end());
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

template <typename T>
void Check(const uint8_t* body, size_t n) {
  const std::string described = net::DescribePacket(T::kCode, T::kDirection, body, n);
  const std::string name = T::kName;
  T first{};
  try {
    first = net::DecodeBody<T>(body, n);
  } catch (const Win32Tools::biosexception& e) {
    if (e.code() < 1 || e.code() > 3 || e.code() == 2) __builtin_trap();  // a reader never writes
    if (!StartsWith(described, name + " (undecodable: read error")) __builtin_trap();
    return;
  } catch (const Win32Tools::agproexception& e) {
    if (e.code() != 2 || !StartsWith(described, name + " (undecodable: text error 2)")) __builtin_trap();
    return;
  }
  const std::string text = net::Describe(first);
  if (described != name + " " + text) __builtin_trap();

  // Whatever was read fits the record, so writing it cannot fail.
  const std::vector<uint8_t> frame = net::EncodeMessage(first);
  if (frame.size() > net::kSendBufferSize<T> || (frame[0] == 255) != net::kLongHeader<T>) __builtin_trap();
  net::ReceiveBuffer rb;
  std::vector<net::Packet> packets;
  for (size_t done = 0; done < frame.size();) {
    size_t room;
    uint8_t* p = rb.Room(&room);
    const size_t take = frame.size() - done < room ? frame.size() - done : room;
    for (size_t i = 0; i < take; ++i) p[i] = frame[done + i];
    rb.Commit(take);
    done += take;
    rb.Extract(&packets);
  }
  if (packets.size() != 1 || packets[0].Code() != T::kCode || rb.PendingLength() != 0) __builtin_trap();

  const T second = net::DecodeBody<T>(packets[0].Body(), packets[0].BodyLength());
  if (net::Describe(second) != text) __builtin_trap();
  if (net::EncodeMessage(second) != frame) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint16_t> codes = SortedCodes();
  if (size < 2) return 0;
  const uint16_t code = codes[data[0] % codes.size()];
  const Direction direction = (data[1] & 1) ? Direction::kToClient : Direction::kToServer;
  const uint8_t* body = data + 2;
  const size_t n = size - 2;

  bool known = false;
  net::ForEachMessage(net::AllMessages{}, [&](auto tag) {
    using T = typename decltype(tag)::Type;
    if (T::kCode == code && T::kDirection == direction) {
      known = true;
      Check<T>(body, n);
    }
  });
  const char* name = net::MessageName(code, direction);
  if (known != (name != nullptr)) __builtin_trap();
  if (!known && !StartsWith(net::DescribePacket(code, direction, body, n), "unknown message ")) __builtin_trap();
  return 0;
}
