/*
 * Installs in-memory services globally, builds an engine on top of them and lets a test step it
 * frame by frame. Clicks are queued, so a test must run a frame before it sees their effect. Log
 * queries look no further back than a sequence number taken at construction or by clearLog.
 */
#include "support/game_fixture.hpp"

#include "app/register.hpp"
#include "platform/log.hpp"

namespace bgtest {

GameFixture::GameFixture() {
  bg::registerAll(bg::registry());
  bg::Log::get().setKeepInMemory(true);
  logStart_ = bg::Log::get().nextSeq();
  bg::installPrefs(&prefs);
  bg::installAnalytics(&analytics);
  bg::installApp(&app);
  engine_ = std::make_unique<bg::Engine>(bg::registry());
  engine_->addModule(&ui_);
}

GameFixture::~GameFixture() {
  // The engine goes first, while the services and ui_, whose address it was given, still exist;
  // ui_ is declared after engine_ and would otherwise be destroyed before it.
  engine_.reset();
  bg::installPrefs(nullptr);
  bg::installAnalytics(nullptr);
  bg::installApp(nullptr);
}

void GameFixture::loadScene(const std::string& json, const std::string& name, bool runFirstFrame) {
  engine_->loadSceneJson(bg::Json::parse(json), name);
  if (runFirstFrame) frames(1);
}

void GameFixture::click(float x, float y) { bg::queueClick(engine().input(), x, y); }

void GameFixture::tap(const bg::Object& o) {
  float x = 0, y = 0;
  ASSERT_TRUE(bg::uiCentre(o, x, y)) << o.path() << " has no control rectangle";
  click(x, y);
}

void GameFixture::frames(int n, double dt) {
  for (int i = 0; i < n; ++i) engine_->frame(dt);
}

void GameFixture::wait(double seconds, double dt) {
  // Counts real time, so the loop ends in a paused game too. The small slack keeps rounding from
  // adding a frame: 0.1 s at 1/60 is six frames, not seven.
  const double until = engine_->time().unscaledTime() + seconds - 1e-6;
  while (engine_->time().unscaledTime() < until) engine_->frame(dt);
}

bg::Object& GameFixture::at(const std::string& path) {
  bg::Object* o = engine_->findPath(path);
  if (!o) throw std::runtime_error("no object at " + path);
  return *o;
}

std::vector<std::string> GameFixture::logLines() const {
  bg::Log::get().flush();
  std::vector<std::string> out;
  for (const auto& e : bg::Log::get().entriesFrom(logStart_)) out.push_back(e.text);
  return out;
}

bool GameFixture::logged(const std::string& exact) const {
  for (const auto& l : logLines())
    if (l == exact) return true;
  return false;
}

bool GameFixture::loggedContaining(const std::string& part) const {
  for (const auto& l : logLines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

void GameFixture::clearLog() { logStart_ = bg::Log::get().nextSeq(); }

}  // namespace bgtest
