// Ten seconds of a bus driving, heard through SDL2_mixer on the disk audio driver: the engine's
// tone climbs with the speed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/sdl_audio.hpp"
#include "platform/vehicle.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr int kRate = 44100;

// The strongest frequency between lo and hi Hz of a mono signal, on a 1 Hz grid.
double dominantHz(const std::vector<double>& x, int lo, int hi) {
  double best = 0, bestHz = 0;
  for (int f = lo; f <= hi; ++f) {
    double re = 0, im = 0;
    const double w = 2 * M_PI * f / kRate;
    for (std::size_t n = 0; n < x.size(); ++n) {
      re += x[n] * std::cos(w * static_cast<double>(n));
      im -= x[n] * std::sin(w * static_cast<double>(n));
    }
    const double power = re * re + im * im;
    if (power > best) {
      best = power;
      bestHz = f;
    }
  }
  return bestHz;
}

class EnginePitchTest : public bgtest::GameFixture {};

TEST_F(EnginePitchTest, TheEngineToneRisesWithTheSpeed) {
  bgtest::TempDir dir;
  const std::string file = dir.str() + "/mix.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::string whyNot;
  auto device = bg::openSdlAudio(BUSGAME_AUDIO_DIR, whyNot);
  ASSERT_TRUE(device) << whyNot;
  engine().addModule(device.get());
  prefs.setFloat("sound", 1.0f);
  loadScene(R"({"name": "TestScene", "objects": [
      {"name": "Bus", "tag": "Player", "components": [{"class": "VehicleController"}, {"class": "BusSounds"}]}]})");
  auto* vc = at("/Bus").getComponent<bg::VehicleController>();
  ASSERT_NE(vc, nullptr);
  // Five seconds at 10 km/h, five at 50, in real time so the mixer writes what a player hears.
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 600; ++i) {
    const float kmh = i < 300 ? 10.0f : 50.0f;
    vc->setReadings(kmh, 0.3f, 0.0f);
    engine().frame(1.0 / 60.0);
    std::this_thread::sleep_until(begin + std::chrono::microseconds(16667 * (i + 1)));
  }
  engine().removeModule(device.get());
  device.reset();

  // The mixer's format: stereo 16-bit frames, averaged to mono below.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  ASSERT_TRUE(in) << file;
  const auto bytes = static_cast<std::size_t>(in.tellg());
  ASSERT_GT(bytes, static_cast<std::size_t>(kRate * 4 * 8)) << "less than 8 s recorded";
  in.seekg(0);
  std::vector<std::int16_t> samples(bytes / 2);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  const std::size_t frames = samples.size() / 2;
  auto mono = [&](double from, double to) {
    std::vector<double> out;
    for (auto n = static_cast<std::size_t>(from * frames); n < static_cast<std::size_t>(to * frames); ++n)
      out.push_back((samples[2 * n] + samples[2 * n + 1]) / 65536.0);
    // One second is plenty for a 1 Hz grid.
    out.resize(std::min<std::size_t>(out.size(), kRate));
    return out;
  };
  const double slow = dominantHz(mono(0.15, 0.45), 30, 400);
  const double fast = dominantHz(mono(0.6, 0.9), 30, 400);
  EXPECT_GT(slow, 0);
  EXPECT_LT(slow, fast) << "10 km/h: " << slow << " Hz, 50 km/h: " << fast << " Hz";
}

}  // namespace
