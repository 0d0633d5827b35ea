// The password of a locked table (dialog 150, "桌子密码"), asked modally when the user
// sits down at or watches a locked table.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ui {

// The longest password the seat request carries, in GBK bytes.
size_t MaxTablePasswordBytes();

// The typed password (GBK, never longer than the seat request carries, cut between
// characters) or nothing on Cancel. The password is a secret: callers never log it.
std::optional<std::string> AskTablePassword(HWND owner, uint16_t table);

}  // namespace ui
