/*
 * Computes a file's CRC-32 and writes a whole file, using only C stdio and std::filesystem calls.
 * FileCrc32AtPath reads the file in 64 KiB pieces and chains each piece into the running CRC.
 * WriteFileReplacing first makes any missing folders under root, then writes everything to path +
 * ".part", and moves that file onto path only after every byte is written and the file is closed.
 */
#include "ProgramFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Crc32.h"

namespace flow {

uint32_t FileCrc32AtPath(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  // A missing or unopenable file gives 0, the same value a read error gives, so a caller cannot
  // tell these apart from a file whose CRC is 0.
  if (!f) return 0;
  uint8_t buffer[65536];
  uint32_t crc = 0;
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) crc = codec::Crc32(buffer, n, crc);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // A read error partway through discards the CRC built so far instead of returning a value for
  // part of the file.
  return failed ? 0 : crc;
}

WriteResult WriteFileReplacing(const std::string& root, const std::string& relative, const uint8_t* data,
                               size_t size) {
  const std::string path = root + relative;
  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(root + relative.substr(0, slash)), ec);
    if (ec) return WriteResult::kCreateFailed;
  }
  const std::string temporary = path + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return WriteResult::kCreateFailed;
  // For size 0 fwrite is skipped, so data may be null and an empty file still replaces path.
  const size_t written = size ? std::fwrite(data, 1, size, f) : 0;
  const bool closed = std::fclose(f) == 0;
  if (written != size || !closed) {
    std::remove(temporary.c_str());
    return WriteResult::kShortWrite;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Windows does not rename over an existing file.
    std::remove(path.c_str());
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
      std::remove(temporary.c_str());
      return WriteResult::kCreateFailed;
    }
  }
  return WriteResult::kOk;
}

}  // namespace flow
