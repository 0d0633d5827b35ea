/*
 * Pulls a value out of a token such as "<name=<abc>>". FindTokenValue scans once, counting nesting
 * through '<' and '[' against '>' and ']' and collecting the run of other characters since the
 * last bracket. On '=' after a run equal to the key it starts gathering the value, which must
 * itself be bracketed and ends at the closer that brings the depth back. TokenKeyValue copies that
 * value into a zeroed buffer, and TokenServer splits the "server" value into host and port.
 */
#include "Token.h"

#include <cstring>

namespace mavo {

bool AsciiEqualsIgnoreCase(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Both bracket kinds count the same, so a '<' can be closed by ']'.
static bool IsOpener(char c) { return c == '<' || c == '['; }
static bool IsCloser(char c) { return c == '>' || c == ']'; }

bool FindTokenValue(const char* key, const char* token, const char** value, size_t* valueLength,
                    KeyEquals equals) {
  if (!key || !token) return false;
  const size_t keyLength = std::strlen(key);
  long depth = 0;
  long foundDepth = 0;
  bool found = false;
  const char* run = nullptr;  // null: no run under way
  size_t runLength = 0;

  // Trace of key "name" in "<name=<abc>>": '<' gives depth 1, "name" is the run, '=' matches it
  // and records depth 1, the inner '<' starts a new run at depth 2, and the inner '>' brings the
  // depth back to 1, giving "abc" of length 3.
  for (const char* p = token; *p; ++p) {
    const char c = *p;
    if (IsOpener(c)) {
      ++depth;
      if (!found) {
        run = nullptr;
      } else {
        if (!run) run = p;
        ++runLength;
      }
    } else if (IsCloser(c)) {
      --depth;
      if (!found) {
        run = nullptr;
      } else if (depth == foundDepth) {
        if (!run || runLength == 0) return false;  // "=" directly followed by the closer
        *value = run + 1;
        *valueLength = runLength - 1;
        return true;
      } else {
        if (!run) run = p;
        ++runLength;
      }
    } else if (c == '=' && !found && run) {
      if (runLength == keyLength && equals(run, key, keyLength)) {
        found = true;
        foundDepth = depth;
        run = nullptr;
        runLength = 0;
      }
    } else {
      if (!run) {
        run = p;
        runLength = 0;
      }
      ++runLength;
    }
  }
  return false;
}

bool TokenKeyValue(const char* key, const char* token, char* out, int outSize, KeyEquals equals) {
  if (!key || !token || !out || outSize <= 0) return false;
  std::memset(out, 0, static_cast<size_t>(outSize));
  const char* value = nullptr;
  size_t length = 0;
  if (!FindTokenValue(key, token, &value, &length, equals)) return false;
  // Example: outSize 4 and value "abcdef" leave "abc", terminated by the zero fill.
  if (length > static_cast<size_t>(outSize - 1)) length = static_cast<size_t>(outSize - 1);
  std::memcpy(out, value, length);
  return true;
}

bool TokenServer(const char* token, char* host, int hostSize, int32_t* port, KeyEquals equals) {
  if (!token || !host || !port) return false;
  char value[256];
  // The 256-byte buffer cuts the value at 255 characters.
  if (!TokenKeyValue("server", token, value, sizeof value, equals)) return false;
  const char* colon = std::strchr(value, ':');
  if (!colon) return false;
  // A hostSize of zero or less skips the host, but the port is still read.
  if (hostSize > 0) {
    size_t n = static_cast<size_t>(colon - value);
    if (n > static_cast<size_t>(hostSize - 1)) n = static_cast<size_t>(hostSize - 1);
    std::memcpy(host, value, n);
    host[n] = '\0';
  }
  // atol: optional white space and sign, then leading digits; wraps like a 32-bit long.
  const char* p = colon + 1;
  while (*p == ' ' || (*p >= 9 && *p <= 13)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  uint32_t n = 0;
  // With no digits the port is 0.
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10u + static_cast<uint32_t>(*p - '0');
  // Negation modulo 2^32, then the cast: "-1" yields 0xFFFFFFFF and so port -1.
  if (negative) n = 0u - n;
  *port = static_cast<int32_t>(n);
  return true;
}

}  // namespace mavo
