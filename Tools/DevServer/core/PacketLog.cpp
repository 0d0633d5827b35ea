/*
 * Turns packets and connection events into single time-stamped UTF-8 lines, written to stdout and,
 * after OpenFile, to a file as well. FormatPacket asks net::DescribePacket for a "Name
 * field=value" text, MaskSecrets hides personal values, and GbkToUtf8 converts the whole line and
 * escapes control bytes. The masking runs on the raw GBK text before conversion, and Line is the
 * single writer that stamps and flushes every line.
 */
#include "PacketLog.h"

#include <iconv.h>
#include <sys/time.h>

#include <cctype>
#include <cerrno>
#include <ctime>

#include "Catalogue.h"

namespace devserver {

namespace {

void AppendEscaped(std::string* out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  *out += "\\x";
  *out += kHex[c >> 4];
  *out += kHex[c & 15];
}

bool IsSecretName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A tournament sign-up's telephone and postal address are a person's details too.
  return lower.find("pass") != std::string::npos || lower.find("pwd") != std::string::npos || lower == "telephone" ||
         lower == "address";
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Bytes below 0x80 are copied as they are, except control bytes, which become "\xNN". Each byte of
// 0x80 or more is tried as the start of a two-byte GBK character.
std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  // If iconv_open fails, cd is (iconv_t)-1 and every byte of 0x80 or more is escaped instead of
  // converted.
  iconv_t cd = iconv_open("UTF-8", "GBK");
  size_t i = 0;
  while (i < gbk.size()) {
    const unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        AppendEscaped(&out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // One double-byte character at a time, so an invalid one costs only its first byte.
    bool converted = false;
    // A high byte in the last position has no partner byte, so it is escaped.
    if (cd != reinterpret_cast<iconv_t>(-1) && i + 1 < gbk.size()) {
      char in[2] = {gbk[i], gbk[i + 1]};
      char buf[8];
      char* inp = in;
      size_t inLeft = 2;
      char* outp = buf;
      size_t outLeft = sizeof buf;
      // Resets the conversion state, so a failed pair cannot affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
        out.append(buf, outp);
        i += 2;
        converted = true;
      }
    }
    if (!converted) {
      AppendEscaped(&out, c);
      ++i;
    }
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

// Walks from one '=' to the next. Example: `Login name="bob" password="x y"` becomes `Login
// name="bob" password=***`, because a quoted value ends only at a quote that is followed by the
// end, a space, '}', ']' or ','.
std::string MaskSecrets(std::string_view d) {
  std::string out;
  size_t i = 0;
  while (i < d.size()) {
    const size_t eq = d.find('=', i);
    if (eq == std::string_view::npos) break;
    // The field name: the identifier that ends at the '='.
    size_t nameStart = eq;
    while (nameStart > i && IsNameChar(d[nameStart - 1])) --nameStart;
    out.append(d.substr(i, eq + 1 - i));
    size_t end = eq + 1;
    if (end < d.size() && d[end] == '"') {
      // A text runs to the quote that is followed by the end, a space, '}', ']' or ','.
      size_t q = end + 1;
      while (q < d.size() &&
             !(d[q] == '"' && (q + 1 == d.size() || d[q + 1] == ' ' || d[q + 1] == '}' || d[q + 1] == ']' ||
                               d[q + 1] == ','))) {
        ++q;
      }
      // An unclosed quote runs to the end of the text.
      end = q < d.size() ? q + 1 : q;
    } else if (end < d.size() && (d[end] == '{' || d[end] == '[')) {
      // A nested record or list: its own fields are masked as the walk goes on.
    } else {
      while (end < d.size() && d[end] != ' ' && d[end] != '}' && d[end] != ']' && d[end] != ',') ++end;
    }
    // An empty value is never masked. Neither is a nested value: end stays at eq + 1, so the walk
    // resumes inside it and masks the inner fields separately.
    if (IsSecretName(d.substr(nameStart, eq - nameStart)) && end > eq + 1) {
      out += "***";
    } else {
      out.append(d.substr(eq + 1, end - eq - 1));
    }
    i = end;
  }
  // Copies the text after the last field's value.
  if (i < d.size()) out.append(d.substr(i));
  return out;
}

std::string FormatPacket(uint64_t connection, std::string_view role, net::Direction direction, uint16_t code,
                         const uint8_t* body, size_t length) {
  std::string line = "#" + std::to_string(connection) + " " + std::string(role) +
                     (direction == net::Direction::kToServer ? " c->s " : " s->c ") + std::to_string(code) + " ";
  // Masking runs before GbkToUtf8, so it compares the raw field names and values.
  line += MaskSecrets(net::DescribePacket(code, direction, body, length));
  return GbkToUtf8(line);
}

PacketLog::PacketLog() = default;

PacketLog::~PacketLog() {
  if (file_) std::fclose(file_);
}

bool PacketLog::OpenFile(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void PacketLog::Packet(uint64_t connection, std::string_view role, net::Direction direction, uint16_t code,
                       const uint8_t* body, size_t length) {
  Line(FormatPacket(connection, role, direction, code, body, length));
}

void PacketLog::Event(uint64_t connection, std::string_view role, std::string_view text) {
  Line(GbkToUtf8("#" + std::to_string(connection) + " " + std::string(role) + " -- " + std::string(text)));
}

void PacketLog::Note(std::string_view text) { Line(GbkToUtf8("-- " + std::string(text))); }

// The time stamp comes from local wall-clock time, shown as hours to milliseconds.
void PacketLog::Line(const std::string& text) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm t{};
  localtime_r(&tv.tv_sec, &t);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<int>(tv.tv_usec / 1000));
  // Whole lines, flushed at once: tests and people read the log while the server runs.
  for (FILE* f : {stdout, file_}) {
    // file_ is null until OpenFile succeeds, so by default only stdout gets the line.
    if (!f) continue;
    std::fputs(stamp, f);
    std::fputs(text.c_str(), f);
    std::fputc('\n', f);
    std::fflush(f);
  }
}

}  // namespace devserver
