// The readability check of the scene check: text colour against what is drawn behind it.
#include <gtest/gtest.h>

#include "platform/ui_contrast.hpp"
#include "support/game_fixture.hpp"

namespace {

using bg::Color;

TEST(ContrastRatio, KnownPairs) {
  EXPECT_NEAR(bg::contrastRatio(Color(0, 0, 0, 1), Color(1, 1, 1, 1)), 21.0f, 0.01f);
  EXPECT_NEAR(bg::contrastRatio(Color(0.3f, 0.6f, 0.2f, 1), Color(0.3f, 0.6f, 0.2f, 1)), 1.0f, 1e-5f);
  // White on the window's plain-button grey: what the driving screen's buttons had.
  EXPECT_NEAR(bg::contrastRatio(Color(1, 1, 1, 1), Color(0.882f, 0.882f, 0.882f, 1)), 1.31f, 0.01f);
  EXPECT_NEAR(bg::contrastRatio(Color(0.5f, 0.5f, 0.5f, 1), Color(1, 1, 1, 1)),
              bg::contrastRatio(Color(1, 1, 1, 1), Color(0.5f, 0.5f, 0.5f, 1)), 1e-6f);
}

class ContrastScene : public bgtest::GameFixture {
protected:
  std::vector<std::string> faint(const std::string& canvasChildren, Color backdrop = Color(0.45f, 0.68f, 0.92f, 1)) {
    engine().setScreenSize(1280, 720);
    loadScene(R"({"name": "C", "objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [)" +
              canvasChildren + "]}]}");
    std::vector<bg::ContrastProblem> found = bg::lowContrastTexts(engine().roots(), backdrop);
    std::vector<std::string> out;
    for (const auto& p : found) out.push_back(p.path);
    return out;
  }
  static std::string text(const std::string& name, const std::string& color, bool active = true) {
    return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"class": "Text", "fields": {"text": "x", "color": )" + color + "}}]}";
  }
  static std::string image(const std::string& name, const std::string& color, const std::string& kids, bool active = true) {
    return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"class": "Image", "fields": {"anchorMin": [0,0,0], "anchorMax": [1,1,0], "sizeDelta": [0,0,0], "color": )" +
           color + "}}], \"children\": [" + kids + "]}";
  }
};

TEST_F(ContrastScene, PlainButtonsNeedDarkInk) {
  const std::string white = R"({"name": "B", "components": [{"class": "Button"}], "children": [)" +
                            text("Label", "[1,1,1,1]") + "]}";
  const std::string dark = R"({"name": "D", "components": [{"class": "Button"}], "children": [)" +
                           text("Label", "[0.08,0.1,0.18,1]") + "]}";
  EXPECT_EQ(faint(white + "," + dark), std::vector<std::string>{"/Canvas/B/Label"});
}

TEST_F(ContrastScene, WhatIsBehindCountsItsOwnPanelsAndShownOnesOnly) {
  // White on the light sky fails; on its own dark panel it passes, even while that panel is
  // off in the file (it shows whenever the text does).
  EXPECT_EQ(faint(text("Bare", "[1,1,1,1]")), std::vector<std::string>{"/Canvas/Bare"});
  EXPECT_TRUE(faint(image("Panel", "[0,0,0,0.8]", text("OnPanel", "[1,1,1,1]"), false)).empty());
  // A dark panel of another screen, switched off, is not behind a text it does not hold.
  EXPECT_EQ(faint(image("Other", "[0,0,0,0.9]", "", false) + "," + text("Bare", "[1,1,1,1]")),
            std::vector<std::string>{"/Canvas/Bare"});
  // A shown full-screen backdrop drawn first is behind everything after it.
  EXPECT_TRUE(faint(image("Backdrop", "[0,0,0,0.9]", "") + "," + text("Bare", "[1,1,1,1]")).empty());
  // A translucent text is judged as it blends.
  EXPECT_EQ(faint(image("Panel", "[0,0,0,1]", text("Ghost", "[1,1,1,0.2]"))), std::vector<std::string>{"/Canvas/Panel/Ghost"});
}

}  // namespace
