// A level played twice from the same seed is the same play, body for body and preference for
// preference; another seed sends the traffic elsewhere. Played on the real gameplay scene through
// the scenario language, so the inputs take the player's path.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/backends.hpp"
#include "app/game.hpp"
#include "app/register.hpp"
#include "app/scenario.hpp"
#include "gameplay/Waypoints.hpp"
#include "platform/bullet/bullet_physics.hpp"
#include "platform/detour/detour_navigation.hpp"
#include "platform/log.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"
#include "state/pref_keys.hpp"
#include "support/game_fixture.hpp"

namespace {

// Level 7 for a while: the intro hands the bus over, the start control sends it along the route
// toward its stop, while the traffic drives round its blocks, setting off at random moments.
constexpr const char* kPlay = R"(
set MenuManager.currentLevelIndex 7
set MenuManager._index 3
pref int SelectedLevel 7
start GamePlayScene
wait 3.2
tap /HUD/Controls/Start
wait 12
)";

// Folds bytes in one at a time, xor before multiply, wrapping modulo 2^64. The order of the add
// calls therefore counts, and two values compare only if both plays fed the same things in the
// same order.
class Hash {
public:
  void add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
  }
  // Hashes the bit pattern, so equality here is stricter than ==: 0.0f and -0.0f give different
  // hashes.
  void add(float v) { add(&v, sizeof v); }
  void add(int v) { add(&v, sizeof v); }
  // The extra byte is the terminating null. It keeps neighbours apart: "ab" then "c" hashes
  // differently from "a" then "bc".
  void add(const std::string& s) { add(s.data(), s.size() + 1); }
  std::uint64_t value() const { return h_; }

private:
  std::uint64_t h_ = 14695981039346656037ull;
};

struct Outcome {
  int rc = -1;
  std::uint64_t bodies = 0, prefs = 0;
  int bodyCount = 0;
  float busTravelled = 0;
  std::vector<bg::Vec3> traffic;
};

// Static fields as a fresh process has them, so that each play starts where the first did.
std::map<std::string, bg::Value> g_startStatics;

// Only the first play fills the map, before its script has changed anything; later calls find it
// filled and return. Object references are left out, so restoreStatics does not touch those
// fields.
void snapshotStatics() {
  if (!g_startStatics.empty()) return;
  for (const auto& [cls, info] : bg::registry().classes())
    for (const auto& [name, s] : info.statics) {
      const bg::Value v = s.get();
      if (!std::holds_alternative<bg::ObjectValue>(v)) g_startStatics[cls + "." + name] = v;
    }
}

// Splits each key at its first dot, so "MenuManager._index" gives the class and the field. A class
// or field the registry does not find is skipped.
void restoreStatics() {
  for (const auto& [key, v] : g_startStatics) {
    const auto dot = key.find('.');
    const auto* info = bg::registry().find(key.substr(0, dot));
    if (const auto* s = info ? info->staticField(key.substr(dot + 1)) : nullptr) s->set(v);
  }
}

Outcome play(std::uint64_t seed) {
  bg::registerAll(bg::registry());
  snapshotStatics();
  restoreStatics();
  bg::MemoryPrefs prefs;
  bgtest::RecordingAnalytics analytics;
  bg::RecordingAppServices app;
  bg::installPrefs(&prefs);
  bg::installAnalytics(&analytics);
  bg::installApp(&app);
  Outcome out;
  {
    // The inner block destroys the engine and its modules while the prefs, analytics and app
    // services declared outside are still installed.
    bg::Engine engine(bg::registry());
    bg::UiModule ui;
    bg::BulletPhysics physics(engine);
    bg::DetourNavigation navigation(engine);
    engine.addModule(&ui);
    engine.addModule(&physics);
    engine.addModule(&navigation);
    bg::Physics::install(&physics);
    engine.scenes().loadBuildList(bg::contentDir() + "/scenes");

    bg::ScenarioRunner runner(engine, [&](const std::string& s) { return engine.loadSceneNow(s); });
    bg::addPhysicsCommands(runner);
    bg::addUiCommands(runner);
    ::testing::internal::CaptureStdout();
    // The seed command goes ahead of the script, so the seed is set before the scene starts and
    // the traffic makes its first random choice.
    out.rc = runner.runText("seed " + std::to_string(seed) + "\n" + kPlay, "replay.scen");
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rc, 0) << said;

    // Straight-line distance from the start pose, not the length of the route. If either object is
    // missing it stays 0, and the test's 50 unit minimum fails.
    if (bg::Object* bus = engine.findPath("/Buses/Bus3"))
      if (bg::Object* pose = engine.findPath("/StartPoses/P7")) out.busTravelled = glm::distance(bus->position(), pose->position());
    Hash bodies;
    engine.forEachObject([&](bg::Object& o) {
      if (o.getComponent<bg::Rigidbody>()) {
        bodies.add(o.path());
        const bg::Vec3 p = o.position();
        const bg::Quat q = o.rotation();
        for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) bodies.add(v);
        ++out.bodyCount;
      }
      if (o.getComponent<Waypoints>()) out.traffic.push_back(o.position());
    });
    out.bodies = bodies.value();

    Hash stored;
    // Presence is hashed beside the value, so a key that was never written differs from one
    // holding the same number getInt gives for it.
    for (const char* k : {keys::ScoreAmount, keys::levelsUnlocked, keys::SelectedLevel, keys::SelectedCar, keys::Level,
                          keys::Cash, keys::tm_bus, keys::bm_bus, keys::am_bus, keys::pm_bus, keys::bust2,
                          keys::levelZero, keys::adConsent}) {
      stored.add(std::string(k));
      stored.add(prefs.hasKey(k) ? 1 : 0);
      stored.add(prefs.getInt(k));
    }
    for (const char* k : {keys::music, keys::sound}) {
      stored.add(std::string(k));
      stored.add(prefs.getFloat(k));
    }
    stored.add(prefs.getString(keys::ui));
    out.prefs = stored.value();

    // The objects go first, while the modules are still attached; then the modules leave in
    // reverse order of joining. All of them are locals of this block.
    engine.clear();
    engine.removeModule(&navigation);
    engine.removeModule(&physics);
    engine.removeModule(&ui);
    bg::Physics::install(nullptr);
  }
  // These globals point at locals of this function, so they must be cleared before it returns.
  bg::installPrefs(nullptr);
  bg::installAnalytics(nullptr);
  bg::installApp(nullptr);
  return out;
}

// The assertions on the first play keep the comparison meaningful: two plays in which nothing
// moved would also be equal.
TEST(Replay, TheSameSeedPlaysTheSameLevelAndAnotherSeedMovesTheTraffic) {
  const Outcome a = play(1), b = play(1), c = play(2);
  ASSERT_EQ(a.rc, 0);
  ASSERT_GT(a.busTravelled, 50.0f) << "the bus drove";
  ASSERT_GT(a.bodyCount, 10) << "the buses, the traffic and the people with bodies";
  ASSERT_EQ(a.traffic.size(), 8u);
  EXPECT_EQ(a.bodies, b.bodies) << "every body's pose";
  EXPECT_EQ(a.prefs, b.prefs) << "every preference";
  EXPECT_EQ(a.traffic, b.traffic);
  EXPECT_NE(a.traffic, c.traffic) << "seed 2 sends the cars off at other moments";
  EXPECT_NE(a.bodies, c.bodies);
}

}  // namespace
