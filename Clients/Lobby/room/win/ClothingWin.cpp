#include "ClothingWin.h"

#include <vector>

#include "GbkText.h"

namespace room::win {

std::string ProfileSettings::Read(const std::string& path, const std::string& section, const std::string& key,
                                  const std::string& defaultValue, size_t capacity) const {
  std::vector<char> buffer(capacity < 2 ? 2 : capacity);
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()), path.c_str());
  return std::string(buffer.data(), n);
}

Size GdiPlusPicture::Dimensions() const {
  return {static_cast<int>(bitmap_->GetWidth()), static_cast<int>(bitmap_->GetHeight())};
}

std::wstring WideFromGbk(const std::string& gbk) { return winutil::Wide(gbk); }

std::unique_ptr<Picture> GdiPlusPictureLoader::Load(const std::string& path) const {
  const std::wstring wide = WideFromGbk(path);
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(wide.c_str()));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return std::make_unique<GdiPlusPicture>(std::move(bitmap));
}

Gdiplus::Bitmap* BitmapOf(const Picture* picture) {
  const auto* p = dynamic_cast<const GdiPlusPicture*>(picture);
  return p ? &p->Bitmap() : nullptr;
}

bool DrawFigure(const ClothingSet& set, Gdiplus::Graphics& graphics, Point topLeft, uint16_t style, int seat,
                bool playing, int sex, const LogFunction& log) {
  if (!set.IsLoaded()) return false;
  const Picture* picture = set.SeatPicture(style, seat, playing);
  Gdiplus::Bitmap* bitmap = BitmapOf(picture);
  if (!bitmap) {
    if (log) log(FigureMissingLogText(set.Number(), sex));
    return false;
  }
  // Width and height given, so that the picture's resolution does not scale it.
  const Size size = picture->Dimensions();
  return graphics.DrawImage(bitmap, topLeft.x, topLeft.y, size.width, size.height) == Gdiplus::Ok;
}

}  // namespace room::win
