/*
 * Converts stored proxy settings into dialog fields and back, and checks the fields before they
 * are saved. FormOf fills the form from storage. CheckProxyForm returns the first problem in field
 * order, and ProxyFormMessage and ProxyFormField turn that problem into a message and a field to
 * focus. SettingsFromForm then builds settings from a checked form, and ProxyValuesToWrite lists
 * the registry values to save. Checking and building both go through Trimmed and ParseProxyPort,
 * so they read the same address and port.
 */
#include "ProxyForm.h"

namespace net {

namespace {

// Strips only spaces and tabs at both ends. An all-blank address becomes empty, which
// CheckProxyForm reports as kAddressEmpty rather than kAddressInvalid.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

ProxyForm FormOf(const ProxySettings& stored) {
  ProxyForm form;
  form.enabled = stored.enabled != 0;
  form.socksType = stored.socksType == 4 ? 4 : 5;
  form.address = stored.address;
  // Shows only the low 16 bits of the stored port, the same bits a connection uses; a stored 66616
  // appears as "1080".
  form.port = std::to_string(stored.port & 0xFFFF);
  form.user = stored.user;
  // The form never receives the stored password, only a flag that one exists.
  form.keepStoredPassword = !stored.password.empty();
  return form;
}

bool IsHostNameOrAddress(std::string_view text) {
  if (text.empty() || text.size() > kMaxProxyAddress) return false;
  uint32_t address;
  if (ParseDottedIPv4(std::string(text), &address)) return true;
  // Labels of 1 to 63 characters; a name of digits and dots only is a mistyped address.
  if (text.size() > 253) return false;
  size_t start = 0;
  bool lastLabelDigits = true;
  // The loop ends once start passes the end. A leading dot, a trailing dot or a double dot
  // produces an empty label and fails, so "a.b." is rejected.
  while (start <= text.size()) {
    size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view label = text.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    // Reset for each label, so only the last label decides. "1.2.3" is not a valid dotted address
    // and its last label is "3", so it is rejected; "host.example.com" passes.
    lastLabelDigits = true;
    for (char c : label) {
      if (!IsLetterOrDigit(c) && c != '-') return false;
      if (!IsDigit(c)) lastLabelDigits = false;
    }
    start = end + 1;
  }
  return !lastLabelDigits;
}

// On failure *port is left untouched. "065535" gives 65535. "65536" fails at its last digit before
// the value can overflow, and "8 0" fails on the inner blank.
bool ParseProxyPort(std::string_view text, uint16_t* port) {
  text = Trimmed(text);
  if (text.empty()) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  // Zero, including "000", is never a usable port.
  if (value == 0) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

ProxyFormProblem CheckProxyForm(const ProxyForm& form) {
  if (!form.enabled) return ProxyFormProblem::kNone;
  const std::string_view address = Trimmed(form.address);
  if (address.empty()) return ProxyFormProblem::kAddressEmpty;
  if (!IsHostNameOrAddress(address)) return ProxyFormProblem::kAddressInvalid;
  uint16_t port;
  if (!ParseProxyPort(form.port, &port)) return ProxyFormProblem::kPortInvalid;
  // User and password limits are skipped for SOCKS4. While the placeholder shows, the stored
  // password's length is not rechecked.
  if (form.socksType != 4) {
    if (form.user.size() > kMaxProxyUser) return ProxyFormProblem::kUserTooLong;
    if (!form.keepStoredPassword && form.password.size() > kMaxProxyPassword) {
      return ProxyFormProblem::kPasswordTooLong;
    }
  }
  return ProxyFormProblem::kNone;
}

std::string ProxyFormMessage(ProxyFormProblem problem) {
  switch (problem) {
    case ProxyFormProblem::kAddressEmpty:
      return "请输入代理服务器的地址!";
    case ProxyFormProblem::kAddressInvalid:
      return "代理服务器的地址应是主机名(如 proxy.example.com)或数字地址(如 192.168.1.1)!";
    case ProxyFormProblem::kPortInvalid:
      return "代理服务器的端口应是1到65535之间的数字!";
    case ProxyFormProblem::kUserTooLong:
      return "用户名太长,最长是49个英文字符(一个汉字算两个)!";
    case ProxyFormProblem::kPasswordTooLong:
      return "密码太长,最长是49个英文字符(一个汉字算两个)!";
    case ProxyFormProblem::kNone:
      break;
  }
  // kNone, or any value not listed, gives an empty message.
  return {};
}

ProxyField ProxyFormField(ProxyFormProblem problem) {
  switch (problem) {
    case ProxyFormProblem::kAddressEmpty:
    case ProxyFormProblem::kAddressInvalid:
      return ProxyField::kAddress;
    case ProxyFormProblem::kPortInvalid:
      return ProxyField::kPort;
    case ProxyFormProblem::kUserTooLong:
      return ProxyField::kUser;
    case ProxyFormProblem::kPasswordTooLong:
      return ProxyField::kPassword;
    case ProxyFormProblem::kNone:
      break;
  }
  return ProxyField::kNone;
}

ProxySettings SettingsFromForm(const ProxyForm& form, const std::string& storedPassword) {
  ProxySettings s;
  s.enabled = form.enabled ? 1 : 0;
  // Any type other than 4 is stored as 5, matching FormOf.
  s.socksType = form.socksType == 4 ? 4 : 5;
  s.address = std::string(Trimmed(form.address));
  uint16_t port;
  // If the port text does not parse, s.port keeps the ProxySettings default.
  if (ParseProxyPort(form.port, &port)) s.port = port;
  // For SOCKS4, user and password stay empty.
  if (s.socksType == 5) {
    s.user = form.user;
    s.password = form.keepStoredPassword ? storedPassword : form.password;
  }
  return s;
}

std::vector<ProxyValue> ProxyValuesToWrite(const ProxySettings& s) {
  using Kind = ProxyValue::Kind;
  std::vector<ProxyValue> values;
  values.push_back({"ProxyEnabled", Kind::kNumber, s.enabled, {}});
  // With the proxy off, only ProxyEnabled is in the list.
  if (s.enabled) {
    values.push_back({"ProxyAddr", Kind::kText, 0, s.address});
    values.push_back({"ProxyPort", Kind::kNumber, s.port, {}});
    values.push_back({"ProxyUser", Kind::kText, 0, s.user});
    values.push_back({"ProxyPWD", Kind::kProtectedText, 0, s.password});
    values.push_back({"SocksType", Kind::kNumber, s.socksType, {}});
  }
  return values;
}

}  // namespace net
