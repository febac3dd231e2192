#pragma once
// The analytics service: named events with a dictionary of integer or text parameters.
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace bg {

using EventParam = std::variant<int, std::string>;
using EventParams = std::map<std::string, EventParam>;

struct AnalyticsEvent {
  double time;
  std::string name;
  EventParams params;
};

class Analytics {
public:
  virtual ~Analytics() = default;
  /// Records the event; a failure to store it is logged and never stops the game.
  virtual void send(const std::string& name, const EventParams& params) = 0;
  /// Events kept in memory (headless runs), oldest first.
  virtual const std::vector<AnalyticsEvent>& recent() const = 0;
};

Analytics& analytics();
void installAnalytics(Analytics* a);

}  // namespace bg
