#include "platform/ui.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/log.hpp"

namespace bg {

float Canvas::scaleFactor(int w, int h) const {
  if (w <= 0 || h <= 0 || !(referenceWidth > 0) || !(referenceHeight > 0)) return 1.0f;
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
  // Parent rectangle: the nearest parent control, or the whole screen. A canvas always spans
  // the screen, whatever control shares its object.
  Rect parent{0, 0, W, H};
  if (!object().getComponent<Canvas>()) {
    for (Object* p = object().parent(); p; p = p->parent()) {
      if (p->getComponent<Canvas>()) break;
      if (auto* pe = p->getComponent<UIElement>()) {
        parent = pe->screenRect();
        break;
      }
    }
  } else {
    return parent;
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
  if (!(duration > 0)) {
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
  const Time& t = engine().time();
  fadeElapsed_ += fadeUnscaled_ ? t.unscaledDeltaTime() : t.deltaTime();
  // Frame times summed in floats fall a hair short of the duration; that must still finish.
  const double k = fadeElapsed_ + 1e-6 >= fadeDuration_ ? 1.0 : fadeElapsed_ / fadeDuration_;
  color.a = static_cast<float>(fadeFrom_ + (fadeTo_ - fadeFrom_) * k);
  if (k >= 1.0) fading_ = false;
}

namespace {
ArgKind kindOf(const Value& v) {
  if (std::holds_alternative<int>(v)) return ArgKind::Int;
  if (std::holds_alternative<float>(v)) return ArgKind::Float;
  if (std::holds_alternative<bool>(v)) return ArgKind::Bool;
  if (std::holds_alternative<std::string>(v)) return ArgKind::String;
  return ArgKind::None;
}

void runBinding(Engine& e, const Binding& b, const Value& eventArg) {
  const std::string what = "UI binding " + b.className + "." + b.method;
  Object* target = b.target.get();
  if (!target) {
    log(what + " failed: its target object is gone");
    return;
  }
  Component* comp = nullptr;
  for (const auto& c : target->components())
    if (c->className() == b.className) {
      comp = c.get();
      break;
    }
  const MethodInfo* m = comp ? comp->classInfo()->method(b.method) : nullptr;
  if (!comp || !m) {
    log(what + " failed: " + target->path() + " has no such component or method");
    return;
  }
  // A fixed argument wins; otherwise the event's own value, when the method takes that kind.
  const bool fromEvent = std::holds_alternative<std::monostate>(b.argument);
  Value arg = fromEvent ? eventArg : b.argument;
  // A slider's value reaches a whole-number method rounded and a flag method as "not zero".
  if (const float* f = std::get_if<float>(&arg); f && fromEvent) {
    if (m->arg == ArgKind::Int) arg = static_cast<int>(std::lround(*f));
    else if (m->arg == ArgKind::Bool) arg = *f != 0.0f;
  }
  if (kindOf(arg) != m->arg) arg = Value{};
  if (kindOf(arg) != m->arg) {
    log(what + " failed: the call has no argument of the kind the method takes");
    return;
  }
  e.guarded(comp, b.method.c_str(), [&] { m->call(*comp, arg); });
}
}  // namespace

void Button::click() {
  pressedFrames = 6;
  // Copies: a call may change the bindings or listeners, or switch this button's scene away.
  const auto bindings = onClick.items;
  for (const auto& b : bindings) runBinding(engine(), b, Value{});
  const auto ls = listeners;
  for (const auto& l : ls) engine().guarded(this, "onClick", l);
}

namespace {
float clampToRange(float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }
}  // namespace

void Slider::awake() { sceneValue = clampToRange(sceneValue, minValue, maxValue); }

void Slider::setValueWithoutNotify(float v) {
  if (std::isnan(v)) return;
  sceneValue = clampToRange(v, minValue, maxValue);
}

void Slider::setValue(float v) {
  const float old = sceneValue;
  setValueWithoutNotify(v);
  if (sceneValue == old) return;
  const float now = sceneValue;
  const auto bindings = onValueChanged.items;
  for (const auto& b : bindings) runBinding(engine(), b, Value{now});
  const auto ls = listeners_;  // a listener may add another
  for (const auto& l : ls) engine().guarded(this, "onValueChanged", [&] { l(now); });
}

float Slider::valueAtScreenX(float x) const {
  const Rect r = screenRect();
  const float t = r.w > 0 ? std::clamp((x - r.x) / r.w, 0.0f, 1.0f) : 0.0f;
  return minValue + (maxValue - minValue) * t;
}

namespace {
UiModule& uiModuleOf(Engine& e) {
  for (auto* m : e.modules())
    if (auto* ui = dynamic_cast<UiModule*>(m)) return *ui;
  throw std::logic_error("no UI module installed: taps cannot reach the controls");
}

bool takesInput(const Component& c) { return c.isActiveAndEnabled(); }

// A press on an object reaches the nearest button or slider on it or a parent.
void deliverPress(Object& hit, float x) {
  for (Object* o = &hit; o; o = o->parent()) {
    if (auto* b = o->getComponent<Button>(); b && takesInput(*b)) {
      if (b->interactable) b->click();
      return;
    }
    if (auto* s = o->getComponent<Slider>(); s && takesInput(*s)) {
      if (s->interactable) s->setValue(s->valueAtScreenX(x));
      return;
    }
  }
}
}  // namespace

void queueTap(Engine& e, Object& o) { uiModuleOf(e).queueTap(o); }
void queueSlide(Engine& e, Object& o, float v) { uiModuleOf(e).queueSlide(o, v); }

std::vector<UIElement*> uiDrawOrder(const Engine& engine) {
  struct Entry {
    int order;
    UIElement* el;
  };
  std::vector<Entry> entries;
  engine.forEachObject(
      [&](Object& o) {
        if (!o.activeInHierarchy()) return;
        Canvas* c = canvasOf(o);
        if (c && !c->isActiveAndEnabled()) return;  // a switched-off canvas shows nothing
        const int order = c ? c->sortOrder : 0;
        for (auto* el : o.getComponents<UIElement>())
          if (el->isActiveAndEnabled()) entries.push_back({order, el});
      },
      false);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
  std::vector<UIElement*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.el);
  return out;
}

UIElement* uiHitTest(const Engine& engine, float x, float y) {
  UIElement* hit = nullptr;
  for (auto* el : uiDrawOrder(engine))
    if (el->raycastTarget && el->screenRect().contains(x, y)) hit = el;
  return hit;
}

void UiModule::uiEvents(Engine& engine) {
  auto queued = std::move(taps_);
  taps_.clear();
  for (auto& q : queued) {
    auto o = q.object.lock();
    // A player cannot reach a control that is hidden or switched off.
    if (!o || !o->activeInHierarchy()) continue;
    if (q.slide) {
      if (auto* s = o->getComponent<Slider>(); s && takesInput(*s) && s->interactable) s->setValue(q.value);
    } else if (auto* b = o->getComponent<Button>(); b && takesInput(*b) && b->interactable) {
      b->click();
    }
  }
  for (const auto& p : engine.input().presses())
    if (UIElement* hit = uiHitTest(engine, p.x, p.y)) deliverPress(hit->object(), p.x);
}

}  // namespace bg
