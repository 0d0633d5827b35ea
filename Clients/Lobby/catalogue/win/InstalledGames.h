// What the program directory says about a game: whether its client program is there, its
// two icons and its file version; and the one boundary between GBK text and wide Win32
// calls for the game list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "GameListModel.h"

namespace catalogue::win {

// GBK (code page 936) to and from UTF-16, whatever the system's ANSI code page.
std::wstring Wide(const std::string& gbk);
std::string Gbk(const std::wstring& wide);

// ProgramDir + inter + "\" + inter + ".exe" as a wide path ("/" become "\"); empty when
// the inter is not a safe folder name (IsSafeInter), so no path is ever formed from one.
std::wstring GameProgramPath(const std::string& programDir, const std::string& inter);
// ProgramDir + inter, the game's folder; empty for an unsafe inter.
std::wstring GameFolder(const std::string& programDir, const std::string& inter);

// A file's version resource: the four 16-bit numbers. False without one.
bool ReadFileVersion(const std::wstring& path, FileVersion& version);
// Packed like PackVersion: the low byte of major, minor, build, revision from bit 0 up.
uint32_t PackFileVersion(const FileVersion& version);

// The two icons of a program file, owned: destroyed with the object.
class IconPair {
 public:
  IconPair() = default;
  IconPair(HICON largeIcon, HICON smallIcon) : large_(largeIcon), small_(smallIcon) {}
  ~IconPair() { Reset(); }
  IconPair(IconPair&& o) noexcept : large_(o.large_), small_(o.small_) { o.large_ = o.small_ = nullptr; }
  IconPair& operator=(IconPair&& o) noexcept;
  IconPair(const IconPair&) = delete;
  IconPair& operator=(const IconPair&) = delete;
  HICON Large() const { return large_; }
  HICON Small() const { return small_; }
  void Reset();

 private:
  HICON large_ = nullptr;
  HICON small_ = nullptr;
};

// A game is installed when its folder exists and its program file has both icons of its
// first icon and a non-zero version. On success `icons` and `version` are filled.
bool ProbeInstalledGame(const std::string& programDir, const std::string& inter, IconPair& icons, uint32_t& version);

}  // namespace catalogue::win
