// Keys and tokens of any shape: the first line of the input is the key, the rest the token.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const std::string key = input.substr(0, cut);
  const std::string token = cut == std::string::npos ? std::string() : input.substr(cut + 1);
  char out[16];
  const bool found = mavo::TokenKeyValue(key.c_str(), token.c_str(), out, sizeof out);
  if (found && std::strlen(out) > sizeof out - 1) __builtin_trap();
  char host[8];
  int32_t port;
  mavo::TokenServer(token.c_str(), host, sizeof host, &port);
  return 0;
}
