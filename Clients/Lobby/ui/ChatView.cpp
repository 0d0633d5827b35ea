/*
 * Keeps a rich edit control as an append-only chat log, with emoticon pictures inlined and link
 * runs remembered by character range. EmoticonPictures loads pictures once, keeps a bitmask of the
 * ones found, and turns each into cached RTF that is streamed into the edit. Append inserts the
 * runs of a line with drawing switched off, then Trim drops whole lines from the front once the
 * line or character limits are passed. lineEnds_ and links_ hold positions in the control's text,
 * and DropFront shifts both whenever text goes. Text before keep_ is never dropped.
 */
#include "ChatView.h"

#include <richedit.h>
#include <richole.h>

#include <algorithm>
#include <cstring>

#include "Guards.h"
#include "MavoDraw.h"
#include "Text.h"
#include "Window.h"

namespace ui {

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);

// A picture as a device-independent bitmap: the header and the 32-bit pixels, bottom-up,
// with the key colour on white. Four spare bytes follow the pixels: Wine's rich edit
// takes a picture's pixels from one pixel further on (a header of fixed size), so the
// last one reads them instead of whatever follows; the white margin of the pictures
// hides the shift.
std::string BitmapOf(HBITMAP picture, int width, int height) {
  HDC screen = GetDC(nullptr);
  std::string bytes;
  {
    // The picture is drawn onto white with its key colour left out, so transparent areas come out
    // white in the bitmap.
    MemoryDc source(screen), white(screen);
    Bitmap canvas(CreateCompatibleBitmap(screen, width, height));
    {
      Selected onCanvas(white.Dc(), canvas.Get());
      RECT all = {0, 0, width, height};
      FillRect(white.Dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      Selected onSource(source.Dc(), picture);
      TransparentBlt(white.Dc(), 0, 0, width, height, source.Dc(), 0, 0, width, height, kKey);
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // A 24 by 24 picture, for example, gives 24 * 24 * 4 = 2304 pixel bytes, so the string holds
    // 40 + 2304 + 4 = 2348 bytes.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    bytes.assign(reinterpret_cast<const char*>(&header), sizeof header);
    // The spare bytes are filled with 0xFF, so anything read past the pixels is white.
    bytes.resize(sizeof header + pixels + 4, '\xFF');
    BITMAPINFO info = {};
    info.bmiHeader = header;
    // If fewer lines than the full height are copied, the result is empty, and callers treat empty
    // as no picture.
    if (GetDIBits(white.Dc(), canvas.Get(), 0, static_cast<UINT>(height), &bytes[sizeof header], &info,
                  DIB_RGB_COLORS) != height) {
      bytes.clear();
    }
  }
  ReleaseDC(nullptr, screen);
  return bytes;
}

struct StreamSource {
  const std::string* text;
  size_t at = 0;
};

// Hands the rich edit the next piece of the string after the part already read; once nothing is
// left it reports 0 bytes, which ends the stream.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  const size_t left = source->text->size() - source->at;
  const size_t n = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
  std::memcpy(buffer, source->text->data() + source->at, n);
  source->at += n;
  *done = static_cast<LONG>(n);
  return 0;
}

// Every run kind other than plain text and picture counts as a link.
bool IsLink(flow::RunKind kind) { return kind != flow::RunKind::kText && kind != flow::RunKind::kPicture; }

}  // namespace

// ---------------------------------------------------------------- pictures

void EmoticonPictures::Load() {
  if (tried_) return;
  tried_ = true;
  for (int n = 1; n <= flow::kEmoticonCount; ++n) {
    // Emoticon n sets bit n - 1, so number 3 sets 0x4; Picture later refuses any number whose bit
    // is clear.
    if (source_(flow::EmoticonPictureName(n))) loaded_ |= 1u << (n - 1);
  }
}

IGDISurface* EmoticonPictures::Picture(int n) const {
  if (n < 1 || n > flow::kEmoticonCount || !(loaded_ & (1u << (n - 1)))) return nullptr;
  return source_(flow::EmoticonPictureName(n));
}

const std::string& EmoticonPictures::Rtf(int n) {
  static const std::string kNone;
  IGDISurface* picture = Picture(n);
  if (!picture) return kNone;
  // One cached RTF string per emoticon, built on first use and returned from then on.
  std::string& rtf = rtf_[n - 1];
  if (!rtf.empty()) return rtf;
  GDISurfaceInfo info = {};
  picture->GetInfo(&info);
  // Pictures larger than 256 pixels on either side are not turned into RTF.
  if (info.width <= 0 || info.height <= 0 || info.width > 256 || info.height > 256) return kNone;
  const std::string bytes = BitmapOf(picture->GetBitmap(), info.width, info.height);
  if (bytes.empty()) return kNone;
  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A bitmap's own size in pixels, shown at that size on the screen (in twips).
  rtf = Format("{\\rtf1{\\pict\\dibitmap0\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d ", info.width, info.height,
               MulDiv(info.width, 1440, dpiX), MulDiv(info.height, 1440, dpiY));
  static const char kHex[] = "0123456789abcdef";
  rtf.reserve(rtf.size() + bytes.size() * 2 + 2);
  // Each byte becomes two lowercase hex digits, high half first.
  for (unsigned char c : bytes) {
    rtf += kHex[c >> 4];
    rtf += kHex[c & 15];
  }
  rtf += "}}";
  return rtf;
}

void EmoticonPictures::Draw(HDC dc, int n, int x, int y) const {
  IGDISurface* picture = Picture(n);
  if (!picture) return;
  GDISurfaceInfo info = {};
  picture->GetInfo(&info);
  MemoryDc source(dc);
  Selected on(source.Dc(), picture->GetBitmap());
  TransparentBlt(dc, x, y, info.width, info.height, source.Dc(), 0, 0, info.width, info.height, kKey);
}

void EmoticonPictures::DrawButton(HDC dc, const RECT& bounds, bool pressed) const {
  FillRect(dc, &bounds, GetSysColorBrush(COLOR_BTNFACE));
  IGDISurface* picture = source_("btn_0.bmp");
  if (!picture) return;
  GDISurfaceInfo info = {};
  picture->GetInfo(&info);
  // Centred in the button: a 20 pixel picture in a 30 pixel button starts 5 pixels in, and 6 while
  // it is pressed.
  const int x = bounds.left + (Width(bounds) - info.width) / 2 + (pressed ? 1 : 0);
  const int y = bounds.top + (Height(bounds) - info.height) / 2 + (pressed ? 1 : 0);
  MemoryDc source(dc);
  Selected on(source.Dc(), picture->GetBitmap());
  TransparentBlt(dc, x, y, info.width, info.height, source.Dc(), 0, 0, info.width, info.height, kKey);
}

// ---------------------------------------------------------------- the view

void ChatView::Attach(HWND edit, EmoticonPictures* pictures) {
  edit_ = edit;
  pictures_ = pictures;
  if (!edit_) return;
  // Undo is switched off for this read-only log; otherwise the undo record would grow without end.
  SendMessageW(edit_, EM_SETUNDOLIMIT, 0, 0);  // a read-only log needs no undo, which would grow without end
  SendMessageW(edit_, EM_AUTOURLDETECT, FALSE, 0);
  // The control's limit is four times kMaxChars, leaving room for a line to land before Trim cuts
  // back.
  SendMessageW(edit_, EM_EXLIMITTEXT, 0, 4 * kMaxChars);
  // Only link notifications reach the parent.
  SendMessageW(edit_, EM_SETEVENTMASK, 0, ENM_LINK);
}

long ChatView::Length() const {
  if (!edit_) return 0;
  // Characters as the control counts them, with no CR LF expansion, so the count matches the
  // positions kept in links_ and lineEnds_.
  GETTEXTLENGTHEX how = {GTL_NUMCHARS | GTL_PRECISE, 1200};
  return static_cast<long>(SendMessageW(edit_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0));
}

std::string ChatView::Text() const {
  if (!edit_) return {};
  GETTEXTLENGTHEX how = {GTL_USECRLF | GTL_NUMCHARS | GTL_PRECISE, 1200};
  const LRESULT length = SendMessageW(edit_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0);
  if (length <= 0) return {};
  // One extra character leaves room for the terminator that EM_GETTEXTEX writes.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GETTEXTEX get = {};
  get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  get.flags = GT_USECRLF;
  get.codepage = 1200;
  const LRESULT got = SendMessageW(edit_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return Gbk(text);
}

long ChatView::Pictures() const {
  ComPtr<IRichEditOle> ole;
  // The number of embedded objects, that is, the pictures in the log; 0 when there is no control
  // or no OLE interface.
  if (!edit_ || !SendMessageW(edit_, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(ole.Put())) || !ole) return 0;
  return ole->GetObjectCount();
}

const flow::ChatRun* ChatView::LinkAt(long position) const {
  for (const Link& link : links_) {
    // Ranges are half open: start is inside, end is not.
    if (position >= link.start && position < link.end) return &link.run;
  }
  return nullptr;
}

long ChatView::Caret() const {
  CHARRANGE at = {};
  SendMessageW(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&at));
  // cpMax is the selection's end; after the selection is moved to the end of the text, it is the
  // text's length.
  return at.cpMax;
}

void ChatView::Insert(const flow::ChatRun& run) {
  // The caret at the end tells the position without counting the whole text.
  CHARRANGE end = {-1, -1};
  SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  const long start = Caret();
  if (run.kind == flow::RunKind::kPicture) {
    // Null pictures, or an unknown number, leave an empty string, and the run falls through to
    // text.
    const std::string& rtf = pictures_ ? pictures_->Rtf(run.picture) : std::string();
    if (!rtf.empty()) {
      StreamSource source{&rtf};
      EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, ReadStream};
      SendMessageW(edit_, EM_STREAMIN, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&stream));
      // The caret moving means the stream inserted the picture.
      if (Caret() > start) return;
    }
    // A picture that cannot be shown stays its code.
    flow::ChatRun text = run;
    text.kind = flow::RunKind::kText;
    Insert(text);
    return;
  }
  CHARFORMAT2W format = {};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR | CFM_BOLD | CFM_LINK;
  format.crTextColor = run.colour;
  if (run.bold) format.dwEffects |= CFE_BOLD;
  if (IsLink(run.kind)) format.dwEffects |= CFE_LINK;
  // The format is set on the empty selection at the end, so the text replaced in next takes it.
  SendMessageW(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  const std::wstring text = Wide(run.text);
  SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  const long after = Caret();
  // A link is kept only if it added characters, with its range running from start up to the caret
  // after the insert.
  if (IsLink(run.kind) && after > start) links_.push_back({start, after, run});
  // A run with a line break records where its line ends, which is what Trim counts and drops by.
  if (run.text.find_first_of("\r\n") != std::string::npos) lineEnds_.push_back(after);
}

void ChatView::Append(const std::vector<flow::ChatRun>& runs) {
  if (!edit_) return;
  // One repaint for the whole line, not one for each of its runs.
  SendMessageW(edit_, WM_SETREDRAW, FALSE, 0);
  for (const flow::ChatRun& run : runs) {
    // Empty runs are skipped, so they add no links and no line ends.
    if (!run.text.empty()) Insert(run);
  }
  Trim();
  SendMessageW(edit_, WM_SETREDRAW, TRUE, 0);
  SendMessageW(edit_, WM_VSCROLL, SB_BOTTOM, 0);
  // Everything again, the frame and its scroll bar too: while the drawing was off, the
  // scroll moved nothing on the screen.
  RedrawWindow(edit_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// Removes the text from keep_ up to end; line ends and links inside that range go, and those after
// it move back by the removed length.
void ChatView::DropFront(long end) {
  if (end <= keep_) return;
  CHARRANGE range = {keep_, end};
  SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  const long removed = end - keep_;
  while (!lineEnds_.empty() && lineEnds_.front() <= end && lineEnds_.front() > keep_) lineEnds_.pop_front();
  for (long& e : lineEnds_) {
    if (e > keep_) e -= removed;
  }
  std::deque<Link> kept;
  for (Link& link : links_) {
    // A link that starts before keep_ stays where it is, one that starts after the removed range
    // is shifted, and one that starts inside the range is dropped.
    if (link.start < keep_) {
      kept.push_back(std::move(link));
    } else if (link.start >= end) {
      link.start -= removed;
      link.end -= removed;
      kept.push_back(std::move(link));
    }
  }
  links_.swap(kept);
}

void ChatView::Trim() {
  size_t first = 0;  // the first line past the kept start
  while (first < lineEnds_.size() && lineEnds_[first] <= keep_) ++first;
  const size_t lines = lineEnds_.size() - first;
  CHARRANGE end = {-1, -1};
  SendMessageW(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  const long length = Caret();
  // Nothing is dropped until a limit is passed; then lines go until the log is at or under nine
  // tenths of both limits, so trimming does not repeat on every line.
  if (lines <= kMaxLines && length <= kMaxChars) return;
  const size_t lineTarget = kMaxLines * 9 / 10;
  const long charTarget = kMaxChars / 10 * 9;
  // Lines first .. drop - 1 go; what is left after them:
  auto charsLeft = [&](size_t drop) { return drop == first ? length : length - (lineEnds_[drop - 1] - keep_); };
  size_t drop = first;
  while (drop < lineEnds_.size() && (lineEnds_.size() - drop > lineTarget || charsLeft(drop) > charTarget)) ++drop;
  if (drop > first) DropFront(lineEnds_[drop - 1]);
  // One enormous line: nothing to drop by lines, so the view starts again.
  if (Length() > kMaxChars) Clear();
}

void ChatView::Clear() {
  if (!edit_) return;
  // Everything after keep_ goes, including text that has no recorded line end yet.
  DropFront(Length());
  lineEnds_.erase(std::remove_if(lineEnds_.begin(), lineEnds_.end(), [this](long e) { return e > keep_; }),
                  lineEnds_.end());
}

}  // namespace ui
