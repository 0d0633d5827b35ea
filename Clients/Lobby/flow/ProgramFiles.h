// Program files by plain C and C++ library calls, for an EnvironmentPort: the CRC-32 of a
// file and a whole-file write that puts the new file in place only once it is complete.
// Portable; the Win32 layer may use it as it is (names are GBK, which the narrow C
// functions take in the ANSI code page) or replace it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "LoginPorts.h"

namespace flow {

// CRC-32 of the file at path; 0 when it is missing or cannot be read.
uint32_t FileCrc32AtPath(const std::string& path);

// Writes data to path + ".part", then replaces path by it. Creates the missing folders
// of path below root (root itself must exist). kCreateFailed when a folder, the
// temporary file or the replacement fails; kShortWrite when not every byte was written.
// On failure the old file stays and the temporary one is removed.
WriteResult WriteFileReplacing(const std::string& root, const std::string& relative, const uint8_t* data, size_t size);

}  // namespace flow
