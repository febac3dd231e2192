// Scene dressing: bus livery by scene and selection, the floating text, the spinner, the typewriter.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "gameplay/Rotation.hpp"
#include "gameplay/TypeWriterEffect.hpp"
#include "menu/MenuManager.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"
#include "support/game_fixture.hpp"

namespace {

// Bus3 starts off and Bus0 on, so the enforced pair shows; each renderer's object carries a child
// switch that must stay on.
const char* kBusScene = R"({
  "objects": [
    {"name": "Bus0"}, {"name": "Bus1"}, {"name": "Bus2"}, {"name": "Bus3", "active": false}, {"name": "Bus4"},
    {"name": "PartA", "components": [{"class": "MeshRenderer"}]},
    {"name": "PartB", "components": [{"class": "MeshRenderer"}]},
    {"name": "Dressing", "components": [{"class": "CLASS", "fields": {
      "MeshRenderer": ["/PartA", "/PartB"], "buses": ["/Bus0", "/Bus1", "/Bus2", "/Bus3", "/Bus4"]}}]}
  ]})";

// Puts the component's class name in place of the upper-case CLASS; the search is case-sensitive,
// so the "class" keys are passed over.
std::string busScene(const std::string& cls) {
  std::string s = kBusScene;
  s.replace(s.find("CLASS"), 5, cls);
  return s;
}

class DressingTest : public bgtest::GameFixture {
protected:
  // The selection is global and outlives the fixture, so it is put back for the tests that follow.
  ~DressingTest() override { MenuManager::_index = 0; }
  bool on(const std::string& path) { return at(path).activeSelf(); }
  // Reads the renderer's own flag, which is separate from the object's active switch that on()
  // reads.
  bool visible(const std::string& path) { return at(path).getComponent<bg::MeshRenderer>()->visible(); }
  void show(const std::string& path) { at(path).getComponent<bg::MeshRenderer>()->setVisible(true); }
  std::vector<bool> buses() {
    std::vector<bool> v;
    for (int i = 0; i < 5; ++i) v.push_back(on("/Bus" + std::to_string(i)));
    return v;
  }
};

struct BusCase {
  const char* scene;
  bool gameplay;  // one of the two gameplay scenes: log, all listed buses off, parts hidden at start
  // Parts are hidden again on each frame, not just at the start, so a part shown by other code
  // vanishes on the next one.
  bool everyFrameHides;
};

TEST_F(DressingTest, BusTweakingByScene) {
  for (BusCase c : {BusCase{"GamePlayScene01", true, true}, {"GamePlayScene", true, false}, {"MainMenu", false, false}}) {
    SCOPED_TRACE(c.scene);
    // Without this, the last case would find the "Level Name" lines of the two before it.
    clearLog();
    MenuManager::_index = 2;  // the selection plays no part
    loadScene(busScene("BusTweaking"), c.scene);
    if (c.gameplay) {
      // Bus3 is on although it is in the list that gets switched off and started off in the scene.
      EXPECT_EQ(buses(), (std::vector<bool>{false, false, false, true, false}));
      EXPECT_TRUE(logged(std::string("Level Name") + c.scene));
    } else {
      // Outside gameplay only the pair changes: Bus0 goes off and Bus3 on, while 1, 2 and 4 stay
      // as the scene has them.
      EXPECT_EQ(buses(), (std::vector<bool>{false, true, true, true, true}));
      EXPECT_FALSE(loggedContaining("Level Name"));
    }
    EXPECT_EQ(visible("/PartA"), !c.gameplay);
    EXPECT_EQ(visible("/PartB"), !c.gameplay);
    EXPECT_TRUE(on("/PartA")) << "a hidden part keeps its object switched on";

    // Other code undoes the livery; the next frame puts it back.
    at("/Bus3").setActive(false);
    at("/Bus0").setActive(true);
    show("/PartA");
    frames(1);
    EXPECT_TRUE(on("/Bus3"));
    EXPECT_FALSE(on("/Bus0"));
    // In GamePlayScene the parts were hidden at the start only, so the one shown above stays
    // visible there; in GamePlayScene01 it is hidden again.
    EXPECT_EQ(visible("/PartA"), !c.everyFrameHides);
  }
}

TEST_F(DressingTest, GameplayBusTweakActsOnlyForBusThreeInGamePlayScene) {
  struct Case {
    const char* scene;
    int bus;
    bool acts;
  };
  // Each of the last two cases differs from the first in one condition, so both the scene and the
  // bus are shown to be needed.
  for (Case c : {Case{"GamePlayScene", 3, true}, {"GamePlayScene", 2, false}, {"GamePlayScene01", 3, false}}) {
    SCOPED_TRACE(std::string(c.scene) + " bus " + std::to_string(c.bus));
    clearLog();
    MenuManager::_index = c.bus;
    loadScene(busScene("gameplaybustweak"), c.scene);
    // When it acts, all five go off and Bus3 is not brought back as BusTweaking does; otherwise
    // the scene's own state remains, with Bus3 alone off.
    if (c.acts)
      EXPECT_EQ(buses(), (std::vector<bool>(5, false)));
    else
      EXPECT_EQ(buses(), (std::vector<bool>{true, true, true, false, true}));
    EXPECT_EQ(visible("/PartA"), !c.acts);
    EXPECT_EQ(visible("/PartB"), !c.acts);
    EXPECT_EQ(logged(std::string("Level Name") + c.scene), c.acts);
    at("/Bus0").setActive(true);
    frames(1);
    EXPECT_TRUE(on("/Bus0")) << "nothing is enforced after start";
  }
}

TEST_F(DressingTest, PartsHiddenOnABusThatIsOffStayHiddenWhenTheBusComesOn) {
  // The level switches the chosen bus on after the dressing hid its parts.
  MenuManager::_index = 3;
  // Wing sits under a bus that is off, so its renderer has to be reached and hidden while its
  // parent is inactive. Scene and selection are the one pair for which this component acts.
  loadScene(R"({"objects": [
    {"name": "Bus3", "active": false, "children": [{"name": "Wing", "components": [{"class": "MeshRenderer"}]}]},
    {"name": "Dressing", "components": [{"class": "gameplaybustweak", "fields": {
      "MeshRenderer": ["/Bus3/Wing"], "buses": ["/Bus3"]}}]}]})",
            "GamePlayScene");
  at("/Bus3").setActive(true);
  frames(1);
  EXPECT_FALSE(visible("/Bus3/Wing"));
}

// The shift is (30, 15, 0), added once: (1, 2, 3) becomes (31, 17, 3) and is unchanged after 0.9 s
// more. The object is gone after a further 0.2 s, so its life ends at about one second.
TEST_F(DressingTest, TextoffsetMovesOnceAndEndsItsObjectAfterItsLifetime) {
  loadScene(R"({"objects": [{"name": "Root", "children": [
    {"name": "Score", "position": [1, 2, 3], "components": [{"class": "Textoffset"}]}]}]})");
  EXPECT_EQ(at("/Root/Score").localPosition, bg::Vec3(31, 17, 3));
  wait(0.9);
  EXPECT_EQ(at("/Root/Score").localPosition, bg::Vec3(31, 17, 3));
  wait(0.2);
  // Uses findPath because at() throws for a missing object.
  EXPECT_EQ(engine().findPath("/Root/Score"), nullptr);
}

// Each frame turns by 5 degrees times speed: speed 10 gives 50 a frame and 100 after the two
// frames, -3 gives -30 after two, and 0 stands still.
TEST_F(DressingTest, RotationTurnsAFixedAngleAboutItsOwnZEachFrame) {
  for (int speed : {10, 0, -3}) {
    SCOPED_TRACE(speed);
    loadScene(R"({"objects": [{"name": "Fan", "rotation": [0, 90, 0],
      "components": [{"class": "Rotation", "fields": {"speed": )" + std::to_string(speed) + "}}]}]}",
              "TestScene", false);
    // The scene was loaded without its first frame, so this is the rotation before any turn.
    const bg::Quat start = at("/Fan").rotation();
    frames(1, 1.0 / 30.0);
    frames(1, 1.0 / 120.0);  // the frame's length plays no part
    // Multiplying on the right turns about the object's own axis. The fan starts 90 degrees about
    // y, so a turn about the world's z would end elsewhere and fail the check.
    const bg::Quat want = start * glm::angleAxis(glm::radians(2 * 5.0f * speed), bg::Vec3(0, 0, 1));
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(at("/Fan").rotation(), want)), 1.0f, 1e-5f);
    // A speed rewritten between frames turns by the new angle from the next frame on.
    at("/Fan").getComponent<Rotation>()->speed = speed + 4;
    frames(1);
    const bg::Quat then = want * glm::angleAxis(glm::radians(5.0f * (speed + 4)), bg::Vec3(0, 0, 1));
    EXPECT_NEAR(std::abs(glm::dot(at("/Fan").rotation(), then)), 1.0f, 1e-5f);
  }
}

class TypeWriterTest : public bgtest::GameFixture {
protected:
  // Dumping the text as JSON adds the quotes and escapes it, so any characters can be placed in
  // the scene. The first frame has run on return.
  void load(const std::string& text) {
    loadScene(R"({"objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Line", "components": [{"class": "Text", "fields": {"text": "scene text"}},
        {"class": "TypeWriterEffect", "fields": {"fullText": )" + bg::Json(text).dump() + "}}]}]}]}");
  }
  std::string label() { return at("/Canvas/Line").getComponent<bg::Text>()->text; }
  /// Runs frames for the given game seconds and returns every text the label showed, in order.
  std::vector<std::string> shown(double seconds) {
    // Starts with the text already on the label and adds one only when it changes, so a text held
    // for many frames appears once.
    std::vector<std::string> seen{label()};
    // Game time stands still at time scale 0, so this must not be called while paused; wait()
    // counts real time instead.
    const double until = engine().time().time() + seconds;
    while (engine().time().time() < until) {
      frames(1);
      if (label() != seen.back()) seen.push_back(label());
    }
    return seen;
  }
};

TEST_F(TypeWriterTest, RevealsAllButTheLastCharacterOneStepPerDelay) {
  struct Case {
    std::string text;
    std::vector<std::string> steps;
  };
  // The second text starts with one character of two UTF-8 bytes, which must appear whole and
  // never as half. Its literal is split because a hex escape would otherwise take in the b and c
  // after it.
  for (const Case& c : {Case{"abc", {"", "a", "ab"}}, Case{"\xC3\xA4" "bc", {"", "\xC3\xA4", "\xC3\xA4" "b"}}}) {
    SCOPED_TRACE(c.text);
    load(c.text);
    EXPECT_EQ(shown(1.0), c.steps);
    EXPECT_EQ(engine().findObjectOfType<TypeWriterEffect>()->currentText, c.steps.back());
  }
}

TEST_F(TypeWriterTest, StepsComeAtTheDelayInGameTime) {
  // The checks lie either side of the first step: wait(0.08) runs five frames, 0.083 s, and
  // wait(0.03) two more, 0.117 s in all.
  load("abc");
  EXPECT_EQ(label(), "");
  wait(0.08);
  EXPECT_EQ(label(), "");
  wait(0.03);
  EXPECT_EQ(label(), "a");
  wait(0.1);
  EXPECT_EQ(label(), "ab");
}

// A text with characters in it blanks the label first; an empty one does not even do that.
TEST_F(TypeWriterTest, AnEmptyTextLeavesTheLabelUntouched) {
  load("");
  wait(0.5);
  EXPECT_EQ(label(), "scene text");
}

TEST_F(TypeWriterTest, PausedTimeHaltsTheRevealUntilTimeRunsAgain) {
  load("abc");
  engine().time().timeScale = 0;
  // Two real seconds pass here, enough for every step of "abc" had game time been running.
  wait(2.0);
  EXPECT_EQ(label(), "");
  engine().time().timeScale = 1;
  wait(0.12);
  EXPECT_EQ(label(), "a");
}

}  // namespace
