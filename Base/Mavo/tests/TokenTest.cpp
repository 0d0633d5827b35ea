/*
 * Tests key lookup in tokens of the form <key=<value>> and the host and port split of the server
 * value, using the default key comparison, which ignores case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Token.h"

namespace mavo {
namespace {

struct TokenCase {
  const char* key;
  const char* token;
  int outSize;
  bool found;
  const char* value;
};

TEST(TokenKeyValue, Table) {
  // Brackets nest, so a value runs to the closer that matches its own opener. < and [ open and >
  // and ] close interchangeably. A space before '=' makes the key differ, and the key must match
  // the whole run before '='.
  const TokenCase cases[] = {
      {"server", "<user=<a>><server=<10.0.0.1:7000>>", 64, true, "10.0.0.1:7000"},
      {"SERVER", "<user=<a>><server=<10.0.0.1:7000>>", 64, true, "10.0.0.1:7000"},
      {"server", "<server =<x>>", 64, false, ""},
      {"a", "<a=<x<y>z>>", 64, true, "x<y>z"},
      {"a", "[a=[x]]", 64, true, "x"},
      {"a", "<a=[x>]", 64, true, "x"},            // openers and closers mix
      {"user", "<user=<abcdef>>", 4, true, "abc"},  // cut to outSize - 1
      {"user", "<user=<abc", 64, false, ""},        // value never closed
      {"ser", "<server=<x>>", 64, false, ""},       // the key is the whole run
      {"a", "<b=<1>><a=<>>", 64, true, ""},
      {"a", "", 64, false, ""},
      {"a", "<a=<x>>", 0, false, ""},
  };
  for (const TokenCase& c : cases) {
    char out[64];
    // The buffer is filled with 'q' beforehand, so these checks also show that a miss leaves an
    // empty string.
    std::memset(out, 'q', sizeof out);
    const bool got = TokenKeyValue(c.key, c.token, out, c.outSize);
    EXPECT_EQ(got, c.found) << c.key << " in " << c.token;
    if (c.outSize > 0) {
      EXPECT_STREQ(out, c.value) << c.key << " in " << c.token;
    }
  }
}

TEST(TokenKeyValue, ClearsTheWholeBuffer) {
  char out[8];
  std::memset(out, 'q', sizeof out);
  EXPECT_FALSE(TokenKeyValue("k", "<x=<1>>", out, sizeof out));
  // A miss zeroes every byte of the buffer, not just the first one.
  for (char c : out) EXPECT_EQ(c, 0);
  EXPECT_FALSE(TokenKeyValue(nullptr, "<k=<1>>", out, sizeof out));
  EXPECT_FALSE(TokenKeyValue("k", "<k=<1>>", nullptr, 8));
}

TEST(TokenServer, HostAndPort) {
  char host[64];
  int32_t port = -1;
  ASSERT_TRUE(TokenServer("<user=<a>><server=<10.0.0.1:7000>>", host, sizeof host, &port));
  EXPECT_STREQ(host, "10.0.0.1");
  EXPECT_EQ(port, 7000);
  EXPECT_FALSE(TokenServer("<server=<10.0.0.1>>", host, sizeof host, &port));
  EXPECT_FALSE(TokenServer("<user=<a>>", host, sizeof host, &port));
  // The value is split at the colon. The host is cut to hostSize - 1 characters and the port takes
  // the leading digits, so "12ab" gives 12.
  ASSERT_TRUE(TokenServer("<server=<h:x>>", host, 2, &port));  // atol of no digits is 0
  EXPECT_STREQ(host, "h");
  EXPECT_EQ(port, 0);
  ASSERT_TRUE(TokenServer("<server=<longhost:12ab>>", host, 5, &port));
  EXPECT_STREQ(host, "long");
  EXPECT_EQ(port, 12);
  EXPECT_FALSE(TokenServer("<server=<h:1>>", host, sizeof host, nullptr));
}

TEST(TokenServer, ValueCutTo255Characters) {
  // The colon lies beyond the 255 characters the value is read into.
  std::string token = "<server=<" + std::string(300, 'h') + ":80>>";
  char host[512];
  int32_t port;
  EXPECT_FALSE(TokenServer(token.c_str(), host, sizeof host, &port));
}

}  // namespace
}  // namespace mavo
