/*
 * Shows the settings as rows of buttons and changes them one value at a time. Toggle, Next and a
 * captured key each copy the service's current settings, alter the copy and hand it to apply,
 * which submits it, reports the outcome and redraws the rows from the service. Rebinding spans
 * several frames: Rebind notes the action and the frame, update polls the keys, and endCapture
 * brings the rows back. The static capturingKey stays true until the update after the capture
 * ends.
 */
#include "menu/SettingsScreen.hpp"

#include <cstdio>

#include "platform/settings_service.hpp"
#include "platform/registry.hpp"

bool SettingsScreen::capturingKey = false;

namespace {

// Names of the child objects under "Rows". refresh pairs them by index with its texts, so both
// lists must change together.
const char* const kRows[] = {"Fullscreen", "Vsync", "Quality", "Camera", "DeadZone", "InvertSteering",
                             "InvertThrottle", "Key_accelerate", "Key_reverse", "Key_steer_left", "Key_steer_right"};
// Must stay ascending: Next takes the first entry above the current value.
const float kDeadZones[] = {0.1f, 0.15f, 0.2f, 0.25f, 0.3f};

std::string onOff(bool v) { return v ? "On" : "Off"; }

std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Turns an action id into a label: "steer_left_alt" loses its suffix, becomes "steer left" and
// ends as "Steer left (second key)".
std::string actionName(const std::string& action) {
  const bool second = action.size() > 4 && action.compare(action.size() - 4, 4, "_alt") == 0;
  std::string base = second ? action.substr(0, action.size() - 4) : action;
  for (auto& c : base)
    if (c == '_') c = ' ';
  return capitalised(base) + (second ? " (second key)" : "");
}

// Every key the window's key map names: what a player may press while a binding waits.
const std::vector<std::string>& keyNames() {
  static const std::vector<std::string> names = [] {
    // Escape comes first so that it wins over another key held down in the same frame; update acts
    // on the first match.
    std::vector<std::string> n = {"Escape", "Space", "Return", "Tab", "Up", "Down", "Left", "Right"};
    for (char c = 'A'; c <= 'Z'; ++c) n.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) n.emplace_back(1, c);
    for (int f = 1; f <= 12; ++f) n.push_back("F" + std::to_string(f));
    return n;
  }();
  return names;
}

// Steps through a list that must end in a null entry and hold at least one value. In {"a", "b",
// null}, "a" gives "b", while "b" and an unknown value both give "a".
template <class List> std::string nextOf(const List& list, const std::string& now) {
  std::size_t i = 0;
  while (list[i] && now != list[i]) ++i;
  return list[i] && list[i + 1] ? list[i + 1] : list[0];
}

}  // namespace

// Returns null when any link of the path is absent, and refresh then skips that row.
bg::Text* SettingsScreen::labelOf(const std::string& row) const {
  bg::Object* rows = object().findChild("Rows");
  bg::Object* button = rows ? rows->findChild(row) : nullptr;
  bg::Object* label = button ? button->findChild("Label") : nullptr;
  return label ? label->getComponent<bg::Text>() : nullptr;
}

void SettingsScreen::say(const std::string& text) {
  if (bg::Object* m = object().findChild("Message"))
    if (auto* t = m->getComponent<bg::Text>()) t->text = text;
}

void SettingsScreen::refresh() {
  const bg::SettingsService* service = bg::settingsService();
  // Without a service the rows show the values of a default-constructed Settings.
  const bg::Settings s = service ? service->current() : bg::Settings{};
  char zone[16];
  std::snprintf(zone, sizeof zone, "%.2f", static_cast<double>(s.deadZone));
  auto key = [&](const char* action) {
    auto it = s.keys.find(action);
    return actionName(action) + ": " + (it == s.keys.end() ? std::string("none") : it->second);
  };
  const std::string texts[] = {"Fullscreen: " + onOff(s.fullscreen),
                               "Vsync: " + onOff(s.vsync),
                               "Quality: " + capitalised(s.quality),
                               "Camera: " + capitalised(s.cameraView),
                               std::string("Stick dead zone: ") + zone,
                               "Invert steering: " + onOff(s.invertSteering),
                               "Invert throttle: " + onOff(s.invertThrottle),
                               key("accelerate"),
                               key("reverse"),
                               key("steer_left"),
                               key("steer_right")};
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (bg::Text* t = labelOf(kRows[i])) t->text = texts[i];
}

// Submits the settings and reports the result: done when kept, done plus the reason when not
// saved, the error alone when refused. The redraw reads the service again, so the rows show what
// it holds rather than what was asked for.
void SettingsScreen::apply(const bg::Settings& next, const std::string& done) {
  bg::SettingsService* service = bg::settingsService();
  if (!service) return;
  std::string error;
  switch (service->change(next, error)) {
    case bg::SettingsService::Change::Kept: say(done); break;
    case bg::SettingsService::Change::NotKept: say(done + " (not saved: " + error + ")"); break;
    case bg::SettingsService::Change::Refused: say(error); break;
  }
  refresh();
}

void SettingsScreen::Open() {
  if (settingsPanel) settingsPanel->setActive(false);
  object().setActive(true);
  say("");
  refresh();
}

void SettingsScreen::Close() {
  // Comes before hiding because it reactivates the rows and the Back button; onDisable only clears
  // the capture state.
  endCapture();
  object().setActive(false);
  if (settingsPanel) settingsPanel->setActive(true);
}

void SettingsScreen::Toggle(std::string what) {
  const bg::SettingsService* service = bg::settingsService();
  if (!service) return;
  bg::Settings s = service->current();
  if (what == "fullscreen") s.fullscreen = !s.fullscreen;
  else if (what == "vsync") s.vsync = !s.vsync;
  else if (what == "invert_steering") s.invertSteering = !s.invertSteering;
  else if (what == "invert_throttle") s.invertThrottle = !s.invertThrottle;
  else return;
  apply(s, "");
}

void SettingsScreen::Next(std::string what) {
  const bg::SettingsService* service = bg::settingsService();
  if (!service) return;
  bg::Settings s = service->current();
  if (what == "quality") s.quality = nextOf(bg::settingsQualityLevels(), s.quality);
  else if (what == "camera") s.cameraView = nextOf(bg::settingsCameraViews(), s.cameraView);
  else if (what == "dead_zone") {
    // Stays the choice when no larger entry exists, which wraps 0.3 round to 0.1.
    float next = kDeadZones[0];
    // The small margin keeps a value that differs from its entry by rounding from selecting that
    // entry again. 0.15 steps to 0.2, and an in-between 0.22 steps to 0.25.
    for (float z : kDeadZones)
      if (z > s.deadZone + 1e-4f) {
        next = z;
        break;
      }
    s.deadZone = next;
  } else return;
  apply(s, "");
}

void SettingsScreen::Rebind(std::string action) {
  // Only actions that have a default binding can be rebound; other names are ignored.
  if (!bg::Settings::defaultKeyBindings().count(action)) return;
  capturing_ = action;
  capturedFrom_ = engine().time().frameCount();
  capturingKey = true;
  // Drops a release left over from a capture that has just ended, which would otherwise clear
  // capturingKey during this one.
  releaseNextFrame_ = false;
  if (bg::Object* rows = object().findChild("Rows")) rows->setActive(false);
  if (bg::Object* back = object().findChild("Back")) back->setActive(false);
  if (bg::Object* prompt = object().findChild("Prompt")) {
    prompt->setActive(true);
    if (bg::Object* text = prompt->findChild("Text"))
      if (auto* t = text->getComponent<bg::Text>()) t->text = actionName(action) + ": press a key\u2026";
  }
  say("Escape cancels");
}

void SettingsScreen::CancelRebind() {
  if (capturing_.empty()) return;
  endCapture();
  say("");
}

// Ends the wait at once but leaves capturingKey set for update to clear, so the key press that
// ended the capture is not also taken as the menu's back key.
void SettingsScreen::endCapture() {
  if (capturing_.empty()) return;
  capturing_.clear();
  releaseNextFrame_ = true;
  if (bg::Object* prompt = object().findChild("Prompt")) prompt->setActive(false);
  if (bg::Object* rows = object().findChild("Rows")) rows->setActive(true);
  if (bg::Object* back = object().findChild("Back")) back->setActive(true);
  refresh();
}

void SettingsScreen::onDisable() {
  capturing_.clear();
  // Clears the shared flag here instead of leaving it to a later update.
  capturingKey = false;
  releaseNextFrame_ = false;
}

void SettingsScreen::update() {
  if (releaseNextFrame_) {
    capturingKey = false;
    releaseNextFrame_ = false;
  }
  if (capturing_.empty() || engine().time().frameCount() == capturedFrom_) return;
  const bg::Input& input = engine().input();
  // The first key found down settles this frame, as each path below returns. A refused key leaves
  // capturing_ set, so polling goes on in the next frame.
  for (const std::string& key : keyNames()) {
    if (!input.keyDown(key)) continue;
    if (key == "Escape") {
      CancelRebind();
      return;
    }
    const bg::SettingsService* service = bg::settingsService();
    if (!service) return;
    bg::Settings s = service->current();
    // The action's own present key is let through, so pressing it again simply confirms the
    // binding.
    for (const auto& [action, bound] : s.keys)
      if (bound == key && action != capturing_) {
        // Refused: the player picks another key or cancels.
        say(key + " is already used for " + actionName(action));
        return;
      }
    s.keys[capturing_] = key;
    // Checks the altered copy while the capture is still open, so the player can try another key.
    // The part of the problem text up to its first ": " is left out of the message.
    if (std::string problem = bg::settingsProblem(s); !problem.empty()) {
      say(key + " cannot be used: " + problem.substr(problem.find(": ") + 2));
      return;
    }
    // Built before endCapture, which empties capturing_.
    const std::string done = actionName(capturing_) + " is now " + key;
    endCapture();
    apply(s, done);
    return;
  }
}

void SettingsScreen::describe(bg::ClassBuilder<SettingsScreen>& b) {
  b.field("settingsPanel", &SettingsScreen::settingsPanel)
      .staticField("capturingKey", &SettingsScreen::capturingKey)
      .method("Open", &SettingsScreen::Open)
      .method("Close", &SettingsScreen::Close)
      .method("Toggle", &SettingsScreen::Toggle)
      .method("Next", &SettingsScreen::Next)
      .method("Rebind", &SettingsScreen::Rebind)
      .method("CancelRebind", &SettingsScreen::CancelRebind);
}
