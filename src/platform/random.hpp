#pragma once
// The one generator every random choice of the game draws from, so that a run with the same seed
// and the same inputs is the same run (headless tests, replays).
#include <cstdint>

namespace bg {

/// A small, fast generator (SplitMix64 seeding a xoshiro256**) whose sequence is fixed by its seed
/// on every platform and standard library; std's distributions are not, so ranges are mapped here.
class Random {
public:
  /// Starts the sequence from seed (1 unless given).
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }

  /// Restarts the sequence from seed.
  void reseed(std::uint64_t seed) {
    seed_ = seed;
    std::uint64_t x = seed;
    for (auto& s : s_) s = splitmix(x);
  }
  /// The seed the sequence last started from.
  std::uint64_t seed() const { return seed_; }

  /// The next 64 random bits.
  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  /// A whole number in [lo, hi] (both included); lo when hi < lo.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<std::int64_t>(next() % span));
  }
  /// A float in [0, 1).
  float unit() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
  /// A float in [lo, hi).
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t seed_ = 1;
  std::uint64_t s_[4]{};
};

}  // namespace bg
