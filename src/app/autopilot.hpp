#pragma once
// The autopilot: plays the game headlessly as a player would, from the splash through the
// first-run gate and the menus into the levels, tapping the real controls and driving the bus
// only through the input axes a player uses.
#include <chrono>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.hpp"
#include "platform/math.hpp"

namespace bg {

class Object;
struct Marks;

// What the autopilot looks up every frame (controls by path, the marks by tag), answered as the
// engine answers it but resolved once while the hierarchy holds: the engine's structure version
// changes with every object made, removed, moved to another parent or switched on or off.
class SceneLookups {
public:
  /// Engine::findPath, the same object; p outlives the lookups (a literal), so a known one is
  /// answered by its address without building a string.
  Object* path(const Engine& engine, const char* p) {
    refresh(engine);
    for (const auto& e : paths_)
      if (e.first == p) return e.second;
    for (const auto& e : paths_)
      if (std::strcmp(e.first, p) == 0) return e.second;
    Object* o = engine.findPath(p);
    paths_.emplace_back(p, o);
    return o;
  }
  /// Engine::findWithTag, the same object; t outlives the lookups (a literal).
  Object* tag(const Engine& engine, const char* t) {
    Object* found = nullptr;
    tags(engine, &t, &found, 1);
    return found;
  }
  /// Engine::findWithTag for each of n tags (literals), into found[0..n): the engine is asked again
  /// only after a change of the hierarchy, or when a kept answer lost its tag.
  void tags(const Engine& engine, const char* const* t, Object** found, std::size_t n);
  /// The structure version the answers hold for.
  std::uint64_t version() const { return version_; }

private:
  void refresh(const Engine& engine) {
    if (version_ == engine.structureVersion()) return;
    version_ = engine.structureVersion();
    paths_.clear();
    tags_.clear();
  }
  std::uint64_t version_ = 0;
  std::vector<std::pair<const char*, Object*>> paths_;
  std::vector<std::pair<const char*, Object*>> tags_;
};


/// What the autopilot is asked to play: every level (after the first-run level) or one level.
struct AutoplayPlan {
  bool all = false;
  int level = -1;
  /// "all" or a level index 0-19; nullopt for anything else.
  static std::optional<AutoplayPlan> parse(const std::string& text);
};

/// Drive and steer axis values for one frame.
struct DriveCommand {
  float drive = 0;
  float steer = 0;
};

/// How hard the pursuit drives: cruise speed, the speed kept near a target and in sharp turns.
struct PursuitTuning {
  float cruiseKmh = 35.0f;
  float arriveKmh = 12.0f;     // speed when reaching the target
  float turnKmh = 10.0f;       // speed while the target lies far off the nose
  float fullLockDegrees = 25.0f;
  float kmhPerMetre = 0.8f;    // how fast the allowed speed grows with the distance left
  float turnRadius = 12.0f;    // metres, the bus's tightest circle at low speed
  float lateralAccel = 1.6f;   // m/s² allowed in corners when following a guide line
  float brakeDecel = 1.4f;     // m/s² planned when slowing for what lies ahead
};

/// Pursuit toward a point on the ground: heading error to steering, a speed limit that drops
/// near the target and in sharp turns, and the drive that holds that speed.
DriveCommand pursue(const Vec3& position, const Vec3& forward, float speedKmh, const Vec3& target,
                    const PursuitTuning& tuning = {});
/// Signed angle in radians from forward to the target, positive when it lies to the right (+x of
/// a bus facing +z), measured on the ground plane.
float headingError(const Vec3& position, const Vec3& forward, const Vec3& target);

/// Plays one level in the running gameplay scene: skips or waits out the intro, closes the guide
/// panel, presses start, follows the shown checkpoint, the stop marker and the finish of the
/// level's mode, waits where a stop halts the bus and backs up when it is stuck.
class LevelDriver {
public:
  /// mode 0-3 picks the finish tag; -1 accepts every finish tag.
  explicit LevelDriver(int mode, PursuitTuning tuning = {});

  /// Looks at the scene and acts for the coming frame (taps, axes). Call before Engine::frame.
  void step(Engine& engine);

  bool completed() const { return completed_; }
  bool failed() const { return failed_; }
  int checkpointsPassed() const { return checkpoints_; }
  /// Metres the bus has driven (the game putting it elsewhere is not driving).
  double distance() const { return odometer_; }
  /// Heading changes of more than 45 degrees between two straight stretches the bus drove.
  int corners() const { return corners_; }
  /// Gates on the level's route, -1 when the scene has no level route.
  int routeGates() const { return routeGates_; }
  /// How often the driver backed up to get free or to turn toward a target.
  int manoeuvres() const { return manoeuvres_; }
  /// Why a control the driver wanted could not be pressed (another element would take the
  /// click); empty while every click reached its control.
  const std::string& blocked() const { return blocked_; }
  /// What the driver is doing or waiting for, for the report when a level is not completed.
  const std::string& status() const { return status_; }
  /// Seconds of game time since the driver first saw the level.
  double elapsed(Engine& engine) const;
  /// Forgets the outcome after a restart of the level; time and counts go on.
  void restarted();

private:
  Object* bus(Engine& engine);
  Object* target(const Marks& marks, Object& bus, const std::string*& what);
  bool tap(Engine& engine, const char* path, double cooldown);
  void countCheckpoints(Object* shown);
  void drive(Engine& engine, Object& bus, Object& goal, float speedKmh);
  /// While a back-up manoeuvre lasts: holds reverse (ending it early when blocked behind too) and
  /// returns true.
  bool backingUp(Input& in, double now, float speedKmh);
  void measure(const Object& bus);
  /// Finds the level's guide line (the lane a driver keeps to) once per scene; false without one.
  bool loadGuide(Engine& engine);
  /// Follows the guide line: a point ahead on it to steer at, the speed that the corners, a stop
  /// marker and the traffic ahead allow.
  void driveGuide(Engine& engine, Object& bus, Object* stop, float speedKmh);
  /// The arc length along the guide nearest to p, searched from the progress so far.
  float project(const Vec3& p) const;
  Vec3 guideAt(float s) const;

  int mode_;
  PursuitTuning tuning_;
  SceneLookups look_;
  // The bus as last found, for the structure version it was found at.
  std::uint64_t busVersion_ = 0;
  Object* bus_ = nullptr;
  // The last goal's description, which is the same frame after frame.
  const Object* described_ = nullptr;
  const char* describedKind_ = nullptr;
  std::uint64_t describedVersion_ = 0;
  std::string description_;
  bool completed_ = false, failed_ = false;
  int checkpoints_ = 0, manoeuvres_ = 0;
  std::string status_ = "waiting for the level";
  std::string blocked_;
  std::optional<double> started_;
  std::weak_ptr<Object> shownCheckpoint_;
  std::weak_ptr<Object> goal_;
  bool skipTapped_ = false, tapToPlayTapped_ = false;
  bool startPressed_ = false, finishReached_ = false;
  std::vector<std::pair<std::string, double>> lastTaps_;  // path, unscaled time
  // Progress toward the goal, and the back-up manoeuvre.
  float bestDistance_ = 1e9f;
  double lastProgress_ = 0, slowSince_ = -1, reverseUntil_ = -1, reverseStalled_ = -1;
  float reverseSteer_ = 0;
  bool reverseToReach_ = false;  // backing up until the target comes within the turning circle's reach
  // The guide line: points, arc length at each, the speed each allows (m/s); progress along it.
  std::uint64_t guideGeneration_ = 0;
  bool guideLoaded_ = false;
  std::vector<Vec3> guide_;
  std::vector<float> guideS_, guideV_;
  float progress_ = 0, bestProgress_ = -1e9f;
  std::vector<std::weak_ptr<Object>> traffic_;
  // The drive as measured: distance, and corners from the headings it settled on.
  double odometer_ = 0;
  int corners_ = 0;
  int routeGates_ = -1;
  std::optional<Vec3> lastPos_;
  float lastHeading_ = 0, candidate_ = 0, candidateRun_ = 0;
  std::optional<float> settled_;
};

/// Result of one level as printed.
struct LevelResult {
  int level = -1;
  bool firstRun = false;
  bool completed = false;
  double gameSeconds = 0;
  int coins = 0;
  int checkpoints = 0;
  int gates = -1;     // on the route, when known
  double metres = 0;  // driven
  int corners = 0;
  std::string note;
};

/// Time and memory figures of an autoplay run.
struct AutoplayFigures {
  double gameplayGameSeconds = 0;  // game time simulated while "GamePlayScene" ran
  double gameplayWallSeconds = 0;  // frames and the autopilot's own decisions
  double physicsWallSeconds = 0;   // inside the physics module's step, during those frames
  double frameWallSeconds = 0;     // whole frames, during those frames
  double loadWallSecondsMax = 0;   // the frame that loads "GamePlayScene" (its file and set-up)
  int loads = 0;
  long peakMemoryKb = 0;           // VmHWM
};

/// The whole run: scene by scene, the player's taps and the level drivers.
class Autopilot {
public:
  Autopilot(Engine& engine, AutoplayPlan plan, std::ostream& out);

  /// Acts before the next frame; false when the run is over.
  bool beforeFrame();
  /// Call after each frame with its wall time, the autopilot's own time before it, and the
  /// physics step time inside it.
  void afterFrame(double frameWall, double pilotWall, double physicsWall, const std::string& sceneBefore);
  int exitCode() const;
  const std::vector<LevelResult>& results() const { return results_; }
  const AutoplayFigures& figures() const { return figures_; }
  void printSummary();

  /// Game-time limit per level.
  double levelLimitSeconds = 300.0;
  /// Real frames a scene may go without anything to do before the run gives up.
  double idleLimitSeconds = 60.0;

private:
  void menu();
  void gameplay();
  void finishLevel(bool completed, const std::string& note);
  enum class Tap { Absent, Shown, Tapped };
  Tap tapPath(const std::string& path);
  Object* menuObject(const std::string& rest);
  void giveUp(const std::string& why);
  void leave();
  /// Clicks the close control of a shown full-screen ad; false when none is shown.
  bool closeFullScreenAd();

  Engine& engine_;
  SceneLookups look_;
  AutoplayPlan plan_;
  std::ostream& out_;
  std::vector<int> queue_;  // levels still to play, in order
  std::vector<LevelResult> results_;
  AutoplayFigures figures_;
  std::unique_ptr<LevelDriver> driver_;
  int playing_ = -1;           // level whose scene is running or being launched
  bool firstRun_ = false;      // the running level is the first-run level
  bool leaving_ = false;       // Next tapped or the back key sent; waiting for the menu
  int restarts_ = 0;
  bool done_ = false, gaveUp_ = false;
  std::uint64_t loadedGeneration_ = 0;
  std::uint64_t frameGeneration_ = 0;
  std::string waitingFor_;
  std::uint64_t generation_ = 0;
  double lastActionAt_ = 0, lastTapAt_ = -1, leavingSince_ = 0;
  std::string lastTapped_;
  int sameTaps_ = 0;
};

/// A click at the centre of o through the hit test; false, with what would take the press, when
/// it would reach something else (or nothing).
bool clickOn(Engine& engine, const Object& o, std::string& takenBy);

/// Runs the autopilot on the engine until the plan is played; prints the results and figures.
/// Returns the exit code: 0 when every level was completed, 1 otherwise, 2 for a bad plan.
int runAutoplay(Engine& engine, const std::string& planText, std::ostream& out, AutoplayFigures* figures = nullptr);

/// Peak resident memory of this process in kB (VmHWM), 0 when unknown.
long peakMemoryKb();

}  // namespace bg
