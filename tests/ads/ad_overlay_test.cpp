// What the window draws and the hit test avoids of the simulated network's ads: the overlay state
// is kept between changes, and must follow each one the network shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "app/backends.hpp"
#include "platform/adsim/sim_ad_network.hpp"
#include "platform/engine.hpp"
#include "platform/render.hpp"

namespace {

struct Shown {
  bool top, rect, inter;
  bool operator==(const Shown&) const = default;
};
// gtest prints both values through this operator when a comparison fails, so the message names
// each flag instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "top " << s.top << " rect " << s.rect << " interstitial " << s.inter;
}
// Copies the three flags out of the referenced state, so the value being compared cannot change
// with a later refresh.
Shown overlay() {
  const bg::AdOverlayState& s = bg::currentAdOverlay();
  return {s.topBanner, s.rectangle, s.interstitial};
}

TEST(AdOverlay, FollowsEveryChangeOfWhatTheNetworkShowsAndEndsWithItsBackend) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("bg_ad_overlay_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    bg::BackendSet set;
    set.dataDir = dir.string();
    bg::Engine engine(bg::registry());
    bg::installAdsBackend(engine, set);
    // The cast to a reference throws std::bad_cast when the installed service is not the simulated
    // one, which ends the test at once.
    auto& net = dynamic_cast<bg::SimAdNetwork&>(bg::ads());
    EXPECT_EQ(overlay(), (Shown{false, false, false}));

    auto top = net.createBanner("top", bg::AdSize::Banner(), bg::AdPosition::Top);
    EXPECT_EQ(overlay(), (Shown{true, false, false})) << "a new banner view shows itself";
    top->hide();
    EXPECT_EQ(overlay(), (Shown{false, false, false}));
    top->hide();
    EXPECT_EQ(overlay(), (Shown{false, false, false})) << "hidden twice";
    top->show();
    auto rect = net.createBanner("rect", bg::AdSize::MediumRectangle(), bg::AdPosition::BottomRight);
    EXPECT_EQ(overlay(), (Shown{true, true, false}));
    rect->destroy();
    rect->show();
    EXPECT_EQ(overlay(), (Shown{true, false, false})) << "a destroyed view does not come back";

    auto inter = net.createInterstitial("inter");
    inter->loadAd({});
    engine.frame(0.02);  // the load completes before the next frame
    engine.frame(0.02);
    ASSERT_TRUE(inter->isLoaded());
    inter->show();
    EXPECT_EQ(overlay(), (Shown{true, false, true}));
    // The close control the overlay hands out closes it, as a tap on it does.
    const bg::AdOverlayState& state = bg::currentAdOverlay();
    // Stops the test here if there is no close control, rather than calling an empty one on the
    // next line.
    ASSERT_TRUE(state.closeInterstitial);
    state.closeInterstitial();
    EXPECT_EQ(overlay(), (Shown{true, false, false}));
    engine.removeModule(engine.modules().back());
  }
  EXPECT_EQ(overlay(), (Shown{false, false, false})) << "the network is gone with its backend";
  std::filesystem::remove_all(dir);
}

TEST(AdOverlay, ASourceIsAskedAgainOnlyAfterItsCounterMoved) {
  std::atomic<std::uint64_t> version{0};
  int reads = 0;
  bool shown = false;
  // The source captures this test's locals by reference, so it has to be uninstalled before the
  // test returns; the last setAdOverlaySource(nullptr) does that.
  auto source = [&] {
    ++reads;
    bg::AdOverlayState s;
    s.topBanner = shown;
    return s;
  };
  bg::setAdOverlaySource(source, &version);
  EXPECT_FALSE(bg::currentAdOverlay().topBanner);
  // The counter is still 0, so this second call is answered from the kept state and reads stays at
  // 1.
  EXPECT_FALSE(bg::currentAdOverlay().topBanner);
  EXPECT_EQ(reads, 1);
  shown = true;
  // Moved only after the value has changed, so whoever sees the new count also reads the new
  // value.
  ++version;
  EXPECT_TRUE(bg::currentAdOverlay().topBanner);
  EXPECT_EQ(reads, 2);
  bg::dropAdOverlaySource(nullptr);
  EXPECT_TRUE(bg::currentAdOverlay().topBanner) << "only the source of that counter is dropped";
  // Without a counter the source is asked every time.
  bg::setAdOverlaySource(source);
  bg::currentAdOverlay();
  bg::currentAdOverlay();
  // Two reads from before plus one for each of the two calls above. Dropping by a counter this
  // source was not installed with neither reads nor removes it.
  EXPECT_EQ(reads, 4);
  bg::dropAdOverlaySource(&version);
  EXPECT_EQ(reads, 4);
  EXPECT_TRUE(bg::currentAdOverlay().topBanner) << "a source installed without the counter stays";
  bg::setAdOverlaySource(nullptr);
  EXPECT_FALSE(bg::currentAdOverlay().topBanner);
}

}  // namespace
