// Every message record the lobby sends or understands, listed once, so that tests,
// fuzzers and the dev server's log can walk them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "LinkMessages.h"

namespace net {

template <typename... Ts>
struct MessageList {};

// Every record type, each with kCode, kName and kDirection (see Messages.h).
using AllMessages = MessageList<VersionCheck, VersionResult, CipherStart, CipherParameters>;

// The record's name, or null for a code without a record in that direction.
const char* MessageName(uint16_t code, Direction direction);

// "Name field=value ..." for a body; a body that fails to decode is described as such,
// with the error, never thrown.
std::string DescribePacket(uint16_t code, Direction direction, const uint8_t* body, size_t length);

}  // namespace net
