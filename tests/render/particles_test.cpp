// Particle emitters: emission by rate and burst, life and motion, the caps, game time (pause),
// determinism by seed, world and local space, headless runs that simulate nothing, and the scene
// check of their fields; the showcase's mouse-wheel zoom (no scenario command turns a wheel); the weather by level.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "gameplay/EffectsShowcase.hpp"
#include "gameplay/GameEffects.hpp"
#include "menu/MenuManager.hpp"
#include "platform/particles.hpp"
#include "platform/render.hpp"
#include "platform/scene_loader.hpp"
#include "support/game_fixture.hpp"

namespace {

using bg::ParticleEmitter;
using bg::Vec3;

// The first emitter throws straight up at 20 a second with half a second of life, so it settles at
// 20 * 0.5 = 10 live particles, far below its cap of 1000. The second emits still particles in
// local space that live 5 s, so it keeps holding a share of the common budget while a test works
// on the first. Tests on shared counts therefore compare against its live count and not against
// zero.
const char* kParticleScene = R"({"name": "P", "objects": [
  {"name": "E", "position": [0, 10, 0], "components": [{"class": "ParticleEmitter", "fields": {
    "rate": 20.0, "lifetimeMin": 0.5, "lifetimeMax": 0.5, "speedMin": 2.0, "speedMax": 2.0, "coneAngle": 0.0,
    "direction": [0, 1, 0], "gravity": [0, -10, 0], "maxParticles": 1000}}]},
  {"name": "L", "components": [{"class": "ParticleEmitter", "fields": {"rate": 50.0, "space": "local",
    "lifetimeMin": 5.0, "lifetimeMax": 5.0, "speedMin": 0.0, "speedMax": 0.0}}]}
]})";

// Both emitters are driven in two ways here: by step() for one emitter with exact time steps, or
// by frames() for the whole engine. The simulation switch and the particle budget are global, so
// SetUp and TearDown put them in a known state around each test.
class ParticlesTest : public bgtest::GameFixture {
protected:
  void SetUp() override {
    bg::setParticlesSimulated(true);
    // The budget is reset before the scene loads. Resetting it afterwards could wipe out particles
    // the new emitters had already counted, and the live total would no longer match them.
    bg::particleBudget() = {};
    loadScene(kParticleScene);
  }
  // Leaves the simulation off for whichever test runs next in this process, since the switch
  // outlives the fixture.
  void TearDown() override { bg::setParticlesSimulated(false); }
  // The path must name an object that carries a ParticleEmitter, because the pointer is
  // dereferenced without a check.
  ParticleEmitter& emitter(const char* path) { return *at(path).getComponent<ParticleEmitter>(); }
};

// Steps one emitter by hand, so the second emitter takes no part in the time that passes here.
TEST_F(ParticlesTest, RateLifetimeAndMotion) {
  ParticleEmitter& e = emitter("/E");
  e.Clear();
  // Twenty steps of 0.05 s make one second: one particle is due per step, 20 in all, and those
  // older than 0.5 s have gone.
  for (int i = 0; i < 20; ++i) e.step(0.05f);
  // 20 a second living half a second: the last half second's ten.
  EXPECT_EQ(e.liveCount(), 10);
  // The peak comes from v * v / (2 * g) = 4 / 20 = 0.2 m, reached 0.2 s after launch, well within
  // the half second of life. The small allowance covers rounding over the steps.
  for (const auto& p : e.particles()) {
    EXPECT_LT(p.age, p.life);
    // Thrown up at 2 m/s under 10 m/s^2: never higher than 0.2 m above the emitter.
    EXPECT_LE(p.position.y, 10.2f + 1e-3f);
    // A cone angle of 0 leaves the throw exactly along the direction, so nothing drifts sideways.
    EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
  }
  // Stop ends the emission but leaves the live particles to age. The 0.6 s step outlasts their 0.5
  // s, so the emitter empties and its share of the budget must come back.
  e.Stop();
  e.step(0.6f);
  EXPECT_EQ(e.liveCount(), 0);
  EXPECT_EQ(bg::particleBudget().live, emitter("/L").liveCount());
}

// Two limits hold a burst back: the emitter's own maxParticles and the budget shared by all
// emitters. The test makes first one and then the other the tighter.
TEST_F(ParticlesTest, BurstsAreCappedByTheEmitterAndTheBudget) {
  ParticleEmitter& e = emitter("/E");
  // Without the stop, particles from the rate would mix with the burst and blur the exact counts
  // below.
  e.Stop();
  e.Clear();
  e.maxParticles = 30;
  e.Burst(100);
  // The step is far shorter than the 0.5 s of life, so none of the burst expires before it is
  // counted.
  e.step(0.01f);
  EXPECT_EQ(e.liveCount(), 30);
  e.Clear();
  e.maxParticles = 1000;
  auto& budget = bg::particleBudget();
  // The cap is set relative to the current total, as the other emitter may already hold particles.
  // That leaves room for exactly 40 more, whatever its count.
  budget.cap = budget.live + 40;
  e.Burst(100);
  e.step(0.01f);
  EXPECT_EQ(e.liveCount(), 40);
  EXPECT_EQ(budget.live, budget.cap);
  // Of 100 asked for, 40 fit and 60 are refused. The 70 that maxParticles turned away in the first
  // burst are not in this figure.
  EXPECT_EQ(budget.refused, 60);
  // Switching the effect off hands its share back.
  at("/E").setActive(false);
  EXPECT_EQ(e.liveCount(), 0);
  EXPECT_EQ(budget.live, emitter("/L").liveCount());
}

// Frames go on running at a time scale of 0, but no game time passes: nothing moves, ages, expires
// or is emitted.
TEST_F(ParticlesTest, PauseFreezesThemInGameTime) {
  frames(30);
  ParticleEmitter& e = emitter("/E");
  ASSERT_GT(e.liveCount(), 0);
  // This has to be a copy, since the emitter's own list goes on changing as frames run.
  const auto before = e.particles();
  engine().time().timeScale = 0;
  frames(30);
  ASSERT_EQ(e.particles().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Exact comparison is meant: with zero time added, even a rounding difference would show that
    // a step had moved the particle.
    EXPECT_EQ(e.particles()[i].position, before[i].position);
    EXPECT_EQ(e.particles()[i].age, before[i].age);
  }
  engine().time().timeScale = 1;
  frames(1);
  EXPECT_NE(e.particles().front().age, before.front().age);
}

// The list is returned by value, so each run keeps its own result while the next one clears and
// refills the same emitter.
TEST_F(ParticlesTest, TheSameSeedMakesTheSameParticles) {
  auto run = [this](std::uint64_t seed) {
    ParticleEmitter& e = emitter("/E");
    e.Clear();
    // The spread is what makes the seed visible. With the scene's cone angle of 0 and equal speed
    // limits, particles would leave with the same velocity whatever the seed.
    e.coneAngle = 60;
    // Seeding again before each run restarts the random sequence; otherwise the second run would
    // carry on from where the first left off.
    e.reseed(seed);
    for (int i = 0; i < 10; ++i) e.step(0.05f);
    return e.particles();
  };
  const auto a = run(7), b = run(7), c = run(8);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].velocity, b[i].velocity);
  ASSERT_FALSE(c.empty());
  EXPECT_NE(a.front().velocity, c.front().velocity);
}

// The emitters are moved between two collections with no frame in between, so any change in the
// centres comes from the move alone.
TEST_F(ParticlesTest, LocalParticlesMoveWithTheEmitterWorldOnesStay) {
  frames(10);
  std::vector<bg::ParticleDraw> draws;
  bg::collectParticleDraws(engine(), draws);
  ASSERT_EQ(draws.size(), 2u);
  // The draws are taken in scene order: the world-space emitter first, the local one second.
  const Vec3 worldBefore = draws[0].center, localBefore = draws[1].center;
  ParticleEmitter& w = emitter("/E");
  w.Stop();
  emitter("/L").Stop();
  at("/E").setPosition(Vec3(100, 10, 0));
  at("/L").setPosition(Vec3(0, 0, 50));
  // The same vector is passed again and must still hold two entries, so collecting replaces the
  // old list and does not add to it.
  bg::collectParticleDraws(engine(), draws);
  ASSERT_EQ(draws.size(), 2u);
  // The emitter jumped 100 m along x, yet its world-space particles stay within a metre of where
  // they were. The local ones shift by the full 50 m along z.
  EXPECT_NEAR(draws[0].center.x, worldBefore.x, 1.0f);
  EXPECT_NEAR(draws[1].center.z, localBefore.z + 50, 1e-3f);
}

// The sprites a camera at the origin looking down -z gets from one particle placed in turn: small
// and on screen a point, large or with its centre past the edge a quad, out of view nothing.
TEST_F(ParticlesTest, SpritesSplitIntoPointsAndQuadsAndDropWhatIsNotSeen) {
  ParticleEmitter& e = emitter("/E");
  e.Stop();
  // With no speed and no gravity the particle stays where the emitter was when it was born, so
  // each case's position is also the sprite's position.
  e.speedMin = e.speedMax = 0;
  e.gravity = Vec3(0);
  e.lifetimeMin = e.lifetimeMax = 10;
  bg::SpriteView view;
  const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 1280.0f / 720.0f, 0.3f, 1000.0f);
  view.viewProj = proj * glm::lookAt(Vec3(0), Vec3(0, 0, -1), Vec3(0, 1, 0));
  // This is the scale at a depth of 1 m: 1.732 * 0.5 * 720 is about 623.5 pixels. Dividing by the
  // depth gives about 31.2 pixels per metre at 20 m.
  view.pixelsPerMetre = proj[1][1] * 0.5f * 720.0f;
  view.width = 1280;
  view.height = 720;
  view.nearClip = 0.3f;
  // At 20 m a 0.5 m sprite is about 16 pixels wide and fits a point; sprites of 6 m and 30 m come
  // to about 187 and 935 pixels and need quads.
  view.maxPointPixels = 64;
  struct Case {
    const char* what;
    Vec3 at;
    float size;
    std::size_t points, quads;
  };
  // At 20 m the view reaches 20.5 m to either side.
  const Case cases[] = {{"small ahead", {0, 0, -20}, 0.5f, 1, 0},
                        {"behind", {0, 0, 20}, 0.5f, 0, 0},
                        {"too big for a point", {0, 0, -20}, 30.0f, 0, 1},
                        {"centre off the edge, reaching in", {21.5f, 0, -20}, 6.0f, 0, 1},
                        {"wholly off the edge", {30, 0, -20}, 0.5f, 0, 0},
                        {"past the far plane", {0, 0, -2000}, 0.5f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.Clear();
    // Equal start and end sizes keep the sprite's size independent of its age.
    e.startSize = e.endSize = c.size;
    at("/E").setPosition(c.at);
    e.Burst(1);
    e.step(0.001f);
    ASSERT_EQ(e.liveCount(), 1);
    std::vector<bg::ParticleDraw> draws;
    bg::collectParticleDraws(engine(), draws);
    // The draw is looked up by its emitter, because the scene's other emitter may have a draw in
    // the same list.
    const auto d = std::find_if(draws.begin(), draws.end(), [&](const bg::ParticleDraw& x) { return x.emitter == &e; });
    ASSERT_NE(d, draws.end());
    std::vector<bg::ParticleSprite> points, quads;
    bg::PixelRect covered;
    bg::packSprites(*d, view, points, quads, &covered);
    EXPECT_EQ(points.size(), c.points);
    EXPECT_EQ(quads.size(), c.quads);
    // The screen the sprite reaches (what the soft fade copies depth for): its square, about its
    // centre, counted from the bottom left; every case that draws is 20 m ahead at mid height.
    ASSERT_EQ(covered.empty(), c.points + c.quads == 0);
    if (!covered.empty()) {
      // The 30 m sprite gives about 935 pixels, more than the 720 of the view's height, so the
      // covered rectangle is not cut to the screen.
      const float across = (points.empty() ? quads : points)[0].size * view.pixelsPerMetre / 20.0f;
      EXPECT_NEAR(covered.x1 - covered.x0, across, 0.05f);
      EXPECT_NEAR(covered.y1 - covered.y0, across, 0.05f);
      EXPECT_NEAR(0.5f * (covered.y0 + covered.y1), 360.0f, 0.05f);
      // For the case at x = 21.5 the centre lies near 640 + 21.5 * 31.2 = 1310 pixels, beyond the
      // 1280 of the width.
      EXPECT_NEAR(0.5f * (covered.x0 + covered.x1), 640.0f + c.at.x / 20.0f * view.pixelsPerMetre, 0.5f);
    }
    for (const auto* list : {&points, &quads}) {
      for (const bg::ParticleSprite& s : *list) EXPECT_NEAR(glm::length(s.position - c.at), 0.0f, 1e-3f);
    }
  }
  // Red sits in the lowest byte and alpha in the highest. A half becomes 0x80, and the alpha of 2
  // is clamped to 0xFF instead of spilling over.
  EXPECT_EQ(bg::packColor(bg::Color(1, 0, 0.5f, 2)), 0xFF80'00FFu);
}

TEST_F(ParticlesTest, HeadlessNothingIsSimulatedButBurstsCount) {
  // Undoes what SetUp switched on, so the frames below run as they would with nothing drawing.
  bg::setParticlesSimulated(false);
  ParticleEmitter& e = emitter("/E");
  e.Clear();
  e.Burst(50);
  frames(30);
  EXPECT_EQ(e.liveCount(), 0);
  // The counter goes up once per call to Burst, not once per particle, and does so even when no
  // particle is made.
  EXPECT_EQ(e.bursts, 1);
  // Nothing owed from those frames once a renderer starts drawing.
  bg::setParticlesSimulated(true);
  // With emission stopped, anything that appeared in the next frame could come only from the burst
  // of 50 or the 30 frames that went unsimulated.
  e.Stop();
  frames(1);
  EXPECT_EQ(e.liveCount(), 0);
  // Emitters that sat out the frames while nothing drew them simulate again once something does.
  e.Play();
  frames(10);
  EXPECT_GT(e.liveCount(), 0);
}

// A bad field must stop the load with an error that carries the field's path. For a pair of limits
// in the wrong order, the path is that of the upper one.
TEST_F(ParticlesTest, TheSceneCheckNamesTheWrongField) {
  struct Case {
    const char* fields;
    const char* pointer;
  } cases[] = {
      {R"("rate": -1.0)", "/fields/rate"},
      {R"("lifetimeMin": 2.0, "lifetimeMax": 1.0)", "/fields/lifetimeMax"},
      {R"("speedMin": 3.0, "speedMax": 1.0)", "/fields/speedMax"},
      {R"("coneAngle": 200.0)", "/fields/coneAngle"},
      {R"("blend": "glow")", "/fields/blend"},
      {R"("space": "screen")", "/fields/space"},
      {R"("shape": "star")", "/fields/shape"},
      {R"("maxParticles": -5)", "/fields/maxParticles"},
  };
  for (const auto& c : cases) {
    bg::SceneLoader loader(engine());
    const std::string json = std::string(R"({"name": "P", "objects": [{"name": "E", "components": [{"class": "ParticleEmitter", "fields": {)") +
                             c.fields + "}}]}]}";
    try {
      loader.loadJson(bg::Json::parse(json), "P.json");
      // This records a failure without leaving the loop, so the remaining cases are still tried.
      // An exception of another type is not caught here and fails the test.
      ADD_FAILURE() << c.fields << " was accepted";
    } catch (const bg::SceneLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.pointer), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

// The model folder is a global setting. It is set in the constructor because gtest runs that
// before SetUp and the test body, so it is in place when the scene loads.
class ShowcaseTest : public bgtest::GameFixture {
protected:
  ShowcaseTest() { bg::setModelFolder(std::string(BUSGAME_TEST_DIR) + "/../content/models"); }
  ~ShowcaseTest() override { bg::setModelFolder(""); }
};

TEST_F(ShowcaseTest, TheMouseWheelZoomsWithinItsLimits) {
  engine().loadSceneFile(std::string(BUSGAME_TEST_DIR) + "/../content/scenes/Effects.json");
  // One frame lets the showcase place the camera before its distance is measured.
  frames(1);
  auto* s = engine().findObjectOfType<EffectsShowcase>();
  ASSERT_NE(s, nullptr);
  const float start = s->distance;
  // Measures from the camera's real position to the look point above the current effect, so the
  // test sees that the camera moved and not merely that the field changed.
  auto distance = [&] {
    const Vec3 target = s->effects[s->current]->position() + Vec3(0, s->lookHeight, 0);
    return glm::length(at("/Camera").position() - target);
  };
  EXPECT_NEAR(distance(), start, 1e-3f);
  engine().input().queueWheel(1);
  frames(1);
  // One notch forward takes off a fifth of the distance: 10 m would become 8 m.
  EXPECT_NEAR(s->distance, start * 0.8f, 1e-4f);
  EXPECT_NEAR(distance(), start * 0.8f, 1e-3f);
  engine().input().queueWheel(-30);
  frames(1);
  // Thirty notches in one frame overshoot the limit by far. Exact equality holds because the
  // distance is clamped to the limit itself.
  EXPECT_EQ(s->distance, s->maxDistance);
  engine().input().queueWheel(30);
  frames(1);
  EXPECT_EQ(s->distance, s->minDistance);
}

}  // namespace

namespace {

class WeatherTest : public bgtest::GameFixture {};

// The drops start with playing set to false, so an emitter found playing was switched on by the
// Weather component.
TEST_F(WeatherTest, RainAndFogOnlyInTheLevelsThatAskForThem) {
  const std::string scene = R"({"name": "W", "objects": [
    {"name": "Weather", "components": [{"class": "Weather", "fields": {"rain": true, "fog": true, "fogDensity": 0.01,
      "levels": [3, 8], "drops": "./Drops"}}], "children": [
      {"name": "Drops", "components": [{"class": "ParticleEmitter", "fields": {"playing": false}}]}]}]})";
  struct Case {
    int level;
    bool on;
  } cases[] = {{3, true}, {8, true}, {4, false}, {0, false}};
  // The dry levels come after the rainy ones on purpose of order: fog is a global render setting,
  // so fog kept from the level before would show up here.
  for (const auto& c : cases) {
    // The level has to be set before the load, as the results are read straight afterwards with no
    // frame run in between.
    MenuManager::currentLevelIndex = c.level;
    loadScene(scene);
    EXPECT_EQ(engine().findObjectOfType<Weather>()->active, c.on) << "level " << c.level;
    EXPECT_EQ(at("/Weather/Drops").getComponent<bg::ParticleEmitter>()->playing, c.on) << "level " << c.level;
    EXPECT_EQ(bg::renderSettings().fog, c.on) << "level " << c.level;
    if (c.on) {
      EXPECT_FLOAT_EQ(bg::renderSettings().fogDensity, 0.01f);
    }
  }
  // The index is static and would otherwise carry over into later tests.
  MenuManager::currentLevelIndex = 0;
}

}  // namespace

namespace {

class WheelDustTest : public bgtest::GameFixture {};

// After the turn the road covers x from 0 to 100 and z from -6 to 6. The grass covers z from 0 to
// 100, so the two overlap in a strip where the road must win.
TEST_F(WheelDustTest, TheRoadIsWhereARoadMeshLies) {
  // A road 12 m wide and 100 m long along x (turned 90 degrees), its centre at (50, 0, 0).
  loadScene(R"({"name": "D", "settings": {"materials": {"Road": {"color": [0.2, 0.2, 0.2, 1]}, "Grass": {"color": [0, 1, 0, 1]}}},
    "objects": [
    {"name": "Road", "position": [50, 0, 0], "rotation": [0, 90, 0], "scale": [12, 0.02, 100],
     "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "material": "Road"}}]},
    {"name": "Field", "position": [50, -0.5, 50], "scale": [100, 1, 100],
     "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "material": "Grass"}}]},
    {"name": "Wheel", "components": [{"class": "WheelDust", "fields": {"roads": ["Road"]}}]}]})");
  auto* dust = at("/Wheel").getComponent<WheelDust>();
  // The point (1, 5.9) lies over road and grass alike and counts as road. The point (50, 40) is on
  // grass, but would count as road if the rotation were ignored, since the mesh would then reach z
  // = 50.
  const struct {
    Vec3 p;
    bool road;
  } cases[] = {{{50, 0.5f, 0}, true}, {{1, 0.5f, 5.9f}, true}, {{99, 0, -5.9f}, true},
               {{50, 0, 6.5f}, false}, {{101, 0, 0}, false}, {{50, 0, 40}, false}};
  for (const auto& c : cases) EXPECT_EQ(dust->overRoad(c.p), c.road) << c.p.x << " " << c.p.z;
  // A road switched off is no road.
  at("/Road").setActive(false);
  // The answer changes with no frame in between, so a list of roads kept from earlier must not be
  // trusted once a road is switched off.
  EXPECT_FALSE(dust->overRoad(Vec3(50, 0, 0)));
}

}  // namespace
