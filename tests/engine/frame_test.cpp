// The frame order, scheduled calls and routines in game time, deferred scene loads, survival across
// loads, and failure isolation.
#include <gtest/gtest.h>

#include "gameplay/GameManager.hpp"
#include "gameplay/Gamecontroller.hpp"
#include "gameplay/LevelFinish.hpp"
#include "gameplay/fadeinout.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/routine.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

// One list shared by the tracers, the step module and all tests, so the order of entries shows how
// object hooks and module steps interleave. SetUp empties it before each test.
std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

/// Records every hook in a shared trace.
class Tracer : public Component {
public:
  std::string id = "t";
  void awake() override { trace().push_back(id + ":awake"); }
  void start() override { trace().push_back(id + ":start"); }
  void fixedUpdate() override { trace().push_back(id + ":fixed"); }
  void update() override { trace().push_back(id + ":update"); }
  void lateUpdate() override { trace().push_back(id + ":late"); }
  void onGui() override { trace().push_back(id + ":gui"); }
  void onDestroy() override { trace().push_back(id + ":destroy"); }
  // The frame number is part of the entry, so tests look for the prefix "a:ping@" and not for the
  // whole text.
  void Ping() { trace().push_back(id + ":ping@" + std::to_string(engine().time().frameCount())); }
  void Boom() { throw std::runtime_error("boom"); }
  // Using an unset or stale target throws, so the second line is reached only when the reference
  // holds. A missing "after-ref" entry proves the handler stopped.
  void UseRef() {
    target->setActive(false);
    trace().push_back(id + ":after-ref");
  }
  // The scene name is read after the request, which shows whether the load was deferred or took
  // place inside the call.
  void LoadOther() {
    engine().loadScene("Other");
    trace().push_back(id + ":after-load-request in " + engine().activeSceneName());
  }
  void MakePersistent() { engine().dontDestroyOnLoad(object()); }
  void UseShared() { shared->setActive(false); }
  ObjRef target;
  static ObjRef shared;
};
ObjRef Tracer::shared;

/// Records the frame steps that modules see.
class StepModule : public EngineModule {
public:
  void physicsStep(Engine&, float) override { trace().push_back("physics"); }
  void deliverContacts(Engine&) override { trace().push_back("contacts"); }
  void uiEvents(Engine&) override { trace().push_back("ui"); }
  void render(Engine&) override { trace().push_back("render"); }
};

// Run shows "0" as soon as it starts, then moves on after each 0.1 s wait: "1", "2", and "done"
// after 0.3 s of game time in all.
class Typer : public Component {
public:
  std::string shown;
  void start() override { startRoutine(Run()); }
  Routine Run() {
    for (int i = 0; i < 3; ++i) {
      shown = std::to_string(i);
      co_await WaitSeconds{0.1f};
    }
    shown = "done";
  }
};

/// Switches objects on or off from its update, once.
class Toggler : public Component {
public:
  std::vector<std::pair<Object*, bool>> next;
  void update() override {
    // The list is moved out and cleared before any switch is made, so each request is applied in
    // one update only. The clear is needed because a moved-from vector has no guaranteed content.
    auto now = std::move(next);
    next.clear();
    for (auto [o, on] : now) o->setActive(on);
  }
};

/// Throws from the one hook named in failIn, and counts the calls of it.
class Thrower : public Component {
public:
  std::string failIn;
  int calls = 0;
  void start() override { fail("Start"); }
  void fixedUpdate() override { fail("FixedUpdate"); }
  void update() override { fail("Update"); }
  void lateUpdate() override { fail("LateUpdate"); }
  void onGui() override { fail("OnGUI"); }

private:
  // Counts before throwing, so calls tells how often the engine reached the hook even though the
  // hook never completes.
  void fail(const char* hook) {
    if (failIn != hook) return;
    ++calls;
    throw std::runtime_error(failIn + " broke");
  }
};

class EngineTest : public bgtest::GameFixture {
protected:
  // The registry can already hold these classes when the suite is set up again in one process.
  // Tracer stands for all four, since they are registered together.
  static void SetUpTestSuite() {
    if (!registry().find("Tracer")) {
      ClassBuilder<Tracer>(registry(), "Tracer")
          .field("id", &Tracer::id)
          .field("target", &Tracer::target)
          .method("Ping", &Tracer::Ping)
          .method("Boom", &Tracer::Boom)
          .method("UseRef", &Tracer::UseRef)
          .method("LoadOther", &Tracer::LoadOther)
          .method("MakePersistent", &Tracer::MakePersistent)
          .method("UseShared", &Tracer::UseShared)
          .staticField("shared", &Tracer::shared);
      ClassBuilder<Typer>(registry(), "Typer");
      ClassBuilder<Toggler>(registry(), "Toggler");
      ClassBuilder<Thrower>(registry(), "Thrower").field("failIn", &Thrower::failIn);
    }
  }
  void SetUp() override { trace().clear(); }
  // The path must lead to an object that has a Tracer; the component pointer is dereferenced
  // without a check.
  Tracer& tracer(const std::string& path) { return *at(path).getComponent<Tracer>(); }
};

// B starts switched off, so it gets no awake on load and stays out of the hooks until a test
// switches it on.
const char* kTwoTracers = R"({"objects": [
  {"name": "A", "components": [{"class": "Tracer", "fields": {"id": "a"}}]},
  {"name": "B", "active": false, "components": [{"class": "Tracer", "fields": {"id": "b"}}]}
]})";

// The final false on loadScene keeps the load from running frames of its own, so the trace holds
// nothing but the awake call and the next frame is the first.
TEST_F(EngineTest, FrameRunsItsStepsInOrder) {
  StepModule steps;
  engine().addModule(&steps);
  loadScene(kTwoTracers, "S", false);
  // Awake runs at once on load for active objects only.
  EXPECT_EQ(trace(), (std::vector<std::string>{"a:awake"}));
  trace().clear();
  engine().frame(0.02);  // exactly one fixed step
  EXPECT_EQ(trace(), (std::vector<std::string>{"a:start", "a:fixed", "physics", "contacts", "ui", "a:update", "a:late",
                                               "render", "a:gui"}));
  trace().clear();
  // Switching on calls awake inside setActive, but start waits for the next frame, where it comes
  // before the ui step and the updates.
  at("/B").setActive(true);
  EXPECT_EQ(trace(), (std::vector<std::string>{"b:awake"}));
  trace().clear();
  // The first frame used up its 0.02 s in one fixed step. This one adds 0.01 s, half a step, so
  // fixedUpdate, physics and contacts are all absent.
  engine().frame(0.01);  // no fixed step yet: 0.01 s accumulated
  EXPECT_EQ(trace(), (std::vector<std::string>{"b:start", "ui", "a:update", "b:update", "a:late", "b:late", "render",
                                               "a:gui", "b:gui"}));
  // The module is a local of this test, so the engine must let go of its pointer before the test
  // returns.
  engine().removeModule(&steps);
}

TEST_F(EngineTest, UpdatesFollowSwitchesMadeDuringThePassInTheirOrder) {
  loadScene(R"({"objects": [
    {"name": "Z", "components": [{"class": "Tracer", "fields": {"id": "z"}}]},
    {"name": "A", "components": [{"class": "Tracer", "fields": {"id": "a"}}]},
    {"name": "S", "components": [{"class": "Toggler"}]},
    {"name": "C", "components": [{"class": "Tracer", "fields": {"id": "c"}}]},
    {"name": "E", "components": [{"class": "Tracer", "fields": {"id": "e"}}]},
    {"name": "D", "components": [{"class": "Tracer", "fields": {"id": "d"}}]}
  ]})");
  // Cuts "z:update" down to "z" and then empties the trace, so each call reports only the updates
  // made since the last one.
  auto updates = [] {
    std::vector<std::string> u;
    for (const auto& t : trace())
      if (t.ends_with(":update")) u.push_back(t.substr(0, t.find(':')));
    trace().clear();
    return u;
  };
  updates();  // whatever frames the load ran
  frames(1);
  // The order is that of the scene text, not of the names: E runs before D.
  EXPECT_EQ(updates(), (std::vector<std::string>{"z", "a", "c", "e", "d"}));
  // Z stands before the Toggler S and E after it, which gives the next pass one object on each
  // side of the point where the switches happen.
  at("/Z").setActive(false);
  at("/E").setActive(false);
  frames(1);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a", "c", "d"}));
  // During the pass: an earlier one on waits for the next frame, a later one on runs now, a later
  // one off does not, and one switched off and on again keeps its place.
  at("/S").getComponent<Toggler>()->next = {
      {&at("/Z"), true}, {&at("/E"), true}, {&at("/D"), false}, {&at("/C"), false}, {&at("/C"), true}};
  frames(1);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a", "c", "e"}));
  // Z returns to its place at the head and is not appended at the end; D is still off.
  frames(1);
  EXPECT_EQ(updates(), (std::vector<std::string>{"z", "a", "c", "e"}));
}

TEST_F(EngineTest, AComponentSittingOutAHookMissesOnlyThatHookAndComesBackInItsPlace) {
  loadScene(R"({"objects": [
    {"name": "A", "components": [{"class": "Tracer", "fields": {"id": "a"}}]},
    {"name": "B", "components": [{"class": "Tracer", "fields": {"id": "b"}}]},
    {"name": "C", "components": [{"class": "Tracer", "fields": {"id": "c"}}]}
  ]})");
  // Unlike the updates helper of the test before, this leaves the trace alone, because two hooks
  // are read from the same frame. The test clears it by hand before each frame it examines.
  auto calls = [](const char* hook) {
    std::vector<std::string> u;
    for (const auto& t : trace())
      if (t.ends_with(hook)) u.push_back(t.substr(0, t.find(':')));
    return u;
  };
  frames(1);
  Tracer& b = tracer("/B");
  // The skip belongs to the component and to one hook: b drops out of update but still gets
  // lateUpdate in the same frame.
  b.skipHook(kHookUpdate, true);
  trace().clear();
  frames(1);
  EXPECT_EQ(calls(":update"), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(calls(":late"), (std::vector<std::string>{"a", "b", "c"}));
  // Switched off and on while out: still out; back in while off: nothing until it is on again.
  at("/B").setActive(false);
  at("/B").setActive(true);
  trace().clear();
  frames(1);
  EXPECT_EQ(calls(":update"), (std::vector<std::string>{"a", "c"}));
  at("/B").setActive(false);
  // Ending the skip does not put b back by itself, since its object is still off. It takes part
  // again only when both conditions allow it.
  b.skipHook(kHookUpdate, false);
  trace().clear();
  frames(1);
  EXPECT_EQ(calls(":update"), (std::vector<std::string>{"a", "c"}));
  at("/B").setActive(true);
  trace().clear();
  frames(1);
  EXPECT_EQ(calls(":update"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(calls(":late"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(EngineTest, ScheduledCallsWaitWhileTimeScaleIsZero) {
  loadScene(kTwoTracers);
  Tracer& a = tracer("/A");
  // Due after 0.5 s of game time. The 2 s wait at time scale 0 adds nothing, 0.45 s falls short,
  // and 0.06 s more makes 0.51 s, past the due time.
  a.invoke("Ping", 0.5f);
  EXPECT_EQ(a.pendingInvokes("Ping"), 1);
  engine().time().timeScale = 0;
  wait(2.0);
  EXPECT_EQ(a.pendingInvokes("Ping"), 1) << "paused game time must not advance scheduled calls";
  engine().time().timeScale = 1;
  wait(0.45);
  EXPECT_EQ(a.pendingInvokes("Ping"), 1);
  wait(0.06);
  EXPECT_EQ(a.pendingInvokes("Ping"), 0);
  // One entry shows that the call ran, and ran once: pendingInvokes alone would also be 0 if it
  // had been dropped.
  EXPECT_EQ(std::count_if(trace().begin(), trace().end(), [](const std::string& t) { return t.rfind("a:ping@", 0) == 0; }),
            1);
}

TEST_F(EngineTest, RoutineWaitsInGameTimeAndHaltsWhenPaused) {
  loadScene(R"({"objects": [{"name": "T", "components": [{"class": "Typer"}]}]})");
  Typer& t = *at("/T").getComponent<Typer>();
  // The load has already run a frame, so start has launched the routine and it is waiting at its
  // first co_await.
  EXPECT_EQ(t.shown, "0");
  engine().time().timeScale = 0;
  wait(1.0);
  EXPECT_EQ(t.shown, "0");
  engine().time().timeScale = 1;
  wait(0.1);
  EXPECT_EQ(t.shown, "1");
  // With the 0.1 s before, 0.4 s of game time have passed, more than the three waits of 0.1 s
  // need.
  wait(0.3);
  EXPECT_EQ(t.shown, "done");
}

TEST_F(EngineTest, RemovedObjectStopsAtOnceAndLosesItsScheduledCalls) {
  loadScene(kTwoTracers);
  Tracer& a = tracer("/A");
  a.invoke("Ping", 0.1f);
  engine().destroy(at("/A"));
  // Cleared after destroy and before the frame, so the a:destroy entry below must come from the
  // frame: onDestroy does not run inside destroy. No update follows for an object already marked.
  trace().clear();
  engine().frame(1.0 / 60);
  EXPECT_EQ(trace(), (std::vector<std::string>{"a:destroy"}));
  EXPECT_EQ(engine().findPath("/A"), nullptr);
}

TEST_F(EngineTest, SceneLoadTakesEffectAtTheEndOfTheFrameAndPersistentObjectsSurvive) {
  engine().scenes().add("Other", "");
  // The loader needs a file for Other: write one next to the test's temp folder.
  const std::string dir = ::testing::TempDir();
  const std::string file = dir + "/Other.json";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs(R"({"objects": [{"name": "C", "components": [{"class": "Tracer", "fields": {"id": "c"}}]}]})", f);
    std::fclose(f);
  }
  // Replaces the whole library, dropping the entry for Other made above. Both names then point at
  // the written file, though S itself is loaded from the text constant.
  SceneLibrary lib;
  engine().scenes() = lib;
  engine().scenes().add("S", file);
  engine().scenes().add("Other", file);
  loadScene(kTwoTracers, "S");
  // A has to be marked before the frame ends, because that is when the load clears the old scene.
  // B is not marked and goes with it.
  Registry::callMethod(tracer("/A"), "MakePersistent");
  Registry::callMethod(tracer("/A"), "LoadOther");
  EXPECT_EQ(trace().back(), "a:after-load-request in S") << "steps after the request still run in the old scene";
  EXPECT_TRUE(engine().hasPendingLoad());
  engine().frame(1.0 / 60);
  EXPECT_EQ(engine().activeSceneName(), "Other");
  ASSERT_NE(engine().findPath("/A"), nullptr) << "a persistent object survives the load";
  EXPECT_NE(engine().findPath("/C"), nullptr);
  EXPECT_EQ(engine().findPath("/B"), nullptr);
}

TEST_F(EngineTest, ThrowingHandlerIsLoggedAndTheGameGoesOn) {
  loadScene(kTwoTracers);
  at("/B").setActive(true);
  Tracer& a = tracer("/A");
  // A delay of 0 does not call Boom here; it runs in the next frame, under the engine's own guard,
  // which logs class, method and message. B's update in that frame shows that the rest went on.
  a.invoke("Boom", 0.0f);
  trace().clear();
  frames(1);
  EXPECT_TRUE(logged("Tracer.Boom failed: boom"));
  EXPECT_NE(std::find(trace().begin(), trace().end(), "b:update"), trace().end());
}

TEST_F(EngineTest, AComponentThrowingFromAHookStopsNeitherTheOthersNorItself) {
  // The thrower comes first in every pass: the tracer after it must still get each of its calls,
  // and the thrower its own next frame.
  struct Case {
    // Goes into the scene text as failIn, and is also the name expected in the log line.
    const char* hook;
    const char* after;  // the tracer's call in the same pass
    int callsIn2Frames;
  };
  // Start counts 1 over two frames because a component is started once, even if that start threw.
  // The other hooks count 2, and FixedUpdate does so because each 0.02 s frame holds exactly one
  // fixed step.
  for (const Case& k : {Case{"Start", "b:start", 1}, Case{"FixedUpdate", "b:fixed", 2}, Case{"Update", "b:update", 2},
                        Case{"LateUpdate", "b:late", 2}, Case{"OnGUI", "b:gui", 2}}) {
    SCOPED_TRACE(k.hook);
    // Each case loads a new scene without running frames, so the thrower's count begins at 0 and
    // both frames below are counted in full.
    loadScene(std::string(R"({"objects": [
      {"name": "T", "components": [{"class": "Thrower", "fields": {"failIn": ")") + k.hook + R"("}}]},
      {"name": "B", "components": [{"class": "Tracer", "fields": {"id": "b"}}]}]})",
              "TestScene", false);
    trace().clear();
    engine().frame(0.02);
    engine().frame(0.02);
    EXPECT_TRUE(logged(std::string("Thrower.") + k.hook + " failed: " + k.hook + " broke"));
    EXPECT_EQ(std::count(trace().begin(), trace().end(), k.after), k.callsIn2Frames);
    EXPECT_EQ(at("/T").getComponent<Thrower>()->calls, k.callsIn2Frames);
  }
}

TEST_F(EngineTest, UnsetReferenceNamesItsFieldAndStopsOnlyThatHandler) {
  loadScene(kTwoTracers);
  Tracer& a = tracer("/A");
  // A direct callMethod would let the exception out into the test. The guard catches it and logs
  // it under the component's class and the name given here.
  engine().guarded(&a, "UseRef", [&] { Registry::callMethod(a, "UseRef"); });
  EXPECT_TRUE(logged("Tracer.UseRef failed: Tracer.target is not set"));
  EXPECT_EQ(std::find(trace().begin(), trace().end(), "a:after-ref"), trace().end());
  // A reference to a removed object fails the same way instead of crashing.
  a.target = &at("/B");
  engine().destroy(at("/B"));
  // The removal is completed by this frame; only after it does the reference count as stale.
  frames(1);
  EXPECT_THROW(a.target.need(), ReferenceError);
}

TEST_F(EngineTest, ReferenceToADestroyedObjectFailsEvenWhileItsMemoryIsStillHeld) {
  loadScene(kTwoTracers);
  Tracer& a = tracer("/A");
  Object& b = at("/B");
  // Something still holds the removed object (a handler's copy of a child list, say), so its memory
  // outlives its place in the scene: the handles must see that it is gone all the same.
  std::shared_ptr<Object> held = b.shared_from_this();
  a.target = &b;
  // A typed handle to a component is tested beside the object handle, because both must notice
  // that the object is gone. It is a local and no registered field, so its label is set by hand.
  Ref<Tracer> other(b.getComponent<Tracer>());
  other.setLabel("Tracer.other");
  engine().destroy(b);
  EXPECT_EQ(a.target.get(), &b) << "a removed object is still there until the end of its frame";
  frames(1);
  ASSERT_FALSE(held->live()) << "the fixture must keep a destroyed object";
  EXPECT_FALSE(a.target.valid());
  EXPECT_EQ(other.get(), nullptr);
  EXPECT_EQ(a.target.objectOrNull(), nullptr);
  EXPECT_THROW(other.need(), ReferenceError);
  trace().clear();
  engine().guarded(&a, "UseRef", [&] { Registry::callMethod(a, "UseRef"); });
  EXPECT_TRUE(logged("Tracer.UseRef failed: Tracer.target refers to a removed object"));
  EXPECT_TRUE(trace().empty()) << "the handler stops at the stale reference";
  // Once the memory is free, new objects may take its address: none of them is the old one.
  held.reset();
  // Several objects make it likely that one lands on the freed address. A handle that compared
  // addresses alone would then accept a stranger as its old target.
  for (int i = 0; i < 8; ++i) engine().createObject("B");
  EXPECT_EQ(a.target.get(), nullptr);
  EXPECT_EQ(other.get(), nullptr);
  // Setting the reference again reaches the new object.
  Object& fresh = engine().createObject("C");
  a.target = &fresh;
  EXPECT_EQ(a.target.get(), &fresh);
}

TEST_F(EngineTest, UnsetStaticReferenceNamesItsField) {
  // Statics are reached by components that never declared them; the message must still say which.
  Gamecontroller::instance.reset();
  GameManager::gm.reset();
  loadScene(R"({"objects": [
    {"name": "A", "components": [{"class": "Tracer"}]},
    {"name": "Bus", "components": [{"class": "Rigidbody"}, {"class": "LevelFinish"}]},
    {"name": "Fade", "components": [{"class": "fadeinout"}]}]})");
  // Each call is scheduled on its own, so each fails on its own: one frame has to yield all three
  // messages.
  tracer("/A").invoke("UseShared", 0.0f);
  at("/Bus").getComponent<LevelFinish>()->invoke("Delayy", 0.0f);
  at("/Fade").getComponent<fadeinout>()->invoke("GameStart", 0.0f);
  frames(1);
  EXPECT_TRUE(logged("Tracer.UseShared failed: Tracer.shared is not set"));
  EXPECT_TRUE(logged("LevelFinish.Delayy failed: Gamecontroller.instance is not set"));
  EXPECT_TRUE(logged("fadeinout.GameStart failed: GameManager.gm is not set"));
}

TEST_F(EngineTest, FindWithTagTakesTheFirstActiveObjectInHierarchyOrder) {
  loadScene(R"({"objects": [
    {"name": "P", "children": [{"name": "X", "tag": "Player", "active": false}, {"name": "Y", "tag": "Player"}]},
    {"name": "Z", "tag": "Player"}
  ]})");
  // Every answer is asked both ways, by name and by an id resolved once: they share one cache.
  const TagId player("Player");
  auto find = [&](const std::string& tag) {
    Object* byName = engine().findWithTag(tag);
    EXPECT_EQ(engine().findWithTag(TagId(tag)), byName) << tag;
    EXPECT_EQ(engine().findWithTag(TagId(tag)), byName) << tag << ", cached";
    return byName;
  };
  // X comes first but is switched off, so it is passed over. Y precedes Z because P's children are
  // visited before the next root.
  EXPECT_EQ(find("Player"), &at("/P/Y"));
  EXPECT_EQ(find("player"), nullptr) << "tags compare exactly";

  // The answer follows every change of the hierarchy, which the lookup is cached across.
  Object& x = at("/P/X");
  Object& y = at("/P/Y");
  Object& z = at("/Z");
  y.setActive(false);
  EXPECT_EQ(find("Player"), &z) << "the first one switched off";
  x.setActive(true);
  EXPECT_EQ(find("Player"), &x) << "an earlier one switched on";
  // After both moves P holds Y, which is off, and Z, while X has become a root behind P. Z is
  // therefore met first.
  z.setParent(&at("/P"));
  x.setParent(nullptr);
  EXPECT_EQ(find("Player"), &z) << "moved: P's children come before a later root";
  engine().dontDestroyOnLoad(z);
  EXPECT_EQ(find("Player"), &x) << "kept objects come after the scene's";
  Object& made = engine().createObject("Made");
  // The tag is a plain assignment with no call to the engine, yet the next lookup must find the
  // object.
  made.tag = "Guide";
  EXPECT_EQ(find("Guide"), &made) << "a made object is tagged after it is live";
  engine().destroy(made);
  EXPECT_EQ(find("Guide"), nullptr) << "removed";

  EXPECT_EQ(engine().findWithTag(player), &x) << "an id made before the changes";
  // The name is put together at run time, so the ids must match by content and not by the address
  // of a literal.
  EXPECT_TRUE(player == TagId(std::string("Pla") + "yer"));
  EXPECT_FALSE(player == TagId("player"));
  EXPECT_EQ(engine().findWithTag(TagId()), nullptr) << "no tag finds nothing";
  // X is the cached answer and changes its tag without a call to the engine. The lookup must check
  // the tag on the hit and go on to Z, since Y is off.
  x.tag = "Renamed";
  EXPECT_EQ(engine().findWithTag(player), &z) << "a cached hit whose tag changed is checked: the next one";
}

TEST_F(EngineTest, FindPathWalksNamesFromARootAndNothingElse) {
  loadScene(R"({"objects": [
    {"name": "P", "children": [{"name": "Y", "children": [{"name": "Z"}]}, {"name": "W", "active": false}]},
    {"name": "Q"}
  ]})");
  engine().dontDestroyOnLoad(at("/Q"));
  // Taken by child index, so the expected pointers for the deeper paths do not come from the
  // lookup under test.
  Object* y = &at("/P").child(0);
  struct Case {
    const char* path;
    Object* want;
  };
  // W is found although it is off, and Q although it is kept across loads. A trailing or doubled
  // slash makes an empty name, which matches nothing, and "/Y" fails because Y is not a root.
  for (const Case& k : {Case{"/P/Y", y}, Case{"/P/Y/Z", &y->child(0)}, Case{"/P/W", &at("/P").child(1)},
                        Case{"/Q", &at("/Q")}, Case{"/P", &at("/P")}, Case{"/P/", nullptr}, Case{"/P//Y", nullptr},
                        Case{"/P/Y/Z/", nullptr}, Case{"P/Y", nullptr}, Case{"", nullptr}, Case{"/", nullptr},
                        Case{"/P/Nope", nullptr}, Case{"/Y", nullptr}})
    EXPECT_EQ(engine().findPath(k.path), k.want) << k.path;
}

// Only ever looked up here, and first after one is in the scene.
class LateKind : public Component {};

TEST_F(EngineTest, LookupsByTypeSeeEveryChangeToWhatHoldsTheTypeAndOnlyThat) {
  loadScene(R"({"objects": [
    {"name": "Holder", "children": [{"name": "Leaf"}]},
    {"name": "World", "children": [{"name": "Gate"}]}
  ]})");
  Engine& e = engine();
  e.addComponent<LateKind>(at("/Holder/Leaf"));
  auto live = [&] { return e.liveObjectsOfType<LateKind>().size(); };
  EXPECT_EQ(live(), 1u) << "a type first asked for after its component joined";
  // The version stands for the answer to a lookup by this type. Gate holds no LateKind and
  // Passenger has no components, so neither change below may move it.
  const std::uint64_t v = e.typeVersion<LateKind>();
  at("/World/Gate").setActive(false);
  e.createObject("Passenger");
  EXPECT_EQ(e.typeVersion<LateKind>(), v) << "the rest of the world changing leaves the lookup standing";

  Object& leaf = at("/Holder/Leaf");
  at("/Holder").setActive(false);
  EXPECT_EQ(live(), 0u) << "a parent switched off";
  at("/Holder").setActive(true);
  // Gate has been off since the version check above, so the leaf drops out through its new parent
  // although it is on itself.
  leaf.setParent(&at("/World/Gate"));
  EXPECT_EQ(live(), 0u) << "moved under a switched-off object";
  at("/World/Gate").setActive(true);
  EXPECT_EQ(live(), 1u);
  // World is two levels above the leaf, so the switch has to reach through Gate, which was told of
  // the component only by the move.
  at("/World").setActive(false);
  EXPECT_EQ(live(), 0u) << "the new parents know what they hold now";
  at("/World").setActive(true);
  // The leaf's parent is Gate now, so Gate and Leaf hold one each. Destroying the leaf leaves
  // Gate's.
  e.addComponent<LateKind>(*leaf.parent());
  EXPECT_EQ(live(), 2u) << "a second one added";
  // Lookups by type drop the object at once, whereas a handle still returns it until the end of
  // the frame.
  e.destroy(leaf);
  EXPECT_EQ(live(), 1u) << "a removed one is gone at once";
  frames(1);
  EXPECT_EQ(live(), 1u);
}

TEST_F(EngineTest, EulerAnglesApplyZThenXThenY) {
  loadScene(R"({"objects": [{"name": "O", "rotation": [90, 90, 0]}]})");
  // Pitch down 90 about x, then yaw 90 about y: forward ends pointing down.
  const Vec3 f = at("/O").forward();
  EXPECT_NEAR(f.y, -1.0f, 1e-5f);
  // Yaw alone turns +z to +x, which fixes the direction of a positive angle.
  at("/O").setEulerAngles(Vec3(0, 90, 0));
  EXPECT_NEAR(at("/O").forward().x, 1.0f, 1e-5f);
}

}  // namespace
