#pragma once
// Keyboard and controller navigation of the retained UI: one focused control among the shown,
// reachable buttons and sliders, moved by the arrow keys, the D-pad and the left stick, pressed
// by Return, Space and a controller's A, and placed on each panel's primary action when that
// panel comes into view.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/live_set.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

namespace bg {

/// Marks the control on its object as its panel's primary action: when it comes into view, the
/// focus moves to it.
class DefaultFocus : public Component {};

/// Marks a button as a start control of the driving screen: Space and a controller's A and Start
/// press the shown one with the lowest order, wherever the focus is.
class StartControl : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<StartControl>& b);
  /// Among shown start controls, the lowest order is pressed.
  int order = 0;
};

/// Marks the driving controls: while they are shown the arrow keys, the D-pad and the stick drive
/// the bus and leave the focus alone, and the on-screen joystick and pedals may show.
class DrivingControls : public Component {
public:
  /// Joins live() while enabled on an active object; leaves it on disable, removal or destruction.
  void onEnable() override { live().add(this); }
  void onDisable() override { live().remove(this); }
  void onDestroy() override { live().remove(this); }
  ~DrivingControls() override { live().remove(this); }
  /// Every shown set of driving controls, in any engine: the focus asks each frame whether the
  /// arrows steer, which a walk of the whole town after each change of the hierarchy answered.
  static LiveSet<DrivingControls>& live();
  /// Set by live() on joining.
  std::uint64_t liveSerial = 0;
};

/// The buttons and sliders that navigation can select now (shown, interactable, reachable at
/// their centre), in reading order: rows from the top, each row from the left.
std::vector<UIElement*> uiFocusable(const Engine& engine);

/// Whether shown driving controls hand the arrows to the bus.
bool uiDriving(const Engine& engine);

/// A point on the screen in pixels.
struct ScreenPoint {
  /// Coordinates from the top-left corner.
  float x, y;
};
/// Whether the on-screen joystick and pedals may show at these points: the driving controls show,
/// no full-screen ad does, and no panel, dialog or fade drawn over the driving controls (an image
/// that is not see-through) covers any of the points.
bool uiOnScreenControlsFit(const Engine& engine, const std::vector<ScreenPoint>& points);

/// A direction the focus can move in.
enum class FocusMove { Up, Down, Left, Right };

/// The control nearest to `from` in a direction (its centre past `from`'s, closest along the
/// direction with a penalty for drifting sideways), or nullptr when none lies that way.
UIElement* uiFocusNeighbour(const std::vector<UIElement*>& candidates, const UIElement& from, FocusMove move);

/// The navigation step of the frame, after the taps of the UI step.
class FocusModule : public EngineModule {
public:
  /// Moves, settles and presses the focus from this frame's keys, buttons and stick.
  void uiEvents(Engine& engine) override;
  /// The focus of the old scene is dropped.
  void sceneUnloading(Engine&) override;
  /// The focused control, or nullptr.
  UIElement* focused() const;

private:
  // What the candidates were worked out from: while all of it holds, they stand. The walk over
  // the draw order with a hit test per control cost more per frame than the rest of the UI; the
  // check is a comparison of counters: the draw order's, the scene's, the layout values' (every
  // control's and canvas's anchors, size, scale and tap flags), the screen's and the ads'.
  struct Basis {
    const Engine* engine = nullptr;
    std::uint64_t structure = 0, scene = 0, layoutWrites = 0;
    int width = 0, height = 0;
    bool onScreenControls = false, topBanner = false, rectangle = false, interstitial = false;
  };
  bool basisHolds(const Engine& engine, const AdOverlayState& ads);
  const std::vector<UIElement*>& candidates(Engine& engine, const AdOverlayState& ads);
  void settle(const std::vector<UIElement*>& candidates);
  void focus(UIElement* el);

  Basis basis_;
  std::vector<UIElement*> candidates_;
  // Primary-action markers on candidates, in draw order; and the driving controls.
  std::vector<std::pair<UIElement*, DefaultFocus*>> defaults_;

  std::weak_ptr<Object> focus_;
  // The ids of the primary actions shown at the last settle, in draw order, and the next one's.
  std::vector<std::uint64_t> shownDefaults_, shownScratch_;
  // The stick moves the focus once per push past the threshold, as a key press does.
  int stickX_ = 0, stickY_ = 0;
};

/// The focused control of the engine's focus module; nullptr without one.
UIElement* uiFocused(const Engine& engine);

}  // namespace bg
