/*
 * Writes a log file in one of three modes. Open gets the file through the opener, truncating first
 * and appending when that fails, and writes the mode's banner. Log and StampedLine refresh the
 * stamp from the clock on every call and hand "[stamp] text" to WriteLine, which wraps it in an
 * RTF paragraph in mode 1 and ends it with a newline otherwise. Write obeys Enable while
 * WriteAlways does not, and every write is flushed. Close writes the footer, which in mode 1 also
 * closes the brace the prologue opened.
 */
#include "TextLog.h"

#include <cstring>

namespace mavo {

namespace {

const char kStart[] = "MavoGame Logging Start......";
const char kEnded[] = "MavoGame Logging Ended!";
// The limits act in order: a raw text of 384 characters or more is dropped, each ReplaceAll result
// is cut at 511, and a converted text over 480 is replaced by a notice.
const size_t kLongText = 384;     // texts this long are refused
const size_t kStepCap = 511;      // each conversion step's result is cut here
const size_t kParagraphCap = 480; // converted texts longer than this are replaced

std::FILE* DefaultOpener(const char* path, bool append) {
  return std::fopen(path, append ? "a" : "w");
}

// localtime_s and localtime_r fill the caller's struct rather than a shared static one.
void LocalClock(std::tm* now) {
  std::time_t t = std::time(nullptr);
#ifdef _WIN32
  localtime_s(now, &t);
#else
  localtime_r(&t, now);
#endif
}

struct Replacement {
  const char* from;
  const char* to;
};

// Applied in this order: the escapes first, then the left column of tags, then the right.
const Replacement kReplacements[] = {
    {"\\", "\\\\"},        {"{", "\\{"},           {"}", "\\}"},
    {"[BLACK]", "\\cf0 "}, {"[WHITE]", "\\cf1 "},  {"[GRAY]", "\\cf2 "},
    {"[RED]", "\\cf3 "},   {"[GREEN]", "\\cf4 "},  {"[BLUE]", "\\cf5 "},
    {"[CYAN]", "\\cf6 "},  {"[YELLOW]", "\\cf7 "}, {"[MAGENTA]", "\\cf8 "},
    {"[DARK_RED]", "\\cf9 "},     {"[DARK_GREEN]", "\\cf10 "},  {"[DARK_BLUE]", "\\cf11 "},
    {"[LIGHT_RED]", "\\cf12 "},   {"[LIGHT_GREEN]", "\\cf13 "}, {"[LIGHT_BLUE]", "\\cf14 "},
    {"[ORANGE]", "\\cf15 "}, {"[PLAIN]", "\\plain "}, {"[B]", "\\b "},   {"[/B]", "\\b0 "},
    {"[I]", "\\i "},         {"[/I]", "\\i0 "},
    {"[U]", "\\ul "},        {"[/U]", "\\ul0 "},      {"[S]", "\\strike "}, {"[/S]", "\\strike0 "},
    {"[SUB]", "\\sub "},     {"[/SUB]", "\\sub0 "},   {"[SUPER]", "\\super "},
    {"[/SUPER]", "\\super0 "}, {"[LEFT]", "\\ql "},   {"[RIGHT]", "\\qr "}, {"[CENTER]", "\\qc "},
    {"[FULL]", "\\qj "},     {"[TITLE]", "\\fs40 "},  {"[/TILTE]", "\\fs20 "},
    {"[H]", "\\fs24 "},      {"[/H]", "\\fs20 "},
};

std::string ReplaceAll(const std::string& text, const char* from, const char* to) {
  const size_t fromLength = std::strlen(from);
  std::string out;
  size_t at = 0;
  // Searching resumes after each match, so replacement text is never scanned again; this is why
  // "\" to "\\" ends, and "a{b" becomes "a\{b".
  for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + fromLength) {
    out.append(text, at, hit - at);
    out.append(to);
  }
  out.append(text, at, std::string::npos);
  if (out.size() > kStepCap) out.resize(kStepCap);
  return out;
}

}  // namespace

// Indexed by the colour number that Log uses for kind 4.
const char* const kColourTags[16] = {
    "[BLACK]",    "[WHITE]",      "[GRAY]",      "[RED]",       "[GREEN]",     "[BLUE]",
    "[CYAN]",     "[YELLOW]",     "[MAGENTA]",   "[DARK_RED]",  "[DARK_GREEN]", "[DARK_BLUE]",
    "[LIGHT_RED]", "[LIGHT_GREEN]", "[LIGHT_BLUE]", "[ORANGE]"};

std::string FormatStamp(const std::tm& t) {
  char buffer[128];
  // tm_mon counts from 0, hence the + 1; the % 100 keeps each field at two digits, so tm_mon 0
  // prints "01".
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d %02d:%02d:%02d", (t.tm_mon + 1) % 100,
                t.tm_mday % 100, t.tm_year % 100, t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  return buffer;
}

std::string RtfPrologue() {
  static const int kColours[15][3] = {
      {255, 255, 255}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},     {0, 0, 255},
      {0, 255, 255},   {255, 255, 0},   {255, 0, 255}, {128, 0, 0},     {0, 128, 0},
      {0, 0, 128},     {255, 128, 128}, {128, 255, 128}, {128, 128, 255}, {255, 128, 0}};
  // The colour table's first entry is empty, so the fifteen colours below take indices 1..15,
  // matching \cf1..\cf15 in the replacements.
  std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\fs20\n{\\colortbl;\n";
  for (const auto& c : kColours) {
    char entry[64];
    std::snprintf(entry, sizeof entry, "\\red%d\\green%d\\blue%d;\n", c[0], c[1], c[2]);
    out += entry;
  }
  out += "}\n";
  return out;
}

std::string RtfParagraph(const std::string& text) {
  // Measured before conversion, on the full line WriteLine passes, with the stamp and colour tag
  // included.
  if (text.size() >= kLongText) return std::string();
  std::string converted = text;
  // Escapes run before tags, so the backslashes that the tags produce are not doubled.
  for (const Replacement& r : kReplacements) converted = ReplaceAll(converted, r.from, r.to);
  if (converted.size() > kParagraphCap) return "Log message too large!";
  return "{\\pard " + converted + "\\par}\n";
}

TextLog::TextLog(Opener opener, Clock clock)
    : opener_(opener ? opener : DefaultOpener), clock_(clock ? clock : LocalClock) {}

TextLog::~TextLog() { Close(); }

void TextLog::RebuildStamp() {
  std::tm now{};
  clock_(&now);
  stamp_ = FormatStamp(now);
}

bool TextLog::Open(const char* path, int mode) {
  // Closing first gives a file that is already open its footer.
  Close();
  if (!path) return false;
  file_ = opener_(path, false);
  // Appending is tried only when truncation fails.
  if (!file_) file_ = opener_(path, true);
  if (!file_) return false;
  mode_ = mode;
  RebuildStamp();
  if (mode == 0) {
    WriteAlways(kStart);
    WriteAlways("\n\n");
  } else if (mode == 1) {
    WriteAlways(RtfPrologue().c_str());
    WriteAlways(RtfParagraph(kStart).c_str());
    // The empty text makes an empty paragraph, a blank line after the banner.
    WriteAlways(RtfParagraph("").c_str());
  }
  return true;
}

void TextLog::Close() {
  if (!file_) return;
  // Leaves the log enabled for the next Open; the footer itself goes through WriteAlways either
  // way.
  enabled_ = true;
  if (mode_ == 0) {
    WriteAlways("\n");
    WriteAlways(kEnded);
  } else if (mode_ == 1) {
    WriteAlways(RtfParagraph("").c_str());
    WriteAlways(RtfParagraph(kEnded).c_str());
    // Closes the "{\rtf1" group that the prologue opened.
    WriteAlways("}");
  }
  std::fclose(file_);
  file_ = nullptr;
}

void TextLog::WriteLine(const std::string& line, const char* colourTag) {
  if (mode_ == 1) {
    // The tag is put in front so that RtfParagraph turns it into \cfN; in the other modes the tag
    // is dropped.
    Write(RtfParagraph(colourTag ? colourTag + line : line).c_str());
  } else {
    Write((line + "\n").c_str());
  }
}

void TextLog::Log(const char* text, int kind) {
  if (!file_ || !enabled_ || !text) return;
  // Checked on the raw text before the stamp is added; the notice is written in red and without a
  // stamp.
  if (std::strlen(text) >= kLongText) {
    WriteLine("Too large log messag!", "[RED]");
    return;
  }
  RebuildStamp();
  const char* tag = nullptr;
  switch (kind) {
    case 0: tag = "[DARK_GREEN]"; break;
    case 1: tag = "[GRAY]"; break;
    case 2: tag = "[BLUE]"; break;
    case 3: tag = "[RED]"; break;
    // Kind 4 uses the colour from SetColor, by default 11, which is "[DARK_BLUE]"; outside 0..15,
    // like kinds above 4, it gets no tag.
    case 4: tag = (color_ >= 0 && color_ < 16) ? kColourTags[color_] : nullptr; break;
    default: break;
  }
  WriteLine("[" + stamp_ + "] " + text, tag);
}

void TextLog::StampedLine(const char* text) {
  if (!file_ || !enabled_ || !text) return;
  RebuildStamp();
  WriteLine("[" + stamp_ + "] " + text, nullptr);
}

void TextLog::DumpData(const unsigned char* data, size_t length) {
  if (!file_ || !enabled_ || !data || !length) return;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t row = 0; row < length; row += 16) {
    // Example: 20 bytes make two lines, one of 16 bytes and one of 4.
    const size_t n = length - row < 16 ? length - row : 16;
    std::string chars, hex;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = data[row + i];
      // Bytes outside printable ASCII show as spaces in the character column.
      chars += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : ' ';
      hex += kHex[c >> 4];
      hex += kHex[c & 15];
      hex += ' ';
    }
    StampedLine((" Data: <" + chars + "> " + hex).c_str());
  }
}

void TextLog::Write(const char* text) {
  if (enabled_) WriteAlways(text);
}

void TextLog::WriteAlways(const char* text) {
  if (!file_ || !text) return;
  std::fputs(text, file_);
  std::fflush(file_);
}

}  // namespace mavo
