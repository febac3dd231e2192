// The ray index against Bullet's own ray test: the same first hit among many small shapes, exact
// hits on a plate too big for Bullet's convex cast, and the index kept right as objects are
// added, moved and removed.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "platform/bullet/ray_index.hpp"

namespace {

using bg::bullet::StillRayIndex;

class RayIndexTest : public ::testing::Test {
protected:
  ~RayIndexTest() override {
    for (auto& o : objects)
      if (o->getBroadphaseHandle()) world.removeCollisionObject(o.get());
  }

  btCollisionObject& add(std::unique_ptr<btCollisionShape> shape, const btTransform& at, bool mover = false) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape.get());
    o->setWorldTransform(at);
    world.addCollisionObject(o.get());
    if (mover) movers.push_back(o.get());
    else index.add(o.get());
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(o));
    return *objects.back();
  }
  btCollisionObject& box(const btVector3& half, const btVector3& at, const btQuaternion& q = btQuaternion::getIdentity()) {
    return add(std::make_unique<btBoxShape>(half), btTransform(q, at));
  }

  struct Hit {
    const btCollisionObject* obj = nullptr;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    int part = -1;
  };
  struct Recorder : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      if (r.m_hitFraction < m_closestHitFraction) part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    int part = -1;
  };
  static Hit hitOf(const Recorder& cb) {
    if (!cb.hasHit()) return {};
    return {cb.m_collisionObject, cb.m_closestHitFraction, cb.m_hitNormalWorld.normalized(), cb.part};
  }
  Hit indexed(const btVector3& from, const btVector3& to) {
    world.updateAabbs();  // movers are culled by their broadphase leaves
    Recorder cb(from, to);
    index.rayTest(from, to, cb, movers);
    return hitOf(cb);
  }
  Hit bullet(const btVector3& from, const btVector3& to) {
    world.updateAabbs();
    Recorder cb(from, to);
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world.rayTest(from, to, cb);
    return hitOf(cb);
  }

  // The first hit of testing each object in an index of its own: no cells, no walk, no cut-off.
  Hit firstAlone(const btVector3& from, const btVector3& to) {
    if (alone.size() != objects.size()) {
      alone.clear();
      for (auto& o : objects) {
        alone.push_back(std::make_unique<StillRayIndex>());
        alone.back()->add(o.get());
      }
    }
    Hit first;
    for (auto& one : alone) {
      Recorder cb(from, to);
      one->rayTest(from, to, cb, {});
      if (cb.hasHit() && cb.m_closestHitFraction < first.fraction) first = hitOf(cb);
    }
    return first;
  }

  // Every object the index offers a ray, counted: one filed in several cells is offered once.
  struct Counting : Recorder {
    using Recorder::Recorder;
    bool needsCollision(btBroadphaseProxy* p) const override {
      ++offered[p->m_clientObject];
      return Recorder::needsCollision(p);
    }
    mutable std::map<const void*, int> offered;
  };
  Hit indexedOnce(const btVector3& from, const btVector3& to) {
    Counting cb(from, to);
    index.rayTest(from, to, cb, movers);
    for (const auto& [obj, n] : cb.offered) EXPECT_EQ(n, 1) << "an object offered " << n << " times";
    return hitOf(cb);
  }

  // A few blocks of a town as far out as the game's (where rounding in the walk is largest): a
  // ground plate too wide to file in cells, kerbs along the streets both ways, buildings turned
  // every way, posts and trees.
  const btVector3 town{3000, 50, 3400};
  void buildTown(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0, 1);
    auto between = [&](float a, float b) { return a + (b - a) * unit(rng); };
    box(btVector3(120, 0.5f, 120), town + btVector3(0, -0.5f, 0));
    for (int s = -2; s <= 2; ++s)
      for (float side : {-6.0f, 6.0f})
        for (int piece = -10; piece < 10; ++piece) {  // kerbs in stones of 10 m, end to end
          box(btVector3(0.15f, 0.1f, 5), town + btVector3(s * 40 + side, 0.1f, piece * 10 + 5.0f));
          box(btVector3(5, 0.1f, 0.15f), town + btVector3(piece * 10 + 5.0f, 0.1f, s * 40 + side));
        }
    for (int bx = -2; bx < 2; ++bx)
      for (int bz = -2; bz < 2; ++bz)
        for (int n = 0; n < 4; ++n) {
          const btVector3 half(between(2, 6), between(2, 8), between(2, 6));
          const btVector3 at(bx * 40 + 20 + between(-8, 8), half.y(), bz * 40 + 20 + between(-8, 8));
          box(half, town + at, btQuaternion(btVector3(0, 1, 0), between(-3.14f, 3.14f)));
        }
    for (int s = -2; s <= 2; ++s)
      for (int z = -96; z <= 96; z += 12) {
        box(btVector3(0.15f, 2, 0.15f), town + btVector3(s * 40 + 7, 2, static_cast<float>(z)));
        add(std::make_unique<btSphereShape>(between(1, 2)),
            btTransform(btQuaternion::getIdentity(), town + btVector3(s * 40 - 8, between(3, 4), z + 6.0f)));
      }
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  StillRayIndex index;
  std::vector<btCollisionObject*> movers;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::unique_ptr<StillRayIndex>> alone;
};

// How far a point lies outside a box's or a sphere's surface (negative inside).
btScalar outside(const btCollisionObject& o, const btVector3& p) {
  const btCollisionShape* s = o.getCollisionShape();
  if (s->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    return (p - o.getWorldTransform().getOrigin()).length() - static_cast<const btSphereShape*>(s)->getRadius();
  const btVector3 l = o.getWorldTransform().invXform(p), h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
  return std::max({std::fabs(l.x()) - h.x(), std::fabs(l.y()) - h.y(), std::fabs(l.z()) - h.z()});
}

// Many small shapes, rotated. The tree, its culling and its cut at the closest hit must find the
// same first hit as testing every object on its own; each hit lies on the surface of what it
// names, the ray outside everything just before it; and Bullet's GJK cast (good to a centimetre
// or two on small shapes) finds nothing clearly nearer, except a shape the ray starts in.
TEST_F(RayIndexTest, FindsTheFirstHitAmongManySmallShapes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-60, 60), size(0.2f, 2.5f), angle(-3.14f, 3.14f), unit(0, 1);
  for (int i = 0; i < 400; ++i) {
    const btVector3 at(pos(rng), pos(rng) * 0.1f, pos(rng));
    const btQuaternion q(btVector3(unit(rng), unit(rng) + 0.1f, unit(rng)).normalized(), angle(rng));
    if (i % 3 == 0) add(std::make_unique<btSphereShape>(size(rng)), btTransform(q, at));
    else box(btVector3(size(rng), size(rng), size(rng)), at, q);
  }
  std::vector<std::unique_ptr<StillRayIndex>> alone;
  for (auto& o : objects) {
    alone.push_back(std::make_unique<StillRayIndex>());
    alone.back()->add(o.get());
  }
  int hits = 0;
  for (int i = 0; i < 1500; ++i) {
    const btVector3 from(pos(rng), pos(rng) * 0.2f, pos(rng));
    // Short wheel-like rays down, and long ones across the field.
    const btVector3 to = i % 2 ? from + btVector3(0, -2, 0) : btVector3(pos(rng), pos(rng) * 0.2f, pos(rng));
    const btScalar length = (to - from).length();
    const Hit got = indexed(from, to);
    Hit first;
    for (auto& one : alone) {
      Recorder cb(from, to);
      one->rayTest(from, to, cb, {});
      if (cb.hasHit() && cb.m_closestHitFraction < first.fraction) first = hitOf(cb);
    }
    ASSERT_EQ(got.obj, first.obj) << "ray " << i;
    ASSERT_EQ(got.fraction, first.fraction) << "ray " << i;
    const btScalar gotAt = got.obj ? got.fraction * length : length;
    if (got.obj) {
      ++hits;
      const btVector3 p = from.lerp(to, got.fraction), before = p - (to - from) / length * 2e-3f;
      EXPECT_NEAR(outside(*got.obj, p), 0, 1e-3f) << "ray " << i;
      for (auto& o : objects)
        if (outside(*o, from) > 0) {
          EXPECT_GT(outside(*o, before), 0) << "ray " << i;
        }
    }
    const Hit gjk = bullet(from, to);
    if (gjk.obj && outside(*gjk.obj, from) > 0) {
      EXPECT_GT(gjk.fraction * length, gotAt - 0.02f) << "ray " << i;
    }
  }
  EXPECT_GT(hits, 300);  // the field is dense enough for the comparison to mean something
}

// Wheel rays, camera rays, long rays across the town, rays along the axes and straight down: the
// index finds the very hit that testing every object on its own finds, offers each object at most
// once, and agrees with Bullet's own ray test (good to a centimetre or two on shapes of a few
// metres; the ground plate is the exception it makes for Bullet's cast).
TEST_F(RayIndexTest, TownRaysFindWhatEachObjectAloneAndBulletFind) {
  std::mt19937 rng(11);
  buildTown(rng);
  std::uniform_real_distribution<float> across(-110, 110), unit(0, 1), sway(-0.05f, 0.05f);
  int hits = 0, agree = 0;
  for (int i = 0; i < 2500; ++i) {
    const btVector3 start = town + btVector3(across(rng), 0, across(rng));
    btVector3 from, to;
    switch (i % 5) {
      case 0:  // a wheel's ray, nearly straight down
        from = start + btVector3(0, 0.3f + unit(rng), 0);
        to = from + btVector3(sway(rng), -1.2f, sway(rng));
        break;
      case 1: {  // a camera's pull-in ray: a few metres any way
        from = start + btVector3(0, 1 + 5 * unit(rng), 0);
        const btVector3 dir = btVector3(unit(rng) - 0.5f, 0.8f * (unit(rng) - 0.6f), unit(rng) - 0.5f).normalized();
        to = from + dir * (2 + 14 * unit(rng));
        break;
      }
      case 2:  // across the town
        from = start + btVector3(0, 0.5f + 10 * unit(rng), 0);
        to = town + btVector3(across(rng), 0.5f + 10 * unit(rng), across(rng));
        break;
      case 3:  // along an axis
        from = start + btVector3(0, 0.05f + 4 * unit(rng), 0);
        to = from + (i % 2 ? btVector3(across(rng), 0, 0) : btVector3(0, 0, across(rng)));
        break;
      default:  // straight down
        from = start + btVector3(0, 0.2f + 10 * unit(rng), 0);
        to = from - btVector3(0, 12, 0);
    }
    const btScalar length = (to - from).length();
    const Hit got = indexedOnce(from, to), want = firstAlone(from, to);
    ASSERT_EQ(got.obj, want.obj) << "ray " << i;
    ASSERT_EQ(got.fraction, want.fraction) << "ray " << i;
    ASSERT_EQ(got.normal, want.normal) << "ray " << i;
    const btScalar gotAt = got.obj ? got.fraction * length : length;
    hits += got.obj != nullptr;
    // Bullet finds nothing clearly nearer, and nearly always the same hit. It misses some rays
    // that graze an edge, where the index's hit must still lie on the surface it names.
    const Hit b = bullet(from, to);
    if (b.obj && outside(*b.obj, from) > 0) {
      EXPECT_GT(b.fraction * length, gotAt - 0.02f) << "ray " << i;
    }
    if (got.obj) {
      // (A sphere's closed form loses a few millimetres on a ray a hundred metres long.)
      EXPECT_NEAR(outside(*got.obj, from.lerp(to, got.fraction)), 0, 5e-3f) << "ray " << i;
      agree += b.obj && std::fabs(b.fraction * length - gotAt) < 0.02f;
    }
  }
  EXPECT_GT(hits, 1500);
  EXPECT_GT(agree, hits * 97 / 100);
}

// Rays with a known answer, among them the ones a walk over cells gets wrong first: down a cell
// corner, along a cell border, through a corner on the diagonal, from off the grid and past it.
TEST_F(RayIndexTest, EdgeCaseRaysInATown) {
  const btVector3 o = town;
  btCollisionObject& ground = box(btVector3(120, 0.5f, 120), o + btVector3(0, -0.5f, 0));
  box(btVector3(0.1f, 0.1f, 0.1f), o + btVector3(-60, 0.1f, -60));  // the grid's first corner
  btCollisionObject& k = box(btVector3(1, 1, 1), o + btVector3(10, 1, 0));
  btCollisionObject& s = add(std::make_unique<btSphereShape>(1.0f), btTransform(btQuaternion::getIdentity(), o + btVector3(20, 1, 0)));
  btCollisionObject& r = box(btVector3(1, 1, 1), o + btVector3(30, 1, 0), btQuaternion(btVector3(0, 1, 0), SIMD_PI / 4));
  // Posts standing on cell borders and corners, and just either side of them. There are enough
  // that the grid is built again with them filed; its corner stays where the first box put it.
  const StillRayIndex::Grid g = index.grid();
  ASSERT_GT(g.cell, 0);
  const btScalar bx = g.x0 + g.cell, bz = g.z0 + g.cell;  // clear of the boxes above
  std::vector<btCollisionObject*> onCorner;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      const btScalar x = bx + btScalar(i) * g.cell, z = bz + btScalar(j) * g.cell;
      onCorner.push_back(&box(btVector3(0.1f, 1, 0.1f), btVector3(x, o.y() + 1, z)));
      box(btVector3(0.1f, 1, 0.1f), btVector3(x + 0.12f, o.y() + 1, z + 3));
      box(btVector3(0.1f, 1, 0.1f), btVector3(x - 0.12f, o.y() + 1, z + 5));
    }
  ASSERT_EQ(index.grid().x0, g.x0);
  ASSERT_EQ(index.grid().z0, g.z0);
  const btScalar y = o.y();
  struct Case {
    const char* what;
    btVector3 from, to;
    const btCollisionObject* hit;  // nullptr: nothing
    btScalar at;                   // metres; < 0: whatever testing each object alone finds
    bool bulletToo;
  };
  const Case cases[] = {
      {"straight down onto the ground", o + btVector3(-10, 1, -10), o + btVector3(-10, -1, -10), &ground, 1, true},
      {"straight down onto a top", o + btVector3(10, 3, 0), o + btVector3(10, -1, 0), &k, 1, true},
      {"grazing just over a top", o + btVector3(5, 2.001f, 0), o + btVector3(15, 2.001f, 0), nullptr, 0, true},
      {"along a top face: it touches the box", o + btVector3(5, 2, 0), o + btVector3(15, 2, 0), &k, 4, false},
      {"through an edge", o + btVector3(8, 3, 0), o + btVector3(12, -1, 0), &k, std::sqrt(btScalar(2)), true},
      {"from inside a box down: the ground below", o + btVector3(10, 1, 0), o + btVector3(10, -3, 0), &ground, 1, true},
      {"from inside a box up and out", o + btVector3(10, 1, 0), o + btVector3(10, 5, 0), nullptr, 0, true},
      {"no length", o + btVector3(10, 3, 0), o + btVector3(10, 3, 0), nullptr, 0, true},
      {"along x", o + btVector3(-50, 1, 0), o + btVector3(50, 1, 0), &k, 59, true},
      {"along z", o + btVector3(20, 1, -50), o + btVector3(20, 1, 50), &s, 49, true},
      {"onto a turned box's edge", o + btVector3(25, 1, 0), o + btVector3(35, 1, 0), &r, 5 - std::sqrt(btScalar(2)), true},
      {"from off the grid", o + btVector3(110, 1, 0), o + btVector3(-110, 1, 0), &r, 80 - std::sqrt(btScalar(2)), true},
      {"never over the grid", o + btVector3(100, 5, 100), o + btVector3(100, -5, 100), &ground, 5, true},
      {"down a cell corner", btVector3(bx, y + 4, bz), btVector3(bx, y - 1, bz), onCorner[0], 2, true},
      {"along a cell border", btVector3(bx, y + 1, bz - 7), btVector3(bx, y + 1, bz + 7 * g.cell), onCorner[0], 6.9f, true},
      {"along a cell border past a corner post", btVector3(bx + 0.15f, y + 1, bz - 7), btVector3(bx + 0.15f, y + 1, bz + 40), nullptr, -1, true},
      {"across borders on the diagonal", btVector3(bx - 4, y + 1, bz - 4), btVector3(bx + 4 * g.cell, y + 1, bz + 4 * g.cell), onCorner[0], -1, true},
      {"on the diagonal between posts", btVector3(bx + 1, y + 1, bz), btVector3(bx + 1 + 4 * g.cell, y + 1, bz + 4 * g.cell), nullptr, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const btScalar length = (c.to - c.from).length();
    const Hit got = indexedOnce(c.from, c.to), want = firstAlone(c.from, c.to);
    EXPECT_EQ(got.obj, want.obj);
    EXPECT_EQ(got.fraction, want.fraction);
    if (c.at >= 0) {
      EXPECT_EQ(got.obj, c.hit);
      if (c.hit) {
        EXPECT_NEAR(got.fraction * length, c.at, 1e-3f);
      }
    } else if (c.hit) {
      EXPECT_EQ(got.obj, c.hit);
    }
    if (c.bulletToo) {
      const Hit b = bullet(c.from, c.to);
      EXPECT_EQ(b.obj, got.obj);
      if (b.obj && got.obj) {
        EXPECT_NEAR(b.fraction * length, got.fraction * length, 0.02f);
      }
    }
  }
}

// A town whose parts lie far apart gets wider cells instead of millions of them, and a ray finds
// an object in either part.
TEST_F(RayIndexTest, FarApartPartsOfATown) {
  btCollisionObject& west = box(btVector3(1, 1, 1), btVector3(-30000, 1, 0));
  btCollisionObject& east = box(btVector3(1, 1, 1), btVector3(30000, 1, 40000));
  for (int i = 0; i < 50; ++i) box(btVector3(0.5f, 0.5f, 0.5f), btVector3(-30000 + i * 3.0f, 0.5f, 20));
  EXPECT_GT(index.grid().cell, 8);
  EXPECT_EQ(indexedOnce(btVector3(-30000, 5, 0), btVector3(-30000, -1, 0)).obj, &west);
  EXPECT_EQ(indexedOnce(btVector3(30005, 1, 40000), btVector3(29990, 1, 40000)).obj, &east);
  EXPECT_EQ(indexedOnce(btVector3(-30000 + 30, 5, 20), btVector3(-30000 + 30, -1, 20)).obj, objects[12].get());
}

// A plate a kilometre wide, as the town's ground is: a wheel's ray that stops 6 cm above its top
// does not hit it (Bullet's default cast reports a hit there, 16-36 cm above the top), and one that
// reaches it hits the top itself.
TEST_F(RayIndexTest, HitsAKilometreWidePlateOnItsTop) {
  box(btVector3(680, 0.5f, 580), btVector3(3185, 49.5f, 3420));
  const btVector3 starts[] = {{3071.556f, 50.915f, 3457.221f}, {3072.212f, 50.902f, 3459.362f}, {3500.0f, 51.0f, 3100.0f}};
  for (const btVector3& from : starts) {
    const btVector3 shortOf(from.x(), 50.065f, from.z());
    EXPECT_FALSE(indexed(from, shortOf).obj);
    const btVector3 to = from + btVector3(0, -1.5f, 0);
    const Hit h = indexed(from, to);
    ASSERT_TRUE(h.obj);
    EXPECT_NEAR(from.y() - h.fraction * 1.5f, 50.0f, 1e-3f);
    EXPECT_NEAR(h.normal.y(), 1.0f, 1e-6f);
  }
}

TEST_F(RayIndexTest, RaysThatStartInsideOrStopShortMiss) {
  box(btVector3(1, 1, 1), btVector3(0, 0, 0));
  add(std::make_unique<btSphereShape>(1.0f), btTransform(btQuaternion::getIdentity(), btVector3(10, 0, 0)));
  struct Case {
    btVector3 from, to;
    bool hit;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 5}, false},      // from inside the box
      {{0, 3, 0}, {0, 1.5f, 0}, false},   // stops above it
      {{0, 3, 0}, {0, -3, 0}, true},
      {{10, 0, 0}, {10, 5, 0}, false},    // from inside the sphere
      {{10, 5, 0}, {10, -5, 0}, true},
      {{10.9f, 5, 0.9f}, {10.9f, -5, 0.9f}, false},  // past the sphere, within its bounds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(indexed(c.from, c.to).obj != nullptr, c.hit) << c.from.x() << " " << c.from.y();
    EXPECT_EQ(bullet(c.from, c.to).obj != nullptr, c.hit) << c.from.x() << " " << c.from.y();
  }
}

// A box that is not turned is tested without turning the ray into its frame; it must give the very
// bits the turned test gives (a compound child always takes that), rays from inside and along
// its faces included.
TEST_F(RayIndexTest, UnturnedBoxesHitAsTurnedOnesDoBitForBit) {
  const btVector3 half(1.75f, 0.25f, 4.0f), centre(3021.5f, 50.25f, 3407.0f);
  box(half, centre);
  auto compound = std::make_unique<btCompoundShape>();
  shapes.push_back(std::make_unique<btBoxShape>(half));
  compound->addChildShape(btTransform::getIdentity(), shapes.back().get());
  btCollisionObject& same = add(std::move(compound), btTransform(btQuaternion::getIdentity(), centre), true);
  movers.clear();  // tested alone below
  const std::vector<btCollisionObject*> only{&same};
  world.updateAabbs();

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  int hits = 0;
  for (int n = 0; n < 4000; ++n) {
    const btVector3 from = centre + btVector3(unit(rng) * 4, unit(rng) * 2, unit(rng) * 7);
    btVector3 to = centre + btVector3(unit(rng) * 4, unit(rng) * 2, unit(rng) * 7);
    if (n % 4 == 0) to = btVector3(from.x(), to.y(), from.z());  // straight down or up, as a wheel's
    if (n % 8 == 1) to.setY(from.y());                             // level, along a face
    Recorder a(from, to), b(from, to);
    index.rayTest(from, to, a, {});
    StillRayIndex().rayTest(from, to, b, only);
    ASSERT_EQ(a.hasHit(), b.hasHit()) << n;
    if (!a.hasHit()) continue;
    ++hits;
    EXPECT_EQ(a.m_closestHitFraction, b.m_closestHitFraction) << n;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.m_hitNormalWorld[i], b.m_hitNormalWorld[i]) << n;
  }
  EXPECT_GT(hits, 500);
}

// Objects added after the tree was built, moved by code or removed are found where they are now,
// through many rebuilds.
TEST_F(RayIndexTest, FollowsAddsMovesAndRemoves) {
  std::vector<btCollisionObject*> posts;
  for (int i = 0; i < 100; ++i) posts.push_back(&box(btVector3(0.5f, 2, 0.5f), btVector3(i * 3.0f, 2, 0)));
  auto down = [&](float x, float z) { return indexed(btVector3(x, 10, z), btVector3(x, -1, z)).obj; };
  EXPECT_EQ(down(30, 0), posts[10]);  // builds the tree

  btCollisionObject& late = box(btVector3(0.5f, 2, 0.5f), btVector3(0, 2, 20));
  EXPECT_EQ(down(0, 20), &late);

  btTransform t = posts[10]->getWorldTransform();
  t.setOrigin(btVector3(30, 2, 40));
  posts[10]->setWorldTransform(t);
  index.moved(posts[10]);
  EXPECT_EQ(down(30, 0), nullptr);
  EXPECT_EQ(down(30, 40), posts[10]);

  // Enough removals and adds that the tree is built again, the moved post with it.
  for (int i = 50; i < 100; ++i) {
    index.remove(posts[static_cast<std::size_t>(i)]);
    world.removeCollisionObject(posts[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 40; ++i) box(btVector3(0.5f, 2, 0.5f), btVector3(i * 3.0f, 2, -30));
  EXPECT_EQ(down(60 * 3.0f, 0), nullptr);
  EXPECT_EQ(down(30, 40), posts[10]);
  EXPECT_EQ(down(0, 20), &late);
  EXPECT_NE(down(9, -30), nullptr);
  EXPECT_EQ(index.size(), 50u + 1u + 40u);
}

// A mover's compound is tested child by child, and the hit names the child.
TEST_F(RayIndexTest, NamesTheChildOfACompoundMover) {
  auto compound = std::make_unique<btCompoundShape>();
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(1.25f, 1.5f, 5.5f)));
  compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.5f, 0)), shapes.back().get());
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.2f, 0.5f)));
  compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 3.2f, 2)), shapes.back().get());
  btCollisionObject& bus = add(std::move(compound), btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(5, 0, 5)), true);
  box(btVector3(50, 0.5f, 50), btVector3(0, -0.5f, 0));
  const btVector3 roof = bus.getWorldTransform() * btVector3(0, 3.2f, 2);
  const Hit onRoof = indexed(roof + btVector3(0, 5, 0), roof - btVector3(0, 5, 0));
  EXPECT_EQ(onRoof.obj, &bus);
  EXPECT_EQ(onRoof.part, 1);
  EXPECT_NEAR(onRoof.fraction * 10, 5 - 0.2f, 1e-4f);
  const Hit onBody = indexed(btVector3(5, 8, 5), btVector3(5, -3, 5));
  EXPECT_EQ(onBody.obj, &bus);
  EXPECT_EQ(onBody.part, 0);
  EXPECT_EQ(bullet(btVector3(5, 8, 5), btVector3(5, -3, 5)).part, 0);
}

}  // namespace
