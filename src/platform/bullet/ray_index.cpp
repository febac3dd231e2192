#include "platform/bullet/ray_index.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>

namespace bg::bullet {

namespace {

// Bounds of an indexed object are its shape's, widened a little so that rounding never culls a
// hit on its surface.
constexpr btScalar kPad = 0.01f;
constexpr int kLeafSize = 4;

// The ray as Bullet's broadphase walk sees it: a unit direction, its inverse (a huge number for a
// zero component) and the length in metres.
struct Ray {
  btVector3 from, inv;
  btVector3 lo, hi;  // the segment's bounds
  unsigned signs[3];
  btScalar length;
  Ray(const btVector3& a, const btVector3& b) : from(a), lo(a), hi(a) {
    lo.setMin(b);
    hi.setMax(b);
    btVector3 dir = b - a;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      signs[i] = inv[i] < btScalar(0);
    }
    length = dir.dot(b - a);
  }
  // Whether the ray meets [lo, hi] before `limit` (metres); `at` is where it enters.
  // Most boxes lie clear of the segment's own bounds, which a few comparisons tell.
  bool enters(const btVector3& boxLo, const btVector3& boxHi, btScalar limit, btScalar& at) const {
    if (boxHi.x() < lo.x() || boxLo.x() > hi.x() || boxHi.z() < lo.z() || boxLo.z() > hi.z() || boxHi.y() < lo.y() ||
        boxLo.y() > hi.y())
      return false;
    const btVector3 bounds[2] = {boxLo, boxHi};
    return btRayAabb2(from, inv, signs, bounds, at, 0, limit);
  }
};

}  // namespace

void StillRayIndex::boundsOf(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  lo -= btVector3(kPad, kPad, kPad);
  hi += btVector3(kPad, kPad, kPad);
}

void StillRayIndex::add(btCollisionObject* o) {
  if (slot_.count(o)) return;
  Item it;
  it.obj = o;
  boundsOf(*o, it.lo, it.hi);
  slot_[o] = static_cast<int>(items_.size());
  loose_.push_back(static_cast<int>(items_.size()));
  items_.push_back(it);
  ++structural_;
}

void StillRayIndex::remove(const btCollisionObject* o) {
  auto s = slot_.find(o);
  if (s == slot_.end()) return;
  items_[static_cast<std::size_t>(s->second)].obj = nullptr;
  slot_.erase(s);
  ++structural_;
}

void StillRayIndex::moved(btCollisionObject* o) {
  auto s = slot_.find(o);
  if (s == slot_.end()) return;
  Item& it = items_[static_cast<std::size_t>(s->second)];
  boundsOf(*o, it.lo, it.hi);
  // Out of the tree until the next build; one moved by code is likely to move again.
  if (it.inTree) {
    it.inTree = false;
    loose_.push_back(s->second);
  }
}

void StillRayIndex::rebuild() const {
  std::vector<Item> live;
  live.reserve(slot_.size());
  for (const Item& it : items_)
    if (it.obj) live.push_back(it);
  items_ = std::move(live);
  slot_.clear();
  order_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    items_[i].inTree = true;
    slot_[items_[i].obj] = static_cast<int>(i);
    order_.push_back(static_cast<int>(i));
  }
  loose_.clear();
  nodes_.clear();
  nodes_.reserve(2 * items_.size() / kLeafSize + 2);
  if (!items_.empty()) {
    nodes_.emplace_back();
    build(0, 0, static_cast<int>(order_.size()));
  }
  structural_ = 0;
  built_ = true;
}

// Fills node `self` with entries [begin, end) of order_: a leaf for a few, else two children side
// by side, split at the median along the widest spread of the entries' centres.
void StillRayIndex::build(int self, int begin, int end) const {
  auto item = [&](int k) -> const Item& { return items_[static_cast<std::size_t>(order_[static_cast<std::size_t>(k)])]; };
  btVector3 lo = item(begin).lo, hi = item(begin).hi;
  btVector3 clo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), chi = -clo;
  for (int k = begin; k < end; ++k) {
    const Item& it = item(k);
    lo.setMin(it.lo);
    hi.setMax(it.hi);
    const btVector3 c = (it.lo + it.hi) * btScalar(0.5);
    clo.setMin(c);
    chi.setMax(c);
  }
  Node& n = nodes_[static_cast<std::size_t>(self)];
  n.lo = lo;
  n.hi = hi;
  if (end - begin <= kLeafSize) {
    n.first = begin;
    n.count = end - begin;
    return;
  }
  const int axis = (chi - clo).maxAxis();
  const int mid = begin + (end - begin) / 2;
  auto centre = [&](int i) {
    const Item& it = items_[static_cast<std::size_t>(i)];
    return it.lo[axis] + it.hi[axis];
  };
  std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                   [&](int a, int b) { return centre(a) < centre(b); });
  const int left = static_cast<int>(nodes_.size());
  n.first = left;
  n.count = 0;
  nodes_.resize(nodes_.size() + 2);  // n is not used past this point
  build(left, begin, mid);
  build(left + 1, mid, end);
}

namespace {

// Exact ray tests for the shapes the game builds. Bullet tests a ray against a convex shape by a
// convex cast that stops within a tolerance set for small shapes: against a ground plate a
// kilometre wide its hits land up to a third of a metre above the surface, or are missed, so a
// wheel would stand on air. These are exact. As with Bullet, a ray that starts inside a shape or
// on its surface does not hit it.
struct Caster {
  const btVector3& from;
  const btVector3& to;
  const btTransform& fromT;
  const btTransform& toT;
  btCollisionWorld::RayResultCallback& cb;
  btCollisionObject* obj;

  void report(int part, const btVector3& normal, btScalar t) const {
    btCollisionWorld::LocalShapeInfo info{-1, part};
    btCollisionWorld::LocalRayResult r(obj, part >= 0 ? &info : nullptr, normal, t);
    cb.addSingleResult(r, true);
  }

  void box(const btBoxShape& shape, const btTransform& t, int part) const {
    const btVector3 h = shape.getHalfExtentsWithMargin();
    const btVector3 a = t.invXform(from);
    const btVector3 d = t.getBasis().transpose() * (to - from);
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
      if (d[i] == btScalar(0)) {
        if (a[i] < -h[i] || a[i] > h[i]) return;
        continue;
      }
      const btScalar inv = btScalar(1) / d[i];
      btScalar t0 = (-h[i] - a[i]) * inv, t1 = (h[i] - a[i]) * inv;
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) {
        enter = t0;
        axis = i;
      }
      leave = std::min(leave, t1);
      if (enter > leave) return;
    }
    if (axis < 0 || !(enter > btScalar(0)) || !(enter < cb.m_closestHitFraction)) return;
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0 ? btScalar(-1) : btScalar(1);
    report(part, t.getBasis() * n, enter);
  }

  void sphere(const btSphereShape& shape, const btTransform& t, int part) const {
    const btScalar r = shape.getRadius();
    const btVector3 m = from - t.getOrigin(), d = to - from;
    const btScalar dd = d.length2(), b = m.dot(d), c = m.length2() - r * r;
    if (!(c > 0) || !(dd > 0)) return;
    const btScalar disc = b * b - dd * c;
    if (disc < 0) return;
    const btScalar hit = (-b - btSqrt(disc)) / dd;
    if (!(hit > btScalar(0)) || !(hit < cb.m_closestHitFraction)) return;
    report(part, (m + d * hit).normalized(), hit);
  }

  // Any other shape: Bullet's own test, its hits named after the compound's child.
  void other(const btCollisionShape& shape, const btTransform& t, int part) const {
    struct Child : btCollisionWorld::RayResultCallback {
      btCollisionWorld::RayResultCallback& outer;
      int part;
      Child(btCollisionWorld::RayResultCallback& o, int p) : outer(o), part(p) {
        m_closestHitFraction = o.m_closestHitFraction;
        m_collisionFilterGroup = o.m_collisionFilterGroup;
        m_collisionFilterMask = o.m_collisionFilterMask;
        m_flags = o.m_flags;
      }
      btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        btCollisionWorld::LocalShapeInfo info{-1, part};
        if (part >= 0) r.m_localShapeInfo = &info;
        const btScalar f = outer.addSingleResult(r, normalInWorld);
        m_closestHitFraction = outer.m_closestHitFraction;
        return f;
      }
    };
    if (part < 0) return btCollisionWorld::rayTestSingle(fromT, toT, obj, &shape, t, cb);
    Child child(cb, part);
    btCollisionWorld::rayTestSingle(fromT, toT, obj, &shape, t, child);
  }

  void shape(const btCollisionShape& s, const btTransform& t, int part) const {
    switch (s.getShapeType()) {
      case BOX_SHAPE_PROXYTYPE: return box(static_cast<const btBoxShape&>(s), t, part);
      case SPHERE_SHAPE_PROXYTYPE: return sphere(static_cast<const btSphereShape&>(s), t, part);
      case COMPOUND_SHAPE_PROXYTYPE: {
        const auto& compound = static_cast<const btCompoundShape&>(s);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
          shape(*compound.getChildShape(i), t * compound.getChildTransform(i), part >= 0 ? part : i);
        return;
      }
      default: return other(s, t, part);
    }
  }
};

}  // namespace

void StillRayIndex::rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                            const std::vector<btCollisionObject*>& movers) const {
  if (!built_ || stale()) rebuild();
  const Ray ray(from, to);
  btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
  fromT.setOrigin(from);
  toT.setOrigin(to);
  auto test = [&](btCollisionObject* o) {
    if (cb.m_closestHitFraction == btScalar(0) || !cb.needsCollision(o->getBroadphaseHandle())) return;
    Caster{from, to, fromT, toT, cb, o}.shape(*o->getCollisionShape(), o->getWorldTransform(), -1);
  };
  // A still object's hits lie inside its bounds, so nothing whose bounds the ray enters beyond
  // the closest hit so far can replace it.
  auto limit = [&] { return ray.length * cb.m_closestHitFraction; };
  btScalar at;

  // Movers are culled by their broadphase leaves as Bullet culls them.
  for (btCollisionObject* o : movers) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    if (proxy && proxy->leaf && ray.enters(proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs(), ray.length, at))
      test(o);
  }
  for (int i : loose_)
    if (const Item& it = items_[static_cast<std::size_t>(i)]; it.obj && !it.inTree && ray.enters(it.lo, it.hi, limit(), at))
      test(it.obj);
  if (nodes_.empty() || !ray.enters(nodes_[0].lo, nodes_[0].hi, limit(), at)) return;
  struct Entry {
    int node;
    btScalar at;
  };
  Entry stack[128];
  int depth = 0;
  stack[depth++] = {0, at};
  while (depth) {
    const Entry e = stack[--depth];
    if (e.at >= limit()) continue;  // a closer hit was found since it was pushed
    const Node& n = nodes_[static_cast<std::size_t>(e.node)];
    if (n.count) {
      for (int k = n.first; k < n.first + n.count; ++k)
        if (const Item& it = items_[static_cast<std::size_t>(order_[static_cast<std::size_t>(k)])];
            it.obj && it.inTree && ray.enters(it.lo, it.hi, limit(), at))
          test(it.obj);
      continue;
    }
    // The nearer child goes on top, so it is walked first and may cut the farther one off.
    const btScalar lim = limit();
    const Node& l = nodes_[static_cast<std::size_t>(n.first)];
    const Node& r = nodes_[static_cast<std::size_t>(n.first + 1)];
    btScalar tl = 0, tr = 0;
    const bool hl = ray.enters(l.lo, l.hi, lim, tl), hr = ray.enters(r.lo, r.hi, lim, tr);
    if (hl && hr) {
      const bool leftFirst = tl <= tr;
      stack[depth++] = leftFirst ? Entry{n.first + 1, tr} : Entry{n.first, tl};
      stack[depth++] = leftFirst ? Entry{n.first, tl} : Entry{n.first + 1, tr};
    } else if (hl) {
      stack[depth++] = {n.first, tl};
    } else if (hr) {
      stack[depth++] = {n.first + 1, tr};
    }
  }
}

}  // namespace bg::bullet
