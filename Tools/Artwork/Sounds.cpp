// The lobby's three effect sounds, synthesised: 16-bit mono PCM at 22050 Hz.
#include <cmath>
#include <string>
#include <vector>

#include "Artwork.h"
#include "Files.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr uint32_t kRate = 22050;

struct Note {
  double start, length;  // seconds
  double from, to;       // frequency glide in Hz
  double level;
  double decay;          // exponential decay per second (0: a flat note)
};

// Sums the notes: a sine with a little of its octave, a 5 ms attack and release so that no
// note clicks.
std::vector<int16_t> Render(const std::vector<Note>& notes, double seconds) {
  const size_t n = static_cast<size_t>(seconds * kRate);
  std::vector<double> mix(n, 0.0);
  for (const Note& note : notes) {
    double phase = 0;
    const size_t first = static_cast<size_t>(note.start * kRate);
    const size_t count = static_cast<size_t>(note.length * kRate);
    for (size_t i = 0; i < count && first + i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double f = note.from + (note.to - note.from) * t / note.length;
      phase += 2 * kPi * f / kRate;
      const double edge = std::min(1.0, std::min(t, note.length - t) / 0.005);
      const double envelope = edge * std::exp(-note.decay * t);
      mix[first + i] += note.level * envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase));
    }
  }
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    const double v = std::max(-1.0, std::min(1.0, mix[i]));
    out[i] = static_cast<int16_t>(std::lround(v * 26000));
  }
  return out;
}

}  // namespace

bool WriteSounds(const std::string& out) {
  const std::string dir = out + "/commres";
  if (!MakeDirectories(dir)) return false;
  // beep: two quick rising tones, for an arriving private message.
  const auto beep = Render({{0.00, 0.09, 880, 880, 0.5, 6}, {0.11, 0.12, 1320, 1320, 0.5, 8}}, 0.25);
  // info: a soft two-partial chime that rings out.
  const auto info = Render({{0.0, 0.7, 1318.5, 1318.5, 0.45, 5}, {0.0, 0.7, 1975.5, 1975.5, 0.2, 7},
                            {0.12, 0.58, 987.8, 987.8, 0.3, 5}},
                           0.72);
  // ask: a short note that glides upwards, like a question.
  const auto ask = Render({{0.0, 0.12, 660, 660, 0.45, 4}, {0.14, 0.22, 660, 990, 0.45, 3}}, 0.38);
  return WriteFile(dir + "/beep.wav", WavOf(beep, 1, kRate)) && WriteFile(dir + "/info.wav", WavOf(info, 1, kRate)) &&
         WriteFile(dir + "/ask.wav", WavOf(ask, 1, kRate));
}

}  // namespace art
