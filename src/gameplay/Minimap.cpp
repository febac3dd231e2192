#include "gameplay/Minimap.hpp"

#include <algorithm>
#include <cmath>

#include "gameplay/CheckPoints.hpp"
#include "gameplay/Stop.hpp"
#include "platform/overlay.hpp"
#include "platform/render.hpp"
#include "platform/registry.hpp"

namespace {

bg::OverlayShape shape(bg::OverlayShape::Kind kind, const bg::Color& c) {
  bg::OverlayShape s;
  s.kind = kind;
  s.color = c;
  return s;
}

}  // namespace

bg::Rect Minimap::area(int w, int h) {
  const float side = std::round(std::min(static_cast<float>(w), static_cast<float>(h)) * 0.27f);
  // Under the score in the top-left corner: the top banner is centred and the controls and the
  // rectangle ad are at the bottom.
  return bg::Rect{14.0f, std::round(static_cast<float>(h) * 0.15f), side, side};
}

void Minimap::start() {
  // Streets do not move: their outlines are read once.
  streets_.clear();
  // Every renderer, switched off or not, in hierarchy order. The components are looked at where
  // they are: asking each of the town's objects for its renderers would build a per-type index on
  // every one of them, for a question asked once a load.
  engine().visitObjects([&](bg::Object& o) {
    for (const auto& component : o.components()) {
      const auto* mr = dynamic_cast<const bg::MeshRenderer*>(component.get());
      if (!mr || !mr->material || mr->material->name != streetMaterial || mr->mesh != "box") continue;
      const bg::Vec3 c = o.position(), right = o.right(), fwd = o.forward();
      const bg::Vec3 s = o.localScale.get();
      // The box's footprint; the world scale of a road's parents is 1 in our scenes.
      const bg::Vec3 hx = right * (s.x * 0.5f), hz = fwd * (s.z * 0.5f);
      streets_.push_back(Street{{c - hx - hz, c + hx - hz, c + hx + hz, c - hx + hz}, c, glm::length(hx + hz)});
    }
  });
}

void Minimap::onGui() {
  if (!bg::overlay().shown()) return;
  if (bg::Object* c = controls.get(); c && !c->activeInHierarchy()) return;
  const bg::Object* bus = engine().findWithTag(targetTagId_.of(targetTag));
  if (!bus) return;
  const bg::Rect r = area(engine().screenWidth(), engine().screenHeight());
  const glm::vec2 mid(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
  const float scale = r.w * 0.5f / rangeMetres;
  const bg::Vec3 at = bus->position();
  bg::Vec3 ahead = bus->forward();
  ahead.y = 0;
  ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : bg::Vec3(0, 0, 1);
  const bg::Vec3 side = glm::cross(bg::Vec3(0, 1, 0), ahead);
  // World to map: the bus in the middle, its heading up.
  auto toMap = [&](const bg::Vec3& p) {
    const bg::Vec3 d = p - at;
    return mid + glm::vec2(glm::dot(d, side), -glm::dot(d, ahead)) * scale;
  };
  auto inside = [&](const glm::vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
  };
  auto clampIn = [&](glm::vec2 p) {
    p.x = std::clamp(p.x, r.x + 4, r.x + r.w - 4);
    p.y = std::clamp(p.y, r.y + 4, r.y + r.h - 4);
    return p;
  };
  bg::Overlay& out = bg::overlay();
  bg::OverlayShape back = shape(bg::OverlayShape::Polygon, bg::Color(0.1f, 0.16f, 0.12f, 0.78f));
  back.points = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  out.add(back);

  // Streets, cut to the map's square (a street that reaches beyond it is clipped polygon-wise).
  // Farther than this from the bus, no part of a street reaches the square's corners.
  const float seen = rangeMetres * 1.4143f;
  for (const Street& s : streets_) {
    const bg::Vec3 d = s.centre - at;
    if (glm::length(glm::vec2(d.x, d.z)) - s.reach > seen) continue;
    // A quad cut by four edges keeps at most eight corners.
    struct Poly {
      glm::vec2 p[12];
      std::size_t n = 0;
      std::size_t size() const { return n; }
      const glm::vec2& operator[](std::size_t i) const { return p[i]; }
      void push_back(const glm::vec2& v) { p[n++] = v; }
    } poly;
    for (const auto& c : s.corners) poly.push_back(toMap(c));
    for (int edge = 0; edge < 4 && poly.size() >= 3; ++edge) {
      Poly kept;
      auto in = [&](const glm::vec2& p) {
        switch (edge) {
          case 0: return p.x >= r.x;
          case 1: return p.x <= r.x + r.w;
          case 2: return p.y >= r.y;
          default: return p.y <= r.y + r.h;
        }
      };
      auto cut = [&](const glm::vec2& a, const glm::vec2& b) {
        float t = 0;
        switch (edge) {
          case 0: t = (r.x - a.x) / (b.x - a.x); break;
          case 1: t = (r.x + r.w - a.x) / (b.x - a.x); break;
          case 2: t = (r.y - a.y) / (b.y - a.y); break;
          default: t = (r.y + r.h - a.y) / (b.y - a.y); break;
        }
        return a + (b - a) * t;
      };
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        if (in(a)) kept.push_back(a);
        if (in(a) != in(b)) kept.push_back(cut(a, b));
      }
      poly = kept;
    }
    if (poly.size() < 3) continue;
    bg::OverlayShape street = shape(bg::OverlayShape::Polygon, bg::Color(0.55f, 0.57f, 0.6f, 0.95f));
    street.points.assign(poly.p, poly.p + poly.n);
    out.add(street);
  }

  // The route ahead: from the bus through the next checkpoint and those after it.
  const bg::Object* next = nullptr;
  std::vector<glm::vec2> route{mid};
  for (CheckPoints* cp : engine().liveObjectsOfType<CheckPoints>()) {
    bool after = false;
    for (std::size_t i = 0; i < cp->checkPoints.size(); ++i) {
      const bg::Object* o = cp->checkPoints[i].get();
      if (!o) continue;
      if (!after && !o->activeInHierarchy()) continue;
      if (!after) next = o;
      after = true;
      route.push_back(toMap(o->position()));
    }
    if (next) break;
  }
  if (route.size() >= 2) {
    bg::OverlayShape line = shape(bg::OverlayShape::Line, bg::Color(0.25f, 0.75f, 1.0f, 0.95f));
    line.width = 3.0f;
    // Drawn up to where it leaves the map.
    for (std::size_t i = 0; i < route.size(); ++i) {
      if (i > 0 && !inside(route[i])) {
        const glm::vec2 a = route[i - 1], b = route[i];
        float t = 1;
        for (int k = 0; k < 20; ++k)
          if (!inside(a + (b - a) * t)) t -= 0.05f;
        line.points.push_back(a + (b - a) * std::max(0.0f, t));
        break;
      }
      line.points.push_back(route[i]);
    }
    if (line.points.size() >= 2) out.add(line);
  }
  if (next) {
    bg::OverlayShape mark = shape(bg::OverlayShape::Disc, bg::Color(0.2f, 0.95f, 0.3f, 1.0f));
    mark.points = {clampIn(toMap(next->position()))};
    mark.radius = 6.0f;
    out.add(mark);
  }
  for (Stop* stop : engine().liveObjectsOfType<Stop>()) {
    const glm::vec2 p = toMap(stop->object().position());
    if (!inside(p)) continue;
    bg::OverlayShape mark = shape(bg::OverlayShape::Polygon, bg::Color(1.0f, 0.8f, 0.1f, 1.0f));
    mark.points = {p + glm::vec2(-5, -5), p + glm::vec2(5, -5), p + glm::vec2(5, 5), p + glm::vec2(-5, 5)};
    out.add(mark);
  }
  // The bus: an arrow pointing up.
  bg::OverlayShape me = shape(bg::OverlayShape::Polygon, bg::Color(1.0f, 1.0f, 1.0f, 1.0f));
  me.points = {mid + glm::vec2(0, -9), mid + glm::vec2(6, 7), mid + glm::vec2(-6, 7)};
  out.add(me);
}

void Minimap::describe(bg::ClassBuilder<Minimap>& b) {
  b.field("targetTag", &Minimap::targetTag)
      .field("streetMaterial", &Minimap::streetMaterial)
      .field("rangeMetres", &Minimap::rangeMetres)
      .field("controls", &Minimap::controls);
}
