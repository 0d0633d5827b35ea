// The game list's decisions over a recording tree: texts, images, counts and their
// propagation, rooms, the current room, double-clicks and the popup menu.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameListModel.h"

namespace catalogue {
namespace {

// A tree control in memory: what the model put where, and how often texts were set.
class FakeTree : public TreePort {
 public:
  struct Node {
    TreeItem parent = 0;
    std::vector<TreeItem> children;
    std::string text;
    int image = 0;
    int state = 0;
    bool bold = false;
    bool expanded = false;
    std::intptr_t data = 0;
  };

  // Items are numbered from 1 in insertion order, so 0 can mean "no item"; an unknown parent
  // records a failure and returns 0 instead of inserting, so the model never gets a handle for a
  // misplaced item.
  TreeItem InsertItem(TreeItem parent, const std::string& text, int image, std::intptr_t data) override {
    if (parent && !nodes.count(parent)) {
      ADD_FAILURE() << "insert under a missing item";
      return 0;
    }
    const TreeItem item = next++;
    Node& n = nodes[item];
    n.parent = parent;
    n.text = text;
    n.image = image;
    n.data = data;
    (parent ? nodes[parent].children : top).push_back(item);
    return item;
  }
  // Every call counts, even one that writes an unchanged text, which is how the recount tests show
  // that only texts that changed are rewritten.
  void SetText(TreeItem item, const std::string& text) override {
    ++textWrites;
    At(item).text = text;
  }
  void SetImage(TreeItem item, int image) override { At(item).image = image; }
  void SetStateImage(TreeItem item, int state) override { At(item).state = state; }
  void SetBold(TreeItem item, bool bold) override { At(item).bold = bold; }
  // The item is first unlinked from its parent's child list (or from the top list), then it and
  // all its descendants are erased using a work stack, so no orphan nodes stay in the map.
  void DeleteItem(TreeItem item) override {
    Node& n = At(item);
    auto& siblings = n.parent ? nodes[n.parent].children : top;
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    std::vector<TreeItem> pending{item};
    while (!pending.empty()) {
      const TreeItem t = pending.back();
      pending.pop_back();
      // Children are queued before their parent is erased, because erasing the parent drops the
      // only list that names them.
      pending.insert(pending.end(), nodes[t].children.begin(), nodes[t].children.end());
      nodes.erase(t);
    }
  }
  // Selection is cleared as well, so a handle from an earlier build cannot stay selected after a
  // rebuild.
  void DeleteAll() override {
    nodes.clear();
    top.clear();
    selected = 0;
  }
  void Expand(TreeItem item) override { At(item).expanded = true; }
  void Select(TreeItem item) override { selected = item; }

  // A missing item records a failure but still returns a default node, which operator[] inserts,
  // so the test continues instead of crashing.
  Node& At(TreeItem item) {
    EXPECT_TRUE(nodes.count(item)) << "no item " << item;
    return nodes[item];
  }

  // One line per item, indented by depth: "text|i<image>" with "|s<state>" and "|b" (bold)
  // when set.
  std::vector<std::string> Dump() const {
    std::vector<std::string> lines;
    for (TreeItem t : top) DumpFrom(t, 0, lines);
    return lines;
  }
  // The item whose text starts with this prefix (there is one in each test).
  TreeItem ByText(const std::string& prefix) const {
    // The map is walked in handle order, so when several texts share the prefix the
    // earliest-inserted item wins; for example, the prefix "测试游戏" finds the root.
    for (const auto& [item, n] : nodes) {
      if (n.text.compare(0, prefix.size(), prefix) == 0) return item;
    }
    ADD_FAILURE() << "no item " << prefix;
    return 0;
  }

  // Items are keyed by handle; top holds the top-level items in order, next is the handle the next
  // insert gets, selected is the item from the last Select, and textWrites counts SetText calls.
  std::map<TreeItem, Node> nodes;
  std::vector<TreeItem> top;
  TreeItem next = 1;
  TreeItem selected = 0;
  int textWrites = 0;

 private:
  void DumpFrom(TreeItem item, int depth, std::vector<std::string>& lines) const {
    const Node& n = nodes.at(item);
    // Each depth level adds two spaces; the "|s" and "|b" suffixes appear only for a nonzero state
    // and for bold, so kStateNone and non-bold items carry none.
    std::string line = std::string(static_cast<size_t>(depth) * 2, ' ') + n.text + "|i" + std::to_string(n.image);
    if (n.state) line += "|s" + std::to_string(n.state);
    if (n.bold) line += "|b";
    lines.push_back(line);
    for (TreeItem c : n.children) DumpFrom(c, depth + 1, lines);
  }
};

// One class, two servers with room for 100 and 50 players, and four games; only game 1 has
// CanSave, and game 4 has no inter attribute, which later disables its install and download
// actions.
const char* const kCatalogue = R"(<mavogame>
  <grid id="7" name="测试游戏"/>
  <class><class id="1" name="棋牌"/></class>
  <svrs>
    <svr id="1" name="电信一区" ip="127.0.0.1" maxplayer="100"/>
    <svr id="2" name="网通一区" ip="127.0.0.2" maxplayer="50"/>
  </svrs>
  <games>
    <game id="1" name="斗地主" inter="ddz" port="7100" ver="1.0.0.6" CanSave="1"/>
    <game id="2" name="象棋" inter="xq" port="7101" ver="1.0.0.5"/>
    <game id="3" name="升级" inter="sj" port="7102" ver="2.0.0.0"/>
    <game id="4" name="围棋" port="7103" ver="1"/>
  </games>
  <LobbyConfig><c inter="homepage" url="http://web.example"/></LobbyConfig>
</mavogame>)";

// Class 9 is not in the catalogue and game 8 has no installed-game record: neither gets
// an item, and what is below them adds nothing.
const char* const kLayout = R"xml(<mavogame><list>
  <list type="1" id="1"><list type="2" id="1"/><list type="2" id="2"/></list>
  <list type="2" id="3"><list type="3" id="1"/><list type="3" id="2"/><list type="3" id="7"/></list>
  <list type="1" id="9"><list type="2" id="4"/></list>
  <list type="2" id="8"/>
  <list type="2" id="4"/>
  <list type="5" name="官方网站" url="http://web.example/"/>
  <list type="5" name="坏链接" url="javascript:alert(1)"/>
</list></mavogame>)xml";

// Servers fill the fixed array in the given order and count follows them; the id is cast to
// int16_t, so 0xFFFF arrives as -1.
net::OnlineCounts Counts(uint16_t gameId, std::initializer_list<std::pair<uint16_t, uint16_t>> servers) {
  net::OnlineCounts m;
  m.gameId = static_cast<int16_t>(gameId);
  for (const auto& [server, players] : servers) m.servers[m.count++] = {server, players};
  return m;
}

net::RoomRecord Room(uint8_t number, const char* name, uint16_t players, uint16_t capacity) {
  net::RoomRecord r;
  r.roomNumber = number;
  r.name.Set(name);
  r.playerCount = players;
  r.capacity = capacity;
  return r;
}

// The dotted version is packed the same way the model packs catalogue versions, so installed and
// catalogue versions compare directly.
uint32_t Version(const char* dotted) { return PackVersion(dotted); }

// The model is declared last, so the four members it is built on are constructed before it and
// destroyed after it.
struct ListTest : ::testing::Test {
  GameCatalogue catalogue;
  OnlineCounts counts;
  RoomDirectory rooms;
  FakeTree tree;
  GameListModel model{catalogue, counts, rooms, tree};

  ListTest() {
    EXPECT_TRUE(catalogue.LoadCatalogueText(kCatalogue, false));
    EXPECT_TRUE(catalogue.LoadGameListLayoutText(kLayout));
    model.SetLobbyVersion({1, 2, 3, 4});
    model.SetWebBase("http://web.example");
    model.SetInstalledGames({{1, {1, true, Version("1.0.0.5"), "斗地主"}},
                             {2, {2, true, Version("1.0.0.5"), "象棋"}},
                             {3, {3, false, 0, "升级"}},
                             {4, {4, false, 0, "围棋"}}});
    counts.Replace(Counts(1, {{1, 10}}));
    counts.Replace(Counts(2, {{1, 5}}));
    counts.Replace(Counts(3, {{1, 30}, {2, 50}}));
    rooms.Put(3, 1, Room(1, "一号房", 3, 100));
    rooms.Put(3, 1, Room(2, "二号房", 100, 100));
    rooms.Put(3, 1, Room(4, "四号房", 1, 100));  // not shown: room 3 is missing
  }
};

const std::vector<std::string> kBuilt = {
    "测试游戏 1.2.3.4(95人)|i0",
    "  棋牌(15人)|i1",
    "    斗地主(1.0.0.5)(新)(10人)|i8|s1",
    "    象棋(1.0.0.5)(5人)|i9",
    "  升级(请双击安装)(80人)|i3",
    "    电信一区(30人)|i5",
    "      一号房(3人)|i7",
    "      二号房(100人)(满)|i7",
    "    网通一区(50人)(满)|i4",
    "  围棋(请双击安装)(0人)|i3",
    "  官方网站|i2",
    "  坏链接|i2",
};

TEST_F(ListTest, BuildsTextsImagesAndTotals) {
  model.Rebuild();
  EXPECT_EQ(tree.Dump(), kBuilt);
  // Node indexes follow the layout: 1 is the root and 2 is the class, matching the item data
  // checked below.
  EXPECT_EQ(model.NodePlayers(1), 95);
  EXPECT_EQ(model.NodePlayers(2), 15);
  EXPECT_TRUE(tree.At(model.RootItem()).expanded);
  EXPECT_TRUE(tree.At(tree.ByText("棋牌")).expanded);  // a game's parent is expanded
  // Item data: node indexes, and room numbers for rooms.
  EXPECT_EQ(tree.At(model.RootItem()).data, 1);
  EXPECT_EQ(tree.At(tree.ByText("二号房")).data, 2);
}

TEST_F(ListTest, RootTextAndEmptyLayouts) {
  // Before any rebuild the root shows only its name and the lobby version, without a count.
  model.Initialize();
  EXPECT_EQ(tree.Dump(), (std::vector<std::string>{"测试游戏 1.2.3.4|i0"}));

  ASSERT_TRUE(catalogue.LoadGameListLayoutText("<mavogame><list/></mavogame>"));
  model.Rebuild();
  EXPECT_EQ(tree.Dump(), (std::vector<std::string>{"测试游戏 1.2.3.4(0人)|i0"}));

  // A name on the top list replaces the grid name and the lobby version in the root text.
  ASSERT_TRUE(catalogue.LoadGameListLayoutText("<mavogame><list name='全部游戏'/></mavogame>"));
  model.Rebuild();
  EXPECT_EQ(tree.Dump(), (std::vector<std::string>{"全部游戏(0人)|i0"}));

  // A failed load leaves nothing to build: the tree is empty and there is no root item.
  EXPECT_FALSE(catalogue.LoadGameListLayoutText("<mavogame/>"));
  model.Rebuild();
  EXPECT_TRUE(tree.Dump().empty());
  EXPECT_EQ(model.RootItem(), 0u);
}

TEST_F(ListTest, ClassIconAndEqualVersions) {
  // The icon attribute replaces the class's default image 1 with 6.
  ASSERT_TRUE(catalogue.LoadGameListLayoutText(
      R"(<mavogame><list><list type="1" id="1" icon="6"><list type="2" id="2"/></list></list></mavogame>)"));
  model.Rebuild();
  // Installed 1.0.0.5 against 1.0.0.5: neither "(新)" nor state image 1.
  EXPECT_EQ(tree.Dump(), (std::vector<std::string>{"测试游戏 1.2.3.4(5人)|i0", "  棋牌(5人)|i6", "    象棋(1.0.0.5)(5人)|i9"}));
}

TEST_F(ListTest, CurrentRoomIsMarkedWhenBuilt) {
  rooms.SetCurrent({3, 1, 2});
  model.Rebuild();
  EXPECT_EQ(tree.Dump()[5], "    电信一区(30人)|i5|b");
  EXPECT_EQ(tree.Dump()[7], "      二号房(100人)(满)|i7|s2");
  EXPECT_EQ(model.CurrentRoomItem(), tree.ByText("二号房"));
}

TEST_F(ListTest, AddUpdateAndRemoveRooms) {
  model.Rebuild();
  const TreeItem server2 = tree.ByText("网通一区");
  // The first room under a server switches the server's image to the one with rooms; 4 of 4
  // players counts as full.
  model.AddOrUpdateRoom(3, 2, Room(1, "新房", 4, 4));
  EXPECT_EQ(tree.At(server2).image, kImageServerWithRooms);
  ASSERT_EQ(tree.At(server2).children.size(), 1u);
  const TreeItem added = tree.At(server2).children[0];
  EXPECT_EQ(tree.At(added).text, "新房(4人)(满)");
  EXPECT_EQ(tree.At(added).image, kImageRoom);

  model.AddOrUpdateRoom(3, 2, Room(1, "新房", 3, 4));  // an update rewrites the text only
  EXPECT_EQ(tree.At(server2).children, (std::vector<TreeItem>{added}));
  EXPECT_EQ(tree.At(added).text, "新房(3人)");

  const size_t before = tree.nodes.size();
  model.AddOrUpdateRoom(3, 2, Room(0, "零", 1, 4));  // room 0 adds nothing
  // Server 9 has no item under game 3, so this room is dropped like room 0 above.
  model.AddOrUpdateRoom(3, 9, Room(1, "无服务器", 1, 4));
  EXPECT_EQ(tree.nodes.size(), before);

  // The current room set here is applied by the next update of that room.
  rooms.SetCurrent({3, 2, 1});
  model.AddOrUpdateRoom(3, 2, Room(1, "新房", 3, 4));
  EXPECT_EQ(tree.At(added).state, kStateCurrentRoom);
  EXPECT_TRUE(tree.At(server2).bold);
  EXPECT_EQ(model.CurrentRoomItem(), added);

  // Removing the last room restores the plain server image and clears the current-room item.
  model.RemoveRoom(3, 2, 1);
  EXPECT_TRUE(tree.At(server2).children.empty());
  EXPECT_EQ(tree.At(server2).image, kImageServer);
  EXPECT_EQ(model.CurrentRoomItem(), 0u);
  model.RemoveRoom(3, 2, 1);  // gone already: nothing
}

TEST_F(ListTest, RecountCarriesTheChangeToTheRoot) {
  model.Rebuild();
  tree.textWrites = 0;
  // The rooms now hold 3 + 100 = 103 players, against 30 counted on the server.
  model.RecountServer(3, 1);
  EXPECT_EQ(counts.PlayersOnServer(3, 1), 103);
  EXPECT_EQ(counts.PlayersInGame(3), 153);
  EXPECT_EQ(tree.At(tree.ByText("电信一区")).text, "电信一区(103人)(满)");
  EXPECT_EQ(tree.At(tree.ByText("升级")).text, "升级(请双击安装)(153人)");
  EXPECT_EQ(tree.At(model.RootItem()).text, "测试游戏 1.2.3.4(168人)");
  EXPECT_EQ(model.NodePlayers(1), 168);
  EXPECT_EQ(tree.textWrites, 3);
  EXPECT_TRUE(tree.At(tree.ByText("电信一区")).expanded);
  EXPECT_EQ(tree.At(tree.ByText("棋牌")).text, "棋牌(15人)");  // not above the server

  tree.textWrites = 0;
  model.RecountServer(3, 1);  // no change: no text is touched
  EXPECT_EQ(tree.textWrites, 0);
}

TEST_F(ListTest, RefreshCountsRewritesOnlyChangedTexts) {
  model.Rebuild();
  tree.textWrites = 0;
  // Game 1 rises from 10 to 21, so the class goes from 15 to 26 and the root from 95 to 106: three
  // writes, while game 2's text is left alone.
  counts.Replace(Counts(1, {{1, 20}, {2, 1}}));
  model.RefreshCounts();
  EXPECT_EQ(tree.At(tree.ByText("斗地主")).text, "斗地主(1.0.0.5)(新)(21人)");
  EXPECT_EQ(tree.At(tree.ByText("棋牌")).text, "棋牌(26人)");
  EXPECT_EQ(tree.At(model.RootItem()).text, "测试游戏 1.2.3.4(106人)");
  EXPECT_EQ(tree.textWrites, 3);
  EXPECT_EQ(model.NodePlayers(2), 26);

  // The counts come from the new message, not from the rooms still recorded under server 1, and 49
  // of 50 loses the full marker.
  counts.Replace(Counts(3, {{1, 0}, {2, 49}}));
  model.RefreshCounts();
  EXPECT_EQ(tree.At(tree.ByText("电信一区")).text, "电信一区(0人)");
  EXPECT_EQ(tree.At(tree.ByText("网通一区")).text, "网通一区(49人)");
}

TEST_F(ListTest, MarkCurrentRoom) {
  rooms.Put(3, 2, Room(1, "二区一号", 1, 10));
  model.Rebuild();
  const TreeItem server1 = tree.ByText("电信一区");
  const TreeItem server2 = tree.ByText("网通一区");

  // Marking a room sets its state, makes its server bold and selects it.
  rooms.SetCurrent({3, 1, 1});
  model.MarkCurrentRoom();
  const TreeItem room1 = tree.ByText("一号房");
  EXPECT_EQ(tree.At(room1).state, kStateCurrentRoom);
  EXPECT_TRUE(tree.At(server1).bold);
  EXPECT_EQ(tree.selected, room1);

  rooms.SetCurrent({3, 2, 1});
  model.MarkCurrentRoom();
  EXPECT_EQ(tree.At(room1).state, kStateNone);
  EXPECT_EQ(tree.At(tree.ByText("二区一号")).state, kStateCurrentRoom);
  EXPECT_TRUE(tree.At(server2).bold);
  EXPECT_FALSE(tree.At(server1).bold);  // other servers of the game lose bold
  EXPECT_EQ(tree.At(server2).image, kImageServerWithRooms);

  // The marked room left the room records: nothing changes, the new room is not marked.
  rooms.Remove(3, 2, 1);
  rooms.SetCurrent({3, 1, 1});
  model.MarkCurrentRoom();
  EXPECT_EQ(tree.At(tree.ByText("二区一号")).state, kStateCurrentRoom);
  EXPECT_EQ(tree.At(room1).state, kStateNone);
}

// The third argument narrows the match to one game, so server 1 is found under game 3 but not
// under game 2; without it the first server 1 is returned.
TEST_F(ListTest, Find) {
  model.Rebuild();
  EXPECT_EQ(model.Find(GameListNodeType::kServer, 1, 3), tree.ByText("电信一区"));
  EXPECT_EQ(model.Find(GameListNodeType::kServer, 1), tree.ByText("电信一区"));
  EXPECT_EQ(model.Find(GameListNodeType::kServer, 1, 2), 0u);
  EXPECT_EQ(model.Find(GameListNodeType::kGame, 2), tree.ByText("象棋"));
  EXPECT_EQ(model.Find(GameListNodeType::kClass, 1), tree.ByText("棋牌"));
  EXPECT_EQ(model.Find(GameListNodeType::kGame, 8), 0u);
  EXPECT_EQ(model.Find(GameListNodeType::kFolder, 1), model.RootItem());
}

TEST_F(ListTest, RefreshOneGameAfterAnInstall) {
  model.Rebuild();
  model.SetInstalled(3, Version("1.0.0.0"));
  model.RefreshGame(3);
  const TreeItem game = tree.ByText("升级");
  EXPECT_EQ(tree.At(game).text, "升级(1.0.0.0)(新)(80人)");
  EXPECT_EQ(tree.At(game).image, GameImage(3));
  EXPECT_EQ(tree.At(game).state, kStateOutdated);
  model.SetInstalled(3, Version("2.0.0.0"));
  model.RefreshGame(3);
  EXPECT_EQ(tree.At(game).text, "升级(2.0.0.0)(80人)");
  EXPECT_EQ(tree.At(game).state, kStateNone);
}

// A folder inside the top node is a top-level item too and becomes the root item; the
// games of the other folders must still be found (install refresh, rooms, recount).
TEST_F(ListTest, GamesOutsideTheLastFolderAreFound) {
  // The inner folder "更多" holds game 2 (5 players) and, as the last folder, becomes the root item
  // while game 3 sits outside it.
  ASSERT_TRUE(catalogue.LoadGameListLayoutText(R"(<mavogame><list name="全部">
    <list type="2" id="3"><list type="3" id="1"/></list>
    <list type="0" name="更多"><list type="2" id="2"/></list>
  </list></mavogame>)"));
  model.Rebuild();
  ASSERT_EQ(model.RootItem(), tree.ByText("更多(5人)"));
  EXPECT_EQ(model.Find(GameListNodeType::kGame, 3), tree.ByText("升级(请双击安装)(80人)"));
  model.SetInstalled(3, Version("2.0.0.0"));
  model.RefreshGame(3);
  EXPECT_EQ(tree.At(model.Find(GameListNodeType::kGame, 3)).text, "升级(2.0.0.0)(80人)");
  rooms.Put(3, 1, Room(3, "三号房", 1, 100));
  model.AddOrUpdateRoom(3, 1, *rooms.Find(3, 1, 3));
  EXPECT_NE(tree.ByText("三号房(1人)"), 0u);
}

TEST_F(ListTest, DoubleClick) {
  rooms.SetCurrent({3, 1, 2});
  model.Rebuild();
  using K = ListAction::Kind;
  // Each row gives the item's text prefix and the expected action; updater text is "-i Setup" +
  // inter + ".exe", and a missing inter or an installed game gives no action.
  const struct {
    const char* item;
    K kind;
    uint16_t game, server, room;
    const char* text;
  } cases[] = {
      {"测试游戏", K::kNone, 0, 0, 0, ""},  // the root item
      {"一号房", K::kRequestRoom, 3, 1, 1, ""},
      {"二号房", K::kNone, 0, 0, 0, ""},  // the room the lobby is in
      {"升级", K::kStartUpdater, 3, 0, 0, "-i Setupsj.exe"},
      {"围棋", K::kNone, 0, 0, 0, ""},  // not installed, but without inter
      {"斗地主", K::kNone, 0, 0, 0, ""},  // installed
      {"网通一区", K::kBrowseRooms, 3, 2, 0, ""},
      {"官方网站", K::kOpenWebAddress, 0, 0, 0, "http://web.example/"},
      {"坏链接", K::kNone, 0, 0, 0, ""},  // only http and https addresses are opened
      {"棋牌", K::kNone, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const ListAction a = model.DoubleClick(tree.ByText(c.item));
    EXPECT_EQ(a.kind, c.kind) << c.item;
    EXPECT_EQ(a.gameId, c.game) << c.item;
    EXPECT_EQ(a.serverId, c.server) << c.item;
    EXPECT_EQ(a.roomNumber, c.room) << c.item;
    EXPECT_EQ(a.text, c.text) << c.item;
    EXPECT_FALSE(a.quitLobby) << c.item;
  }
}

// Each entry becomes "command text state", with the state written as on, grayed or disabled.
std::vector<std::string> Describe(const std::vector<MenuEntry>& menu) {
  std::vector<std::string> out;
  for (const MenuEntry& e : menu) {
    const char* state = e.state == MenuState::kEnabled ? "on" : e.state == MenuState::kGrayed ? "grayed" : "disabled";
    out.push_back(std::to_string(e.command) + " " + e.text + " " + state);
  }
  return out;
}

TEST_F(ListTest, PopupMenuEnabling) {
  model.Rebuild();
  // On the root, only download is enabled and the forum is disabled; a game with inter enables all
  // entries and prefixes the forum text with its name.
  EXPECT_EQ(Describe(model.OpenMenu(model.RootItem())),
            (std::vector<std::string>{"32814 下载最新版本 on", "32816 排行榜 grayed", "32818 规则介绍 grayed",
                                      "32822 查看复盘 grayed", "32833 论坛 disabled"}));
  EXPECT_EQ(Describe(model.OpenMenu(tree.ByText("斗地主"))),
            (std::vector<std::string>{"32814 下载最新版本 on", "32816 排行榜 on", "32818 规则介绍 on",
                                      "32822 查看复盘 on", "32833 斗地主论坛 on"}));
  EXPECT_EQ(Describe(model.OpenMenu(tree.ByText("象棋")))[3], "32822 查看复盘 grayed");  // CanSave not set
  for (const char* none : {"一号房", "棋牌", "电信一区", "官方网站"}) {
    // Rooms, classes, servers and links open no menu.
    EXPECT_TRUE(model.OpenMenu(tree.ByText(none)).empty()) << none;
  }
}

TEST_F(ListTest, PopupMenuCommands) {
  model.Rebuild();
  using K = ListAction::Kind;
  // Web commands build web base + "/gamelist/" + page + "?gamename=" + inter. Only the lobby's own
  // download quits the lobby, and replay passes "  -r".
  const struct {
    const char* item;
    uint32_t command;
    K kind;
    const char* text;
    bool quit;
  } cases[] = {
      {"测试游戏", command::kDownload, K::kStartUpdater, "-i SetupQorvix.exe", true},
      {"测试游戏", command::kRanking, K::kNone, "", false},
      {"斗地主", command::kDownload, K::kStartUpdater, "-i Setupddz.exe", false},
      {"斗地主", command::kRanking, K::kOpenWebAddress, "http://web.example/gamelist/phb.htm?gamename=ddz", false},
      {"斗地主", command::kRules, K::kOpenWebAddress, "http://web.example/gamelist/rule.htm?gamename=ddz", false},
      {"斗地主", command::kForum, K::kOpenWebAddress, "http://web.example/gamelist/bbs.htm?gamename=ddz", false},
      {"斗地主", command::kReplay, K::kStartReplay, "  -r", false},
      {"象棋", command::kReplay, K::kNone, "", false},
      {"围棋", command::kDownload, K::kNone, "", false},  // no inter
      {"一号房", command::kDownload, K::kNone, "", false},
  };
  for (const auto& c : cases) {
    model.OpenMenu(tree.ByText(c.item));
    const ListAction a = model.MenuCommand(c.command);
    EXPECT_EQ(a.kind, c.kind) << c.item << " " << c.command;
    EXPECT_EQ(a.text, c.text) << c.item << " " << c.command;
    EXPECT_EQ(a.quitLobby, c.quit) << c.item << " " << c.command;
    // The item is forgotten after a command.
    EXPECT_EQ(model.MenuCommand(c.command).kind, K::kNone) << c.item << " " << c.command;
  }
  model.SetWebBase("file:///etc");  // a site that is not http or https opens nothing
  model.OpenMenu(tree.ByText("斗地主"));
  EXPECT_EQ(model.MenuCommand(command::kRanking).kind, K::kNone);
}

// The scheme is matched without regard to case; an empty host, another scheme, a control character
// or an empty string is refused.
TEST(IsWebAddress, OnlyHttpAndHttps) {
  const struct {
    const char* address;
    bool ok;
  } cases[] = {{"http://a", true},   {"HTTPS://a/b?c", true}, {"http://", false},   {"ftp://a", false},
               {"file:///c", false}, {"javascript:x", false}, {"http://a\nb", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.ok) << c.address;
}

TEST(OnlineCounts, ReplaceSetAndReset) {
  OnlineCounts counts;
  EXPECT_TRUE(counts.Replace(Counts(5, {{1, 10}, {2, 20}})));
  EXPECT_EQ(counts.PlayersInGame(5), 30);
  EXPECT_EQ(counts.PlayersOnServer(5, 2), 20);
  // SetServerTotal returns the change: 20 to 25 is 5, a new server 3 adds 4, and an unchanged
  // total gives 0, so the game holds 30 + 5 + 4 = 39.
  EXPECT_EQ(counts.SetServerTotal(5, 2, 25), 5);
  EXPECT_EQ(counts.SetServerTotal(5, 3, 4), 4);
  EXPECT_EQ(counts.SetServerTotal(5, 1, 10), 0);
  EXPECT_EQ(counts.PlayersInGame(5), 39);
  // The game total stays 39, the sum of its servers.
  counts.ResetGameTotals();
  EXPECT_EQ(counts.PlayersInGame(5), 39);
  EXPECT_TRUE(counts.Replace(Counts(5, {{1, 1}})));  // replaces the game's servers
  EXPECT_EQ(counts.PlayersOnServer(5, 2), 0);
  EXPECT_EQ(counts.PlayersInGame(5), 1);
  // -1 is refused and stores no game, so its total reads 0.
  EXPECT_FALSE(counts.Replace(Counts(0xFFFF, {})));  // -1: the end of the login
  EXPECT_EQ(counts.PlayersInGame(0xFFFF), 0);
}

TEST(RoomDirectory, KeyedByGameServerAndRoom) {
  RoomDirectory rooms;
  // The same room number under different game and server pairs stays separate, and a second Remove
  // reports that nothing was found.
  rooms.Put(1, 2, Room(3, "a", 1, 2));
  rooms.Put(2, 1, Room(3, "b", 1, 2));
  EXPECT_EQ(rooms.Find(1, 2, 3)->name.Str(), "a");
  EXPECT_EQ(rooms.Find(2, 1, 3)->name.Str(), "b");
  EXPECT_EQ(rooms.Find(1, 2, 4), nullptr);
  EXPECT_TRUE(rooms.Remove(1, 2, 3));
  EXPECT_FALSE(rooms.Remove(1, 2, 3));
}

}  // namespace
}  // namespace catalogue
