#pragma once
// Ray casts over a town of still colliders. Bullet's own ray test walks its broadphase trees,
// which hold every static, trigger and mover, and a wheel's short ray visits hundreds of nodes.
// The town's still solid objects never move, and almost every ray the game casts is short (a
// wheel's is nearly vertical, the camera's a few metres), so this index files them in a flat grid
// of square cells over the ground plane: a ray looks only at the cells its shadow on the ground
// crosses, nearest first, and stops at the first cell that lies beyond the closest hit so far.
// Objects added or moved after the grid was built are looked at one by one until it is built again
// (after many were added or removed, so a gate switching on or off costs nothing). Private to this
// folder.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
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

  /// Where the cell borders lie: x = x0 + i * cell and z = z0 + k * cell (cell is 0 while nothing
  /// is filed). For tests that aim rays along them.
  struct Grid {
    btScalar x0 = 0, z0 = 0, cell = 0;
  };
  Grid grid() const;

  /// Bullet's ray test over the indexed objects and `movers`, for any result callback: each object
  /// the callback's filter takes is tested exactly (boxes and spheres in closed form, compounds
  /// child by child, their hits named after the child as Bullet names them), and what lies beyond
  /// the closest hit so far is skipped. The movers come first, culled by their broadphase leaves
  /// as in Bullet's walk. A mover in `placed` (put by code where its leaf does not reach, until
  /// the next refresh) is also tested when the ray crosses the bounds it has there. Needs a
  /// btDbvtBroadphase. Allocates nothing but when the grid is built again (the first ray after
  /// many adds or removes).
  struct Placed {
    btCollisionObject* obj;
    btVector3 lo, hi;  // its shape's bounds where it stands
  };
  void rayTest(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
               const std::vector<btCollisionObject*>& movers, const std::vector<Placed>& placed = {}) const;

private:
  // What a ray needs of a still object, kept here so a candidate is tested without a walk
  // through the object, its shape and their virtual calls.
  struct Item {
    enum Kind : unsigned char { Other, Box, Sphere, SquareBox };  // SquareBox: a box not turned
    btCollisionObject* obj = nullptr;  // null once removed
    btBroadphaseProxy* proxy = nullptr;
    btVector3 lo, hi;
    btTransform pose;
    btVector3 size;  // a box's half extents (margin included), a sphere's radius in x
    Kind kind = Other;
    bool inGrid = false;  // false: added or moved since the build, looked at one by one
  };
  // A cell's copy of an item's bounds, so a cell's candidates are culled without leaving its run.
  struct Entry {
    btVector3 lo, hi;
    int item = 0;
  };

  static void describe(Item& it);
  void rebuild() const;
  bool stale() const { return structural_ > 32 + slot_.size() / 8; }

  mutable std::vector<Item> items_;
  mutable std::unordered_map<const btCollisionObject*, int> slot_;  // live objects only
  mutable std::vector<int> loose_;  // items outside the grid (some may have been removed)
  // The grid: nx_ by nz_ cells of cell_ metres from (x0_, z0_). Row k stores its cells lo to hi
  // from start_[base] on: cell (i, k) holds the entries cells_[start_[c] .. start_[c + 1]) with
  // c = base + i - lo. Objects too wide to file (the ground) are in wide_ and looked at by every ray.
  struct Row {
    int lo, hi;  // lo > hi: an empty row
    std::uint32_t base;
  };
  mutable std::vector<Row> rows_;
  mutable std::vector<std::uint32_t> start_;
  mutable std::vector<Entry> cells_;
  mutable std::vector<Entry> wide_;
  mutable btScalar x0_ = 0, z0_ = 0, cell_ = 1, inv_ = 1;
  mutable int nx_ = 0, nz_ = 0;
  // The ray that last looked at each item, so one filed in several cells is tested once a ray.
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t ray_ = 0;
  mutable std::size_t structural_ = 0;  // adds and removes since the build
  mutable bool built_ = false;
};

}  // namespace bg::bullet
