/*
 * Runs the SOCKS client handshake through a proxy. Start writes the first request, then OnData
 * reads each reply from the receive buffer, consumes it and appends the next request to out. step_
 * records the reply awaited: 1 for the greeting or SOCKS4 grant, 2 for authentication, 3 for the
 * connect. Each failure returns through Fail with a code.
 */
#include "Proxy.h"

namespace net {

const char kConnectCaption[] = "提示";

const char* ConnectFailureText(int result) {
  return result == 1 ? "代理服务错误,无法建立连接!" : "连接服务器失败!";
}

bool ParseDottedIPv4(const std::string& text, uint32_t* address) {
  uint32_t value = 0;
  int parts = 0;
  size_t i = 0;
  while (parts < 4) {
    // Each part must begin with a digit, which rejects empty parts such as "1..2.3".
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    uint32_t part = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      part = part * 10 + static_cast<uint32_t>(text[i] - '0');
      if (digits >= 3 || part > 255) return false;
    }
    value = value << 8 | part;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  if (i != text.size()) return false;
  *address = value;
  return true;
}

ProxyHandshake::State ProxyHandshake::Start(std::vector<uint8_t>* out) {
  step_ = 0;
  if (Socks4()) {
    uint32_t address;
    if (!ParseDottedIPv4(host_, &address)) return Fail(kProxyNotDotted);
    // SOCKS4 connect: version 4, command 1, port and address in network byte order, then an empty
    // user id ended by 0.
    const uint8_t request[9] = {4,
                                1,
                                static_cast<uint8_t>(port_ >> 8),
                                static_cast<uint8_t>(port_),
                                static_cast<uint8_t>(address >> 24),
                                static_cast<uint8_t>(address >> 16),
                                static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address),
                                0};
    out->insert(out->end(), request, request + 9);
  } else {
    // Version 5 offering no authentication and user name/password.
    const uint8_t greeting[4] = {5, 2, 0, 2};
    out->insert(out->end(), greeting, greeting + 4);
  }
  step_ = 1;
  return State::kPending;
}

void ProxyHandshake::ConnectRequest(std::vector<uint8_t>* out) {
  const uint8_t head[3] = {5, 1, 0};
  out->insert(out->end(), head, head + 3);
  uint32_t address;
  if (ParseDottedIPv4(host_, &address)) {
    out->push_back(1);
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(address >> shift));
  } else {
    // The domain form carries a one-byte length, so a longer host name is cut to 255 bytes.
    const size_t n = host_.size() < 255 ? host_.size() : 255;
    out->push_back(3);
    out->push_back(static_cast<uint8_t>(n));
    out->insert(out->end(), host_.begin(), host_.begin() + static_cast<long>(n));
  }
  out->push_back(static_cast<uint8_t>(port_ >> 8));
  out->push_back(static_cast<uint8_t>(port_));
  step_ = 3;
}

ProxyHandshake::State ProxyHandshake::OnData(ReceiveBuffer* buffer, std::vector<uint8_t>* out) {
  const uint8_t* reply = buffer->Pending();
  const size_t have = buffer->PendingLength();
  if (Socks4()) {
    // The SOCKS4 reply is eight bytes; until all have arrived, or once the handshake has ended,
    // nothing is consumed.
    if (step_ != 1 || have < 8) return State::kPending;
    const uint8_t reply1 = reply[1];
    const bool granted = reply1 == 90;
    buffer->Consume(8);
    if (!granted) return Fail(kProxySocks4Refused, reply1);
    step_ = 0;
    return State::kDone;
  }
  switch (step_) {
    case 1: {
      if (have < 2) return State::kPending;
      const uint8_t version = reply[0], method = reply[1];
      buffer->Consume(2);
      if (version != 5) return Fail(kProxyBadVersion, version);
      if (method == 0) {
        ConnectRequest(out);
      } else if (method == 2) {
        // Username/password subnegotiation version 1 uses one-byte lengths, so each field is cut
        // to 255 bytes.
        const size_t u = settings_.user.size() < 255 ? settings_.user.size() : 255;
        const size_t p = settings_.password.size() < 255 ? settings_.password.size() : 255;
        out->push_back(1);
        out->push_back(static_cast<uint8_t>(u));
        out->insert(out->end(), settings_.user.begin(), settings_.user.begin() + static_cast<long>(u));
        out->push_back(static_cast<uint8_t>(p));
        out->insert(out->end(), settings_.password.begin(), settings_.password.begin() + static_cast<long>(p));
        step_ = 2;
      } else {
        return Fail(kProxyNoMethod, method);
      }
      return State::kPending;
    }
    case 2: {
      if (have < 2) return State::kPending;
      const uint8_t status = reply[1];
      buffer->Consume(2);
      if (status != 0) return Fail(kProxyNoMethod, status);
      ConnectRequest(out);
      return State::kPending;
    }
    case 3: {
      if (have < 10) return State::kPending;
      // Moved past 3 first, so after a refused connect any further data falls to the default case
      // and is left alone.
      step_ = 5;
      const uint8_t code = reply[1];
      buffer->Consume(10);
      // Codes 1 to 8 map to kProxyReplyBase + code, so 5 gives kProxyReplyBase + 5; higher codes
      // give kProxyOtherReply.
      if (code != 0) return Fail(code <= 8 ? kProxyReplyBase + code : kProxyOtherReply, code);
      step_ = 0;
      return State::kDone;
    }
    default:
      return State::kPending;
  }
}

}  // namespace net
