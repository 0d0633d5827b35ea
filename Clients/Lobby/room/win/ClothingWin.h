// The Win32 side of the clothing sets: settings files through the profile functions,
// pictures as GDI+ bitmaps, and a seat's figure drawn with GDI+.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <functional>
#include <memory>
#include <string>

#include "ClothingSet.h"

namespace room::win {

// Settings files through GetPrivateProfileStringA (paths and values in the ANSI code page,
// 936 for the lobby's users).
class ProfileSettings : public SettingsSource {
 public:
  std::string Read(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& defaultValue, size_t capacity = 260) const override;
};

// A picture for GDI+: either decoded already, or a BMP or PNG file whose headers were
// checked and which GDI+ decodes when it is first drawn. A decoded bitmap keeps its file
// open while it lives.
class GdiPlusPicture : public Picture {
 public:
  explicit GdiPlusPicture(std::unique_ptr<Gdiplus::Bitmap> bitmap);
  GdiPlusPicture(std::wstring path, Size size) : path_(std::move(path)), size_(size) {}
  Size Dimensions() const override { return size_; }
  // The bitmap, decoded on the first call; null when GDI+ cannot read the file after all
  // (it changed since it was checked, or its compressed data is damaged).
  Gdiplus::Bitmap* Bitmap() const;

 private:
  std::wstring path_;
  Size size_;
  mutable std::unique_ptr<Gdiplus::Bitmap> bitmap_;
  mutable bool decoded_ = false;
};

// Reads picture files with GDI+, which the caller has started and shuts down only after
// every picture is gone. Paths are GBK (code page 936). BMP and PNG files are checked
// without decoding (a damaged one is not loaded) and decoded when drawn; files of other
// kinds are decoded at once.
class GdiPlusPictureLoader : public PictureLoader {
 public:
  std::unique_ptr<Picture> Load(const std::string& path) const override;
};

// The GDI+ bitmap of a picture made by GdiPlusPictureLoader (decoding it on first use);
// null for null, another kind, or a file GDI+ cannot read.
Gdiplus::Bitmap* BitmapOf(const Picture* picture);

// Receives a line for the lobby log.
using LogFunction = std::function<void(const std::string& line)>;

// Draws the figure of seat `seat` of table style `style` (playing or sitting) at its own
// size with its top-left corner at `topLeft`. A set that is not loaded draws nothing; a
// loaded set without that picture draws nothing and logs "cloth id=%d get image failed
// sex=%d". True when a figure was drawn.
bool DrawFigure(const ClothingSet& set, Gdiplus::Graphics& graphics, Point topLeft, uint16_t style, int seat,
                bool playing, int sex, const LogFunction& log);

// GBK text for the wide API (code page 936, whatever the system's ANSI code page).
std::wstring WideFromGbk(const std::string& gbk);

}  // namespace room::win
