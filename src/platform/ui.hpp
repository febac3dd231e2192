#pragma once
// Retained UI controls in scene files: rectangles anchored to the screen and scaled from a
// reference resolution, with buttons, labels, images, sliders and scrollbars. Layout and
// hit-testing live here, so headless taps and real clicks take the same path.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine.hpp"

namespace bg {

/// Root of a UI tree: scales its controls from the reference resolution to the screen.
class Canvas : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Canvas>& b);
  float referenceWidth = 1280.0f;
  float referenceHeight = 720.0f;
  /// 0 = match width, 1 = match height, in between = blend (logarithmic), as phones expect.
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;
  /// Reference pixels to screen pixels; 1 for an empty screen or reference size.
  float scaleFactor(int screenW, int screenH) const;
};

/// A control's rectangle: anchors in 0..1 of the parent rectangle, pivot, offset and size in
/// reference pixels. Every control component derives from it.
class UIElement : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<UIElement>& b);
  Vec3 anchorMin{0.5f, 0.5f, 0};
  Vec3 anchorMax{0.5f, 0.5f, 0};
  Vec3 pivot{0.5f, 0.5f, 0};
  Vec3 anchoredPosition{0, 0, 0};  // x right, y down, reference pixels from the anchor point
  Vec3 sizeDelta{100, 30, 0};
  /// The rectangle on screen in pixels, origin at the top-left corner.
  Rect screenRect() const;
  /// Whether the control takes taps: active in the hierarchy and enabled.
  bool raycastTarget = true;
};

/// A text label.
class Text : public UIElement {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Text>& b);
  std::string text;
  int fontSize = 24;
  Color color{0, 0, 0, 1};
  TextAnchor alignment = TextAnchor::MiddleCenter;
  int alignmentIndex = 4;  // scene form of alignment (0..8, upper-left to lower-right)
  void awake() override;
};

/// A coloured image, with a timed alpha fade in game time.
class Image : public UIElement {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Image>& b);
  Color color{1, 1, 1, 1};
  float alpha() const { return color.a; }
  void setAlpha(float a) { color.a = a; }
  /// Fades alpha to target over duration seconds (game time unless ignoreTimeScale); a new
  /// fade replaces a running one and starts from the alpha shown now.
  void crossFadeAlpha(float target, float duration, bool ignoreTimeScale = false);
  bool fading() const { return fading_; }
  void update() override;

private:
  float fadeFrom_ = 1, fadeTo_ = 1;
  double fadeDuration_ = 0, fadeElapsed_ = 0;
  bool fading_ = false, fadeUnscaled_ = false;
};

/// A button: its taps run the calls bound to it in the scene file.
class Button : public UIElement {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Button>& b);
  List<Binding> onClick;
  bool interactable = true;
  /// Extra listeners from code.
  std::vector<std::function<void()>> listeners;
  /// What a tap does: the bound calls, then the listeners.
  void click();
  /// Frames left of the pressed look after a tap.
  int pressedFrames = 0;
};

/// A horizontal slider between minValue and maxValue; value changes run its listeners.
class Slider : public UIElement {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Slider>& b);
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool interactable = true;
  List<ValueBinding> onValueChanged;  // bound calls; one without a fixed argument gets the new value
  float value() const { return sceneValue; }
  /// Clamps to the range; runs the bound calls, then the listeners, only when the value changes.
  /// NaN is ignored.
  void setValue(float v);
  /// Sets without running listeners.
  void setValueWithoutNotify(float v);
  void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
  void removeAllListeners() { listeners_.clear(); }
  /// The value itself, as scene files and scenarios read and write it (writes do not notify).
  float sceneValue = 0.0f;
  void awake() override;
  /// The value a press or drag at screen x stands for (left edge = minValue).
  float valueAtScreenX(float x) const;
  /// Where on screen the handle of a value sits (its centre, in pixels).
  float screenXForValue(float v) const;

private:
  std::vector<std::function<void(float)>> listeners_;
};

/// A scrollbar's handle position (0..1).
class Scrollbar : public UIElement {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Scrollbar>& b);
  float value = 0.0f;
};

/// Controls in drawing order: canvases by sort order (stable in hierarchy order), each canvas's
/// controls depth first; later ones are drawn on top. Controls outside any canvas count as order 0.
std::vector<UIElement*> uiDrawOrder(const Engine& engine);
/// The same, walking the hierarchy afresh (uiDrawOrder caches it until the hierarchy changes).
std::vector<UIElement*> uiDrawOrderUncached(const Engine& engine);
/// The topmost active, enabled raycast target under a screen point, or nullptr.
UIElement* uiHitTest(const Engine& engine, float x, float y);

/// What a press at a screen point lands on: an ad placeholder and the shown on-screen controls
/// are drawn over the scene's controls and take the press before them.
struct PressTarget {
  enum Kind { Nothing, Element, Ad, OnScreenControls } kind = Nothing;
  UIElement* element = nullptr;
  /// "nothing", "the ad placeholder", "the on-screen controls" or the element's object path.
  std::string describe() const;
};
PressTarget uiPressTarget(const Engine& engine, float x, float y);

/// The centre of the object's control rectangle on screen; false when it has no control.
bool uiCentre(const Object& o, float& x, float& y);
/// A player's gestures as raw input for the next snapshot, from the mouse: a click (down and up)
/// at a screen point, and a drag of a slider's handle from where it is to the value's place.
/// What they reach is the hit test's business when the frame runs.
void queueClick(Input& input, float x, float y);
void queueSliderDrag(Input& input, const Slider& slider, float value);
/// Where a press grabs the slider's handle: its centre, kept inside the track at the ends.
float sliderGrabX(const Slider& slider);

/// Whether a tap at the centre of o would reach o: shown, on screen, and neither covered by
/// another element nor by an ad placeholder or the on-screen controls.
bool uiReachable(const Engine& engine, const Object& o);
/// Whether the press target is o itself or something inside it (a button's label).
bool reachesObject(const PressTarget& t, const Object& o);

/// The UI step of the frame: pointer presses and releases reach the controls through the hit
/// test. A press goes to the topmost raycast target under it and from there to the nearest button
/// or slider on its object or a parent, so a label on a button does not swallow the tap. A button
/// clicks when the pointer that pressed it comes up over it again; a slider follows the pointer
/// that grabbed it (at the handle it keeps its value until the pointer moves; on the track it
/// jumps there). A full-screen ad takes every press; only its close control does anything.
class UiModule : public EngineModule {
public:
  void uiEvents(Engine& engine) override;
  void sceneUnloading(Engine&) override { captures_.clear(); }

private:
  struct Capture {
    std::weak_ptr<Object> object;
    bool slider = false;
    float pressX = 0;
    bool moved = false;
  };
  void press(Engine& engine, const PointerPress& p);
  void drag(Capture& c, float x);
  void release(Engine& engine, const PointerPress& p);
  std::map<long, Capture> captures_;
};

}  // namespace bg
