/*
 * Reads and writes the telephone and address keys of qorvix.ini's Set section.
 */
#include "PostalDetails.h"

namespace settings {

// Capacity is max + 1 because Read keeps at most capacity - 1 bytes.
void ReadPostalDetails(const ProfileStore& qorvixIni, size_t maxTelephone, size_t maxAddress, std::string* telephone,
                       std::string* address) {
  *telephone = qorvixIni.Read("Set", "REAL_TEL", "", maxTelephone + 1);
  *address = qorvixIni.Read("Set", "REAL_ADDR", "", maxAddress + 1);
}

bool WritePostalDetails(ProfileStore& qorvixIni, const std::string& telephone, const std::string& address) {
  const bool telephoneWritten = qorvixIni.Write("Set", "REAL_TEL", telephone);
  // The address is written even when the telephone write failed.
  return qorvixIni.Write("Set", "REAL_ADDR", address) && telephoneWritten;
}

}  // namespace settings
