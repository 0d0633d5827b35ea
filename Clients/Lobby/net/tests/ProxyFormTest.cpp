/*
 * Tests the proxy dialog logic. FormOf turns stored settings into dialog fields, hiding the stored
 * password behind a keep flag. CheckProxyForm validates the fields, and ProxyFormField and
 * ProxyFormMessage map each problem to a field and a text. SettingsFromForm turns the dialog back
 * into settings, using the stored password when the flag is kept. Written flattens
 * ProxyValuesToWrite into one line, so each case compares a single string.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProxyForm.h"

namespace net {
namespace {

// The values as one line: name=number, name="text", and name*="text" for a protected one.
std::string Written(const ProxySettings& settings) {
  std::string line;
  // The values appear in the order ProxyValuesToWrite returns them, separated by single spaces.
  for (const ProxyValue& v : ProxyValuesToWrite(settings)) {
    if (!line.empty()) line += ' ';
    switch (v.kind) {
      case ProxyValue::Kind::kNumber:
        line += v.name + "=" + std::to_string(v.number);
        break;
      case ProxyValue::Kind::kText:
        line += v.name + "=\"" + v.text + "\"";
        break;
      case ProxyValue::Kind::kProtectedText:
        // The star marks a value written in protected form, so a test can tell it from plain text.
        line += v.name + "*=\"" + v.text + "\"";
        break;
    }
  }
  return line;
}

ProxyForm Form(bool enabled, int type, const std::string& address, const std::string& port, const std::string& user,
               const std::string& password, bool keep = false) {
  ProxyForm f;
  f.enabled = enabled;
  f.socksType = type;
  f.address = address;
  f.port = port;
  f.user = user;
  f.password = password;
  f.keepStoredPassword = keep;
  return f;
}

TEST(ProxyForm, ValuesWrittenForEachCombination) {
  const char* const stored = "old-secret";
  const struct {
    const char* what;
    ProxyForm form;
    const char* written;
  } cases[] = {
      {"off: the switch only, whatever the fields hold",
       Form(false, 5, "proxy.example", "1080", "tester", "secret"), "ProxyEnabled=0"},
      {"off with a stored password and a bad port", Form(false, 4, "", "x", "", "", true), "ProxyEnabled=0"},
      {"SOCKS4: no credentials are kept", Form(true, 4, "10.0.0.8", "1080", "tester", "secret"),
       "ProxyEnabled=1 ProxyAddr=\"10.0.0.8\" ProxyPort=1080 ProxyUser=\"\" ProxyPWD*=\"\" SocksType=4"},
      {"SOCKS4 with the stored password's placeholder", Form(true, 4, "10.0.0.8", "1080", "", "", true),
       "ProxyEnabled=1 ProxyAddr=\"10.0.0.8\" ProxyPort=1080 ProxyUser=\"\" ProxyPWD*=\"\" SocksType=4"},
      {"SOCKS5 without credentials", Form(true, 5, "proxy.example", "1080", "", ""),
       "ProxyEnabled=1 ProxyAddr=\"proxy.example\" ProxyPort=1080 ProxyUser=\"\" ProxyPWD*=\"\" SocksType=5"},
      {"SOCKS5 with typed credentials", Form(true, 5, "proxy.example", "8080", "tester", "p,w d"),
       "ProxyEnabled=1 ProxyAddr=\"proxy.example\" ProxyPort=8080 ProxyUser=\"tester\" ProxyPWD*=\"p,w d\" "
       "SocksType=5"},
      {"SOCKS5 keeping the stored password", Form(true, 5, "proxy.example", "1080", "tester", "", true),
       "ProxyEnabled=1 ProxyAddr=\"proxy.example\" ProxyPort=1080 ProxyUser=\"tester\" ProxyPWD*=\"old-secret\" "
       "SocksType=5"},
      {"SOCKS5, the stored password cleared", Form(true, 5, "proxy.example", "1080", "tester", ""),
       "ProxyEnabled=1 ProxyAddr=\"proxy.example\" ProxyPort=1080 ProxyUser=\"tester\" ProxyPWD*=\"\" SocksType=5"},
      {"blanks around address and port go", Form(true, 5, " 127.0.0.1\t", " 01080 ", "", ""),
       "ProxyEnabled=1 ProxyAddr=\"127.0.0.1\" ProxyPort=1080 ProxyUser=\"\" ProxyPWD*=\"\" SocksType=5"},
  };
  for (const auto& c : cases) {
    // The same stored password is passed to every case, so only keepStoredPassword decides whether
    // it is written.
    EXPECT_EQ(Written(SettingsFromForm(c.form, stored)), c.written) << c.what;
  }
}

TEST(ProxyForm, StoredSettingsShowWithThePlaceholderAndSaveUnchanged) {
  ProxySettings stored;
  stored.enabled = 1;
  stored.address = "proxy.example";
  // 0x10438 keeps 0x0438 in its low 16 bits, which is 1080.
  stored.port = 0x10438;  // only the low 16 bits count: 1080
  stored.user = "tester";
  stored.password = "secret";
  stored.socksType = 5;
  const ProxyForm form = FormOf(stored);
  EXPECT_TRUE(form.enabled);
  EXPECT_EQ(form.port, "1080");
  EXPECT_TRUE(form.keepStoredPassword);
  EXPECT_EQ(form.password, "");  // the dialog never gets the password
  // A shown form passes its own checks: the empty password field is ignored because the keep flag
  // is set.
  EXPECT_EQ(CheckProxyForm(form), ProxyFormProblem::kNone);
  // The port is reset to 1080 because SettingsFromForm writes the parsed 16-bit port, while
  // Written(stored) prints the raw value.
  stored.port = 1080;
  EXPECT_EQ(Written(SettingsFromForm(form, stored.password)), Written(stored));
  // A type that is not 4 is SOCKS5; no stored password, no placeholder.
  stored.socksType = 0;
  stored.password.clear();
  EXPECT_EQ(FormOf(stored).socksType, 5);
  EXPECT_FALSE(FormOf(stored).keepStoredPassword);
}

TEST(ProxyForm, Checks) {
  using P = ProxyFormProblem;
  // 49 bytes is the longest user or password accepted and 50 the shortest refused. Lengths are
  // counted in bytes, not characters.
  const std::string name49(49, 'u'), name50(50, 'u');
  // 25 Chinese characters are 50 bytes of GBK; 24 and a letter are 49.
  std::string chinese50, chinese49 = "a";
  for (int i = 0; i < 25; ++i) chinese50 += "用";
  for (int i = 0; i < 24; ++i) chinese49 += "用";
  // Labels of up to 63 characters, names of up to 253.
  const std::string label63(63, 'a'), label64(64, 'a');
  // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 bytes, with no label over 63.
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  const std::string name254 = name253 + "c";
  const struct {
    ProxyForm form;
    P problem;
    ProxyField field;
  } cases[] = {
      {Form(false, 5, "", "", name50, name50), P::kNone, ProxyField::kNone},
      {Form(true, 5, "localhost", "1080", "", ""), P::kNone, ProxyField::kNone},
      {Form(true, 5, "my-proxy.corp.example", "65535", name49, name49), P::kNone, ProxyField::kNone},
      {Form(true, 5, "10.0.0.1", "1", chinese49, chinese49), P::kNone, ProxyField::kNone},
      {Form(true, 5, "", "1080", "", ""), P::kAddressEmpty, ProxyField::kAddress},
      {Form(true, 5, "  ", "1080", "", ""), P::kAddressEmpty, ProxyField::kAddress},
      {Form(true, 5, "proxy_1.example", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "-proxy.example", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "proxy-.example", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "proxy..example", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "proxy.example.", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "1.2.3.999", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "256.1.1.1", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "1.2.3", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "代理.example", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "http://proxy.example", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "proxy.example:1080", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, label64 + ".com", "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, label63 + ".com", "1080", "", ""), P::kNone, ProxyField::kNone},
      {Form(true, 5, name253, "1080", "", ""), P::kNone, ProxyField::kNone},
      {Form(true, 5, name254, "1080", "", ""), P::kAddressInvalid, ProxyField::kAddress},
      {Form(true, 5, "localhost", "", "", ""), P::kPortInvalid, ProxyField::kPort},
      {Form(true, 5, "localhost", "0", "", ""), P::kPortInvalid, ProxyField::kPort},
      {Form(true, 5, "localhost", "65536", "", ""), P::kPortInvalid, ProxyField::kPort},
      {Form(true, 5, "localhost", "99999999999", "", ""), P::kPortInvalid, ProxyField::kPort},
      {Form(true, 5, "localhost", "-1", "", ""), P::kPortInvalid, ProxyField::kPort},
      {Form(true, 5, "localhost", "80a", "", ""), P::kPortInvalid, ProxyField::kPort},
      {Form(true, 5, "localhost", "1080", name50, ""), P::kUserTooLong, ProxyField::kUser},
      {Form(true, 5, "localhost", "1080", chinese50, ""), P::kUserTooLong, ProxyField::kUser},
      {Form(true, 5, "localhost", "1080", "", name50), P::kPasswordTooLong, ProxyField::kPassword},
      {Form(true, 5, "localhost", "1080", "", chinese50), P::kPasswordTooLong, ProxyField::kPassword},
      // Not used, so not checked: a placeholder's leftover, SOCKS4's credentials.
      {Form(true, 5, "localhost", "1080", "", name50, true), P::kNone, ProxyField::kNone},
      {Form(true, 4, "localhost", "1080", name50, name50), P::kNone, ProxyField::kNone},
  };
  for (const auto& c : cases) {
    const P problem = CheckProxyForm(c.form);
    EXPECT_EQ(problem, c.problem) << "address \"" << c.form.address << "\" port \"" << c.form.port << "\" user "
                                  << c.form.user.size() << " bytes, password " << c.form.password.size() << " bytes";
    // Each problem points to the field that caused it, and only kNone points to no field.
    EXPECT_EQ(ProxyFormField(problem), c.field) << c.form.address;
    // Every problem has a message and kNone has none.
    EXPECT_EQ(ProxyFormMessage(problem).empty(), problem == P::kNone) << c.form.address;
  }
  // GBK: "代理服务器的端口应是1到65535之间的数字!"
  EXPECT_EQ(ProxyFormMessage(P::kPortInvalid),
            "\xb4\xfa\xc0\xed\xb7\xfe\xce\xf1\xc6\xf7\xb5\xc4\xb6\xcb\xbf\xda\xd3\xa6\xca\xc7" "1\xb5\xbd" "65535"
            "\xd6\xae\xbc\xe4\xb5\xc4\xca\xfd\xd7\xd6!");
}

}  // namespace
}  // namespace net
