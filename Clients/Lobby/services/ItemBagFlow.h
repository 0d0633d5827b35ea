// The item bag dialog's machine: the list from the process-wide ItemBag, "刷新" over the
// service connection (13123 answered by 13123 with the shop's item list), and the chat
// line of "使用". See docs/services.md.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ItemDatabase.h"
#include "ServiceFlow.h"
#include "ServiceMessages.h"

namespace services {

// A row of the bag's list: name, count ("%d"), description; the row's data is the item id.
struct ItemBagRow {
  int32_t itemId = 0;
  std::string name;
  std::string count;
  std::string description;
  std::string picture;
};
std::vector<ItemBagRow> ItemBagRows(const ItemBag& bag);

// The room chat text of using an item: "/use %d".
std::string ItemUseText(int32_t itemId);

class ItemBagFlow {
 public:
  // The list changed: the dialog fills it again from the bag.
  using Refill = std::function<void()>;
  // account: the logged-in account's name.
  ItemBagFlow(flow::ServicePorts ports, ItemBag& bag, std::string account, Refill refill);

  // The dialog opens: the bag is loaded from the database and the list filled.
  void Open();
  // "刷新": asks the shop server for the account's items. False when nothing started.
  bool Refresh();
  // "使用" with the remembered item: the chat text to send, or none when the bag holds no
  // piece of it.
  std::optional<std::string> UseText(int32_t itemId) const;

  flow::ServiceFlow& Service() { return service_; }

 private:
  void OnItems(const net::ItemBagReply& reply);

  flow::ServiceFlow service_;
  ItemBag& bag_;
  std::string account_;
  Refill refill_;
};

}  // namespace services
