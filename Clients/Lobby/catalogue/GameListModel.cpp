/*
 * Mirrors the catalogue's game list layout into a tree control reached through TreePort, and
 * answers the control's clicks and menus. Rebuild copies the layout, then Build walks it
 * recursively, inserting one item per node and adding game player counts into the Folder and Class
 * nodes of this copy. items_ records each item's kind, parent, node or room number, text, image,
 * state, bold flag and children, so that the setters touch the control only when a value changes.
 * Later updates find items through Find and read counts from OnlineCounts and rooms from
 * RoomDirectory. OpenMenu stores the item that MenuCommand then uses up.
 */
#include "GameListModel.h"

#include <algorithm>
#include <cstdio>

#include "TextFormat.h"

namespace catalogue {

namespace {

// "(%d人)", and "(%d人)(满)" when the count reached the limit.
std::string CountSuffix(int32_t count, int32_t limit) {
  // Example: count 4 with limit 4 gives "(4人)(满)", count 3 gives "(3人)". A limit of 0 marks every
  // non-negative count as full.
  std::string s = net::FormatText("(%d人)", count);
  if (count >= limit) s += "(满)";
  return s;
}

// Part 0 is the lowest byte, matching PackVersion's layout: for 0x00010302, parts 0 to 3 are 2, 3,
// 1, 0.
int VersionPart(uint32_t packed, int part) { return static_cast<int>((packed >> (8 * part)) & 0xFFu); }

}  // namespace

// Game images follow the kFixedImages fixed images: game 1 takes image kFixedImages, game 3 takes
// kFixedImages + 2.
int GameImage(uint16_t gameId) { return gameId == 0 ? kImageNotInstalled : kFixedImages + gameId - 1; }

// Only the scheme is matched without regard to case. Bytes from 0x80 up, as in GBK text, pass; any
// control byte or DEL anywhere refuses the address.
bool IsWebAddress(std::string_view address) {
  auto startsWith = [&](std::string_view prefix) {
    if (address.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char c = address[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) return false;
  for (char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Only references are held, so all four objects must outlive the model.
GameListModel::GameListModel(const GameCatalogue& catalogue, OnlineCounts& counts, const RoomDirectory& rooms,
                             TreePort& tree)
    : catalogue_(catalogue), counts_(counts), rooms_(rooms), tree_(tree) {}

std::string GameListModel::RootText() const {
  return net::FormatText("%s %d.%d.%d.%d", catalogue_.GridName().c_str(), lobbyVersion_.major, lobbyVersion_.minor,
                lobbyVersion_.build, lobbyVersion_.revision);
}

// Leaves a single bare root item. The layout copy and nodeItem_ are emptied, so node lookups, Find
// and RefreshCounts find nothing until Rebuild.
void GameListModel::Initialize() {
  tree_.DeleteAll();
  items_.clear();
  nodeItem_.clear();
  topItems_.clear();
  layout_ = GameListLayout{};
  currentRoom_ = menuItem_ = 0;
  rootText_ = RootText();
  // Node -1 with Kind::kBare: NodeOf gives null for this item. OpenMenu still treats it as a
  // folder because it is rootItem_.
  rootItem_ = Insert(0, rootText_, kImageFolder, Kind::kBare, -1, 0);
}

// Ids not already in installed_ are ignored; this never adds a game.
void GameListModel::SetInstalled(uint16_t gameId, uint32_t version) {
  const auto it = installed_.find(gameId);
  if (it == installed_.end()) return;
  it->second.installed = true;
  it->second.version = version;
}

// ---------------------------------------------------------------- the mirror

TreeItem GameListModel::Insert(TreeItem parent, const std::string& text, int image, Kind kind, int32_t node,
                               uint16_t room) {
  // The control's item data is the room number for rooms and the node index for everything else.
  const std::intptr_t data = kind == Kind::kRoom ? room : node;
  const TreeItem item = tree_.InsertItem(parent, text, image, data);
  // When the control refuses the item, nothing is recorded and 0 is returned; every caller checks
  // for 0.
  if (!item) return 0;
  Item& m = items_[item];
  m.kind = kind;
  m.parent = parent;
  m.node = node;
  m.roomNumber = room;
  m.text = text;
  m.image = image;
  // Parent 0 means a top-level item, which Find searches through topItems_.
  if (parent) {
    items_[parent].children.push_back(item);
  } else {
    topItems_.push_back(item);
  }
  return item;
}

// Removes the item from the control first, then walks its subtree iteratively in items_, because
// the control has already dropped the children.
void GameListModel::Delete(TreeItem item) {
  const auto it = items_.find(item);
  if (it == items_.end()) return;
  tree_.DeleteItem(item);
  // Forget the item and everything under it.
  std::vector<TreeItem> pending{item};
  while (!pending.empty()) {
    const TreeItem t = pending.back();
    pending.pop_back();
    const auto found = items_.find(t);
    if (found == items_.end()) continue;
    pending.insert(pending.end(), found->second.children.begin(), found->second.children.end());
    // Clearing nodeItem_ makes RecomputeTotals and RefreshCounts skip the deleted node.
    if (found->second.kind == Kind::kNode) nodeItem_[static_cast<size_t>(found->second.node)] = 0;
    if (t == currentRoom_) currentRoom_ = 0;
    if (t == menuItem_) menuItem_ = 0;
    if (t == rootItem_) rootItem_ = 0;
    topItems_.erase(std::remove(topItems_.begin(), topItems_.end(), t), topItems_.end());
    items_.erase(found);
  }
  // Finally unlinks the item from its parent's child list, removing at most one entry.
  for (auto& [handle, m] : items_) {
    auto& c = m.children;
    for (auto child = c.begin(); child != c.end(); ++child) {
      if (*child == item) {
        c.erase(child);
        break;
      }
    }
  }
}

// Unknown items and unchanged texts cause no call to the control. The three setters below follow
// the same rule.
void GameListModel::SetText(TreeItem item, const std::string& text) {
  auto it = items_.find(item);
  if (it == items_.end() || it->second.text == text) return;
  it->second.text = text;
  tree_.SetText(item, text);
}

void GameListModel::SetImage(TreeItem item, int image) {
  auto it = items_.find(item);
  if (it == items_.end() || it->second.image == image) return;
  it->second.image = image;
  tree_.SetImage(item, image);
}

void GameListModel::SetState(TreeItem item, int state) {
  auto it = items_.find(item);
  if (it == items_.end() || it->second.state == state) return;
  it->second.state = state;
  tree_.SetStateImage(item, state);
}

void GameListModel::SetBold(TreeItem item, bool bold) {
  auto it = items_.find(item);
  if (it == items_.end() || it->second.bold == bold) return;
  it->second.bold = bold;
  tree_.SetBold(item, bold);
}

// ---------------------------------------------------------------- lookups and texts

const GameListNode* GameListModel::NodeOf(TreeItem item) const {
  // Null for rooms, for the bare root and for unknown handles.
  const auto it = items_.find(item);
  if (it == items_.end() || it->second.kind != Kind::kNode) return nullptr;
  return &layout_.nodes[static_cast<size_t>(it->second.node)];
}

GameListNodeType GameListModel::TypeOf(int32_t node) const {
  // The index must lie inside the layout; it is not checked here.
  return static_cast<GameListNodeType>(layout_.nodes[static_cast<size_t>(node)].type);
}

// A Server node's game is its parent node's id when the parent is a Game node; a server
// placed anywhere else belongs to no game (0).
uint16_t GameListModel::GameOfServerNode(int32_t serverNode) const {
  const int32_t parent = layout_.nodes[static_cast<size_t>(serverNode)].parent;
  // A parent index outside the layout yields no game.
  if (parent < 0 || static_cast<size_t>(parent) >= layout_.nodes.size()) return 0;
  const GameListNode& p = layout_.nodes[static_cast<size_t>(parent)];
  return static_cast<GameListNodeType>(p.type) == GameListNodeType::kGame ? static_cast<uint16_t>(p.id) : 0;
}

bool GameListModel::RoomOf(TreeItem roomItem, Location& where) const {
  const auto it = items_.find(roomItem);
  if (it == items_.end() || it->second.kind != Kind::kRoom) return false;
  // A room's parent item must be a node item. Its id is taken as the server id, and the game comes
  // from that node's parent in the layout.
  const GameListNode* server = NodeOf(it->second.parent);
  if (!server) return false;
  const auto serverIt = items_.find(it->second.parent);
  where.serverId = static_cast<uint16_t>(server->id);
  where.gameId = GameOfServerNode(serverIt->second.node);
  where.roomNumber = it->second.roomNumber;
  return true;
}

std::string GameListModel::FolderBase(int32_t node) const {
  const std::string& name = layout_.nodes[static_cast<size_t>(node)].name;
  // A folder without a name shows the root text, the grid name and lobby version.
  return name.empty() ? rootText_ : name;
}

std::optional<std::string> GameListModel::GameText(uint16_t gameId) const {
  const GameEntry* game = catalogue_.FindGame(gameId);
  const auto installed = installed_.find(gameId);
  // Gives no text unless the game is both in the catalogue and in installed_. Build skips the game
  // and its subtree when this is empty.
  if (!game || installed == installed_.end()) return std::nullopt;
  std::string text;
  if (installed->second.installed) {
    const uint32_t v = installed->second.version;
    text = net::FormatText("%s(%d.%d.%d.%d)", game->name.c_str(), VersionPart(v, 0), VersionPart(v, 1), VersionPart(v, 2),
                  VersionPart(v, 3));
    // Compares packed integers. The fourth version part sits in the highest byte, so it weighs
    // most in this comparison.
    if (v < PackVersion(game->ver)) text += "(新)";
  } else {
    text = game->name + "(请双击安装)";
  }
  // Game texts carry the player count but never the full marker.
  return text + net::FormatText("(%d人)", counts_.PlayersInGame(gameId));
}

std::optional<std::string> GameListModel::ServerText(uint16_t gameId, uint16_t serverId) const {
  const ServerEntry* server = catalogue_.FindServer(serverId);
  if (!server) return std::nullopt;
  // The server's maxplayer is the full limit, so "(满)" appears once the count reaches it.
  return server->name + CountSuffix(counts_.PlayersOnServer(gameId, serverId), server->maxplayer);
}

// The text of a node's item with the current counts.
std::optional<std::string> GameListModel::NodeText(int32_t node) const {
  // Folder and Class texts use the totals stored in this copy of the layout. Game and Server texts
  // read the live counts. A Link never gets a text here, so its name is never rewritten.
  const GameListNode& n = layout_.nodes[static_cast<size_t>(node)];
  switch (static_cast<GameListNodeType>(n.type)) {
    case GameListNodeType::kFolder:
      return FolderBase(node) + net::FormatText("(%d人)", n.players);
    case GameListNodeType::kClass: {
      auto name = catalogue_.ClassName(static_cast<uint16_t>(n.id));
      if (!name) return std::nullopt;
      return *name + net::FormatText("(%d人)", n.players);
    }
    case GameListNodeType::kGame:
      return GameText(static_cast<uint16_t>(n.id));
    case GameListNodeType::kServer:
      return ServerText(GameOfServerNode(node), static_cast<uint16_t>(n.id));
    case GameListNodeType::kLink:
      break;
  }
  return std::nullopt;
}

int32_t GameListModel::NodePlayers(int32_t node) const {
  // An index outside the layout counts 0 players.
  if (node < 0 || static_cast<size_t>(node) >= layout_.nodes.size()) return 0;
  return layout_.nodes[static_cast<size_t>(node)].players;
}

// ---------------------------------------------------------------- building

void GameListModel::Rebuild() {
  tree_.DeleteAll();
  items_.clear();
  topItems_.clear();
  rootItem_ = currentRoom_ = menuItem_ = 0;
  // The model keeps its own copy because the Folder and Class player totals are written into it.
  layout_ = catalogue_.Layout();
  nodeItem_.assign(layout_.nodes.size(), 0);
  rootText_ = RootText();
  // With fewer than two nodes there is no top element: the tree stays empty and rootItem_ stays 0.
  if (layout_.nodes.size() < 2) return;
  // Game totals are reset before Build reads PlayersInGame for each game.
  counts_.ResetGameTotals();
  Build(0, 0);
  if (rootItem_) tree_.Expand(rootItem_);
}

// Builds the children of a node under the node's item and returns the node's total.
int32_t GameListModel::Build(int32_t node, TreeItem parent) {
  int32_t total = 0;
  const std::vector<int32_t> children = layout_.nodes[static_cast<size_t>(node)].children;
  for (const int32_t c : children) {
    const GameListNode& child = layout_.nodes[static_cast<size_t>(c)];
    const auto id = static_cast<uint16_t>(child.id);
    TreeItem item = 0;
    switch (static_cast<GameListNodeType>(child.type)) {
      case GameListNodeType::kFolder:
        // Folders go to the top level of the tree, and the last one is the root item.
        item = Insert(0, FolderBase(c), kImageFolder, Kind::kNode, c, 0);
        // Folders ignore the parent item, so even a folder nested in a class becomes a top-level
        // item.
        if (item) rootItem_ = item;
        break;
      case GameListNodeType::kClass:
        if (auto name = catalogue_.ClassName(id)) {
          // An icon of 0 falls back to the stock class image.
          item = Insert(parent, *name, child.icon ? int{child.icon} : int{kImageClass}, Kind::kNode, c, 0);
        }
        break;
      case GameListNodeType::kGame:
        if (auto text = GameText(id)) {
          // at() cannot throw here, since GameText returned a text only when the game is in
          // installed_.
          const InstalledGame& installed = installed_.at(id);
          item = Insert(parent, *text, installed.installed ? GameImage(id) : kImageNotInstalled, Kind::kNode, c, 0);
          // Uses the same packed comparison as GameText's "(新)" marker: an installed game older
          // than the catalogue version gets the outdated state image.
          if (item && installed.installed && installed.version < PackVersion(catalogue_.FindGame(id)->ver)) {
            SetState(item, kStateOutdated);
          }
          if (parent) tree_.Expand(parent);
        }
        break;
      case GameListNodeType::kServer: {
        const uint16_t gameId = GameOfServerNode(c);
        if (auto text = ServerText(gameId, id)) {
          item = Insert(parent, *text, kImageServer, Kind::kNode, c, 0);
          if (item) {
            // Rooms 1, 2, ... as long as they follow each other.
            for (uint16_t room = 1; room <= 1024; ++room) {
              const net::RoomRecord* record = rooms_.Find(gameId, id, room);
              if (!record) break;
              AddRoomItem(item, gameId, id, *record);
            }
          }
        }
        break;
      }
      case GameListNodeType::kLink:
        item = Insert(parent, child.name, kImageLink, Kind::kNode, c, 0);
        break;
    }
    // A node without an item is skipped together with its whole subtree, and its nodeItem_ stays
    // 0.
    if (!item) continue;
    nodeItem_[static_cast<size_t>(c)] = item;
    // Only Game nodes add players themselves. Other nodes add only what their children return.
    if (static_cast<GameListNodeType>(child.type) == GameListNodeType::kGame) total += counts_.PlayersInGame(id);
    total += Build(c, item);
  }
  const GameListNodeType type = TypeOf(node);
  // Only Folder and Class nodes keep the total and show it. Example: a class holding games with 3
  // and 5 players stores 8 and its item reads "name(8人)". The hidden root has no item, so it only
  // stores its total.
  if (type == GameListNodeType::kFolder || type == GameListNodeType::kClass) {
    layout_.nodes[static_cast<size_t>(node)].players = total;
    if (parent) {
      const auto it = items_.find(parent);
      if (it != items_.end()) SetText(parent, it->second.text + net::FormatText("(%d人)", total));
    }
  }
  return total;
}

void GameListModel::AddRoomItem(TreeItem serverItem, uint16_t gameId, uint16_t serverId, const net::RoomRecord& room) {
  const uint16_t number = room.roomNumber;
  // Room number 0 is never shown.
  if (number == 0) return;
  const std::string text = room.name.Str() + CountSuffix(room.playerCount, room.capacity);
  TreeItem item = RoomItemUnder(serverItem, number);
  if (item) {
    SetText(item, text);
  } else {
    item = Insert(serverItem, text, kImageRoom, Kind::kRoom, -1, number);
    if (!item) return;
    // The server's image shows that it has rooms once the first room item is inserted.
    SetImage(serverItem, kImageServerWithRooms);
  }
  // Marking the current room bolds its server here. Un-bolding other servers is left to
  // MarkCurrentRoom.
  if (rooms_.Current() == Location{gameId, serverId, number}) {
    SetBold(serverItem, true);
    SetState(item, kStateCurrentRoom);
    currentRoom_ = item;
  } else {
    SetState(item, kStateNone);
  }
}

TreeItem GameListModel::RoomItemUnder(TreeItem serverItem, uint16_t roomNumber) const {
  // A linear search over the server item's children, returning 0 when the server or the room is
  // unknown.
  const auto it = items_.find(serverItem);
  if (it == items_.end()) return 0;
  for (const TreeItem child : it->second.children) {
    const Item& m = items_.at(child);
    if (m.kind == Kind::kRoom && m.roomNumber == roomNumber) return child;
  }
  return 0;
}

// ---------------------------------------------------------------- updates

int32_t GameListModel::RecomputeTotals(int32_t node) {
  // Sums the same way as Build but only over nodes that have items, and writes totals without
  // touching any text.
  int32_t total = 0;
  for (const int32_t c : layout_.nodes[static_cast<size_t>(node)].children) {
    if (!nodeItem_[static_cast<size_t>(c)]) continue;  // no item: adds nothing
    if (TypeOf(c) == GameListNodeType::kGame) {
      total += counts_.PlayersInGame(static_cast<uint16_t>(layout_.nodes[static_cast<size_t>(c)].id));
    }
    total += RecomputeTotals(c);
  }
  const GameListNodeType type = TypeOf(node);
  if (type == GameListNodeType::kFolder || type == GameListNodeType::kClass) {
    layout_.nodes[static_cast<size_t>(node)].players = total;
  }
  return total;
}

void GameListModel::RefreshCounts() {
  if (layout_.nodes.empty()) return;
  RecomputeTotals(0);
  for (size_t i = 1; i < layout_.nodes.size(); ++i) {
    // Link nodes are skipped because NodeText has no text for them.
    if (!nodeItem_[i] || TypeOf(static_cast<int32_t>(i)) == GameListNodeType::kLink) continue;
    if (auto text = NodeText(static_cast<int32_t>(i))) SetText(nodeItem_[i], *text);
  }
  // The bare root from Initialize is not a node item and is left as it is.
  if (NodeOf(rootItem_)) {
    if (auto text = NodeText(items_.at(rootItem_).node)) SetText(rootItem_, *text);
  }
}

void GameListModel::UpdateText(TreeItem item, int32_t change) {
  const auto it = items_.find(item);
  if (it == items_.end() || it->second.kind != Kind::kNode) return;
  const int32_t node = it->second.node;
  // The stored total matters only for Folder and Class texts. Game and Server texts are rebuilt
  // from the live counts, which already include the change.
  layout_.nodes[static_cast<size_t>(node)].players += change;
  if (auto text = NodeText(node)) SetText(item, *text);
}

void GameListModel::AddOrUpdateRoom(uint16_t gameId, uint16_t serverId, const net::RoomRecord& room) {
  if (room.roomNumber == 0) return;
  // Find matches the server id together with the id of its parent node, the game.
  const TreeItem serverItem = Find(GameListNodeType::kServer, serverId, gameId);
  if (serverItem) AddRoomItem(serverItem, gameId, serverId, room);
}

void GameListModel::RemoveRoom(uint16_t gameId, uint16_t serverId, uint16_t roomNumber) {
  const TreeItem serverItem = Find(GameListNodeType::kServer, serverId, gameId);
  const TreeItem roomItem = serverItem ? RoomItemUnder(serverItem, roomNumber) : 0;
  if (!roomItem) return;
  Delete(roomItem);
  bool anyRoom = false;
  // Once the last room is gone, the server returns to the plain server image.
  for (const TreeItem child : items_.at(serverItem).children) anyRoom |= items_.at(child).kind == Kind::kRoom;
  if (!anyRoom) SetImage(serverItem, kImageServer);
}

void GameListModel::RecountServer(uint16_t gameId, uint16_t serverId) {
  const TreeItem serverItem = Find(GameListNodeType::kServer, serverId, gameId);
  if (!serverItem) return;
  int32_t sum = 0;
  // Sums the player counts of the shown room items that RoomDirectory still knows.
  for (const TreeItem child : items_.at(serverItem).children) {
    const Item& m = items_.at(child);
    if (m.kind != Kind::kRoom) continue;
    if (const net::RoomRecord* record = rooms_.Find(gameId, serverId, m.roomNumber)) sum += record->playerCount;
  }
  tree_.Expand(serverItem);
  // SetServerTotal returns the difference from the old total. Example: a change of +2 is added to
  // the server's item and to each ancestor item up to the top level, so a folder holding 10 shows
  // 12.
  const int32_t change = counts_.SetServerTotal(gameId, serverId, sum);
  if (change == 0) return;
  for (TreeItem item = serverItem; item; item = items_.at(item).parent) UpdateText(item, change);
}

void GameListModel::MarkCurrentRoom() {
  if (currentRoom_) {
    // The marked room must still be known; otherwise nothing changes.
    Location marked;
    // If the marked room is no longer known, the call returns before any change, and the new
    // current room is not marked either.
    if (!RoomOf(currentRoom_, marked) || !rooms_.Find(marked.gameId, marked.serverId, marked.roomNumber)) return;
    SetState(currentRoom_, kStateNone);
    currentRoom_ = 0;
  }
  const Location& current = rooms_.Current();
  const TreeItem serverItem = Find(GameListNodeType::kServer, current.serverId, current.gameId);
  const TreeItem roomItem = serverItem ? RoomItemUnder(serverItem, current.roomNumber) : 0;
  if (!roomItem) return;
  SetState(roomItem, kStateCurrentRoom);
  SetBold(serverItem, true);
  const TreeItem gameItem = items_.at(serverItem).parent;
  if (gameItem) {
    // Only the other server items under the same parent lose their bold; servers under other games
    // keep it.
    for (const TreeItem sibling : items_.at(gameItem).children) {
      const GameListNode* n = NodeOf(sibling);
      if (sibling != serverItem && n && static_cast<GameListNodeType>(n->type) == GameListNodeType::kServer) {
        SetBold(sibling, false);
      }
    }
  }
  SetImage(serverItem, kImageServerWithRooms);
  tree_.Select(roomItem);
  currentRoom_ = roomItem;
}

void GameListModel::RefreshGame(uint16_t gameId) {
  const TreeItem item = Find(GameListNodeType::kGame, gameId);
  const GameEntry* game = catalogue_.FindGame(gameId);
  const auto installed = installed_.find(gameId);
  // Needs the game's item, its catalogue entry and its installed_ record; otherwise nothing
  // changes.
  if (!item || !game || installed == installed_.end()) return;
  if (auto text = GameText(gameId)) SetText(item, *text);
  const bool isInstalled = installed->second.installed;
  SetImage(item, isInstalled ? GameImage(gameId) : kImageNotInstalled);
  // The outdated state is set and also cleared here, so a game updated in place loses the state
  // image.
  SetState(item, isInstalled && installed->second.version < PackVersion(game->ver) ? kStateOutdated : kStateNone);
}

// ---------------------------------------------------------------- find

// Every folder is a top-level item and only the last one is the root item, so a search
// from the root alone would miss the games of the other folders: the root item is
// searched first, then the other top-level items in order.
TreeItem GameListModel::Find(GameListNodeType type, uint16_t id, std::optional<uint16_t> parentId) const {
  if (rootItem_) {
    if (const TreeItem found = FindFrom(rootItem_, type, id, parentId)) return found;
  }
  for (const TreeItem top : topItems_) {
    if (top == rootItem_) continue;
    if (const TreeItem found = FindFrom(top, type, id, parentId)) return found;
  }
  return 0;
}

TreeItem GameListModel::FindFrom(TreeItem item, GameListNodeType type, uint16_t id,
                                 std::optional<uint16_t> parentId) const {
  // Depth-first. With parentId set, the match also needs the id of the node's layout parent,
  // whatever that parent's type is.
  const GameListNode* n = NodeOf(item);
  if (n && static_cast<GameListNodeType>(n->type) == type && static_cast<uint16_t>(n->id) == id) {
    if (!parentId) return item;
    if (n->parent >= 0 && static_cast<size_t>(n->parent) < layout_.nodes.size() &&
        static_cast<uint16_t>(layout_.nodes[static_cast<size_t>(n->parent)].id) == *parentId) {
      return item;
    }
  }
  // Nothing is searched below a Server node, since only rooms sit there.
  if (n && static_cast<GameListNodeType>(n->type) == GameListNodeType::kServer) return 0;
  for (const TreeItem child : items_.at(item).children) {
    if (const TreeItem found = FindFrom(child, type, id, parentId)) return found;
  }
  return 0;
}

// ---------------------------------------------------------------- actions

ListAction GameListModel::DoubleClick(TreeItem item) const {
  ListAction action;
  const auto it = items_.find(item);
  // Returns the default action for a null handle, the root item and unknown handles.
  if (!item || item == rootItem_ || it == items_.end()) return action;
  if (it->second.kind == Kind::kRoom) {
    Location where;
    // Double-clicking the room already entered does nothing.
    if (!RoomOf(item, where) || rooms_.Current() == where) return action;
    action.kind = ListAction::Kind::kRequestRoom;
    action.gameId = where.gameId;
    action.serverId = where.serverId;
    action.roomNumber = where.roomNumber;
    return action;
  }
  const GameListNode* n = NodeOf(item);
  if (!n) return action;
  switch (static_cast<GameListNodeType>(n->type)) {
    case GameListNodeType::kGame: {
      const auto id = static_cast<uint16_t>(n->id);
      const GameEntry* game = catalogue_.FindGame(id);
      const auto installed = installed_.find(id);
      // Only a game that is not installed and has an internal name starts its setup; installed
      // games do nothing.
      if (game && installed != installed_.end() && !installed->second.installed && !game->inter.empty()) {
        action.kind = ListAction::Kind::kStartUpdater;
        action.gameId = id;
        action.text = "-i Setup" + game->inter + ".exe";
      }
      break;
    }
    case GameListNodeType::kServer:
      action.kind = ListAction::Kind::kBrowseRooms;
      action.serverId = static_cast<uint16_t>(n->id);
      action.gameId = GameOfServerNode(it->second.node);
      break;
    case GameListNodeType::kLink:
      // A link opens only when its address passes IsWebAddress.
      if (IsWebAddress(n->url)) {
        action.kind = ListAction::Kind::kOpenWebAddress;
        action.text = n->url;
      }
      break;
    default:
      break;
  }
  return action;
}

std::vector<MenuEntry> GameListModel::OpenMenu(TreeItem item) {
  // menuItem_ is set even for an unknown item; MenuCommand then finds it missing and does nothing.
  menuItem_ = item;
  const auto it = items_.find(item);
  if (it == items_.end()) return {};
  const GameListNode* n = NodeOf(item);
  const bool rootOrFolder =
      item == rootItem_ || (n && static_cast<GameListNodeType>(n->type) == GameListNodeType::kFolder);
  if (rootOrFolder) {
    // The root and folders offer only the lobby download; the other entries are grayed and the
    // forum entry is disabled.
    return {{command::kDownload, "下载最新版本", MenuState::kEnabled},
            {command::kRanking, "排行榜", MenuState::kGrayed},
            {command::kRules, "规则介绍", MenuState::kGrayed},
            {command::kReplay, "查看复盘", MenuState::kGrayed},
            {command::kForum, "论坛", MenuState::kDisabled}};
  }
  // Items other than root, folder and game get no menu.
  if (!n || static_cast<GameListNodeType>(n->type) != GameListNodeType::kGame) return {};
  const GameEntry* game = catalogue_.FindGame(static_cast<uint16_t>(n->id));
  if (!game) return {};
  return {{command::kDownload, "下载最新版本", MenuState::kEnabled},
          {command::kRanking, "排行榜", MenuState::kEnabled},
          {command::kRules, "规则介绍", MenuState::kEnabled},
          {command::kReplay, "查看复盘", game->canSave ? MenuState::kEnabled : MenuState::kGrayed},
          {command::kForum, game->name + "论坛", MenuState::kEnabled}};
}

std::optional<ListAction> GameListModel::WebPage(const GameEntry& game, const char* page) const {
  ListAction action;
  action.kind = ListAction::Kind::kOpenWebAddress;
  action.gameId = game.id;
  // Example: a base ending in a host, with page "/gamelist/rule.htm?gamename=" and inter "abc",
  // gives that host's rule page for abc. An empty base gives a path without a scheme, which is
  // refused.
  action.text = webBase_ + page + game.inter;
  if (!IsWebAddress(action.text)) return std::nullopt;
  return action;
}

ListAction GameListModel::MenuCommand(uint32_t commandId) {
  // The stored item is used once: a second command without a new OpenMenu does nothing.
  const TreeItem item = menuItem_;
  menuItem_ = 0;
  ListAction action;
  if (!item || !items_.count(item)) return action;
  const GameListNode* n = NodeOf(item);
  if (item == rootItem_ || (n && static_cast<GameListNodeType>(n->type) == GameListNodeType::kFolder)) {
    // Downloading from the root or a folder runs the lobby's own setup and also asks the lobby to
    // quit.
    if (commandId == command::kDownload) {
      action.kind = ListAction::Kind::kStartUpdater;
      action.text = "-i SetupQorvix.exe";
      action.quitLobby = true;
    }
    return action;
  }
  if (!n || static_cast<GameListNodeType>(n->type) != GameListNodeType::kGame) return action;
  const GameEntry* game = catalogue_.FindGame(static_cast<uint16_t>(n->id));
  if (!game) return action;
  std::optional<ListAction> page;
  switch (commandId) {
    case command::kDownload:
      if (!game->inter.empty()) {
        action.kind = ListAction::Kind::kStartUpdater;
        action.gameId = game->id;
        action.text = "-i Setup" + game->inter + ".exe";
      }
      return action;
    case command::kRanking:
      page = WebPage(*game, "/gamelist/phb.htm?gamename=");
      break;
    case command::kRules:
      page = WebPage(*game, "/gamelist/rule.htm?gamename=");
      break;
    case command::kForum:
      page = WebPage(*game, "/gamelist/bbs.htm?gamename=");
      break;
    case command::kReplay:
      if (game->canSave) {
        action.kind = ListAction::Kind::kStartReplay;
        action.gameId = game->id;
        // Produces the argument text "  -r", with two leading spaces.
        action.text = net::FormatText("  %s", "-r");
      }
      return action;
    default:
      return action;
  }
  // A page that fails IsWebAddress yields the default action.
  return page ? *page : action;
}

}  // namespace catalogue
