#pragma once
// Whether the banner ads can cover the game: controls, sliders and texts that lie, on some screen
// size, where the top banner or the medium rectangle is drawn when shown.
#include <memory>
#include <string>
#include <vector>

namespace bg {

class Engine;
class Object;

/// A control or text that an ad covers at one screen size.
struct AdOverlap {
  std::string path;  ///< the control's or text's object
  std::string ad;    ///< "top banner" or "rectangle"
  /// The screen size, in pixels, at which it is covered.
  int width = 0, height = 0;
};

/// Every button, slider and text on the canvases under roots that an ad would cover at one of the
/// screen sizes, shown or not (any screen may have a banner up). The engine's screen size is left
/// at the last size tried.
std::vector<AdOverlap> adCoveredElements(Engine& engine, const std::vector<std::shared_ptr<Object>>& roots,
                                         const std::vector<std::pair<int, int>>& screenSizes);

}  // namespace bg
