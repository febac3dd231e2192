#pragma once
// Retained UI controls in scene files: rectangles anchored to the screen and scaled from a
// reference resolution, with buttons, labels, images, sliders and scrollbars. Layout and
// hit-testing live here, so headless taps and real clicks take the same path.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.hpp"

namespace bg {

/// Root of a UI tree: scales its controls from the reference resolution to the screen.
class Canvas : public Component {
public:
  float referenceWidth = 1280.0f;
  float referenceHeight = 720.0f;
  /// 0 = match width, 1 = match height, in between = blend (logarithmic), as phones expect.
  float matchWidthOrHeight = 0.5f;
  int sortOrder = 0;
  float scaleFactor(int screenW, int screenH) const;
};

/// A control's rectangle: anchors in 0..1 of the parent rectangle, pivot, offset and size in
/// reference pixels. Every control component derives from it.
class UIElement : public Component {
public:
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
  Color color{1, 1, 1, 1};
  float alpha() const { return color.a; }
  void setAlpha(float a) { color.a = a; }
  /// Fades alpha to target over duration seconds (game time unless ignoreTimeScale).
  void crossFadeAlpha(float target, float duration, bool ignoreTimeScale = false);
  void update() override;

private:
  float fadeFrom_ = 1, fadeTo_ = 1, fadeDuration_ = 0, fadeElapsed_ = 0;
  bool fading_ = false, fadeUnscaled_ = false;
};

/// A button: its taps run the calls bound to it in the scene file.
class Button : public UIElement {
public:
  List<Binding> onClick;
  bool interactable = true;
  /// Extra listeners from code.
  std::vector<std::function<void()>> listeners;
  /// What a tap does: the bound calls, then the listeners.
  void click();
  /// Frames left of the pressed look after a tap.
  int pressedFrames = 0;
};

/// A slider between minValue and maxValue; value changes run its listeners.
class Slider : public UIElement {
public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  List<Binding> onValueChanged;  // bound calls; a float argument-less binding receives nothing
  float value() const { return value_; }
  /// Clamps to the range; runs the listeners only when the value changes.
  void setValue(float v);
  /// Sets without running listeners.
  void setValueWithoutNotify(float v);
  void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
  /// The scene form of the start value.
  float sceneValue = 0.0f;
  void awake() override;

private:
  float value_ = 0.0f;
  std::vector<std::function<void(float)>> listeners_;
};

/// A scrollbar's handle position (0..1).
class Scrollbar : public UIElement {
public:
  float value = 0.0f;
};

/// Queues a player's tap on the button on an object; it runs in the next frame's UI step.
void queueTap(Engine& engine, Object& buttonObject);
/// The UI step of the frame: pointer presses and queued taps reach buttons.
class UiModule : public EngineModule {
public:
  void uiEvents(Engine& engine) override;
};

}  // namespace bg
