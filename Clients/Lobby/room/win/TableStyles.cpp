/*
 * Manages the table styles of a room: table libraries mapped as data files and table plug-ins
 * loaded as code, one plug-in per game id shared by all its style numbers. LoadStyle builds an
 * Entry, keyed by game id and style number, from either kind. Its PNG pictures are decoded lazily
 * by Picture(). Calls into a plug-in run under a Busy guard that counts busy_. ReleaseStyles moves
 * styles and plug-ins into retired lists, and Collect frees them only when busy_ is zero: plug-ins
 * are closed first (mvapp_clear, then FreeLibrary), then their entries are dropped.
 */
#include "TableStyles.h"

#include <shlwapi.h>

#include <iterator>
#include <optional>

#include "GameCatalogue.h"  // IsSafeInter
#include "GbkText.h"
#include "PlayerRecord.h"

namespace room::win {

namespace {

// The resources of a loaded module (as a data file or as code): string table entries as
// GBK, "PNG" resources copied out, so that nothing points into the module once it is freed.
class ModuleResources : public ResourceSource {
 public:
  explicit ModuleResources(HMODULE module) : module_(module) {}

  std::optional<std::string> String(unsigned id) const override {
    // Strings live in blocks of 16: block id / 16 + 1, each entry a length and UTF-16.
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id / 16 + 1), MAKEINTRESOURCEW(6));  // RT_STRING
    if (!found) return std::nullopt;
    const DWORD size = SizeofResource(module_, found);
    HGLOBAL loaded = LoadResource(module_, found);
    const auto* words = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    if (!words) return std::nullopt;
    const size_t count = size / sizeof(WORD);
    size_t at = 0;
    for (unsigned i = 0; i < id % 16; ++i) {
      if (at >= count) return std::nullopt;
      // Each step skips one length word plus that many UTF-16 units.
      at += 1 + words[at];
    }
    // An entry of length 0 counts as absent. An entry running past the resource's end is rejected.
    if (at >= count || words[at] == 0 || at + 1 + words[at] > count) return std::nullopt;
    return winutil::Gbk(std::wstring_view(reinterpret_cast<const wchar_t*>(words + at + 1), words[at]));
  }

  std::optional<std::vector<uint8_t>> Png(unsigned id) const override {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), L"PNG");
    if (!found) return std::nullopt;
    const DWORD size = SizeofResource(module_, found);
    HGLOBAL loaded = LoadResource(module_, found);
    const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (!bytes) return std::nullopt;
    // The bytes are copied because the module is freed once the table library is read.
    return std::vector<uint8_t>(bytes, bytes + size);
  }

 private:
  HMODULE module_;
};

// A PNG decoded by GDI+ into a bitmap of its own (the stream goes with the decoder).
std::unique_ptr<Gdiplus::Bitmap> DecodePng(const TablePicture& picture) {
  if (!picture.Present()) return nullptr;
  // The memory stream points at picture.png, which must outlive the decode.
  IStream* stream = SHCreateMemStream(picture.png.data(), static_cast<UINT>(picture.png.size()));
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
  std::unique_ptr<Gdiplus::Bitmap> copy;
  if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) {
    const int w = static_cast<int>(decoded->GetWidth()), h = static_cast<int>(decoded->GetHeight());
    // The decoded bitmap depends on its stream, so its pixels are redrawn into a 32-bit ARGB
    // bitmap of its own. SourceCopy keeps alpha instead of blending onto the empty copy.
    copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(copy.get());
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    if (copy->GetLastStatus() != Gdiplus::Ok || g.DrawImage(decoded.get(), 0, 0, w, h) != Gdiplus::Ok) copy.reset();
  }
  // The decoder is destroyed before the stream it reads is released.
  decoded.reset();
  stream->Release();
  return copy;
}

// GetFullPathName, without a final separator, for comparing folders.
std::wstring FullFolder(const std::wstring& path) {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(buffer)), buffer, nullptr);
  if (n == 0 || n >= std::size(buffer)) return {};
  std::wstring full(buffer, n);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

bool IsExecutableFolder(const std::string& programDir) {
  wchar_t exe[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
  if (n == 0 || n >= std::size(exe)) return false;
  std::wstring own(exe, n);
  // The executable's file name is cut off, leaving its folder with the separator.
  own.erase(own.find_last_of(L"\\/") + 1);
  const std::wstring a = FullFolder(own), b = FullFolder(winutil::WidePath(programDir));
  // The comparison is ordinal and ignores case. An unresolvable executable folder gives false.
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Plug-ins resolve their own imports from their folder and System32 only; the process's
// default order loses the current directory and PATH too, where Windows allows it.
void SetSafeDllSearch() {
  // Runs once per process, since the setting is process-wide.
  static bool done = false;
  if (done) return;
  done = true;
  using SetDefault = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // Looked up at run time, so a kernel32 without SetDefaultDllDirectories simply leaves the
  // default search order.
  auto set = kernel ? reinterpret_cast<SetDefault>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                    : nullptr;
  if (set) set(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

template <typename T>
T Export(HMODULE module, const char* name) {
  // The result is cast through void*, from the exported address to the function type T. A name
  // that is not exported gives null.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::string Describe(const TableStyleRequest& r) {
  return "table style game=" + std::to_string(r.gameId) + " style=" + std::to_string(r.number) + ": ";
}

}  // namespace

struct TableStyles::Plugin {
  HMODULE module = nullptr;
  MvappClearFunction clear = nullptr;
  TbmAddPlayerFunction addPlayer = nullptr;
  TablePluginInterface* iface = nullptr;
  // Points into the Entry of the style that opened the plug-in. Entries are held by unique_ptr, so
  // the address survives the move into styles_.
  const TableStyle* style = nullptr;  // mvapp_clear's argument
  int32_t width = 0, height = 0;      // the answers to "table_width" and "table_height"
};

struct TableStyles::Entry {
  TableStyle style;
  bool plugin = false;
  // Indexed by TablePart. decoded[i] also records a failed decode, so it is not retried.
  mutable std::unique_ptr<Gdiplus::Bitmap> bitmaps[6];
  mutable bool decoded[6] = {};
};

TableStyles::Busy::Busy(TableStyles& styles) : styles_(styles) { ++styles_.busy_; }

TableStyles::Busy::~Busy() {
  // Whichever guard ends last frees what ReleaseStyles retired meanwhile.
  if (--styles_.busy_ == 0) styles_.Collect();
}

void* TableStyles::PluginBlock() {
  // Static storage: one zeroed, 16-byte-aligned block shared by every plug-in for the life of the
  // process.
  alignas(16) static unsigned char block[16] = {};
  return block;
}

TableStyles::TableStyles(std::string programDir, LogFunction log)
    : programDir_(std::move(programDir)), log_(std::move(log)), programDirIsOwn_(IsExecutableFolder(programDir_)) {}

TableStyles::~TableStyles() {
  ReleaseStyles();
  // Outstanding guards are ignored here, so Collect frees everything before the object goes.
  busy_ = 0;
  Collect();
}

void TableStyles::Log(const std::string& line) const {
  if (log_) log_(line);
}

bool TableStyles::LoadStyle(const TableStyleRequest& request) {
  const Key key{request.gameId, request.number};
  // A style already loaded succeeds again without reloading or logging.
  if (styles_.count(key)) return true;
  if (!SeatCountUsable(request.sitnumber)) {
    Log(Describe(request) + "cannot be loaded: the game's seat count " + std::to_string(request.sitnumber) +
        " is outside 1 to 16, a missing table file");
    return false;
  }
  auto entry = std::make_unique<Entry>();
  entry->plugin = request.appPlus != 0;
  entry->style.tableKind = request.number;
  entry->style.gameSeats = GameSeatCount(request.sitnumber);
  // Plug-in styles get their path inside LoadPluginStyle. Library styles get it here, from the
  // load seat count.
  const bool ok = entry->plugin ? LoadPluginStyle(request, *entry) : [&] {
    entry->style.libraryPath = TableLibraryPath(programDir_, request.inter, false, LoadSeatCount(request.sitnumber));
    return LoadLibraryStyle(*entry);
  }();
  if (!ok) {
    Log(Describe(request) + "cannot be loaded, a missing table file");
    return false;
  }
  Log(Describe(request) + "loaded from " + entry->style.libraryPath);
  // The entry is stored only on success, so a failed request can be retried later.
  styles_[key] = std::move(entry);
  return true;
}

bool TableStyles::LoadLibraryStyle(Entry& entry) {
  const std::wstring path = winutil::WidePath(entry.style.libraryPath);
  // As data: no code of the library runs, its imports are not resolved.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    Log(entry.style.libraryPath + ": cannot be opened (error " + std::to_string(GetLastError()) + ")");
    return false;
  }
  std::string error;
  const bool ok = LoadTableLibrary(ModuleResources(module), &entry.style, &error);
  // Safe to free at once: ModuleResources copies strings and PNG bytes out of the module.
  FreeLibrary(module);
  if (!ok) Log(entry.style.libraryPath + ": " + error);
  return ok;
}

TableStyles::Plugin* TableStyles::OpenPlugin(const TableStyleRequest& request, const TableStyle& style) {
  auto found = plugins_.find(request.gameId);
  // One plug-in per game: a later style number of the same game reuses it, and the style passed in
  // is ignored.
  if (found != plugins_.end()) return found->second.get();
  const std::string& path = style.libraryPath;
  SetSafeDllSearch();
  HMODULE module = LoadLibraryExW(winutil::WidePath(path).c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) {
    Log(path + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")");
    return nullptr;
  }
  auto plugin = std::make_unique<Plugin>();
  plugin->module = module;
  plugin->style = &style;
  const auto init = Export<MvappInitFunction>(module, "mvapp_init");
  plugin->clear = Export<MvappClearFunction>(module, "mvapp_clear");
  plugin->addPlayer = Export<TbmAddPlayerFunction>(module, "tbm_add_player");
  if (!init || !plugin->clear) {
    Log(path + ": " + (init ? "mvapp_clear" : "mvapp_init") + " is not exported");
    // Freed directly rather than through ClosePlugin, since mvapp_init has not run.
    FreeLibrary(module);  // nothing of it was called
    return nullptr;
  }
  {
    Busy busy(*this);
    // Under a guard, so a ReleaseStyles reached from inside mvapp_init only retires.
    init(PluginBlock(), &plugin->iface);
  }
  if (!plugin->iface || !plugin->iface->reserved || !plugin->iface->notify) {
    Log(path + ": mvapp_init gave no interface, or one without entry 0 or 1");
    // Here mvapp_init has run, so ClosePlugin also calls mvapp_clear.
    ClosePlugin(*plugin);
    return nullptr;
  }
  {
    Busy busy(*this);
    // property is optional; without it the width and height stay 0.
    if (plugin->iface->property) {
      plugin->width = plugin->iface->property("table_width");
      plugin->height = plugin->iface->property("table_height");
    }
  }
  return (plugins_[request.gameId] = std::move(plugin)).get();
}

bool TableStyles::LoadPluginStyle(const TableStyleRequest& request, Entry& entry) {
  if (!catalogue::IsSafeInter(request.inter)) {
    Log("table plug-in refused: \"" + request.inter + "\" is not a plain folder name");
    return false;
  }
  if (!programDirIsOwn_) {
    Log("table plug-in refused: the program directory " + programDir_ + " is not the program's own folder");
    return false;
  }
  entry.style.libraryPath = TableLibraryPath(programDir_, request.inter, true, 0);
  // Recorded before OpenPlugin so a failure below closes only a plug-in this call opened.
  const bool fresh = !plugins_.count(request.gameId);
  Plugin* plugin = OpenPlugin(request, entry.style);
  if (!plugin) return false;
  std::string error;
  if (LoadPluginTable(ModuleResources(plugin->module), plugin->width, plugin->height, &entry.style, &error)) {
    return true;
  }
  Log(entry.style.libraryPath + ": " + error);
  // A plug-in opened earlier stays, since other style numbers of the game use it. A fresh one is
  // closed now, while the entry its style pointer refers to still exists.
  if (fresh) {
    auto it = plugins_.find(request.gameId);
    std::unique_ptr<Plugin> failed = std::move(it->second);
    plugins_.erase(it);
    ClosePlugin(*failed);
  }
  return false;
}

void TableStyles::ClosePlugin(Plugin& plugin) {
  // clear is always set for a stored plug-in, since OpenPlugin refuses one without mvapp_clear.
  if (plugin.clear) {
    Busy busy(*this);
    plugin.clear(const_cast<TableStyle*>(plugin.style));
  }
  FreeLibrary(plugin.module);
  plugin.module = nullptr;
}

int TableStyles::SeatCount(uint16_t gameId, uint8_t number) const {
  const TableStyle* style = Find(gameId, number);
  // 0 means the style is not loaded.
  return style ? style->gameSeats : 0;
}

bool TableStyles::PluginLoaded(uint16_t gameId) const { return plugins_.count(gameId) != 0; }

void TableStyles::NotifyMessage(uint16_t gameId, uint16_t code, const uint8_t* body, size_t length) {
  auto it = plugins_.find(gameId);
  if (it == plugins_.end()) return;
  Plugin& plugin = *it->second;
  MessageEvent event{};
  event.one = 1;
  event.code = code;
  event.body = body;
  event.length = static_cast<uint32_t>(length);
  Busy busy(*this);
  // The event's size goes along as its third argument.
  plugin.iface->notify(kTablePluginNotifyMessage, &event, static_cast<int32_t>(sizeof event));
}

void TableStyles::AddPlayer(uint16_t gameId, const net::UserInfo& user, uint32_t localId, int flag) {
  auto it = plugins_.find(gameId);
  // tbm_add_player is optional; without it players are not passed on.
  if (it == plugins_.end() || !it->second->addPlayer) return;
  const PlayerRecord record = BuildPlayerRecord(user, localId);
  Busy busy(*this);
  it->second->addPlayer(record.data(), flag);
}

void TableStyles::AddScore(uint16_t gameId, const net::UserScoreUpdate& score, uint32_t localId) {
  auto it = plugins_.find(gameId);
  if (it == plugins_.end() || !it->second->addPlayer) return;
  const PlayerRecord record = BuildScoreRecord(score, localId);
  Busy busy(*this);
  // Score records reuse tbm_add_player with flag 0.
  it->second->addPlayer(record.data(), 0);
}

void TableStyles::ReleaseStyles() {
  // Moving them out means Find and the notifications no longer see them, even while they wait for
  // collection.
  for (auto& [gameId, plugin] : plugins_) retiredPlugins_.push_back(std::move(plugin));
  for (auto& [key, entry] : styles_) retiredStyles_.push_back(std::move(entry));
  plugins_.clear();
  styles_.clear();
  Collect();
}

void TableStyles::Collect() {
  if (busy_ > 0) return;
  // Plug-ins first, so that mvapp_clear is given a style that still exists; held busy so
  // that no collection starts inside it. What a plug-in retires meanwhile goes next round.
  while (!retiredPlugins_.empty() || !retiredStyles_.empty()) {
    // The lists are taken whole, so anything retired while a plug-in is being closed lands in
    // fresh lists and the loop runs again.
    std::vector<std::unique_ptr<Plugin>> plugins = std::move(retiredPlugins_);
    std::vector<std::unique_ptr<Entry>> entries = std::move(retiredStyles_);
    retiredPlugins_.clear();
    retiredStyles_.clear();
    // Raising busy_ makes the guards inside ClosePlugin end at 1, not 0, so Collect is not
    // re-entered.
    ++busy_;
    for (auto& plugin : plugins) ClosePlugin(*plugin);
    // entries is destroyed at the end of this pass, after every mvapp_clear has run, so each
    // plug-in's style pointer stays valid throughout.
    --busy_;
  }
}

const TableStyle* TableStyles::Find(uint16_t gameId, uint8_t number) const {
  auto it = styles_.find(Key{gameId, number});
  return it == styles_.end() ? nullptr : &it->second->style;
}

Gdiplus::Bitmap* TableStyles::Picture(uint16_t gameId, uint8_t number, TablePart part) const {
  auto it = styles_.find(Key{gameId, number});
  if (it == styles_.end()) return nullptr;
  const Entry& entry = *it->second;
  const TableStyle& s = entry.style;
  const TablePicture* pictures[6] = {&s.table, &s.top, &s.chairs[kChairP0], &s.chairs[kChairP1], &s.chairs[kChairP2],
                                     &s.chairs[kChairP3]};
  // The TablePart order must match the pictures array above.
  const auto i = static_cast<size_t>(part);
  if (!entry.decoded[i]) {
    entry.decoded[i] = true;
    entry.bitmaps[i] = DecodePng(*pictures[i]);
  }
  return entry.bitmaps[i].get();
}

Size TableStyles::TableSize(uint16_t gameId, uint8_t number) const {
  auto it = styles_.find(Key{gameId, number});
  if (it == styles_.end()) return Size{};
  if (it->second->plugin) {
    // at() cannot miss: a plug-in style is stored only while its game's plug-in is in plugins_,
    // and ReleaseStyles removes both together.
    const Plugin& plugin = *plugins_.at(gameId);
    return Size{PluginViewSide(plugin.width), PluginViewSide(plugin.height)};
  }
  return it->second->style.table.size;
}

}  // namespace room::win
