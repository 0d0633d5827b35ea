/*
 * Runs the proxy's side of one SOCKS4 or SOCKS5 handshake as a state machine driven only by bytes.
 * Feed dispatches on state_ to Start, Auth, Request or UserId. Each step waits until its whole
 * message is buffered, consumes it from the front of in and appends any answer to out. It then
 * either advances state_ or returns a result telling the caller to close, connect or wait. After
 * kConnect the caller opens the connection and reports back through ConnectDone, which writes the
 * final reply. Refusals go through Refuse5 or Refuse4, which end in kDone, and every decision is
 * kept with Note for TakeNotes.
 */
#include "SocksHandshake.h"

#include <cerrno>

#include "PosixNet.h"

namespace socks {

namespace {

// A SOCKS4 user id longer than this is not a client of ours.
constexpr size_t kMaxUserId = 255;

// SOCKS5 reply codes (RFC 1928, section 6).
constexpr uint8_t kGeneralFailure = 1;
constexpr uint8_t kNotAllowed = 2;
constexpr uint8_t kNetworkUnreachable = 3;
constexpr uint8_t kHostUnreachable = 4;
constexpr uint8_t kConnectionRefused = 5;
constexpr uint8_t kCommandNotSupported = 7;
constexpr uint8_t kAddressTypeNotSupported = 8;

// Drops the bytes a step has parsed, so whatever the client sent ahead stays at the front of in
// for the next step or for the destination.
void Take(std::vector<uint8_t>* in, size_t n) { in->erase(in->begin(), in->begin() + static_cast<long>(n)); }

// Lowercases ASCII only, so "LocalHost" matches "localhost" in Request; bytes outside A-Z pass
// through unchanged.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string Endpoint(uint32_t address, uint16_t port) {
  return posixnet::DottedAddress(address) + ":" + std::to_string(port);
}

}  // namespace

// Swapping with an empty local hands the notes over and leaves notes_ empty, so each note is taken
// once.
std::vector<std::string> SocksHandshake::TakeNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

// Keeps calling the current step while it advances state_. Example: an offer followed by a
// loopback CONNECT in one buffer. Start moves to kRequest and returns kMore, and since the state
// changed the loop goes on. Request then returns kConnect, which Feed returns. In kConnecting and
// kDone nothing is consumed.
SocksHandshake::Next SocksHandshake::Feed(std::vector<uint8_t>* in, std::vector<uint8_t>* out) {
  for (;;) {
    Next next = Next::kMore;
    const State before = state_;
    switch (state_) {
      case State::kStart: next = Start(in, out); break;
      case State::kAuth: next = Auth(in, out); break;
      case State::kRequest: next = Request(in, out); break;
      case State::kUserId: next = UserId(in, out); break;
      case State::kConnecting:
      case State::kDone: return Next::kMore;
    }
    // Steps run on as long as the client has sent ahead.
    if (next != Next::kMore || state_ == before) return next;
  }
}

SocksHandshake::Next SocksHandshake::Start(std::vector<uint8_t>* in, std::vector<uint8_t>* out) {
  if (in->empty()) return Next::kMore;
  const uint8_t v = (*in)[0];
  // The first byte alone decides the protocol. A version other than 4 or 5, or one excluded by
  // options_.version (0 allows both), closes with nothing written to out.
  if ((v != 4 && v != 5) || (options_.version != 0 && v != options_.version)) {
    Note("version " + std::to_string(v) + " is not spoken here: closing");
    return Next::kClose;
  }
  version_ = v;
  if (v == 4) {
    // VN CD DSTPORT(2) DSTIP(4), then the user id up to a zero byte.
    if (in->size() < 8) return Next::kMore;
    // Example: 4 1 0x1F 0x90 127 0 0 1 gives command 1, port 0x1F90 = 8080 and address 0x7F000001;
    // UserId checks them once the user id ends.
    command_ = (*in)[1];
    port_ = static_cast<uint16_t>((*in)[2] << 8 | (*in)[3]);
    address_ = uint32_t((*in)[4]) << 24 | uint32_t((*in)[5]) << 16 | uint32_t((*in)[6]) << 8 | (*in)[7];
    Take(in, 8);
    state_ = State::kUserId;
    return Next::kMore;
  }
  // VER NMETHODS METHODS...
  if (in->size() < 2 || in->size() < 2u + (*in)[1]) return Next::kMore;
  const size_t count = (*in)[1];
  bool offersNone = false, offersUserPass = false;
  std::string offered;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t m = (*in)[2 + i];
    offersNone |= m == 0;
    offersUserPass |= m == 2;
    offered += (offered.empty() ? "" : ",") + std::to_string(m);
  }
  Take(in, 2 + count);
  int method;
  // A forced --method-reply value wins. Otherwise 0 is chosen only for auth none when 0 was
  // offered, and 2 only for user/password when 2 was offered; any other case gets 0xFF.
  if (options_.methodReply >= 0) {
    method = options_.methodReply;
  } else if (options_.auth == Auth::kNone) {
    method = offersNone ? 0 : 0xFF;
  } else {
    method = offersUserPass ? 2 : 0xFF;
  }
  // The version byte comes from options_.replyVersion, so a wrong version goes out while the state
  // still advances as if it were right.
  out->push_back(static_cast<uint8_t>(options_.replyVersion));
  out->push_back(static_cast<uint8_t>(method));
  Note("socks5 methods offered [" + offered + "], answered version " + std::to_string(options_.replyVersion) +
       " method " + std::to_string(method));
  if (method == 0) {
    state_ = State::kRequest;
    return Next::kMore;
  }
  if (method == 2) {
    state_ = State::kAuth;
    return Next::kMore;
  }
  return Next::kClose;  // 0xFF: no acceptable method; anything else we cannot follow
}

SocksHandshake::Next SocksHandshake::Auth(std::vector<uint8_t>* in, std::vector<uint8_t>* out) {
  // VER(1) ULEN UNAME PLEN PASSWD (RFC 1929).
  if (in->size() < 2) return Next::kMore;
  // Each length byte is waited for before anything past it is read. With ULEN 1 and PLEN 2 the
  // message is 3 + 1 + 2 = 6 bytes.
  const size_t ulen = (*in)[1];
  if (in->size() < 3 + ulen) return Next::kMore;
  const size_t plen = (*in)[2 + ulen];
  if (in->size() < 3 + ulen + plen) return Next::kMore;
  // A wrong subnegotiation version is judged only after the message is consumed, so it still gets
  // failure status 1 rather than a silent close.
  const bool versionOk = (*in)[0] == 1;
  const std::string user(in->begin() + 2, in->begin() + 2 + static_cast<long>(ulen));
  const std::string password(in->begin() + 3 + static_cast<long>(ulen),
                             in->begin() + 3 + static_cast<long>(ulen + plen));
  Take(in, 3 + ulen + plen);
  const bool ok =
      versionOk && !options_.rejectCredentials && user == options_.user && password == options_.password;
  out->push_back(1);
  out->push_back(ok ? 0 : 1);
  // The password itself never reaches the log.
  Note("user name/password for \"" + user + "\" " + (ok ? "accepted" : "refused"));
  if (!ok) return Next::kClose;
  state_ = State::kRequest;
  return Next::kMore;
}

SocksHandshake::Next SocksHandshake::Request(std::vector<uint8_t>* in, std::vector<uint8_t>* out) {
  // VER CMD RSV ATYP DST.ADDR DST.PORT
  if (in->size() < 5) return Next::kMore;
  const uint8_t type = (*in)[3];
  size_t addressLength;
  if (type == 1) {
    addressLength = 4;
  } else if (type == 3) {
    addressLength = 1 + (*in)[4];
  } else if (type == 4) {
    addressLength = 16;
  } else {
    // With an unknown address type the message's end cannot be found, so all buffered input is
    // discarded before refusing with reply 8.
    Take(in, in->size());
    return Refuse5(kAddressTypeNotSupported, "address type " + std::to_string(type), out);
  }
  // Type 1 needs 4 + 4 + 2 = 10 bytes; type 3 with "localhost" needs 4 + 1 + 9 + 2 = 16.
  const size_t total = 4 + addressLength + 2;
  if (in->size() < total) return Next::kMore;
  const uint8_t version = (*in)[0];
  command_ = (*in)[1];
  port_ = static_cast<uint16_t>((*in)[total - 2] << 8 | (*in)[total - 1]);
  std::string name;
  if (type == 1) {
    address_ = uint32_t((*in)[4]) << 24 | uint32_t((*in)[5]) << 16 | uint32_t((*in)[6]) << 8 | (*in)[7];
  } else if (type == 3) {
    name.assign(in->begin() + 5, in->begin() + 5 + (*in)[4]);
  }
  // Consumed before any check, so each refusal below answers a whole request and leaves bytes sent
  // ahead in place.
  Take(in, total);
  // Checks run in this order: version, command, IPv6, name, loopback, then the forced reply code.
  // The first failure picks the reply code.
  if (version != 5) return Refuse5(kGeneralFailure, "request of version " + std::to_string(version), out);
  if (command_ != 1) return Refuse5(kCommandNotSupported, "command " + std::to_string(command_), out);
  if (type == 4) return Refuse5(kAddressTypeNotSupported, "IPv6 destination", out);
  if (type == 3) {
    // No name lookups: the only name served is localhost, and a dotted loopback text.
    if (Lower(name) == "localhost") {
      address_ = 0x7F000001u;
    } else if (!posixnet::ParseDotted(name, &address_)) {
      return Refuse5(kNotAllowed, "destination name \"" + name + "\" (only localhost is served)", out);
    }
  }
  if (!posixnet::IsLoopback(address_)) {
    return Refuse5(kNotAllowed, Endpoint(address_, port_) + " is not a loopback address", out);
  }
  if (options_.connectReply != 0) {
    return Refuse5(static_cast<uint8_t>(options_.connectReply), "told to (--connect-reply)", out);
  }
  Note("socks5 connect " + Endpoint(address_, port_) + (name.empty() ? "" : " (" + name + ")"));
  state_ = State::kConnecting;
  return Next::kConnect;
}

SocksHandshake::Next SocksHandshake::UserId(std::vector<uint8_t>* in, std::vector<uint8_t>* out) {
  size_t end = 0;
  while (end < in->size() && (*in)[end] != 0) ++end;
  if (end == in->size()) {
    // With no terminator yet, more than kMaxUserId buffered bytes refuses instead of waiting; for
    // example, 256 nonzero bytes get reply 91.
    if (in->size() > kMaxUserId) return Refuse4("user id too long", out);
    return Next::kMore;
  }
  Take(in, end + 1);
  if (command_ != 1) return Refuse4("command " + std::to_string(command_), out);
  if (!posixnet::IsLoopback(address_)) return Refuse4(Endpoint(address_, port_) + " is not a loopback address", out);
  if (options_.refuse) return Refuse4("told to (--refuse)", out);
  Note("socks4 connect " + Endpoint(address_, port_));
  state_ = State::kConnecting;
  return Next::kConnect;
}

SocksHandshake::Next SocksHandshake::ConnectDone(int error, uint32_t boundAddress, uint16_t boundPort,
                                                  std::vector<uint8_t>* out) {
  if (error == 0) {
    if (version_ == 4) {
      Reply4(90, out);
    } else {
      // The SOCKS5 reply carries the proxy's bound end, while Reply4 echoes the requested
      // destination.
      Reply5(0, boundAddress, boundPort, out);
    }
    out->insert(out->end(), options_.greeting.begin(), options_.greeting.end());
    Note("connected to " + Endpoint(address_, port_) +
         (options_.greeting.empty() ? "" : ", greeting of " + std::to_string(options_.greeting.size()) + " bytes"));
    state_ = State::kDone;
    return Next::kRelay;
  }
  const std::string why = "connect to " + Endpoint(address_, port_) + " failed (errno " + std::to_string(error) + ")";
  if (version_ == 4) return Refuse4(why, out);
  // Maps errno to SOCKS5 codes: ECONNREFUSED gives 5, ENETUNREACH 3, EHOSTUNREACH 4 and anything
  // else 1.
  const uint8_t code = error == ECONNREFUSED    ? kConnectionRefused
                       : error == ENETUNREACH   ? kNetworkUnreachable
                       : error == EHOSTUNREACH  ? kHostUnreachable
                                                : kGeneralFailure;
  return Refuse5(code, why, out);
}

SocksHandshake::Next SocksHandshake::Refuse5(uint8_t code, const std::string& why, std::vector<uint8_t>* out) {
  Reply5(code, 0, 0, out);
  Note("socks5 refused with reply " + std::to_string(code) + ": " + why);
  state_ = State::kDone;
  return Next::kClose;
}

SocksHandshake::Next SocksHandshake::Refuse4(const std::string& why, std::vector<uint8_t>* out) {
  Reply4(91, out);
  Note("socks4 refused with reply 91: " + why);
  state_ = State::kDone;
  return Next::kClose;
}

// Always address type 1, so the reply is 10 bytes in network byte order. For example, 0x7F000009
// and 5555 give 127 0 0 9 0x15 0xB3.
void SocksHandshake::Reply5(uint8_t code, uint32_t address, uint16_t port, std::vector<uint8_t>* out) const {
  const uint8_t reply[10] = {5,
                             code,
                             0,
                             1,
                             static_cast<uint8_t>(address >> 24),
                             static_cast<uint8_t>(address >> 16),
                             static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address),
                             static_cast<uint8_t>(port >> 8),
                             static_cast<uint8_t>(port)};
  out->insert(out->end(), reply, reply + sizeof reply);
}

void SocksHandshake::Reply4(uint8_t code, std::vector<uint8_t>* out) const {
  // VN 0, CD, and the requested port and address (ignored by clients).
  const uint8_t reply[8] = {0,
                            code,
                            static_cast<uint8_t>(port_ >> 8),
                            static_cast<uint8_t>(port_),
                            static_cast<uint8_t>(address_ >> 24),
                            static_cast<uint8_t>(address_ >> 16),
                            static_cast<uint8_t>(address_ >> 8),
                            static_cast<uint8_t>(address_)};
  out->insert(out->end(), reply, reply + sizeof reply);
}

}  // namespace socks
