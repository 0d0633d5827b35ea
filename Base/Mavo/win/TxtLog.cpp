/*
 * Serialises a process's text log: CTxtLog takes lock_ on every call and forwards to log_, which
 * opens its files through OpenExclusive so that no other opener can share them. Printf-style calls
 * format into a buffer before handing the text on. LibraryLog gives one instance for the whole
 * process.
 */
#include <share.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Objects.h"
#include "ReadableMemory.h"

namespace mavo {

namespace {

// Not shared with any other opener while the log holds it.
std::FILE* OpenExclusive(const char* path, bool append) {
  // _SH_DENYRW makes other opens of the file fail while this handle is open.
  return _fsopen(path, append ? "a" : "w", _SH_DENYRW);
}

}  // namespace

CTxtLog::CTxtLog() : log_(OpenExclusive) {}

CTxtLog::~CTxtLog() {
  Locked hold(lock_);
  log_.Close();
}

int CTxtLog::Open(const char* path, int mode) {
  Locked hold(lock_);
  return log_.Open(path, mode) ? 1 : 0;
}

void CTxtLog::Close() {
  Locked hold(lock_);
  log_.Close();
}

int CTxtLog::GetMode() {
  Locked hold(lock_);
  return log_.Mode();
}

void CTxtLog::Enable(bool enabled) {
  Locked hold(lock_);
  log_.Enable(enabled);
}

void CTxtLog::Log(const char* text, int kind) {
  Locked hold(lock_);
  log_.Log(text, kind);
}

void CTxtLog::PrintfV(const char* format, va_list args) {
  if (!format) return;
  Locked hold(lock_);
  if (!log_.IsOpen()) return;
  // Longer output is cut to 249 characters plus the terminator.
  char text[250];
  std::vsnprintf(text, sizeof text, format, args);
  log_.StampedLine(text);
}

void CTxtLog::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintfV(format, args);
  va_end(args);
}

void CTxtLog::DumpData(const void* data, unsigned int length) {
  // The range is checked against the memory map before locking, so an unreadable buffer is skipped
  // instead of being read.
  if (!data || !length || winutil::ReadableBytes(data, length) < length) return;
  Locked hold(lock_);
  log_.DumpData(static_cast<const unsigned char*>(data), length);
}

void CTxtLog::Write(const char* text) {
  Locked hold(lock_);
  log_.Write(text);
}

void CTxtLog::WriteFormat(const char* format, ...) {
  if (!format) return;
  Locked hold(lock_);
  if (!log_.IsOpen()) return;
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf consumes args, so the second pass needs its own copy.
  va_copy(again, args);
  // With a null buffer this returns the length without the terminator; a negative result means a
  // format error and nothing is written.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n >= 0) {
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    log_.WriteAlways(text.data());
  }
  va_end(again);
}

void CTxtLog::SetColor(int color) {
  Locked hold(lock_);
  log_.SetColor(color);
}

CTxtLog& LibraryLog() {
  // Constructed on the first call and shared by every later caller.
  static CTxtLog log;
  return log;
}

}  // namespace mavo
