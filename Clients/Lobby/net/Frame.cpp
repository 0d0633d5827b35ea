/*
 * Socket reads land in Room and are counted by Commit; proxy replies are dropped with Consume, and
 * frames are cut out with Extract. Both reset the offsets once all held bytes are read.
 */
#include "Frame.h"

#include <cstring>

namespace net {

uint8_t* ReceiveBuffer::Room(size_t* n) {
  if (held_ == data_.size()) data_.resize(data_.size() + kStep);
  *n = data_.size() - held_;
  return data_.data() + held_;
}

void ReceiveBuffer::Consume(size_t n) {
  // Clamped to the pending length, so read_ never passes held_.
  read_ += n < PendingLength() ? n : PendingLength();
  if (read_ == held_) read_ = held_ = 0;
}

void ReceiveBuffer::Extract(std::vector<Packet>* packets) {
  for (;;) {
    const uint8_t* p = data_.data() + read_;
    const size_t pending = held_ - read_;
    if (pending == 0) break;
    size_t header, length;
    if (p[0] != 255) {
      header = 1;
      length = p[0];
    } else {
      // A long header needs three bytes before its length is known.
      if (pending < 3) break;
      header = 3;
      length = size_t(p[1]) | size_t(p[2]) << 8;
    }
    if (pending - header < length) break;
    if (length >= 2) packets->push_back(Packet{std::vector<uint8_t>(p + header, p + header + length)});
    read_ += header + length;
  }
  if (read_ == held_) {
    read_ = held_ = 0;
  } else if (read_ > 0) {
    std::memmove(data_.data(), data_.data() + read_, held_ - read_);
    held_ -= read_;
    read_ = 0;
  }
}

}  // namespace net
