// The volume sliders of the settings panel and the driving music's pick by bus.
#include <gtest/gtest.h>

#include <optional>

#include "menu/Musiccontroller.hpp"
#include "menu_support.hpp"
#include "platform/audio.hpp"
#include "platform/log.hpp"

using menutest::MenuFixture;

namespace {

class Sliders : public MenuFixture {
protected:
  Musiccontroller& mc() { return *engine().findObjectOfType<Musiccontroller>(); }
  bg::AudioSource& menuMusic() { return *at("/Music").getComponent<bg::AudioSource>(); }
  // The fallback of -1 lies outside the volume range, so a key that was not written cannot pass
  // for a stored silence of 0.
  float stored(const char* key) { return prefs.getFloat(key, -1.0f); }
};

TEST_F(Sliders, StartShowsTheStoredVolumes) {
  struct Case {
    std::optional<float> music, sound;
    float musicShown, soundShown;
    bool logsMusic;
  };
  // The three cases are both volumes stored, neither stored, and both at full. The last one logs
  // nothing, which tells a slider that moved from one that already stood at its value.
  const Case cases[] = {
      {0.25f, 0.5f, 0.25f, 0.5f, true},
      {std::nullopt, std::nullopt, 0.0f, 0.0f, true},  // absent reads as silent and is stored
      {1.0f, 1.0f, 1.0f, 1.0f, false},                 // full volume moves no slider
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.musicShown);
    // A fresh store drops the keys of the case before. Without it the absent case would still read
    // 0.25 and 0.5.
    prefs = bg::MemoryPrefs();
    if (c.music) prefs.setFloat("music", *c.music);
    if (c.sound) prefs.setFloat("sound", *c.sound);
    clearLog();
    start();
    // A logged volume means the music slider's handler ran.
    EXPECT_EQ(logged(bg::toText(c.musicShown)), c.logsMusic);
    // The source takes the controller's volume on a frame, not during the start, so the checks on
    // it need one to pass.
    frames(1);
    Musiccontroller& m = mc();
    EXPECT_FLOAT_EQ(m.musicSlider->value(), c.musicShown);
    EXPECT_FLOAT_EQ(m.musicSliderF->value(), c.musicShown);
    EXPECT_FLOAT_EQ(m.soundSlider->value(), c.soundShown);
    EXPECT_FLOAT_EQ(m.soundSliderF->value(), c.soundShown);
    EXPECT_FLOAT_EQ(m.musicVolume, c.musicShown);
    EXPECT_FLOAT_EQ(m.soundVolume, c.soundShown);
    EXPECT_FLOAT_EQ(menuMusic().volume, c.musicShown);
    EXPECT_FLOAT_EQ(stored("music"), c.musicShown);
    EXPECT_FLOAT_EQ(stored("sound"), c.soundShown);
    EXPECT_EQ(m.audioSrc.get(), &menuMusic());
  }
}

TEST_F(Sliders, EachSliderStoresItsVolumeAndThePairsDrift) {
  prefs.setFloat("music", 0.25f);
  prefs.setFloat("sound", 0.5f);
  start();
  Musiccontroller& m = mc();
  // The start has logged 0.25 by now. Clearing it lets the comparison below demand exactly one
  // line, from exactly one handler.
  clearLog();

  m.musicSliderF->setValue(0.6f);
  EXPECT_FLOAT_EQ(stored("music"), 0.6f);
  EXPECT_FLOAT_EQ(m.musicVolume, 0.6f);
  EXPECT_EQ(logLines(), std::vector<std::string>{"0.6"});
  EXPECT_FLOAT_EQ(m.musicSlider->value(), 0.25f);  // the other look's slider stays where it was
  frames(1);
  EXPECT_FLOAT_EQ(menuMusic().volume, 0.6f);

  // This slider still stands at 0.25, so 0.75 is a real move for it, and the last one moved
  // decides the stored volume.
  m.musicSlider->setValue(0.75f);
  EXPECT_FLOAT_EQ(stored("music"), 0.75f);
  EXPECT_TRUE(logged("0.75"));

  // The two sliders get different values, 0.1 and 0.9, so the second cannot pass on what the first
  // left behind. The music volume must stay at 0.75 through both.
  for (auto slider : {&Musiccontroller::soundSlider, &Musiccontroller::soundSliderF}) {
    const float v = slider == &Musiccontroller::soundSlider ? 0.1f : 0.9f;
    (m.*slider)->setValue(v);
    EXPECT_FLOAT_EQ(stored("sound"), v);
    EXPECT_FLOAT_EQ(m.soundVolume, v);
    EXPECT_FLOAT_EQ(stored("music"), 0.75f);
    EXPECT_FLOAT_EQ(m.musicVolume, 0.75f);
  }
  frames(1);
  EXPECT_FLOAT_EQ(menuMusic().volume, 0.75f);
}

TEST_F(Sliders, SetVolumeAppliesOnTheNextFrameWithoutStoring) {
  prefs.setFloat("music", 0.5f);
  start();
  // The source keeps 0.5 until a frame has run, then plays at 0.3, while the stored 0.5 stays for
  // the next start.
  mc().SetVolume(0.3f);
  EXPECT_FLOAT_EQ(menuMusic().volume, 0.5f);
  frames(1);
  EXPECT_FLOAT_EQ(menuMusic().volume, 0.3f);
  EXPECT_FLOAT_EQ(stored("music"), 0.5f);
}

// ----- Driving music --------------------------------------------------------------------------

class DrivingMusic : public bgtest::GameFixture {};

TEST_F(DrivingMusic, AmbulanceBusesGetTheFirstTrack) {
  struct Case {
    int bus;
    const char* track;
  };
  // Buses 4 and 5 take clip 0 and the others clip 1. Buses 3 and 6 sit right beside the pair and
  // pin both of its ends.
  const Case cases[] = {{4, "siren.wav"}, {5, "siren.wav"}, {0, "road.wav"}, {3, "road.wav"},
                        {6, "road.wav"},  {7, "road.wav"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bus);
    // The index is static and outlives a scene, so it is set before the load, where the music
    // makes its pick.
    MenuManager::_index = c.bus;
    // The scene gives the source a volume of 1.0, so reading 0.4 afterwards shows that the stored
    // value replaced it.
    prefs.setFloat("music", 0.4f);
    loadScene(R"({"objects": [{"name": "Music", "components": [{"class": "AudioSource", "fields": {"volume": 1.0}},
        {"class": "GameMusic", "fields": {"music": "/Music", "clipstoPlay": ["siren.wav", "road.wav"]}}]}]})");
    auto* src = at("/Music").getComponent<bg::AudioSource>();
    EXPECT_EQ(src->clip.name, c.track);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_FLOAT_EQ(src->volume, 0.4f);
  }
}

TEST_F(DrivingMusic, AbsentMusicVolumeIsSilent) {
  MenuManager::_index = 7;
  loadScene(R"({"objects": [{"name": "Music", "components": [{"class": "AudioSource"},
      {"class": "GameMusic", "fields": {"music": "/Music", "clipstoPlay": ["siren.wav", "road.wav"]}}]}]})");
  EXPECT_FLOAT_EQ(at("/Music").getComponent<bg::AudioSource>()->volume, 0.0f);
}

}  // namespace
