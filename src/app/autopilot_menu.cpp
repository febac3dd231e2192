// The autopilot's walk through the menus: the panel that is open decides the next click, and a
// full-screen ad is closed first.
#include "app/autopilot.hpp"

#include "platform/render.hpp"
#include "platform/ui.hpp"

#include "app/autopilot_internal.hpp"

namespace bg {

using namespace autopilot;

Autopilot::Tap Autopilot::tapPath(const std::string& path) {
  Object* o = engine_.findPath(path);
  if (!active(o)) return Tap::Absent;
  auto* button = o->getComponent<Button>();
  if (!button || !button->isActiveAndEnabled() || !button->interactable) {
    waitingFor_ = path + " to be a Button that takes taps";
    return Tap::Shown;  // a player could not press it: the idle limit reports it
  }
  const double now = engine_.time().unscaledTime();
  // One tap, then a moment for the controls to change, as a player would look first.
  if (now - lastTapAt_ < 0.25) return Tap::Shown;
  sameTaps_ = path == lastTapped_ ? sameTaps_ + 1 : 1;
  if (sameTaps_ > 20) {
    giveUp("tapping " + path + " 20 times changed nothing");
    return Tap::Shown;
  }
  std::string takenBy;
  if (!clickOn(engine_, *o, takenBy)) {
    giveUp("a click on " + path + " would reach " + takenBy);
    return Tap::Shown;
  }
  lastTapAt_ = now;
  lastActionAt_ = now;
  lastTapped_ = path;
  return Tap::Tapped;
}

Object* Autopilot::menuObject(const std::string& rest) {
  // The festive look has its own canvas with the same panels.
  for (const char* canvas : {"/Canvas/", "/CanvasFestive/"})
    if (Object* o = engine_.findPath(canvas + rest); active(o)) return o;
  return nullptr;
}

void Autopilot::menu() {
  if (queue_.empty()) {
    done_ = true;
    return;
  }
  const int level = queue_.front();
  const int mode = gameTable().modeIndexOfLevel(level);
  // False when the control is not there; true when it is (tapped now or in a moment).
  auto tapMenu = [&](const std::string& rest) {
    Object* o = menuObject(rest);
    return o && tapPath(o->path()) != Tap::Absent;
  };
  // Act on the deepest panel that is open: the menu may open a garage or a level selection by
  // itself after a finished level.
  if (menuObject(levelPanel(mode))) {
    const std::string button = levelPanel(mode) + "/Level" + std::to_string(level - modeAt(mode).firstLevel + 1);
    Object* o = menuObject(button);
    const Tap t = o ? tapPath(o->path()) : Tap::Absent;
    if (t == Tap::Tapped) {
      queue_.erase(queue_.begin());
      playing_ = level;
      firstRun_ = false;
    } else if (t == Tap::Absent) {
      waitingFor_ = "level button " + button;
    }
    return;
  }
  for (int m = 0; m < modeCount(); ++m)
    if (m != mode && menuObject(levelPanel(m))) {
      if (!tapMenu(levelPanel(m) + "/Back")) waitingFor_ = levelPanel(m) + "/Back";
      return;
    }
  const std::string garage = garagePanel(mode);
  if (menuObject(garage)) {
    if (!tapMenu(garage + "/NextMode")) waitingFor_ = garage + "/NextMode";
    return;
  }
  for (int m = 0; m < modeCount(); ++m) {
    const std::string other = garagePanel(m);
    if (m != mode && menuObject(other)) {
      if (!tapMenu(other + "/Back")) waitingFor_ = other + "/Back";
      return;
    }
  }
  if (menuObject("geragePanel")) {
    if (!tapMenu("geragePanel/Back")) waitingFor_ = "geragePanel/Back";
    return;
  }
  if (menuObject("ModePanel")) {
    if (!tapMenu("ModePanel/" + modeButton(mode))) waitingFor_ = "ModePanel/" + modeButton(mode);
    return;
  }
  if (menuObject("Mainmenupanel")) {
    if (!tapMenu("Mainmenupanel/Play")) waitingFor_ = "Mainmenupanel/Play";
    return;
  }
  waitingFor_ = "an open menu panel (/Canvas/Mainmenupanel, ModePanel, a garage or a level selection) in " +
                engine_.activeSceneName();
}


bool Autopilot::closeFullScreenAd() {
  const AdOverlayLayout ads = layoutAdOverlay(currentAdOverlay(), engine_.screenWidth(), engine_.screenHeight());
  if (ads.interstitial.w <= 0) return false;
  const double now = engine_.time().unscaledTime();
  // The ad covers everything: a player closes it with its close control first.
  if (now - lastTapAt_ >= 0.25) {
    queueClick(engine_.input(), ads.closeButton.x + ads.closeButton.w / 2, ads.closeButton.y + ads.closeButton.h / 2);
    lastTapAt_ = now;
    lastActionAt_ = now;
  }
  return true;
}


}  // namespace bg
