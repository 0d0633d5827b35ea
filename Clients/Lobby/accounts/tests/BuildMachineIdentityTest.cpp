// The machine identity gathered under wine64: whatever the machine offers, the record is
// complete and consistent.
#include <gtest/gtest.h>

#include <cstdio>

#include "BuildMachineIdentity.h"

namespace accounts {
namespace {

TEST(BuildMachineIdentity, GivesACompleteRecord) {
  const MachineIdentity id = BuildMachineIdentity();
  ASSERT_GE(id.machineCode.size(), 12u);
  EXPECT_LE(id.machineCode.size(), 16u + 15u);
  for (size_t i = 0; i < 12; ++i) {
    const char c = id.machineCode[i];
    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << id.machineCode;
  }
  for (char c : id.machineCode) EXPECT_TRUE(c >= 33 && c <= 126) << id.machineCode;

  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", id.address & 0xFF, (id.address >> 8) & 0xFF,
                (id.address >> 16) & 0xFF, id.address >> 24);
  EXPECT_EQ(id.addressText, text);
  EXPECT_EQ(id.windowsVersion & 0xFF, 2u);  // the NT family
  EXPECT_GE(id.windowsVersion >> 16, 5u);

  // Built fresh each time, from the same machine: the same answer.
  EXPECT_EQ(BuildMachineIdentity().machineCode, id.machineCode);
  std::printf("machine code %s, address %s, version %08X\n", id.machineCode.c_str(), id.addressText.c_str(),
              static_cast<unsigned>(id.windowsVersion));
}

}  // namespace
}  // namespace accounts
