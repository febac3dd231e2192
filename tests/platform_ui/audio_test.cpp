// The silent device keeps what a player would hear: which clips play, how loud, for how long.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio.hpp"
#include "platform/audio/sdl_audio.hpp"
#include "support/game_fixture.hpp"
#include "support/content.hpp"

using namespace bg;

namespace {

std::string audioDir() { return bgtest::contentDir() + "/audio"; }

const char* kSources = R"({"objects": [
  {"name": "Music", "components": [{"class": "AudioSource", "fields": {"clip": "music_city.wav", "volume": 0.5, "loop": true, "playOnAwake": true}}]},
  {"name": "Click", "components": [{"class": "AudioSource", "fields": {"clip": "fx_click.wav"}}]},
  {"name": "Broken", "components": [{"class": "AudioSource", "fields": {"clip": "no_such_clip.wav"}}]}]})";

class AudioTest : public bgtest::GameFixture {
protected:
  AudioTest() : device(audioDir()) { engine().addModule(&device); }
  // The device goes before the engine the base class owns: the engine must not call it after that.
  ~AudioTest() override { engine().removeModule(&device); }
  AudioSource& src(const char* path) { return *at(path).getComponent<AudioSource>(); }
  AudioDevice device;
};

TEST_F(AudioTest, VoicesFollowSourcesAndTheMasterVolume) {
  loadScene(kSources);
  const Voice* music = device.voiceOf(src("/Music"));
  ASSERT_NE(music, nullptr) << "play on awake";
  EXPECT_EQ(music->clip, "music_city.wav");
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  engine().masterVolume = 0.5f;
  src("/Music").volume = 2.0f;  // a source cannot be louder than full
  frames(1);
  EXPECT_FLOAT_EQ(device.voiceOf(src("/Music"))->volume, 0.5f);
  engine().masterVolume = 0;
  frames(1);
  EXPECT_FLOAT_EQ(device.voiceOf(src("/Music"))->volume, 0.0f) << "silent, yet still playing";
  EXPECT_TRUE(src("/Music").isPlaying());

  at("/Music").setActive(false);
  frames(1);
  EXPECT_EQ(device.voiceOf(src("/Music")), nullptr);
  EXPECT_FALSE(src("/Music").isPlaying());
}

TEST_F(AudioTest, OneShotsEndAfterTheirLengthLoopsDoNot) {
  loadScene(kSources);
  src("/Click").play();
  frames(1);
  EXPECT_TRUE(src("/Click").isPlaying());
  EXPECT_EQ(device.voices().size(), 2u);
  wait(0.1);  // the click lasts 0.05 s; the music loops
  EXPECT_FALSE(src("/Click").isPlaying());
  EXPECT_EQ(device.voiceOf(src("/Click")), nullptr);
  wait(5.0);
  EXPECT_TRUE(src("/Music").isPlaying());
}

// The voices are kept from frame to frame: a play while playing starts the clip again, and a source
// that stops or goes away is silent the next frame, the others playing on.
TEST_F(AudioTest, PlayingAgainRestartsAVoiceAndStoppedOrRemovedSourcesFallSilent) {
  loadScene(kSources);
  src("/Click").play();
  frames(1);
  wait(0.03);
  src("/Click").play();  // before the first one ended
  frames(1);
  wait(0.03);
  EXPECT_TRUE(src("/Click").isPlaying()) << "the second play runs its full length from its own start";
  wait(0.05);
  EXPECT_FALSE(src("/Click").isPlaying());
  int clicks = 0;
  for (const auto& v : device.started()) clicks += v.clip == "fx_click.wav";
  EXPECT_EQ(clicks, 2);

  src("/Click").play();
  frames(1);
  src("/Music").stop();
  frames(1);
  EXPECT_EQ(device.voiceOf(src("/Music")), nullptr);
  ASSERT_NE(device.voiceOf(src("/Click")), nullptr);
  engine().destroy(at("/Click"));
  frames(2);
  EXPECT_TRUE(device.voices().empty());
}

TEST_F(AudioTest, AClipThatCannotBeReadIsReportedOnceAndNotPlayed) {
  loadScene(kSources);
  src("/Broken").play();
  frames(1);
  src("/Broken").play();
  frames(1);
  EXPECT_FALSE(src("/Broken").isPlaying());
  int reports = 0;
  for (const auto& l : logLines()) reports += l.find("Audio clip no_such_clip.wav cannot be read") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST(WavInfo, ReadsTheGeneratedClips) {
  auto info = readWavInfo(audioDir() + "/music_ambulance.wav");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->bitsPerSample, 16);
  EXPECT_NEAR(info->seconds(), 4.0, 1e-3);
  EXPECT_FALSE(readWavInfo(audioDir() + "/missing.wav"));
  EXPECT_FALSE(readWavInfo(std::string(BUSGAME_TEST_DIR) + "/bad_scenes/not_json.json"));
}

class SdlAudioTest : public bgtest::GameFixture {};

TEST_F(SdlAudioTest, PlaysOnTheDummyDriverWithTheSameBookkeeping) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string why;
  auto dev = openSdlAudio(audioDir(), why);
  if (!dev) GTEST_SKIP() << "no SDL audio here: " << why;
  EXPECT_EQ(dev->name(), "SDL2_mixer");
  engine().addModule(dev.get());
  loadScene(kSources);
  auto& click = *at("/Click").getComponent<AudioSource>();
  click.play();
  frames(1);
  ASSERT_NE(dev->voiceOf(click), nullptr);
  ASSERT_NE(dev->voiceOf(*at("/Music").getComponent<AudioSource>()), nullptr);
  for (int i = 0; i < 200 && click.isPlaying(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frames(1);
  }
  EXPECT_FALSE(click.isPlaying()) << "the mixer finished the click";
  engine().removeModule(dev.get());
  engine().clear();
}

}  // namespace
