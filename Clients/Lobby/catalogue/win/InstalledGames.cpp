/*
 * Maps a game's inter name under the program directory to its folder and client program, and
 * decides whether that game is installed. ProbeInstalledGame checks that the folder exists. It
 * then pulls the program's first large and small icons and its fixed file version, and hands the
 * icons back only through an IconPair, so each HICON has a single owner. Both path builders pass
 * through IsSafeInter before any text becomes a path, and Wide and Gbk simply forward to winutil.
 */
#include "InstalledGames.h"

#include <shellapi.h>

#include <vector>

#include "GbkText.h"

namespace catalogue::win {

std::wstring Wide(const std::string& gbk) { return winutil::Wide(gbk); }
std::string Gbk(const std::wstring& wide) { return winutil::Gbk(wide); }

std::wstring GameFolder(const std::string& programDir, const std::string& inter) {
  if (!IsSafeInter(inter)) return {};
  return winutil::WidePath(programDir + inter);
}

std::wstring GameProgramPath(const std::string& programDir, const std::string& inter) {
  if (!IsSafeInter(inter)) return {};
  return winutil::WidePath(programDir + inter + "\\" + inter + ".exe");
}

// The size call comes first because GetFileVersionInfoW needs a buffer at least that large. The
// "\\" query returns the VS_FIXEDFILEINFO root block inside that buffer, and the length check
// refuses a short block before its fields are read.
bool ReadFileVersion(const std::wstring& path, FileVersion& version) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return false;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  version.major = HIWORD(info->dwFileVersionMS);
  version.minor = LOWORD(info->dwFileVersionMS);
  version.build = HIWORD(info->dwFileVersionLS);
  version.revision = LOWORD(info->dwFileVersionLS);
  return true;
}

uint32_t PackFileVersion(const FileVersion& v) {
  return (v.major & 0xFFu) | (v.minor & 0xFFu) << 8 | (v.build & 0xFFu) << 16 | (v.revision & 0xFFu) << 24;
}

// Reset destroys any icons this object held before it takes the new handles, and nulling the
// source keeps its destructor from destroying them a second time.
IconPair& IconPair::operator=(IconPair&& o) noexcept {
  if (this != &o) {
    Reset();
    large_ = o.large_;
    small_ = o.small_;
    o.large_ = o.small_ = nullptr;
  }
  return *this;
}

void IconPair::Reset() {
  if (large_) DestroyIcon(large_);
  if (small_) DestroyIcon(small_);
  large_ = small_ = nullptr;
}

bool ProbeInstalledGame(const std::string& programDir, const std::string& inter, IconPair& icons, uint32_t& version) {
  const std::wstring folder = GameFolder(programDir, inter);
  if (folder.empty()) return false;
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  const std::wstring program = GameProgramPath(programDir, inter);
  HICON largeIcon = nullptr, smallIcon = nullptr;
  ExtractIconExW(program.c_str(), 0, &largeIcon, &smallIcon, 1);
  // The handles are wrapped before they are checked, so any icon that was extracted is destroyed
  // on every failing return below, including when only one of the two came back.
  IconPair found(largeIcon, smallIcon);
  if (!largeIcon || !smallIcon) return false;
  FileVersion fileVersion;
  if (!ReadFileVersion(program, fileVersion)) return false;
  const uint32_t packed = PackFileVersion(fileVersion);
  if (packed == 0) return false;
  icons = std::move(found);
  version = packed;
  return true;
}

}  // namespace catalogue::win
