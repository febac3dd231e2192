// The ray index against Bullet's own ray test: the same first hit among many small shapes, exact
// hits on a plate too big for Bullet's convex cast, and the index kept right as objects are
// added, moved and removed.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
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

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  StillRayIndex index;
  std::vector<btCollisionObject*> movers;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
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
