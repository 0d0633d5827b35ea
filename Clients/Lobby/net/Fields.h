// Message records and the generic code that reads, writes, sizes and prints them.
//
// A record lists its fields once, in wire order, in a Fields(v) member template:
//
//   struct VersionReport {
//     static constexpr uint16_t kCode = 10013;
//     static constexpr const char* kName = "VersionReport";
//     uint32_t version = 0, zero1 = 0, zero2 = 0;
//     template <class V> constexpr void Fields(V& v) {
//       v("version", version); v("zero1", zero1); v("zero2", zero2);
//     }
//   };
//
// Field kinds: integers of 1, 2, 4 or 8 bytes; ShortString<C> (a text field of capacity C,
// terminator included); Block<N> (N raw bytes); a nested record (anything with Fields);
// and a counted array: v.Count(name, count, max) then v.Items(name, array, count).
// From the same list come the reader, the writer, the printer and the maximum encoded
// size M = 5 + the fields' sizes (a text counts its capacity), computed at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "ByteStream.h"

namespace net {

// Which way a record travels; a code may have one record each way.
enum class Direction { kToServer = 1, kToClient = 2 };

template <size_t C>
struct ShortString {
  static_assert(C >= 1, "a text field holds at least its terminator");
  static constexpr size_t kCapacity = C;
  char text[C] = {};

  // Cut to C - 1 bytes; the terminator always fits.
  void Set(std::string_view s) {
    const size_t n = s.size() < C - 1 ? s.size() : C - 1;
    std::memcpy(text, s.data(), n);
    std::memset(text + n, 0, C - n);
  }
  size_t Length() const {
    size_t n = 0;
    while (n < C && text[n]) ++n;
    return n;
  }
  std::string_view View() const { return std::string_view(text, Length()); }
  std::string Str() const { return std::string(View()); }
  bool operator==(const ShortString& o) const { return View() == o.View(); }
};

template <size_t N>
struct Block {
  static constexpr size_t kSize = N;
  uint8_t bytes[N] = {};
  bool operator==(const Block& o) const { return std::memcmp(bytes, o.bytes, N) == 0; }
};

// A count read from or written to the wire fits its array: not negative, not above max.
template <typename C>
constexpr bool CountFits(C count, size_t max) {
  if constexpr (std::is_signed_v<C>) {
    if (count < 0) return false;
  }
  return static_cast<uint64_t>(count) <= max;
}

template <typename T>
struct IsShortString : std::false_type {};
template <size_t C>
struct IsShortString<ShortString<C>> : std::true_type {};
template <typename T>
struct IsBlock : std::false_type {};
template <size_t N>
struct IsBlock<Block<N>> : std::true_type {};

// Counts the maximum encoded size of a body, and the extra bytes a sender must reserve
// because a full text of capacity 256 or more takes a 3-byte prefix.
struct SizeCounter {
  size_t total = 0;
  size_t reserve = 0;

  template <typename T>
  constexpr void operator()(const char*, T& field) {
    if constexpr (std::is_integral_v<T>) {
      total += sizeof(T);
    } else if constexpr (IsShortString<T>::value) {
      total += T::kCapacity;
      if (T::kCapacity - 1 >= 255) reserve += ByteStream::TextPrefix(T::kCapacity - 1) - 1;
    } else if constexpr (IsBlock<T>::value) {
      total += T::kSize;
    } else {
      field.Fields(*this);
    }
  }
  template <typename C>
  constexpr void Count(const char* name, C& count, size_t) {
    (*this)(name, count);
  }
  template <typename E, size_t N, typename C>
  constexpr void Items(const char* name, std::array<E, N>& items, C) {
    for (size_t i = 0; i < N; ++i) (*this)(name, items[i]);
  }
};

template <typename T>
constexpr SizeCounter CountFields() {
  T t{};
  SizeCounter c;
  t.Fields(c);
  return c;
}

// M: the frame header's 3 bytes at most, the code's 2, and the body's fields.
template <typename T>
constexpr size_t kMaxEncodedSize = 5 + CountFields<T>().total;
// What a sender reserves: M plus the room that full long texts need beyond it.
template <typename T>
constexpr size_t kSendBufferSize = kMaxEncodedSize<T> + CountFields<T>().reserve;
// The header form follows from M alone.
template <typename T>
constexpr bool kLongHeader = kMaxEncodedSize<T> - 3 >= 255;

class FieldWriter {
 public:
  explicit FieldWriter(ByteStream& s) : s_(s) {}
  template <typename T>
  void operator()(const char*, T& field) {
    if constexpr (std::is_integral_v<T>) {
      if constexpr (sizeof(T) == 1) s_.Write8(static_cast<uint8_t>(field));
      if constexpr (sizeof(T) == 2) s_.Write16(static_cast<uint16_t>(field));
      if constexpr (sizeof(T) == 4) s_.Write32(static_cast<uint32_t>(field));
      if constexpr (sizeof(T) == 8) s_.Write64(static_cast<uint64_t>(field));
    } else if constexpr (IsShortString<T>::value) {
      s_.WriteText(field.View());
    } else if constexpr (IsBlock<T>::value) {
      s_.WriteBlock(field.bytes, T::kSize);
    } else {
      field.Fields(*this);
    }
  }
  // A count larger than its array is refused before anything of it is written.
  template <typename C>
  void Count(const char* name, C& count, size_t max) {
    if (!CountFits(count, max)) throw Win32Tools::biosexception(3);
    (*this)(name, count);
  }
  template <typename E, size_t N, typename C>
  void Items(const char* name, std::array<E, N>& items, C count) {
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) (*this)(name, items[i]);
  }

 private:
  ByteStream& s_;
};

class FieldReader {
 public:
  explicit FieldReader(ByteStream& s) : s_(s) {}
  template <typename T>
  void operator()(const char*, T& field) {
    if constexpr (std::is_integral_v<T>) {
      if constexpr (sizeof(T) == 1) field = static_cast<T>(s_.Read8());
      if constexpr (sizeof(T) == 2) field = static_cast<T>(s_.Read16());
      if constexpr (sizeof(T) == 4) field = static_cast<T>(s_.Read32());
      if constexpr (sizeof(T) == 8) field = static_cast<T>(s_.Read64());
    } else if constexpr (IsShortString<T>::value) {
      s_.ReadText(field.text, T::kCapacity);
    } else if constexpr (IsBlock<T>::value) {
      s_.ReadBlock(field.bytes, T::kSize);
    } else {
      field.Fields(*this);
    }
  }
  // Counts bound every array: one above its maximum (or negative) is a decode error.
  template <typename C>
  void Count(const char* name, C& count, size_t max) {
    (*this)(name, count);
    if (!CountFits(count, max)) throw Win32Tools::biosexception(3);
  }
  template <typename E, size_t N, typename C>
  void Items(const char* name, std::array<E, N>& items, C count) {
    for (size_t i = 0; i < static_cast<size_t>(count) && i < N; ++i) (*this)(name, items[i]);
  }

 private:
  ByteStream& s_;
};

// Readable "name=value" text of a record, for logs. Texts are shown as they are (GBK);
// passwords and their digests never are.
class FieldPrinter {
 public:
  std::string out;
  template <typename T>
  void operator()(const char* name, T& field) {
    if (IsSecret(name)) {
      Sep(name);
      out += "(hidden)";
      return;
    }
    if constexpr (std::is_integral_v<T>) {
      Sep(name);
      if constexpr (std::is_signed_v<T>) {
        out += std::to_string(static_cast<long long>(field));
      } else {
        out += std::to_string(static_cast<unsigned long long>(field));
      }
    } else if constexpr (IsShortString<T>::value) {
      Sep(name);
      out += '"';
      out += field.View();
      out += '"';
    } else if constexpr (IsBlock<T>::value) {
      Sep(name);
      static const char kHex[] = "0123456789abcdef";
      for (size_t i = 0; i < T::kSize; ++i) {
        out += kHex[field.bytes[i] >> 4];
        out += kHex[field.bytes[i] & 15];
      }
    } else {
      Sep(name);
      out += '{';
      FieldPrinter inner;
      field.Fields(inner);
      out += inner.out;
      out += '}';
    }
  }
  template <typename C>
  void Count(const char* name, C& count, size_t) {
    (*this)(name, count);
  }
  template <typename E, size_t N, typename C>
  void Items(const char* name, std::array<E, N>& items, C count) {
    Sep(name);
    out += '[';
    for (size_t i = 0; i < static_cast<size_t>(count) && i < N; ++i) {
      FieldPrinter inner;
      inner("", items[i]);
      if (i) out += ", ";
      out += inner.out.substr(1);  // without the "=" of the empty name
    }
    out += ']';
  }

 private:
  static bool IsSecret(const char* name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower.find("password") != std::string::npos;
  }
  void Sep(const char* name) {
    if (!out.empty()) out += ' ';
    out += name;
    out += '=';
  }
};

// Reads a body into a zero-filled record. Throws the protocol errors.
template <typename T>
T DecodeBody(const uint8_t* body, size_t length) {
  T record{};
  ByteStream s(body, length);
  FieldReader reader(s);
  record.Fields(reader);
  return record;
}

template <typename T>
std::string Describe(const T& record) {
  FieldPrinter p;
  const_cast<T&>(record).Fields(p);
  return p.out;
}

}  // namespace net
