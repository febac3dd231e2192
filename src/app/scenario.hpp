#pragma once
// The headless scenario runner: plays a script of commands and checks expectations.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine.hpp"

namespace bg {

/// One word of a scenario line: quoted words keep their quotes' meaning (always text).
struct Word {
  std::string text;
  bool quoted = false;
};

struct ScenarioLine {
  int number = 0;
  std::vector<Word> words;
};

/// An expectation that did not hold: "expected WHAT, got WHAT".
struct ScenarioFailure : std::runtime_error {
  ScenarioFailure(const std::string& expected, const std::string& got)
      : std::runtime_error("expected " + expected + ", got " + got) {}
};
/// The file is wrong: unknown command, bad argument, unknown class, field, method or reference.
struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A reference names no object that exists now (no such root, child or tagged object).
struct MissingObject : ScenarioError {
  using ScenarioError::ScenarioError;
};

/// Splits a scenario file into lines of words; throws ScenarioError with the line number.
std::vector<ScenarioLine> parseScenario(const std::string& text, int& errorLine);

class ScenarioRunner {
public:
  using Handler = std::function<void(ScenarioRunner&, const ScenarioLine&)>;

  /// start(scene): loads the scene at once (a name or build index text); false when it cannot load.
  ScenarioRunner(Engine& engine, std::function<bool(const std::string& scene)> start);

  /// Adds or replaces the command NAME (a subsystem brings its commands).
  void addCommand(const std::string& name, Handler h, bool isExpectation);
  /// Runs the file; prints the outcome and returns the exit code (0, 1 or 2).
  int runFile(const std::string& path);
  int runText(const std::string& text, const std::string& name);

  // Helpers for command handlers.
  Engine& engine() { return engine_; }
  bool started() const { return started_; }
  void requireStarted(const ScenarioLine& l) const;
  /// Runs one frame with the current frame time.
  void runFrame();
  float frameTime() const { return frameTime_; }
  Object& resolveRef(const Word& w);
  /// The first active, enabled component of a registered class, in hierarchy order.
  Component& componentOf(const std::string& cls);
  const ClassInfo& classNamed(const std::string& cls);
  static Value parseValue(const Word& w);
  static int parseInt(const Word& w);
  static float parseFloat(const Word& w);
  static bool parseBool(const Word& w);
  static void argCount(const ScenarioLine& l, std::size_t min, std::size_t max);
  /// Texts for failure messages: a quoted word with its escapes, a number in short form.
  static std::string quoted(const std::string& s);
  static std::string number(float v);

private:
  friend void addActCommands(ScenarioRunner&);
  friend void addStateExpectations(ScenarioRunner&);
  friend void addRecordExpectations(ScenarioRunner&);
  friend void addInputCommands(ScenarioRunner&);
  void dispatch(const ScenarioLine& l);
  Value fieldValue(const std::string& what, const ScenarioLine& l);

  Engine& engine_;
  std::function<bool(const std::string&)> start_;
  /// Every static field's value when the runner began: what a restarted process starts from.
  std::vector<std::pair<const StaticInfo*, Value>> staticStart_;
  std::uint64_t seed_ = 1;
  std::map<std::string, Handler> commands_;
  std::map<std::string, bool> isExpectation_;
  bool started_ = false;
  float frameTime_ = 1.0f / 60.0f;
  int expectations_ = 0;
  std::uint64_t logCursor_ = 0;
};

}  // namespace bg
