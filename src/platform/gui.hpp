#pragma once
// Immediate-mode GUI: labels and buttons asked for during the GUI pass (or during a call), recorded
// so that tests can read what was drawn; a window backend draws the same records.
#include <string>
#include <vector>

#include "platform/math.hpp"

namespace bg {

/// Pixel rectangle, origin at the top-left corner of the screen.
struct Rect {
  /// Position and size in pixels.
  float x = 0, y = 0, w = 0, h = 0;
  /// Whether the point lies inside (left and top edges included, right and bottom not).
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  /// Rectangles are equal when every side is.
  bool operator==(const Rect&) const = default;
};

/// Where a text sits in its rectangle.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

/// How a label's text is drawn.
struct GuiStyle {
  /// Where the text sits in the rectangle.
  TextAnchor alignment = TextAnchor::UpperLeft;
  /// Text size in pixels.
  int fontSize = 14;
  /// Text colour.
  Color textColor{1, 1, 1, 1};
};

/// One label or button asked for, as recorded.
struct GuiItem {
  /// A label, or a button (drawn with a frame).
  enum Kind { Label, Button } kind;
  /// Where it was drawn.
  Rect rect;
  /// Its text.
  std::string text;
  /// Its text style.
  GuiStyle style;
};

/// Records what OnGUI handlers and method calls draw; the engine runs one pass per frame.
class Gui {
public:
  /// Draws a text in r.
  void label(const Rect& r, const std::string& text, const GuiStyle& style = {});
  /// Returns whether the button was pressed this frame (a pointer press inside it).
  bool button(const Rect& r, const std::string& text);

  /// Items of the last complete GUI pass.
  const std::vector<GuiItem>& lastPass() const { return last_; }
  /// Items asked for outside a pass (by a method call) since the last clearCalls.
  const std::vector<GuiItem>& callItems() const { return calls_; }
  /// Forgets the items drawn by method calls.
  void clearCalls() { calls_.clear(); }

  // Engine side.
  /// The engine starts a pass with this frame's pointer presses (what button() tests against).
  void beginPass(const std::vector<struct PointerPress>* presses);
  /// Ends the pass: its items become lastPass().
  void endPass();

private:
  void record(GuiItem item);
  bool inPass_ = false;
  const std::vector<struct PointerPress>* presses_ = nullptr;
  std::vector<GuiItem> current_, last_, calls_;
};

}  // namespace bg
