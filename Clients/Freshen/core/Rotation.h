// The rotation through the base addresses of the update servers.
//
// The list is fetched trying the addresses from the first on; the index of the one that
// delivered it is remembered. A file that fails moves the index on by one, wrapping after
// the last address, and is tried at the address of the new index, until the index comes
// back to the remembered one. A file that gives up leaves the current address where its
// last attempt was, so the next file starts there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace freshen {

class AddressRotation {
 public:
  AddressRotation() = default;
  // The first address is current and its index, 0, remembered.
  explicit AddressRotation(std::vector<std::string> addresses);

  size_t Count() const { return addresses_.size(); }
  const std::string& Address(size_t index) const { return addresses_[index]; }
  const std::string& Current() const { return current_; }
  size_t Index() const { return index_; }
  size_t Remembered() const { return remembered_; }

  // Makes the address at the index current.
  void Select(size_t index);
  // Remembers the index of the address that delivered the list.
  void Remember(size_t index) { remembered_ = index; }
  // A current address from elsewhere (the installer's own base); the index stays.
  void ReplaceCurrent(std::string address) { current_ = std::move(address); }
  // After a failed attempt: moves the index on. False, leaving the current address as it
  // was, when the index is back at the remembered one: the file is given up.
  bool Advance();

 private:
  std::vector<std::string> addresses_;
  std::string current_;
  size_t index_ = 0;
  size_t remembered_ = 0;
};

}  // namespace freshen
