// Every UI state that the real menus and levels reach by taps: each shown control can be pressed
// at its centre, and nothing (an ad, the on-screen controls, another element) lies over it.
#include <gtest/gtest.h>

#include "app/reachability.hpp"
#include "app/register.hpp"
#include "gameplay/Gamecontroller.hpp"
#include "menu/MenuManager.hpp"
#include "platform/prefs.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "\n  " + x;
  return s;
}

void expectClean(const WalkReport& r, int atLeastStates) {
  EXPECT_GE(r.states, atLeastStates) << "states reached:" << joined(r.visited);
  EXPECT_TRUE(r.faults.empty()) << r.faults.size() << " unreachable controls:" << joined(r.faults);
}

class Reachability : public ::testing::Test {
protected:
  static void SetUpTestSuite() { registerAll(registry()); }
};

void walkMenu(const char* scene) {
  WalkStart s{scene, scene, [] { prefs().setInt("levelZero", 1); }, {}};
  // Both looks: the main panel, modes, four garages and their buses, the level lists, settings, quit.
  expectClean(walkUiStates(s), 40);
}

TEST_F(Reachability, EveryStateOfTheMainMenu) { walkMenu("MainMenu"); }
TEST_F(Reachability, EveryStateOfTheMenuLevelsReturnTo) { walkMenu("newmain"); }

void outcome(Engine& e, const char* method) {
  if (auto* g = e.findObjectOfType<Gamecontroller>()) Registry::callMethod(*g, method);
}

// The finish trigger and an obstacle open the result panels; the walk raises them as they would.
void walkLevel(int level) {
  WalkStart s{"level " + std::to_string(level), "GamePlayScene",
              [level] {
                prefs().setInt("levelZero", 1);
                prefs().setInt("SelectedLevel", level);
                MenuManager::currentLevelIndex = level;
                MenuManager::_index = (level / 5) * 2;
              },
              {{"finish", [](Engine& e) { outcome(e, "LevelComplete"); }},
               {"fail", [](Engine& e) { outcome(e, "Level_fail"); }}}};
  // Driving, paused (with its full-screen ad, then without), complete and failed at least.
  expectClean(walkUiStates(s), 4);
}

TEST_F(Reachability, EveryStateOfATrainingLevel) { walkLevel(0); }
TEST_F(Reachability, EveryStateOfASchoolLevel) { walkLevel(5); }
TEST_F(Reachability, EveryStateOfAnAmbulanceLevel) { walkLevel(10); }
TEST_F(Reachability, EveryStateOfAPassengerLevel) { walkLevel(15); }

TEST_F(Reachability, EveryStateOfTheFirstRunLevel) {
  WalkStart s{"first-run level", "GamePlayScene01",
              [] {
                MenuManager::currentLevelIndex = 15;
                MenuManager::_index = 3;
              },
              {{"finish", [](Engine& e) { outcome(e, "LevelComplete"); }}}};
  expectClean(walkUiStates(s), 2);
}

}  // namespace
