// The description of this computer sent with the login, registration and machine-lock
// requests. The rules that turn what Windows reports into the record are here, portable;
// win/BuildMachineIdentity.h asks Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace accounts {

struct MachineIdentity {
  std::string machineCode;     // adapter text + disk text, at most 12 + 15 characters
  uint32_t address = 0;        // first IPv4 address of the host name, as stored (network order)
  std::string addressText;     // "%d.%d.%d.%d", first stored byte first
  uint32_t windowsVersion = 0; // PackWindowsVersion
};

// One entry of the adapter list, in the order Windows gives.
struct AdapterEntry {
  std::vector<uint8_t> address;  // as many bytes as the adapter reports
  std::string description;
};

extern const char kNoAdapterText[];  // "000000000000"

// Null list (none obtained): kNoAdapterText. Otherwise the address ("%02X" per byte) of
// the first adapter whose description, lowercased, has no "ppp"; of the last one when all
// are dial-up adapters; kNoAdapterText for an empty list.
std::string AdapterText(const std::vector<AdapterEntry>* adapters);

// From the 24-byte SMART version answer: the first drive d of 0..3 whose bit is set in the
// IDE device map (byte 3), and whether bit d + 4 marks it as ATAPI. -1 when none is.
int SmartDrive(const uint8_t* versionAnswer, size_t size, bool* atapi);

// The 32 input bytes of a SMART command to drive d: buffer size, the eight IDE registers
// (features, sector count 1, sector number 1, cylinder low, cylinder high, drive/head 0xA0
// or 0xB0 for an odd drive, command, reserved), the drive number, then zeros.
using SmartInput = std::array<uint8_t, 32>;
SmartInput SmartEnableInput(int drive);               // 0xB0 with features 0xD8, 0x4F/0xC2
SmartInput SmartIdentifyInput(int drive, bool atapi);  // 0xEC, or 0xA1 for ATAPI; 512 bytes

constexpr size_t kSmartOutputHeader = 16;   // bytes before the data in an answer
constexpr size_t kIdentifySize = 512;

// The serial number in identify data: bytes 20..39 with each word's two bytes swapped, up
// to the first zero byte. Empty when the data is shorter than 40 bytes.
std::string SerialFromIdentify(const uint8_t* identify, size_t size);

// The serial walked from its end: characters 33..126 kept, at most 15.
std::string DiskText(const std::string& serial);

// Platform identifier in the lowest byte, minor version in the next, major in the upper 16 bits.
uint32_t PackWindowsVersion(uint32_t platformId, uint32_t major, uint32_t minor);

// The record from its parts; address holds the four bytes as the name lookup stored them,
// or null when the host name did not resolve (address 0).
MachineIdentity ComposeIdentity(const std::string& adapterText, const std::string& diskText,
                                const uint8_t* address, uint32_t windowsVersion);

}  // namespace accounts
