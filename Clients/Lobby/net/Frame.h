// Packet frames: a 1-byte length (short form) or 255 and a 16-bit length (long form),
// then the 16-bit message code and the body. The form follows from the message type's
// maximum size alone; a receiver accepts both for any code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fields.h"
#include "LinkCipher.h"

namespace net {

// Writes the frame of a record into buffer (kSendBufferSize<T> bytes) and returns its
// length. With a cipher, the code and body are enciphered; the length header never is.
template <typename T>
size_t EncodeFrame(const T& record, uint8_t* buffer, LinkCipher* cipher) {
  ByteStream s(buffer, kSendBufferSize<T>);
  if constexpr (kLongHeader<T>) {
    s.Write8(255);
    s.Write16(0);
  } else {
    s.Write8(0);
  }
  s.Write16(T::kCode);
  FieldWriter writer(s);
  const_cast<T&>(record).Fields(writer);
  const size_t total = s.Position();
  const size_t header = kLongHeader<T> ? 3 : 1;
  if (total - header > 0xFFFF) throw Win32Tools::biosexception(2);
  s.Seek(0, ByteStream::kBegin);
  if constexpr (kLongHeader<T>) {
    s.Write8(255);
    s.Write16(static_cast<uint16_t>(total - 3));
  } else {
    s.Write8(static_cast<uint8_t>(total - 1));
  }
  if (cipher) cipher->Apply(buffer + header, total - header);
  return total;
}

template <typename T>
std::vector<uint8_t> EncodeMessage(const T& record, LinkCipher* cipher = nullptr) {
  uint8_t buffer[kSendBufferSize<T>];
  const size_t n = EncodeFrame(record, buffer, cipher);
  return std::vector<uint8_t>(buffer, buffer + n);
}

// A packet as delivered: the code and the body, deciphered.
struct Packet {
  std::vector<uint8_t> bytes;
  uint16_t Code() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
  const uint8_t* Body() const { return bytes.data() + 2; }
  size_t BodyLength() const { return bytes.size() - 2; }
};

// The receive buffer of a connection: grows by 16 KiB steps, cuts whole packets out of
// the bytes received and keeps the partial rest at its start.
class ReceiveBuffer {
 public:
  static constexpr size_t kStep = 16384;

  ReceiveBuffer() : data_(kStep) {}

  // Room for the next read, after growing by one step when there is none.
  uint8_t* Room(size_t* n);
  void Commit(size_t n) { held_ += n; }

  // The bytes not yet consumed.
  const uint8_t* Pending() const { return data_.data() + read_; }
  size_t PendingLength() const { return held_ - read_; }
  // Consumes n pending bytes (a proxy reply); an empty buffer starts again at 0.
  void Consume(size_t n);

  // Appends every whole packet to packets, in arrival order; packets shorter than two
  // bytes carry no code and are dropped. The partial rest moves to the start.
  void Extract(std::vector<Packet>* packets);

  size_t Capacity() const { return data_.size(); }

 private:
  std::vector<uint8_t> data_;
  size_t held_ = 0;
  size_t read_ = 0;
};

}  // namespace net
