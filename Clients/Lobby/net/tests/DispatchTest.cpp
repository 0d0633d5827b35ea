/*
 * Checks that HandleBody either decodes a body and hands the record to the handler, returning
 * true, or returns false and reports the code, the record name and the reason through a
 * DecodeErrorLog instead of letting the error escape.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dispatch.h"
#include "LinkMessages.h"

namespace net {
namespace {

// Keeps each report as "code name: reason", so the exact texts can be compared.
struct Log : DecodeErrorLog {
  std::vector<std::string> lines;
  void Dropped(uint16_t code, const char* name, const std::string& why) override {
    lines.push_back(std::to_string(code) + " " + name + ": " + why);
  }
};

TEST(HandleBody, DecodesOrDropsWithAReport) {
  Log log;
  int handled = 0;
  // A 32-bit value of 5, count 1 and table[0] = 7; the handler adds 7, and the two failing calls
  // must leave handled at 7.
  const uint8_t good[] = {5, 0, 0, 0, 1, 7, 0, 0, 0};
  EXPECT_TRUE(HandleBody<CipherParameters>(good, sizeof good, &log, [&](const CipherParameters& p) {
    handled += p.table[0];
  }));
  const uint8_t shortBody[] = {5, 0, 0};
  // shortBody ends inside the first 32-bit field; tooMany has count 16, refused before any table
  // entry is read.
  const uint8_t tooMany[] = {5, 0, 0, 0, 16};
  EXPECT_FALSE(HandleBody<CipherParameters>(shortBody, sizeof shortBody, &log, [&](const CipherParameters&) { ++handled; }));
  EXPECT_FALSE(HandleBody<CipherParameters>(tooMany, sizeof tooMany, &log, [&](const CipherParameters&) { ++handled; }));
  EXPECT_EQ(handled, 7);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"12 CipherParameters: body shorter than its fields",
                                                 "12 CipherParameters: count larger than its array"}));
}

}  // namespace
}  // namespace net
