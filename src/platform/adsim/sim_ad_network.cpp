/*
 * Simulates an ad network inside the process, with time counted in ticks instead of seconds. Loads
 * and rewarded events become queued tasks that a network thread runs once their tick is reached;
 * tick advances the clock and waits for the tasks then due. queueMutex_ guards the queue, clock
 * and stop flag, while stateMutex_ guards the ad state, counters and handlers. Tasks run without
 * queueMutex_ and handlers without stateMutex_, so both may call back in. Handlers must not call
 * tick or raiseAndWait, which could leave the network thread waiting for itself.
 */
#include "platform/adsim/sim_ad_network.hpp"

#include <algorithm>

namespace bg {

// Shared by the Banner handle and the banners_ list, so dropping the handle does not take the
// banner off the screen; hide or destroy does.
struct SimAdNetwork::BannerRecord {
  std::string unit;
  AdSize size;
  AdPosition position;
  // A fresh view shows itself, as real banner views do; whoever wants it hidden hides it.
  bool visible = true;
  bool loaded = false;
  bool destroyed = false;
};

// Owned by its handle alone. show copies the unit into the network, so an ad on screen does not
// depend on this record.
struct SimAdNetwork::InterstitialRecord {
  std::string unit;
  bool loaded = false;
  bool destroyed = false;
};

class SimAdNetwork::Banner : public BannerView {
public:
  Banner(SimAdNetwork& net, std::shared_ptr<BannerRecord> rec) : net_(net), rec_(std::move(rec)) {}
  void loadAd(const AdRequest&) override {
    // Read when the load is requested, so a later change of fill_ does not affect a load already
    // queued.
    const bool fill = net_.fill_;
    std::weak_ptr<BannerRecord> weak = rec_;
    net_.post(net_.loadDelay_, [net = &net_, weak, fill] {
      std::lock_guard lk(net->stateMutex_);
      // An unfilled reload empties a loaded banner, and a result equal to the present state raises
      // no change.
      if (auto r = weak.lock(); r && !r->destroyed && r->loaded != fill) {
        r->loaded = fill;
        net->shownChanged();
      }
    }, false);
  }
  void show() override { set(true); }
  void hide() override { set(false); }
  void destroy() override {
    std::lock_guard lk(net_.stateMutex_);
    rec_->destroyed = true;
    rec_->visible = false;
    net_.shownChanged();
  }

private:
  void set(bool visible) {
    std::lock_guard lk(net_.stateMutex_);
    if (rec_->destroyed || rec_->visible == visible) return;
    rec_->visible = visible;
    net_.shownChanged();
  }
  SimAdNetwork& net_;
  std::shared_ptr<BannerRecord> rec_;
};

class SimAdNetwork::Interstitial : public InterstitialAd {
public:
  Interstitial(SimAdNetwork& net, std::string unit) : net_(net), rec_(std::make_shared<InterstitialRecord>()) {
    rec_->unit = std::move(unit);
  }
  void loadAd(const AdRequest&) override {
    const bool fill = net_.fill_;
    {
      std::lock_guard lk(net_.stateMutex_);
      // Counts requests, whether or not they end up filled.
      ++net_.interstitialLoads_;
    }
    // A handle dropped before its load completes takes nothing with it.
    std::weak_ptr<InterstitialRecord> weak = rec_;
    net_.post(net_.loadDelay_, [net = &net_, weak, fill] {
      std::lock_guard lk(net->stateMutex_);
      if (auto r = weak.lock(); r && !r->destroyed) r->loaded = fill;
    }, false);
  }
  bool isLoaded() const override {
    std::lock_guard lk(net_.stateMutex_);
    return rec_->loaded && !rec_->destroyed;
  }
  void show() override {
    std::lock_guard lk(net_.stateMutex_);
    if (!rec_->loaded || rec_->destroyed) return;
    rec_->loaded = false;  // one show per load
    net_.interstitialShowing_ = true;
    net_.showingUnit_ = rec_->unit;
    ++net_.interstitialShows_;
    net_.shownChanged();
  }
  // Leaves interstitialShowing_ alone: an ad already on screen stays until closeInterstitial.
  void destroy() override {
    std::lock_guard lk(net_.stateMutex_);
    rec_->destroyed = true;
    rec_->loaded = false;
  }

private:
  SimAdNetwork& net_;
  std::shared_ptr<InterstitialRecord> rec_;
};

// Keeps no state of its own; the loaded flag, counters and handlers live in the network because
// the video is shared.
class SimAdNetwork::Rewarded : public RewardedVideo {
public:
  explicit Rewarded(SimAdNetwork& net) : net_(net) {}
  void loadAd(const AdRequest&, const std::string&) override {
    const bool fill = net_.fill_;
    {
      std::lock_guard lk(net_.stateMutex_);
      ++net_.rewardedLoads_;
    }
    net_.post(net_.loadDelay_, [n = &net_, fill] { n->completeRewardedLoad(fill); }, false);
  }
  bool isLoaded() const override {
    std::lock_guard lk(net_.stateMutex_);
    return net_.rewardedLoaded_;
  }
  void show() override {
    {
      std::lock_guard lk(net_.stateMutex_);
      if (!net_.rewardedLoaded_) return;
      // Cleared before the events are queued, so a second show before the next load returns
      // without counting or raising anything.
      net_.rewardedLoaded_ = false;
      ++net_.rewardedShows_;
    }
    // A viewer who watches to the end; the events follow on the network thread.
    net_.post(1, [n = &net_] {
      n->emit(RewardedEvent::Opening, {});
      n->emit(RewardedEvent::Started, {});
      n->emit(RewardedEvent::Rewarded, {"", "Reward", 1});
      n->emit(RewardedEvent::Closed, {});
    }, false);
  }
  void addHandler(RewardedEvent event, RewardedHandler handler) override {
    std::lock_guard lk(net_.stateMutex_);
    // Handlers add up: one attached twice for an event is called twice.
    net_.handlers_[event].push_back(std::move(handler));
  }

private:
  SimAdNetwork& net_;
};

SimAdNetwork::SimAdNetwork() : SimAdNetwork(Options{}) {}

// A delay below 1 is raised to 1, so a load completes at the next tick at the earliest. The thread
// starts in the body, when the members it uses have been built.
SimAdNetwork::SimAdNetwork(Options options)
    : fill_(options.fill), loadDelay_(std::max(1, options.loadDelayFrames)), rewarded_(std::make_unique<Rewarded>(*this)) {
  thread_ = std::thread([this] { run(); });
}

SimAdNetwork::~SimAdNetwork() {
  {
    std::lock_guard lk(queueMutex_);
    // Set under the mutex so that run cannot miss it between testing its condition and going to
    // sleep. Tasks still queued are dropped.
    stop_ = true;
  }
  queueCv_.notify_all();
  thread_.join();
  // Waiters on tasks that never ran are released by the broken promises.
  queue_.clear();
}

void SimAdNetwork::setLoadDelayFrames(int frames) { loadDelay_ = std::max(1, frames); }

// Queues a task under the key (due tick, sequence number), so tasks due at the same tick run in
// posting order. At clock 10 a delay of 3 gives tick 13; a delay of 0 is due at once and needs no
// tick. The returned promise is null unless wantDone is set.
std::shared_ptr<std::promise<void>> SimAdNetwork::post(int delayFrames, std::function<void()> fn, bool wantDone) {
  auto done = wantDone ? std::make_shared<std::promise<void>>() : nullptr;
  {
    std::lock_guard lk(queueMutex_);
    queue_.emplace(std::make_pair(clock_ + delayFrames, nextSeq_++), Task{std::move(fn), done});
  }
  queueCv_.notify_all();
  return done;
}

void SimAdNetwork::run() {
  std::unique_lock lk(queueMutex_);
  while (true) {
    queueCv_.wait(lk, [this] { return stop_ || (!queue_.empty() && queue_.begin()->first.first <= clock_); });
    if (stop_) return;
    Task t = std::move(queue_.begin()->second);
    queue_.erase(queue_.begin());
    // Released while the task runs, so that the task can post further tasks and other threads can
    // queue theirs.
    lk.unlock();
    if (t.fn) t.fn();
    if (t.done) t.done->set_value();
    lk.lock();
  }
}

void SimAdNetwork::tick() {
  std::shared_ptr<std::promise<void>> barrier;
  {
    std::lock_guard lk(queueMutex_);
    ++clock_;
    // Nothing due: no need to wake the network thread and wait for it (most frames).
    if (queue_.empty() || queue_.begin()->first.first > clock_) return;
    // Ordered after every task posted earlier that is now due, so its completion means they ran.
    barrier = std::make_shared<std::promise<void>>();
    queue_.emplace(std::make_pair(clock_, nextSeq_++), Task{nullptr, barrier});
  }
  queueCv_.notify_all();
  // Waits with queueMutex_ released, since run needs it to reach the barrier. A task that a
  // handler posts with delay 0 during this wait sorts behind the barrier and may still be running
  // afterwards.
  barrier->get_future().wait();
}

// Raises an event on the network thread without checking that a video is loaded or playing. Loaded
// and FailedToLoad set the flag first, so a handler that asks isLoaded gets a matching answer.
void SimAdNetwork::raise(RewardedEvent event, std::string message) {
  post(0, [this, event, m = std::move(message)] {
    if (event == RewardedEvent::Loaded || event == RewardedEvent::FailedToLoad) {
      std::lock_guard lk(stateMutex_);
      rewardedLoaded_ = event == RewardedEvent::Loaded;
    }
    RewardedEventArgs args;
    args.message = m;
    if (event == RewardedEvent::Rewarded) {
      args.rewardType = "Reward";
      args.rewardAmount = 1;
    }
    emit(event, args);
  }, false);
}

void SimAdNetwork::raiseAndWait(RewardedEvent event, std::string message) {
  raise(event, std::move(message));
  // Tasks due now run in posting order, so an empty one posted next finishes after the event.
  post(0, nullptr, true)->get_future().wait();
}

void SimAdNetwork::emit(RewardedEvent event, const RewardedEventArgs& args) {
  // Calls a copy of the list outside the lock, so a handler may attach another one or query the
  // video. A handler added meanwhile gets only later events.
  std::vector<RewardedHandler> hs;
  {
    std::lock_guard lk(stateMutex_);
    auto it = handlers_.find(event);
    if (it != handlers_.end()) hs = it->second;
  }
  for (auto& h : hs) h(rewarded_.get(), args);
}

void SimAdNetwork::completeRewardedLoad(bool filled) {
  {
    std::lock_guard lk(stateMutex_);
    rewardedLoaded_ = filled;
  }
  RewardedEventArgs args;
  if (!filled) args.message = "No fill";
  emit(filled ? RewardedEvent::Loaded : RewardedEvent::FailedToLoad, args);
}

void SimAdNetwork::setMediatedNetworkConsent(bool consent) {
  std::lock_guard lk(stateMutex_);
  consent_ = consent ? 1 : 0;
}

void SimAdNetwork::start(const std::string& appId) {
  std::lock_guard lk(stateMutex_);
  started_ = true;
  appId_ = appId;
}

std::shared_ptr<BannerView> SimAdNetwork::createBanner(const std::string& adUnitId, AdSize size, AdPosition position) {
  auto rec = std::make_shared<BannerRecord>();
  rec->unit = adUnitId;
  rec->size = size;
  rec->position = position;
  {
    std::lock_guard lk(stateMutex_);
    banners_.push_back(rec);
    // A new banner counts as visible at once, so the shown ads change before any load.
    shownChanged();
  }
  return std::make_shared<Banner>(*this, rec);
}

std::shared_ptr<InterstitialAd> SimAdNetwork::createInterstitial(const std::string& adUnitId) {
  return std::make_shared<Interstitial>(*this, adUnitId);
}

RewardedVideo& SimAdNetwork::rewardedVideo() { return *rewarded_; }

std::vector<AdPlaceholder> SimAdNetwork::shownAds() const {
  std::lock_guard lk(stateMutex_);
  std::vector<AdPlaceholder> out;
  for (const auto& b : banners_)
    if (b->visible && !b->destroyed) out.push_back({AdPlaceholder::Banner, b->size, b->position, b->unit, b->loaded});
  // Comes after the banners. Its size stays zero because placeholderRect uses the whole screen for
  // an interstitial.
  if (interstitialShowing_) out.push_back({AdPlaceholder::Interstitial, {}, AdPosition::Top, showingUnit_, true});
  return out;
}

void SimAdNetwork::closeInterstitial() {
  std::lock_guard lk(stateMutex_);
  interstitialShowing_ = false;
  shownChanged();
}

// This and the following readers copy state under stateMutex_, as a load may be completing on the
// network thread; two calls in a row can see different moments.
bool SimAdNetwork::started() const {
  std::lock_guard lk(stateMutex_);
  return started_;
}
std::string SimAdNetwork::appId() const {
  std::lock_guard lk(stateMutex_);
  return appId_;
}
int SimAdNetwork::consent() const {
  std::lock_guard lk(stateMutex_);
  return consent_;
}
// A visible banner counts even while its frame is still empty.
bool SimAdNetwork::bannerVisible(AdPosition position) const {
  std::lock_guard lk(stateMutex_);
  return std::any_of(banners_.begin(), banners_.end(),
                     [&](const auto& b) { return b->position == position && b->visible && !b->destroyed; });
}
bool SimAdNetwork::interstitialShowing() const {
  std::lock_guard lk(stateMutex_);
  return interstitialShowing_;
}
int SimAdNetwork::interstitialShows() const {
  std::lock_guard lk(stateMutex_);
  return interstitialShows_;
}
int SimAdNetwork::rewardedShows() const {
  std::lock_guard lk(stateMutex_);
  return rewardedShows_;
}
// Includes destroyed banners, since destroy only marks their record.
int SimAdNetwork::bannersCreated() const {
  std::lock_guard lk(stateMutex_);
  return static_cast<int>(banners_.size());
}
int SimAdNetwork::interstitialLoads() const {
  std::lock_guard lk(stateMutex_);
  return interstitialLoads_;
}
int SimAdNetwork::rewardedLoads() const {
  std::lock_guard lk(stateMutex_);
  return rewardedLoads_;
}
// Sums over all events, so one function attached to two events counts as two.
int SimAdNetwork::rewardedHandlers() const {
  std::lock_guard lk(stateMutex_);
  int n = 0;
  for (const auto& [e, hs] : handlers_) n += static_cast<int>(hs.size());
  return n;
}

}  // namespace bg
