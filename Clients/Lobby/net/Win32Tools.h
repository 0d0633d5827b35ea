// The protocol errors of body encoding and decoding. Each carries one 32-bit code.
#pragma once

#include <cstdint>

namespace Win32Tools {

// Codes: 1 read past the end, 2 write past the end, 3 a count larger than its array.
class biosexception {
 public:
  explicit biosexception(int32_t code) : code_(code) {}
  int32_t code() const { return code_; }

 private:
  int32_t code_;
};

// Code 2: a text longer than its field's capacity.
class agproexception {
 public:
  explicit agproexception(int32_t code) : code_(code) {}
  int32_t code() const { return code_; }

 private:
  int32_t code_;
};

}  // namespace Win32Tools
