// The login dialog's decisions, apart from its window: which entries it preselects, what
// the OK button checks, and which host the login goes to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// One entry of the login-server list as the dialog shows it.
struct LoginServerItem {
  uint16_t id = 0;
  std::string name;  // shown in the server box
  std::string ip;    // host name or dotted address
};

// One remembered account. The dialog never sees a remembered password: it only knows
// whether there is one.
struct SavedAccountItem {
  std::string account;
  bool hasRememberedPassword = false;
  bool isDefault = false;
};

constexpr size_t kMaxAccountLength = 10;   // bytes of GBK text
constexpr size_t kMaxPasswordLength = 20;

enum class LoginInputProblem { kNone, kAccountEmpty, kAccountTooLong, kPasswordEmpty, kPasswordTooLong };

// The checks of the OK button, in their order. `passwordFromUser` is false when the
// remembered password is to be used: then the password is not checked.
LoginInputProblem CheckLoginInput(std::string_view account, std::string_view password, bool passwordFromUser);
// The message for a problem (GBK), empty for kNone.
std::string LoginInputMessage(LoginInputProblem problem);

// Index of the server entry whose ip equals the last lobby server, else 0; -1 when the
// list is empty.
int PreselectServer(const std::vector<LoginServerItem>& servers, std::string_view lastLobbyServer);
// Index of the account with the default flag, else 0; -1 when there is none.
int PreselectAccount(const std::vector<SavedAccountItem>& accounts);
// The entry to select after deleting entry `deleted`, with `remaining` entries left: the
// same index, or the last one; -1 when none is left.
int SelectionAfterDelete(int deleted, int remaining);

// Where the login goes: the selected entry's ip and id when the box still shows that
// entry's name, else the box's text with server id 0.
struct LoginTarget {
  std::string host;
  uint16_t serverId = 0;
};
LoginTarget ChooseLoginTarget(std::string_view boxText, const LoginServerItem* selected);

}  // namespace ui
