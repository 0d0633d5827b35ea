/*
 * Names a dump file from broken-down UTC time and writes a memory block to it, converting the
 * clock with the platform's reentrant gmtime.
 */
#include "Dump.h"

#include <cstdio>

namespace mavo {

std::string DumpFileName(const std::tm& utc) {
  // Six ints of at most eleven characters plus five dashes fit easily.
  char name[96];
  std::snprintf(name, sizeof name, "%d-%d-%d-%d-%d-%d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return name;
}

void DumpMemory(const void* data, size_t size) {
  if (!data) return;
  std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  std::FILE* f = std::fopen(DumpFileName(utc).c_str(), "w");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace mavo
