// The scenario language's outcomes: held expectations, the first failing one, and file errors.
#include <gtest/gtest.h>

#include "app/scenario.hpp"
#include "platform/log.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

// Feeds short scenario scripts to a ScenarioRunner on the fixture's engine and checks the exit
// code together with the text printed to standard output. In the tables here 0 means that the
// script ran and its expectations held, 1 that an expectation failed and 2 that a line could not
// be carried out. Scripts go through run(), which makes a new runner each time while the engine
// stays the same for the whole test. A scene other than Counter must be registered before the
// call.
class ScenarioRunnerTest : public bgtest::GameFixture {
protected:
  int run(const std::string& script, std::string& out) {
    engine().scenes().add("Counter", std::string(BUSGAME_TEST_DIR) + "/scenes/core_counter.json");
    ScenarioRunner runner(engine(), [this](const std::string& s) {
      // An all-digit name is taken as a scene index: "0" loads nameAt(0), while "Counter" or "-1"
      // is passed on as a name. The check for empty is needed because find_first_not_of also
      // returns npos for an empty string, and std::stoi would then throw.
      const bool index = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
      return engine().loadSceneNow(index ? engine().scenes().nameAt(std::stoi(s)) : s);
    });
    ::testing::internal::CaptureStdout();
    // The name given here begins the line messages, so "t.scen:2:" points at the script's second
    // line.
    const int rc = runner.runText(script, "t.scen");
    // GoogleTest permits one stdout capture at a time, so this one has to end before the next run
    // begins another.
    out = ::testing::internal::GetCapturedStdout();
    return rc;
  }
};

TEST_F(ScenarioRunnerTest, ExitCodesAndMessages) {
  struct Case {
    const char* script;
    int rc;
    const char* output;
  };
  // Line numbers count from 1 and include blank lines and comments: in the third case expect-scene
  // follows a start, an empty line and a comment, hence t.scen:4.
  const Case cases[] = {
      {"start Counter\nexpect-active /Overlay true\n", 0, "scenario t.scen: 1 expectations held"},
      {"start Counter\nexpect-active /Overlay false\n", 1, "t.scen:2: expected /Overlay active false, got true"},
      {"start Counter\n\n# comment\nexpect-scene Other\n", 1, "t.scen:4: expected scene Other, got Counter"},
      {"start Counter\nfly away\n", 2, "t.scen:2: unknown command fly"},
      {"expect-scene Counter\n", 2, "t.scen:1: expect-scene needs a started game"},
      {"start Counter\ncall Nope.method\n", 2, "t.scen:2: unknown class Nope"},
      {"start Counter\nexpect FPSDisplay.nope 1\n", 2, "t.scen:2: unknown field nope of class FPSDisplay"},
      {"start Counter\nexpect-log \"unclosed\n", 2, "t.scen:2: a quoted word is not closed"},
      {"start Counter\nad-fill off\n", 2, "t.scen:2: unknown command ad-fill"},
      {"pref int levelZero 1\nstart Counter\nexpect-pref int levelZero 1\nexpect-pref absent ui\n", 0, "2 expectations held"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(run(c.script, out), c.rc) << c.script;
    EXPECT_NE(out.find(c.output), std::string::npos) << c.script << "\n" << out;
  }
}

TEST_F(ScenarioRunnerTest, RunControlAndStateCommands) {
  struct Case {
    const char* script;
    int rc;
    const char* output;
  };
  // The cases run in order on one engine, so the one that turns prefs-fail on also turns it off
  // again, and the one that holds Up releases it.
  const Case cases[] = {
      {"seed 7\nstart Counter\nexpect-exists /Overlay true\nexpect-exists /Overlay/Nope false\n", 0, "2 expectations held"},
      {"start Counter\nseed 7\n", 2, "t.scen:2: seed comes before the first start"},
      {"seed -1\n", 2, "t.scen:1: seed takes a whole number of 0 or more"},
      {"start Counter\nexpect-exists /Overlay false\n", 1, "t.scen:2: expected /Overlay not to exist, got /Overlay"},
      {"start Counter\nexpect-exists Nope.thing true\n", 2, "unknown class Nope"},
      {"start Counter\nexpect-field /Overlay FPSDisplay.deltaTime 0.0\n", 1, "expected /Overlay FPSDisplay.deltaTime = 0"},
      {"start Counter\nexpect-field /Overlay FPSToggle.shown true\n", 2, "unknown field shown of class FPSToggle"},
      {"start Counter\nexpect-file save.dat absent\nexpect-file save.dat exists\n", 1, "expected file save.dat exists, got no file"},
      {"start Counter\nexpect-file ../prefs.sqlite3 absent\n", 2, "expect-file takes a file name inside the data folder"},
      {"start Counter\nexpect-speed /Overlay 0\n", 1, "expected /Overlay to have a Rigidbody, got none"},
      {"start Counter\nexpect-sound horn loud\n", 2, "expect-sound takes playing or silent, got loud"},
      // Writes that fail still read back; the game goes on.
      {"prefs-fail on\npref int levelZero 4\nstart Counter\nexpect-pref int levelZero 4\nprefs-fail off\n", 0, "1 expectations held"},
      {"prefs-fail maybe\n", 2, "prefs-fail takes on or off, got maybe"},
      // A restart keeps the preferences and resets the static fields.
      {"pref int levelZero 3\nset FPSToggle.shown true\nstart Counter\nrestart\nexpect FPSToggle.shown false\n"
       "expect-pref int levelZero 3\nexpect-scene Counter\n", 0, "3 expectations held"},
      // within waits for its expectation; a second's frames pass before it fails.
      {"start Counter\nwithin 0.5 expect-scene Other\n", 1, "t.scen:2: expected scene Other, got Counter"},
      {"start Counter\nwithin 1 frames 3\n", 2, "within takes an expectation after its seconds, got frames"},
      {"start Counter\nkey-down Up\nwithin 1 expect-axis Vertical 1\nkey-up Up\nwithin 1 expect-axis Vertical 0\n", 0, "2 expectations held"},
      {"start Counter\npad-axis leftx 0.6\nframes 1\nexpect-axis Horizontal 0.5\n", 0, ""},
      {"start Counter\nkey Banana\n", 2, "key takes a key name"},
      {"start Counter\npad-axis leftx 1.5\n", 2, "pad-axis takes a value from -1 to 1, got 1.5"},
      {"start Counter\npad z\n", 2, "pad takes a controller button (a, b, x, y, start, back"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(run(c.script, out), c.rc) << c.script;
    EXPECT_NE(out.find(c.output), std::string::npos) << c.script << "\n" << out;
  }
}

TEST_F(ScenarioRunnerTest, WithinRunsFramesOnlyUntilItsExpectationHolds) {
  std::string out;
  // "within" over a frame count that the frames themselves move: time passes only as needed.
  EXPECT_EQ(run("start Counter\nwithin 5 expect-axis Horizontal 0\nkey-down Right\nwithin 5 expect-axis Horizontal 1\n", out), 0) << out;
  // Steering in at 2.5 a second reaches full lock in 0.4 s: well inside 5 s, and not at once.
  EXPECT_NEAR(engine().time().unscaledTime(), 1 / 60.0 + 0.4, 0.05);
}

TEST_F(ScenarioRunnerTest, LogMarkHidesEarlierEntries) {
  engine().scenes().add("Gate", std::string(BUSGAME_TEST_DIR) + "/scenes/core_gate.json");
  std::string out;
  // The two scripts differ only in their last line. Past the mark the entry is out of reach, so
  // expect-no-log holds and expect-log fails; LogMatchesMoveForward shows that the same start does
  // write it.
  EXPECT_EQ(run("pref int levelZero 1\nstart Gate\nlog-mark\nexpect-no-log \"LevelZero1\"\n", out), 0) << out;
  EXPECT_EQ(run("pref int levelZero 1\nstart Gate\nlog-mark\nexpect-log \"LevelZero1\"\n", out), 1) << out;
}

TEST_F(ScenarioRunnerTest, LogMatchesMoveForward) {
  engine().scenes().add("Gate", std::string(BUSGAME_TEST_DIR) + "/scenes/core_gate.json");
  // If this entry counted, it and the one from the start would satisfy both expect-log lines of
  // the second script below, and that run would return 0 instead of 1.
  bg::log("LevelZero1");  // written before the run: a scenario never sees it
  std::string out;
  EXPECT_EQ(run("pref int levelZero 1\nstart Gate\nexpect-log \"LevelZero1\"\nexpect-no-log \"LevelZero\"\n", out), 0) << out;
  // One start writes the text once, and the first expect-log moves the search past it, so the
  // second finds nothing.
  EXPECT_EQ(run("pref int levelZero 1\nstart Gate\nexpect-log \"LevelZero1\"\nexpect-log \"LevelZero1\"\n", out), 1) << out;
  EXPECT_EQ(run("start Gate\nexpect-log-contains \"Zero\"\nexpect-no-log \"Zero\"\n", out), 0) << out;
}

}  // namespace
