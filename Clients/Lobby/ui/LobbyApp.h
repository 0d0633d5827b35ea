// The process-wide application object of the lobby: the program directory, the bound
// support libraries and their objects (text log, resource archive, audio system), the
// pictures taken from the archive, the default font, the small icon and the layout
// width of the side panels.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "Guards.h"
#include "Mavo.h"
#include "MavoDraw.h"
#include "Resona.h"
#include "ItemDatabase.h"
#include "LobbySettings.h"

namespace ui {

// The working directory followed by "/", GBK; empty when it cannot be determined.
std::string CurrentProgramDir();

class LobbyApp {
 public:
  LobbyApp();
  ~LobbyApp();
  LobbyApp(const LobbyApp&) = delete;
  LobbyApp& operator=(const LobbyApp&) = delete;

  // Loads everything in order, showing the installation's messages on the way. False
  // ends the program before any window exists; what was loaded stays until Release.
  bool Load();
  // Gives everything back in reverse order; safe to call twice.
  void Release();
  bool Loaded() const { return loaded_; }

  const std::string& ProgramDir() const { return programDir_; }
  // The service's addresses and texts from "service.ini".
  const settings::ServiceSettings& Service() const { return service_; }
  HFONT DefaultFont() const { return defaultFont_.Get(); }  // "宋体", 12 pixels, normal weight
  HICON SmallIcon() const { return smallIcon_.Get(); }      // resource 128 at 16 x 16
  bool Qbi() const { return qbi_; }
  int LeftPanelWidth() const { return leftPanelWidth_; }

  // Borrowed; null before Load (the audio system also when the sound library is missing).
  ITxtLog* Log() const { return log_; }
  IPakReader* Archive() const { return archive_; }
  IAudioSys* Audio() const { return audio_; }

  struct DrawingEntries {
    PFN_CreatePointFontIndirect createPointFontIndirect = nullptr;
    PFN_CreateGDIRender createGdiRender = nullptr;
    PFN_DeleteGDIRender deleteGdiRender = nullptr;
    PFN_CreateGDISurface createGdiSurface = nullptr;
    PFN_DeleteGDISurface deleteGdiSurface = nullptr;
  };
  const DrawingEntries& Drawing() const { return drawing_; }

  // A picture taken from the archive, by its name; null when the archive lacked it. The
  // application owns it until Release.
  IGDISurface* Picture(const std::string& name) const;
  // Takes a BMP picture from the archive into the picture map (kept under its name),
  // with the colour key 0xFF00FF when `keyed`. False when the archive lacks it or it is
  // not a picture.
  bool LoadArchivePicture(const std::string& name, bool keyed);
  // Loads a sound from the archive into the audio system. False without either.
  bool LoadArchiveSound(const std::string& name);

  // The local item database (ProgramDir + "mvcc.db") and the logged-in account's item
  // bag; null before Load.
  services::ItemDatabase* Items() const { return items_.get(); }
  services::ItemBag* Bag() const { return bag_.get(); }

  // One log line: kind 1 information, 3 error.
  void LogLine(const std::string& text, int kind = 1) const;
  // An information line ending in " at T ms", T from the performance counter: the log's
  // own stamp has whole seconds, too coarse to time a step between two such lines.
  void LogMoment(const std::string& text) const;

 private:
  bool LoadBaseLibrary();
  bool LoadDrawingLibrary();
  bool LoadSoundLibrary();
  bool OpenArchive();
  void Fail(const std::string& text) const;

  bool loaded_ = false;
  bool releaseDue_ = false;
  std::string programDir_;
  settings::ServiceSettings service_;
  Font defaultFont_;
  Icon smallIcon_;
  bool qbi_ = false;
  int leftPanelWidth_ = 268;
  ULONG_PTR gdiplusToken_ = 0;

  Library mavo_;
  PFN_CreatePakReader createPakReader_ = nullptr;
  PFN_DeletePakReader deletePakReader_ = nullptr;
  PFN_CreateTxtLog createTxtLog_ = nullptr;
  PFN_DeleteTxtLog deleteTxtLog_ = nullptr;
  Library mavoDraw_;
  DrawingEntries drawing_;
  Library resona_;
  PFN_CreateAudioSys createAudioSys_ = nullptr;
  PFN_DeleteAudioSys deleteAudioSys_ = nullptr;

  ITxtLog* log_ = nullptr;
  IPakReader* archive_ = nullptr;
  IAudioSys* audio_ = nullptr;
  std::map<std::string, IGDISurface*> pictures_;
  std::unique_ptr<services::ItemDatabase> items_;
  std::unique_ptr<services::ItemBag> bag_;
};

}  // namespace ui
