/*
 * Pure decisions of the login dialog, each taking plain values and indexes so the dialog window
 * only applies their results.
 */
#include "LoginRules.h"

#include <cstdio>

namespace ui {

// Checks run in order, so an empty account is reported even when the password is also wrong.
// Lengths count bytes, not characters.
LoginInputProblem CheckLoginInput(std::string_view account, std::string_view password, bool passwordFromUser) {
  if (account.empty()) return LoginInputProblem::kAccountEmpty;
  if (account.size() > kMaxAccountLength) return LoginInputProblem::kAccountTooLong;
  if (passwordFromUser) {
    if (password.empty()) return LoginInputProblem::kPasswordEmpty;
    if (password.size() > kMaxPasswordLength) return LoginInputProblem::kPasswordTooLong;
  }
  return LoginInputProblem::kNone;
}

std::string LoginInputMessage(LoginInputProblem problem) {
  switch (problem) {
    case LoginInputProblem::kAccountEmpty:
      return "帐号不能为空!";
    case LoginInputProblem::kAccountTooLong: {
      char text[96];
      std::snprintf(text, sizeof text, "您输入的帐号太长,最长是%d个英文字符!", static_cast<int>(kMaxAccountLength));
      return text;
    }
    case LoginInputProblem::kPasswordEmpty:
      return "请输入密码!";
    case LoginInputProblem::kPasswordTooLong:
      return "您输入的密码太长!";
    case LoginInputProblem::kNone:
      break;
  }
  return {};
}

// Entries are matched by ip, not name, and the first match wins when entries share an ip.
int PreselectServer(const std::vector<LoginServerItem>& servers, std::string_view lastLobbyServer) {
  if (servers.empty()) return -1;
  for (size_t i = 0; i < servers.size(); ++i) {
    if (servers[i].ip == lastLobbyServer) return static_cast<int>(i);
  }
  return 0;
}

int PreselectAccount(const std::vector<SavedAccountItem>& accounts) {
  if (accounts.empty()) return -1;
  for (size_t i = 0; i < accounts.size(); ++i) {
    if (accounts[i].isDefault) return static_cast<int>(i);
  }
  return 0;
}

// For example, deleting entry 3 leaving 3 gives 2, deleting entry 1 leaving 3 gives 1, and a
// negative index gives 0.
int SelectionAfterDelete(int deleted, int remaining) {
  if (remaining <= 0) return -1;
  if (deleted < 0) return 0;
  return deleted < remaining ? deleted : remaining - 1;
}

// The box text must equal the entry's name exactly. Once the user edits it, or nothing is
// selected, the text itself becomes the host.
LoginTarget ChooseLoginTarget(std::string_view boxText, const LoginServerItem* selected) {
  if (selected && boxText == selected->name) return {selected->ip, selected->id};
  return {std::string(boxText), 0};
}

}  // namespace ui
