/*
 * Drives the item bag dialog over one one-request service flow. Open loads the account's bag from
 * the database and calls refill. Refresh sends an item bag request. OnItems replaces the bag with
 * the shop's list, saves it under the account and calls refill again. UseText turns a remembered
 * item into its chat command only while the bag holds a piece of it.
 */
#include "ItemBagFlow.h"

#include <utility>

namespace services {

std::vector<ItemBagRow> ItemBagRows(const ItemBag& bag) {
  std::vector<ItemBagRow> rows;
  for (const BagEntry& entry : bag.Entries()) {
    ItemBagRow row;
    row.itemId = entry.itemId;
    row.name = entry.name;
    row.count = std::to_string(entry.count);
    row.description = entry.description;
    row.picture = entry.picture;
    rows.push_back(std::move(row));
  }
  return rows;
}

// For example, item 305 gives "/use 305".
std::string ItemUseText(int32_t itemId) { return "/use " + std::to_string(itemId); }

ItemBagFlow::ItemBagFlow(flow::ServicePorts ports, ItemBag& bag, std::string account, Refill refill)
    : service_(ports, flow::ServiceFlow::Variant::kOneRequest, "item bag"),
      bag_(bag),
      account_(std::move(account)),
      refill_(std::move(refill)) {
  // Registered in the constructor, so every item bag reply of this flow reaches OnItems.
  service_.OnReply<net::ItemBagReply>([this](const net::ItemBagReply& m) { OnItems(m); });
}

void ItemBagFlow::Open() {
  bag_.Load(account_);
  refill_();
}

bool ItemBagFlow::Refresh() {
  // One request at a time: a press while a request is in flight starts nothing and returns false.
  if (service_.Busy()) return false;
  net::ItemBagRequest request;
  request.account.Set(account_);
  return service_.Open(flow::ServiceFlow::Make(request, {net::ItemBagReply::kCode})) ==
         flow::ServiceFlow::OpenResult::kStarted;
}

void ItemBagFlow::OnItems(const net::ItemBagReply& reply) {
  // The bag is cleared first, so a reply with hasItems 0 empties it.
  bag_.Clear();
  if (reply.hasItems != 0) {
    for (BagEntry& entry : ParseItemList(reply.items.Str())) bag_.Add(std::move(entry));
  }
  if (bag_.Save(account_)) {
    // After a successful save the bag is reloaded, so its entries get the name, description and
    // picture joined from the item table.
    bag_.Load(account_);
  } else {
    // The file could not take the list (its stored rows stay as they were): the bag shows
    // what the shop said, with the names the catalogue gives.
    std::vector<BagEntry> entries = bag_.Entries();
    bag_.Clear();
    for (BagEntry& entry : entries) {
      // ReadItem opens the database once per entry; an item it cannot find keeps the fields the
      // shop's list gave it.
      if (const std::optional<ItemInfo> info = bag_.Database().ReadItem(entry.itemId)) {
        entry.name = info->name;
        entry.prop = info->prop;
        entry.description = info->description;
        entry.picture = info->picture;
      }
      bag_.Add(std::move(entry));
    }
  }
  refill_();
}

std::optional<std::string> ItemBagFlow::UseText(int32_t itemId) const {
  // Usable needs a count above 0, so an entry with 0 or fewer pieces gives no text.
  if (!bag_.Usable(itemId)) return std::nullopt;
  return ItemUseText(itemId);
}

}  // namespace services
