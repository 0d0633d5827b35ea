/*
 * Walks the base addresses from the current index, wrapping after the last one, and returns false
 * once the walk comes back to the remembered index.
 */
#include "Rotation.h"

namespace freshen {

AddressRotation::AddressRotation(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {
  if (!addresses_.empty()) current_ = addresses_[0];
}

void AddressRotation::Select(size_t index) {
  index_ = index;
  current_ = addresses_[index];
}

bool AddressRotation::Advance() {
  if (addresses_.empty()) return false;
  index_ = (index_ + 1) % addresses_.size();
  if (index_ == remembered_) return false;
  current_ = addresses_[index_];
  return true;
}

}  // namespace freshen
