// The scene check's ad clearance: no control or text where a banner ad is drawn when shown.
#include <gtest/gtest.h>

#include "platform/ui_ad_clearance.hpp"
#include "support/game_fixture.hpp"

namespace {

class AdClearance : public bgtest::GameFixture {
protected:
  std::vector<std::string> covered(const std::vector<std::pair<int, int>>& sizes) {
    std::vector<std::string> out;
    for (const auto& o : bg::adCoveredElements(engine(), engine().roots(), sizes)) out.push_back(o.path + " " + o.ad);
    return out;
  }
  static std::string button(const std::string& name, float ax, float ay, int w, int h) {
    return R"({"name": ")" + name + R"(", "components": [{"class": "Button", "fields": {"anchorMin": [)" +
           std::to_string(ax) + "," + std::to_string(ay) + R"(,0], "anchorMax": [)" + std::to_string(ax) + "," +
           std::to_string(ay) + R"(,0], "sizeDelta": [)" + std::to_string(w) + "," + std::to_string(h) + ",0]}}]}";
  }
};

TEST_F(AdClearance, ControlsUnderTheBannerOrTheRectangleAreFoundAtTheSizesTried) {
  // Anchors run top-down: (0.85, 0.9) is near the bottom-right corner.
  loadScene(R"({"name": "A", "objects": [{"name": "Canvas", "components": [{"class": "Canvas"}], "children": [)" +
            button("Middle", 0.5f, 0.5f, 200, 60) + "," + button("Corner", 0.85f, 0.9f, 200, 60) + "," +
            button("Top", 0.5f, 0.03f, 300, 40) + "," + button("Consent", 0.66f, 0.66f, 150, 50) + "]}]}");
  EXPECT_EQ(covered({{1280, 720}}), (std::vector<std::string>{"/Canvas/Corner rectangle", "/Canvas/Top top banner"}));
  // On a 4:3 screen the rectangle reaches further in, over what is clear of it at 16:9.
  EXPECT_EQ(covered({{1280, 720}, {1024, 768}}),
            (std::vector<std::string>{"/Canvas/Corner rectangle", "/Canvas/Top top banner", "/Canvas/Consent rectangle"}));
}

}  // namespace
