// Starting the dev server and the test proxy for a test, and the probe record that the
// echo role sends back. Include only in tests whose build gives the peers' paths
// (qorvix_build_paths: DEVSERVER_BIN, SOCKSPROXY_BIN).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "Fields.h"

namespace testkit {

// Every child gets a time limit, so nothing outlives a crashed or hung test for long.
inline const char* kChildLimit = "120";

// A record no role knows, with every field kind that the cipher must carry.
struct EchoProbe {
  static constexpr uint16_t kCode = 777;
  static constexpr const char* kName = "EchoProbe";
  static constexpr net::Direction kDirection = net::Direction::kToServer;
  uint32_t number = 0;
  int64_t amount = 0;
  net::ShortString<41> text;
  template <class V>
  constexpr void Fields(V& v) {
    v("number", number);
    v("amount", amount);
    v("text", text);
  }
  bool operator==(const EchoProbe& o) const { return number == o.number && amount == o.amount && text == o.text; }
};

// The dev server with lobby, shop and one echo listener on free ports, its log in the
// child's folder ("log"), and extra options. Returns role → port (empty on failure).
inline std::map<std::string, uint16_t> StartDevServer(ChildProcess& child, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--lobby", "0", "--shop", "0", "--echo", "0", "--max-seconds", kChildLimit,
                                   "--log", child.PathFor("log")};
  args.insert(args.end(), extra.begin(), extra.end());
  if (!child.Start(DEVSERVER_BIN, args)) return {};
  auto ports = child.WaitListening(3);
  EXPECT_EQ(ports.size(), 3u) << "devserver did not start: " << child.Stderr();
  return ports;
}

// The proxy on a free port. Returns its port, 0 on failure.
inline uint16_t StartProxy(ChildProcess& child, std::vector<std::string> args) {
  args.insert(args.end(), {"--port", "0", "--max-seconds", kChildLimit});
  if (!child.Start(SOCKSPROXY_BIN, args)) return 0;
  auto ports = child.WaitListening(1);
  EXPECT_EQ(ports.count("socks"), 1u) << "socksproxy did not start: " << child.Stderr();
  return ports.count("socks") ? ports["socks"] : 0;
}

}  // namespace testkit
