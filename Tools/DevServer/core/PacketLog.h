// The dev server's log: one readable line per packet in either direction and per
// connection event, in UTF-8, to stdout and optionally a file.
//
//   12:04:31.207 #3 lobby c->s 11 CipherStart value=0
//   12:04:31.208 #3 lobby s->c 12 CipherParameters selector=458882 count=8 table=[...]
//   12:04:31.300 #3 lobby -- closed by the client
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Fields.h"

namespace devserver {

// GBK bytes to UTF-8 (wire texts are GBK). Bytes that are not GBK and control characters
// come out as "\xNN", so a line stays one line whatever a client sends.
std::string GbkToUtf8(std::string_view gbk);

// Replaces the values of fields whose name contains "pass" or "pwd" (any case), and of
// the fields "telephone" and "address" (a tournament sign-up's personal details), in a
// "Name field=value ..." description by ***: they never reach a log.
std::string MaskSecrets(std::string_view description);

// The text after the time stamp of a packet line: "#id role c->s code description".
std::string FormatPacket(uint64_t connection, std::string_view role, net::Direction direction, uint16_t code,
                         const uint8_t* body, size_t length);

class PacketLog {
 public:
  PacketLog();
  ~PacketLog();
  PacketLog(const PacketLog&) = delete;
  PacketLog& operator=(const PacketLog&) = delete;

  // Also writes to this file (created or truncated). False when it cannot be opened.
  bool OpenFile(const std::string& path);

  void Packet(uint64_t connection, std::string_view role, net::Direction direction, uint16_t code,
              const uint8_t* body, size_t length);
  // "#id role -- text"; text is ASCII or GBK.
  void Event(uint64_t connection, std::string_view role, std::string_view text);
  // A line without connection ("-- text").
  void Note(std::string_view text);

 private:
  void Line(const std::string& text);

  FILE* file_ = nullptr;
};

}  // namespace devserver
