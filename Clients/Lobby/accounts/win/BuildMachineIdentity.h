// Gathers the machine identity from Windows: the adapter list, the first disk's SMART
// identify data, the host name's address and the Windows version. It never fails; each
// part that cannot be obtained keeps its default. Built fresh for every request.
#pragma once

#include "MachineIdentity.h"

namespace accounts {

MachineIdentity BuildMachineIdentity();

}  // namespace accounts
