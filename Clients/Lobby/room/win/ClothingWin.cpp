/*
 * Loads clothing pictures and settings for the Win32 lobby and draws a seat's figure with GDI+.
 * Settings are read through the profile API with a buffer of at least two characters. The loader
 * reads a whole picture file of at most 64 MiB, checks its header, and builds a GdiPlusPicture:
 * BMP and PNG get a lazy picture that decodes on the first Bitmap() call, and other kinds are
 * decoded at once. DrawFigure picks the seat picture from a loaded ClothingSet, reaches its bitmap
 * through BitmapOf, and draws it at the picture's stored dimensions.
 */
#include "ClothingWin.h"

#include <optional>
#include <vector>

#include "GbkText.h"
#include "PictureHeader.h"

namespace room::win {

std::string ProfileSettings::Read(const std::string& path, const std::string& section, const std::string& key,
                                  const std::string& defaultValue, size_t capacity) const {
  // The buffer is at least 2 characters, so a capacity of 0 or 1 still leaves room for a character
  // and its terminator. The returned count excludes the terminator, so a value longer than the
  // buffer comes back cut short.
  std::vector<char> buffer(capacity < 2 ? 2 : capacity);
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()), path.c_str());
  return std::string(buffer.data(), n);
}

namespace {

std::unique_ptr<Gdiplus::Bitmap> Decode(const std::wstring& path) {
  // FromFile can return an object whose status records a failure, so that case is treated the same
  // as null.
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.c_str()));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return bitmap;
}

// The whole file, or nothing when it cannot be read or is larger than any picture of ours.
std::optional<std::vector<uint8_t>> ReadSmallFile(const std::wstring& path) {
  // 64 MiB: a larger file is refused before any byte is read.
  constexpr LONGLONG kLimit = 64 << 20;
  struct Closer {
    void operator()(HANDLE h) const { CloseHandle(h); }
  };
  HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
  // From here the handle is closed on every return path.
  const std::unique_ptr<void, Closer> file(opened);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kLimit) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  // An empty file skips ReadFile and yields an empty vector. A short read counts as failure.
  if (!bytes.empty() && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

// size_ is declared before bitmap_, so it reads the bitmap before the move empties the parameter.
// With decoded_ set, Bitmap() never opens path_, which stays empty.
GdiPlusPicture::GdiPlusPicture(std::unique_ptr<Gdiplus::Bitmap> bitmap)
    : size_{static_cast<int>(bitmap->GetWidth()), static_cast<int>(bitmap->GetHeight())},
      bitmap_(std::move(bitmap)),
      decoded_(true) {}

Gdiplus::Bitmap* GdiPlusPicture::Bitmap() const {
  // Decoding happens once. A failed decode leaves bitmap_ null and is not retried.
  if (!decoded_) {
    decoded_ = true;
    bitmap_ = Decode(path_);
  }
  return bitmap_.get();
}

std::wstring WideFromGbk(const std::string& gbk) { return winutil::Wide(gbk); }

std::unique_ptr<Picture> GdiPlusPictureLoader::Load(const std::string& path) const {
  const std::wstring wide = WideFromGbk(path);
  const std::optional<std::vector<uint8_t>> bytes = ReadSmallFile(wide);
  // Files that cannot be read or exceed the size limit give no picture.
  if (!bytes) return nullptr;
  const PictureHeader header = CheckPictureHeader(bytes->data(), bytes->size());
  switch (header.kind) {
    case PictureHeader::Kind::kBmp:
    case PictureHeader::Kind::kPng:
      // The checked size serves Dimensions() without decoding. For example, a PNG header of 120 by
      // 200 gives Size{120, 200} until the first draw.
      return std::make_unique<GdiPlusPicture>(wide, Size{header.width, header.height});
    case PictureHeader::Kind::kDamaged:
      return nullptr;
    case PictureHeader::Kind::kOther:
      break;
  }
  // Kinds the header check does not know are decoded now, so an unreadable one is rejected at
  // load.
  std::unique_ptr<Gdiplus::Bitmap> bitmap = Decode(wide);
  if (!bitmap) return nullptr;
  return std::make_unique<GdiPlusPicture>(std::move(bitmap));
}

Gdiplus::Bitmap* BitmapOf(const Picture* picture) {
  // Pictures from another loader have no GDI+ bitmap and give null.
  const auto* p = dynamic_cast<const GdiPlusPicture*>(picture);
  return p ? p->Bitmap() : nullptr;
}

bool DrawFigure(const ClothingSet& set, Gdiplus::Graphics& graphics, Point topLeft, uint16_t style, int seat,
                bool playing, int sex, const LogFunction& log) {
  // An unloaded set returns false without logging.
  if (!set.IsLoaded()) return false;
  const Picture* picture = set.SeatPicture(style, seat, playing);
  Gdiplus::Bitmap* bitmap = BitmapOf(picture);
  if (!bitmap) {
    // The log function may be empty; logging is then skipped.
    if (log) log(FigureMissingLogText(set.Number(), sex));
    return false;
  }
  // Width and height given, so that the picture's resolution does not scale it.
  const Size size = picture->Dimensions();
  return graphics.DrawImage(bitmap, topLeft.x, topLeft.y, size.width, size.height) == Gdiplus::Ok;
}

}  // namespace room::win
