// Remembered passwords sealed with DPAPI for the current Windows user: another user of the
// same computer sees the saved accounts but not their passwords.
#pragma once

#include "AccountFile.h"

namespace settings {

class DpapiProtector : public PasswordProtector {
 public:
  bool Protect(const std::string& plain, std::vector<uint8_t>* sealed) override;
  bool Unprotect(const std::vector<uint8_t>& sealed, std::string* plain) override;
};

}  // namespace settings
