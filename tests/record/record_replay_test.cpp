// Recording a session and playing it back: a keyboard drive of training level 1 recorded through
// the real program replays to the same poses, second by second, every time; the text a recording
// is made of; and the bug report kept of the last input when an error is logged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/game.hpp"
#include "app/ghost.hpp"
#include "app/record.hpp"
#include "platform/log.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "app/register.hpp"
#include "platform/registry.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

/// Every body's pose, hashed once a second of frames; and where the player's bus is then.
class PoseHashes : public bg::EngineModule {
public:
  void endFrame(bg::Engine& e) override {
    if (++frames_ % 60 != 0) return;
    std::uint64_t h = 14695981039346656037ull;
    int bodies = 0;
    e.forEachObject([&](bg::Object& o) {
      if (!o.getComponent<bg::Rigidbody>()) return;
      const std::string path = o.path();
      const bg::Vec3 p = o.position();
      const bg::Quat q = o.rotation();
      const float v[] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
      h = fnv(h, path.data(), path.size());
      h = fnv(h, v, sizeof v);
      ++bodies;
    });
    hashes.push_back(h);
    maxBodies = std::max(maxBodies, bodies);
    if (const bg::Object* bus = e.findWithTag("Player")) busPath.push_back(bus->position());
  }
  std::vector<std::uint64_t> hashes;
  std::vector<bg::Vec3> busPath;
  int maxBodies = 0;

private:
  long frames_ = 0;
};

// Static fields as a fresh process has them: each run in this process starts where the first did.
std::vector<std::pair<const bg::StaticInfo*, bg::Value>> g_statics;

void freshStatics() {
  if (g_statics.empty()) {
    bg::registerAll(bg::registry());
    for (const auto& [cls, info] : bg::registry().classes())
      for (const auto& [name, s] : info.statics)
        if (!std::holds_alternative<bg::ObjectValue>(s.get())) g_statics.emplace_back(&s, s.get());
  }
  for (const auto& [s, v] : g_statics) s->set(v);
}

struct Run {
  int rc = -1;
  std::string said;
  PoseHashes poses;
};

/// The real program's headless scenario run, in this process.
std::unique_ptr<Run> play(const std::string& scenario, const std::string& record = "") {
  freshStatics();
  auto run = std::make_unique<Run>();
  bg::Options o;
  o.headless = true;
  o.scenario = scenario;
  o.record = record;
  {
    bg::Game game(o);
    game.engine().addModule(&run->poses);
    ::testing::internal::CaptureStdout();
    run->rc = game.run();
    run->said = ::testing::internal::GetCapturedStdout();
    game.engine().removeModule(&run->poses);
  }
  return run;
}

TEST(RecordReplay, AKeyboardDriveRecordedOnceReplaysToTheSamePosesEverySecondFiveTimes) {
  bgtest::TempDir dir;
  const std::string recording = dir.str() + "/drive.scen";
  const auto original = play(std::string(BUSGAME_TEST_DIR) + "/record/drive_training1.scen", recording);
  ASSERT_EQ(original->rc, 0) << original->said;
  const std::string text = readFile(recording);
  for (const char* want : {"\nseed 1\n", "\npref int levelZero 1\n", "\nframe-time 0.016666668\n", "\nscreen 1280 720\n",
                           "\nstart MainMenu\n", "\nkey-down Up\n", "\nkey-up Up\n", "\nexpect-scene GamePlayScene\n",
                           "\nexpect-position tag:Player ", "\nexpect-event level_start level_index=0\n"})
    EXPECT_NE(text.find(want), std::string::npos) << "no \"" << want << "\" in\n" << text;
  // The script plays inputs only: nothing reaches into the game past the player's path.
  for (const char* banned : {"\ncall ", "\ntap ", "\nset ", "\nenter ", "\ncollide "})
    EXPECT_EQ(text.find(banned), std::string::npos) << banned;

  ASSERT_GE(original->poses.hashes.size(), 20u);
  ASSERT_GT(original->poses.maxBodies, 3) << "the bus and the traffic have bodies";
  ASSERT_GE(original->poses.busPath.size(), 2u);
  EXPECT_GT(glm::distance(original->poses.busPath.front(), original->poses.busPath.back()), 20.0f) << "the bus drove";

  for (int i = 0; i < 5; ++i) {
    const auto replay = play(recording);
    ASSERT_EQ(replay->rc, 0) << replay->said;
    EXPECT_NE(replay->said.find("expectations held"), std::string::npos);
    // The replay runs the frames the recorded session ran: the same poses at every second.
    EXPECT_EQ(replay->poses.hashes, original->poses.hashes) << "replay " << i + 1;
  }
}

TEST(RecordReplay, TheTextRunsEachFrameOnceAndSaysFrameTimesAndSizesWhereTheyChange) {
  bg::RecordingStart start;
  start.firstFrame = 11;
  start.scene = "MainMenu";
  start.header = {"seed 7"};
  bg::ScenarioWriter w(start);
  auto frame = [](long n, float dt, std::vector<std::string> lines, std::string startScene = "") {
    bg::RecordedFrame f;
    f.frame = n;
    f.dt = dt;
    f.width = 1280;
    f.height = 720;
    f.lines = std::move(lines);
    f.startScene = std::move(startScene);
    return f;
  };
  std::string out = w.header();
  // The first frame is the scene's start: its keys come before it, a click (which needs a scene) after.
  out += w.frame(frame(11, 0.0166f, {"key-down Up", "click 10.0 20.0"}, "MainMenu"));
  out += w.frame(frame(12, 0.0166f, {}));
  out += w.frame(frame(13, 0.0166f, {}));
  out += w.frame(frame(14, 0.0166f, {"key-up Up"}));
  out += w.frame(frame(15, 0.025f, {}));
  auto big = frame(16, 0.025f, {"pad a"});
  big.width = 800;
  big.height = 600;
  out += w.frame(big);
  out += w.frame(frame(17, 0.025f, {}, "GamePlayScene"));
  out += w.runTo(30);
  EXPECT_EQ(out,
            "seed 7\n"
            "frame-time 0.0166\nscreen 1280 720\nkey-down Up\nstart MainMenu\nclick 10.0 20.0\n"
            "frames 2\nkey-up Up\n"
            "frames 1\nframe-time 0.025\n"
            "frames 1\nscreen 800 600\npad a\n"
            "frames 1\nscreen 1280 720\nstart GamePlayScene\n"
            "frames 13\n");
  EXPECT_EQ(bg::exactNumber(0.1f), "0.1");
  EXPECT_EQ(bg::exactNumber(640.0f), "640.0");
  EXPECT_EQ(static_cast<float>(std::stod(bg::exactNumber(1.0f / 60.0f))), 1.0f / 60.0f);
}

class BugReport : public bgtest::GameFixture {
protected:
  std::vector<fs::path> reports() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("input-", 0) == 0) found.push_back(e.path());
    return found;
  }
  bgtest::TempDir dir;
};

TEST_F(BugReport, AnErrorSavesTheLastSecondsOfInputBesideTheLogAndSaysWhere) {
  prefs.setInt("levelZero", 1);
  bg::SessionRecorder rec(engine());
  rec.enableBugReports(dir.str());
  rec.setReportSeconds(1.0);
  rec.sessionStart("Yard");
  loadScene(R"({"objects": [{"name": "Kept"}]})", "Yard");
  engine().input().queueKeyDown("Up");
  frames(120);
  engine().input().queueKeyDown("Left");
  frames(20);
  engine().input().queueKeyUp("Left");
  frames(2);
  EXPECT_TRUE(reports().empty()) << "nothing went wrong yet";

  bg::log("Bus.Update failed: the wheel came off");
  frames(1);
  const auto found = reports();
  ASSERT_EQ(found.size(), 1u);
  const std::string text = readFile(found[0]);
  // The second before the error: Left's press and release, not Up's two seconds earlier; the
  // scene it was in starts afresh from the session's first preferences.
  EXPECT_NE(text.find("\nkey-down Left\nframes 20\nkey-up Left\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("key-down Up"), std::string::npos) << text;
  EXPECT_NE(text.find("only the last input is kept"), std::string::npos) << text;
  EXPECT_NE(text.find("\npref int levelZero 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nstart Yard\n"), std::string::npos) << text;
  EXPECT_TRUE(loggedContaining("The last input before this error is saved in " + found[0].string())) << text;

  // The same error every frame makes one report, not one a frame.
  for (int i = 0; i < 30; ++i) {
    bg::log("Bus.Update failed: the wheel came off");
    frames(1);
  }
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(BugReport, AShortSessionIsKeptWholeFromItsFirstSceneStart) {
  bg::SessionRecorder rec(engine());
  rec.enableBugReports(dir.str());
  rec.sessionStart("Yard");
  loadScene(R"({"objects": [{"name": "Kept"}]})", "Yard");
  frames(5);
  engine().input().queueKeyDown("Space");
  frames(1);
  engine().input().queueKeyUp("Space");
  frames(3);
  bg::log("Scene load failed: no such scene");
  frames(1);
  const auto found = reports();
  ASSERT_EQ(found.size(), 1u);
  const std::string text = readFile(found[0]);
  EXPECT_EQ(text.find("only the last input"), std::string::npos) << text;
  const auto body = text.find("\nstart Yard\n");
  ASSERT_NE(body, std::string::npos) << text;
  EXPECT_EQ(text.substr(body), "\nstart Yard\nframes 5\nkey-down Space\nframes 1\nkey-up Space\nframes 4\n");
}

TEST(GhostTrack, KeepsItsPathAndReadsBackOnlyWhatItWrote) {
  GhostTrack t;
  t.duration = 4.5f;
  t.poses = {{0, {0, 0, 0}, bg::Quat(1, 0, 0, 0)}, {1, {10, 0, 0}, bg::Quat(1, 0, 0, 0)}, {2, {10, 0, 10}, bg::Quat(1, 0, 0, 0)}};
  GhostTrack back;
  ASSERT_TRUE(back.load(t.save()));
  EXPECT_FLOAT_EQ(back.duration, 4.5f);
  ASSERT_EQ(back.poses.size(), 3u);
  // In between two poses it is in between them; outside the run, at its ends.
  EXPECT_NEAR(back.at(0.5f).position.x, 5.0f, 1e-4f);
  EXPECT_NEAR(back.at(1.5f).position.z, 5.0f, 1e-4f);
  EXPECT_EQ(back.at(-1).position, bg::Vec3(0, 0, 0));
  EXPECT_EQ(back.at(99).position, bg::Vec3(10, 0, 10));
  for (const char* bad : {"", "busgame ghost 2 4.5\n0 0 0 0 1 0 0 0\n", "busgame ghost 1 -1\n0 0 0 0 1 0 0 0\n",
                          "busgame ghost 1 4.5\n", "busgame ghost 1 4.5\n0 0 0 0 1 0 0\n",
                          "busgame ghost 1 4.5\n1 0 0 0 1 0 0 0\n0 0 0 0 1 0 0 0\n",
                          "busgame ghost 1 4.5\n0 nan 0 0 1 0 0 0\n", "busgame ghost 1 4.5\n0 1e9 0 0 1 0 0 0\n"}) {
    GhostTrack g;
    EXPECT_FALSE(g.load(bad)) << bad;
    EXPECT_TRUE(g.poses.empty());
  }
}

class Ghost : public bgtest::GameFixture {
protected:
  static constexpr const char* kLevel = R"({"objects": [
    {"name": "Bus", "tag": "Player", "components": [{"class": "Rigidbody"}, {"class": "BoxCollider"}],
     "children": [{"name": "Body", "position": [0, 1, 0], "scale": [2, 2, 6], "components": [{"class": "MeshRenderer"}]},
                  {"name": "Hidden", "active": false, "components": [{"class": "MeshRenderer"}]}]}]})";

  // A level attempt: the menu's start names the level, the bus drives along x for `secs`.
  void attempt(bg::GhostKeeper& keeper, float speed, float secs, bool finish) {
    keeper.onEvent("level_start", {{"level_index", 3}});
    loadScene(kLevel, "GamePlayScene");
    bg::Object& bus = at("/Bus");
    for (int i = 0; i < static_cast<int>(secs * 60); ++i) {
      bus.setPosition(bus.position() + bg::Vec3(speed / 60.0f, 0, 0));
      frames(1);
    }
    if (finish) keeper.onEvent("level_complete", {{"level_index", 3}});
  }
  bgtest::TempDir dir;
};

TEST_F(Ghost, TheBestRunIsKeptAndDrivesAlongsideTheNextAttemptWithoutABody) {
  bg::SessionRecorder rec(engine());
  bg::GhostKeeper keeper(engine(), dir.str() + "/ghosts", &rec);
  rec.sessionStart("MainMenu");
  attempt(keeper, 10, 3, true);
  GhostTrack kept;
  ASSERT_TRUE(kept.load(readFile(keeper.trackPath(3))));
  EXPECT_NEAR(kept.duration, 3.0f, 0.05f);
  EXPECT_NEAR(kept.poses.back().position.x, 30.0f, 0.5f);
  EXPECT_TRUE(fs::exists(keeper.inputsPath(3)));
  EXPECT_TRUE(logged("Best run of level 3 kept: 3.0 s"));

  // The next attempt has the ghost: the bus's visible parts, see-through, no body, no collider.
  attempt(keeper, 0, 1, false);
  bg::Object* ghost = engine().findPath("/GhostBus");
  ASSERT_NE(ghost, nullptr);
  EXPECT_NEAR(ghost->position().x, 10.0f, 0.5f) << "a second into the run, as the best run was";
  ASSERT_EQ(ghost->childCount(), 1u) << "only the parts that show";
  const bg::Object& part = ghost->child(0);
  const auto* mr = part.getComponent<bg::MeshRenderer>();
  ASSERT_NE(mr, nullptr);
  ASSERT_NE(mr->material, nullptr);
  EXPECT_LT(mr->material->color.a, 1.0f);
  EXPECT_NEAR(part.position().y, 1.0f, 1e-4f);
  EXPECT_EQ(part.localScale.get(), bg::Vec3(2, 2, 6));
  engine().forEachObject([&](bg::Object& o) {
    for (bg::Object* p = &o; p; p = p->parent())
      if (p == ghost) {
        EXPECT_EQ(o.getComponent<bg::Rigidbody>(), nullptr) << o.path();
        EXPECT_EQ(o.getComponent<bg::Collider>(), nullptr) << o.path();
      }
  });

  // A slower finish keeps the faster run; a faster one replaces it.
  attempt(keeper, 5, 5, true);
  ASSERT_TRUE(kept.load(readFile(keeper.trackPath(3))));
  EXPECT_NEAR(kept.duration, 3.0f, 0.05f);
  attempt(keeper, 20, 2, true);
  ASSERT_TRUE(kept.load(readFile(keeper.trackPath(3))));
  EXPECT_NEAR(kept.duration, 2.0f, 0.05f);
}

}  // namespace

