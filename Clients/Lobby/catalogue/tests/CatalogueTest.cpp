// The three catalogue files: every step, default and failure of the loaders, over small
// XML texts (GBK, like the files).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "GameCatalogue.h"

namespace catalogue {
namespace {

using Log = std::vector<std::pair<int, std::string>>;

// Records every log line. The callback captures this, so a Loaded must stay where it was built;
// log is declared first so it exists before the catalogue can call back.
struct Loaded {
  Log log;
  GameCatalogue catalogue{[this](int level, const std::string& text) { log.emplace_back(level, text); }};
};

// A catalogue file whose sections can be replaced one at a time.
struct CatalogueXml {
  // The defaults make a complete file that loads without a log line. Tests replace single
  // sections, and an empty string drops one.
  std::string grid = R"(<grid id="12" name="测试大厅"/>)";
  std::string classes = R"(<class><class id="1" name="棋牌"/><class id="2" name="休闲"/></class>)";
  std::string servers = R"(<svrs><svr id="1" name="电信一区" ip="10.0.0.1" maxplayer="300"/></svrs>)";
  std::string games = R"(<games><game id="1" name="斗地主" inter="ddz" port="7100" ver="1.0.0.6"/></games>)";
  std::string config = R"(<LobbyConfig><c inter="homepage" url="http://example.com"/></LobbyConfig>)";
  std::string Text() const { return "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<mavogame>" + grid + classes + servers + games + config + "</mavogame>"; }
};

// Leading whitespace and one sign are skipped, and digits run to the first other character. No
// leading digit gives 0, and values beyond the int32 range saturate, so "99999999999" gives
// INT32_MAX. A space after the sign stops the read, so "- 1" gives 0.
TEST(AtoI, ReadsLikeTheCRuntime) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"12", 12},         {"  -5", -5},           {"+7x", 7},           {"abc", 0},
               {"", 0},            {"3.9", 3},             {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
               {"\t\n42", 42},     {"- 1", 0}};
  for (const auto& c : cases) EXPECT_EQ(AtoI(c.text), c.value) << "\"" << c.text << "\"";
}

TEST(PackVersion, PacksTheFirstPartLowest) {
  const struct {
    const char* text;
    uint32_t packed;
  } cases[] = {
      {"2.0.1.15", 2u | 0u << 8 | 1u << 16 | 15u << 24},
      {"2,1", 2u + 1u * 256u},
      {"1.0.0.6", 1u | 6u << 24},
      {"", 0},
      {"...", 0},
      {"1.2.3.4.5", 1u | 2u << 8 | 3u << 16 | 4u << 24},  // the fifth part is ignored
      {"256.257", 0u | 1u << 8},                           // each part modulo 256
      {"1..2", 1u | 2u << 8},                              // empty parts are skipped
      {"-1", 255},
      {"7", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(PackVersion(c.text), c.packed) << "\"" << c.text << "\"";
}

// In these cases only ASCII letters, digits, '_' and '-' pass, up to 32 characters (32 passes, 33
// fails). Empty text, dots, separators, spaces, '=', ']', a drive colon, non-ASCII bytes and the
// name con are refused.
TEST(IsSafeInter, AcceptsOnlyPlainFolderNames) {
  const struct {
    const char* inter;
    bool safe;
  } cases[] = {{"ddz", true},      {"game_1-x", true},  {"象棋", false},      {"\x95\x5C", false},
               {"", false},        {"..", false},       {"a/b", false},      {"a\\b", false},
               {"C:x", false},     {"con", false},      {"x.", false},       {"/abs", false},
               {"a b", false},     {"a=b", false},      {"x]", false},       {"abcdefghijklmnopqrstuvwxyz012345", true},
               {"abcdefghijklmnopqrstuvwxyz0123456", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSafeInter(c.inter), c.safe) << c.inter;
}

// Before any load, the grid id is "0" and a built-in grid name is set. Both bank flags are off,
// there are no games, and the layout is the hidden root alone.
TEST(LoadCatalogue, DefaultsBeforeAnyLoad) {
  GameCatalogue catalogue;
  EXPECT_EQ(catalogue.GridId(), "0");
  EXPECT_EQ(catalogue.GridName(), "麦沃游戏");
  EXPECT_FALSE(catalogue.TransferAllowed());
  EXPECT_FALSE(catalogue.TransferRecordAllowed());
  EXPECT_EQ(catalogue.LargestGameId(), 0);
  EXPECT_EQ(catalogue.FindGame(1), nullptr);
  // The layout is never empty: the hidden root is there from construction.
  EXPECT_EQ(catalogue.Layout().nodes.size(), 1u);
}

TEST(LoadCatalogue, ReadsAWholeFile) {
  Loaded l;
  CatalogueXml xml;
  xml.games = R"(<games>
      <game id="1" name="斗地主" inter="ddz" port="7100" ver="1.0.0.6" CanSave="1" bank="1" app_plus="2"/>
      <game id="9" name="象棋" port="7101" ver="2,1" sitnumber="-1"/>
      <game id="4" name="升级" inter="sj" port="70000" ver="1"/>
    </games>)";
  // true is the QBI setting, which the last check reads back through TransferRecordAllowed.
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), true));
  EXPECT_TRUE(l.log.empty());
  EXPECT_EQ(l.catalogue.GridId(), "12");
  EXPECT_EQ(l.catalogue.GridName(), "测试大厅");
  EXPECT_EQ(l.catalogue.ClassName(2).value_or("-"), "休闲");
  EXPECT_FALSE(l.catalogue.ClassName(3).has_value());

  const GameEntry* ddz = l.catalogue.FindGame(1);
  ASSERT_NE(ddz, nullptr);
  EXPECT_EQ(ddz->name, "斗地主");
  EXPECT_EQ(ddz->inter, "ddz");
  EXPECT_EQ(ddz->port, 7100);
  EXPECT_EQ(ddz->ver, "1.0.0.6");
  EXPECT_EQ(ddz->sitnumber, 4);  // no sitnumber: four seats
  EXPECT_TRUE(ddz->canSave);
  EXPECT_TRUE(ddz->bank);
  EXPECT_EQ(ddz->appPlus, 2);
  const GameEntry* xq = l.catalogue.FindGame(9);
  ASSERT_NE(xq, nullptr);
  EXPECT_EQ(xq->sitnumber, -1);
  EXPECT_TRUE(xq->inter.empty());
  EXPECT_FALSE(xq->canSave);
  // A port above 65535 is kept modulo 65536, so 70000 becomes 4464.
  EXPECT_EQ(l.catalogue.FindGame(4)->port, static_cast<uint16_t>(70000));
  // The largest id is kept, not the last one read: 9 beats the 4 after it.
  EXPECT_EQ(l.catalogue.LargestGameId(), 9);

  const ServerEntry* server = l.catalogue.FindServer(1);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->ip, "10.0.0.1");
  EXPECT_EQ(server->maxplayer, 300);
  EXPECT_EQ(l.catalogue.FindLobbyConfig("homepage")->url, "http://example.com");
  EXPECT_EQ(l.catalogue.FindLobbyConfig("shopsvr"), nullptr);
  // Without a bank_post attribute, the transfer button stays on.
  EXPECT_TRUE(l.catalogue.TransferAllowed());
  EXPECT_TRUE(l.catalogue.TransferRecordAllowed());  // the QBI setting handed in
}

// CanSave is on for any value above 0; 0 or a negative value turns it off and logs one level-1
// line. bank is off for 0 and on for 1 or 2.
TEST(LoadCatalogue, GameFlagsAndLogLines) {
  const struct {
    const char* attributes;
    bool canSave, bank;
    const char* log;
  } cases[] = {
      {R"(CanSave="1")", true, false, nullptr},
      {R"(CanSave="5")", true, false, nullptr},
      {R"(CanSave="0")", false, false, "set cansave element but is 0."},
      {R"(CanSave="-3")", false, false, "set cansave element but is 0."},
      {R"(bank="0")", false, false, nullptr},
      {R"(bank="2")", false, true, nullptr},
      {"", false, false, nullptr},
  };
  // A fresh catalogue per case keeps log lines and flags from mixing.
  for (const auto& c : cases) {
    Loaded l;
    CatalogueXml xml;
    xml.games = std::string(R"(<games><game id="3" name="g" port="1" ver="1" )") + c.attributes + "/></games>";
    ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), false)) << c.attributes;
    const GameEntry* game = l.catalogue.FindGame(3);
    ASSERT_NE(game, nullptr) << c.attributes;  // stored whatever the flags say
    EXPECT_EQ(game->canSave, c.canSave) << c.attributes;
    EXPECT_EQ(game->bank, c.bank) << c.attributes;
    // A null log means no line at all.
    EXPECT_EQ(l.log, (c.log ? Log{{1, c.log}} : Log{})) << c.attributes;
  }
}

// For duplicate ids in each table, the first entry stays and later ones are ignored, without
// failing the load or logging.
TEST(LoadCatalogue, FirstOfTheSameIdWins) {
  Loaded l;
  CatalogueXml xml;
  xml.classes = R"(<class><class id="1" name="first"/><class id="1" name="second"/></class>)";
  xml.servers = R"(<svrs><s id="1" name="first" ip="a"/><s id="1" name="second" ip="b"/></svrs>)";
  xml.games = R"(<games><g id="7" name="first" port="1" ver="1"/><g id="7" name="second" port="2" ver="2"/></games>)";
  xml.config = R"(<LobbyConfig><c inter="homepage" url="first"/><c inter="homepage" url="second"/></LobbyConfig>)";
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), false));
  EXPECT_EQ(*l.catalogue.ClassName(1), "first");
  EXPECT_EQ(l.catalogue.FindServer(1)->name, "first");
  EXPECT_EQ(l.catalogue.FindGame(7)->name, "first");
  EXPECT_EQ(l.catalogue.FindLobbyConfig("homepage")->url, "first");
}

// Only servers with lobbyorder 1 or more are login servers, listed by ascending order: orders 1, 2
// and 3 give ids 4, 5 and 1. A login server without url gets an empty one.
TEST(LoadCatalogue, LoginServersByLobbyOrder) {
  Loaded l;
  CatalogueXml xml;
  xml.servers = R"(<svrs>
      <svr id="1" name="a" ip="h1" lobbyorder="3" url="http://a"/>
      <svr id="2" name="b" ip="h2" lobbyorder="0" url="http://b"/>
      <svr id="3" name="c" ip="h3" url="http://c" downorder="4"/>
      <svr id="4" name="d" ip="h4" lobbyorder="1"/>
      <svr id="5" name="e" ip="h5" lobbyorder="2" url="http://e"/>
    </svrs>)";
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), false));
  std::vector<std::pair<uint16_t, std::string>> list;
  for (const ServerEntry& s : l.catalogue.LoginServers()) list.emplace_back(s.id, s.url);
  EXPECT_EQ(list, (std::vector<std::pair<uint16_t, std::string>>{{4, ""}, {5, "http://e"}, {1, "http://a"}}));
  // Not login servers: in the table, but their url is not read.
  ASSERT_NE(l.catalogue.FindServer(2), nullptr);
  // Order 0 and no order both leave a server out of the login list; its downorder is still read.
  EXPECT_EQ(l.catalogue.FindServer(2)->url, "");
  EXPECT_EQ(l.catalogue.FindServer(3)->url, "");
  EXPECT_EQ(l.catalogue.FindServer(3)->downorder, 4);
}

// Entries without inter are dropped. embed is on only for 1. With embed off, width, height and
// time fall back to 600, 480 and 0 even when the element gives them, as embed2 and plain show.
TEST(LoadCatalogue, LobbyConfiguration) {
  Loaded l;
  CatalogueXml xml;
  xml.config = R"(<LobbyConfig bank_post="0">
      <c name="主页" url="http://h"/>
      <c inter="roomnote" embed="1" width="300" height="200" time="5" url="http://n"/>
      <c inter="embed2" embed="2" width="300" height="200" time="5"/>
      <c inter="plain" width="300" ver="1.2"/>
    </LobbyConfig>)";
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), false));
  // bank_post 0 turns off both the transfer flag and the transfer-record flag.
  EXPECT_FALSE(l.catalogue.TransferAllowed());  // bank_post 0
  EXPECT_FALSE(l.catalogue.TransferRecordAllowed());
  EXPECT_EQ(l.catalogue.FindLobbyConfig(""), nullptr);  // the child without inter is dropped
  const LobbyConfigEntry* note = l.catalogue.FindLobbyConfig("roomnote");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->embed);
  EXPECT_EQ(std::make_tuple(note->width, note->height, note->time), (std::make_tuple(300, 200, 5)));
  const LobbyConfigEntry* embed2 = l.catalogue.FindLobbyConfig("embed2");
  ASSERT_NE(embed2, nullptr);
  EXPECT_FALSE(embed2->embed);
  EXPECT_EQ(std::make_tuple(embed2->width, embed2->height, embed2->time), (std::make_tuple(600, 480, 0)));
  const LobbyConfigEntry* plain = l.catalogue.FindLobbyConfig("plain");
  EXPECT_EQ(plain->width, 600);
  EXPECT_EQ(plain->ver, "1.2");
  EXPECT_EQ(plain->url, "");

  // bank_post other than 0 keeps the transfer button.
  xml.config = R"(<LobbyConfig bank_post="1"><c inter="x"/></LobbyConfig>)";
  // bank_post 1 with a QBI setting of true turns both flags on again.
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), true));
  EXPECT_TRUE(l.catalogue.TransferAllowed());
  EXPECT_TRUE(l.catalogue.TransferRecordAllowed());
  EXPECT_EQ(l.catalogue.FindLobbyConfig("roomnote"), nullptr);  // every load replaces the table
}

TEST(LoadCatalogue, GridKeepsItsTextsWhereTheFileHasNone) {
  // A grid element without name keeps the previous name; with no grid element at all, the id stays
  // too.
  Loaded l;
  CatalogueXml xml;
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), false));
  xml.grid = R"(<grid id="99"/>)";
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), false));
  EXPECT_EQ(l.catalogue.GridId(), "99");
  EXPECT_EQ(l.catalogue.GridName(), "测试大厅");
  xml.grid = "";
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), false));
  EXPECT_EQ(l.catalogue.GridId(), "99");
}

// Each failure stops the load where it happens and keeps what came before.
TEST(LoadCatalogue, FailuresKeepWhatEarlierStepsStored) {
  // The first load puts id 50 in every table, so each case can tell afterwards whether a table
  // kept old entries, took new ones or ended empty. The flags show, for example, that a server
  // without ip leaves the server table empty while the games still hold id 50. They also show that
  // a broken second game keeps game 5 stored. Each game missing a required attribute logs one line
  // naming it.
  struct Case {
    const char* what;
    void (*edit)(CatalogueXml&);
    const char* log;
    bool classes, servers, games, config;  // tables holding entries afterwards
  };
  const Case cases[] = {
      {"no class section", [](CatalogueXml& x) { x.classes = ""; }, nullptr, true, true, true, true},
      {"class section without class", [](CatalogueXml& x) { x.classes = "<class><k id='1' name='n'/></class>"; },
       nullptr, false, true, true, true},
      {"class without name", [](CatalogueXml& x) { x.classes = "<class><class id='1' name='a'/><x id='2'/></class>"; },
       nullptr, true, true, true, true},
      {"no svrs", [](CatalogueXml& x) { x.servers = ""; }, nullptr, true, false, true, true},
      {"empty svrs", [](CatalogueXml& x) { x.servers = "<svrs/>"; }, nullptr, true, false, true, true},
      {"server without ip", [](CatalogueXml& x) { x.servers = "<svrs><s id='1' name='n'/></svrs>"; }, nullptr, true,
       false, true, true},
      {"no games", [](CatalogueXml& x) { x.games = ""; }, nullptr, true, true, false, true},
      {"game without id", [](CatalogueXml& x) { x.games = "<games><g name='n' port='1' ver='1'/></games>"; },
       "xml no id element!", true, true, false, true},
      {"game without name", [](CatalogueXml& x) { x.games = "<games><g id='1' port='1' ver='1'/></games>"; },
       "xml no name element!", true, true, false, true},
      {"game without port", [](CatalogueXml& x) { x.games = "<games><g id='1' name='n' ver='1'/></games>"; },
       "xml no port element!", true, true, false, true},
      {"game without ver", [](CatalogueXml& x) { x.games = "<games><g id='1' name='n' port='1'/></games>"; },
       "xml no ver element!", true, true, false, true},
      {"second game broken",
       [](CatalogueXml& x) { x.games = "<games><g id='5' name='n' port='1' ver='1'/><g id='6'/></games>"; },
       "xml no name element!", true, true, true, true},
      {"no LobbyConfig", [](CatalogueXml& x) { x.config = ""; }, nullptr, true, true, true, false},
      {"empty LobbyConfig", [](CatalogueXml& x) { x.config = "<LobbyConfig bank_post='0'/>"; }, nullptr, true, true,
       true, false},
  };
  for (const Case& c : cases) {
    Loaded l;
    // A first, complete load fills every table with other ids.
    CatalogueXml before;
    before.classes = "<class><class id='50' name='old'/></class>";
    before.servers = "<svrs><s id='50' name='old' ip='x'/></svrs>";
    before.games = "<games><g id='50' name='old' port='1' ver='1'/></games>";
    before.config = "<LobbyConfig><c inter='old'/></LobbyConfig>";
    ASSERT_TRUE(l.catalogue.LoadCatalogueText(before.Text(), false));
    CatalogueXml xml;
    c.edit(xml);
    // Each edited file fails as a whole, even where earlier tables already took the new entries.
    EXPECT_FALSE(l.catalogue.LoadCatalogueText(xml.Text(), false)) << c.what;
    EXPECT_EQ(l.log, (c.log ? Log{{1, c.log}} : Log{})) << c.what;
    // Old id 50 and new id 1 both count, so the flag only says whether the table holds anything.
    EXPECT_EQ(l.catalogue.ClassName(1).has_value() || l.catalogue.ClassName(50).has_value(), c.classes) << c.what;
    EXPECT_EQ(l.catalogue.FindServer(1) != nullptr || l.catalogue.FindServer(50) != nullptr, c.servers) << c.what;
    EXPECT_EQ(!l.catalogue.Games().empty(), c.games) << c.what;
    EXPECT_EQ(l.catalogue.FindLobbyConfig("homepage") || l.catalogue.FindLobbyConfig("old"), c.config) << c.what;
  }
}

// The load fails for want of children, yet the bank flags are set from the element first: no
// bank_post and a QBI setting of true turn both on.
TEST(LoadCatalogue, LobbyConfigWithoutChildrenStillSetsTheBankFlags) {
  Loaded l;
  CatalogueXml xml;
  xml.config = "<LobbyConfig/>";
  EXPECT_FALSE(l.catalogue.LoadCatalogueText(xml.Text(), true));
  EXPECT_TRUE(l.catalogue.TransferAllowed());
  EXPECT_TRUE(l.catalogue.TransferRecordAllowed());
}

// Empty text, an unclosed root, non-XML text, another root and a missing file all fail and leave
// the tables from the earlier load.
TEST(LoadCatalogue, UnreadableFilesChangeNothing) {
  Loaded l;
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(CatalogueXml().Text(), false));
  const char* bad[] = {"", "<mavogame>", "not xml", "<other/>"};
  for (const char* text : bad) {
    EXPECT_FALSE(l.catalogue.LoadCatalogueText(text, false)) << text;
    EXPECT_NE(l.catalogue.FindGame(1), nullptr) << text;
    EXPECT_NE(l.catalogue.FindServer(1), nullptr) << text;
  }
  EXPECT_FALSE(l.catalogue.LoadCatalogue("/nonexistent/mavogame.dat", false));
  EXPECT_NE(l.catalogue.FindGame(1), nullptr);
}

// A refused inter clears only that field. The game stays, and each refusal logs one level-1 line
// with the game id.
TEST(LoadCatalogue, UnsafeInterIsDroppedWithALogLine) {
  Loaded l;
  CatalogueXml xml;
  xml.games = R"(<games>
      <g id="1" name="a" inter="../evil" port="1" ver="1"/>
      <g id="2" name="b" inter="x\y" port="1" ver="1"/>
      <g id="3" name="c" inter="good" port="1" ver="1"/>
    </games>)";
  ASSERT_TRUE(l.catalogue.LoadCatalogueText(xml.Text(), false));
  EXPECT_EQ(l.catalogue.FindGame(1)->inter, "");
  EXPECT_EQ(l.catalogue.FindGame(2)->inter, "");
  EXPECT_EQ(l.catalogue.FindGame(3)->inter, "good");
  EXPECT_EQ(l.log, (Log{{1, "game 1: inter refused, not a plain folder name."},
                        {1, "game 2: inter refused, not a plain folder name."}}));
}

TEST(LoadCatalogue, ReadsFromAFile) {
  // The process id in the name keeps concurrent test runs from sharing the file; binary mode
  // writes the bytes without newline translation.
  const auto path = std::filesystem::temp_directory_path() / ("qorvix-catalogue-" + std::to_string(::getpid()) + ".dat");
  {
    std::ofstream out(path, std::ios::binary);
    out << CatalogueXml().Text();
  }
  Loaded l;
  EXPECT_TRUE(l.catalogue.LoadCatalogue(path.string(), false));
  EXPECT_EQ(l.catalogue.FindGame(1)->name, "斗地主");
  // EXPECT failures do not end the test, so the file is removed even when a check fails.
  std::filesystem::remove(path);
}

// ---------------------------------------------------------------- ad.xml

TEST(LoadAdvertisements, Locations) {
  // Reading starts at the first AdLocation child and takes it and every later sibling, whatever
  // its element name, keyed by its name; earlier siblings are skipped. Each child with img becomes
  // an image with its url or an empty one, and children without img are skipped. A repeated
  // location name keeps the first list, so late.bmp is not read.
  Loaded l;
  ASSERT_TRUE(l.catalogue.LoadAdvertisementsText(R"(<lobby>
      <other name="before"><a img="x.bmp"/></other>
      <AdLocation name="login"><a img="1.bmp" url="http://1"/><a url="http://skipped"/><b img="2.bmp"/></AdLocation>
      <AdLocation name="empty"/>
      <AdLocation name="noimg"><a url="http://x"/><a/></AdLocation>
      <AdLocation><a img="nameless.bmp"/></AdLocation>
      <Other name="toolbar"><a img="t.bmp"/></Other>
      <AdLocation name="login"><a img="late.bmp"/></AdLocation>
    </lobby>)"));
  const std::vector<AdImage>* login = l.catalogue.AdImages("login");
  ASSERT_NE(login, nullptr);
  ASSERT_EQ(login->size(), 2u);
  EXPECT_EQ((*login)[0].img, "1.bmp");
  EXPECT_EQ((*login)[0].url, "http://1");
  EXPECT_EQ((*login)[1].img, "2.bmp");
  EXPECT_EQ((*login)[1].url, "");
  EXPECT_EQ(l.catalogue.AdImages("empty"), nullptr);  // no child elements: nothing stored
  ASSERT_NE(l.catalogue.AdImages("noimg"), nullptr);  // children without img: an empty list
  EXPECT_TRUE(l.catalogue.AdImages("noimg")->empty());
  ASSERT_NE(l.catalogue.AdImages("toolbar"), nullptr);  // a later sibling of any name counts
  EXPECT_EQ(l.catalogue.AdImages("before"), nullptr);   // siblings before the first AdLocation do not
}

TEST(LoadAdvertisements, OtherRootsAndBrokenFiles) {
  // A broken text or a missing file fails and keeps the table. A readable file with another root
  // succeeds and leaves the table empty.
  Loaded l;
  ASSERT_TRUE(l.catalogue.LoadAdvertisementsText(R"(<lobby><AdLocation name="login"><a img="1.bmp"/></AdLocation></lobby>)"));
  EXPECT_FALSE(l.catalogue.LoadAdvertisementsText("<lobby>"));
  EXPECT_NE(l.catalogue.AdImages("login"), nullptr);  // a failed load keeps the table
  EXPECT_FALSE(l.catalogue.LoadAdvertisements("/nonexistent/ad/ad.xml"));
  EXPECT_NE(l.catalogue.AdImages("login"), nullptr);
  EXPECT_TRUE(l.catalogue.LoadAdvertisementsText(R"(<ads><AdLocation name="login"><a img="1.bmp"/></AdLocation></ads>)"));
  EXPECT_EQ(l.catalogue.AdImages("login"), nullptr);  // another root: read, and empty
}

// ---------------------------------------------------------------- gamelist.dat

// "type:id:parent:name:icon" per node after the hidden root.
std::vector<std::string> Describe(const GameListLayout& layout) {
  std::vector<std::string> out;
  // Index 0 is the hidden root, so the listing starts at 1; the url is appended only when present.
  for (size_t i = 1; i < layout.nodes.size(); ++i) {
    const GameListNode& n = layout.nodes[i];
    out.push_back(std::to_string(n.type) + ":" + std::to_string(n.id) + ":" + std::to_string(n.parent) + ":" + n.name +
                  ":" + std::to_string(n.icon) + (n.url.empty() ? "" : ":" + n.url));
  }
  return out;
}

TEST(LoadGameListLayout, TwoLevelsBelowTheTop) {
  // Nodes are stored depth-first in file order: index 0 is the hidden root and index 1 the top
  // list element, a Folder. Only two levels below the top are read, so id 99 is dropped. Type 4
  // and a missing type skip the element with everything under it, and a Server without id is not
  // stored. A missing icon, name or url carries over from the element read before. Folder and Link
  // ids come from a counter that starts at 1.
  Loaded l;
  ASSERT_TRUE(l.catalogue.LoadGameListLayoutText(R"(<mavogame><list name="顶">
      <list type="1" id="1" icon="3">
        <list type="2" id="10"/>
        <list type="2" id="11"><list type="2" id="99"/></list>
      </list>
      <list type="1" id="2"/>
      <list type="4" id="5"><list type="2" id="12"/></list>
      <list id="6"><list type="2" id="13"/></list>
      <list type="2" id="14">
        <list type="3" id="1"/>
        <list type="3"/>
        <list type="5" name="站" url="http://w"/>
        <list type="0"/>
      </list>
      <list type="5" name="only name"/>
      <list type="0" name="文件夹"/>
    </list></mavogame>)"));
  const std::vector<std::string> expected = {
      "0:1:0:顶:0",          // the top node: a Folder with the first counter value
      "1:1:1::3",            // index 2
      "2:10:2::3",           // the icon carries over from the element before
      "2:11:2::3",           // nothing deeper than two levels below the top
      "1:2:1::3",            // a Class without icon after one with icon 3 gets 3
      "2:14:1::3",           // index 6; type 4 and the typeless element are skipped with their children
      "3:1:6::3",
      "5:2:6:站:3:http://w",  // Link ids come from the counter
      "0:3:6:站:3:http://w",  // a Folder without name keeps the name before it
      "0:4:1:文件夹:3:http://w",
  };
  EXPECT_EQ(Describe(l.catalogue.Layout()), expected);
  const GameListLayout& layout = l.catalogue.Layout();
  EXPECT_EQ(layout.nodes[0].children, (std::vector<int32_t>{1}));
  // Children follow file order; index 10, the last top-level Folder, comes after the skipped
  // elements.
  EXPECT_EQ(layout.nodes[1].children, (std::vector<int32_t>{2, 5, 6, 10}));
  EXPECT_EQ(layout.nodes[2].children, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(layout.nodes[6].children, (std::vector<int32_t>{7, 8, 9}));
  // The counter handed out 1 (the top Folder), 2 (the Link), then 3 and 4 (the later Folders), so
  // it now stands at 5.
  EXPECT_EQ(layout.nextId, 5);
}

// Unlike the catalogue loader, any failure, even after a good load, leaves only the hidden root.
TEST(LoadGameListLayout, FailuresLeaveTheHiddenRootOnly) {
  const char* bad[] = {"", "<mavogame/>", "<other><list/></other>", "<mavogame><list>"};
  for (const char* text : bad) {
    Loaded l;
    ASSERT_TRUE(l.catalogue.LoadGameListLayoutText("<mavogame><list><list type='1' id='1'/></list></mavogame>"));
    EXPECT_FALSE(l.catalogue.LoadGameListLayoutText(text)) << text;
    EXPECT_EQ(l.catalogue.Layout().nodes.size(), 1u) << text;
  }
  Loaded l;
  EXPECT_FALSE(l.catalogue.LoadGameListLayout("/nonexistent/gamelist.dat"));
  EXPECT_EQ(l.catalogue.Layout().nodes.size(), 1u);
  // A bare top list is enough: the hidden root plus the top node.
  ASSERT_TRUE(l.catalogue.LoadGameListLayoutText("<mavogame><list/></mavogame>"));
  EXPECT_EQ(l.catalogue.Layout().nodes.size(), 2u);  // the top node alone
}

}  // namespace
}  // namespace catalogue
