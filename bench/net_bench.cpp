// The network core's hot paths against memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Frame.h"
#include "RoomMessages.h"
#include "LinkCipher.h"

namespace {

// 64 × 1024 − 4 = 65,532 bytes.
constexpr size_t kPacket = 64 * 1024 - 4;  // the largest long-form body

void BM_Memcpy64K(benchmark::State& state) {
  std::vector<uint8_t> a(kPacket, 1), b(kPacket);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPacket);
    benchmark::DoNotOptimize(b.data());
    // ClobberMemory makes the copy count as written to memory, so it is not dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPacket));
}
BENCHMARK(BM_Memcpy64K);

void BM_Cipher64K(benchmark::State& state) {
  std::vector<uint8_t> a(kPacket, 1);
  net::LinkCipher cipher;
  // The seeds are set once outside the loop. Apply works in place, so each iteration transforms
  // the previous iteration's output.
  cipher.SetSeeds(1, 2, 3);
  for (auto _ : state) {
    cipher.Apply(a.data(), a.size());
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPacket));
}
BENCHMARK(BM_Cipher64K);

void BM_CipherBitSerial64K(benchmark::State& state) {
  std::vector<uint8_t> a(kPacket, 1);
  for (auto _ : state) {
    // The seeds are passed on every call. The printed figure sets this rate beside the Cipher64K
    // rate.
    net::CipherBitSerial({1, 2, 3}, a.data(), a.size());
    benchmark::DoNotOptimize(a.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPacket));
}
BENCHMARK(BM_CipherBitSerial64K);

// A read of 64 KiB holding many 200-byte packets, cut out as the socket does.
void BM_FrameExtract(benchmark::State& state) {
  std::vector<uint8_t> stream;
  // Each packet is 200 bytes: 3 leading bytes plus 197 bytes of 7. The loop stops at 327 packets
  // (65,400 bytes), because a 328th would reach 65,600 bytes, past 65,536.
  while (stream.size() + 200 <= 64 * 1024) {
    stream.push_back(199);
    stream.push_back(0x39);
    stream.push_back(0x2B);
    stream.resize(stream.size() + 197, 7);
  }
  // The buffer and the packet vector persist across iterations, so their capacity is reused.
  net::ReceiveBuffer rb;
  std::vector<net::Packet> packets;
  for (auto _ : state) {
    // Reads of at most the free room, each followed by extraction, as the socket does.
    for (size_t at = 0; at < stream.size();) {
      size_t room;
      uint8_t* p = rb.Room(&room);
      // Each copy is limited to the room the buffer offers. Progress relies on Room reporting at
      // least one free byte after each Extract.
      const size_t n = std::min(room, stream.size() - at);
      std::memcpy(p, stream.data() + at, n);
      rb.Commit(n);
      at += n;
      // Cleared before each Extract, so the vector holds only that extraction's packets.
      packets.clear();
      rb.Extract(&packets);
      benchmark::DoNotOptimize(packets.data());
    }
  }
  // Counts the stream's 65,400 bytes per iteration.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_FrameExtract);

// Full batches of ten users, as a room sends them on entry: decodes per second.
void BM_UserBatchDecode(benchmark::State& state) {
  net::UserBatch batch;
  batch.count = 10;
  for (int i = 0; i < 10; ++i) {
    batch.users[i].account.Set("player" + std::to_string(i));
    batch.users[i].nickname.Set("\xd5\xc5\xc8\xfd" + std::to_string(i));
    batch.users[i].money = 1000000 + i;
  }
  const auto frame = net::EncodeMessage(batch);
  // The body handed to DecodeBody starts header + 2 bytes into the frame, and its length excludes
  // those bytes; with a 3-byte header, for example, the first 5 bytes are skipped.
  const size_t header = net::kLongHeader<net::UserBatch> ? 3 : 1;
  for (auto _ : state) {
    auto decoded = net::DecodeBody<net::UserBatch>(frame.data() + header + 2, frame.size() - header - 2);
    benchmark::DoNotOptimize(decoded.users[9].money);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  // Reports both counters; this reporter keeps each in its own map, so neither overwrites the
  // other.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_UserBatchDecode);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate, items;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto bytes = r.counters.find("bytes_per_second");
      if (bytes != r.counters.end()) rate[r.benchmark_name()] = bytes->second;
      const auto count = r.counters.find("items_per_second");
      if (count != r.counters.end()) items[r.benchmark_name()] = count->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  // Rates are read with operator[], which inserts 0 for a benchmark that did not run. Memcpy's
  // rate is the divisor for both ratios below.
  const double copy = r.rate["BM_Memcpy64K"];
  std::printf("\nCipher on 64 KiB packets / memcpy: %.2fx (%.1f GB/s; bit-serial %.3f GB/s)\n",
              r.rate["BM_Cipher64K"] / copy, r.rate["BM_Cipher64K"] / 1e9, r.rate["BM_CipherBitSerial64K"] / 1e9);
  std::printf("Frame extraction of 200-byte packets / memcpy: %.2fx (%.1f GB/s)\n", r.rate["BM_FrameExtract"] / copy,
              r.rate["BM_FrameExtract"] / 1e9);
  std::printf("User batch (11121, 10 users) decodes: %.2f M/s (%.2f M users/s)\n",
              r.items["BM_UserBatchDecode"] / 1e6, r.items["BM_UserBatchDecode"] * 10 / 1e6);
  benchmark::Shutdown();
  return 0;
}
