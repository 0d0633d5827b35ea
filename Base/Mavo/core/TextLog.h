// The text log behind ITxtLog: a stamped line per call, in plain text (mode 0), RTF with
// colour tags (mode 1) or raw (any other mode, no header, footer or markup).
//
// Not locked: the library's object wraps every call in its own recursive lock.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace mavo {

// The bracket tags that a paragraph converts to RTF, and the colour tags by index.
extern const char* const kColourTags[16];

// "MM/DD/YY HH:MM:SS" from a broken-down local time.
std::string FormatStamp(const std::tm& t);

// The RTF prologue: font table and the fifteen colours, one line end after each line.
std::string RtfPrologue();

// Escapes "\", "{", "}" and converts the tags, each step cut at 511 characters. Returns
// the paragraph to write: "{\pard text\par}\n", "Log message too large!" when the converted
// text passes 480 characters, or nothing for a text of 384 characters or more.
std::string RtfParagraph(const std::string& text);

class TextLog {
 public:
  // Opens a file for the log: truncating when append is false, else appending; not
  // shared with other openers while open. Null when it cannot.
  using Opener = std::FILE* (*)(const char* path, bool append);
  // The local time of a stamp.
  using Clock = void (*)(std::tm* now);

  explicit TextLog(Opener opener = nullptr, Clock clock = nullptr);
  ~TextLog();
  TextLog(const TextLog&) = delete;
  TextLog& operator=(const TextLog&) = delete;

  bool Open(const char* path, int mode);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  int Mode() const { return mode_; }
  void Enable(bool enabled) { enabled_ = enabled; }
  void SetColor(int color) { color_ = color; }

  void Log(const char* text, int kind);
  // A stamped line without a colour tag: what Printf writes once it has formatted.
  void StampedLine(const char* text);
  // Rows of 16 bytes as " Data: <chars> hex " stamped lines. The caller checks that the
  // memory is readable.
  void DumpData(const unsigned char* data, size_t length);
  // The text as it is, flushed; nothing when closed or disabled.
  void Write(const char* text);
  // The text as it is, flushed; nothing when closed, whatever enabled says.
  void WriteAlways(const char* text);

  const std::string& Stamp() const { return stamp_; }

 private:
  void RebuildStamp();
  void WriteLine(const std::string& line, const char* colourTag);

  Opener opener_;
  Clock clock_;
  std::FILE* file_ = nullptr;
  int mode_ = 0;
  bool enabled_ = true;
  int color_ = 11;
  std::string stamp_;
};

}  // namespace mavo
