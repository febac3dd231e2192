/*
 * Plays the planned levels from the first scene on and ends with a summary and an exit code.
 * runAutoplay alternates beforeFrame, one engine frame and afterFrame until beforeFrame returns
 * false. beforeFrame picks the action by scene: an ad to close, a menu, a level played through a
 * LevelDriver, or the first-run prompt. finishLevel records each outcome, while giveUp ends the
 * run early. For the length of the run a timer stands in for the physics module, so the summary
 * can tell physics from the rest of a frame.
 */
#include "app/autopilot.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/prefs.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"
#include "platform/vehicle.hpp"
#include "state/pref_keys.hpp"


#include "app/autopilot_internal.hpp"

namespace bg {

using namespace autopilot;

namespace {


// Sits in place of the physics module and measures the time spent in its step.
class StepTimer : public EngineModule {
public:
  explicit StepTimer(EngineModule& inner) : inner_(inner) {}
  // Each hook is handed on unchanged; a hook of EngineModule not forwarded here would be lost to
  // the physics module during the run.
  void beginFrame(Engine& e) override { inner_.beginFrame(e); }
  void physicsStep(Engine& e, float dt) override {
    const auto t0 = std::chrono::steady_clock::now();
    inner_.physicsStep(e, dt);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  void deliverContacts(Engine& e) override { inner_.deliverContacts(e); }
  void uiEvents(Engine& e) override { inner_.uiEvents(e); }
  void render(Engine& e) override { inner_.render(e); }
  void endFrame(Engine& e) override { inner_.endFrame(e); }
  void sceneUnloading(Engine& e) override { inner_.sceneUnloading(e); }
  void sceneLoaded(Engine& e) override { inner_.sceneLoaded(e); }
  EngineModule& inner() { return inner_; }
  // Grows over the whole run; the time within one frame is the difference of two readings.
  double seconds = 0;

private:
  // Not owned; TimedPhysics puts it back before the timer is destroyed.
  EngineModule& inner_;
};

// Puts the step timer in the physics module's place for the run, in the same frame order.
class TimedPhysics {
public:
  explicit TimedPhysics(Engine& engine) : engine_(engine) {
    // If there is no world, or it is not an engine module, nothing is replaced and seconds() stays
    // 0.
    auto* physics = dynamic_cast<EngineModule*>(Physics::world());
    if (!physics) return;
    timer_ = std::make_unique<StepTimer>(*physics);
    swap(physics, timer_.get());
  }
  ~TimedPhysics() {
    // The destructor body runs before timer_ is freed, so the engine is not left with a pointer to
    // a dead timer.
    if (timer_) swap(timer_.get(), &timer_->inner());
  }
  TimedPhysics(const TimedPhysics&) = delete;
  TimedPhysics& operator=(const TimedPhysics&) = delete;
  double seconds() const { return timer_ ? timer_->seconds : 0.0; }

private:
  void swap(EngineModule* from, EngineModule* to) {
    // The list is taken before the removals change it. All modules are then added again in the old
    // order, so the replacement gets the same place: A, B, C with B replaced by T becomes A, T, C.
    const auto modules = engine_.modules();
    for (auto* m : modules) engine_.removeModule(m);
    for (auto* m : modules) engine_.addModule(m == from ? to : m);
  }
  Engine& engine_;
  std::unique_ptr<StepTimer> timer_;
};

// Formats with one decimal, 12.34 as 12.3, in a stream of its own so that std::fixed does not
// stick to the output stream.
std::string fixed1(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(1) << v;
  return s.str();
}

}  // namespace

// ----- Autopilot -----------------------------------------------------------------------------

Autopilot::Autopilot(Engine& engine, AutoplayPlan plan, std::ostream& out) : engine_(engine), plan_(plan), out_(out) {
  if (plan_.all)
    for (int l = 0; l < gameTable().levelCount(); ++l) queue_.push_back(l);
  else
    queue_.push_back(plan_.level);
  // The scene already loaded counts as seen, so the first beforeFrame does not take it for a
  // change.
  generation_ = engine_.sceneGeneration();
}


// Records and prints the outcome of the level in play. Without a driver the figures fall back to
// 0, and the gates to -1, which leaves them out of the line.
void Autopilot::finishLevel(bool completed, const std::string& note) {
  LevelResult r;
  r.level = playing_;
  r.firstRun = firstRun_;
  r.completed = completed;
  r.gameSeconds = driver_ ? driver_->elapsed(engine_) : 0.0;
  r.coins = prefs().getInt(keys::ScoreAmount);
  r.checkpoints = driver_ ? driver_->checkpointsPassed() : 0;
  r.metres = driver_ ? driver_->distance() : 0.0;
  r.corners = driver_ ? driver_->corners() : 0;
  r.gates = driver_ ? driver_->routeGates() : -1;
  r.note = note;
  results_.push_back(r);
  out_ << "autoplay: level " << r.level << (r.firstRun ? " (first run)" : "") << (completed ? " completed" : " NOT completed");
  if (!completed) out_ << " (" << note << ")";
  out_ << ", route " << static_cast<long>(r.metres + 0.5) << " m, " << r.corners << " corners, game time "
       << fixed1(r.gameSeconds) << " s, coins " << r.coins << ", checkpoints " << r.checkpoints;
  if (r.gates >= 0) out_ << " of " << r.gates;
  if (driver_ && driver_->manoeuvres()) out_ << ", backed up " << driver_->manoeuvres() << "x";
  if (restarts_) out_ << ", restarts " << restarts_;
  out_ << std::endl;
  // With the driver gone, a later giveUp adds no second result for this level, and beforeFrame can
  // end the run at a menu once the queue is empty.
  driver_.reset();
  restarts_ = 0;
}

void Autopilot::gameplay() {
  const std::string scene = engine_.activeSceneName();
  // The old scene may run on for some frames after leave(); going on here would start a new driver
  // for a level already recorded.
  if (leaving_) {
    waitingFor_ = "the menu after leaving " + scene;
    if (engine_.time().unscaledTime() - leavingSince_ > 15.0) giveUp("still in " + scene + " 15 s after leaving it");
    return;
  }
  if (!driver_) {
    // Without a level chosen before, GamePlayScene01 is taken as the first-run level; any other
    // scene stays at -1, for which the driver accepts every finish.
    if (playing_ < 0) playing_ = scene == "GamePlayScene01" ? firstRunLevel() : -1;
    driver_ = std::make_unique<LevelDriver>(playing_ >= 0 ? gameTable().modeIndexOfLevel(playing_) : -1);
  }
  // Asked for one level only: the first-run level is left with the back key.
  if (firstRun_ && !plan_.all) {
    out_ << "autoplay: first-run level " << firstRunLevel() << " left with the back key" << std::endl;
    driver_.reset();
    engine_.input().queueKeyTap("Escape");
    leave();
    lastActionAt_ = engine_.time().unscaledTime();
    return;
  }
  driver_->step(engine_);
  lastActionAt_ = engine_.time().unscaledTime();
  if (!driver_->blocked().empty()) {
    giveUp(driver_->blocked());
    return;
  }
  if (driver_->completed()) {
    // Recorded before the way out is tried, so a missing Next button does not change the result.
    finishLevel(true, "");
    if (tapPath("/HUD/CompletePanel/Next") != Tap::Tapped) {
      out_ << "autoplay: /HUD/CompletePanel/Next is not there; leaving with the back key" << std::endl;
      engine_.input().queueKeyTap("Escape");
    }
    leave();
    return;
  }
  if (driver_->failed()) {
    // Allows three restarts, so a fourth failure is final and noted as "failed 4 times". The
    // driver is kept across a restart, and its elapsed time goes on counting toward the limit.
    if (restarts_ < 3 && tapPath("/HUD/FailPanel/Restart") == Tap::Tapped) {
      ++restarts_;
      out_ << "autoplay: level " << playing_ << " failed (" << driver_->status() << "); restarting" << std::endl;
      leave();
      return;
    }
    finishLevel(false, "failed " + std::to_string(restarts_ + 1) + " times");
    engine_.input().queueKeyTap("Escape");
    leave();
    return;
  }
  // The panels tapped above lie under /HUD, so a scene without it gets 20 s of game time instead
  // of the full limit.
  const double limit = look_.path(engine_, "/HUD") ? levelLimitSeconds : 20.0;
  if (driver_->elapsed(engine_) > limit) {
    finishLevel(false, "gave up after " + fixed1(limit) + " s: " + driver_->status());
    engine_.input().queueKeyTap("Escape");
    leave();
  }
}

// Only marks and times the departure; the caller sends the tap or the key. A new scene generation
// clears the mark, and gameplay gives up after 15 s without one.
void Autopilot::leave() {
  leaving_ = true;
  leavingSince_ = engine_.time().unscaledTime();
}

void Autopilot::giveUp(const std::string& why) {
  out_ << "autoplay: stopped in " << engine_.activeSceneName() << ": " << why << std::endl;
  if (driver_) finishLevel(false, "stopped: " + why);
  // Queued levels get a result too, so they count in the total: 3 completed, 1 stopped and 16
  // queued are reported as 3 of 20.
  for (int level : queue_) {
    LevelResult r;
    r.level = level;
    r.note = "not played";
    results_.push_back(r);
    out_ << "autoplay: level " << level << " NOT completed (not played)" << std::endl;
  }
  queue_.clear();
  gaveUp_ = true;
  done_ = true;
}


bool Autopilot::beforeFrame() {
  if (done_) return false;
  const std::string scene = engine_.activeSceneName();
  const double now = engine_.time().unscaledTime();
  // Compared by generation and not by name, since a restart loads a scene of the same name.
  if (engine_.sceneGeneration() != generation_) {
    generation_ = engine_.sceneGeneration();
    lastActionAt_ = now;
    sameTaps_ = 0;
    waitingFor_.clear();
    // finishLevel drops the driver, so one still present after leaving means that the level goes
    // on.
    if (leaving_ && isGameplayScene(scene) && driver_) driver_->restarted();  // a restart
    leaving_ = false;
  }
  // Comes first, because a full-screen ad would take the clicks meant for the controls beneath it.
  if (closeFullScreenAd()) {
    waitingFor_ = "the full-screen ad to close";
  } else if (isMenuScene(scene)) {
    if (queue_.empty() && !driver_) {
      done_ = true;
      return false;
    }
    menu();
  } else if (isGameplayScene(scene)) {
    gameplay();
  } else if (Object* prompt = engine_.findPath("/FirstRunPrompt/StartFirstLevel"); active(prompt)) {
    if (tapPath(prompt->path()) == Tap::Tapped) {
      playing_ = firstRunLevel();
      firstRun_ = true;
    }
  } else {
    waitingFor_ = "the scene after " + scene;
  }
  if (done_) return false;
  // gameplay renews lastActionAt_ whenever the driver steps, so this catches a stuck menu or an
  // unknown scene; a slow level has its own limit in game time.
  if (now - lastActionAt_ > idleLimitSeconds) {
    giveUp("nothing to do for " + fixed1(idleLimitSeconds) + " s; waiting for " +
           (waitingFor_.empty() ? std::string("a control to show") : waitingFor_));
    return false;
  }
  return true;
}

void Autopilot::afterFrame(double frameWall, double pilotWall, double physicsWall, const std::string& sceneBefore) {
  const std::string scene = engine_.activeSceneName();
  // Play frames only: a frame that loads a scene (restart, next, back) is a load, measured apart.
  const bool loadFrame = engine_.sceneGeneration() != frameGeneration_;
  frameGeneration_ = engine_.sceneGeneration();
  // The name has to match exactly, so frames of GamePlayScene01 are not measured.
  if (sceneBefore == "GamePlayScene" && !loadFrame) {
    figures_.gameplayGameSeconds += engine_.time().deltaTime();
    figures_.gameplayWallSeconds += frameWall + pilotWall;
    figures_.physicsWallSeconds += physicsWall;
    figures_.frameWallSeconds += frameWall;
  }
  // True once for each load of the scene, in the frame that ends with it active; only the longest
  // such frame is kept.
  if (scene == "GamePlayScene" && engine_.sceneGeneration() != loadedGeneration_) {
    loadedGeneration_ = engine_.sceneGeneration();
    figures_.loadWallSecondsMax = std::max(figures_.loadWallSecondsMax, frameWall);
    ++figures_.loads;
  }
}

int Autopilot::exitCode() const {
  // A run without any result counts as failed, so playing nothing cannot pass for success.
  if (gaveUp_ || results_.empty()) return 1;
  for (const auto& r : results_)
    if (!r.completed) return 1;
  return 0;
}

void Autopilot::printSummary() {
  figures_.peakMemoryKb = peakMemoryKb();
  int completed = 0;
  for (const auto& r : results_) completed += r.completed ? 1 : 0;
  out_ << "autoplay: " << completed << " of " << results_.size() << " levels completed" << std::endl;
  const auto& f = figures_;
  // Skipped when no play frame was measured, which also keeps the speed below from dividing by
  // zero. 1200 s of game time in 4 s of real time prints as 300.
  if (f.gameplayWallSeconds > 0) {
    const double rest = f.frameWallSeconds - f.physicsWallSeconds;
    out_ << "autoplay: GamePlayScene ran " << fixed1(f.gameplayGameSeconds) << " s of game time in "
         << std::setprecision(3) << f.gameplayWallSeconds << " s ("
         << static_cast<long>(f.gameplayGameSeconds / f.gameplayWallSeconds)
         << " game s per s, the autopilot included); in the frames: physics step " << std::setprecision(3)
         << f.physicsWallSeconds << " s, the rest " << rest << " s ("
         << static_cast<int>(100.0 * rest / std::max(1e-9, f.frameWallSeconds)) << "% of the frame)" << std::endl;
    out_ << "autoplay: GamePlayScene load frame " << fixed1(f.loadWallSecondsMax * 1000.0) << " ms (longest of "
         << f.loads << ")" << std::endl;
  }
  out_ << "autoplay: peak memory " << f.peakMemoryKb / 1024 << " MB" << std::endl;
}

long peakMemoryKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The label is six characters long; atol skips the blanks after it and stops at the unit, so
  // "VmHWM:   20480 kB" gives 20480. If the file cannot be opened, the loop does not run and the
  // result is 0.
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

int runAutoplay(Engine& engine, const std::string& planText, std::ostream& out, AutoplayFigures* figures) {
  const auto plan = AutoplayPlan::parse(planText);
  if (!plan) {
    out << "busgame: --autoplay takes a level 0-" << gameTable().levelCount() - 1 << " or all, not '" << planText << "'"
        << std::endl;
    return 2;
  }
  if (!engine.loadSceneNow(engine.scenes().nameAt(0))) return 1;
  Autopilot pilot(engine, *plan, out);
  // Lives until this function returns or throws; its destructor then puts the physics module back.
  TimedPhysics timed(engine);
  // One physics step per frame keeps the run the same on every machine.
  const double dt = engine.time().fixedDeltaTime;
  using Clock = std::chrono::steady_clock;
  while (true) {
    const auto t0 = Clock::now();
    if (!pilot.beforeFrame()) break;
    // Read just before the frame, which may change the scene; afterFrame needs the name the frame
    // began with.
    const std::string before = engine.activeSceneName();
    const double physicsBefore = timed.seconds();
    const auto t1 = Clock::now();
    engine.frame(dt);
    const auto t2 = Clock::now();
    pilot.afterFrame(std::chrono::duration<double>(t2 - t1).count(), std::chrono::duration<double>(t1 - t0).count(),
                     timed.seconds() - physicsBefore, before);
  }
  Log::get().flush();
  pilot.printSummary();
  if (figures) *figures = pilot.figures();
  return pilot.exitCode();
}

}  // namespace bg

