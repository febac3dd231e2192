// Synthesises the game's music and sound effects as 16-bit mono WAV files, so that no audio has
// to come from elsewhere. Deterministic: the same program writes the same bytes.
//   gen_audio OUTDIR          writes the files
//   gen_audio --check DIR     exits 1 when the files in DIR differ from what it would write
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A note with a short attack and a release to silence, so loops join without clicks.
void addNote(Samples& out, double start, double length, double hz, double gain,
             const std::function<double(double)>& wave) {
  const auto first = static_cast<std::size_t>(start * kRate);
  const auto count = static_cast<std::size_t>(length * kRate);
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.01);
    const double release = std::min(1.0, (length - t) / 0.03);
    out[first + i] += gain * attack * std::max(0.0, release) * wave(2 * kPi * hz * t);
  }
}

double sine(double p) { return std::sin(p); }
double soft(double p) { return 0.7 * std::sin(p) + 0.2 * std::sin(2 * p) + 0.1 * std::sin(3 * p); }
double square(double p) { return std::sin(p) >= 0 ? 0.5 : -0.5; }

std::string wav(const Samples& s) {
  std::ostringstream o;
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](std::uint16_t v) { o.put(static_cast<char>(v & 0xff)); o.put(static_cast<char>(v >> 8)); };
  const auto bytes = static_cast<std::uint32_t>(s.size() * 2);
  o << "RIFF";
  u32(36 + bytes);
  o << "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  o << "data";
  u32(bytes);
  for (double x : s) {
    const double c = std::max(-1.0, std::min(1.0, x));
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32000))));
  }
  return o.str();
}

// Track 0: urgent two-tone line over a pulsing bass (the ambulance buses).
Samples ambulanceMusic() {
  const double beat = 0.25, len = 16 * beat;
  Samples s(static_cast<std::size_t>(len * kRate), 0.0);
  const int lead[16] = {76, 71, 76, 71, 76, 71, 74, 72, 76, 71, 76, 71, 79, 76, 74, 71};
  for (int i = 0; i < 16; ++i) addNote(s, i * beat, beat * 0.9, midiHz(lead[i]), 0.25, soft);
  for (int i = 0; i < 8; ++i) addNote(s, i * 2 * beat, beat * 1.8, midiHz(i < 4 ? 45 : 43), 0.3, sine);
  return s;
}

// Track 1: easy-going arpeggios for a drive through town (every other bus, and the menu).
Samples cityMusic() {
  const double step = 0.1875, len = 16 * step;
  Samples s(static_cast<std::size_t>(len * kRate), 0.0);
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  for (int i = 0; i < 16; ++i) {
    const int* c = chords[i / 4];
    addNote(s, i * step, step * 0.95, midiHz(c[i % 3] + 12), 0.22, soft);
    if (i % 4 == 0) addNote(s, i * step, step * 3.8, midiHz(c[0] - 12), 0.3, sine);
  }
  return s;
}

Samples click() {
  Samples s(static_cast<std::size_t>(0.05 * kRate), 0.0);
  addNote(s, 0, 0.05, 1800, 0.5, square);
  return s;
}

Samples coin() {
  Samples s(static_cast<std::size_t>(0.3 * kRate), 0.0);
  addNote(s, 0, 0.08, midiHz(83), 0.4, square);
  addNote(s, 0.08, 0.22, midiHz(88), 0.4, square);
  return s;
}

Samples horn() {
  Samples s(static_cast<std::size_t>(0.6 * kRate), 0.0);
  addNote(s, 0, 0.6, 220, 0.35, soft);
  addNote(s, 0, 0.6, 277, 0.3, soft);
  return s;
}

// A steady noise source for hisses and scrapes: the same numbers every run.
class Noise {
public:
  double next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
  }

private:
  std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

// One second of a diesel engine whose firing tone is hz (whole hertz, so the loop joins without a
// seam): the firing tone strongest, two harmonics, and the knock of the strokes as a slow tremble.
Samples engineLoop(int hz, double gain) {
  Samples s(static_cast<std::size_t>(kRate), 0.0);
  const double knock = std::max(4, hz / 8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double p = 2 * kPi * hz * t;
    const double tone = std::sin(p) + 0.35 * std::sin(2 * p + 0.4) + 0.2 * std::sin(3 * p + 1.1);
    s[i] = gain * tone * (0.8 + 0.2 * std::sin(2 * kPi * knock * t));
  }
  return s;
}
Samples engineIdle() { return engineLoop(55, 0.45); }
Samples engineLow() { return engineLoop(80, 0.45); }
Samples engineMid() { return engineLoop(115, 0.45); }
Samples engineHigh() { return engineLoop(160, 0.45); }

// Beep, pause: the loop a reversing lorry sounds.
Samples reverseBeep() {
  Samples s(static_cast<std::size_t>(0.8 * kRate), 0.0);
  addNote(s, 0, 0.4, 1000, 0.35, sine);
  return s;
}

// Air let out of the brakes: a burst of noise that dies away.
Samples brakeHiss() {
  Samples s(static_cast<std::size_t>(0.9 * kRate), 0.0);
  Noise n;
  double low = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double x = n.next();
    low += 0.35 * (x - low);
    const double env = std::min(1.0, t / 0.02) * std::exp(-t * 3.5);
    s[i] = 0.5 * env * (x - low);  // the hiss is the high part of the noise
  }
  return s;
}

// Rubber sliding on tarmac: a wavering high tone (half a second, whole-hertz parts).
Samples tyreSqueal() {
  Samples s(static_cast<std::size_t>(0.5 * kRate), 0.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double p = 2 * kPi * 1100 * t + 6.0 * std::sin(2 * kPi * 14 * t);
    s[i] = 0.25 * (std::sin(p) + 0.3 * std::sin(2 * p));
  }
  return s;
}

// A heavy knock: a falling low tone with a little crunch on top.
Samples thud() {
  Samples s(static_cast<std::size_t>(0.4 * kRate), 0.0);
  Noise n;
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += 2 * kPi * (45 + 70 * std::exp(-t * 18)) / kRate;
    const double env = std::min(1.0, t / 0.003) * std::exp(-t * 9);
    s[i] = env * (0.8 * std::sin(phase) + 0.25 * n.next() * std::exp(-t * 30));
  }
  return s;
}

// Metal along a wall: rough noise that rises and falls.
Samples scrape() {
  Samples s(static_cast<std::size_t>(0.35 * kRate), 0.0);
  Noise n;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = std::sin(kPi * t / 0.35);
    s[i] = 0.35 * env * n.next() * (0.6 + 0.4 * std::sin(2 * kPi * 60 * t));
  }
  return s;
}

// The relay of the indicator: one dry tick (the blinker plays it at every change of the lamp).
Samples indicatorTick() {
  Samples s(static_cast<std::size_t>(0.04 * kRate), 0.0);
  addNote(s, 0, 0.04, 2400, 0.3, square);
  addNote(s, 0, 0.04, 600, 0.3, sine);
  return s;
}

// Doors: a pneumatic puff, then the leaves knocking home.
Samples door() {
  Samples s(static_cast<std::size_t>(0.8 * kRate), 0.0);
  Noise n;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[i] = 0.3 * n.next() * std::min(1.0, t / 0.02) * std::exp(-t * 6);
  }
  addNote(s, 0.62, 0.15, 90, 0.6, sine);
  return s;
}

struct File {
  const char* name;
  Samples (*make)();
};
const File kFiles[] = {{"music_ambulance.wav", ambulanceMusic},
                       {"music_city.wav", cityMusic},
                       {"fx_click.wav", click},
                       {"fx_coin.wav", coin},
                       {"fx_horn.wav", horn},
                       {"engine_idle.wav", engineIdle},
                       {"engine_low.wav", engineLow},
                       {"engine_mid.wav", engineMid},
                       {"engine_high.wav", engineHigh},
                       {"reverse_beep.wav", reverseBeep},
                       {"brake_hiss.wav", brakeHiss},
                       {"tyre_squeal.wav", tyreSqueal},
                       {"fx_thud.wav", thud},
                       {"fx_scrape.wav", scrape},
                       {"fx_indicator.wav", indicatorTick},
                       {"fx_door.wav", door}};

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (!(argc == 2 || check)) {
    std::cerr << "usage: gen_audio OUTDIR | gen_audio --check DIR\n";
    return 2;
  }
  const std::string dir = argv[argc - 1];
  int bad = 0;
  for (const auto& f : kFiles) {
    const std::string bytes = wav(f.make());
    const std::string path = dir + "/" + f.name;
    if (check) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream have;
      have << in.rdbuf();
      if (!in || have.str() != bytes) {
        std::cerr << path << " is not what gen_audio makes: run gen_audio " << dir << "\n";
        ++bad;
      }
    } else {
      std::ofstream out(path, std::ios::binary);
      if (!(out << bytes)) {
        std::cerr << "cannot write " << path << "\n";
        return 1;
      }
    }
  }
  return bad ? 1 : 0;
}
