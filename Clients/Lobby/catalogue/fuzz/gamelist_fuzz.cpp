// gamelist.dat of any shape: the layout's indexes stay consistent, and the game list
// builds, counts, recounts and answers clicks over it without reaching outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "GameListModel.h"

namespace {

// Two classes, two servers and three games, the last with the largest id a uint16_t holds; the
// fuzzed layout may name any of them or ids absent here.
const char* const kCatalogue = R"(<mavogame><class><class id="1" name="c"/><class id="2" name="d"/></class>
<svrs><s id="1" name="s1" ip="a" maxplayer="3"/><s id="2" name="s2" ip="b"/></svrs>
<games><g id="1" name="g1" inter="g1" port="1" ver="1.0.0.2" CanSave="1"/><g id="2" name="g2" port="1" ver="1"/>
<g id="65535" name="big" inter="big" port="1" ver="1"/></games>
<LobbyConfig><c inter="homepage" url="http://h"/></LobbyConfig></mavogame>)";

// A tree that hands out numbers and checks that the model only names items it made.
class CheckingTree : public catalogue::TreePort {
 public:
  // Parent 0 (the top level) is accepted only here. Numbers count up from 1 and are never reused,
  // so a deleted item stays invalid for good.
  catalogue::TreeItem InsertItem(catalogue::TreeItem parent, const std::string&, int, std::intptr_t) override {
    Check(parent, true);
    live_.insert(next_);
    return next_++;
  }
  void SetText(catalogue::TreeItem item, const std::string&) override { Check(item, false); }
  void SetImage(catalogue::TreeItem item, int) override { Check(item, false); }
  void SetStateImage(catalogue::TreeItem item, int) override { Check(item, false); }
  void SetBold(catalogue::TreeItem item, bool) override { Check(item, false); }
  void DeleteItem(catalogue::TreeItem item) override {
    Check(item, false);
    live_.erase(item);
  }
  // After DeleteAll, any old item number aborts on its next use.
  void DeleteAll() override { live_.clear(); }
  void Expand(catalogue::TreeItem item) override { Check(item, false); }
  void Select(catalogue::TreeItem item) override { Check(item, false); }
  const std::set<catalogue::TreeItem>& Live() const { return live_; }

 private:
  void Check(catalogue::TreeItem item, bool topAllowed) const {
    if (item == 0 ? !topAllowed : !live_.count(item)) std::abort();
  }
  std::set<catalogue::TreeItem> live_;
  catalogue::TreeItem next_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  catalogue::GameCatalogue catalogue;
  catalogue.LoadCatalogueText(kCatalogue, false);
  catalogue.LoadGameListLayoutText(std::string_view(reinterpret_cast<const char*>(data), size));

  const auto& nodes = catalogue.Layout().nodes;
  // Every load, even a failed one, leaves the hidden root.
  if (nodes.empty()) std::abort();
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (int32_t c : nodes[i].children) {
      // Each child index lies after its parent's and inside the array, and the child names that
      // parent back.
      if (c <= static_cast<int32_t>(i) || static_cast<size_t>(c) >= nodes.size()) std::abort();
      if (nodes[static_cast<size_t>(c)].parent != static_cast<int32_t>(i)) std::abort();
    }
  }

  catalogue::OnlineCounts counts;
  catalogue::RoomDirectory rooms;
  // Game 1 has 7 players on server 1 and 9 on server 2, a total of 16.
  net::OnlineCounts message;
  message.gameId = 1;
  message.count = 2;
  message.servers[0] = {1, 7};
  message.servers[1] = {2, 9};
  counts.Replace(message);
  // Rooms 1 to 3 on game 1, server 1, with 1 to 3 players; room 2 is then made the current room.
  for (uint8_t room = 1; room <= 3; ++room) {
    net::RoomRecord record;
    record.roomNumber = room;
    record.name.Set("r");
    record.playerCount = room;
    record.capacity = 2;
    rooms.Put(1, 1, record);
  }
  rooms.SetCurrent({1, 1, 2});

  CheckingTree tree;
  catalogue::GameListModel model(catalogue, counts, rooms, tree);
  model.SetWebBase("http://h");
  model.SetInstalledGames({{1, {1, true, 1, "g1"}}, {2, {2, false, 0, "g2"}}, {65535, {65535, true, 5, "big"}}});
  // Rebuild comes first because every later call works on items it created. RecountServer(1, 2)
  // then meets a server with no rooms.
  model.Rebuild();
  model.RefreshCounts();
  model.RecountServer(1, 1);
  model.MarkCurrentRoom();
  model.RemoveRoom(1, 1, 3);
  model.RecountServer(1, 2);
  model.RefreshGame(1);
  // Loops over a copy of the live set, so the loop stays valid whatever the calls do to the tree.
  for (catalogue::TreeItem item : std::set<catalogue::TreeItem>(tree.Live())) {
    model.DoubleClick(item);
    // MenuCommand acts on the item that OpenMenu remembered, so it is only sent after a non-empty
    // menu.
    if (!model.OpenMenu(item).empty()) model.MenuCommand(catalogue::command::kReplay);
  }
  return 0;
}
