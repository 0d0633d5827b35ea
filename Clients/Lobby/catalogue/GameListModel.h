// The game list's decisions: which items the tree shows with which texts, images, state
// images and bold marks, how player counts add up, and what a double-click or a popup
// menu command does. The tree control sits behind TreePort; the model keeps a mirror of
// what it put there, so it never reads the control back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "GameCatalogue.h"
#include "OnlineCounts.h"

namespace catalogue {

// An item of the tree, as the port hands it out; 0 is no item (and, as a parent, the top
// level of the tree).
using TreeItem = std::uintptr_t;

// The tree control. Texts are GBK.
class TreePort {
 public:
  virtual ~TreePort() = default;
  // Appends an item as the last child of parent (0: the top level) and returns it, or 0
  // when the control refused. data is the item's data (a node index or a room number).
  virtual TreeItem InsertItem(TreeItem parent, const std::string& text, int image, std::intptr_t data) = 0;
  virtual void SetText(TreeItem item, const std::string& text) = 0;
  // The normal and the selected image.
  virtual void SetImage(TreeItem item, int image) = 0;
  // 0 clears the state image.
  virtual void SetStateImage(TreeItem item, int state) = 0;
  virtual void SetBold(TreeItem item, bool bold) = 0;
  // Deletes the item and everything under it.
  virtual void DeleteItem(TreeItem item) = 0;
  virtual void DeleteAll() = 0;
  virtual void Expand(TreeItem item) = 0;
  virtual void Select(TreeItem item) = 0;
};

// Whether and in which version a game's client program is present.
struct InstalledGame {
  uint16_t id = 0;
  bool installed = false;
  uint32_t version = 0;  // packed like PackVersion
  std::string name;
};

// Images of the normal image list: eight fixed ones, then one per game id.
enum GameListImage : int {
  kImageFolder = 0,
  kImageClass = 1,
  kImageLink = 2,
  kImageNotInstalled = 3,
  kImageServer = 4,
  kImageServerWithRooms = 5,
  kImageRoom = 7,
  kFixedImages = 8,
};
// State images.
enum GameListState : int { kStateNone = 0, kStateOutdated = 1, kStateCurrentRoom = 2 };

// The image of an installed game: 8 + id - 1. Id 0 has no slot of its own (it would be
// the room image) and keeps image 3.
int GameImage(uint16_t gameId);

// The popup menu's commands.
namespace command {
constexpr uint32_t kDownload = 32814;
constexpr uint32_t kRanking = 32816;
constexpr uint32_t kRules = 32818;
constexpr uint32_t kReplay = 32822;
constexpr uint32_t kForum = 32833;
}  // namespace command

enum class MenuState { kEnabled, kGrayed, kDisabled };
struct MenuEntry {
  uint32_t command = 0;
  std::string text;
  MenuState state = MenuState::kEnabled;
};

// What a double-click or a menu command asks for.
struct ListAction {
  enum class Kind {
    kNone,
    kRequestRoom,     // enter the room (serverId, gameId, roomNumber)
    kBrowseRooms,     // list the rooms of (serverId, gameId)
    kStartUpdater,    // "%sFreshen.exe" with text as parameters; then quit when quitLobby
    kOpenWebAddress,  // text: an http or https address, for the default browser
    kStartReplay,     // the program of gameId with the command line text
  };
  Kind kind = Kind::kNone;
  uint16_t gameId = 0;
  uint16_t serverId = 0;
  uint16_t roomNumber = 0;
  std::string text;
  bool quitLobby = false;
};

// The main window's side of the list's actions.
class GameListHost {
 public:
  virtual ~GameListHost() = default;
  virtual void RequestRoom(uint16_t serverId, uint16_t gameId, uint16_t roomNumber) = 0;
  virtual void BrowseRooms(uint16_t serverId, uint16_t gameId) = 0;
  // Starts "%sFreshen.exe" (ProgramDir) with these parameters ("-i Setup%s.exe") and
  // ProgramDir as working directory; with quitLobby the lobby then ends.
  virtual void StartUpdater(const std::string& parameters, bool quitLobby) = 0;
  // Opens an address, already checked to be http or https, in the default browser.
  virtual void OpenWebAddress(const std::string& address) = 0;
};

// True for an address the lobby may hand to the browser: "http://" or "https://" (any
// case) followed by something, and no control characters.
bool IsWebAddress(std::string_view address);

struct FileVersion {
  uint16_t major = 0, minor = 0, build = 0, revision = 0;
};

class GameListModel {
 public:
  // The catalogue, counts and rooms must outlive the model.
  GameListModel(const GameCatalogue& catalogue, OnlineCounts& counts, const RoomDirectory& rooms, TreePort& tree);

  // The lobby's own file version, for the root text.
  void SetLobbyVersion(const FileVersion& version) { lobbyVersion_ = version; }
  // The service's web site ("http://host", no final "/"), for ranking, rules and forum.
  void SetWebBase(std::string base) { webBase_ = std::move(base); }
  // "%s %d.%d.%d.%d": the grid name and the lobby's version.
  std::string RootText() const;

  // At creation: the root item alone, with the root text.
  void Initialize();

  void SetInstalledGames(std::map<uint16_t, InstalledGame> games) { installed_ = std::move(games); }
  const std::map<uint16_t, InstalledGame>& InstalledGames() const { return installed_; }
  // An install was found: the game is installed in this version (Refresh one game follows).
  void SetInstalled(uint16_t gameId, uint32_t version);

  // Deletes every item and builds the tree from the catalogue's layout.
  void Rebuild();
  // Recomputes the totals and rewrites the texts of the Folder, Class, Game and Server items.
  void RefreshCounts();
  void AddOrUpdateRoom(uint16_t gameId, uint16_t serverId, const net::RoomRecord& room);
  void RemoveRoom(uint16_t gameId, uint16_t serverId, uint16_t roomNumber);
  // Adds up the server's rooms, stores the sum as the server's total and carries the
  // change up to the root.
  void RecountServer(uint16_t gameId, uint16_t serverId);
  // Marks the lobby's current room (after entering it).
  void MarkCurrentRoom();
  // Rewrites one game's text and images (after an install).
  void RefreshGame(uint16_t gameId);

  // Depth-first from the root item, not into Server items: the first item whose node has
  // this type and id (and whose parent node has parentId, when given).
  TreeItem Find(GameListNodeType type, uint16_t id, std::optional<uint16_t> parentId = std::nullopt) const;
  TreeItem RootItem() const { return rootItem_; }
  TreeItem CurrentRoomItem() const { return currentRoom_; }
  // The player total kept for a node of the layout the tree was built from.
  int32_t NodePlayers(int32_t node) const;

  ListAction DoubleClick(TreeItem item) const;
  // Remembers the item for the next command and returns the menu to show: empty for no
  // menu (room, Class, Server and Link items).
  std::vector<MenuEntry> OpenMenu(TreeItem item);
  // The remembered item's command; the item is forgotten afterwards.
  ListAction MenuCommand(uint32_t command);

 private:
  enum class Kind { kBare, kNode, kRoom };
  struct Item {
    Kind kind = Kind::kBare;
    TreeItem parent = 0;
    std::vector<TreeItem> children;
    int32_t node = -1;        // kNode: the layout index
    uint16_t roomNumber = 0;  // kRoom
    std::string text;
    int image = 0;
    int state = 0;
    bool bold = false;
  };

  TreeItem Insert(TreeItem parent, const std::string& text, int image, Kind kind, int32_t node, uint16_t room);
  void Delete(TreeItem item);
  void SetText(TreeItem item, const std::string& text);
  void SetImage(TreeItem item, int image);
  void SetState(TreeItem item, int state);
  void SetBold(TreeItem item, bool bold);

  int32_t Build(int32_t node, TreeItem parent);
  int32_t RecomputeTotals(int32_t node);
  void AddRoomItem(TreeItem serverItem, uint16_t gameId, uint16_t serverId, const net::RoomRecord& room);
  void UpdateText(TreeItem item, int32_t change);
  TreeItem RoomItemUnder(TreeItem serverItem, uint16_t roomNumber) const;
  TreeItem FindFrom(TreeItem item, GameListNodeType type, uint16_t id, std::optional<uint16_t> parentId) const;

  const GameListNode* NodeOf(TreeItem item) const;
  GameListNodeType TypeOf(int32_t node) const;
  uint16_t GameOfServerNode(int32_t serverNode) const;
  bool RoomOf(TreeItem roomItem, Location& where) const;
  std::string FolderBase(int32_t node) const;
  std::optional<std::string> NodeText(int32_t node) const;
  std::optional<std::string> GameText(uint16_t gameId) const;
  std::optional<std::string> ServerText(uint16_t gameId, uint16_t serverId) const;
  std::optional<ListAction> WebPage(const GameEntry& game, const char* page) const;

  const GameCatalogue& catalogue_;
  OnlineCounts& counts_;
  const RoomDirectory& rooms_;
  TreePort& tree_;
  FileVersion lobbyVersion_;
  std::string webBase_;
  std::string rootText_;
  std::map<uint16_t, InstalledGame> installed_;

  GameListLayout layout_;           // the layout the tree was built from
  std::vector<TreeItem> nodeItem_;  // per layout index, 0 when the node has no item
  std::unordered_map<TreeItem, Item> items_;
  TreeItem rootItem_ = 0;
  std::vector<TreeItem> topItems_;  // the top-level items, in the order they were inserted
  TreeItem currentRoom_ = 0;
  TreeItem menuItem_ = 0;
};

}  // namespace catalogue
