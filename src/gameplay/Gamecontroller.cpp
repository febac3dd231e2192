/*
 * Ends a level: failure and completion each show their panel, mute the sound, take the controls
 * away and share one banner routine, and Next stores the unlocked level and returns to the menu.
 */
#include "gameplay/Gamecontroller.hpp"

#include "ads/AdsManager.hpp"
#include "platform/analytics.hpp"
#include "platform/prefs.hpp"
#include "state/cross_scene.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

// The latest object to start replaces the earlier one in the static.
void Gamecontroller::start() { instance = this; }

void Gamecontroller::showOutcomeBanners() {
  // The flag lets the banners through once: after the first outcome it is false, so a second call
  // leaves the banners as they are.
  if (!ads) return;
  AdsManager* ad = AdsManager::Instance();
  ad->HideOrvexBannerTop();
  ad->ShowBannerTop();
  ad->ShowBannerRectangle();
  ads = false;
}

void Gamecontroller::Level_fail() {
  Fail_panel->setActive(true);
  bg::engine().masterVolume = 0.0f;
  jetcontroller->setActive(false);
  showOutcomeBanners();
}

void Gamecontroller::LevelComplete() {
  Completepanel->setActive(true);
  bg::engine().masterVolume = 0.0f;
  jetcontroller->setActive(false);
  showOutcomeBanners();
  // The index sent is the menu's choice, whereas Next counts from the stored SelectedLevel.
  bg::analytics().send("level_complete", {{"level_index", MenuChoice::currentLevelIndex}});
}

void Gamecontroller::Next() {
  bg::savePrefs([] { bg::prefs().setInt(keys::levelsUnlocked, bg::prefs().getInt(keys::SelectedLevel, 0) + 1); });
  bg::engine().loadScene("newmain");
  AdsManager* ad = AdsManager::Instance();
  ad->HideOrvexBannerTop();
  ad->HideOrvexBannerRectangle();
  // Being static, this outlives the scene change.
  ms = true;
}

void Gamecontroller::describe(bg::ClassBuilder<Gamecontroller>& b) {
  b.field("Fail_panel", &Gamecontroller::Fail_panel)
      .field("Completepanel", &Gamecontroller::Completepanel)
      .field("jetcontroller", &Gamecontroller::jetcontroller)
      .field("ads", &Gamecontroller::ads)
      .method("Level_fail", &Gamecontroller::Level_fail)
      .method("LevelComplete", &Gamecontroller::LevelComplete)
      .method("Next", &Gamecontroller::Next)
      .staticField("instance", &Gamecontroller::instance)
      .staticField("ms", &Gamecontroller::ms);
}
