// The key/value token syntax of login tickets and server strings, such as
// "<server=<10.0.0.1:7000>><user=<abc>>". '<' and '[' open, '>' and ']' close; a value is
// enclosed in its own bracket pair and keeps the brackets nested inside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mavo {

// Case-insensitive equality of two runs of equal length. The library passes the system's
// locale comparison; the default folds ASCII letters only.
using KeyEquals = bool (*)(const char* a, const char* b, size_t length);
bool AsciiEqualsIgnoreCase(const char* a, const char* b, size_t length);

// Finds key's value in token. On success *value/*valueLength give the value's place
// inside token. Returns false when there is no complete value.
bool FindTokenValue(const char* key, const char* token, const char** value, size_t* valueLength,
                    KeyEquals equals = AsciiEqualsIgnoreCase);

// The exported form: clears all outSize bytes of out, then copies the value cut to
// outSize - 1 characters. False for null pointers, outSize <= 0 or no value.
bool TokenKeyValue(const char* key, const char* token, char* out, int outSize,
                   KeyEquals equals = AsciiEqualsIgnoreCase);

// "server" as host ':' port. The value is read as the library reads it, into 256 bytes
// (longer values cut to 255 characters); the port is read as atol does.
bool TokenServer(const char* token, char* host, int hostSize, int32_t* port,
                 KeyEquals equals = AsciiEqualsIgnoreCase);

}  // namespace mavo
