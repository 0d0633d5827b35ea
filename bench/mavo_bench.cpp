// Mavo's hot paths against baselines measured in the same run; the ratios at the end are
// what to compare between machines, not the absolute figures.
#include <benchmark/benchmark.h>
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Md5.h"
#include "Pak.h"

namespace {

// Builds 1 MiB (1 << 20 = 1,048,576 bytes) once, on the first call, through a function-local
// static; both MD5 benchmarks therefore hash the same bytes, and the generation is never timed.
// Each byte keeps the low 8 bits of an mt19937 draw seeded with 1, so the input is identical on
// every run and machine.
const std::vector<unsigned char>& Input() {
  static const std::vector<unsigned char> data = [] {
    std::vector<unsigned char> d(1 << 20);
    std::mt19937 rng(1);
    for (auto& b : d) b = static_cast<unsigned char>(rng());
    return d;
  }();
  return data;
}

void BM_Md5_Mavo(benchmark::State& state) {
  const auto& data = Input();
  unsigned char digest[16];
  for (auto _ : state) {
    mavo::Md5Digest(data.data(), data.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  // Sets the bytes_per_second counter that RatioReporter collects; for example, 1000 iterations of
  // 1,048,576 bytes count as 1,048,576,000 bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Md5_Mavo)->MinTime(1.0);

void BM_Md5_OpenSSL(benchmark::State& state) {
  const auto& data = Input();
  unsigned char digest[16];
  for (auto _ : state) {
    // Init, Update and Final all run inside the loop, so the OpenSSL figure covers a whole digest,
    // as the single Mavo call does.
    MD5_CTX ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, data.data(), data.size());
    MD5_Final(digest, &ctx);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Md5_OpenSSL)->MinTime(1.0);

// A 10 000-entry archive and names spread over the directory, a tenth of them missing.
struct Archive {
  std::vector<unsigned char> image;
  mavo::PakDirectory directory;
  std::vector<std::string> names;
};

// Builds the archive on the first call and shares it among the three Pak benchmarks, so writing
// and loading the archive are not timed in the lookups.
const Archive& TenThousand() {
  static const Archive* archive = [] {
    auto* a = new Archive;
    mavo::PakWriter writer(true, 0x4D);
    for (int i = 0; i < 10000; ++i) {
      const std::string name = "res\\picture_" + std::to_string(i) + ".bmp";
      // Each entry's content is its own name's bytes.
      writer.Add(name, name.data(), name.size());
    }
    a->image = writer.Finish();
    a->directory.Load(a->image.data(), a->image.size());
    std::mt19937 rng(2);
    for (int i = 0; i < 1000; ++i) {
      // n ranges from 0 to 10,999; values of 10,000 and above name no entry, so about 1 in 11
      // lookups misses. The queries use different letter case from the stored names.
      const int n = static_cast<int>(rng() % 11000);
      a->names.push_back("RES\\Picture_" + std::to_string(n) + ".BMP");
    }
    return a;
  }();
  return *archive;
}

void BM_PakLookup_Index(benchmark::State& state) {
  const Archive& a = TenThousand();
  size_t i = 0;
  for (auto _ : state) {
    mavo::PakDirectory::Entry e;
    // The counter i walks the 1000 query names in order and wraps around; the Entry is scratch
    // output, and the result goes to DoNotOptimize.
    benchmark::DoNotOptimize(a.directory.Find(a.names[i++ % a.names.size()].c_str(), &e));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PakLookup_Index);

void BM_PakLookup_Scan(benchmark::State& state) {
  const Archive& a = TenThousand();
  size_t i = 0;
  for (auto _ : state) {
    mavo::PakDirectory::Entry e;
    // Uses the same name sequence as the index benchmark, so the printed ratio compares identical
    // workloads.
    benchmark::DoNotOptimize(a.directory.FindByScan(a.names[i++ % a.names.size()].c_str(), &e));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PakLookup_Scan);

void BM_PakOpen_TenThousand(benchmark::State& state) {
  const Archive& a = TenThousand();
  for (auto _ : state) {
    mavo::PakDirectory d;
    // A fresh directory on each iteration times a full Load of the 10,000-entry image.
    benchmark::DoNotOptimize(d.Load(a.image.data(), a.image.size()));
  }
}
BENCHMARK(BM_PakOpen_TenThousand)->Unit(benchmark::kMillisecond);

// Keeps each run's rate so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate;
  // Records one rate per run, keyed by benchmark_name(). When a run reports both counters,
  // items_per_second overwrites bytes_per_second because it is assigned second.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto bytes = r.counters.find("bytes_per_second");
      const auto items = r.counters.find("items_per_second");
      if (bytes != r.counters.end()) rate[r.benchmark_name()] = bytes->second;
      if (items != r.counters.end()) rate[r.benchmark_name()] = items->second;
    }
    // Forwards the runs so that the usual console table is still printed.
    ConsoleReporter::ReportRuns(runs);
  }
};

double Ratio(const RatioReporter& r, const char* a, const char* b) {
  const auto x = r.rate.find(a), y = r.rate.find(b);
  // Gives 0 when either name is absent or the divisor rate is 0; for example, rates of 500 and 250
  // give 2.
  return x == r.rate.end() || y == r.rate.end() || y->second == 0 ? 0 : x->second / y->second;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The keys carry the "/min_time:1.000" suffix that the library appends for MinTime(1.0).
  // Changing MinTime changes the names, and then Ratio returns 0 and operator[] inserts 0.
  std::printf("\nMD5 throughput, Mavo / OpenSSL: %.2fx (%.0f MB/s against %.0f MB/s)\n",
              Ratio(reporter, "BM_Md5_Mavo/min_time:1.000", "BM_Md5_OpenSSL/min_time:1.000"),
              reporter.rate["BM_Md5_Mavo/min_time:1.000"] / 1e6, reporter.rate["BM_Md5_OpenSSL/min_time:1.000"] / 1e6);
  std::printf("Archive lookups on 10 000 entries, index / directory scan: %.0fx (%.2f M/s against %.3f M/s)\n",
              Ratio(reporter, "BM_PakLookup_Index", "BM_PakLookup_Scan"), reporter.rate["BM_PakLookup_Index"] / 1e6,
              reporter.rate["BM_PakLookup_Scan"] / 1e6);
  benchmark::Shutdown();
  return 0;
}
