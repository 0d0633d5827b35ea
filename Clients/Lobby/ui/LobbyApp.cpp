/*
 * Loads and releases the lobby's process-wide resources. Load runs once, later calls returning
 * true, in a fixed order: font, program directory, item database and bag, service settings, GDI+,
 * icon, a User32 check, panel width, then Mavo.dll with its archive and log entries, Mavodraw.dll,
 * Resona.dll, the CommRes.pak archive and the start-up pictures. Release undoes this, handing each
 * surface, archive, audio system and log back through the library that made it before that library
 * is unloaded. LoadArchivePicture, LoadArchiveSound and LogLine then work on the archive, audio
 * system, picture map and log that Load set up.
 */
#include "LobbyApp.h"

// gdiplus.h uses min and max from windows.h's era.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "FrameRules.h"
#include "ProfileFile.h"
#include "Text.h"

namespace ui {

namespace {

// Caption of the message boxes Fail shows.
constexpr char kProductCaption[] = "麦沃游戏";
// The password field's text for a remembered password when the installation names none:
// twenty characters, never sent.
constexpr char kPlaceholder[] = "********************";
// The five pictures taken from the archive at start-up; all but the first are keyed.
constexpr const char* kStartPictures[] = {"bag_back.bmp", "back.bmp", "btn_0.bmp", "btn_replays.bmp", "btn_match.bmp"};

// Casts through void* to get from GetProcAddress's FARPROC to the entry's own pointer type; false
// when the library lacks the name, leaving entry null.
template <typename T>
bool Bind(HMODULE module, const char* name, T& entry) {
  entry = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return entry != nullptr;
}

}  // namespace

// The first call gives the needed length with the terminator, the second the copied length without
// it; got >= n means the directory grew in between. Example: C:\Games\Lobby gives n = 15, got = 14
// and the result "C:\Games\Lobby/".
std::string CurrentProgramDir() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring dir(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, dir.data());
  if (got == 0 || got >= n) return {};
  dir.resize(got);
  std::string gbk = Gbk(dir);
  if (gbk.empty()) return {};
  // A drive's root already ends with its separator.
  if (gbk.back() != '\\' && gbk.back() != '/') gbk += '/';
  return gbk;
}

LobbyApp::LobbyApp() = default;

// Release returns at once when nothing is due, so running it here after an explicit Release is
// harmless.
LobbyApp::~LobbyApp() { Release(); }

bool LobbyApp::Load() {
  if (loaded_) return true;
  // Set before anything is loaded, so a failure part-way still lets Release clean up what exists.
  releaseDue_ = true;

  // 1. Font, program directory, settings, GDI+, icon.
  LOGFONTW font = {};
  font.lfHeight = 12;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  const std::wstring face = Wide("宋体");
  // At most LF_FACESIZE - 1 characters, so the zeroed last element ends the name.
  face.copy(font.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
  defaultFont_.Reset(CreateFontIndirectW(&font));
  programDir_ = CurrentProgramDir();
  if (programDir_.empty()) {
    // Nothing can be found without it.
    Fail("无法确定大厅目录!");
    return false;
  }
  {
    // SQLite takes file names in UTF-8.
    const std::wstring wide = Wide(programDir_ + "mvcc.db");
    // With -1 as the input length the size includes the terminator, popped below; a failed
    // conversion gives size 0 and an empty name.
    std::string utf8(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    if (!utf8.empty()) utf8.pop_back();  // the terminator
    items_ = std::make_unique<services::ItemDatabase>(utf8);
    // The log is created later in LoadBaseLibrary; until then LogLine finds no log and drops the
    // database's lines.
    items_->SetLog([this](int level, const std::string& text) { LogLine(text, level); });
    bag_ = std::make_unique<services::ItemBag>(*items_);
  }
  service_ = settings::LoadServiceSettings(programDir_);
  if (service_.passwordPlaceholder.empty()) service_.passwordPlaceholder = kPlaceholder;
  qbi_ = settings::OpenLobbySettings(programDir_).ReadQbi();
  Gdiplus::GdiplusStartupInput gdiplusInput;
  // A nonzero token is what tells Release to shut GDI+ down.
  Gdiplus::GdiplusStartup(&gdiplusToken_, &gdiplusInput, nullptr);
  smallIcon_.Reset(static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));

  // 2. The system library the windows need.
  {
    // Only the library's presence is checked; Library frees it again at the end of the block.
    Library user32(LoadLibraryW(L"User32.dll"));
    if (!user32) {
      Fail("缺少windows系统文件User32.dll,建议您重新安装或修复操作系统!");
      return false;
    }
  }

  // 3. Side panels by screen width.
  leftPanelWidth_ = ui::LeftPanelWidth(GetSystemMetrics(SM_CXSCREEN));

  // 4 to 8. Libraries, log, archive.
  if (!LoadBaseLibrary() || !LoadDrawingLibrary() || !LoadSoundLibrary() || !OpenArchive()) return false;

  // 9. The pictures every window may draw.
  bool keyed = false;  // the first one, the item bag's background, is not
  // A failed picture is ignored here; Picture later returns null for it.
  for (const char* name : kStartPictures) {
    LoadArchivePicture(name, keyed);
    keyed = true;
  }

  // 10.
  loaded_ = true;
  return true;
}

bool LobbyApp::LoadBaseLibrary() {
  mavo_.Reset(LoadLibraryW(WidePath(programDir_ + "Mavo.dll").c_str()));
  if (!mavo_) {
    Fail("大厅目录下缺少Mavo.dll文件,建议您重新下载安装!网址:" + service_.webSite);
    return false;
  }
  if (!Bind(mavo_.Get(), "CreatePakReader", createPakReader_) ||
      !Bind(mavo_.Get(), "DeletePakReader", deletePakReader_) || !Bind(mavo_.Get(), "CreateTxtLog", createTxtLog_) ||
      !Bind(mavo_.Get(), "DeleteTxtLog", deleteTxtLog_)) {
    // A missing entry ends Load without a message box; the library and what was bound stay until
    // Release.
    return false;
  }
  // The log: plain text.
  if (createTxtLog_(&log_) == MAVO_OK && log_) log_->Open((programDir_ + "lobbylog.txt").c_str(), 0);
  return true;
}

bool LobbyApp::LoadDrawingLibrary() {
  mavoDraw_.Reset(LoadLibraryW(WidePath(programDir_ + "Mavodraw.dll").c_str()));
  if (!mavoDraw_) {
    Fail("大厅目录下缺少Mavodraw.dll文件,建议您重新下载安装!网址:" + service_.webSite);
    return false;
  }
  HMODULE m = mavoDraw_.Get();
  if (!Bind(m, "CreatePointFontIndirect", drawing_.createPointFontIndirect) ||
      !Bind(m, "CreateGDIRender", drawing_.createGdiRender) || !Bind(m, "DeleteGDIRender", drawing_.deleteGdiRender) ||
      !Bind(m, "CreateGDISurface", drawing_.createGdiSurface) ||
      !Bind(m, "DeleteGDISurface", drawing_.deleteGdiSurface)) {
    // Unlike LoadBaseLibrary, a missing entry here releases everything at once.
    Release();
    return false;
  }
  return true;
}

bool LobbyApp::LoadSoundLibrary() {
  resona_.Reset(LoadLibraryW(WidePath(programDir_ + "Resona.dll").c_str()));
  if (!resona_) {
    LogLine("Resona.dll load failed!", 3);
    // audio_ stays null, so LoadArchiveSound returns false for every sound.
    return true;  // the lobby runs silently
  }
  if (!Bind(resona_.Get(), "CreateAudioSys", createAudioSys_) ||
      !Bind(resona_.Get(), "DeleteAudioSys", deleteAudioSys_)) {
    Release();
    return false;
  }
  // The result is not checked; audio_ can stay null, which Release and LoadArchiveSound both
  // handle.
  createAudioSys_(&audio_);
  return true;
}

bool LobbyApp::OpenArchive() {
  if (createPakReader_(&archive_) != MAVO_OK || !archive_ || !archive_->Open((programDir_ + "CommRes.pak").c_str())) {
    LogLine("CommRes.pak load failed!", 3);
    Fail("大厅目录下缺少CommRes.pak文件,建议您重新下载安装!网址:" + service_.webSite);
    Release();
    return false;
  }
  return true;
}

void LobbyApp::Release() {
  // releaseDue_ is set only by Load, so a second Release, or one before any Load, does nothing.
  if (!releaseDue_) return;
  releaseDue_ = false;
  loaded_ = false;
  // Every object goes back to the library that made it, before that library goes.
  for (auto& [name, picture] : pictures_) drawing_.deleteGdiSurface(&picture);
  pictures_.clear();
  if (archive_) {
    archive_->Close();
    deletePakReader_(&archive_);
    archive_ = nullptr;
  }
  if (audio_) {
    deleteAudioSys_(&audio_);
    audio_ = nullptr;
  }
  resona_.Reset();
  createAudioSys_ = nullptr;
  deleteAudioSys_ = nullptr;
  mavoDraw_.Reset();
  // Clearing the entries makes LoadArchivePicture refuse new pictures after Release.
  drawing_ = {};
  if (log_) {
    log_->Close();
    deleteTxtLog_(&log_);
    log_ = nullptr;
  }
  mavo_.Reset();
  createPakReader_ = nullptr;
  deletePakReader_ = nullptr;
  createTxtLog_ = nullptr;
  deleteTxtLog_ = nullptr;
  if (gdiplusToken_) {
    Gdiplus::GdiplusShutdown(gdiplusToken_);
    gdiplusToken_ = 0;
  }
  smallIcon_.Reset();
  defaultFont_.Reset();
}

IGDISurface* LobbyApp::Picture(const std::string& name) const {
  const auto it = pictures_.find(name);
  return it == pictures_.end() ? nullptr : it->second;
}

bool LobbyApp::LoadArchivePicture(const std::string& name, bool keyed) {
  // A name already loaded gives true without touching the archive; without an archive or drawing
  // entries it gives false for any new name.
  if (!archive_ || !drawing_.createGdiSurface || pictures_.count(name)) return pictures_.count(name) != 0;
  const void* data = archive_->GetFile(name.c_str());
  if (!data) return false;
  bool ok = false;
  IGDISurface* surface = nullptr;
  // The picture must lie inside its entry: LoadBMP trusts the picture's own size field.
  if (MavoDrawBmpFits(data, archive_->GetFileSize(name.c_str())) && drawing_.createGdiSurface(&surface) == MAVODRAW_OK &&
      surface) {
    if (surface->LoadBMP(data, 1)) {
      if (keyed) surface->SetColorKey(0xFF00FF);
      pictures_[name] = surface;
      ok = true;
    } else {
      // A refused picture's surface goes back to the drawing library at once.
      drawing_.deleteGdiSurface(&surface);
    }
  }
  // Runs on every path once GetFile succeeded, even when the picture is refused.
  archive_->ReleaseFile(name.c_str());
  return ok;
}

bool LobbyApp::LoadArchiveSound(const std::string& name) {
  if (!archive_ || !audio_) return false;
  const void* data = archive_->GetFile(name.c_str());
  if (!data) return false;
  // Resona copies what it loads.
  const bool ok = audio_->Load(name.c_str(), 1, data) != 0;
  archive_->ReleaseFile(name.c_str());
  return ok;
}

void LobbyApp::LogLine(const std::string& text, int kind) const {
  // Silent while there is no log, before LoadBaseLibrary or after Release.
  if (log_) log_->Log(text.c_str(), kind);
}

void LobbyApp::LogMoment(const std::string& text) const {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  // Milliseconds since the counter's origin. Example: a count of 3,000,000 at 10,000,000 per
  // second gives 300.000 ms.
  const double ms = static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
  LogLine(text + Format(" at %.3f ms", ms));
}

void LobbyApp::Fail(const std::string& text) const {
  // No owner window: Fail runs before any window exists.
  ShowMessage(nullptr, text, kProductCaption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace ui
