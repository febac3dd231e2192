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

namespace bg {

namespace {

constexpr float kPi = 3.14159265f;
float radians(float deg) { return deg * kPi / 180.0f; }

const char* const kModeKey[] = {"tm", "bm", "am", "pm"};
const char* const kModeButton[] = {"Mode_tm", "Mode_bm", "Mode_am", "Mode_pm"};
const char* const kLevelPanel[] = {"Levelselectionpanel", "Levelselectionpanelschoolbus", "ambuLevels",
                                   "LevelSelectionPanelPassengerMode"};
constexpr int kFirstRunLevel = 15;

bool isGameplayScene(const std::string& name) { return name == "GamePlayScene" || name == "GamePlayScene01"; }
bool isMenuScene(const std::string& name) { return name == "newmain" || name == "MainMenu"; }

float groundDistance(const Vec3& a, const Vec3& b) {
  const Vec3 d(b.x - a.x, 0, b.z - a.z);
  return std::sqrt(d.x * d.x + d.z * d.z);
}

bool active(const Object* o) { return o && o->activeInHierarchy(); }

// The controller a player holds: the right trigger drives, the left one brakes, the left stick
// steers; each pushed just far enough that the input map reads the wanted value past its dead zone.
void holdPad(Input& in, float drive, float steer) {
  in.queuePadAxis("triggerright", drive > 0 ? beyondDeadZone(drive, kTriggerDeadZone) : 0.0f);
  in.queuePadAxis("triggerleft", drive < 0 ? beyondDeadZone(-drive, kTriggerDeadZone) : 0.0f);
  in.queuePadAxis("leftx", beyondDeadZone(steer, kStickDeadZone));
}

}  // namespace

bool clickOn(Engine& engine, const Object& o, std::string& takenBy) {
  float x = 0, y = 0;
  if (!uiCentre(o, x, y)) {
    takenBy = "nothing (" + o.path() + " has no control rectangle)";
    return false;
  }
  const PressTarget t = uiPressTarget(engine, x, y);
  if (!reachesObject(t, o)) {
    takenBy = t.describe();
    return false;
  }
  queueClick(engine.input(), x, y);
  return true;
}

// The first active object of each tag the driver follows, found in one walk of the scene in the
// order the engine's find-by-tag uses (a walk per tag and frame costs more than the physics).
struct Marks {
  Object* checkpoint = nullptr;
  Object* stop = nullptr;
  Object* finish[3] = {nullptr, nullptr, nullptr};  // "Finish", "Finish2", "Finish3"
};

namespace {

// What a player sees to aim at: the first active object of each tag, as the game itself finds them.
Marks scanMarks(const Engine& engine) {
  Marks m;
  m.checkpoint = engine.findWithTag("CheckPoint");
  m.stop = engine.findWithTag("stop");
  m.finish[0] = engine.findWithTag("Finish");
  m.finish[1] = engine.findWithTag("Finish2");
  m.finish[2] = engine.findWithTag("Finish3");
  return m;
}

// Sits in place of the physics module and measures the time spent in its step.
class StepTimer : public EngineModule {
public:
  explicit StepTimer(EngineModule& inner) : inner_(inner) {}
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
  double seconds = 0;

private:
  EngineModule& inner_;
};

// Puts the step timer in the physics module's place for the run, in the same frame order.
class TimedPhysics {
public:
  explicit TimedPhysics(Engine& engine) : engine_(engine) {
    auto* physics = dynamic_cast<EngineModule*>(Physics::world());
    if (!physics) return;
    timer_ = std::make_unique<StepTimer>(*physics);
    swap(physics, timer_.get());
  }
  ~TimedPhysics() {
    if (timer_) swap(timer_.get(), &timer_->inner());
  }
  TimedPhysics(const TimedPhysics&) = delete;
  TimedPhysics& operator=(const TimedPhysics&) = delete;
  double seconds() const { return timer_ ? timer_->seconds : 0.0; }

private:
  void swap(EngineModule* from, EngineModule* to) {
    const auto modules = engine_.modules();
    for (auto* m : modules) engine_.removeModule(m);
    for (auto* m : modules) engine_.addModule(m == from ? to : m);
  }
  Engine& engine_;
  std::unique_ptr<StepTimer> timer_;
};

std::string fixed1(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(1) << v;
  return s.str();
}

}  // namespace

// ----- Plan ----------------------------------------------------------------------------------

std::optional<AutoplayPlan> AutoplayPlan::parse(const std::string& text) {
  AutoplayPlan plan;
  if (text == "all") {
    plan.all = true;
    return plan;
  }
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  plan.level = std::stoi(text);
  if (plan.level > 19) return std::nullopt;
  return plan;
}

// ----- Pursuit -------------------------------------------------------------------------------

float headingError(const Vec3& position, const Vec3& forward, const Vec3& target) {
  const Vec3 d(target.x - position.x, 0, target.z - position.z);
  Vec3 f(forward.x, 0, forward.z);
  const float fl = std::sqrt(f.x * f.x + f.z * f.z);
  if (fl < 1e-6f || (std::fabs(d.x) < 1e-6f && std::fabs(d.z) < 1e-6f)) return 0.0f;
  f /= fl;
  // Right of a bus facing +z is +x: up × forward.
  const Vec3 right(f.z, 0, -f.x);
  return std::atan2(d.x * right.x + d.z * right.z, d.x * f.x + d.z * f.z);
}

DriveCommand pursue(const Vec3& position, const Vec3& forward, float speedKmh, const Vec3& target,
                    const PursuitTuning& t) {
  const float err = headingError(position, forward, target);
  const float off = std::fabs(err);
  DriveCommand c;
  c.steer = std::clamp(err / radians(t.fullLockDegrees), -1.0f, 1.0f);
  // Slow down while the nose points away from the target, and when the target comes close.
  const float turnSpan = radians(60.0f);
  float wanted = off >= turnSpan ? t.turnKmh : t.cruiseKmh - (t.cruiseKmh - t.turnKmh) * off / turnSpan;
  wanted = std::min(wanted, t.arriveKmh + groundDistance(position, target) * t.kmhPerMetre);
  const float gap = wanted - speedKmh;
  if (gap > 0.0f) c.drive = std::clamp(0.2f + 0.15f * gap, 0.0f, 1.0f);
  else if (gap < -4.0f) c.drive = std::clamp(0.1f * gap, -1.0f, -0.2f);
  else c.drive = 0.0f;  // coast: the vehicle's gentle brake holds the speed down
  return c;
}

// ----- Level driver --------------------------------------------------------------------------

LevelDriver::LevelDriver(int mode, PursuitTuning tuning) : mode_(mode), tuning_(tuning) {}

double LevelDriver::elapsed(Engine& engine) const {
  return started_ ? engine.time().time() - *started_ : 0.0;
}

void LevelDriver::restarted() {
  completed_ = failed_ = false;
  skipTapped_ = tapToPlayTapped_ = startPressed_ = finishReached_ = false;
  shownCheckpoint_.reset();
  goal_.reset();
  lastTaps_.clear();
  reverseUntil_ = -1;
  slowSince_ = -1;
}

bool LevelDriver::tap(Engine& engine, const std::string& path, double cooldown) {
  Object* o = engine.findPath(path);
  if (!active(o)) return false;
  const double now = engine.time().unscaledTime();
  auto press = [&] {
    std::string takenBy;
    if (clickOn(engine, *o, takenBy)) return true;
    if (blocked_.empty()) blocked_ = "a click on " + path + " would reach " + takenBy;
    return false;
  };
  for (auto& [p, at] : lastTaps_)
    if (p == path) {
      if (now - at < cooldown) return false;
      at = now;
      return press();
    }
  lastTaps_.push_back({path, now});
  return press();
}

Object* LevelDriver::bus(Engine& engine) const {
  // The bus is what the game calls the bus: the first active object tagged "Player" in hierarchy
  // order (a parked default bus comes later). Taken from the enabled vehicle controllers, without a
  // walk of the whole scene: the one earliest in hierarchy order (root, then child indices) wins.
  auto order = [&](Object& o) {
    std::vector<std::size_t> key;
    Object* r = &o;
    for (; r->parent(); r = r->parent()) {
      const auto& kids = r->parent()->children();
      std::size_t k = 0;
      while (k < kids.size() && kids[k].get() != r) ++k;
      key.push_back(k);
    }
    const auto& roots = engine.roots();
    std::size_t i = 0;
    while (i < roots.size() && roots[i].get() != r) ++i;
    key.push_back(i);
    std::reverse(key.begin(), key.end());
    return key;
  };
  Object* best = nullptr;
  std::vector<std::size_t> bestKey;
  Object* fallback = nullptr;
  for (auto* vc : VehicleController::live().items()) {
    if (!vc->isActiveAndEnabled()) continue;
    Object& o = vc->object();
    if (o.tag != "Player") {
      if (!fallback) fallback = &o;
      continue;
    }
    auto key = order(o);
    if (!best || key < bestKey) {
      best = &o;
      bestKey = std::move(key);
    }
  }
  return best ? best : fallback;
}

Object* LevelDriver::target(const Marks& marks, Object& bus, std::string& what) const {
  Object* checkpoint = marks.checkpoint;
  Object* stop = marks.stop;
  Object* finish = nullptr;
  if (mode_ >= 0) {
    finish = marks.finish[mode_ == 2 ? 1 : mode_ == 3 ? 2 : 0];
  } else {
    for (Object* f : marks.finish)
      if (!finish) finish = f;
  }
  // A stop just ahead and nearer than the shown checkpoint is on the way: take it first.
  if (stop && checkpoint) {
    const Vec3 p = bus.position();
    if (groundDistance(p, stop->position()) < groundDistance(p, checkpoint->position()) &&
        std::fabs(headingError(p, bus.forward(), stop->position())) < radians(45.0f)) {
      what = "stop " + stop->path();
      return stop;
    }
  }
  if (checkpoint) {
    what = "checkpoint " + checkpoint->path();
    return checkpoint;
  }
  if (stop) {
    what = "stop " + stop->path();
    return stop;
  }
  if (finish) {
    what = "finish " + finish->path();
    return finish;
  }
  return nullptr;
}

void LevelDriver::countCheckpoints(Object* shown) {
  if (auto last = shownCheckpoint_.lock(); last && last.get() != shown && !last->activeInHierarchy()) ++checkpoints_;
  shownCheckpoint_ = shown ? shown->weak_from_this() : std::weak_ptr<Object>();
}

void LevelDriver::step(Engine& engine) {
  Input& in = engine.input();
  const double now = engine.time().time();
  if (!started_) started_ = now;
  auto release = [&] {
    holdPad(in, 0.0f, 0.0f);
  };
  if (!engine.findPath("/HUD")) {
    status_ = "waiting for /HUD in " + engine.activeSceneName();
    release();
    return;
  }
  if (active(engine.findPath("/HUD/CompletePanel"))) {
    completed_ = true;
    status_ = "level complete";
    release();
    return;
  }
  if (active(engine.findPath("/HUD/FailPanel"))) {
    failed_ = true;
    status_ = "level failed";
    release();
    return;
  }
  const Marks marks = scanMarks(engine);
  countCheckpoints(marks.checkpoint);

  // The intro: skip it where the game offers that, else wait; then close the guide panel.
  if (!skipTapped_ && tap(engine, "/HUD/Skip", 1.0)) skipTapped_ = true;
  tap(engine, "/HUD/GuidePanel1/Close", 1.0);
  if (!tapToPlayTapped_ && tap(engine, "/HUD/TapToPlay", 1.0)) tapToPlayTapped_ = true;

  Object* b = bus(engine);
  if (!b) {
    status_ = "waiting for an active bus tagged \"Player\" with a VehicleController";
    release();
    return;
  }
  auto* vc = b->getComponent<VehicleController>();
  auto* body = b->getComponent<Rigidbody>();
  JoystickDrive* joystick = vc->findJoystick();
  const bool driveOn = joystick && joystick->isActiveAndEnabled();
  const bool frozen = body && body->isKinematic();

  // Start releases the bus: at the beginning and again after boarding, when the drive is back.
  Object* start = engine.findPath("/HUD/Controls/Start");
  if (active(start) && driveOn && (!startPressed_ || frozen)) {
    if (tap(engine, "/HUD/Controls/Start", 1.0)) startPressed_ = true;
  }
  if (!startPressed_) {
    status_ = active(start) ? "pressing start" : "waiting for the intro to end and /HUD/Controls/Start to show";
    release();
    return;
  }
  if (frozen || !driveOn) {
    status_ = !driveOn ? "halted (drive off), waiting" : "halted (bus kinematic), waiting";
    // A halt next to the finish is the finish itself: keep the bus there from now on.
    if (auto g = goal_.lock(); g && (g->tag.rfind("Finish", 0) == 0) && groundDistance(b->position(), g->position()) < 20.0f)
      finishReached_ = true;
    release();
    lastProgress_ = now;
    slowSince_ = -1;
    reverseUntil_ = -1;
    return;
  }
  if (finishReached_) {
    status_ = "at the finish, waiting for the complete panel";
    holdPad(in, vc->speedKmh() > 1.0f ? -1.0f : 0.0f, 0.0f);
    return;
  }
  std::string what;
  Object* goal = target(marks, *b, what);
  if (!goal) {
    status_ = "no checkpoint, stop or finish to drive to";
    release();
    return;
  }
  status_ = "driving to " + what;
  drive(engine, *b, *goal, vc->speedKmh());
}

void LevelDriver::drive(Engine& engine, Object& bus, Object& goal, float speedKmh) {
  Input& in = engine.input();
  const double now = engine.time().time();
  const Vec3 p = bus.position(), target = goal.position();
  const float distance = groundDistance(p, target);
  if (goal_.lock().get() != &goal) {
    goal_ = goal.weak_from_this();
    bestDistance_ = distance;
    lastProgress_ = now;
  }
  if (distance < bestDistance_ - 1.0f) {
    bestDistance_ = distance;
    lastProgress_ = now;
  }
  const float err = headingError(p, bus.forward(), target);
  // The radius of the arc that would reach the target from here; below the bus's turning
  // radius only backing up brings the target within reach.
  const float arc = std::fabs(std::sin(err)) > 1e-3f ? distance / (2.0f * std::fabs(std::sin(err))) : 1e9f;
  const bool reachable = std::fabs(err) < radians(90.0f) && arc > tuning_.turnRadius;
  if (now < reverseUntil_ && reverseToReach_ && arc > 1.4f * tuning_.turnRadius && std::fabs(err) < radians(60.0f))
    reverseUntil_ = now;
  if (now < reverseUntil_) {
    status_ += ", backing up";
    holdPad(in, -0.7f, reverseSteer_);
    // Blocked behind as well: try forward again.
    if (std::fabs(speedKmh) < 1.0f) {
      if (reverseStalled_ < 0) reverseStalled_ = now;
      else if (now - reverseStalled_ > 1.5) reverseUntil_ = now;
    } else {
      reverseStalled_ = -1;
    }
    return;
  }
  const DriveCommand c = pursue(p, bus.forward(), speedKmh, target, tuning_);
  if (c.drive > 0.3f && std::fabs(speedKmh) < 1.5f) {
    if (slowSince_ < 0) slowSince_ = now;
  } else {
    slowSince_ = -1;
  }
  const bool pushingInVain = slowSince_ >= 0 && now - slowSince_ > 2.5;
  const bool circling = now - lastProgress_ > 8.0;
  const bool outOfReach = !reachable && distance < 4.0f * tuning_.turnRadius;
  if (pushingInVain || circling || outOfReach) {
    // Backing up with the wheels turned away from the target swings the nose toward it.
    reverseSteer_ = err > 0 ? -1.0f : 1.0f;
    reverseToReach_ = outOfReach && !pushingInVain;
    reverseUntil_ = now + (reverseToReach_ ? 8.0 : 3.0);
    reverseStalled_ = -1;
    slowSince_ = -1;
    lastProgress_ = now + 3.0;
    bestDistance_ = distance;
    ++manoeuvres_;
    holdPad(in, -0.7f, reverseSteer_);
    return;
  }
  holdPad(in, c.drive, c.steer);
}

// ----- Autopilot -----------------------------------------------------------------------------

Autopilot::Autopilot(Engine& engine, AutoplayPlan plan, std::ostream& out) : engine_(engine), plan_(plan), out_(out) {
  if (plan_.all)
    for (int l = 0; l < 20; ++l) queue_.push_back(l);
  else
    queue_.push_back(plan_.level);
  generation_ = engine_.sceneGeneration();
}

Autopilot::Tap Autopilot::tapPath(const std::string& path) {
  Object* o = engine_.findPath(path);
  if (!active(o)) return Tap::Absent;
  auto* button = o->getComponent<Button>();
  if (!button || !button->isActiveAndEnabled() || !button->interactable) {
    waitingFor_ = path + " to be a Button that takes taps";
    return Tap::Shown;  // a player could not press it: the idle limit reports it
  }
  const double now = engine_.time().unscaledTime();
  // One tap, then a moment for the controls to change, as a player would look first.
  if (now - lastTapAt_ < 0.25) return Tap::Shown;
  sameTaps_ = path == lastTapped_ ? sameTaps_ + 1 : 1;
  if (sameTaps_ > 20) {
    giveUp("tapping " + path + " 20 times changed nothing");
    return Tap::Shown;
  }
  std::string takenBy;
  if (!clickOn(engine_, *o, takenBy)) {
    giveUp("a click on " + path + " would reach " + takenBy);
    return Tap::Shown;
  }
  lastTapAt_ = now;
  lastActionAt_ = now;
  lastTapped_ = path;
  return Tap::Tapped;
}

Object* Autopilot::menuObject(const std::string& rest) {
  // The festive look has its own canvas with the same panels.
  for (const char* canvas : {"/Canvas/", "/CanvasFestive/"})
    if (Object* o = engine_.findPath(canvas + rest); active(o)) return o;
  return nullptr;
}

void Autopilot::menu() {
  if (queue_.empty()) {
    done_ = true;
    return;
  }
  const int level = queue_.front();
  const int mode = level / 5;
  // False when the control is not there; true when it is (tapped now or in a moment).
  auto tapMenu = [&](const std::string& rest) {
    Object* o = menuObject(rest);
    return o && tapPath(o->path()) != Tap::Absent;
  };
  // Act on the deepest panel that is open: the menu may open a garage or a level selection by
  // itself after a finished level.
  if (menuObject(kLevelPanel[mode])) {
    const std::string button = std::string(kLevelPanel[mode]) + "/Level" + std::to_string(level % 5 + 1);
    Object* o = menuObject(button);
    const Tap t = o ? tapPath(o->path()) : Tap::Absent;
    if (t == Tap::Tapped) {
      queue_.erase(queue_.begin());
      playing_ = level;
      firstRun_ = false;
    } else if (t == Tap::Absent) {
      waitingFor_ = "level button " + button;
    }
    return;
  }
  for (int m = 0; m < 4; ++m)
    if (m != mode && menuObject(kLevelPanel[m])) {
      if (!tapMenu(std::string(kLevelPanel[m]) + "/Back")) waitingFor_ = std::string(kLevelPanel[m]) + "/Back";
      return;
    }
  const std::string garage = std::string(kModeKey[mode]) + "GaragePanel";
  if (menuObject(garage)) {
    if (!tapMenu(garage + "/NextMode")) waitingFor_ = garage + "/NextMode";
    return;
  }
  for (int m = 0; m < 4; ++m) {
    const std::string other = std::string(kModeKey[m]) + "GaragePanel";
    if (m != mode && menuObject(other)) {
      if (!tapMenu(other + "/Back")) waitingFor_ = other + "/Back";
      return;
    }
  }
  if (menuObject("geragePanel")) {
    if (!tapMenu("geragePanel/Back")) waitingFor_ = "geragePanel/Back";
    return;
  }
  if (menuObject("ModePanel")) {
    if (!tapMenu(std::string("ModePanel/") + kModeButton[mode])) waitingFor_ = std::string("ModePanel/") + kModeButton[mode];
    return;
  }
  if (menuObject("Mainmenupanel")) {
    if (!tapMenu("Mainmenupanel/Play")) waitingFor_ = "Mainmenupanel/Play";
    return;
  }
  waitingFor_ = "an open menu panel (/Canvas/Mainmenupanel, ModePanel, a garage or a level selection) in " +
                engine_.activeSceneName();
}

void Autopilot::finishLevel(bool completed, const std::string& note) {
  LevelResult r;
  r.level = playing_;
  r.firstRun = firstRun_;
  r.completed = completed;
  r.gameSeconds = driver_ ? driver_->elapsed(engine_) : 0.0;
  r.coins = prefs().getInt(keys::ScoreAmount);
  r.checkpoints = driver_ ? driver_->checkpointsPassed() : 0;
  r.note = note;
  results_.push_back(r);
  out_ << "autoplay: level " << r.level << (r.firstRun ? " (first run)" : "") << (completed ? " completed" : " NOT completed");
  if (!completed) out_ << " (" << note << ")";
  out_ << ", game time " << fixed1(r.gameSeconds) << " s, coins " << r.coins << ", checkpoints " << r.checkpoints;
  if (driver_ && driver_->manoeuvres()) out_ << ", backed up " << driver_->manoeuvres() << "x";
  if (restarts_) out_ << ", restarts " << restarts_;
  out_ << std::endl;
  driver_.reset();
  restarts_ = 0;
}

void Autopilot::gameplay() {
  const std::string scene = engine_.activeSceneName();
  if (leaving_) {
    waitingFor_ = "the menu after leaving " + scene;
    if (engine_.time().unscaledTime() - leavingSince_ > 15.0) giveUp("still in " + scene + " 15 s after leaving it");
    return;
  }
  if (!driver_) {
    if (playing_ < 0) playing_ = scene == "GamePlayScene01" ? kFirstRunLevel : -1;
    driver_ = std::make_unique<LevelDriver>(playing_ >= 0 ? playing_ / 5 : -1);
  }
  // Asked for one level only: the first-run level is left with the back key.
  if (firstRun_ && !plan_.all) {
    out_ << "autoplay: first-run level " << kFirstRunLevel << " left with the back key" << std::endl;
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
    finishLevel(true, "");
    if (tapPath("/HUD/CompletePanel/Next") != Tap::Tapped) {
      out_ << "autoplay: /HUD/CompletePanel/Next is not there; leaving with the back key" << std::endl;
      engine_.input().queueKeyTap("Escape");
    }
    leave();
    return;
  }
  if (driver_->failed()) {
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
  const double limit = engine_.findPath("/HUD") ? levelLimitSeconds : 20.0;
  if (driver_->elapsed(engine_) > limit) {
    finishLevel(false, "gave up after " + fixed1(limit) + " s: " + driver_->status());
    engine_.input().queueKeyTap("Escape");
    leave();
  }
}

void Autopilot::leave() {
  leaving_ = true;
  leavingSince_ = engine_.time().unscaledTime();
}

void Autopilot::giveUp(const std::string& why) {
  out_ << "autoplay: stopped in " << engine_.activeSceneName() << ": " << why << std::endl;
  if (driver_) finishLevel(false, "stopped: " + why);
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

bool Autopilot::closeFullScreenAd() {
  const AdOverlayLayout ads = layoutAdOverlay(currentAdOverlay(), engine_.screenWidth(), engine_.screenHeight());
  if (ads.interstitial.w <= 0) return false;
  const double now = engine_.time().unscaledTime();
  // The ad covers everything: a player closes it with its close control first.
  if (now - lastTapAt_ >= 0.25) {
    queueClick(engine_.input(), ads.closeButton.x + ads.closeButton.w / 2, ads.closeButton.y + ads.closeButton.h / 2);
    lastTapAt_ = now;
    lastActionAt_ = now;
  }
  return true;
}

bool Autopilot::beforeFrame() {
  if (done_) return false;
  const std::string scene = engine_.activeSceneName();
  const double now = engine_.time().unscaledTime();
  if (engine_.sceneGeneration() != generation_) {
    generation_ = engine_.sceneGeneration();
    lastActionAt_ = now;
    sameTaps_ = 0;
    waitingFor_.clear();
    if (leaving_ && isGameplayScene(scene) && driver_) driver_->restarted();  // a restart
    leaving_ = false;
  }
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
      playing_ = kFirstRunLevel;
      firstRun_ = true;
    }
  } else {
    waitingFor_ = "the scene after " + scene;
  }
  if (done_) return false;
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
  if (sceneBefore == "GamePlayScene" && !loadFrame) {
    figures_.gameplayGameSeconds += engine_.time().deltaTime();
    figures_.gameplayWallSeconds += frameWall + pilotWall;
    figures_.physicsWallSeconds += physicsWall;
    figures_.frameWallSeconds += frameWall;
  }
  if (scene == "GamePlayScene" && engine_.sceneGeneration() != loadedGeneration_) {
    loadedGeneration_ = engine_.sceneGeneration();
    figures_.loadWallSecondsMax = std::max(figures_.loadWallSecondsMax, frameWall);
    ++figures_.loads;
  }
}

int Autopilot::exitCode() const {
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
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

int runAutoplay(Engine& engine, const std::string& planText, std::ostream& out, AutoplayFigures* figures) {
  const auto plan = AutoplayPlan::parse(planText);
  if (!plan) {
    out << "busgame: --autoplay takes a level 0-19 or all, not '" << planText << "'" << std::endl;
    return 2;
  }
  if (!engine.loadSceneNow(engine.scenes().nameAt(0))) return 1;
  Autopilot pilot(engine, *plan, out);
  TimedPhysics timed(engine);
  // One physics step per frame keeps the run the same on every machine.
  const double dt = engine.time().fixedDeltaTime;
  using Clock = std::chrono::steady_clock;
  while (true) {
    const auto t0 = Clock::now();
    if (!pilot.beforeFrame()) break;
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
