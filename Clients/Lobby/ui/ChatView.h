// A chat's rich edit: runs appended at the end as they come (plain text in its colour,
// weight and link; emoticons as embedded pictures), the links remembered with how they
// were made, and the length bounded by dropping the oldest lines. Received text only
// ever goes in as plain text: the one piece of rich text streamed in is the lobby's own
// picture.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ChatText.h"

struct IGDISurface;

namespace ui {

// The emoticon pictures of the archive ("im01.bmp" .. "im19.bmp", magenta transparent)
// and the emoticon button's "btn_0.bmp", shared by the room chat and the private windows.
class EmoticonPictures {
 public:
  // A picture by its name, loaded on first asking; null when there is none.
  using Source = std::function<IGDISurface*(const std::string& name)>;
  explicit EmoticonPictures(Source source) : source_(std::move(source)) {}
  // Takes the pictures from the archive (once; the archive opens after start-up).
  void Load();
  // The emoticons whose picture loaded; only their codes are recognised.
  flow::EmoticonSet Loaded() const { return loaded_; }
  // Emoticon n (1-19) as rich text: a device-independent bitmap of the picture on white,
  // made on first use. Empty when it did not load.
  const std::string& Rtf(int n);
  // Draws emoticon n (its key colour transparent) or the button picture.
  void Draw(HDC dc, int n, int x, int y) const;
  void DrawButton(HDC dc, const RECT& bounds, bool pressed) const;
  static constexpr int kSize = 24;

 private:
  IGDISurface* Picture(int n) const;
  Source source_;
  flow::EmoticonSet loaded_ = 0;
  bool tried_ = false;
  std::array<std::string, flow::kEmoticonCount> rtf_;
};

class ChatView {
 public:
  // The length the view keeps: past either bound the oldest lines go, down to nine tenths.
  static constexpr size_t kMaxLines = 1000;
  static constexpr long kMaxChars = 512 * 1024;

  // Takes over a rich edit: no undo history, link notifications to its parent.
  void Attach(HWND edit, EmoticonPictures* pictures);
  HWND Hwnd() const { return edit_; }

  // Appends runs at the end and scrolls to it.
  void Append(const std::vector<flow::ChatRun>& runs);
  // Empties the view down to the kept start (SetKeep).
  void Clear();
  // Text before this position is never dropped or cleared (a conversation's header).
  void SetKeep(long position) { keep_ = position; }
  long Length() const;
  // The text, GBK, paragraphs ending in "\r\n".
  std::string Text() const;
  // The link run at a character position, or null.
  const flow::ChatRun* LinkAt(long position) const;
  size_t Lines() const { return lineEnds_.size(); }
  // Embedded pictures in the view.
  long Pictures() const;

 private:
  // The selection's end: after an insertion, where the view's text ends.
  long Caret() const;
  void Insert(const flow::ChatRun& run);
  void DropFront(long end);
  void Trim();

  struct Link {
    long start = 0;
    long end = 0;
    flow::ChatRun run;
  };
  HWND edit_ = nullptr;
  EmoticonPictures* pictures_ = nullptr;
  std::deque<Link> links_;
  std::deque<long> lineEnds_;  // the position after each line feed, oldest first
  long keep_ = 0;
};

}  // namespace ui
