#include "platform/ui_focus.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/register_platform.hpp"
#include "platform/render.hpp"
#include "platform/registry.hpp"

namespace bg {

namespace {

struct Centre {
  float x, y;
};
Centre centreOf(const UIElement& el) {
  const Rect r = el.screenRect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

// The control a press on the object reaches: its own button or slider.
UIElement* controlOn(const Object& o) {
  if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled() && b->interactable) return b;
  if (auto* s = o.getComponent<Slider>(); s && s->isActiveAndEnabled() && s->interactable) return s;
  return nullptr;
}

bool anyDown(const Input& in, std::initializer_list<const char*> keys, std::initializer_list<const char*> buttons = {}) {
  if (!in.anyDown()) return false;  // most frames: no names to look up
  for (const char* k : keys)
    if (in.keyDown(k)) return true;
  for (const char* b : buttons)
    if (in.buttonDown(b)) return true;
  return false;
}

void press(UIElement& el) {
  if (auto* b = dynamic_cast<Button*>(&el)) {
    if (b->isActiveAndEnabled() && b->interactable) b->click();
  }
}

FocusModule* moduleOf(const Engine& engine) {
  for (auto* m : engine.modules())
    if (auto* f = dynamic_cast<FocusModule*>(m)) return f;
  return nullptr;
}

// The candidates rest on the draw order and on the primary-action markers among the controls.
std::uint64_t basisVersion(const Engine& engine) {
  return std::max(uiLayoutVersion(engine), engine.typeVersion<DefaultFocus>());
}

constexpr float kStickThreshold = 0.5f;
constexpr float kSliderStep = 0.1f;  // of the slider's range per key press

}  // namespace

std::vector<UIElement*> uiFocusable(const Engine& engine) {
  // Runs every frame: each rectangle is worked out once here, where asking uiReachable of every
  // control would hit-test the whole draw order again per control. The answer is the same: a
  // control counts when a press at its centre would reach it.
  const std::vector<UIElement*>& order = uiDrawOrder(engine);
  struct Target {
    UIElement* el;
    Rect rect;
  };
  std::vector<Target> targets;
  for (UIElement* el : order)
    if (el->raycastTarget) targets.push_back({el, el->screenRect()});
  const AdOverlayLayout ads = layoutAdOverlay(currentAdOverlay(), engine.screenWidth(), engine.screenHeight());
  const float W = static_cast<float>(engine.screenWidth()), H = static_cast<float>(engine.screenHeight());
  auto reaches = [&](const Object& o, float x, float y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    if (ads.interstitial.contains(x, y) || ads.topBanner.contains(x, y) || ads.rectangle.contains(x, y)) return false;
    if (engine.inputMap().takesPress(x, y)) return false;
    const UIElement* hit = nullptr;
    for (const Target& t : targets)
      if (t.rect.contains(x, y)) hit = t.el;
    for (const Object* p = hit ? &hit->object() : nullptr; p; p = p->parent())
      if (p == &o) return true;
    return false;
  };

  struct Found {
    UIElement* el;
    Centre c;
    float h;
  };
  std::vector<Found> out;
  for (UIElement* el : order) {
    const Object& o = el->object();
    if (controlOn(o) != el || !o.activeInHierarchy()) continue;
    float x = 0, y = 0;
    if (!uiCentre(o, x, y) || !reaches(o, x, y)) continue;
    const Rect r = el->screenRect();
    out.push_back({el, Centre{r.x + r.w / 2, r.y + r.h / 2}, r.h});
  }
  std::stable_sort(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.c.y < b.c.y; });
  // Rows: controls whose centres lie within half the smaller height of the row's first one.
  std::vector<UIElement*> sorted;
  sorted.reserve(out.size());
  for (std::size_t i = 0; i < out.size();) {
    const float y0 = out[i].c.y;
    const float tol = out[i].h / 2;
    std::size_t j = i + 1;
    while (j < out.size() && out[j].c.y - y0 <= std::max(tol, 1.0f)) ++j;
    std::stable_sort(out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(j),
                     [](const Found& a, const Found& b) { return a.c.x < b.c.x; });
    for (std::size_t k = i; k < j; ++k) sorted.push_back(out[k].el);
    i = j;
  }
  return sorted;
}

LiveSet<DrivingControls>& DrivingControls::live() {
  static LiveSet<DrivingControls> set;
  return set;
}

bool uiDriving(const Engine& engine) {
  for (auto* d : DrivingControls::live().items())
    if (&d->engine() == &engine && d->isActiveAndEnabled()) return true;
  return false;
}

bool uiOnScreenControlsFit(const Engine& engine, const std::vector<ScreenPoint>& points) {
  if (currentAdOverlay().interstitial) return false;
  const Object* controls = nullptr;
  for (UIElement* el : uiDrawOrder(engine)) {
    if (!controls) {
      if (auto* d = el->object().getComponent<DrivingControls>(); d && d->isActiveAndEnabled()) controls = &el->object();
      continue;
    }
    auto* img = dynamic_cast<Image*>(el);
    // Faint overlays (a finished fade) and the driving controls' own parts do not count.
    if (!img || img->alpha() < 0.1f) continue;
    bool inside = false;
    for (const Object* o = &el->object(); o && !inside; o = o->parent()) inside = o == controls;
    if (inside) continue;
    const Rect r = img->screenRect();
    for (const ScreenPoint& p : points)
      if (r.contains(p.x, p.y)) return false;
  }
  return controls != nullptr;
}

UIElement* uiFocusNeighbour(const std::vector<UIElement*>& candidates, const UIElement& from, FocusMove move) {
  const Centre f = centreOf(from);
  const float dx = move == FocusMove::Left ? -1.0f : move == FocusMove::Right ? 1.0f : 0.0f;
  const float dy = move == FocusMove::Up ? -1.0f : move == FocusMove::Down ? 1.0f : 0.0f;
  UIElement* best = nullptr;
  float bestScore = 0;
  for (UIElement* c : candidates) {
    if (c == &from) continue;
    const Centre p = centreOf(*c);
    const float vx = p.x - f.x, vy = p.y - f.y;
    const float along = vx * dx + vy * dy;
    if (along < 1.0f) continue;
    const float side = std::fabs(vx * dy - vy * dx);
    // Sideways drift weighs double, so the control straight ahead wins over a closer diagonal one.
    const float score = along + 2.0f * side;
    if (!best || score < bestScore) {
      best = c;
      bestScore = score;
    }
  }
  return best;
}

UIElement* FocusModule::focused() const {
  auto o = focus_.lock();
  return o ? controlOn(*o) : nullptr;
}

void FocusModule::focus(UIElement* el) {
  if (el) focus_ = el->object().weak_from_this();
  else focus_.reset();
}

void FocusModule::sceneUnloading(Engine&) {
  focus_.reset();
  shownDefaults_.clear();
  basis_.engine = nullptr;
}

bool FocusModule::basisHolds(const Engine& engine, const AdOverlayState& ads) {
  const Basis& b = basis_;
  return b.engine == &engine && b.structure == basisVersion(engine) && b.scene == engine.sceneGeneration() &&
         b.layoutWrites == uiLayoutWrites() && b.width == engine.screenWidth() && b.height == engine.screenHeight() &&
         b.onScreenControls == engine.inputMap().onScreenControls() && b.topBanner == ads.topBanner &&
         b.rectangle == ads.rectangle && b.interstitial == ads.interstitial;
}

const std::vector<UIElement*>& FocusModule::candidates(Engine& engine, const AdOverlayState& ads) {
  if (basisHolds(engine, ads)) return candidates_;
  candidates_ = uiFocusable(engine);
  Basis& b = basis_;
  b.engine = &engine;
  b.structure = basisVersion(engine);
  b.scene = engine.sceneGeneration();
  b.layoutWrites = uiLayoutWrites();
  b.width = engine.screenWidth();
  b.height = engine.screenHeight();
  b.onScreenControls = engine.inputMap().onScreenControls();
  b.topBanner = ads.topBanner;
  b.rectangle = ads.rectangle;
  b.interstitial = ads.interstitial;
  defaults_.clear();
  for (UIElement* el : uiDrawOrder(engine)) {
    if (auto* marker = el->object().getComponent<DefaultFocus>();
        marker && std::find(candidates_.begin(), candidates_.end(), el) != candidates_.end())
      defaults_.push_back({el, marker});
  }
  return candidates_;
}

void FocusModule::settle(const std::vector<UIElement*>& candidates) {
  // A panel's primary action that has just come into view takes the focus; when several do at
  // once, the one drawn on top (the panel opened over the others) wins.
  // Two short lists swapped each frame: a set built and freed per frame cost more than the rest.
  std::vector<std::uint64_t>& shown = shownScratch_;
  shown.clear();
  UIElement* opened = nullptr;
  UIElement* topDefault = nullptr;
  for (auto [el, marker] : defaults_) {
    if (!marker->isActiveAndEnabled()) continue;
    const std::uint64_t id = el->object().id();
    shown.push_back(id);
    topDefault = el;
    if (std::find(shownDefaults_.begin(), shownDefaults_.end(), id) == shownDefaults_.end()) opened = el;
  }
  shownDefaults_.swap(shown);
  if (opened) {
    focus(opened);
    return;
  }
  UIElement* now = focused();
  if (now && std::find(candidates.begin(), candidates.end(), now) != candidates.end()) return;
  // The focused control went away (or none was focused): the shown primary action, else the first.
  focus(topDefault ? topDefault : candidates.empty() ? nullptr : candidates.front());
}

void FocusModule::uiEvents(Engine& engine) {
  const AdOverlayState& ads = currentAdOverlay();
  const std::vector<UIElement*>& candidates = this->candidates(engine, ads);
  settle(candidates);
  Input& in = engine.input();

  // The back key closes a full-screen ad as its close control does, and goes no further back.
  if (ads.interstitial && in.keyDown("Escape")) {
    in.consumeKey("Escape");
    if (ads.closeInterstitial) ads.closeInterstitial();
    return;
  }

  // The start control answers Space wherever the focus is.
  if (anyDown(in, {"Space"}, {"a", "start"})) {
    StartControl* best = nullptr;
    for (auto* s : engine.liveObjectsOfType<StartControl>()) {
      if (!s->isActiveAndEnabled()) continue;
      UIElement* c = controlOn(s->object());
      if (!c || std::find(candidates.begin(), candidates.end(), c) == candidates.end()) continue;
      if (!best || s->order < best->order) best = s;
    }
    if (best) {
      press(*controlOn(best->object()));
      return;
    }
  }

  UIElement* current = focused();
  if (!current) return;
  if (anyDown(in, {"Return", "Space"}, {"a", "start"})) {
    press(*current);
    return;
  }
  if (anyDown(in, {"Tab"})) {
    auto it = std::find(candidates.begin(), candidates.end(), current);
    const std::size_t i = it == candidates.end() ? 0 : static_cast<std::size_t>(it - candidates.begin());
    focus(candidates[(i + 1) % candidates.size()]);
    return;
  }
  if (uiDriving(engine)) return;  // the arrows steer the bus

  // The stick counts once per push past the threshold, as one key press does.
  auto push = [](float v, int& latch) {
    const int now = v > kStickThreshold ? 1 : v < -kStickThreshold ? -1 : 0;
    const bool pushed = now != 0 && now != latch;
    latch = now;
    return pushed ? now : 0;
  };
  const int sx = push(in.padAxis(PadAxis::LeftX), stickX_), sy = push(in.padAxis(PadAxis::LeftY), stickY_);
  std::optional<FocusMove> move;
  if (anyDown(in, {"Up"}, {"up"}) || sy < 0) move = FocusMove::Up;
  else if (anyDown(in, {"Down"}, {"down"}) || sy > 0) move = FocusMove::Down;
  else if (anyDown(in, {"Left"}, {"left"}) || sx < 0) move = FocusMove::Left;
  else if (anyDown(in, {"Right"}, {"right"}) || sx > 0) move = FocusMove::Right;
  if (!move) return;
  if (auto* s = dynamic_cast<Slider*>(current); s && (*move == FocusMove::Left || *move == FocusMove::Right)) {
    const float step = (s->maxValue - s->minValue) * kSliderStep;
    s->setValue(s->value() + (*move == FocusMove::Right ? step : -step));
    return;
  }
  if (UIElement* next = uiFocusNeighbour(candidates, *current, *move)) focus(next);
}

UIElement* uiFocused(const Engine& engine) {
  FocusModule* m = moduleOf(engine);
  return m ? m->focused() : nullptr;
}

void registerFocusComponents(Registry& reg) {
  registerClass<DefaultFocus>(reg, "DefaultFocus");
  registerClass<StartControl>(reg, "StartControl");
  registerClass<DrivingControls>(reg, "DrivingControls");
}

void StartControl::describe(ClassBuilder<StartControl>& b) {
  b.field("order", &StartControl::order);
}

}  // namespace bg
