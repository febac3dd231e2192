#pragma once
// Immediate-mode GUI: labels and buttons asked for during the GUI pass (or during a call), recorded
// so that tests can read what was drawn; a window backend draws the same records.
#include <string>
#include <vector>

#include "platform/math.hpp"

namespace bg {

/// Pixel rectangle, origin at the top-left corner of the screen.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect&) const = default;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct GuiStyle {
  TextAnchor alignment = TextAnchor::UpperLeft;
  int fontSize = 14;
  Color textColor{1, 1, 1, 1};
};

struct GuiItem {
  enum Kind { Label, Button } kind;
  Rect rect;
  std::string text;
  GuiStyle style;
};

class Gui {
public:
  void label(const Rect& r, const std::string& text, const GuiStyle& style = {});
  /// Returns whether the button was pressed this frame (a pointer press inside it).
  bool button(const Rect& r, const std::string& text);

  /// Items of the last complete GUI pass.
  const std::vector<GuiItem>& lastPass() const { return last_; }
  /// Items asked for outside a pass (by a method call) since the last clearCalls.
  const std::vector<GuiItem>& callItems() const { return calls_; }
  void clearCalls() { calls_.clear(); }

  // Engine side.
  void beginPass(const std::vector<struct PointerPress>* presses);
  void endPass();

private:
  void record(GuiItem item);
  bool inPass_ = false;
  const std::vector<struct PointerPress>* presses_ = nullptr;
  std::vector<GuiItem> current_, last_, calls_;
};

}  // namespace bg
