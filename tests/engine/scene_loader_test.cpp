// Bad scene files are reported with file, JSON pointer and what was expected, and never half-load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/register.hpp"
#include "platform/scene_loader.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

class SceneLoaderTest : public bgtest::GameFixture {};

TEST_F(SceneLoaderTest, EveryBadFileIsRejectedWithItsPointer) {
  const std::filesystem::path dir = std::filesystem::path(BUSGAME_TEST_DIR) / "bad_scenes";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    // Each bad file says what it must report in its "comment": "expect: POINTER: TEXT".
    std::ifstream in(entry.path());
    Json doc = Json::parse(in, nullptr, false);
    std::string expectPtr, expectText;
    if (!doc.is_discarded() && doc.contains("comment")) {
      const std::string c = doc["comment"].get<std::string>();
      const auto p = c.find("expect: ");
      ASSERT_NE(p, std::string::npos) << entry.path();
      const std::string rest = c.substr(p + 8);
      const auto colon = rest.find(": ");
      expectPtr = rest.substr(0, colon);
      expectText = rest.substr(colon + 2);
    } else {
      expectPtr = "";  // wherever the parser stopped
      expectText = "not valid JSON";
    }
    SceneLoader loader(engine());
    try {
      loader.loadFile(entry.path().string());
      ADD_FAILURE() << entry.path() << " loaded but should not";
    } catch (const SceneLoadError& e) {
      bool found = false;
      for (const auto& pr : e.problems())
        if ((expectPtr.empty() || (pr.pointer.empty() ? "/" : pr.pointer) == expectPtr) &&
            pr.message.find(expectText) != std::string::npos)
          found = true;
      EXPECT_TRUE(found) << entry.path() << " reported:\n" << e.what() << "\nwanted " << expectPtr << ": " << expectText;
      EXPECT_EQ(e.problems().front().file, entry.path().string());
    }
    ++checked;
  }
  EXPECT_GE(checked, 6);
}

TEST_F(SceneLoaderTest, AFailedLoadKeepsThePreviousScene) {
  loadScene(R"({"objects": [{"name": "Kept"}]})", "Good");
  EXPECT_THROW(engine().loadSceneJson(Json::parse(R"({"objects": [{"name": "X", "components": [{"class": "Nope"}]}]})"), "Bad"),
               SceneLoadError);
  EXPECT_EQ(engine().activeSceneName(), "Good");
  EXPECT_NE(engine().findPath("/Kept"), nullptr);
}

TEST_F(SceneLoaderTest, TemplatesCopyWithRelativeReferencesAndOverrides) {
  loadScene(R"({
    "templates": {"Stop": {"name": "Stop", "tag": "stop", "children": [{"name": "Sign"}],
                           "components": [{"class": "LevelZero", "fields": {"levelZero": "./Sign", "MainGame": "."}}]}},
    "objects": [{"template": "Stop", "name": "Stop1", "position": [1, 2, 3]},
                {"template": "Stop", "name": "Stop2", "active": false}]
  })", "T", false);
  Object& s1 = at("/Stop1");
  EXPECT_EQ(s1.tag, "stop");
  EXPECT_FLOAT_EQ(s1.position().y, 2.0f);
  ASSERT_EQ(s1.childCount(), 1u);
  EXPECT_FALSE(at("/Stop2").activeSelf());
}

}  // namespace
