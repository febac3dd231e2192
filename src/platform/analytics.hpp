#pragma once
// The analytics service: named events with a dictionary of integer or text parameters.
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace bg {

/// One parameter value: an integer or a text.
using EventParam = std::variant<int, std::string>;
/// Parameters by name ("level_index" -> 3).
using EventParams = std::map<std::string, EventParam>;

/// An event as recorded: when, what and with which parameters.
struct AnalyticsEvent {
  /// When it was sent, in seconds since the Unix epoch.
  double time;
  /// The event name ("level_start").
  std::string name;
  /// Its parameters.
  EventParams params;
};

/// The analytics service as the game reaches it; the composition root installs one.
class Analytics {
public:
  virtual ~Analytics() = default;
  /// Records the event; a failure to store it is logged and never stops the game.
  virtual void send(const std::string& name, const EventParams& params) = 0;
  /// Events kept in memory (headless runs), oldest first.
  virtual const std::vector<AnalyticsEvent>& recent() const = 0;
};

/// The installed service; throws std::logic_error when none is installed.
Analytics& analytics();
/// Installs the service that analytics() returns; it must outlive its installation.
void installAnalytics(Analytics* a);

}  // namespace bg
