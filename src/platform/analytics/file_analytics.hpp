#pragma once
// The analytics sink: appends every event as one JSON object per line (time, name, parameters)
// to a file; headless runs also keep the events in memory so scenarios can check them.
#include <string>
#include <vector>

#include "platform/analytics.hpp"

namespace bg {

class FileAnalytics : public Analytics {
public:
  /// path: the events file (created on first event); keepInMemory: also keep every event for recent().
  FileAnalytics(std::string path, bool keepInMemory);

  /// Main thread only. A failed write is logged; the event is still kept in memory when asked.
  void send(const std::string& name, const EventParams& params) override;
  const std::vector<AnalyticsEvent>& recent() const override { return kept_; }
  const std::string& path() const { return path_; }

  /// The line written for an event (no line feed).
  static std::string line(const AnalyticsEvent& e);

private:
  std::string path_;
  bool keep_;
  std::vector<AnalyticsEvent> kept_;
};

}  // namespace bg
