#include "platform/ui.hpp"

#include <algorithm>
#include <cmath>

#include "platform/log.hpp"

namespace bg {

float Canvas::scaleFactor(int w, int h) const {
  const float sw = static_cast<float>(w) / referenceWidth;
  const float sh = static_cast<float>(h) / referenceHeight;
  const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blending in log space keeps the scale fair for both wide and tall screens.
  return std::pow(2.0f, std::log2(sw) * (1 - t) + std::log2(sh) * t);
}

namespace {
Canvas* canvasOf(const Object& o) {
  for (const Object* p = &o; p; p = p->parent())
    if (auto* c = p->getComponent<Canvas>()) return c;
  return nullptr;
}
}  // namespace

Rect UIElement::screenRect() const {
  Engine& e = engine();
  const float W = static_cast<float>(e.screenWidth()), H = static_cast<float>(e.screenHeight());
  Canvas* canvas = canvasOf(object());
  const float scale = canvas ? canvas->scaleFactor(e.screenWidth(), e.screenHeight()) : 1.0f;
  // Parent rectangle: the nearest parent control, or the whole screen.
  Rect parent{0, 0, W, H};
  for (Object* p = object().parent(); p; p = p->parent()) {
    if (auto* pe = p->getComponent<UIElement>()) {
      parent = pe->screenRect();
      break;
    }
    if (p->getComponent<Canvas>()) break;
  }
  const float ax0 = parent.x + anchorMin.x * parent.w, ax1 = parent.x + anchorMax.x * parent.w;
  const float ay0 = parent.y + anchorMin.y * parent.h, ay1 = parent.y + anchorMax.y * parent.h;
  const float w = (ax1 - ax0) + sizeDelta.x * scale;
  const float h = (ay1 - ay0) + sizeDelta.y * scale;
  const float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x * scale;
  const float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y * scale;
  return Rect{px - pivot.x * w, py - pivot.y * h, w, h};
}

void Text::awake() { alignment = static_cast<TextAnchor>(std::clamp(alignmentIndex, 0, 8)); }

void Image::crossFadeAlpha(float target, float duration, bool ignoreTimeScale) {
  if (duration <= 0) {
    color.a = target;
    fading_ = false;
    return;
  }
  fadeFrom_ = color.a;
  fadeTo_ = target;
  fadeDuration_ = duration;
  fadeElapsed_ = 0;
  fadeUnscaled_ = ignoreTimeScale;
  fading_ = true;
}

void Image::update() {
  if (!fading_) return;
  fadeElapsed_ += fadeUnscaled_ ? engine().time().unscaledDeltaTime() : engine().time().deltaTime();
  const float t = std::min(1.0f, fadeElapsed_ / fadeDuration_);
  color.a = fadeFrom_ + (fadeTo_ - fadeFrom_) * t;
  if (t >= 1.0f) fading_ = false;
}

static void runBinding(Engine& e, const Binding& b, const Value& eventArg) {
  Object* target = b.target.get();
  if (!target) {
    log("UI binding " + b.className + "." + b.method + " failed: its target object is gone");
    return;
  }
  Component* comp = nullptr;
  for (const auto& c : target->components())
    if (c->className() == b.className) comp = c.get();
  if (!comp) return;
  const Value arg = std::holds_alternative<std::monostate>(b.argument) ? eventArg : b.argument;
  e.guarded(comp, b.method.c_str(), [&] {
    const MethodInfo* m = comp->classInfo()->method(b.method);
    if (m->arg == ArgKind::None) m->call(*comp, Value{});
    else m->call(*comp, arg);
  });
}

void Button::click() {
  pressedFrames = 6;
  for (const auto& b : onClick) runBinding(engine(), b, Value{});
  for (auto& l : listeners) engine().guarded(this, "onClick", l);
}

void Slider::awake() { value_ = std::clamp(sceneValue, std::min(minValue, maxValue), std::max(minValue, maxValue)); }

void Slider::setValueWithoutNotify(float v) {
  value_ = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

void Slider::setValue(float v) {
  const float old = value_;
  setValueWithoutNotify(v);
  if (value_ == old) return;
  for (const auto& b : onValueChanged) runBinding(engine(), b, Value{value_});
  auto ls = listeners_;  // a listener may add another
  for (auto& l : ls) engine().guarded(this, "onValueChanged", [&] { l(value_); });
}

namespace {
std::vector<std::weak_ptr<Object>>& tapQueue() {
  static std::vector<std::weak_ptr<Object>> q;
  return q;
}
}  // namespace

void queueTap(Engine&, Object& o) { tapQueue().push_back(o.weak_from_this()); }

void UiModule::uiEvents(Engine& engine) {
  auto taps = std::move(tapQueue());
  tapQueue().clear();
  for (auto& w : taps) {
    auto o = w.lock();
    if (!o || !o->activeInHierarchy()) continue;
    if (auto* b = o->getComponent<Button>())
      if (b->isActiveAndEnabled() && b->interactable) b->click();
  }
  // Pointer presses: the last-drawn (topmost) button under the pointer takes the tap.
  for (const auto& p : engine.input().presses()) {
    Button* hit = nullptr;
    engine.forEachObject(
        [&](Object& o) {
          for (auto* b : o.getComponents<Button>())
            if (b->isActiveAndEnabled() && b->interactable && b->raycastTarget && b->screenRect().contains(p.x, p.y))
              hit = b;
        },
        false);
    if (hit) hit->click();
  }
}

}  // namespace bg
