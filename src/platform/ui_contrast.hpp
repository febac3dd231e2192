#pragma once
// Readability of the canvases' texts: each text's colour against the colour drawn behind it,
// judged from the scene's own colours (images, plain buttons, and the sky behind the canvas).
#include <memory>
#include <string>
#include <vector>

#include "platform/math.hpp"

namespace bg {

class Object;

/// Contrast ratio of two opaque colours, (L1 + 0.05) / (L2 + 0.05) of their relative luminances
/// (1 for equal colours, 21 for black on white).
float contrastRatio(const Color& a, const Color& b);

/// A text too faint against what is behind it.
struct ContrastProblem {
  std::string path;  ///< the text's object, as a hierarchy path
  /// The contrast it has.
  float ratio = 0;
  /// Its colour and the colour behind it (both opaque, as seen).
  Color text, behind;
};

/// Texts below minRatio. Behind a text lie the images and plain buttons drawn before it whose
/// rectangle holds the text's centre: its own parents always, other ones when the scene has them
/// switched on; under them all, backdrop. Every text counts, shown or not: a hidden panel is shown
/// at some moment. Rectangles are taken at the engine's screen size.
std::vector<ContrastProblem> lowContrastTexts(const std::vector<std::shared_ptr<Object>>& roots, const Color& backdrop,
                                              float minRatio = 4.5f);

}  // namespace bg
