#include "Roles.h"

#include "GameRole.h"
#include "LobbyRole.h"
#include "ShopRole.h"

namespace devserver {

namespace {

// Sends every packet back with the same code and body, so a test client can check both
// directions of the cipher with the selected seeds.
class EchoRole : public Role {
 public:
  const char* Name() const override { return "echo"; }
  void OnPacket(Connection& c, const net::Packet& p) override { c.SendRaw(p.Code(), p.Body(), p.BodyLength()); }
};

}  // namespace

std::unique_ptr<Role> MakeRole(const ListenerOption& listener, const RoleContext& context) {
  const std::string& name = listener.role;
  if (name == "lobby") return MakeLobbyRole(context);
  if (name == "game") return MakeGameRole(context, listener.gameId);
  if (name == "shop") return MakeShopRole(context);
  if (name == "echo") return std::make_unique<EchoRole>();
  return nullptr;
}

}  // namespace devserver
