/*
 * Reads the adapter list, the Windows version, the host address and the first disk's serial. Each
 * reader reports a failed call as false or an empty value. The results go to the shared helpers,
 * which choose text forms and defaults. The version is read before the disk because its platform
 * picks the device the SMART queries use.
 */
#include "BuildMachineIdentity.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

namespace accounts {

namespace {

// GetAdaptersInfo into 640 bytes, and once more into the size Windows asks for when that
// is too small (error 111). Null when no list is obtained.
bool ReadAdapters(std::vector<AdapterEntry>* adapters) {
  ULONG size = 640;
  std::vector<uint64_t> buffer((size + 7) / 8);  // 8-byte aligned for the records
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  DWORD result = GetAdaptersInfo(first, &size);
  // On ERROR_BUFFER_OVERFLOW, Windows has written the needed byte count into size. The buffer is
  // regrown to that size in 8-byte units and the call is made once more.
  if (result == ERROR_BUFFER_OVERFLOW) {
    buffer.assign((size + 7) / 8, 0);
    first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    result = GetAdaptersInfo(first, &size);
  }
  if (result != ERROR_SUCCESS) return false;
  for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) {
    AdapterEntry e;
    // Clamping the reported length keeps assign inside the Address array.
    const UINT n = a->AddressLength < MAX_ADAPTER_ADDRESS_LENGTH ? a->AddressLength : MAX_ADAPTER_ADDRESS_LENGTH;
    e.address.assign(a->Address, a->Address + n);
    // strnlen stops at the array's end, so a description without a terminator is cut there.
    e.description.assign(a->Description, strnlen(a->Description, sizeof a->Description));
    adapters->push_back(std::move(e));
  }
  return true;
}

// The first disk's serial through SMART; empty when any step fails.
std::string ReadDiskSerial(DWORD platformId) {
  // 9x-family Windows reaches SMART through the SMARTVSD driver, and NT-family Windows through the
  // first physical drive.
  const char* device = platformId == VER_PLATFORM_WIN32_WINDOWS ? "\\\\.\\SMARTVSD" : "\\\\.\\PhysicalDrive0";
  const HANDLE disk = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (disk == INVALID_HANDLE_VALUE) return {};
  std::string serial;
  uint8_t version[24] = {};
  DWORD got = 0;
  bool atapi = false;
  int drive = -1;
  if (DeviceIoControl(disk, SMART_GET_VERSION, nullptr, 0, version, sizeof version, &got, nullptr)) {
    // got is the byte count actually returned, so SmartDrive can refuse a short answer.
    drive = SmartDrive(version, got, &atapi);
  }
  bool ready = drive >= 0;
  // Only a non-ATAPI drive gets the enable command; an ATAPI drive goes straight to identify.
  if (ready && !atapi) {
    SmartInput in = SmartEnableInput(drive);
    uint8_t out[16] = {};
    ready = DeviceIoControl(disk, SMART_SEND_DRIVE_COMMAND, in.data(), in.size(), out, sizeof out, &got, nullptr);
  }
  if (ready) {
    SmartInput in = SmartIdentifyInput(drive, atapi);
    std::vector<uint8_t> out(kSmartOutputHeader + kIdentifySize);
    if (DeviceIoControl(disk, SMART_RCV_DRIVE_DATA, in.data(), in.size(), out.data(), static_cast<DWORD>(out.size()),
                        &got, nullptr) &&
        got > kSmartOutputHeader) {
      serial = SerialFromIdentify(out.data() + kSmartOutputHeader, got - kSmartOutputHeader);
    }
  }
  CloseHandle(disk);
  return serial;
}

// The host name's first IPv4 address, as stored by the lookup.
bool ReadHostAddress(uint8_t address[4]) {
  WSADATA wsa;
  // gethostname and gethostbyname need Winsock started, and a successful start is always paired
  // with the WSACleanup below.
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  bool found = false;
  char name[100] = {};
  if (gethostname(name, sizeof name) == 0) {
    // Forces a terminator in case the name filled the buffer.
    name[sizeof name - 1] = '\0';
    const hostent* host = gethostbyname(name);
    if (host && host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list && host->h_addr_list[0]) {
      std::memcpy(address, host->h_addr_list[0], 4);
      found = true;
    }
  }
  WSACleanup();
  return found;
}

}  // namespace

MachineIdentity BuildMachineIdentity() {
  std::vector<AdapterEntry> adapters;
  const bool listed = ReadAdapters(&adapters);

  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  uint32_t packed = 0;
  // If GetVersionExA fails, the NT device path is used and the packed version stays 0.
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  if (GetVersionExA(&version)) {
    platformId = version.dwPlatformId;
    packed = PackWindowsVersion(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
  }

  uint8_t address[4];
  const bool resolved = ReadHostAddress(address);
  return ComposeIdentity(AdapterText(listed ? &adapters : nullptr), DiskText(ReadDiskSerial(platformId)),
                         resolved ? address : nullptr, packed);
}

}  // namespace accounts
