#include "platform/bullet/ray_index.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

namespace bg::bullet {

namespace {

// Bounds of an indexed object are its shape's, widened a little so that rounding never culls a
// hit on its surface.
constexpr btScalar kPad = 0.01f;
// Cells are this wide unless the town is so large that there would be more than kMaxCells of them.
constexpr btScalar kCell = 8.0f;
constexpr double kMaxCells = double(1 << 19);
// An object that would be filed in more cells than this (the ground) is looked at by every ray.
constexpr double kWideCells = 64;
// Objects are filed in every cell their bounds come within this of, and a ray walks on until the
// next cell lies this far beyond its closest hit: rounding in the walk (town coordinates are in
// the thousands) can then neither skip the cell a hit lies in nor stop short of it.
constexpr btScalar kMargin = 0.05f;

// The ray as Bullet's broadphase walk sees it: a unit direction, its inverse (a huge number for a
// zero component) and the length in metres.
struct Ray {
  btVector3 from, dir, inv;
  btVector3 lo, hi;  // the segment's bounds
  unsigned signs[3];
  btScalar length;
  Ray(const btVector3& a, const btVector3& b) : from(a), lo(a), hi(a) {
    lo.setMin(b);
    hi.setMax(b);
    dir = b - a;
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

// The cell a coordinate falls in, held to the grid (its floor, without the call: below 1 it is
// cell 0, and above it truncation is the floor).
int cellOf(btScalar p, btScalar origin, btScalar inv, int n) {
  const btScalar c = (p - origin) * inv;
  if (!(c >= btScalar(1))) return 0;
  return c >= btScalar(n - 1) ? n - 1 : static_cast<int>(c);
}

}  // namespace

void StillRayIndex::describe(Item& it) {
  btCollisionObject& o = *it.obj;
  const btCollisionShape& shape = *o.getCollisionShape();
  shape.getAabb(o.getWorldTransform(), it.lo, it.hi);
  it.lo -= btVector3(kPad, kPad, kPad);
  it.hi += btVector3(kPad, kPad, kPad);
  it.proxy = o.getBroadphaseHandle();
  it.pose = o.getWorldTransform();
  it.kind = Item::Other;
  if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const btMatrix3x3& b = it.pose.getBasis();
    bool square = true;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) square = square && b[r][c] == btScalar(r == c ? 1 : 0);
    it.kind = square ? Item::SquareBox : Item::Box;
    it.size = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
  } else if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    it.kind = Item::Sphere;
    it.size = btVector3(static_cast<const btSphereShape&>(shape).getRadius(), 0, 0);
  }
}

void StillRayIndex::add(btCollisionObject* o) {
  if (slot_.count(o)) return;
  Item it;
  it.obj = o;
  describe(it);
  slot_[o] = static_cast<int>(items_.size());
  loose_.push_back(static_cast<int>(items_.size()));
  items_.push_back(it);
  seen_.push_back(0);
  ++structural_;
}

void StillRayIndex::remove(const btCollisionObject* o) {
  auto s = slot_.find(o);
  if (s == slot_.end()) return;
  Item& it = items_[static_cast<std::size_t>(s->second)];
  it.obj = nullptr;
  // Every ray looks at the loose items, so a gate switched off and on again must not leave its
  // old entries there until the next build.
  if (!it.inGrid) std::erase(loose_, s->second);
  slot_.erase(s);
  ++structural_;
}

void StillRayIndex::moved(btCollisionObject* o) {
  auto s = slot_.find(o);
  if (s == slot_.end()) return;
  Item& it = items_[static_cast<std::size_t>(s->second)];
  describe(it);
  // Out of the grid until the next build; one moved by code is likely to move again.
  if (it.inGrid) {
    it.inGrid = false;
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
  for (std::size_t i = 0; i < items_.size(); ++i) {
    items_[i].inGrid = true;
    slot_[items_[i].obj] = static_cast<int>(i);
  }
  loose_.clear();
  seen_.assign(items_.size(), 0);
  ray_ = 0;
  structural_ = 0;
  built_ = true;

  // Cells of kCell metres, wider for a town so large that they would be too many. What would
  // fill many cells is kept apart, and so are bounds that are not numbers a cell can be found for.
  std::vector<char> wide(items_.size(), 0);
  btScalar cell = kCell;
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  bool any = false;
  for (int round = 0; round < 16; ++round) {
    any = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Item& it = items_[i];
      const double lx = double(it.lo.x()) - kMargin, hx = double(it.hi.x()) + kMargin;
      const double lz = double(it.lo.z()) - kMargin, hz = double(it.hi.z()) + kMargin;
      const double across = (std::floor((hx - lx) / cell) + 2) * (std::floor((hz - lz) / cell) + 2);
      wide[i] = !std::isfinite(lx) || !std::isfinite(hx) || !std::isfinite(lz) || !std::isfinite(hz) ||
                !(across <= kWideCells);
      if (wide[i]) continue;
      if (!any) {
        x0 = lx, x1 = hx, z0 = lz, z1 = hz;
        any = true;
      }
      x0 = std::min(x0, lx), x1 = std::max(x1, hx), z0 = std::min(z0, lz), z1 = std::max(z1, hz);
    }
    const double cells = (std::floor((x1 - x0) / cell) + 1) * (std::floor((z1 - z0) / cell) + 1);
    if (!any || cells <= kMaxCells) break;
    cell = static_cast<btScalar>(cell * std::sqrt(cells / kMaxCells) * 1.05);
  }
  wide_.clear();
  cells_.clear();
  start_.clear();
  rows_.clear();
  nx_ = nz_ = 0;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (wide[i]) wide_.push_back({items_[i].lo, items_[i].hi, static_cast<int>(i)});
  if (!any) return;
  cell_ = cell;
  inv_ = btScalar(1) / cell;
  x0_ = static_cast<btScalar>(x0);
  z0_ = static_cast<btScalar>(z0);
  nx_ = static_cast<int>(std::floor((x1 - x0) / cell)) + 1;
  nz_ = static_cast<int>(std::floor((z1 - z0) / cell)) + 1;

  // Each item in the cells its bounds come near, in item order within a cell. Only the run of
  // cells from a row's first filed one to its last is stored, so the empty land between the
  // parts of a town costs nothing.
  struct Span {
    int i0, i1, k0, k1;
  };
  std::vector<Span> spans(items_.size());
  rows_.assign(static_cast<std::size_t>(nz_), Row{nx_, -1, 0});
  for (std::size_t n = 0; n < items_.size(); ++n) {
    if (wide[n]) continue;
    const Item& it = items_[n];
    const Span s{cellOf(it.lo.x() - kMargin, x0_, inv_, nx_), cellOf(it.hi.x() + kMargin, x0_, inv_, nx_),
                 cellOf(it.lo.z() - kMargin, z0_, inv_, nz_), cellOf(it.hi.z() + kMargin, z0_, inv_, nz_)};
    spans[n] = s;
    for (int k = s.k0; k <= s.k1; ++k) {
      Row& r = rows_[static_cast<std::size_t>(k)];
      r.lo = std::min(r.lo, s.i0);
      r.hi = std::max(r.hi, s.i1);
    }
  }
  std::uint32_t total = 0;
  for (Row& r : rows_) {
    r.base = total;
    if (r.lo <= r.hi) total += static_cast<std::uint32_t>(r.hi - r.lo + 1);
  }
  start_.assign(std::size_t(total) + 1, 0);
  auto at = [&](int i, int k) {
    const Row& r = rows_[static_cast<std::size_t>(k)];
    return std::size_t(r.base) + static_cast<std::size_t>(i - r.lo);
  };
  for (std::size_t n = 0; n < items_.size(); ++n) {
    if (wide[n]) continue;
    const Span& s = spans[n];
    for (int k = s.k0; k <= s.k1; ++k)
      for (int i = s.i0; i <= s.i1; ++i) ++start_[at(i, k) + 1];
  }
  for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  cells_.resize(start_.back());
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  for (std::size_t n = 0; n < items_.size(); ++n) {
    if (wide[n]) continue;
    const Item& it = items_[n];
    const Span& s = spans[n];
    for (int k = s.k0; k <= s.k1; ++k)
      for (int i = s.i0; i <= s.i1; ++i) cells_[fill[at(i, k)]++] = {it.lo, it.hi, static_cast<int>(n)};
  }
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
  btCollisionWorld::RayResultCallback& cb;
  btCollisionObject* obj;

  void report(int part, const btVector3& normal, btScalar t) const {
    btCollisionWorld::LocalShapeInfo info{-1, part};
    btCollisionWorld::LocalRayResult r(obj, part >= 0 ? &info : nullptr, normal, t);
    cb.addSingleResult(r, true);
  }

  void box(const btBoxShape& shape, const btTransform& t, int part) const { box(shape.getHalfExtentsWithMargin(), t, part); }
  void box(const btVector3& h, const btTransform& t, int part) const {
    slabs(h, t, t.invXform(from), t.getBasis().transpose() * (to - from), part);
  }
  // A box whose basis is exactly the identity: turning by it changes no coordinate but the sign
  // of a zero, and no sign of a zero in the start or the direction changes a slab, so the ray is
  // only moved to the box's centre.
  void squareBox(const btVector3& h, const btTransform& t, int part) const {
    slabs(h, t, from - t.getOrigin(), to - from, part);
  }
  // The ray from `a` along `d` in the box's frame.
  void slabs(const btVector3& h, const btTransform& t, const btVector3& a, const btVector3& d, int part) const {
    // A ray that starts inside the box or on its surface enters it at a fraction of at most 0
    // along every axis it moves on, so it cannot hit it: the slabs need not be worked out.
    if (a.x() >= -h.x() && a.x() <= h.x() && a.y() >= -h.y() && a.y() <= h.y() && a.z() >= -h.z() && a.z() <= h.z())
      return;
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
    sphere(shape.getRadius(), t.getOrigin(), part);
  }
  void sphere(btScalar r, const btVector3& centre, int part) const {
    const btVector3 m = from - centre, d = to - from;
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
    btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
    fromT.setOrigin(from);
    toT.setOrigin(to);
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

StillRayIndex::Grid StillRayIndex::grid() const {
  if (!built_ || stale()) rebuild();
  return nx_ ? Grid{x0_, z0_, cell_} : Grid{};
}

void StillRayIndex::rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                            const std::vector<btCollisionObject*>& movers,
                            const std::vector<Placed>& placed) const {
  if (!built_ || stale()) rebuild();
  const Ray ray(from, to);
  // A ray of no length enters nothing (and has no direction to walk).
  if (!(ray.length > 0)) return;
  auto test = [&](btCollisionObject* o) {
    if (cb.m_closestHitFraction == btScalar(0) || !cb.needsCollision(o->getBroadphaseHandle())) return;
    Caster{from, to, cb, o}.shape(*o->getCollisionShape(), o->getWorldTransform(), -1);
  };
  // A still box or sphere is tested from the index's own copy of its pose and size, with the
  // same arithmetic as from the object's.
  auto testStill = [&](const Item& it) {
    if (cb.m_closestHitFraction == btScalar(0) || !cb.needsCollision(it.proxy)) return;
    const Caster c{from, to, cb, it.obj};
    switch (it.kind) {
      case Item::Box: return c.box(it.size, it.pose, -1);
      case Item::SquareBox: return c.squareBox(it.size, it.pose, -1);
      case Item::Sphere: return c.sphere(it.size.x(), it.pose.getOrigin(), -1);
      default: return c.shape(*it.obj->getCollisionShape(), it.obj->getWorldTransform(), -1);
    }
  };
  // A still object's hits lie inside its bounds, so nothing whose bounds the ray enters beyond
  // the closest hit so far can replace it.
  auto limit = [&] { return ray.length * cb.m_closestHitFraction; };
  btScalar at;

  // Movers are culled by their broadphase leaves as Bullet culls them.
  auto byLeaf = [&](const btCollisionObject* o) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    return proxy && proxy->leaf && ray.enters(proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs(), ray.length, at);
  };
  for (btCollisionObject* o : movers)
    if (byLeaf(o)) test(o);
  // One placed by code since its leaf was refreshed is met where it stands now, as the next step
  // will find it.
  for (const Placed& p : placed)
    if (!byLeaf(p.obj) && ray.enters(p.lo - btVector3(kPad, kPad, kPad), p.hi + btVector3(kPad, kPad, kPad), ray.length, at))
      test(p.obj);
  for (int i : loose_)
    if (const Item& it = items_[static_cast<std::size_t>(i)]; it.obj && !it.inGrid && ray.enters(it.lo, it.hi, limit(), at))
      testStill(it);
  for (const Entry& e : wide_)
    if (ray.enters(e.lo, e.hi, limit(), at))
      if (const Item& it = items_[static_cast<std::size_t>(e.item)]; it.obj && it.inGrid) testStill(it);
  if (!nx_) return;

  // The ray's shadow on the ground, from where it comes onto the grid to where it leaves it.
  const btScalar dx = ray.dir.x(), dz = ray.dir.z();
  btScalar t0 = 0, t1 = ray.length;
  auto clip = [&](btScalar p, btScalar d, btScalar lo, btScalar hi) {
    if (d == btScalar(0)) return p >= lo && p <= hi;
    btScalar a = (lo - p) / d, b = (hi - p) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(from.x(), dx, x0_, x0_ + btScalar(nx_) * cell_) || !clip(from.z(), dz, z0_, z0_ + btScalar(nz_) * cell_))
    return;
  int ix = cellOf(from.x() + dx * t0, x0_, inv_, nx_), iz = cellOf(from.z() + dz * t0, z0_, inv_, nz_);
  // Where the ray crosses the next cell border along x and along z, and how far apart borders are.
  const btScalar never = BT_LARGE_FLOAT;
  const int sx = dx > 0 ? 1 : -1, sz = dz > 0 ? 1 : -1;
  btScalar tx = dx == btScalar(0) ? never : (x0_ + btScalar(ix + (dx > 0)) * cell_ - from.x()) / dx;
  btScalar tz = dz == btScalar(0) ? never : (z0_ + btScalar(iz + (dz > 0)) * cell_ - from.z()) / dz;
  const btScalar stepX = dx == btScalar(0) ? never : cell_ / std::fabs(dx);
  const btScalar stepZ = dz == btScalar(0) ? never : cell_ / std::fabs(dz);

  if (++ray_ == 0) {  // the marks wrapped: none may be taken for this ray's
    std::fill(seen_.begin(), seen_.end(), 0u);
    ray_ = 1;
  }
  const std::uint32_t id = ray_;
  for (;;) {
    std::uint32_t k = 0, end = 0;
    if (const Row& row = rows_[static_cast<std::size_t>(iz)]; ix >= row.lo && ix <= row.hi) {
      const std::size_t c = std::size_t(row.base) + static_cast<std::size_t>(ix - row.lo);
      k = start_[c];
      end = start_[c + 1];
    }
    for (; k < end; ++k) {
      const Entry& e = cells_[k];
      if (!ray.enters(e.lo, e.hi, limit(), at)) continue;
      std::uint32_t& mark = seen_[static_cast<std::size_t>(e.item)];
      if (mark == id) continue;
      mark = id;
      if (const Item& it = items_[static_cast<std::size_t>(e.item)]; it.obj && it.inGrid) testStill(it);
    }
    const btScalar next = std::min(tx, tz);
    if (next > t1 || next > limit() + kMargin) return;
    if (tx <= tz) {
      ix += sx;
      if (ix < 0 || ix >= nx_) return;
      tx += stepX;
    } else {
      iz += sz;
      if (iz < 0 || iz >= nz_) return;
      tz += stepZ;
    }
  }
}

}  // namespace bg::bullet
