// The machine identity's rules on fixture adapter lists, identify blocks and versions.
#include <gtest/gtest.h>

#include "MachineIdentity.h"

namespace accounts {
namespace {

// Only the byte values reach AdapterText, which prints upper-case hex whatever the case of the
// source digits.
const std::vector<uint8_t> kEthernet = {0x00, 0x1A, 0x2b, 0x3C, 0x4d, 0x5E};
const std::vector<uint8_t> kModem = {0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

// The first adapter whose description lacks "PPP" in any letter case wins, and "PPPoE" counts as
// dial-up. When all are dial-up, the last is used. Every address byte is printed (8 bytes give 16
// digits), and an empty or null list gives twelve zeros.
TEST(AdapterText, PicksTheFirstAdapterThatIsNotDialUp) {
  const struct {
    const char* name;
    std::vector<AdapterEntry> adapters;
    const char* text;
  } cases[] = {
      {"only a dial-up adapter", {{kModem, "WAN (PPP/SLIP) Interface"}}, "444553540000"},
      {"dial-up first", {{kModem, "ppp adapter"}, {kEthernet, "Intel(R) PRO/1000"}}, "001A2B3C4D5E"},
      {"ethernet first", {{kEthernet, "Realtek PCIe GBE"}, {kModem, "PPP"}}, "001A2B3C4D5E"},
      {"all dial-up: the last", {{kEthernet, "PPPoE"}, {kModem, "pPp"}}, "444553540000"},
      {"an 8-byte address", {{{1, 2, 3, 4, 5, 6, 7, 8}, "FireWire"}}, "0102030405060708"},
      {"an empty list", {}, "000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(AdapterText(&c.adapters), c.text) << c.name;
  EXPECT_EQ(AdapterText(nullptr), "000000000000");
}

// A 512-byte identify block whose serial field (bytes 20..39) reads as serial, padded with
// spaces as drives do, each word's bytes stored swapped.
std::vector<uint8_t> IdentifyWith(const std::string& serial, char pad = ' ') {
  // The 0xEE filler makes any read outside bytes 20..39 visible in the result.
  std::vector<uint8_t> block(kIdentifySize, 0xEE);
  std::string field = serial;
  field.resize(20, pad);
  // Each 16-bit word holds its second character first, so character i+1 goes into the lower byte.
  for (size_t i = 0; i < 20; i += 2) {
    block[20 + i] = static_cast<uint8_t>(field[i + 1]);
    block[20 + i + 1] = static_cast<uint8_t>(field[i]);
  }
  return block;
}

// SerialFromIdentify swaps the bytes back, keeps spaces, and stops at the first zero byte, even
// inside a word. DiskText reverses the serial and drops spaces, control bytes and bytes from 0x7F
// up. It then keeps at most 15 characters, so 20 letters give 15, while the cleaning case loses
// nothing to its 12 padding spaces.
TEST(DiskText, SerialReversedAndCleaned) {
  const struct {
    const char* name;
    std::vector<uint8_t> identify;
    std::string serial;
    const char* disk;
  } cases[] = {
      {"leading padding", IdentifyWith("      WD-WCAV1234567"), "      WD-WCAV1234567", "7654321VACW-DW"},
      {"20 visible characters", IdentifyWith("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOPQRST", "TSRQPONMLKJIHGF"},
      {"a zero byte ends it", IdentifyWith(std::string("AB\0CD", 5)), "AB", "BA"},
      {"a zero in the second byte of a word", IdentifyWith(std::string("ABC\0", 4)), "ABC", "CBA"},
      {"control and high bytes dropped", IdentifyWith("A\x01\x7f\xb0\xa1Z~!"),
       std::string("A\x01\x7f\xb0\xa1Z~!") + std::string(12, ' '), "!~ZA"},
      {"all spaces", IdentifyWith(""), std::string(20, ' '), ""},
  };
  for (const auto& c : cases) {
    const std::string serial = SerialFromIdentify(c.identify.data(), c.identify.size());
    EXPECT_EQ(serial, c.serial) << c.name;
    EXPECT_EQ(DiskText(serial), c.disk) << c.name;
  }
  // Thirty-nine bytes end before the serial field does, so the serial is empty.
  const std::vector<uint8_t> shortBlock(39, 'A');
  EXPECT_EQ(SerialFromIdentify(shortBlock.data(), shortBlock.size()), "");
}

// Byte 3 is the device map. The lowest set bit of its low nibble picks the drive (0x0C gives 2),
// and the high-nibble bit for that same drive marks ATAPI, so 0x16 is drive 1 but not ATAPI. atapi
// starts true to show it is written false.
TEST(Smart, DriveFromTheDeviceMap) {
  const struct {
    uint8_t map;
    int drive;
    bool atapi;
  } cases[] = {{0x01, 0, false}, {0x22, 1, true}, {0x12, 1, false}, {0x0C, 2, false}, {0x88, 3, true},
               {0x00, -1, false}, {0x10, -1, false}, {0x16, 1, false}};
  for (const auto& c : cases) {
    uint8_t answer[24] = {1, 1, 0, c.map};
    bool atapi = true;
    EXPECT_EQ(SmartDrive(answer, sizeof answer, &atapi), c.drive) << int(c.map);
    EXPECT_EQ(atapi, c.atapi) << int(c.map);
  }
  // An answer one byte short of 24 is refused even with a valid map.
  uint8_t small[23] = {0, 0, 0, 1};
  bool atapi;
  EXPECT_EQ(SmartDrive(small, sizeof small, &atapi), -1);
}

TEST(Smart, CommandInputs) {
  const SmartInput enable = SmartEnableInput(1);
  const SmartInput expectEnable = {0, 0, 0, 0, 0xD8, 1, 1, 0x4F, 0xC2, 0xB0, 0xB0, 0, 1};
  EXPECT_EQ(enable, expectEnable);
  const SmartInput identify = SmartIdentifyInput(0, false);
  const SmartInput expectIdentify = {0, 2, 0, 0, 0, 1, 1, 0, 0, 0xA0, 0xEC, 0, 0};
  EXPECT_EQ(identify, expectIdentify);
  const SmartInput atapi = SmartIdentifyInput(3, true);
  EXPECT_EQ(atapi[9], 0xB0);
  EXPECT_EQ(atapi[10], 0xA1);
  EXPECT_EQ(atapi[12], 3);
}

TEST(WindowsVersion, Packed) {
  // The platform goes in the lowest byte, the minor version next and the major third: (1, 4, 10)
  // gives 01, 0A, 04.
  EXPECT_EQ(PackWindowsVersion(2, 5, 1), 0x00050102u);
  EXPECT_EQ(PackWindowsVersion(1, 4, 10), 0x00040A01u);
  EXPECT_EQ(PackWindowsVersion(2, 10, 0), 0x000A0002u);
}

TEST(ComposeIdentity, AddressAndMachineCode) {
  const uint8_t address[4] = {192, 168, 1, 20};
  const MachineIdentity id = ComposeIdentity("001A2B3C4D5E", "7654321", address, 0x00050102);
  EXPECT_EQ(id.machineCode, "001A2B3C4D5E7654321");
  EXPECT_EQ(id.address, 0x1401A8C0u);  // as stored: the first byte lowest
  EXPECT_EQ(id.addressText, "192.168.1.20");
  EXPECT_EQ(id.windowsVersion, 0x00050102u);

  // No disk (no rights) and no resolvable host name.
  const MachineIdentity bare = ComposeIdentity(AdapterText(nullptr), DiskText(""), nullptr, 0);
  EXPECT_EQ(bare.machineCode, "000000000000");
  EXPECT_EQ(bare.address, 0u);
  EXPECT_EQ(bare.addressText, "0.0.0.0");
}

}  // namespace
}  // namespace accounts
