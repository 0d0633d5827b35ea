/*
 * Runs the handler registered for the packet's code; other codes get nothing more.
 */
#include "Role.h"

namespace devserver {

void HandlerRole::OnPacket(Connection& connection, const net::Packet& packet) {
  const auto it = handlers_.find(packet.Code());
  if (it != handlers_.end()) it->second(connection, packet);
}

}  // namespace devserver
