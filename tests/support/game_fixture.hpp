#pragma once
// A running game without a window: every component registered, an in-memory preference store,
// recording application and analytics services, and the UI step. Tests build small scenes from
// JSON and advance time by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/analytics.hpp"
#include "platform/app_services.hpp"
#include "platform/engine.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/ui.hpp"

namespace bgtest {

class RecordingAnalytics : public bg::Analytics {
public:
  void send(const std::string& name, const bg::EventParams& params) override { events.push_back({0, name, params}); }
  const std::vector<bg::AnalyticsEvent>& recent() const override { return events; }
  std::vector<bg::AnalyticsEvent> events;
};

class GameFixture : public ::testing::Test {
protected:
  GameFixture();
  ~GameFixture() override;

  bg::Engine& engine() { return *engine_; }
  /// Loads a scene given as JSON text (a scene file's content) and runs its first frame.
  void loadScene(const std::string& json, const std::string& name = "TestScene", bool runFirstFrame = true);
  /// Runs n frames of dt seconds of real time.
  void frames(int n, double dt = 1.0 / 60.0);
  /// Runs frames until at least seconds of real time have passed.
  void wait(double seconds, double dt = 1.0 / 60.0);
  bg::Object& at(const std::string& path);
  /// A mouse click at a screen point (down and up in the next frame); the hit test decides what
  /// it reaches. tap clicks at the centre of the object's control rectangle.
  void click(float x, float y);
  void tap(const bg::Object& o);
  /// Log entries written since the fixture started (or since clearLog).
  std::vector<std::string> logLines() const;
  bool logged(const std::string& exact) const;
  bool loggedContaining(const std::string& part) const;
  void clearLog();

  bg::MemoryPrefs prefs;
  RecordingAnalytics analytics;
  bg::RecordingAppServices app;

private:
  std::unique_ptr<bg::Engine> engine_;
  bg::UiModule ui_;
  std::uint64_t logStart_ = 0;
};

}  // namespace bgtest
