// Rewarded events raised from several threads while the loop runs. Built alone under
// ThreadSanitizer in CI, so any data race between the network's threads and the main loop shows.
#include <chrono>
#include <thread>

#include "ads_fixture.hpp"

namespace {

/// Records every "Cash" write: its value, thread and frame.
class WatchedPrefs : public bg::MemoryPrefs {
public:
  struct Write {
    int value;
    std::thread::id thread;
    long frame;
  };
  void setInt(const std::string& key, int v) override {
    if (key == keys::Cash) writes.push_back({v, std::this_thread::get_id(), bg::engine().time().frameCount()});
    MemoryPrefs::setInt(key, v);
  }
  std::vector<Write> writes;
};

class AdsStressTest : public adstest::AdsFixture {};

TEST_F(AdsStressTest, ManyRewardsFromManyThreadsArePaidOnTheMainThreadOncePerCheck) {
  WatchedPrefs store;
  bg::installPrefs(&store);
  loadScene(startupScene());
  // A check every frame, so that payments and events interleave as densely as they can.
  manager().updateFrequency = 0;

  constexpr int kThreads = 4, kEvents = 1500;
  std::atomic<int> running{kThreads};
  std::atomic<bool> go{false};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kEvents; ++i) {
        // Half through the network's thread, half straight from threads of their own, as a
        // network that calls back on any thread would.
        if (t % 2 == 0) net.raise(bg::RewardedEvent::Rewarded);
        else AdsManager::HandleRewardBasedVideoRewarded(nullptr, {});
        // Paced so that the events spread over many frames rather than landing before the first.
        if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      --running;
    });
  long loopFrames = 0;
  go = true;
  while (running > 0) {
    frames(1);
    ++loopFrames;
  }
  for (auto& p : producers) p.join();
  net.raiseAndWait(bg::RewardedEvent::Closed);  // everything raised before it has been delivered
  frames(2);
  bg::installPrefs(&prefs);

  ASSERT_GE(store.writes.size(), 2u);
  EXPECT_FALSE(AdsManager::callbackCalled);
  const auto main = std::this_thread::get_id();
  int expected = 0;
  long lastFrame = -1;
  for (const auto& w : store.writes) {
    expected += 100;
    EXPECT_EQ(w.value, expected);
    EXPECT_EQ(w.thread, main);
    EXPECT_GT(w.frame, lastFrame);  // at most one payment per check
    lastFrame = w.frame;
  }
  EXPECT_EQ(store.getInt(keys::Cash), 100 * static_cast<int>(store.writes.size()));
  EXPECT_LE(static_cast<long>(store.writes.size()), loopFrames + 3);
}

}  // namespace
