// A body that travels both ways with the same fields (chat, invitations, speed reports,
// automatic matching) is written once and given a direction twice.
#pragma once

#include "Fields.h"

namespace net {

// Body supplies kCode, kName and Fields; the record adds the one direction a type has.
// Handlers may take the body type, which both directed records are.
template <typename Body, Direction D>
struct Directed : Body {
  static constexpr Direction kDirection = D;
};

}  // namespace net
