/*
 * Parses three XML documents with tinyxml2. The catalogue becomes maps of classes, servers, games
 * and lobby settings, plus a login list sorted by lobbyorder. The advertisements become image
 * lists by location, and the game list becomes a flat node tree whose index 0 is a hidden root.
 * Path and Text loaders both end in the same *Xml method. Lookups return pointers into the maps,
 * invalidated by a later load that clears that map.
 */
#include "GameCatalogue.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "SafeNames.h"

namespace catalogue {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Reads in binary mode so the bytes arrive as stored. Returns false when the file cannot be opened
// or a read error occurs; reaching end of file alone is success.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Copies an attribute's text when the element has it.
void CopyText(const XMLElement* e, const char* name, std::string& into) {
  // An absent attribute leaves the target untouched, so defaults or earlier values survive.
  if (const char* v = e->Attribute(name)) into = v;
}

template <typename T>
void CopyNumber(const XMLElement* e, const char* name, T& into) {
  // The number is cast to T, so out-of-range values wrap: 70000 into a 16-bit unsigned field
  // becomes 4464.
  if (const char* v = e->Attribute(name)) into = static_cast<T>(AtoI(v));
}

}  // namespace

// Skips leading space and \t to \r, takes one sign, and reads digits up to the first non-digit; no
// digits gives 0. Capping the running value at 0x80000000 keeps long digit strings from
// overflowing. The cap is just enough for "-2147483648" to reach INT32_MIN, while "2147483648"
// ends at INT32_MAX.
int32_t AtoI(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT64_C(0x80000000)) value = INT64_C(0x80000000);  // saturated below
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

uint32_t PackVersion(std::string_view text) {
  uint32_t packed = 0;
  int part = 0;
  size_t at = 0;
  while (at < text.size() && part < 4) {
    size_t end = at;
    while (end < text.size() && text[end] != '.' && text[end] != ',') ++end;
    if (end > at) {
      const std::string piece(text.substr(at, end - at));
      packed |= (static_cast<uint32_t>(AtoI(piece.c_str())) & 0xFFu) << (8 * part);
      ++part;
    }
    // Steps over the separator; at the text's end this passes the size and ends the loop.
    at = end + 1;
  }
  return packed;
}

bool IsSafeInter(std::string_view inter) {
  // The name goes into folder and file names, the updater's arguments ("-i Setup%s.exe",
  // where a blank would split it) and settings keys ("%sLastRoom", where "=" or "]" would
  // change the file's structure): plain letters, digits, "_" and "-" only.
  if (inter.empty() || inter.size() > kMaxInterLength) return false;
  for (char c : inter) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain) return false;
  }
  return paths::IsSafeRelativeName(inter);  // no device names such as "con"
}

// Index 0 must exist before any load, because Append adds to the parent's children by index.
GameCatalogue::GameCatalogue(LogFunction log) : log_(std::move(log)) {
  layout_.nodes.emplace_back();
}

void GameCatalogue::Log(const std::string& text) const {
  // Each message goes out at level 1; with no log function, nothing is written.
  if (log_) log_(1, text);
}

bool GameCatalogue::LoadCatalogue(const std::string& path, bool qbiSetting) {
  std::string xml;
  if (!ReadWholeFile(path, xml)) return false;
  return LoadCatalogueXml(xml.data(), xml.size(), qbiSetting);
}

bool GameCatalogue::LoadAdvertisements(const std::string& path) {
  std::string xml;
  if (!ReadWholeFile(path, xml)) return false;
  return LoadAdvertisementsXml(xml.data(), xml.size());
}

bool GameCatalogue::LoadGameListLayout(const std::string& path) {
  std::string xml;
  // An unreadable file also leaves the list at the root alone. The other two path loaders keep
  // their previous data in that case.
  if (!ReadWholeFile(path, xml)) {
    layout_ = GameListLayout{};
    layout_.nodes.emplace_back();
    return false;
  }
  return LoadGameListLayoutXml(xml.data(), xml.size());
}

bool GameCatalogue::LoadCatalogueText(std::string_view xml, bool qbiSetting) {
  return LoadCatalogueXml(xml.data(), xml.size(), qbiSetting);
}
bool GameCatalogue::LoadAdvertisementsText(std::string_view xml) { return LoadAdvertisementsXml(xml.data(), xml.size()); }
bool GameCatalogue::LoadGameListLayoutText(std::string_view xml) { return LoadGameListLayoutXml(xml.data(), xml.size()); }

// Every step in the file's order; a failing step returns false and keeps what the earlier
// ones stored.
bool GameCatalogue::LoadCatalogueXml(const char* xml, size_t size, bool qbiSetting) {
  XMLDocument doc;
  if (doc.Parse(xml, size) != tinyxml2::XML_SUCCESS) return false;
  const XMLElement* root = doc.FirstChildElement("mavogame");
  if (!root) return false;

  // A file without a grid keeps the previous title.
  if (const XMLElement* grid = root->FirstChildElement("grid")) {
    CopyText(grid, "id", gridId_);
    CopyText(grid, "name", gridName_);
  }

  const XMLElement* classes = root->FirstChildElement("class");
  if (!classes) return false;
  // Classes are cleared only once the section exists, so a file without it keeps the old ones.
  classes_.clear();
  const XMLElement* c = classes->FirstChildElement("class");
  if (!c) return false;
  for (; c; c = c->NextSiblingElement()) {  // siblings of any name count as classes
    const char* id = c->Attribute("id");
    const char* name = c->Attribute("name");
    if (!id || !name) return false;
    // A non-numeric id gives key 0 through AtoI.
    const auto key = static_cast<uint16_t>(AtoI(id));
    classes_.emplace(key, GameClassEntry{key, name});  // the first one wins
  }

  // Both server lists are cleared before the section is checked, so a missing section leaves them
  // empty.
  servers_.clear();
  loginServers_.clear();
  const XMLElement* svrs = root->FirstChildElement("svrs");
  if (!svrs || !svrs->FirstChildElement()) return false;
  for (const XMLElement* s = svrs->FirstChildElement(); s; s = s->NextSiblingElement()) {
    ServerEntry entry;
    const char* id = s->Attribute("id");
    if (!id) return false;
    entry.id = static_cast<uint16_t>(AtoI(id));
    const char* name = s->Attribute("name");
    if (!name) return false;
    entry.name = name;
    CopyNumber(s, "maxplayer", entry.maxplayer);
    const char* ip = s->Attribute("ip");
    if (!ip) return false;
    entry.ip = ip;
    CopyNumber(s, "downorder", entry.downorder);
    CopyNumber(s, "lobbyorder", entry.lobbyorder);
    // Only servers with lobbyorder 1 or more join the login list and read url. Every server also
    // goes into servers_, where a repeated id keeps the first entry, though the login list keeps
    // both.
    if (entry.lobbyorder >= 1) {
      CopyText(s, "url", entry.url);
      loginServers_.push_back(entry);
    }
    servers_.emplace(entry.id, entry);
  }
  // Servers with equal lobbyorder stay in file order.
  std::stable_sort(loginServers_.begin(), loginServers_.end(),
                   [](const ServerEntry& a, const ServerEntry& b) { return a.lobbyorder < b.lobbyorder; });

  games_.clear();
  const XMLElement* games = root->FirstChildElement("games");
  if (!games || !games->FirstChildElement()) return false;
  for (const XMLElement* g = games->FirstChildElement(); g; g = g->NextSiblingElement()) {
    GameEntry entry;
    const char* id = g->Attribute("id");
    if (!id) {
      Log("xml no id element!");
      return false;
    }
    entry.id = static_cast<uint16_t>(AtoI(id));
    const char* name = g->Attribute("name");
    if (!name) {
      Log("xml no name element!");
      return false;
    }
    entry.name = name;
    CopyText(g, "inter", entry.inter);
    const char* port = g->Attribute("port");
    if (!port) {
      Log("xml no port element!");
      return false;
    }
    entry.port = static_cast<uint16_t>(AtoI(port));
    const char* ver = g->Attribute("ver");
    if (!ver) {
      Log("xml no ver element!");
      return false;
    }
    entry.ver = ver;
    CopyNumber(g, "sitnumber", entry.sitnumber);
    // A CanSave below 1 is logged and leaves canSave at its default.
    if (const char* canSave = g->Attribute("CanSave")) {
      if (AtoI(canSave) >= 1) {
        entry.canSave = true;
      } else {
        Log("set cansave element but is 0.");
      }
    }
    if (const char* bank = g->Attribute("bank")) entry.bank = AtoI(bank) >= 1;
    CopyNumber(g, "app_plus", entry.appPlus);
    // The inter names folders and programs: one that could leave the program directory
    // is dropped, and the game stays as one without an inter.
    if (!entry.inter.empty() && !IsSafeInter(entry.inter)) {
      char line[96];
      std::snprintf(line, sizeof line, "game %u: inter refused, not a plain folder name.", unsigned{entry.id});
      Log(line);
      entry.inter.clear();
    }
    // A repeated game id keeps the first entry.
    games_.emplace(entry.id, std::move(entry));
  }

  lobbyConfig_.clear();
  const XMLElement* config = root->FirstChildElement("LobbyConfig");
  if (!config) return false;
  // Both transfer flags are set before the children check, so they change even when the load then
  // fails. transfer_ ends false only for an explicit bank_post of 0.
  transfer_ = true;
  transferRecord_ = qbiSetting;
  if (const char* bankPost = config->Attribute("bank_post")) {
    if (AtoI(bankPost) == 0) transfer_ = false;
  }
  if (!config->FirstChildElement()) return false;
  for (const XMLElement* e = config->FirstChildElement(); e; e = e->NextSiblingElement()) {
    LobbyConfigEntry entry;
    CopyText(e, "name", entry.name);
    CopyText(e, "inter", entry.inter);
    CopyText(e, "ver", entry.ver);
    CopyText(e, "url", entry.url);
    if (const char* embed = e->Attribute("embed")) entry.embed = AtoI(embed) == 1;
    // Width, height and time are read only when embed is exactly 1.
    if (entry.embed) {
      CopyNumber(e, "width", entry.width);
      CopyNumber(e, "height", entry.height);
      CopyNumber(e, "time", entry.time);
    }
    // Entries without an inter are not stored, and a repeated inter keeps the first.
    if (entry.inter.empty()) continue;
    std::string key = entry.inter;
    lobbyConfig_.emplace(std::move(key), std::move(entry));
  }
  return true;
}

bool GameCatalogue::LoadAdvertisementsXml(const char* xml, size_t size) {
  XMLDocument doc;
  if (doc.Parse(xml, size) != tinyxml2::XML_SUCCESS) return false;
  // Clearing after a successful parse means an unparsable file keeps the old advertisements.
  ads_.clear();
  const XMLElement* lobby = doc.FirstChildElement("lobby");
  if (!lobby) return true;  // a readable file of another shape: no advertisements
  for (const XMLElement* location = lobby->FirstChildElement("AdLocation"); location;
       location = location->NextSiblingElement()) {
    const char* name = location->Attribute("name");
    if (!name) continue;
    std::vector<AdImage> images;
    for (const XMLElement* e = location->FirstChildElement(); e; e = e->NextSiblingElement()) {
      const char* img = e->Attribute("img");
      if (!img) continue;
      AdImage image{img, {}};
      CopyText(e, "url", image.url);
      images.push_back(std::move(image));
    }
    // A location with child elements is stored even when none had an img, giving an empty list.
    // One with no children is not stored, and a repeated name keeps the first.
    if (location->FirstChildElement()) ads_.emplace(name, std::move(images));
  }
  return true;
}

namespace {

// Reads one list element into the working record, which carries over from the previous
// element every attribute this one lacks. False: the element is not accepted.
bool ReadNode(const XMLElement* e, GameListNode& work, int32_t& nextId) {
  const char* type = e->Attribute("type");
  if (!type) return false;  // no type: not accepted, the working record unchanged
  // From here the working record changes even if the element is then refused, so its type and icon
  // carry into the next accepted element.
  work.type = AtoI(type);
  CopyNumber(e, "icon", work.icon);
  switch (static_cast<GameListNodeType>(work.type)) {
    case GameListNodeType::kFolder:
      CopyText(e, "name", work.name);
      // Folders and links take ids from the shared counter that the top node started; classes,
      // games and servers use the file's id.
      work.id = static_cast<int16_t>(nextId++);
      return true;
    case GameListNodeType::kClass:
    case GameListNodeType::kGame:
    case GameListNodeType::kServer: {
      const char* id = e->Attribute("id");
      if (!id) return false;
      work.id = static_cast<int16_t>(AtoI(id));
      return true;
    }
    case GameListNodeType::kLink: {
      const char* name = e->Attribute("name");
      const char* url = e->Attribute("url");
      if (!name || !url) return false;
      work.name = name;
      work.url = url;
      work.id = static_cast<int16_t>(nextId++);
      return true;
    }
  }
  // A type outside the five kinds is refused.
  return false;
}

int32_t Append(GameListLayout& layout, const GameListNode& work, int32_t parent) {
  // The copy gets its own parent and starts with no players and no children, whatever the working
  // record carried.
  GameListNode node = work;
  node.parent = parent;
  node.players = 0;
  node.children.clear();
  const auto index = static_cast<int32_t>(layout.nodes.size());
  layout.nodes.push_back(std::move(node));
  layout.nodes[static_cast<size_t>(parent)].children.push_back(index);
  return index;
}

}  // namespace

bool GameCatalogue::LoadGameListLayoutXml(const char* xml, size_t size) {
  // Resetting first means every failure below leaves the root alone.
  layout_ = GameListLayout{};
  layout_.nodes.emplace_back();  // the hidden root: a Folder with nothing in it

  XMLDocument doc;
  if (doc.Parse(xml, size) != tinyxml2::XML_SUCCESS) return false;
  const XMLElement* root = doc.FirstChildElement("mavogame");
  const XMLElement* top = root ? root->FirstChildElement("list") : nullptr;
  if (!top) return false;

  GameListNode topNode;
  CopyText(top, "name", topNode.name);
  topNode.id = static_cast<int16_t>(layout_.nextId++);
  const int32_t topIndex = Append(layout_, topNode, 0);

  // Two levels below the top, in document order; deeper elements are not read.
  GameListNode work;
  // After the first list element, siblings of any name are read, at both levels.
  for (const XMLElement* e1 = top->FirstChildElement("list"); e1; e1 = e1->NextSiblingElement()) {
    if (!ReadNode(e1, work, layout_.nextId)) continue;  // skipped with everything inside
    const int32_t levelOne = Append(layout_, work, topIndex);
    for (const XMLElement* e2 = e1->FirstChildElement("list"); e2; e2 = e2->NextSiblingElement()) {
      if (ReadNode(e2, work, layout_.nextId)) Append(layout_, work, levelOne);
    }
  }
  return true;
}

const GameEntry* GameCatalogue::FindGame(uint16_t id) const {
  const auto it = games_.find(id);
  return it == games_.end() ? nullptr : &it->second;
}

const ServerEntry* GameCatalogue::FindServer(uint16_t id) const {
  const auto it = servers_.find(id);
  return it == servers_.end() ? nullptr : &it->second;
}

std::optional<std::string> GameCatalogue::ClassName(uint16_t id) const {
  const auto it = classes_.find(id);
  if (it == classes_.end()) return std::nullopt;
  return it->second.name;
}

const LobbyConfigEntry* GameCatalogue::FindLobbyConfig(std::string_view inter) const {
  const auto it = lobbyConfig_.find(inter);
  return it == lobbyConfig_.end() ? nullptr : &it->second;
}

// games_ is ordered by id, so its last key is the largest.
uint16_t GameCatalogue::LargestGameId() const { return games_.empty() ? 0 : games_.rbegin()->first; }

const std::vector<AdImage>* GameCatalogue::AdImages(std::string_view location) const {
  const auto it = ads_.find(location);
  return it == ads_.end() ? nullptr : &it->second;
}

}  // namespace catalogue
