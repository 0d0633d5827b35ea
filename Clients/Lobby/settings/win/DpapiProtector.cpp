/*
 * Seals and unseals passwords with the winutil DPAPI helpers in the current user's scope, passing
 * the name acc.dat when sealing.
 */
#include "DpapiProtector.h"

#include "Dpapi.h"

namespace settings {

bool DpapiProtector::Protect(const std::string& plain, std::vector<uint8_t>* sealed) {
  return winutil::DpapiProtect(plain.data(), plain.size(), L"acc.dat", winutil::DpapiScope::kUser, sealed);
}

bool DpapiProtector::Unprotect(const std::vector<uint8_t>& sealed, std::string* plain) {
  return winutil::DpapiUnprotect(sealed.data(), sealed.size(), plain);
}

}  // namespace settings
