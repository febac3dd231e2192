#pragma once
// Ray casts over a town of still colliders. Bullet's own ray test walks its broadphase trees,
// which hold every static, trigger and mover in insertion order and are never rebuilt, and a
// wheel's short ray then visits hundreds of nodes. This index keeps the still solid objects in a
// tree of its own, built top-down (and again only after many were added or removed, so a gate
// switching on or off costs nothing), so a ray visits few. Private to this folder.
#include <btBulletDynamicsCommon.h>

#include <unordered_map>
#include <vector>

namespace bg::bullet {

class StillRayIndex {
public:
  /// A still object (it must be in a world, with its broadphase handle) joins the index.
  void add(btCollisionObject* o);
  /// It leaves the index (before it leaves the world); unknown objects are ignored.
  void remove(const btCollisionObject* o);
  /// It was moved by code: its bounds are taken again. Unknown objects are ignored.
  void moved(btCollisionObject* o);
  bool contains(const btCollisionObject* o) const { return slot_.count(o) != 0; }
  std::size_t size() const { return slot_.size(); }

  /// Bullet's ray test over the indexed objects and `movers`, for any result callback: each object
  /// the callback's filter takes is tested exactly (boxes and spheres in closed form, compounds
  /// child by child, their hits named after the child as Bullet names them), nearest first, and
  /// what lies beyond the closest hit so far is skipped. The movers are culled by their
  /// broadphase leaves as in Bullet's walk. Needs a btDbvtBroadphase.
  void rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
               const std::vector<btCollisionObject*>& movers) const;

private:
  struct Item {
    btCollisionObject* obj = nullptr;  // null once removed
    btVector3 lo, hi;
    bool inTree = false;  // false: added or moved since the build, looked at one by one
  };
  struct Node {
    btVector3 lo, hi;
    int first = 0;  // leaf: first entry in order_; inner: index of the left child (right follows)
    int count = 0;  // leaf: number of entries; inner: 0
  };

  static void boundsOf(const btCollisionObject& o, btVector3& lo, btVector3& hi);
  void rebuild() const;
  void build(int self, int begin, int end) const;
  bool stale() const { return structural_ > 32 + slot_.size() / 8; }

  mutable std::vector<Item> items_;
  mutable std::unordered_map<const btCollisionObject*, int> slot_;  // live objects only
  mutable std::vector<int> loose_;  // items outside the tree (some may have been removed)
  mutable std::vector<Node> nodes_;
  mutable std::vector<int> order_;  // item indices, grouped by leaf
  mutable std::size_t structural_ = 0;  // adds and removes since the build
  mutable bool built_ = false;
};

}  // namespace bg::bullet
