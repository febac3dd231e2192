// Ray casts, colliders following their objects, collision contacts and the scripted contacts of
// the scenario language.
#include <algorithm>
#include <cmath>

#include "app/backends.hpp"
#include "app/scenario.hpp"
#include "physics_fixture.hpp"

using namespace bg;

namespace bgtest {
namespace {

std::string box(const std::string& name, const Vec3& p, bool trigger, const std::string& tag = "Untagged") {
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(p.x) + "," +
         std::to_string(p.y) + "," + std::to_string(p.z) + R"(], "components": [
      {"class": "BoxCollider", "fields": {"isTrigger": )" + (trigger ? "true" : "false") + "}}]}";
}

class RaycastTest : public PhysicsFixture {};

TEST_F(RaycastTest, FourUnitsAheadHitsWhatIsThereAndMissesBeyond) {
  struct Case {
    float wallZ;
    bool hit;
    float pointZ;
  };
  // The wall is a unit box: its near face is half a unit before its centre.
  for (const Case& c : {Case{3.0f, true, 2.5f}, Case{4.4f, true, 3.9f}, Case{4.6f, false, 0}, Case{8.0f, false, 0}}) {
    SCOPED_TRACE(c.wallZ);
    loadScene(scene({box("Wall", Vec3(0, 1, c.wallZ), false), box("Sensor", Vec3(0, 1, 1.5f), true)}));
    RaycastHit hit;
    const bool got = Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 4.0f, hit);
    ASSERT_EQ(got, c.hit) << "the trigger in between never stops a ray";
    if (!got) continue;
    EXPECT_EQ(hit.collider, at("/Wall").getComponent<Collider>());
    EXPECT_NEAR(hit.point.z, c.pointZ, 1e-3f);
    EXPECT_NEAR(hit.distance, c.pointZ, 1e-3f);
  }
}

TEST_F(RaycastTest, NamesTheChildColliderOfABodyThatWasHit) {
  loadScene(scene({R"({"name": "Cart", "position": [0, 1, 5], "components": [
      {"class": "Rigidbody", "fields": {"isKinematic": true}},
      {"class": "BoxCollider", "fields": {"center": [-3, 0, 0]}}],
      "children": [{"name": "Side", "position": [3, 0, 0], "components": [{"class": "SphereCollider"}]}]})"}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(Vec3(3, 1, 0), Vec3(0, 0, 2), 10.0f, hit));
  EXPECT_EQ(hit.collider, at("/Cart/Side").getComponent<Collider>());
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  ASSERT_TRUE(Physics::raycast(Vec3(-3, 1, 0), Vec3(0, 0, 1), 10.0f, hit));
  EXPECT_EQ(hit.collider, at("/Cart").getComponent<Collider>());
}

TEST_F(RaycastTest, CollidersFollowTheirObjectsSwitchingAndMoves) {
  loadScene(scene({box("Wall", Vec3(0, 1, 3), false)}));
  Object& wall = at("/Wall");
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 4.0f, hit));
  wall.setActive(false);
  EXPECT_FALSE(Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 4.0f, hit)) << "a switched-off collider takes no part";
  wall.setActive(true);
  EXPECT_TRUE(Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 4.0f, hit)) << "switched on again it is back";
  wall.setPosition(Vec3(0, 1, 10));
  EXPECT_FALSE(Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 4.0f, hit));
  ASSERT_TRUE(Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 20.0f, hit));
  EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
  wall.getComponent<Collider>()->setEnabled(false);
  EXPECT_FALSE(Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 20.0f, hit));
}

// Between two rays of one frame, code switches colliders off and on, adds and destroys them,
// moves statics and bodies and gives a body a new collider: each ray sees the world as it is now,
// whether the change is one of a few statics or one that reaches a body. Walls A (z 3) and B
// (z 6) stand in the ray's way; the ground, a trigger and a cart far away keep the world from
// starting afresh.
TEST_F(RaycastTest, EachRayOfAFrameSeesTheChangesMadeBeforeIt) {
  loadScene(scene({groundObject(), box("A", Vec3(0, 1, 3), false), box("B", Vec3(0, 1, 6), false),
                   box("Gate", Vec3(0, 1, 1), true), R"({"name": "Cart", "position": [50, 1, 0], "components": [
      {"class": "Rigidbody", "fields": {"isKinematic": true}}, {"class": "BoxCollider"}]})"}));
  Object& a = at("/A");
  Object& cart = at("/Cart");
  auto nearest = [&]() -> std::string {
    RaycastHit hit;
    if (!Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 30.0f, hit)) return "none";
    return hit.collider->object().name + "@" + std::to_string(static_cast<int>(std::lround(hit.point.z * 10)));
  };
  EXPECT_EQ(nearest(), "A@25");
  a.setActive(false);
  EXPECT_EQ(nearest(), "B@55");
  Object& c = engine().createObject("C");
  c.setPosition(Vec3(0, 1, 4));
  engine().addComponent<BoxCollider>(c);
  EXPECT_EQ(nearest(), "C@35") << "a collider added by code";
  a.setActive(true);
  EXPECT_EQ(nearest(), "A@25") << "switched on again";
  a.setPosition(Vec3(0, 1, 20));
  EXPECT_EQ(nearest(), "C@35");
  c.getComponent<Collider>()->setEnabled(false);
  EXPECT_EQ(nearest(), "B@55") << "a collider switched off on its own";
  c.getComponent<Collider>()->setEnabled(true);
  engine().destroy(c);
  EXPECT_EQ(nearest(), "B@55") << "a destroyed object's collider";
  cart.setPosition(Vec3(0, 1, 5));
  EXPECT_EQ(nearest(), "Cart@45") << "a body moved by code";
  Object& bumper = engine().createObject("Bumper");
  bumper.setParent(&cart, false);
  bumper.localPosition = Vec3(0, 0, -2);
  engine().addComponent<BoxCollider>(bumper);
  EXPECT_EQ(nearest(), "Bumper@25") << "a collider that joins a body";
  Object& post = engine().createObject("Post");
  post.setPosition(Vec3(30, 1, 0));
  Object& plate = engine().createObject("Plate");
  plate.setParent(&post, false);
  engine().addComponent<BoxCollider>(plate);
  EXPECT_EQ(nearest(), "Bumper@25");
  post.setPosition(Vec3(0, 1, 1));
  cart.setPosition(Vec3(0, 1, 1.5f));
  EXPECT_EQ(nearest(), "Plate@5") << "a static moved through its parent";
  post.setPosition(Vec3(0, 1, 9));
  EXPECT_EQ(nearest(), "Cart@10") << "the static moved on again, in the same frame";
  EXPECT_EQ(physics.bodyCount(), 1);
  EXPECT_EQ(physics.staticCount(), 5) << "ground, A, B, the gate and the plate";
  frames(2);
  EXPECT_EQ(nearest(), "Cart@10");
  EXPECT_EQ(physics.staticCount(), 5);
}

// A ray sees each body where its object stands now, however long the body has waited to be
// placed there: moved away from the ray, into it, out of it again, or into it by a part that lies
// far from the body's origin. No frame runs in between, so nothing but the rays brings them up
// to date.
TEST_F(RaycastTest, ABodyMovedByCodeIsMetWhereItStandsNowByEveryRay) {
  loadScene(scene({groundObject(), box("Wall", Vec3(0, 1, 20), false),
                   R"({"name": "Cart", "position": [40, 1, 0], "components": [
      {"class": "Rigidbody", "fields": {"isKinematic": true}}, {"class": "BoxCollider"}]})",
                   R"({"name": "Arm", "position": [60, 1, 0], "components": [
      {"class": "Rigidbody", "fields": {"isKinematic": true}},
      {"class": "BoxCollider", "fields": {"center": [-30, 0, 0]}}]})"}));
  Object& cart = at("/Cart");
  Object& arm = at("/Arm");
  auto nearest = [&](float x) -> std::string {
    RaycastHit hit;
    if (!Physics::raycast(Vec3(x, 1, 0), Vec3(0, 0, 1), 30.0f, hit)) return "none";
    return hit.collider->object().name + "@" + std::to_string(static_cast<int>(std::lround(hit.point.z * 10)));
  };
  struct Move {
    Object* body;
    Vec3 to;
    float rayX;
    const char* want;
    const char* what;
  };
  const Move moves[] = {
      {&cart, Vec3(40, 1, 10), 0, "Wall@195", "moved far from the ray"},
      {&cart, Vec3(40, 1, 10), 40, "Cart@95", "met by a later ray where it went"},
      {&cart, Vec3(40, 1, 12), 0, "Wall@195", "moved again, away from the ray"},
      {&cart, Vec3(0, 1, 12), 0, "Cart@115", "moved into the ray"},
      {&cart, Vec3(40, 1, 12), 0, "Wall@195", "moved out of the ray"},
      {&cart, Vec3(40, 1, 12), 40, "Cart@115", "and found where it went"},
      {&arm, Vec3(30, 1, 5), 0, "Arm@45", "its origin far off, its part in the ray"},
      {&arm, Vec3(60, 1, 5), 0, "Wall@195", "its part out of the ray again"},
      {&arm, Vec3(60, 1, 5), 30, "Arm@45", "its part where it went"},
  };
  for (const Move& m : moves) {
    m.body->setPosition(m.to);
    EXPECT_EQ(nearest(m.rayX), m.want) << m.what;
  }
  frames(1);
  EXPECT_EQ(nearest(0), "Wall@195");
  EXPECT_EQ(nearest(40), "Cart@115");
  EXPECT_EQ(nearest(30), "Arm@45");
}

// While one static is moved every frame, another moved for the first time (and a third left
// alone) is still seen where it now stands.
TEST_F(RaycastTest, AStaticMovedOnceAmongOneMovedEveryFrameIsSeenWhereItNowStands) {
  loadScene(scene({box("Busy", Vec3(0, 0.5f, 0), false), box("Once", Vec3(10, 0.5f, 0), false), box("Still", Vec3(20, 0.5f, 0), false)}));
  Object& busy = at("/Busy");
  for (int i = 0; i < 20; ++i) {
    busy.setPosition(busy.position() + Vec3(0, 0, 0.1f));
    if (i == 10) at("/Once").setPosition(Vec3(10, 0.5f, 5));
    frames(1);
  }
  struct Case {
    float x;
    const char* name;
    float nearZ;
  };
  for (const Case& c : {Case{0, "/Busy", 1.5f}, Case{10, "/Once", 4.5f}, Case{20, "/Still", -0.5f}}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(c.x, 0.5f, -20), Vec3(0, 0, 1), 40.0f, hit)) << c.name;
    EXPECT_EQ(hit.collider, at(c.name).getComponent<Collider>()) << c.name;
    EXPECT_NEAR(hit.point.z, c.nearZ, 1e-3f) << c.name;
  }
}

// More changes between two rays than the collider set remembers: the ray still sees them all.
TEST_F(RaycastTest, ARayAfterManyChangesSeesThemAll) {
  loadScene(scene({groundObject(), box("Far", Vec3(0, 1, 400), false)}));
  std::vector<Object*> posts;
  for (int i = 0; i < 300; ++i) {
    Object& o = engine().createObject("Post" + std::to_string(i));
    o.setPosition(Vec3(0, 1, 2.0f + static_cast<float>(i)));
    engine().addComponent<BoxCollider>(o).size = Vec3(0.2f);
    posts.push_back(&o);
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 500.0f, hit));
  EXPECT_EQ(&hit.collider->object(), posts.front());
  for (std::size_t i = 0; i + 1 < posts.size(); ++i) posts[i]->setActive(false);
  ASSERT_TRUE(Physics::raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 500.0f, hit));
  EXPECT_EQ(&hit.collider->object(), posts.back());
  EXPECT_EQ(physics.staticCount(), 3);
}

class ContactTest : public PhysicsFixture {};

// A static collider walked by code frame after frame (as a passenger is) meets a body on its way,
// leaves it in one jump and rests: each move reaches contacts and rays in the frame it is made.
TEST_F(ContactTest, AStaticColliderMovedFrameByFrameMeetsABodyAndIsFoundWhereItStops) {
  loadScene(scene({box("Walker", Vec3(0, 1, 0), false, "Walker"),
                   R"({"name": "Crate", "position": [0, 1, 3], "components": [
                      {"class": "Rigidbody", "fields": {"mass": 5, "useGravity": false}}, {"class": "BoxCollider"}]})"}));
  ContactRecorder& crate = record("/Crate");
  Object& walker = at("/Walker");
  frames(10);
  ASSERT_TRUE(crate.collisions.empty());
  for (int i = 0; i < 60 && crate.collisions.empty(); ++i) {
    walker.setPosition(walker.position() + Vec3(0, 0, 0.05f));
    frames(1);
  }
  EXPECT_EQ(crate.collisions, std::vector<std::string>{"Walker"});
  walker.setPosition(Vec3(0, 1, -10));
  frames(2);
  EXPECT_EQ(crate.collisionExits, std::vector<std::string>{"Walker"});
  frames(30);  // resting long enough for the broadphase to file it away
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(Vec3(0, 1, -20), Vec3(0, 0, 1), 30.0f, hit));
  EXPECT_EQ(hit.collider, walker.getComponent<Collider>());
  EXPECT_NEAR(hit.point.z, -10.5f, 1e-3f);
  walker.setPosition(Vec3(0, 1, at("/Crate").position().z - 0.8f));
  frames(2);
  EXPECT_EQ(crate.collisions.size(), 2u) << "moved again after resting, it still meets the body";
}

// Statics that have rested a while (and through another static switching off and on) are still
// met by what may meet them: a kinematic cart moved by code hears a static trigger, a body
// dropped on a post lands on it; the cart and the post never pair.
TEST_F(ContactTest, RestingStaticsAreMetByKinematicAndDynamicBodies) {
  loadScene(scene({groundObject(), box("Zone", Vec3(0, 0.5f, 5), true, "Zone"), box("Post", Vec3(0, 0.5f, 10), false, "Post"),
                   box("Gate", Vec3(20, 0.5f, 0), false, "Gate"),
                   R"({"name": "Cart", "tag": "Cart", "position": [0, 0.6, 0], "components": [
                      {"class": "Rigidbody", "fields": {"isKinematic": true}}, {"class": "BoxCollider"}]})",
                   R"({"name": "Crate", "position": [0, 5, 10], "active": false, "components": [
                      {"class": "Rigidbody", "fields": {"mass": 5}}, {"class": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}}]})"}));
  ContactRecorder& cart = record("/Cart");
  ContactRecorder& post = record("/Post");
  frames(20);
  at("/Gate").setActive(false);
  frames(5);
  at("/Gate").setActive(true);
  frames(20);
  Object& c = at("/Cart");
  for (int i = 0; i < 60; ++i) {
    c.setPosition(c.position() + Vec3(0, 0, 0.25f));
    frames(1);
  }
  EXPECT_EQ(cart.triggers, std::vector<std::string>{"Zone"});
  EXPECT_EQ(cart.triggerExits, std::vector<std::string>{"Zone"});
  EXPECT_TRUE(cart.collisions.empty()) << "a kinematic body and a static never pair";
  c.setPosition(Vec3(0, 0.6f, -10));
  at("/Crate").setActive(true);
  wait(2.0);
  EXPECT_EQ(post.collisions, std::vector<std::string>{"Untagged"});
  EXPECT_NEAR(at("/Crate").position().y, 1.25f, 0.03f) << "it rests on the post";
}

// A fast mover's broadphase bounds reach ahead of it: stopping just short of a trigger they
// cover it, yet nothing is reported until the shapes meet; turning back, each pass is heard.
TEST_F(ContactTest, AFastCartStoppingShortOfATriggerHearsNothingAndEachPassLater) {
  loadScene(scene({box("Zone", Vec3(0, 0.5f, 10), true, "Zone"),
                   R"({"name": "Cart", "tag": "Cart", "position": [0, 0.5, 0], "components": [
                      {"class": "Rigidbody", "fields": {"isKinematic": true}}, {"class": "BoxCollider"}]})"}));
  ContactRecorder& cart = record("/Cart");
  Object& c = at("/Cart");
  auto driveTo = [&](float z, float perFrame) {
    while (std::abs(c.position().z - z) > 1e-3f) {
      const float step = std::clamp(z - c.position().z, -perFrame, perFrame);
      c.setPosition(c.position() + Vec3(0, 0, step));
      frames(1);
    }
  };
  driveTo(8.9f, 0.5f);  // its front 0.6 m short of the zone
  frames(10);
  EXPECT_TRUE(cart.triggers.empty()) << "wide bounds alone are no contact";
  driveTo(14.0f, 0.5f);
  driveTo(-2.0f, 0.7f);
  driveTo(12.0f, 0.3f);
  EXPECT_EQ(cart.triggers, (std::vector<std::string>{"Zone", "Zone", "Zone"}));
  EXPECT_EQ(cart.triggerExits, (std::vector<std::string>{"Zone", "Zone", "Zone"}));
}

// A trigger carried by a body, resting a few centimetres off a wall between nudges into it: each
// nudge is one enter and each step back one exit, however long it waits in between.
TEST_F(ContactTest, ACarriedTriggerNudgedAgainAndAgainIntoAWallHearsEachNudge) {
  loadScene(scene({box("Wall", Vec3(0, 0.5f, 3), false, "Wall"),
                   R"({"name": "Cart", "position": [0, 0.5, 0], "components": [
                      {"class": "Rigidbody", "fields": {"isKinematic": true}}, {"class": "BoxCollider"},
                      {"class": "BoxCollider", "fields": {"isTrigger": true, "center": [0, 0, 1.5]}}]})"}));
  ContactRecorder& cart = record("/Cart");
  Object& c = at("/Cart");
  for (int nudge = 0; nudge < 3; ++nudge) {
    c.setPosition(Vec3(0, 0.5f, 0.45f));  // the trigger's front 5 cm short of the wall
    frames(6);
    c.setPosition(Vec3(0, 0.5f, 0.6f));
    frames(3);
  }
  c.setPosition(Vec3(0, 0.5f, 0.45f));
  frames(3);
  EXPECT_EQ(cart.triggers, (std::vector<std::string>{"Wall", "Wall", "Wall"}));
  EXPECT_EQ(cart.triggerExits, (std::vector<std::string>{"Wall", "Wall", "Wall"}));
}

// The statics of a freshly loaded scene are met from the first step: by a body resting on one,
// by a body another is moved against before that step, and by a ray.
TEST_F(ContactTest, AFreshScenesStaticsAreMetFromTheFirstStep) {
  loadScene(scene({groundObject(), box("Post", Vec3(10, 0.5f, 0), false, "Post"),
                   R"({"name": "Crate", "position": [0, 0.5, 0], "components": [
                      {"class": "Rigidbody", "fields": {"mass": 5}}, {"class": "BoxCollider"}]})"}),
            "TestScene", false);
  ContactRecorder& crate = record("/Crate");
  at("/Post").setPosition(Vec3(0.95f, 0.5f, 0));
  frames(2);
  std::vector<std::string> met = crate.collisions;
  std::sort(met.begin(), met.end());
  EXPECT_EQ(met, (std::vector<std::string>{"Ground", "Post"}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(Vec3(5, 0.5f, 0), Vec3(-1, 0, 0), 10.0f, hit));
  EXPECT_EQ(hit.collider, at("/Post").getComponent<Collider>());
}

TEST_F(ContactTest, AFallingBodyAndTheGroundEachGetOneCollisionEnter) {
  loadScene(scene({groundObject(), R"({"name": "Crate", "tag": "Crate", "position": [0, 0.8, 0], "components": [
      {"class": "Rigidbody", "fields": {"mass": 20}}],
      "children": [{"name": "Shell", "components": [{"class": "BoxCollider"}]}]})"}));
  ContactRecorder& crate = record("/Crate");
  ContactRecorder& shell = record("/Crate/Shell");
  ContactRecorder& ground = record("/Ground");
  wait(2.0);
  EXPECT_NEAR(at("/Crate").position().y, 0.5f, 0.02f);
  EXPECT_EQ(crate.collisions, std::vector<std::string>{"Ground"}) << "the body's owner hears its children's contacts";
  EXPECT_EQ(shell.collisions, std::vector<std::string>{"Ground"});
  EXPECT_EQ(ground.collisions, std::vector<std::string>{"Untagged"}) << "the other collider is the child's";
  ASSERT_EQ(ground.collisionObjects.size(), 1u);
  EXPECT_EQ(ground.collisionObjects[0], &at("/Crate")) << "the other object is the one owning the body";
}

TEST_F(ContactTest, ATriggerSwitchedOffAndOnAroundABodyReportsAFreshEnter) {
  loadScene(scene({groundObject(), box("Zone", Vec3(0, 0.5f, 0), true, "Zone"),
                   R"({"name": "Crate", "position": [0, 0.5, 0], "components": [
                      {"class": "Rigidbody"}, {"class": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}}]})"}));
  ContactRecorder& crate = record("/Crate");
  wait(0.5);
  EXPECT_EQ(crate.triggers.size(), 1u);
  at("/Zone").setActive(false);
  wait(0.5);
  EXPECT_EQ(crate.triggers.size(), 1u) << "staying inside is not a new enter";
  at("/Zone").setActive(true);
  wait(0.5);
  EXPECT_EQ(crate.triggers.size(), 2u);
}

// A body made of four colliders (its own, a solid child and two trigger children) glides through a
// trigger and past a wall: the body's object hears each other collider once per kind, however many
// of its own colliders touch it; the trigger's object hears each of the body's colliders once.
TEST_F(ContactTest, ABodyOfSeveralCollidersGetsOneEnterAndOneExitPerOtherColliderAndKind) {
  loadScene(scene({
      R"({"name": "Finish", "tag": "Finish", "position": [0, 1, 10], "components": [
          {"class": "BoxCollider", "fields": {"isTrigger": true, "size": [6, 4, 1]}}]})",
      R"({"name": "Wall", "tag": "Wall", "position": [2.0, 1, 20], "components": [
          {"class": "BoxCollider", "fields": {"size": [1, 4, 30]}}]})",
      R"({"name": "Bus", "tag": "Player", "position": [0, 1, 0], "components": [
          {"class": "Rigidbody", "fields": {"mass": 100, "useGravity": false}},
          {"class": "BoxCollider", "fields": {"size": [2, 1, 4]}}],
        "children": [
          {"name": "Check", "tag": "playerr", "components": [{"class": "BoxCollider", "fields": {"size": [1.8, 0.8, 3.8]}}]},
          {"name": "Door", "tag": "fade", "position": [1, 0, 1], "components": [
              {"class": "BoxCollider", "fields": {"isTrigger": true, "size": [1.4, 1, 1]}}]},
          {"name": "Pick", "tag": "TP", "position": [1, 0, -1], "components": [
              {"class": "BoxCollider", "fields": {"isTrigger": true, "size": [1.4, 1, 1]}}]}]})"}));
  ContactRecorder& bus = record("/Bus");
  ContactRecorder& door = record("/Bus/Door");
  ContactRecorder& finish = record("/Finish");
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  frames(1);
  at("/Bus").getComponent<Rigidbody>()->setVelocity(Vec3(0, 0, 6));
  wait(1.6);
  EXPECT_EQ(sorted(bus.triggers), (std::vector<std::string>{"Finish", "Wall"})) << "its door trigger brushes the wall";
  EXPECT_TRUE(bus.triggerExits.empty()) << "still inside";
  wait(2.5);
  ASSERT_GT(at("/Bus").position().z, 14.0f) << "the body went through";
  EXPECT_EQ(sorted(bus.triggers), (std::vector<std::string>{"Finish", "Wall"}));
  EXPECT_EQ(bus.triggerExits, std::vector<std::string>{"Finish"}) << "the door still touches the wall";
  EXPECT_TRUE(bus.collisions.empty()) << "the solids pass the wall with a gap";
  EXPECT_EQ(sorted(door.triggers), (std::vector<std::string>{"Finish", "Wall"})) << "a child hears its own colliders' contacts";
  EXPECT_EQ(sorted(finish.triggers), (std::vector<std::string>{"Player", "TP", "fade", "playerr"}));
  EXPECT_EQ(sorted(finish.triggerExits), (std::vector<std::string>{"Player", "TP", "fade", "playerr"}));
}

// Scenes may carry the game's empty "Collider" and "moveUpanddow" components; the first is not
// the engine's collision shape of the same name and adds nothing to the physics world.
TEST_F(ContactTest, ThePlaceholderComponentsLoadAndTakeNoPartInPhysics) {
  for (const char* cls : {"Collider", "moveUpanddow"}) {
    const ClassInfo* info = registry().find(cls);
    ASSERT_NE(info, nullptr) << cls;
    EXPECT_NE(info->type, std::type_index(typeid(bg::Collider))) << cls;
  }
  loadScene(scene({R"({"name": "Prop", "components": [{"class": "Collider"}, {"class": "moveUpanddow"}]})",
                   R"({"name": "Post", "position": [5, 0, 0], "components": [{"class": "Collider"}, {"class": "BoxCollider"}]})"}));
  EXPECT_EQ(at("/Prop").components().size(), 2u);
  EXPECT_EQ(at("/Prop").getComponent<bg::Collider>(), nullptr);
  frames(3);
  EXPECT_EQ(physics.staticCount(), 1) << "only the box";
}

TEST_F(ContactTest, AHandlerThatThrowsIsLoggedAndOthersStillHearTheContact) {
  struct Thrower : Component {
    void onTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
  };
  loadScene(scene({groundObject(), box("Zone", Vec3(0, 0.5f, 0), true, "Zone"),
                   R"({"name": "Crate", "position": [0, 0.5, 0], "components": [
                      {"class": "Rigidbody"}, {"class": "BoxCollider"}]})"}),
            "PhysicsTest", false);
  engine().addComponent<Thrower>(at("/Crate"));
  ContactRecorder& after = record("/Crate");
  wait(0.3);
  EXPECT_EQ(after.triggers, std::vector<std::string>{"Zone"});
  EXPECT_TRUE(loggedContaining("boom"));
}

// The scenario commands, played through the runner on a scene given as JSON.
class ScenarioCommandTest : public PhysicsFixture {
protected:
  int play(const std::string& script) {
    if (!runner) {
      runner = std::make_unique<ScenarioRunner>(engine(), [this](const std::string&) {
        loadScene(scene({groundObject(), busObject(),
                         R"({"name": "Door", "components": [{"class": "BoxCollider", "fields": {"isTrigger": true}}]})"}),
                  "PhysicsTest", false);
        return true;
      });
      addPhysicsCommands(*runner);
    }
    return runner->runText(script, "test.scen");
  }
  std::unique_ptr<ScenarioRunner> runner;
};

TEST_F(ScenarioCommandTest, EnterAndCollideReachTheObjectAndItsBodyOwnerInTheNextFrame) {
  ASSERT_EQ(play("start X\nframes 1\n"), 0);
  ContactRecorder& bus = record("/Bus");
  ContactRecorder& door = record("/Door");
  ASSERT_EQ(play("enter /Bus \"fade\"\ncollide /Door stop\n"), 0);
  EXPECT_TRUE(bus.triggers.empty()) << "not before the next frame";
  frames(1);
  EXPECT_EQ(bus.triggers, std::vector<std::string>{"fade"});
  EXPECT_EQ(door.collisions, std::vector<std::string>{"stop"});
  frames(3);
  EXPECT_EQ(bus.triggers.size(), 1u) << "delivered once";
  EXPECT_EQ(engine().findWithTag("fade"), nullptr) << "the stand-in is hidden";
}

TEST_F(ScenarioCommandTest, KinematicAndFrozenExpectations) {
  EXPECT_EQ(play("start X\nexpect-kinematic /Bus false\nexpect-frozen /Bus false\n"), 0);
  at("/Bus").getComponent<Rigidbody>()->setKinematic(true);
  at("/Bus").getComponent<Rigidbody>()->setConstraints(FreezeAll);
  EXPECT_EQ(play("expect-kinematic /Bus true\nexpect-frozen /Bus true\n"), 0);
  at("/Bus").getComponent<Rigidbody>()->setConstraints(FreezeAll & ~FreezeRotationY);
  EXPECT_EQ(play("expect-frozen /Bus true\n"), 1) << "five frozen axes are not all";
  EXPECT_EQ(play("expect-kinematic /Door true\n"), 1) << "no rigid body there";
  EXPECT_EQ(play("enter /Bus\n"), 2);
}

}  // namespace
}  // namespace bgtest
