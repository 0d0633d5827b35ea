/*
 * Turns what Windows reports about this computer into the identity record: an adapter address
 * chosen from the adapter list, a disk serial taken from SMART identify data, a packed Windows
 * version and the host's IPv4 address. SmartDrive picks the drive from the version answer.
 * SmartEnableInput and SmartIdentifyInput build the command inputs for that drive.
 * SerialFromIdentify and DiskText reduce the identify answer to text. ComposeIdentity joins the
 * adapter and disk texts and formats the address.
 */
#include "MachineIdentity.h"

#include <cstdio>

namespace accounts {

const char kNoAdapterText[] = "000000000000";

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    // High nibble first, uppercase digits: byte 0x0A gives "0A".
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

// A case-insensitive substring test, so "PPP Adapter" and "ppp" both count as dial-up.
bool IsDialUp(const std::string& description) {
  std::string lower = description;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("ppp") != std::string::npos;
}

SmartInput SmartInputFor(int drive, uint32_t bufferSize, uint8_t features, uint8_t cylinderLow,
                         uint8_t cylinderHigh, uint8_t command) {
  SmartInput in{};
  in[0] = static_cast<uint8_t>(bufferSize);
  in[1] = static_cast<uint8_t>(bufferSize >> 8);
  in[2] = static_cast<uint8_t>(bufferSize >> 16);
  in[3] = static_cast<uint8_t>(bufferSize >> 24);
  in[4] = features;
  in[5] = 1;  // sector count
  in[6] = 1;  // sector number
  in[7] = cylinderLow;
  in[8] = cylinderHigh;
  // Bit 4 is set only for an odd drive: drive 1 gives 0xB0, drive 2 gives 0xA0. Byte 11 stays zero
  // as the reserved register.
  in[9] = static_cast<uint8_t>(0xA0 | ((drive & 1) << 4));
  in[10] = command;
  in[12] = static_cast<uint8_t>(drive);
  return in;
}

}  // namespace

std::string AdapterText(const std::vector<AdapterEntry>* adapters) {
  std::string text = kNoAdapterText;
  if (!adapters) return text;
  for (const AdapterEntry& a : *adapters) {
    // Each entry overwrites text before the test, so when every adapter is dial-up the last one's
    // address remains.
    text = Hex(a.address);
    if (!IsDialUp(a.description)) break;
  }
  return text;
}

int SmartDrive(const uint8_t* versionAnswer, size_t size, bool* atapi) {
  *atapi = false;
  if (size < 24) return -1;
  const uint8_t map = versionAnswer[3];
  for (int d = 0; d < 4; ++d) {
    if (map & (1u << d)) {
      *atapi = (map & (1u << (d + 4))) != 0;
      return d;
    }
  }
  return -1;
}

SmartInput SmartEnableInput(int drive) { return SmartInputFor(drive, 0, 0xD8, 0x4F, 0xC2, 0xB0); }

SmartInput SmartIdentifyInput(int drive, bool atapi) {
  return SmartInputFor(drive, kIdentifySize, 0, 0, 0, atapi ? 0xA1 : 0xEC);
}

std::string SerialFromIdentify(const uint8_t* identify, size_t size) {
  std::string serial;
  if (size < 40) return serial;
  for (size_t i = 20; i < 40; i += 2) {
    // Each 16-bit word holds its two characters swapped, so the second byte of a pair comes first;
    // a zero byte ends the serial, even mid-word.
    for (const uint8_t b : {identify[i + 1], identify[i]}) {
      if (b == 0) return serial;
      serial.push_back(static_cast<char>(b));
    }
  }
  return serial;
}

std::string DiskText(const std::string& serial) {
  std::string text;
  // Walking backward reverses the serial and keeps only printable non-space characters: "AB 12"
  // gives "21BA". Because it stops at 15 characters, those nearest the end are kept.
  for (size_t i = serial.size(); i-- > 0 && text.size() < 15;) {
    const auto c = static_cast<uint8_t>(serial[i]);
    if (c >= 33 && c <= 126) text.push_back(static_cast<char>(c));
  }
  return text;
}

uint32_t PackWindowsVersion(uint32_t platformId, uint32_t major, uint32_t minor) {
  // For example, platform 2, major 5 and minor 1 give 0x00050102.
  return (major << 16) | ((minor & 0xFF) << 8) | (platformId & 0xFF);
}

MachineIdentity ComposeIdentity(const std::string& adapterText, const std::string& diskText, const uint8_t* address,
                                uint32_t windowsVersion) {
  MachineIdentity id;
  id.machineCode = adapterText + diskText;
  const uint8_t none[4] = {0, 0, 0, 0};
  const uint8_t* b = address ? address : none;
  // The four bytes as stored; on the little-endian targets the first is the lowest.
  id.address = b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  id.addressText = text;
  id.windowsVersion = windowsVersion;
  return id;
}

}  // namespace accounts
