// Runs a fuzz target without libFuzzer: over every seed file in the folders given, then
// over a fixed number of mutations of them, so that the regular test run exercises it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Each argument names a folder, and each entry in it is read whole as one seed input.
int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
      std::ifstream in(entry.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // With no seed at all, one empty input stands in, so the mutation loop has something to copy and
  // rng() % seeds.size() never divides by zero.
  if (seeds.empty()) seeds.emplace_back();
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

  // The fixed seed makes every run try the same mutations of the same seeds, so an input that
  // faults once faults again.
  std::mt19937 rng(20261213);
  const int kRounds = 20000;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<uint8_t> input = seeds[rng() % seeds.size()];
    // Each round applies 1 to 8 edits to a copy of a randomly picked seed.
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // The four edits are: overwrite a byte, insert a byte, cut the tail off, or write a 32-bit
      // value little-endian.
      switch (rng() % 4) {
        case 0:
          if (!input.empty()) input[rng() % input.size()] = static_cast<uint8_t>(rng());
          break;
        case 1:
          input.insert(input.begin() + static_cast<long>(input.empty() ? 0 : rng() % input.size()),
                       static_cast<uint8_t>(rng()));
          break;
        case 2:
          // resize(rng() % size) always shortens, possibly to empty.
          if (!input.empty()) input.resize(rng() % input.size());
          break;
        default:
          if (input.size() >= 4) {
            // at runs from 0 to size - 4, so all four bytes fit.
            const size_t at = rng() % (input.size() - 3);
            // The value is either within 63 of 0xFFFFFFFF or below 1024.
            const uint32_t v = (rng() & 1) ? 0xFFFFFFFFu - (rng() % 64) : rng() % 1024;
            for (int k = 0; k < 4; ++k) input[at + k] = static_cast<uint8_t>(v >> (8 * k));
          }
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  // Reaching this line means every call returned.
  std::printf("%zu seeds, %d mutated inputs: no fault\n", seeds.size(), kRounds);
  return 0;
}
