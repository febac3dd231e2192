#include "platform/settings_service.hpp"

namespace bg {

namespace {
SettingsService* g_service = nullptr;
}

SettingsService::Change SettingsService::change(const Settings& next, std::string& error) {
  if (std::string problem = settingsProblem(next); !problem.empty()) {
    error = problem;
    return Change::Refused;
  }
  if (next == current_) return Change::Kept;
  current_ = next;
  ++generation_;
  // A full disk should not take the player's choice away for the run; it is said, not hidden.
  if (saver_ && !saver_(next, error)) return Change::NotKept;
  return Change::Kept;
}

SettingsService* settingsService() { return g_service; }
void installSettingsService(SettingsService* service) { g_service = service; }

}  // namespace bg
