// The two looks: which objects, sky and glow tint each stored "ui" value gives.
#include <gtest/gtest.h>

#include "platform/registry.hpp"
#include "platform/render.hpp"
#include "support/game_fixture.hpp"
#include "theme/FestiveCondition.hpp"
#include "theme/FestiveControllere.hpp"

namespace {

const bg::Color kRed{1, 0, 0, 1};
const bg::Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};

// "Both" sits in both lists; "Normal" starts off and "Festive" on, so a switch is visible either way.
const char* kControllerScene = R"({
  "settings": {"materials": {"SkyNormal": {"unlit": true}, "SkyFestive": {"unlit": true},
                             "GlowA": {"_TintColor": [0, 0, 1, 1]}, "GlowB": {"_TintColor": [0, 0, 1, 1]}},
               "sky": "SkyNormal"},
  "objects": [
    {"name": "Normal", "active": false}, {"name": "Festive"}, {"name": "Both"},
    {"name": "Theme", "components": [{"class": "FestiveControllere", "fields": {
      "NormalUi": ["/Normal", "/Both"], "FestiveUi": ["/Festive", "/Both"],
      "skyboxes": ["SkyNormal", "SkyFestive"], "glowParent": "GlowA", "glowChild": "GlowB"}}]}
  ]})";

const char* kConditionScene = R"({
  "objects": [
    {"name": "Normal", "active": false}, {"name": "Festive"}, {"name": "Both"},
    {"name": "Theme", "components": [{"class": "FestiveCondition", "fields": {
      "NormalUi": ["/Normal", "/Both"], "FestiveUi": ["/Festive", "/Both"]}}]}
  ]})";

class ThemeTest : public bgtest::GameFixture {
protected:
  bool active(const std::string& name) { return engine().roots().at(index(name))->activeSelf(); }
  // Throws for an unknown name, so a misspelt one fails the test instead of reading as switched
  // off.
  std::size_t index(const std::string& name) {
    const auto& r = engine().roots();
    for (std::size_t i = 0; i < r.size(); ++i)
      if (r[i]->name == name) return i;
    throw std::runtime_error("no root " + name);
  }
  // Needs the controller scene, the one with a sky and both glow materials. The glows start blue,
  // so red and yellow each prove that the tint was written. A failed ASSERT leaves this helper
  // only, not the test that called it.
  void expectLook(bool festive) {
    EXPECT_EQ(active("Normal"), !festive);
    EXPECT_EQ(active("Festive"), festive);
    EXPECT_FALSE(active("Both")) << "the switching-off pass runs second";
    ASSERT_TRUE(bg::renderSettings().skybox);
    EXPECT_EQ(bg::renderSettings().skybox->name, festive ? "SkyFestive" : "SkyNormal");
    for (const char* glow : {"GlowA", "GlowB"}) {
      auto m = engine().material(glow);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->getColor("_TintColor"), festive ? kYellow : kRed) << glow;
    }
  }
  FestiveCondition& condition() { return *engine().findObjectOfType<FestiveCondition>(); }
};

struct StoredLook {
  const char* ui;  // nullptr: key absent
  bool festive;
};

TEST_F(ThemeTest, ControllerAppliesTheStoredLookAndTheNormalOneForAnythingElse) {
  // The lower-case "festive" gets the normal look: the stored value must match exactly.
  for (StoredLook c : {StoredLook{nullptr, false}, {"Normal", false}, {"Festive", true}, {"festive", false},
                       {"Winter", false}}) {
    SCOPED_TRACE(c.ui ? c.ui : "(absent)");
    // Assigning to the member empties the store in place, so the installed pointer stays valid and
    // no value carries over from the case before.
    prefs = bg::MemoryPrefs();
    if (c.ui) prefs.setString("ui", c.ui);
    loadScene(kControllerScene);
    expectLook(c.festive);
    // The raw value is kept even when it names no look: "Winter" stays "Winter" while the normal
    // look is shown. An absent key reads as "Normal".
    EXPECT_EQ(engine().findObjectOfType<FestiveControllere>()->condition, c.ui ? c.ui : "Normal");
  }
}

// Unlike the controller, this component has no default look. Both staying on shows that neither
// list was applied, since either look would switch it off.
TEST_F(ThemeTest, FreshInstallLeavesTheSceneAsItWasAndLogsAnEmptyValue) {
  loadScene(kConditionScene);
  EXPECT_FALSE(active("Normal"));
  EXPECT_TRUE(active("Festive"));
  EXPECT_TRUE(active("Both"));
  EXPECT_TRUE(logged("Value of Condition "));
  // Reading the absent key must not store a default.
  EXPECT_FALSE(prefs.hasKey("ui"));
}

TEST_F(ThemeTest, ConditionSwitchesOnlyForTheTwoLooksButRemembersAnyValue) {
  prefs.setString("ui", "Winter");
  loadScene(kConditionScene);
  EXPECT_TRUE(logged("Value of Condition Winter"));
  EXPECT_EQ(condition().Condition, "Winter");
  EXPECT_FALSE(active("Normal"));
  EXPECT_TRUE(active("Festive"));
  EXPECT_TRUE(active("Both"));

  // Same objects, now with a known look: the lists are applied, and Both goes off because it is in
  // the festive list as well.
  prefs.setString("ui", "Normal");
  loadScene(kConditionScene);
  EXPECT_TRUE(logged("Value of Condition Normal"));
  EXPECT_TRUE(active("Normal"));
  EXPECT_FALSE(active("Festive"));
  EXPECT_FALSE(active("Both"));
}

// The purchase changes this scene at once as well as the stored value.
TEST_F(ThemeTest, BuyUiStoresTheFestiveLookForTheNextScene) {
  loadScene(kConditionScene);
  bg::Registry::callMethod(condition(), "BuyUI");
  EXPECT_EQ(prefs.getString("ui"), "Festive");
  EXPECT_EQ(condition().Condition, "Festive");
  EXPECT_TRUE(active("Festive"));
  EXPECT_FALSE(active("Normal"));
  EXPECT_FALSE(active("Both"));

  // The store belongs to the fixture and survives the load, so the controller finds the value that
  // BuyUI wrote.
  loadScene(kControllerScene);
  expectLook(true);
}

TEST_F(ThemeTest, AdCancelShowsTheNormalLookInThisSceneOnly) {
  prefs.setString("ui", "Festive");
  loadScene(kConditionScene);
  EXPECT_TRUE(active("Festive"));
  bg::Registry::callMethod(condition(), "AdCancel");
  EXPECT_TRUE(active("Normal"));
  EXPECT_FALSE(active("Festive"));
  EXPECT_FALSE(active("Both"));
  // The cancel touches the objects and not the stored value, which is why the reload below is
  // festive again.
  EXPECT_EQ(prefs.getString("ui"), "Festive");

  loadScene(kConditionScene);
  EXPECT_TRUE(active("Festive"));
  EXPECT_FALSE(active("Normal"));
}

TEST_F(ThemeTest, ControllerWithoutAGlowMaterialFailsItsStartAfterSwitchingTheObjects) {
  std::string scene = kControllerScene;
  // 20 is the length of the text searched for, so the whole entry is exchanged for a null one.
  scene.replace(scene.find(R"("glowChild": "GlowB")"), 20, R"("glowChild": null)");
  loadScene(scene);
  EXPECT_TRUE(loggedContaining("FestiveControllere.glowChild is not set"));
  EXPECT_TRUE(active("Normal"));
  // The scene gave GlowA blue, so red shows that the start got past the first glow and stopped at
  // the missing second. Work done before the failure is not undone.
  EXPECT_EQ(engine().material("GlowA")->getColor("_TintColor"), kRed);
}

}  // namespace
