#include "app/backends.hpp"
#include "platform/app_services.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"

namespace bg {

namespace {
/// Headless application services: record what the game asks, open nothing.
class RecordingApp : public AppServices {
public:
  void openUrl(const std::string& a) override {
    if (!isSafeWebAddress(a)) {
      log("Refused to open an address that is not a plain web address");
      return;
    }
    last_ = a;
  }
  void quit() override { quit_ = true; }
  bool quitRequested() const override { return quit_; }
  std::string lastUrl() const override { return last_; }

private:
  std::string last_;
  bool quit_ = false;
};
}  // namespace

void installUiBackend(Engine& engine, BackendSet& set) {
  engine.addModule(&set.make<UiModule>());
  installApp(&set.make<RecordingApp>());
}

void addUiCommands(ScenarioRunner& runner) { (void)runner; }

}  // namespace bg
