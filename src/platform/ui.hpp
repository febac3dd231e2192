#pragma once
// Retained UI controls in scene files: rectangles anchored to the screen and scaled from a
// reference resolution, with buttons, labels, images, sliders and scrollbars. Layout and
// hit-testing live here, so headless taps and real clicks take the same path.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/registry.hpp"

namespace bg {

/// Grows with every change of a control's layout value (LayoutValue) in the process: whatever was
/// worked out from the controls' rectangles holds while it stays.
std::uint64_t uiLayoutWrites();

/// A layout value of a control or a canvas (anchors, pivot, offset, size, scale, whether it takes
/// taps): reads like the value it holds, and an assignment that changes it bumps uiLayoutWrites,
/// so the focus and the hit test's users notice a moved control without comparing every value of
/// every control each frame.
template <class T> class LayoutValue {
public:
  /// Holds v.
  LayoutValue(const T& v) : v_(v) {}  // NOLINT: written as the value in class bodies
  /// Sets the value; a change (bit for bit) bumps uiLayoutWrites.
  LayoutValue& operator=(const T& v);
  /// Copies the other's value in, as an assignment of it.
  LayoutValue& operator=(const LayoutValue& o) { return *this = o.v_; }
  /// A copy holds the same value.
  LayoutValue(const LayoutValue&) = default;
  /// Reads as the value.
  operator const T&() const { return v_; }  // NOLINT: reads as the value
  /// The value itself.
  const T& get() const { return v_; }
  /// Member access to the value, read-only: writes go through assignment so they are noticed.
  const T* operator->() const { return &v_; }
  /// The value to fill in place (scene loading): counts as a change.
  T& edit();

private:
  T v_;
};

namespace detail {
void bumpLayoutWrites();
}  // namespace detail

template <class T> LayoutValue<T>& LayoutValue<T>::operator=(const T& v) {
  // Bit for bit, so a NaN written again is no change and -0 after 0 is one.
  if (std::memcmp(&v_, &v, sizeof(T)) != 0) detail::bumpLayoutWrites();
  v_ = v;
  return *this;
}

template <class T> T& LayoutValue<T>::edit() {
  detail::bumpLayoutWrites();
  return v_;
}

/// Layout values load, read and set as the values they hold.
template <class T> struct Codec<LayoutValue<T>> {
  static const char* type() { return Codec<T>::type(); }
  static void load(LayoutValue<T>& v, const Json& j, FieldLoad& ctx) { Codec<T>::load(v.edit(), j, ctx); }
  static Value get(const LayoutValue<T>& v) { return Codec<T>::get(v.get()); }
  static void set(LayoutValue<T>& v, const Value& x) {
    T t = v.get();
    Codec<T>::set(t, x);
    v = t;
  }
};

/// Root of a UI tree: scales its controls from the reference resolution to the screen.
class Canvas : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Canvas>& b);
  /// Reference width in pixels: the screen size the controls are laid out for.
  LayoutValue<float> referenceWidth = 1280.0f;
  /// Reference height in pixels.
  LayoutValue<float> referenceHeight = 720.0f;
  /// 0 = match width, 1 = match height, in between = blend (logarithmic), as phones expect.
  LayoutValue<float> matchWidthOrHeight = 0.5f;
  /// Canvases with a higher order draw over lower ones (and take taps first).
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
  /// Lower-left anchor in 0..1 of the parent rectangle (x right, y down).
  LayoutValue<Vec3> anchorMin = Vec3{0.5f, 0.5f, 0};
  /// Upper-right anchor; equal anchors pin the control to one point.
  LayoutValue<Vec3> anchorMax = Vec3{0.5f, 0.5f, 0};
  /// The point of the control that sits at its anchored position (0..1 of its own size).
  LayoutValue<Vec3> pivot = Vec3{0.5f, 0.5f, 0};
  LayoutValue<Vec3> anchoredPosition = Vec3{0, 0, 0};  ///< x right, y down, reference pixels from the anchor point
  /// Size in reference pixels, beyond the anchors' spread.
  LayoutValue<Vec3> sizeDelta = Vec3{100, 30, 0};
  /// The rectangle on screen in pixels, origin at the top-left corner.
  Rect screenRect() const;
  /// Whether the control takes taps: active in the hierarchy and enabled.
  LayoutValue<bool> raycastTarget = true;
};

/// A text label.
class Text : public UIElement {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Text>& b);
  /// The text shown.
  std::string text;
  /// Size in reference pixels (scaled with the canvas).
  int fontSize = 24;
  /// Text colour.
  Color color{0, 0, 0, 1};
  /// Where the text sits in the rectangle.
  TextAnchor alignment = TextAnchor::MiddleCenter;
  int alignmentIndex = 4;  ///< scene form of alignment (0..8, upper-left to lower-right)
  /// Turns the scene's alignmentIndex into alignment.
  void awake() override;
};

/// A coloured image, with a timed alpha fade in game time.
class Image : public UIElement {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Image>& b);
  /// Sits out the update pass until a fade starts.
  Image() { skipHook(kHookUpdate, true); }
  /// Colour; alpha is what fades.
  Color color{1, 1, 1, 1};
  /// The alpha shown now.
  float alpha() const { return color.a; }
  /// Sets the alpha at once (a running fade sets its own again next frame).
  void setAlpha(float a) { color.a = a; }
  /// Fades alpha to target over duration seconds (game time unless ignoreTimeScale); a new
  /// fade replaces a running one and starts from the alpha shown now.
  void crossFadeAlpha(float target, float duration, bool ignoreTimeScale = false);
  /// Whether a fade is running.
  bool fading() const { return fading_; }
  /// Advances a running fade.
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
  /// The calls a tap runs, in order.
  List<Binding> onClick;
  /// A control that is not interactable takes no taps and looks dimmed.
  LayoutValue<bool> interactable = true;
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
  /// The value at the left end.
  float minValue = 0.0f;
  /// The value at the right end.
  float maxValue = 1.0f;
  /// A slider that is not interactable ignores drags.
  LayoutValue<bool> interactable = true;
  List<ValueBinding> onValueChanged;  ///< bound calls; one without a fixed argument gets the new value
  /// The value now.
  float value() const { return sceneValue; }
  /// Clamps to the range; runs the bound calls, then the listeners, only when the value changes.
  /// NaN is ignored.
  void setValue(float v);
  /// Sets without running listeners.
  void setValueWithoutNotify(float v);
  /// Adds a code listener, called with each new value.
  void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
  /// Drops every code listener.
  void removeAllListeners() { listeners_.clear(); }
  /// The value itself, as scene files and scenarios read and write it (writes do not notify).
  float sceneValue = 0.0f;
  /// Clamps the scene's value into the range.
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
  /// Handle position, 0..1 of the track.
  float value = 0.0f;
};

/// Controls in drawing order: canvases by sort order (stable in hierarchy order), each canvas's
/// controls depth first; later ones are drawn on top. Controls outside any canvas count as order 0.
/// The list is kept until the hierarchy changes: valid until the next change of it (a click, a
/// scene load) and the next call; copy it to keep it across those.
const std::vector<UIElement*>& uiDrawOrder(const Engine& engine);
/// Changes whenever the draw order may have: a control or a canvas, or an object above one,
/// added, switched on or off, moved or removed, or a scene loaded.
std::uint64_t uiLayoutVersion(const Engine& engine);
/// The same, walking the hierarchy afresh (uiDrawOrder caches it until the hierarchy changes).
std::vector<UIElement*> uiDrawOrderUncached(const Engine& engine);
/// The topmost active, enabled raycast target under a screen point, or nullptr.
UIElement* uiHitTest(const Engine& engine, float x, float y);

/// What a press at a screen point lands on: an ad placeholder and the shown on-screen controls
/// are drawn over the scene's controls and take the press before them.
struct PressTarget {
  /// Nothing, a control, an ad placeholder or the on-screen controls.
  enum Kind { Nothing, Element, Ad, OnScreenControls } kind = Nothing;
  /// The control, when kind is Element.
  UIElement* element = nullptr;
  /// "nothing", "the ad placeholder", "the on-screen controls" or the element's object path.
  std::string describe() const;
};
/// What a press at (x, y) lands on, in the order they are drawn over each other.
PressTarget uiPressTarget(const Engine& engine, float x, float y);

/// The centre of the object's control rectangle on screen; false when it has no control.
bool uiCentre(const Object& o, float& x, float& y);
/// A player's gestures as raw input for the next snapshot, from the mouse: a click (down and up)
/// at a screen point, and a drag of a slider's handle from where it is to the value's place.
/// What they reach is the hit test's business when the frame runs.
/// A click at (x, y).
void queueClick(Input& input, float x, float y);
/// A drag of the slider's handle to value.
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
  /// Delivers this frame's pointer presses and releases to the controls.
  void uiEvents(Engine& engine) override;
  /// A pointer that held a control of the old scene holds nothing any more.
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
