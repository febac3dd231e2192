#pragma once
// Flat shapes drawn over the 3D scene with the immediate-mode GUI records (the minimap, the
// dashboard dial): asked for during the GUI pass, kept until the next pass begins, so a window
// draws them and a test reads them.
#include <vector>

#include "platform/math.hpp"

namespace bg {

struct OverlayShape {
  enum Kind { Polygon, Line, Disc } kind = Polygon;
  std::vector<glm::vec2> points;  // pixels, top-left origin: a convex polygon, a polyline, or a disc's centre
  Color color{1, 1, 1, 1};
  float width = 2.0f;   // Line: thickness in pixels
  float radius = 0.0f;  // Disc
};

class Overlay {
public:
  void add(OverlayShape s) { shapes_.push_back(std::move(s)); }
  /// The shapes of the last GUI pass.
  const std::vector<OverlayShape>& shapes() const { return shapes_; }
  /// Called as a GUI pass begins.
  void clear() { shapes_.clear(); }
  /// Whether anything puts the shapes on a screen (a window's drawer); headless runs have none,
  /// so costly shapes (the minimap) need not be worked out there.
  bool shown() const { return shown_; }
  void setShown(bool on) { shown_ = on; }

private:
  std::vector<OverlayShape> shapes_;
  bool shown_ = false;
};

Overlay& overlay();

}  // namespace bg
