#pragma once
// Session recording: every input that reaches the engine, written down as a scenario script that
// replays the session (`busgame --headless --scenario FILE`). The script starts with what the run
// started from (seed, screen, frame time, the data folder's preferences, static fields that
// differ from a fresh process's) and loads the scene the recording began with; inputs follow as
// `key-down`/`key-up`, `click`, `slide`, `pad` and `pad-axis` with `frames N` between them, and
// `frame-time` / `screen` where those change. At the end, expectations of the final state.
//
// A second, always-on track keeps the last minute of input in memory: when the game logs an
// error or crashes, it is saved beside the log as a scenario of its own.
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/analytics.hpp"
#include "platform/engine.hpp"
#include "platform/module.hpp"
#include "platform/value.hpp"

namespace bg {

/// The commands of one frame of a recording.
struct RecordedFrame {
  long frame = 0;  // counted from the session's first frame (1)
  float dt = 0;
  int width = 0, height = 0;
  std::string scene;       // the scene running in it
  std::string startScene;  // the frame is the first one of this scene, loaded by the session itself
  std::vector<std::string> lines;
};

/// What a recording starts from, and turns its frames into scenario text.
struct RecordingStart {
  long firstFrame = 1;
  std::vector<std::string> header;  // seed, preferences, static fields
  std::string scene;
};

/// Writes frames as scenario text; `ran` counts the frames the text has run so far.
class ScenarioWriter {
public:
  explicit ScenarioWriter(const RecordingStart& start) : start_(start) {}
  std::string header() const;
  std::string frame(const RecordedFrame& f);
  /// "frames N" up to and including frame `last`; empty when nothing is left to run.
  std::string runTo(long last);

private:
  RecordingStart start_;
  long ran_ = 0;  // frames of the session the text has run (relative to firstFrame - 1)
  float dt_ = -1;
  int w_ = -1, h_ = -1;
};

/// The shortest decimal text with a point that reads back as exactly v ("0.25", "640.0").
std::string exactNumber(float v);

class SessionRecorder : public EngineModule, private Analytics {
public:
  explicit SessionRecorder(Engine& engine);
  ~SessionRecorder() override;
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  /// The session is about to load `scene` by itself (the window's first scene, a scenario's
  /// `start`); the first one also starts the bug-report track.
  void sessionStart(const std::string& scene);
  /// Records to path from the next scene start of the session (call before sessionStart).
  void recordTo(const std::string& path);
  /// F9: starts recording by loading the running scene again, so that the file replays from a
  /// scene's start; or, while recording, stops and writes the file. Returns a line for the log.
  std::string toggle(const std::string& folder);
  /// Stops recording: appends the expectations of the final state and closes the file.
  /// Returns the path written, or "" when nothing was recording.
  std::string finish();
  bool recording() const { return file_ != nullptr || armed_; }
  const std::string& path() const { return path_; }

  /// Keeps the last input for bug reports, written to folder (the log's) when an error is
  /// logged or the game crashes.
  void enableBugReports(const std::string& folder);
  /// How much input a bug report keeps, in seconds of real time.
  void setReportSeconds(double s) { reportSeconds_ = s; }
  /// Writes the kept input as a scenario beside the log; returns its path ("" when it could not).
  std::string saveBugReport(const std::string& why);

  /// Frames the session has run since the recorder began.
  long frame() const { return frame_; }
  /// Keeps the input from this frame on (a level's run, up to 20 minutes of it) beyond the bug
  /// reports' minute, and notes the preferences and static fields the run starts from.
  void keepFrom(long frame, const std::string& scene);
  /// The kept input from keepFrom's frame on, as a scenario that starts that scene afresh.
  std::string keptText(const std::string& why) const;
  /// Sees every analytics event the game sends (the ghost keeper's level starts and finishes).
  std::function<void(const std::string&, const EventParams&)> onEvent;

  void beginFrame(Engine& engine) override;
  void endFrame(Engine& engine) override;
  void sceneUnloading(Engine& engine) override;

private:
  struct Pointer {
    float x = 0, y = 0;
    bool onControls = false;  // on the on-screen stick or pedals: driving, not a tap
    std::string slider;       // the path of the slider the press grabbed
    bool pressedOnElement = false;
    const void* target = nullptr;
  };
  // Analytics: forwards to the game's and keeps what the recording saw.
  void send(const std::string& name, const EventParams& params) override;
  const std::vector<AnalyticsEvent>& recent() const override;

  RecordingStart captureStart(const std::string& scene, long firstFrame, bool reseed = true);
  void openFile(const std::string& scene);
  void convert(Engine& engine);
  void publishCrashText();
  void reportErrors();
  std::string expectations();

  Engine& engine_;
  std::vector<std::pair<std::string, Value>> staticStart_;
  Analytics* inner_ = nullptr;
  std::vector<AnalyticsEvent> seen_;
  long frame_ = 0;
  std::string pendingStart_;  // a scene the session loads before the next frame
  RecordedFrame current_;
  std::map<long, Pointer> pointers_;
  std::map<std::string, long> buttonsDown_;
  std::set<std::string> keysDown_;

  // The file being written.
  std::string path_, nextPath_;
  std::unique_ptr<std::ofstream> file_;
  std::unique_ptr<ScenarioWriter> writer_;
  bool armed_ = false;          // F9: records from the scene load it asked for
  std::string armedScene_;

  // The bug-report track.
  bool sessionStarted_ = false;
  RecordingStart ringStart_;
  std::deque<RecordedFrame> ring_;
  double ringSeconds_ = 0;
  long ringDropped_ = 0;
  double reportSeconds_ = 60;
  std::string reportFolder_;
  bool ringDirty_ = false;
  long keepFrom_ = 0;
  RecordingStart keptStart_;
  int reportsWritten_ = 0;
  long lastReportFrame_ = 0;
  int crashSlot_ = 0;
  std::string crashText_[2];
};

}  // namespace bg
