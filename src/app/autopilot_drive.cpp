// The autopilot's driving of one level: the controls it clicks on the driving screen and the
// controller it steers the bus with.
#include "app/autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "platform/physics.hpp"
#include "platform/ui.hpp"
#include "platform/vehicle.hpp"

#include "app/autopilot_internal.hpp"

namespace bg {

using namespace autopilot;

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
  Object* finish[3] = {nullptr, nullptr, nullptr};  // in the order of kFinishTags
};

constexpr const char* kFinishTags[] = {"Finish", "Finish2", "Finish3"};

namespace {


// What a player sees to aim at: the first active object of each tag, as the game itself finds them.
Marks scanMarks(const Engine& engine) {
  Marks m;
  m.checkpoint = engine.findWithTag("CheckPoint");
  m.stop = engine.findWithTag("stop");
  for (std::size_t i = 0; i < std::size(kFinishTags); ++i) m.finish[i] = engine.findWithTag(kFinishTags[i]);
  return m;
}

}  // namespace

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
    // The finish of the level's mode.
    const std::string& tag = modeAt(mode_).finishTag;
    for (std::size_t i = 0; i < std::size(kFinishTags); ++i)
      if (tag == kFinishTags[i]) finish = marks.finish[i];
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


}  // namespace bg
