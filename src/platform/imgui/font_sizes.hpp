#pragma once
// Which pixel sizes the UI's font atlas holds. Text is drawn from glyphs rasterised at its own
// pixel size, so it stays sharp at any window size and density: sizes text asks for that the
// atlas lacks make it rebuild before the next frame (a resize, a move to a denser screen); sizes
// no longer asked for leave at that rebuild.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <vector>

namespace bg {

class FontSizes {
public:
  static constexpr int kMin = 6, kMax = 200;
  /// Frames between rebuilds, so a window dragged to a new size every frame does not rebuild the
  /// atlas every frame.
  static constexpr int kMinFramesBetweenBuilds = 3;

  /// The atlas size to draw text of `pixels` with: its own size once the atlas has it, until then
  /// the nearest larger one drawn scaled down (or the largest). Records the ask.
  int pick(float pixels) {
    const int px = std::clamp(static_cast<int>(std::lround(pixels)), kMin, kMax);
    asked_.insert(px);
    if (built_.empty()) return px;
    auto it = built_.lower_bound(px);
    return it != built_.end() ? *it : *built_.rbegin();
  }
  /// Called before each frame: whether the atlas must be rebuilt now (take() gives the sizes).
  bool rebuildDue() {
    ++framesSinceBuild_;
    if (framesSinceBuild_ < kMinFramesBetweenBuilds && !built_.empty()) return false;
    return std::any_of(asked_.begin(), asked_.end(), [&](int px) { return !built_.count(px); });
  }
  /// The sizes to build: those asked for since the last build (at least one). Starts the next round.
  std::vector<int> take(int fallback) {
    if (asked_.empty()) asked_.insert(std::clamp(fallback, kMin, kMax));
    built_ = asked_;
    asked_.clear();
    framesSinceBuild_ = 0;
    return {built_.begin(), built_.end()};
  }
  const std::set<int>& built() const { return built_; }

private:
  std::set<int> asked_, built_;
  int framesSinceBuild_ = 0;
};

}  // namespace bg
