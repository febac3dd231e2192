/*
 * Collects the canvases' buttons, sliders and texts once, then measures each against a fresh ad
 * layout at one screen size after another, stopping at its first overlap. Active state is not
 * checked, and both ads are assumed up.
 */
#include "platform/ui_ad_clearance.hpp"

#include "platform/engine.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

namespace bg {

namespace {

// Strict comparisons let rectangles touch: one ending at x = 100 clears one starting there. An
// empty one overlaps nothing.
bool overlaps(const Rect& a, const Rect& b) {
  return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
         b.y < a.y + a.h;
}

bool onCanvas(const Object& o) {
  for (const Object* p = &o; p; p = p->parent())
    if (p->getComponent<Canvas>()) return true;
  return false;
}

void collect(const Object& o, std::vector<const UIElement*>& out) {
  if (onCanvas(o) && !o.getComponent<Canvas>())
    for (const auto& c : o.components()) {
      auto* el = dynamic_cast<const UIElement*>(c.get());
      if (el && (dynamic_cast<const Button*>(el) || dynamic_cast<const Slider*>(el) || dynamic_cast<const Text*>(el))) {
        out.push_back(el);
        // One entry per object is enough, since the result names the object's path.
        break;
      }
    }
  for (const auto& ch : o.children()) collect(*ch, out);
}

}  // namespace

std::vector<AdOverlap> adCoveredElements(Engine& engine, const std::vector<std::shared_ptr<Object>>& roots,
                                         const std::vector<std::pair<int, int>>& screenSizes) {
  std::vector<const UIElement*> elements;
  for (const auto& r : roots) collect(*r, elements);
  AdOverlayState shown;
  shown.topBanner = shown.rectangle = true;
  std::vector<AdOverlap> out;
  for (const UIElement* el : elements) {
    for (const auto& [w, h] : screenSizes) {
      // Must come before screenRect, which takes no size and works from the engine's current one.
      engine.setScreenSize(w, h);
      const AdOverlayLayout ads = layoutAdOverlay(shown, w, h);
      const Rect r = el->screenRect();
      // An element under both ads is reported for the banner alone.
      const char* ad = overlaps(r, ads.topBanner) ? "top banner" : overlaps(r, ads.rectangle) ? "rectangle" : nullptr;
      if (ad) {
        out.push_back({el->object().path(), ad, w, h});
        break;
      }
    }
  }
  return out;
}

}  // namespace bg
