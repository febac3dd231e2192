#pragma once
// The scenario runner's own command families, one file each, and the text helpers they share.
#include <string>

#include "app/scenario.hpp"

namespace bg {

/// Commands that act on the game: preferences, fields, scenes, frames and time, calls, the
/// random seed, a restart, failing preference writes, and waiting for an expectation.
void addActCommands(ScenarioRunner& runner);
/// Expectations about objects, components, fields, preferences, files and the engine's state.
void addStateExpectations(ScenarioRunner& runner);
/// Expectations about what was recorded: log entries and the immediate-mode GUI pass.
void addRecordExpectations(ScenarioRunner& runner);
/// Input as a player gives it (taps, clicks, slides, keys, a controller) and what a player reaches.
void addInputCommands(ScenarioRunner& runner);

namespace scen {
constexpr double kEps = 1e-6;
bool isIntText(const std::string& s);
bool isFloatText(const std::string& s);
std::string quote(const std::string& s);
std::string fmt(float v);
std::string fmtVec(const Vec3& v);
struct FieldSpec {
  std::string cls, field;
  int index = -1;
};
/// "Class.field" or "Class.field[i]"; throws ScenarioError for anything else.
FieldSpec splitField(const std::string& s);
}  // namespace scen

}  // namespace bg
