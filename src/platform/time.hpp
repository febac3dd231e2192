#pragma once
// Game time and real time of the running frame.
namespace bg {

/// The clock of one engine: game time scaled and paused by timeScale, real time not.
class Time {
public:
  /// Scaled frame time in seconds (the fixed step inside fixed updates).
  float deltaTime() const { return inFixed_ ? fixedDeltaTime : static_cast<float>(delta_); }
  /// Real frame time, unaffected by the time scale.
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
  /// Game time since the engine started.
  double time() const { return time_; }
  /// Real time since the engine started.
  double unscaledTime() const { return unscaledTime_; }
  /// Frames run so far.
  long frameCount() const { return frames_; }
  /// Whether a fixed step is running (deltaTime then gives the fixed step).
  bool inFixedStep() const { return inFixed_; }

  /// 0 stops game time and physics; 1 is normal.
  float timeScale = 1.0f;
  /// Game seconds of one fixed step (fixed updates and physics).
  float fixedDeltaTime = 0.02f;
  /// Real frame times longer than this are clamped, so a stall does not explode physics.
  float maximumDeltaTime = 1.0f / 3.0f;

  // Engine side.
  /// Starts a frame of realDt real seconds: the game time advances by it, clamped and scaled.
  void advance(double realDt) {
    unscaledDelta_ = realDt;
    unscaledTime_ += realDt;
    const double clamped = realDt < maximumDeltaTime ? realDt : maximumDeltaTime;
    delta_ = timeScale > 0 ? clamped * timeScale : 0.0;
    time_ += delta_;
    ++frames_;
  }
  /// The engine marks the fixed steps.
  void setInFixed(bool on) { inFixed_ = on; }

private:
  double delta_ = 0, unscaledDelta_ = 0, time_ = 0, unscaledTime_ = 0;
  long frames_ = 0;
  bool inFixed_ = false;
};

}  // namespace bg
