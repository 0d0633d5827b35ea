// The handler boundary of every connection owner: a body is decoded into its record and
// handed on, or, when it does not decode, dropped and reported. One malformed body never
// brings a connection down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Fields.h"

namespace net {

// Where dropped packets are reported (the lobby's log).
class DecodeErrorLog {
 public:
  virtual void Dropped(uint16_t code, const char* name, const std::string& why) = 0;

 protected:
  ~DecodeErrorLog() = default;
};

// Text of a protocol error, for the log.
inline std::string DescribeError(const Win32Tools::biosexception& e) {
  switch (e.code()) {
    case 1: return "body shorter than its fields";
    case 2: return "record larger than its frame";
    case 3: return "count larger than its array";
    default: return "stream error " + std::to_string(e.code());
  }
}
inline std::string DescribeError(const Win32Tools::agproexception& e) {
  return e.code() == 2 ? "text longer than its field" : "text error " + std::to_string(e.code());
}

// Decodes body as T and calls handler(record). False, with a report, when it does not decode.
template <typename T, typename Handler>
bool HandleBody(const uint8_t* body, size_t length, DecodeErrorLog* log, Handler&& handler) {
  T record;
  try {
    record = DecodeBody<T>(body, length);
  } catch (const Win32Tools::biosexception& e) {
    if (log) log->Dropped(T::kCode, T::kName, DescribeError(e));
    return false;
  } catch (const Win32Tools::agproexception& e) {
    if (log) log->Dropped(T::kCode, T::kName, DescribeError(e));
    return false;
  }
  handler(record);
  return true;
}

}  // namespace net
