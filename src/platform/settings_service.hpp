#pragma once
// The settings of this run, shared by whoever applies them (the window, the input map) and
// whoever changes them (a settings screen): one current value, kept on disk at each change.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/settings.hpp"

namespace bg {

/// The one current settings value of the run; a change is checked, kept on disk and counted.
class SettingsService {
public:
  /// Writes settings to where they are kept; false with a message when it cannot.
  using Saver = std::function<bool(const Settings&, std::string& error)>;

  /// Starts from the loaded settings; saver keeps each change.
  SettingsService(Settings initial, Saver saver) : current_(std::move(initial)), saver_(std::move(saver)) {}

  /// The settings as the player chose them (command-line overrides are not in them: those are
  /// for one run and never kept).
  const Settings& current() const { return current_; }
  /// Counts changes, so that appliers can tell a change from the last one they saw.
  std::uint64_t generation() const { return generation_; }

  /// What became of a change.
  enum class Change {
    Kept,     ///< in use and on disk
    NotKept,  ///< in use for this run, but the file could not be written (error says why)
    Refused,  ///< not usable (error: settingsProblem); the current settings stay
  };
  /// Checks next, saves it and makes it current; error says what went wrong (Refused or NotKept).
  Change change(const Settings& next, std::string& error);

private:
  Settings current_;
  Saver saver_;
  std::uint64_t generation_ = 0;
};

/// The run's service, installed by the composition root; nullptr before (tests that do not need one).
SettingsService* settingsService();
/// Installs the run's service (nullptr takes it out); it must outlive its installation.
void installSettingsService(SettingsService* service);

}  // namespace bg
