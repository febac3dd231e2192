// The scenario language's outcomes: held expectations, the first failing one, and file errors.
#include <gtest/gtest.h>

#include "app/scenario.hpp"
#include "platform/log.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

class ScenarioRunnerTest : public bgtest::GameFixture {
protected:
  int run(const std::string& script, std::string& out) {
    engine().scenes().add("Counter", std::string(BUSGAME_TEST_DIR) + "/scenes/core_counter.json");
    ScenarioRunner runner(engine(), [this](const std::string& s) { return engine().loadSceneNow(s); });
    ::testing::internal::CaptureStdout();
    const int rc = runner.runText(script, "t.scen");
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

TEST_F(ScenarioRunnerTest, LogMatchesMoveForward) {
  engine().scenes().add("Gate", std::string(BUSGAME_TEST_DIR) + "/scenes/core_gate.json");
  bg::log("LevelZero1");  // written before the run: a scenario never sees it
  std::string out;
  EXPECT_EQ(run("pref int levelZero 1\nstart Gate\nexpect-log \"LevelZero1\"\nexpect-no-log \"LevelZero\"\n", out), 0) << out;
  EXPECT_EQ(run("pref int levelZero 1\nstart Gate\nexpect-log \"LevelZero1\"\nexpect-log \"LevelZero1\"\n", out), 1) << out;
  EXPECT_EQ(run("start Gate\nexpect-log-contains \"Zero\"\nexpect-no-log \"Zero\"\n", out), 0) << out;
}

}  // namespace
