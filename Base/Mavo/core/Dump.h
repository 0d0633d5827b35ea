// Raw memory dumps into the current directory, named by the UTC time of the dump.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace mavo {

// "year-month-day-hour-minute-second", no leading zeros, no extension.
std::string DumpFileName(const std::tm& utc);

// Writes size bytes to a new file named by the current UTC time, opened in the C text
// mode "w" as the game clients' tools expect. Failures are not reported.
void DumpMemory(const void* data, size_t size);

}  // namespace mavo
