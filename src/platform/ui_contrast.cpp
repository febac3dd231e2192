#include "platform/ui_contrast.hpp"

#include <algorithm>
#include <cmath>

#include "platform/object.hpp"
#include "platform/ui.hpp"

namespace bg {

namespace {

float linear(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float luminance(const Color& c) { return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b); }

Color over(const Color& top, const Color& below) {
  const float a = std::clamp(top.a, 0.0f, 1.0f);
  return Color(top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), 1.0f);
}

struct Layer {
  const Object* owner;
  Rect rect;
  Color color;
};

bool isAncestorOrSelf(const Object* a, const Object* o) {
  for (; o; o = o->parent())
    if (o == a) return true;
  return false;
}

/// Switched on in the scene below the canvas; whether the canvas itself shows is another question
/// (a look, a prompt), asked of the text as well.
bool shownInScene(const Object* o, const Object* canvas) {
  for (; o && o != canvas; o = o->parent())
    if (!o->activeSelf()) return false;
  return true;
}

class Walk {
public:
  Walk(const Object& canvas, const Color& backdrop, float minRatio)
      : canvas_(&canvas), backdrop_(backdrop), min_(minRatio) {}

  void visit(const Object& o) {
    const Button* button = o.getComponent<Button>();
    bool drewBackground = false;
    for (const auto& comp : o.components()) {
      if (!comp->enabled()) continue;
      if (auto* img = dynamic_cast<const Image*>(comp.get())) {
        layers_.push_back({&o, img->screenRect(), img->color});
        drewBackground = true;
      } else if (auto* t = dynamic_cast<const Text*>(comp.get())) {
        check(o, *t);
      }
    }
    // A button without an image of its own is drawn as a light grey box (the window's default look).
    if (button && !drewBackground) layers_.push_back({&o, button->screenRect(), Color(0.882f, 0.882f, 0.882f, 1.0f)});
    for (const auto& ch : o.children()) visit(*ch);
  }

  std::vector<ContrastProblem> problems;

private:
  void check(const Object& o, const Text& t) {
    const Rect r = t.screenRect();
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    Color behind = backdrop_;
    behind.a = 1.0f;
    for (const Layer& l : layers_) {
      if (!l.rect.contains(cx, cy)) continue;
      if (!isAncestorOrSelf(l.owner, &o) && !shownInScene(l.owner, canvas_)) continue;
      behind = over(l.color, behind);
    }
    const Color ink = over(t.color, behind);
    const float ratio = contrastRatio(ink, behind);
    if (ratio < min_) problems.push_back({o.path(), ratio, t.color, behind});
  }

  const Object* canvas_;
  Color backdrop_;
  float min_;
  std::vector<Layer> layers_;
};

bool isRootCanvas(const Object& o) {
  if (!o.getComponent<Canvas>()) return false;
  for (const Object* p = o.parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return false;
  return true;
}

void collectCanvases(const Object& o, std::vector<const Object*>& out) {
  if (isRootCanvas(o)) {
    out.push_back(&o);
    return;
  }
  for (const auto& ch : o.children()) collectCanvases(*ch, out);
}

}  // namespace

float contrastRatio(const Color& a, const Color& b) {
  float la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05f) / (lb + 0.05f);
}

std::vector<ContrastProblem> lowContrastTexts(const std::vector<std::shared_ptr<Object>>& roots, const Color& backdrop,
                                              float minRatio) {
  std::vector<const Object*> canvases;
  for (const auto& r : roots) collectCanvases(*r, canvases);
  // Drawing order: canvases by sort order, stable in hierarchy order. Each canvas is judged on its
  // own: the canvases of the two looks share the screen but are never shown together.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Object* a, const Object* b) {
    return a->getComponent<Canvas>()->sortOrder < b->getComponent<Canvas>()->sortOrder;
  });
  std::vector<ContrastProblem> out;
  for (const Object* c : canvases) {
    Walk walk(*c, backdrop, minRatio);
    walk.visit(*c);
    out.insert(out.end(), walk.problems.begin(), walk.problems.end());
  }
  return out;
}

}  // namespace bg
