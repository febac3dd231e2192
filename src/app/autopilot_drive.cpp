// The autopilot's driving of one level: the controls it clicks on the driving screen and the
// controller it steers the bus with.
#include "app/autopilot.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The first active object of each tag the driver follows, as the engine's find-by-tag answers it.
struct Marks {
  Object* checkpoint = nullptr;
  Object* stop = nullptr;
  Object* finish[3] = {nullptr, nullptr, nullptr};  // in the order of kFinishTags
};

constexpr const char* kFinishTags[] = {"Finish", "Finish2", "Finish3"};

namespace {

// What a player sees to aim at: the first active object of each tag, as the game itself finds them.
// A driver of one mode aims only at its own mode's finish: the other finishes are not looked for.
Marks scanMarks(const Engine& engine, SceneLookups& look, int mode) {
  const char* tags[2 + std::size(kFinishTags)] = {"CheckPoint", "stop"};
  std::size_t n = 2, finishAt[std::size(kFinishTags)];
  for (std::size_t i = 0; i < std::size(kFinishTags); ++i) {
    finishAt[i] = n;
    if (mode < 0 || modeAt(mode).finishTag == kFinishTags[i]) tags[n++] = kFinishTags[i];
    else finishAt[i] = 0;
  }
  Object* found[std::size(tags)];
  look.tags(engine, tags, found, n);
  Marks m;
  m.checkpoint = found[0];
  m.stop = found[1];
  for (std::size_t i = 0; i < std::size(kFinishTags); ++i) m.finish[i] = finishAt[i] ? found[finishAt[i]] : nullptr;
  return m;
}

}  // namespace

void SceneLookups::tags(const Engine& engine, const char* const* t, Object** found, std::size_t n) {
  refresh(engine);
  for (std::size_t i = 0; i < n; ++i) {
    auto it = std::find_if(tags_.begin(), tags_.end(), [&](const auto& e) { return e.first == t[i] || std::strcmp(e.first, t[i]) == 0; });
    // A tag written since is not seen by the version: the hit is checked, as the engine does.
    if (it != tags_.end()) {
      Object* o = it->second;
      if (!o || (o->activeInHierarchy() && o->tag == t[i])) {
        found[i] = o;
        continue;
      }
      tags_.erase(it);
    }
    // The engine keeps an index of the tagged objects across changes of activity: asking it after
    // a gate switched on or off looks at the few objects with the tag, not the whole town.
    found[i] = engine.findWithTag(t[i]);
    tags_.emplace_back(t[i], found[i]);
  }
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
  guideLoaded_ = false;
  odometer_ = 0;
  corners_ = 0;
  lastPos_.reset();
  settled_.reset();
  candidateRun_ = 0;
  lastTaps_.clear();
  reverseUntil_ = -1;
  slowSince_ = -1;
}

bool LevelDriver::tap(Engine& engine, const char* path, double cooldown) {
  Object* o = look_.path(engine, path);
  if (!active(o)) return false;
  const double now = engine.time().unscaledTime();
  auto press = [&] {
    std::string takenBy;
    if (clickOn(engine, *o, takenBy)) return true;
    if (blocked_.empty()) blocked_ = "a click on " + std::string(path) + " would reach " + takenBy;
    return false;
  };
  for (auto& [p, at] : lastTaps_)
    if (p == path) {
      if (now - at < cooldown) return false;
      at = now;
      return press();
    }
  lastTaps_.emplace_back(std::string(path), now);
  return press();
}

Object* LevelDriver::bus(Engine& engine) {
  // The live vehicle controllers, their objects' places and activity only change with the
  // structure version.
  if (busVersion_ == engine.structureVersion()) return bus_;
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
  busVersion_ = engine.structureVersion();
  bus_ = best ? best : fallback;
  return bus_;
}

Object* LevelDriver::target(const Marks& marks, Object& bus, const std::string*& what) {
  // The same goal is described the same way frame after frame (its path holds while the
  // structure version does, and the lookups are dropped when it changes).
  auto describe = [&](const char* kind, Object* o) {
    if (described_ != o || describedKind_ != kind || describedVersion_ != look_.version()) {
      described_ = o;
      describedKind_ = kind;
      describedVersion_ = look_.version();
      description_ = std::string(kind) + " " + o->path();
    }
    what = &description_;
    return o;
  };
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
      return describe("stop", stop);
    }
  }
  if (checkpoint) return describe("checkpoint", checkpoint);
  if (stop) return describe("stop", stop);
  if (finish) return describe("finish", finish);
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
  if (!look_.path(engine, "/HUD")) {
    status_ = "waiting for /HUD in " + engine.activeSceneName();
    release();
    return;
  }
  if (active(look_.path(engine, "/HUD/CompletePanel"))) {
    completed_ = true;
    status_ = "level complete";
    release();
    return;
  }
  if (active(look_.path(engine, "/HUD/FailPanel"))) {
    failed_ = true;
    status_ = "level failed";
    release();
    return;
  }
  const Marks marks = scanMarks(engine, look_, mode_);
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
  measure(*b);
  auto* vc = b->getComponent<VehicleController>();
  auto* body = b->getComponent<Rigidbody>();
  JoystickDrive* joystick = vc->findJoystick();
  const bool driveOn = joystick && joystick->isActiveAndEnabled();
  const bool frozen = body && body->isKinematic();

  // Start releases the bus: at the beginning and again after boarding, when the drive is back.
  Object* start = look_.path(engine, "/HUD/Controls/Start");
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
  const std::string* what = nullptr;
  Object* goal = target(marks, *b, what);
  if (!goal) {
    status_ = "no checkpoint, stop or finish to drive to";
    release();
    return;
  }
  // Into the status's own buffer: the same words frame after frame need no new string.
  status_ = "driving to ";
  status_ += *what;
  if (loadGuide(engine)) {
    if (goal_.lock().get() != goal) goal_ = goal->weak_from_this();
    driveGuide(engine, *b, marks.stop, vc->speedKmh());
    return;
  }
  drive(engine, *b, *goal, vc->speedKmh());
}

void LevelDriver::measure(const Object& bus) {
  const Vec3 p = bus.position(), f = bus.forward();
  const float h = std::atan2(f.x, f.z);
  auto wrap = [](float a) { return std::remainder(a, 2.0f * kPi); };
  if (lastPos_) {
    const float d = groundDistance(*lastPos_, p);
    // A jump is the game putting the bus somewhere (after boarding): not driven.
    if (d < 3.0f) {
      odometer_ += d;
      if (std::fabs(wrap(h - candidate_)) < radians(4.0f)) {
        candidateRun_ += d;
      } else {
        candidate_ = h;
        candidateRun_ = 0;
      }
      // A heading held for 15 m is a straight stretch; one 45 degrees off the last is a corner.
      if (candidateRun_ > 15.0f) {
        if (settled_ && std::fabs(wrap(candidate_ - *settled_)) > radians(45.0f)) ++corners_;
        settled_ = candidate_;
      }
    }
  } else {
    candidate_ = h;
  }
  lastPos_ = p;
  lastHeading_ = h;
}

// ----- Guide line ------------------------------------------------------------------------------

bool LevelDriver::loadGuide(Engine& engine) {
  if (guideLoaded_ && guideGeneration_ == engine.sceneGeneration()) return !guide_.empty();
  guideLoaded_ = true;
  guideGeneration_ = engine.sceneGeneration();
  guide_.clear();
  guideS_.clear();
  guideV_.clear();
  traffic_.clear();
  progress_ = 0;
  bestProgress_ = -1e9f;
  // The level on show carries its guide; the scenery its traffic.
  if (Object* levels = engine.findPath("/Levels"))
    for (const auto& level : levels->children()) {
      if (!level->activeInHierarchy()) continue;
      for (const auto& c : level->children()) {
        if (c->name == "Guide")
          for (const auto& p : c->children()) guide_.push_back(p->position());
        if (c->name == "Route") routeGates_ = static_cast<int>(c->children().size());
      }
    }
  if (Object* traffic = engine.findPath("/Scenery/Traffic"))
    for (const auto& c : traffic->children())
      if (!c->children().empty() && c->name.rfind("Car", 0) == 0) traffic_.push_back(c->weak_from_this());
  if (guide_.size() < 2) {
    guide_.clear();
    return false;
  }
  float s = 0;
  for (std::size_t i = 0; i < guide_.size(); ++i) {
    if (i) s += groundDistance(guide_[i - 1], guide_[i]);
    guideS_.push_back(s);
  }
  // The speed each point allows: its bend over the shorter of its two pieces gives the curvature.
  for (std::size_t i = 0; i < guide_.size(); ++i) {
    float v = tuning_.cruiseKmh / 3.6f;
    if (i > 0 && i + 1 < guide_.size()) {
      const Vec3 a = guide_[i] - guide_[i - 1], b = guide_[i + 1] - guide_[i];
      const float la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
      if (la > 1e-3f && lb > 1e-3f) {
        const float turn = std::fabs(std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z));
        const float k = turn / std::min({la, lb, 15.0f});
        if (k > 1e-4f) v = std::min(v, std::sqrt(tuning_.lateralAccel / k));
      }
    }
    guideV_.push_back(v);
  }
  return true;
}

Vec3 LevelDriver::guideAt(float s) const {
  if (s <= 0) return guide_.front();
  // The arc lengths only grow along the line: the first piece that reaches s is found by halving.
  const auto from = std::partition_point(guideS_.begin() + 1, guideS_.end(), [&](float at) { return at < s; });
  for (auto i = static_cast<std::size_t>(from - guideS_.begin()); i < guide_.size(); ++i)
    if (guideS_[i] >= s) {
      const float span = guideS_[i] - guideS_[i - 1];
      const float t = span > 1e-4f ? (s - guideS_[i - 1]) / span : 1.0f;
      return guide_[i - 1] + (guide_[i] - guide_[i - 1]) * t;
    }
  return guide_.back();
}

float LevelDriver::project(const Vec3& p) const {
  // Nearest point on the pieces from a little behind the progress to well ahead of it; when the
  // bus is far from all of those (put elsewhere by the game), anywhere ahead.
  auto best = [&](float from, float to, float& bestD) {
    float bestS = progress_;
    bestD = 1e9f;
    // Only the pieces that end at or past `from` and start at or before `to` count; the arc
    // lengths grow along the line, so those lie together.
    const auto first = std::partition_point(guideS_.begin() + 1, guideS_.end(), [&](float at) { return at < from; });
    for (auto i = static_cast<std::size_t>(first - guideS_.begin()); i < guide_.size(); ++i) {
      if (guideS_[i - 1] > to) break;
      const Vec3 a = guide_[i - 1], b = guide_[i];
      const float dx = b.x - a.x, dz = b.z - a.z;
      const float len2 = dx * dx + dz * dz;
      float t = len2 > 1e-6f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0.0f;
      t = std::clamp(t, 0.0f, 1.0f);
      const Vec3 q(a.x + dx * t, 0, a.z + dz * t);
      const float d = std::hypot(p.x - q.x, p.z - q.z);
      if (d < bestD) {
        bestD = d;
        bestS = guideS_[i - 1] + std::sqrt(len2) * t;
      }
    }
    return bestS;
  };
  float d = 0;
  const float near = best(progress_ - 5.0f, progress_ + 60.0f, d);
  if (d < 10.0f) return near;
  float far = 0;
  const float s = best(progress_ - 5.0f, 1e9f, far);
  return far < d ? s : near;
}

void LevelDriver::driveGuide(Engine& engine, Object& bus, Object* stop, float speedKmh) {
  Input& in = engine.input();
  const double now = engine.time().time();
  const Vec3 p = bus.position();
  const float v = speedKmh / 3.6f;
  progress_ = std::max(progress_ - 5.0f, project(p));
  const float end = guideS_.back();
  if (progress_ > bestProgress_ + 1.0f) {
    bestProgress_ = progress_;
    lastProgress_ = now;
  }
  // Steer at a point ahead on the line; the faster, the farther ahead.
  const float look = std::clamp(6.0f + 0.6f * std::fabs(v), 6.0f, 16.0f);
  const Vec3 aim = guideAt(std::min(end + 20.0f, progress_ + look));
  const Vec3 f = bus.forward();
  const float err = headingError(p, f, aim);
  // Pure pursuit: the arc through the aim point, as a share of the tightest the wheels can turn.
  const float wheelBase = 6.0f, maxSteer = std::atan(wheelBase / tuning_.turnRadius);
  const float curvature = 2.0f * std::sin(err) / std::max(1.0f, groundDistance(p, aim));
  float steer = std::clamp(std::atan(curvature * wheelBase) / maxSteer, -1.0f, 1.0f);
  // The speed the corners ahead allow, slowing at a planned rate.
  float wanted = tuning_.cruiseKmh / 3.6f;
  const auto behind = std::partition_point(guideS_.begin(), guideS_.end(), [&](float at) { return at - progress_ < -3.0f; });
  for (auto i = static_cast<std::size_t>(behind - guideS_.begin()); i < guide_.size(); ++i) {
    const float ahead = guideS_[i] - progress_;
    if (ahead < -3.0f) continue;
    if (ahead > 90.0f) break;
    wanted = std::min(wanted, std::sqrt(guideV_[i] * guideV_[i] + 2.0f * tuning_.brakeDecel * std::max(0.0f, ahead)));
  }
  // A stop marker ahead: creep up to it, the bus's front touches it.
  if (stop && stop->activeInHierarchy() && std::fabs(headingError(p, f, stop->position())) < radians(60.0f)) {
    const float gap = std::max(0.0f, groundDistance(p, stop->position()) - 6.0f);
    wanted = std::min(wanted, std::sqrt(1.4f * 1.4f + 2.0f * 1.0f * gap));
  }
  // Traffic ahead in the lane: keep a gap, wait behind it.
  bool waiting = false;
  for (const auto& w : traffic_) {
    auto car = w.lock();
    if (!car || !car->activeInHierarchy()) continue;
    const Vec3 c = car->position();
    const float dx = c.x - p.x, dz = c.z - p.z;
    const float ahead = dx * f.x + dz * f.z, side = std::fabs(dx * f.z - dz * f.x);
    if (!(ahead > 0.0f && ahead < 30.0f && side < 2.8f)) continue;
    // Only a car going the bus's way is waited for: one that comes toward it or crosses its way
    // waits for the bus itself, so waiting for it as well would hold both for ever.
    const Vec3 cf = car->forward();
    if (cf.x * f.x + cf.z * f.z > 0.5f) {
      const float gap = ahead - 8.5f;  // half the bus, half a car, and room between
      wanted = std::min(wanted, std::max(0.0f, gap) * 0.6f);
      if (gap < 2.0f) waiting = true;
    }
  }
  if (waiting) {
    status_ += ", waiting for traffic";
    holdPad(in, v > 0.5f ? -1.0f : 0.0f, steer);
    lastProgress_ = now;
    slowSince_ = -1;
    return;
  }
  if (backingUp(in, now, speedKmh)) return;
  const float gap = wanted * 3.6f - speedKmh;
  float drive = 0.0f;
  if (gap > 0.0f) drive = std::clamp(0.2f + 0.15f * gap, 0.0f, 1.0f);
  else if (gap < -3.0f) drive = std::clamp(0.12f * gap, -1.0f, -0.2f);
  if (drive > 0.3f && std::fabs(speedKmh) < 1.5f) {
    if (slowSince_ < 0) slowSince_ = now;
  } else {
    slowSince_ = -1;
  }
  const bool pushingInVain = slowSince_ >= 0 && now - slowSince_ > 2.5;
  const bool circling = now - lastProgress_ > 10.0;
  if (pushingInVain || circling) {
    reverseSteer_ = err > 0 ? -1.0f : 1.0f;
    reverseToReach_ = false;
    reverseUntil_ = now + 2.5;
    reverseStalled_ = -1;
    slowSince_ = -1;
    lastProgress_ = now + 2.5;
    ++manoeuvres_;
    holdPad(in, -0.7f, reverseSteer_);
    return;
  }
  holdPad(in, drive, steer);
}

bool LevelDriver::backingUp(Input& in, double now, float speedKmh) {
  if (now >= reverseUntil_) return false;
  status_ += ", backing up";
  holdPad(in, -0.7f, reverseSteer_);
  // Blocked behind as well: try forward again.
  if (std::fabs(speedKmh) < 1.0f) {
    if (reverseStalled_ < 0) reverseStalled_ = now;
    else if (now - reverseStalled_ > 1.5) reverseUntil_ = now;
  } else {
    reverseStalled_ = -1;
  }
  return true;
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
  if (backingUp(in, now, speedKmh)) return;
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
