// The postal details a tournament sign-up remembers: qorvix.ini, section "Set", keys
// REAL_TEL (telephone) and REAL_ADDR (postal address).
#pragma once

#include <cstddef>
#include <string>

#include "ProfileStore.h"

namespace settings {

// Read cut between GBK characters to at most maxTelephone and maxAddress bytes; empty
// when absent.
void ReadPostalDetails(const ProfileStore& qorvixIni, size_t maxTelephone, size_t maxAddress, std::string* telephone,
                       std::string* address);
// Both written as given; false when either could not be.
bool WritePostalDetails(ProfileStore& qorvixIni, const std::string& telephone, const std::string& address);

}  // namespace settings
