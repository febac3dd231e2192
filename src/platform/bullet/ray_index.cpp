#include "platform/bullet/ray_index.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>

namespace bg::bullet {

namespace {

// Bounds of an indexed object in the tree are its shape's, widened by more than Bullet widens a
// broadphase leaf (the contact threshold and the tree's margin), so they hold its leaf.
constexpr btScalar kPad = 0.1f;
constexpr int kLeafSize = 4;

// The ray as Bullet's broadphase walk sees it: a unit direction, its inverse (a huge number for a
// zero component) and the length in metres.
struct Ray {
  btVector3 from, inv;
  unsigned signs[3];
  btScalar length;
  Ray(const btVector3& a, const btVector3& b) : from(a) {
    btVector3 dir = b - a;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      signs[i] = inv[i] < btScalar(0);
    }
    length = dir.dot(b - a);
  }
  // Whether the ray meets [lo, hi] before `limit` (metres); `at` is where it enters.
  bool enters(const btVector3& lo, const btVector3& hi, btScalar limit, btScalar& at) const {
    const btVector3 bounds[2] = {lo, hi};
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

void StillRayIndex::rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                            const std::vector<btCollisionObject*>& movers) const {
  if (!built_ || stale()) rebuild();
  const Ray ray(from, to);
  btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
  fromT.setOrigin(from);
  toT.setOrigin(to);
  btScalar at;
  // The last word is the object's broadphase leaf, tested as Bullet's walk tests it: Bullet's
  // exact test of a big box may report a hit well before the ray enters the box, so neither a
  // closer cut nor the order of the candidates may differ from what the walk would do.
  auto test = [&](btCollisionObject* o) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    if (!proxy || !proxy->leaf || !ray.enters(proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs(), ray.length, at)) return;
    if (cb.m_closestHitFraction == btScalar(0) || !cb.needsCollision(o->getBroadphaseHandle())) return;
    btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(), cb);
  };

  for (btCollisionObject* o : movers) test(o);
  for (int i : loose_)
    if (const Item& it = items_[static_cast<std::size_t>(i)]; it.obj && !it.inTree) test(it.obj);
  if (nodes_.empty() || !ray.enters(nodes_[0].lo, nodes_[0].hi, ray.length, at)) return;
  int stack[128];
  int depth = 0;
  stack[depth++] = 0;
  while (depth) {
    const Node& n = nodes_[static_cast<std::size_t>(stack[--depth])];
    if (n.count) {
      for (int k = n.first; k < n.first + n.count; ++k)
        if (const Item& it = items_[static_cast<std::size_t>(order_[static_cast<std::size_t>(k)])]; it.obj && it.inTree)
          test(it.obj);
      continue;
    }
    for (int c = n.first; c < n.first + 2; ++c)
      if (const Node& child = nodes_[static_cast<std::size_t>(c)]; ray.enters(child.lo, child.hi, ray.length, at))
        stack[depth++] = c;
  }
}

}  // namespace bg::bullet
