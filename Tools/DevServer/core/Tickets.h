// The login tickets that the lobby role handed out in this process, so that its game servers
// know the users who present them. A ticket stays valid until the process ends.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>

#include "AccountNames.h"
#include "LobbyData.h"

namespace devserver {

class TicketBook {
 public:
  using Ticket = std::array<uint8_t, 16>;

  void Hand(const uint8_t (&ticket)[16], const Account& account) { handedOut_[Key(ticket)] = account; }
  // Whether a ticket was handed to the account (names compared as accounts are).
  bool HandedTo(const std::string& name) const {
    for (const auto& [ticket, account] : handedOut_) {
      if (net::SameAccount(account.name, name)) return true;
    }
    return false;
  }
  // Changes every copy of the account (a new nickname shows in the rooms from now on).
  template <typename F>
  void Update(const std::string& name, F&& change) {
    for (auto& [ticket, account] : handedOut_) {
      if (net::SameAccount(account.name, name)) change(account);
    }
  }
  // The account the ticket was handed to, or null.
  const Account* Find(const uint8_t (&ticket)[16]) const {
    const auto it = handedOut_.find(Key(ticket));
    return it == handedOut_.end() ? nullptr : &it->second;
  }

 private:
  static Ticket Key(const uint8_t (&ticket)[16]) {
    Ticket key;
    std::memcpy(key.data(), ticket, key.size());
    return key;
  }

  std::map<Ticket, Account> handedOut_;
};

}  // namespace devserver
