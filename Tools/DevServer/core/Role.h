// What a listener does with a connection once the link layer has done its part. Each
// listener has one role object, shared by all of its connections; per-connection state
// goes into Connection::State().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Connection.h"
#include "Fields.h"
#include "Frame.h"
#include "ServerOptions.h"
#include "ItemStore.h"
#include "Tickets.h"

namespace devserver {

class PacketLog;

// What roles may look at: the command line (data folder, behaviour), the log, and the
// tickets that the lobby role hands out and the game servers check.
struct RoleContext {
  const ServerOptions& options;
  PacketLog& log;
  TicketBook& tickets;
  ItemStore& items;  // the item shop, shared by the shop role and the game servers
};

class Role {
 public:
  virtual ~Role() = default;
  virtual const char* Name() const = 0;
  // A client connected; nothing has been received yet.
  virtual void OnAccept(Connection&) {}
  // The cipher runs with the selected seeds: the client sends its request next.
  virtual void OnHandshakeDone(Connection&) {}
  // Every packet that the link layer does not consume: packets before the handshake (the
  // lobby's version report comes before the version check), after it, or instead of it.
  // The packet is deciphered already and has been logged.
  virtual void OnPacket(Connection&, const net::Packet&) = 0;
  // The connection is about to go away.
  virtual void OnClose(Connection&) {}
  // When OnTimer wants to run next (the server's monotonic milliseconds), or -1.
  virtual int64_t NextWake() const { return -1; }
  // Runs what is due at now: events of the role's own, not of one connection.
  virtual void OnTimer(int64_t) {}
};

// A role that dispatches packets to handlers by code. Codes without a handler are only
// logged (the packet line already is); a body that does not decode is logged and dropped,
// and the connection stays up.
class HandlerRole : public Role {
 public:
  using RawHandler = std::function<void(Connection&, const net::Packet&)>;

  void OnPacket(Connection& connection, const net::Packet& packet) override;

 protected:
  // A handler for record T (T::kCode), called with the decoded body.
  template <typename T>
  void On(std::function<void(Connection&, const T&)> handler) {
    OnRaw(T::kCode, [handler](Connection& c, const net::Packet& p) {
      T record;
      if (!DecodeOrDrop(c, p, &record)) return;
      handler(c, record);
    });
  }
  void OnRaw(uint16_t code, RawHandler handler) { handlers_[code] = std::move(handler); }

  // Decodes a body into record; logs and returns false when it does not decode.
  template <typename T>
  static bool DecodeOrDrop(Connection& c, const net::Packet& p, T* record) {
    try {
      *record = net::DecodeBody<T>(p.Body(), p.BodyLength());
      return true;
    } catch (const Win32Tools::biosexception& e) {
      c.Log(std::string(T::kName) + " dropped: read error " + std::to_string(e.code()));
    } catch (const Win32Tools::agproexception& e) {
      c.Log(std::string(T::kName) + " dropped: text error " + std::to_string(e.code()));
    }
    return false;
  }

 private:
  std::map<uint16_t, RawHandler> handlers_;
};

}  // namespace devserver
