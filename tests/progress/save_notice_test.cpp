// The save notice: shown while progress waits to be saved, retried now and then, gone once saved.
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "state/pref_keys.hpp"
#include "support/game_fixture.hpp"

namespace {

constexpr const char* kScene = R"({"name": "Notice", "objects": [
  {"name": "SaveNotice", "components": [{"class": "Canvas"},
     {"class": "SaveNotice", "fields": {"panel": "/SaveNotice/Panel", "message": "/SaveNotice/Panel/Text"}}],
   "children": [{"name": "Panel", "active": false, "components": [{"class": "Image"}],
                 "children": [{"name": "Text", "components": [{"class": "Text"}]}]}]}]})";

class SaveNoticeTest : public bgtest::GameFixture {
protected:
  bool shown() { return at("/SaveNotice/Panel").activeSelf(); }
  std::string text() { return at("/SaveNotice/Panel/Text").getComponent<bg::Text>()->text; }
  int told() {
    int n = 0;
    for (const auto& l : logLines()) n += l.rfind("Progress could not be saved: ", 0) == 0;
    return n;
  }
};

TEST_F(SaveNoticeTest, ShownWhileProgressWaitsRetriedAndGoneOnceSaved) {
  loadScene(kScene);
  EXPECT_FALSE(shown());
  prefs.failWrites = true;
  EXPECT_FALSE(bg::savePrefs([&] { prefs.setInt(keys::ScoreAmount, 300); }));
  frames(1);
  EXPECT_TRUE(shown());
  EXPECT_EQ(text(), "Progress could not be saved: the disk is full. It will be retried.");
  // Many frames and retries on a disk that stays full: the log says it once.
  for (int i = 0; i < 5; ++i) bg::savePrefs([&] { prefs.setInt(keys::ScoreAmount, 320 + i); });
  wait(12.0);
  EXPECT_TRUE(shown());
  EXPECT_EQ(told(), 1);
  EXPECT_EQ(prefs.stored().count(keys::ScoreAmount), 0u);
  // Room again: the notice's own retry saves what waited, with nothing new written.
  prefs.failWrites = false;
  wait(5.5);
  EXPECT_FALSE(shown());
  EXPECT_EQ(std::get<int>(prefs.stored().at(keys::ScoreAmount)), 324);
  EXPECT_TRUE(logged("Progress saved again"));
}

TEST_F(SaveNoticeTest, AFailureAfterARecoveryIsToldAgain) {
  loadScene(kScene);
  prefs.failCommitWithKey = keys::tm_bus;
  bg::savePrefs([&] { prefs.setInt(keys::tm_bus, 1); });
  prefs.failCommitWithKey.clear();
  prefs.retryUnsaved();
  prefs.failWrites = true;
  bg::savePrefs([&] { prefs.setInt(keys::tm_bus, 1); });
  frames(1);
  EXPECT_EQ(told(), 2) << "a failure after a recovery is new news";
}

}  // namespace
