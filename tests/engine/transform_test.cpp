// Cached world poses against the pose composed afresh from the parent chain, after every kind of
// change a parent or the object itself can go through; the world pose version; and component
// lookup by type through the per-object index as components are added.
#include <gtest/gtest.h>

#include <functional>

#include "platform/physics.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

// Rebuilds the world matrix from local values alone, so it cannot repeat a stale cache. Each level
// is translation * rotation * scale, with the parent's result on the left: a plain parent at (10,
// 0, 0) and a child at (1, 2, 3) give (11, 2, 3).
glm::mat4 composed(const Object& o) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), o.localPosition.get()) * glm::mat4_cast(o.localRotation.get()) *
                glm::scale(glm::mat4(1.0f), o.localScale.get());
  return o.parent() ? composed(*o.parent()) * m : m;
}

// Multiplies the rotations on their own instead of taking them from the matrix, where an uneven
// scale such as mid's (2, 1, 0.5) would distort them.
Quat composedRotation(const Object& o) {
  return o.parent() ? glm::normalize(composedRotation(*o.parent()) * o.localRotation.get()) : o.localRotation.get();
}

class TransformCacheTest : public bgtest::GameFixture {};

// Root, Mid and Leaf form a chain, and the leaf is checked after each change. The changes build on
// one another, so their order matters: Other moves only once Mid hangs below it.
TEST_F(TransformCacheTest, WorldPosesFollowEveryChangeUpTheChain) {
  Object& root = engine().createObject("Root");
  Object& mid = engine().createObject("Mid");
  Object& leaf = engine().createObject("Leaf");
  Object& other = engine().createObject("Other");
  mid.setParent(&root);
  leaf.setParent(&mid);
  leaf.localPosition = Vec3(1, 2, 3);
  other.localPosition = Vec3(-7, 0, 4);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The move under Other passes false and the move back to the roots does not. In the second, Mid
  // keeps its world pose, yet the version must still change.
  const std::vector<Change> changes = {
      {"root moved", [&] { root.localPosition = Vec3(10, 0, -5); }},
      {"root moved by +=", [&] { root.localPosition += Vec3(0, 1, 0); }},
      {"root turned", [&] { root.setEulerAngles(Vec3(0, 90, 0)); }},
      {"mid turned about itself", [&] { mid.rotateSelf(Vec3(30, 0, 0)); }},
      {"mid scaled", [&] { mid.localScale = Vec3(2, 1, 0.5f); }},
      {"leaf placed in the world", [&] { leaf.setPosition(Vec3(4, 5, 6)); }},
      {"leaf turned in the world", [&] { leaf.setRotation(eulerToQuat(Vec3(0, 0, 45))); }},
      {"mid moved under another parent", [&] { mid.setParent(&other, false); }},
      {"other moved after the move", [&] { other.localPosition = Vec3(3, 3, 3); }},
      {"mid back to the roots keeping its pose", [&] { mid.setParent(nullptr); }},
      {"leaf looks at a point", [&] { leaf.lookAt(Vec3(0, 0, 50)); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    (void)leaf.position();  // the cache is warm before every change
    const auto before = leaf.worldPoseVersion();
    c.apply();
    // Composed after the change, from the chain as it now stands.
    const glm::mat4 want = composed(leaf);
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(leaf.localToWorld()[col][row], want[col][row], 1e-4f);
    EXPECT_NEAR(glm::distance(leaf.position(), Vec3(want[3])), 0.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // of 0.9999 allows a difference of about 1.6 degrees.
    EXPECT_GT(std::fabs(glm::dot(leaf.rotation(), composedRotation(leaf))), 0.9999f);
    EXPECT_NE(leaf.worldPoseVersion(), before);
  }
}

// The opposite of the test above: a version that changed on every read or on any move would pass
// there but fail here.
TEST_F(TransformCacheTest, TheWorldPoseVersionStaysWhileNothingInTheChainMoves) {
  Object& root = engine().createObject("Root");
  Object& leaf = engine().createObject("Leaf");
  Object& sibling = engine().createObject("Sibling");
  leaf.setParent(&root);
  sibling.setParent(&root);
  const auto v = leaf.worldPoseVersion();
  (void)leaf.position();
  sibling.localPosition = Vec3(5, 0, 0);  // a sibling's move is not the leaf's
  EXPECT_EQ(leaf.worldPoseVersion(), v);
  root.localRotation = eulerToQuat(Vec3(0, 10, 0));
  EXPECT_NE(leaf.worldPoseVersion(), v);
}

// Each lookup that follows an added component would fail if the index kept an earlier answer,
// above all the miss recorded for Collider at the start.
TEST_F(TransformCacheTest, LookupByTypeSeesComponentsAddedAfterEarlierLookups) {
  Object& o = engine().createObject("Thing");
  EXPECT_EQ(o.getComponent<Collider>(), nullptr);  // a miss is indexed too
  auto& sphere = engine().addComponent<SphereCollider>(o);
  EXPECT_EQ(o.getComponent<Collider>(), &sphere);
  EXPECT_EQ(o.getComponent<BoxCollider>(), nullptr);
  auto& box = engine().addComponent<BoxCollider>(o);
  auto& body = engine().addComponent<Rigidbody>(o);
  EXPECT_EQ(o.getComponent<Collider>(), &sphere);  // the first of its type, as before
  EXPECT_EQ(o.getComponent<BoxCollider>(), &box);
  EXPECT_EQ(o.getComponent<Rigidbody>(), &body);
  // Lookup by a base type finds both derived colliders, in the order they were added.
  EXPECT_EQ(o.getComponents<Collider>(), (std::vector<Collider*>{&sphere, &box}));
  EXPECT_EQ(o.getComponents<Component>().size(), 3u);
  EXPECT_EQ(box.attachedRigidbody(), &body);
}

}  // namespace
