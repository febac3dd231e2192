#include "platform/ui.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/log.hpp"
#include "platform/render.hpp"
#include "platform/registry.hpp"
#include "platform/sound_fx.hpp"

namespace bg {

namespace {
std::uint64_t g_layoutWrites = 1;
}  // namespace

std::uint64_t uiLayoutWrites() { return g_layoutWrites; }
void detail::bumpLayoutWrites() { ++g_layoutWrites; }

float Canvas::scaleFactor(int w, int h) const {
  if (w <= 0 || h <= 0 || !(referenceWidth > 0) || !(referenceHeight > 0)) return 1.0f;
  const float sw = static_cast<float>(w) / referenceWidth;
  const float sh = static_cast<float>(h) / referenceHeight;
  const float t = std::clamp(matchWidthOrHeight.get(), 0.0f, 1.0f);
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
  const Vec3 &amin = anchorMin, &amax = anchorMax, &piv = pivot, &pos = anchoredPosition, &size = sizeDelta;
  const float ax0 = parent.x + amin.x * parent.w, ax1 = parent.x + amax.x * parent.w;
  const float ay0 = parent.y + amin.y * parent.h, ay1 = parent.y + amax.y * parent.h;
  const float w = (ax1 - ax0) + size.x * scale;
  const float h = (ay1 - ay0) + size.y * scale;
  const float px = ax0 + (ax1 - ax0) * piv.x + pos.x * scale;
  const float py = ay0 + (ay1 - ay0) * piv.y + pos.y * scale;
  return Rect{px - piv.x * w, py - piv.y * h, w, h};
}

void Text::awake() { alignment = static_cast<TextAnchor>(std::clamp(alignmentIndex, 0, 8)); }

void Image::crossFadeAlpha(float target, float duration, bool ignoreTimeScale) {
  if (!(duration > 0)) {
    color.a = target;
    fading_ = false;
    skipHook(kHookUpdate, true);
    return;
  }
  fadeFrom_ = color.a;
  fadeTo_ = target;
  fadeDuration_ = duration;
  fadeElapsed_ = 0;
  fadeUnscaled_ = ignoreTimeScale;
  fading_ = true;
  skipHook(kHookUpdate, false);
}

void Image::update() {
  if (!fading_) return;
  const Time& t = engine().time();
  fadeElapsed_ += fadeUnscaled_ ? t.unscaledDeltaTime() : t.deltaTime();
  // Frame times summed in floats fall a hair short of the duration; that must still finish.
  const double k = fadeElapsed_ + 1e-6 >= fadeDuration_ ? 1.0 : fadeElapsed_ / fadeDuration_;
  color.a = static_cast<float>(fadeFrom_ + (fadeTo_ - fadeFrom_) * k);
  if (k >= 1.0) {
    fading_ = false;
    skipHook(kHookUpdate, true);
  }
}

namespace {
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
  // A value the method cannot take is dropped: a method taking nothing is still called.
  if (!fitArgument(arg, m->arg)) arg = Value{};
  if (!fitArgument(arg, m->arg)) {
    log(what + " failed: the call has no argument of the kind the method takes");
    return;
  }
  e.guarded(comp, b.method.c_str(), [&] { m->call(*comp, arg); });
}
}  // namespace

void Button::click() {
  pressedFrames = 6;
  // Every press is heard, whatever the button goes on to do.
  playSoundEffect("fx_click.wav", 1.0f, true);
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

float Slider::screenXForValue(float v) const {
  const Rect r = screenRect();
  const float range = maxValue - minValue;
  const float t = range != 0 ? std::clamp((v - minValue) / range, 0.0f, 1.0f) : 0.0f;
  return r.x + r.w * t;
}

float Slider::valueAtScreenX(float x) const {
  const Rect r = screenRect();
  const float t = r.w > 0 ? std::clamp((x - r.x) / r.w, 0.0f, 1.0f) : 0.0f;
  return minValue + (maxValue - minValue) * t;
}

namespace {
bool takesInput(const Component& c) { return c.isActiveAndEnabled(); }

// The control a press on an object reaches: the nearest button or slider on it or a parent.
Component* controlFor(Object& hit) {
  for (Object* o = &hit; o; o = o->parent()) {
    if (auto* b = o->getComponent<Button>(); b && takesInput(*b)) return b;
    if (auto* s = o->getComponent<Slider>(); s && takesInput(*s)) return s;
  }
  return nullptr;
}

// Sliders snap to a ten-thousandth of their range: finer than any pointer, and a drag back to
// where a value was gives that value again.
float snapped(const Slider& s, float v) {
  const float range = s.maxValue - s.minValue;
  if (range == 0) return s.minValue;
  const float t = std::round((v - s.minValue) / range * 10000.0f) / 10000.0f;
  return s.minValue + range * t;
}
}  // namespace

std::uint64_t uiLayoutVersion(const Engine& engine) {
  static const std::uint64_t bits =
      (std::uint64_t{1} << Engine::typeBit<UIElement>()) | (std::uint64_t{1} << Engine::typeBit<Canvas>());
  return engine.typeVersionOf(bits);
}

const std::vector<UIElement*>& uiDrawOrder(const Engine& engine) {
  // The hit test, the focus and the reachability of every control ask for this many times a
  // frame; walking the whole scene each time made the UI cost more than the physics. The order
  // only changes when a part of the hierarchy with controls or canvases in it does: a gate or a
  // passenger of the 3D world coming and going leaves it as it was.
  struct Cached {
    const Engine* engine = nullptr;
    std::uint64_t version = 0, scene = 0;
    std::vector<UIElement*> order;
  };
  static Cached cache;
  const std::uint64_t version = uiLayoutVersion(engine);
  if (cache.engine == &engine && cache.version == version && cache.scene == engine.sceneGeneration())
    return cache.order;
  cache.engine = &engine;
  cache.version = version;
  cache.scene = engine.sceneGeneration();
  cache.order = uiDrawOrderUncached(engine);
  return cache.order;
}

std::vector<UIElement*> uiDrawOrderUncached(const Engine& engine) {
  struct Entry {
    int order;
    UIElement* el;
  };
  std::vector<Entry> entries;
  // The walk goes parents first, so each object's canvas is its own or its parent's, kept on a
  // stack of the objects above it: no walk up the parents for each of the scene's objects.
  struct Above {
    const Object* object;
    Canvas* canvas;
  };
  std::vector<Above> above;
  static const std::uint64_t bits =
      (std::uint64_t{1} << Engine::typeBit<UIElement>()) | (std::uint64_t{1} << Engine::typeBit<Canvas>());
  // Only the parts of the town that hold controls or canvases: the rest has no canvas to pass on.
  engine.visitObjectsHolding(
      bits,
      [&](Object& o) {
        if (!o.activeInHierarchy()) return;
        while (!above.empty() && above.back().object != o.parent()) above.pop_back();
        Canvas* c = o.getComponent<Canvas>();
        if (!c && !above.empty()) c = above.back().canvas;
        above.push_back({&o, c});
        if (c && !c->isActiveAndEnabled()) return;  // a switched-off canvas shows nothing
        if (!o.getComponent<UIElement>()) return;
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

std::string PressTarget::describe() const {
  switch (kind) {
    case Element: return element ? element->object().path() : "nothing";
    case Ad: return "the ad placeholder";
    case OnScreenControls: return "the on-screen controls";
    case Nothing: break;
  }
  return "nothing";
}

PressTarget uiPressTarget(const Engine& engine, float x, float y) {
  PressTarget t;
  const AdOverlayLayout ads = layoutAdOverlay(currentAdOverlay(), engine.screenWidth(), engine.screenHeight());
  if (ads.interstitial.contains(x, y) || ads.topBanner.contains(x, y) || ads.rectangle.contains(x, y)) {
    t.kind = PressTarget::Ad;
    return t;
  }
  if (engine.inputMap().takesPress(x, y)) {
    t.kind = PressTarget::OnScreenControls;
    return t;
  }
  if (UIElement* hit = uiHitTest(engine, x, y)) {
    t.kind = PressTarget::Element;
    t.element = hit;
  }
  return t;
}

bool uiCentre(const Object& o, float& x, float& y) {
  auto* el = o.getComponent<UIElement>();
  if (!el) return false;
  const Rect r = el->screenRect();
  x = r.x + r.w / 2;
  y = r.y + r.h / 2;
  return true;
}

void queueClick(Input& in, float x, float y) {
  in.queuePointerDown(kMousePointer, x, y, Device::Mouse);
  in.queuePointerUp(kMousePointer, x, y);
}

float sliderGrabX(const Slider& s) {
  const Rect r = s.screenRect();
  return std::clamp(s.screenXForValue(s.value()), r.x, r.x + std::max(0.0f, r.w - 1));
}

void queueSliderDrag(Input& in, const Slider& s, float value) {
  const Rect r = s.screenRect();
  const float y = r.y + r.h / 2;
  const float from = sliderGrabX(s);
  const float to = s.screenXForValue(std::clamp(value, std::min(s.minValue, s.maxValue), std::max(s.minValue, s.maxValue)));
  in.queuePointerDown(kMousePointer, from, y, Device::Mouse);
  in.queuePointerMove(kMousePointer, to, y);
  in.queuePointerUp(kMousePointer, to, y);
}

bool reachesObject(const PressTarget& t, const Object& o) {
  if (t.kind != PressTarget::Element || !t.element) return false;
  for (const Object* p = &t.element->object(); p; p = p->parent())
    if (p == &o) return true;
  return false;
}

bool uiReachable(const Engine& engine, const Object& o) {
  float x = 0, y = 0;
  if (!o.activeInHierarchy() || !uiCentre(o, x, y)) return false;
  if (x < 0 || y < 0 || x >= static_cast<float>(engine.screenWidth()) || y >= static_cast<float>(engine.screenHeight()))
    return false;
  return reachesObject(uiPressTarget(engine, x, y), o);
}

void UiModule::press(Engine& engine, const PointerPress& p) {
  const AdOverlayState& adState = currentAdOverlay();
  const AdOverlayLayout ads = layoutAdOverlay(adState, engine.screenWidth(), engine.screenHeight());
  if (ads.interstitial.contains(p.x, p.y)) {
    if (ads.closeButton.contains(p.x, p.y) && adState.closeInterstitial) adState.closeInterstitial();
    return;
  }
  const PressTarget t = uiPressTarget(engine, p.x, p.y);
  if (t.kind != PressTarget::Element) return;
  Component* control = controlFor(t.element->object());
  if (!control) return;
  Capture c;
  c.object = control->object().weak_from_this();
  c.pressX = p.x;
  if (auto* s = dynamic_cast<Slider*>(control)) {
    if (!s->interactable) return;
    c.slider = true;
    const Rect r = s->screenRect();
    const float handle = s->screenXForValue(s->value());
    // A press on the handle grabs it where it is; a press on the track moves the handle there.
    if (std::fabs(p.x - handle) > std::max(r.h * 0.5f, 8.0f)) {
      s->setValue(snapped(*s, s->valueAtScreenX(p.x)));
      c.moved = true;
    }
  } else if (!static_cast<Button*>(control)->interactable) {
    return;
  }
  captures_[p.id] = c;
}

void UiModule::drag(Capture& c, float x) {
  if (!c.slider) return;
  if (!c.moved && std::fabs(x - c.pressX) < 0.5f) return;  // a grab that has not moved yet
  c.moved = true;
  auto o = c.object.lock();
  if (!o || !o->activeInHierarchy()) return;
  if (auto* s = o->getComponent<Slider>(); s && takesInput(*s) && s->interactable)
    s->setValue(snapped(*s, s->valueAtScreenX(x)));
}

void UiModule::release(Engine& engine, const PointerPress& p) {
  auto it = captures_.find(p.id);
  if (it == captures_.end()) return;
  Capture c = it->second;
  captures_.erase(it);
  if (c.slider) {
    drag(c, p.x);
    return;
  }
  // A button clicks when the pointer comes up over it again (sliding off cancels the press).
  auto o = c.object.lock();
  if (!o || !o->activeInHierarchy()) return;
  const PressTarget t = uiPressTarget(engine, p.x, p.y);
  if (t.kind != PressTarget::Element || controlFor(t.element->object()) != o->getComponent<Button>()) return;
  if (auto* b = o->getComponent<Button>(); b && takesInput(*b) && b->interactable) b->click();
}

void UiModule::uiEvents(Engine& engine) {
  const Input& in = engine.input();
  // Copies: a click may load a scene or change what is held.
  const std::vector<PointerPress> events = in.pointerEvents();
  for (const auto& e : events) {
    if (e.down) press(engine, e);
    else release(engine, e);
  }
  for (auto& [id, c] : captures_)
    if (auto p = in.pointers().find(id); p != in.pointers().end()) drag(c, p->second.x);
}

void Canvas::describe(ClassBuilder<Canvas>& b) {
  b.field("referenceWidth", &Canvas::referenceWidth)
      .field("referenceHeight", &Canvas::referenceHeight)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("sortOrder", &Canvas::sortOrder);
}

void UIElement::describe(ClassBuilder<UIElement>& b) {
  b.field("anchorMin", &UIElement::anchorMin)
      .field("anchorMax", &UIElement::anchorMax)
      .field("pivot", &UIElement::pivot)
      .field("anchoredPosition", &UIElement::anchoredPosition)
      .field("sizeDelta", &UIElement::sizeDelta)
      .field("raycastTarget", &UIElement::raycastTarget);
}

void Text::describe(ClassBuilder<Text>& b) {
  b.inherit<UIElement>()
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignmentIndex);
}

void Image::describe(ClassBuilder<Image>& b) {
  b.inherit<UIElement>().field("color", &Image::color);
}

void Button::describe(ClassBuilder<Button>& b) {
  b.inherit<UIElement>().field("onClick", &Button::onClick).field("interactable", &Button::interactable);
}

void Slider::describe(ClassBuilder<Slider>& b) {
  b.inherit<UIElement>()
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("value", &Slider::sceneValue)
      .field("interactable", &Slider::interactable)
      .field("onValueChanged", &Slider::onValueChanged);
}

void Scrollbar::describe(ClassBuilder<Scrollbar>& b) {
  b.inherit<UIElement>().field("value", &Scrollbar::value);
}

}  // namespace bg
