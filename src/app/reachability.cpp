/*
 * Explores a scene's UI as a graph of states: each state is known by the list of taps that leads
 * to it, and is rebuilt by replaying those taps in a new engine. The walk takes a tap list from a
 * queue, replays it, and compares the resulting signature with those already seen. A new state has
 * its controls checked against the hit test, and its possible next taps are queued. Static fields,
 * preferences and the ad overlay live outside the engine, so statics are put back and a new
 * preference store is installed before each replay.
 */
#include "app/reachability.hpp"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "app/backends.hpp"
#include "app/game.hpp"
#include "platform/app_services.hpp"
#include "platform/log.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/render.hpp"
#include "platform/input_map.hpp"
#include "platform/ui.hpp"
#include "platform/ui_focus.hpp"

namespace bg {

namespace fs = std::filesystem;

namespace {

// Steps in a tap list are plain strings. A leading parenthesis marks one that is not an object
// path, so these two share the list with paths and event names.
constexpr const char* kWait = "(wait)";
constexpr const char* kCloseAd = "(close the ad)";
constexpr double kSettleSeconds = 1.0;
constexpr double kWaitSeconds = 15.0;

// Empty rectangles overlap nothing, so an ad that is not showing can be passed in as a zero-sized
// one. Touching edges do not count: with a at x 0, width 10, and b at x 10, the test 10 < 10
// fails.
bool overlaps(const Rect& a, const Rect& b) {
  return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
         b.y < a.y + a.h;
}

UIElement* shownControl(const Object& o) {
  if (!o.activeInHierarchy()) return nullptr;
  if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled()) return b;
  if (auto* s = o.getComponent<Slider>(); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

// Keeping an element only if shownControl picks that same element drops texts and images, and also
// a slider whose object has an active button.
std::vector<UIElement*> shownControls(const Engine& engine) {
  std::vector<UIElement*> out;
  for (UIElement* el : uiDrawOrder(engine))
    if (shownControl(el->object()) == el) out.push_back(el);
  return out;
}

// Statics as the process started, so each replay starts as a fresh game would.
class StaticSnapshot {
public:
  // Holds pointers into the registry's class table, so that table must not change while a snapshot
  // is in use.
  StaticSnapshot() {
    for (const auto& [cls, info] : registry().classes())
      for (const auto& [name, s] : info.statics) values_.push_back({&s, s.get()});
  }
  void restore() const {
    for (const auto& [s, v] : values_) {
      // A field that refuses its value is skipped, so the remaining ones are still restored.
      try {
        // References never outlive their scene: a fresh game starts with none.
        if (std::holds_alternative<ObjectValue>(v)) s->set(Value{});
        else s->set(v);
      } catch (const std::exception&) {
      }
    }
  }

private:
  std::vector<std::pair<const StaticInfo*, Value>> values_;
};

// A fresh headless game: its own preference store, data folder and backends.
class Session {
public:
  explicit Session(const fs::path& dataDir) {
    installPrefs(&prefs_);
    engine_ = std::make_unique<Engine>(registry());
    engine_->scenes().loadBuildList(contentDir() + "/scenes");
    set_.headless = true;
    set_.dataDir = dataDir.string();
    installPhysicsBackend(*engine_, set_);
    installUiBackend(*engine_, set_);
    installAdsBackend(*engine_, set_);
  }
  // The engine goes first, while the backends in set_ and the preference store still exist. The
  // store is uninstalled last, before prefs_ itself is destroyed.
  ~Session() {
    engine_.reset();
    set_.owned.clear();
    installPrefs(nullptr);
  }
  Engine& engine() { return *engine_; }
  void run(double seconds) {
    // The small margin absorbs rounding: if sixty steps of 1/60 add up to just under 1.0, no extra
    // frame is run.
    const double until = engine_->time().unscaledTime() + seconds - 1e-6;
    while (engine_->time().unscaledTime() < until) engine_->frame(1.0 / 60.0);
  }

private:
  MemoryPrefs prefs_;
  BackendSet set_;
  std::unique_ptr<Engine> engine_;
};

// Paths are sorted so that draw order makes no difference. Slider values and texts are left out,
// so states that differ only in those count as one. Example: "Menu|/A;/B;|ad".
std::string signature(const Engine& engine) {
  std::string s = engine.activeSceneName() + "|";
  std::vector<std::string> paths;
  for (UIElement* el : shownControls(engine)) paths.push_back(el->object().path());
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) s += p + ";";
  const AdOverlayState ads = currentAdOverlay();
  s += ads.interstitial ? "|ad" : "";
  return s;
}

std::string describe(const WalkStart& start, const std::vector<std::string>& taps) {
  std::string s = start.label + " /";
  for (std::size_t i = 0; i < taps.size(); ++i) s += (i ? ", " : " ") + taps[i];
  return taps.empty() ? s + " (start)" : s;
}

void press(Engine& engine, float x, float y) { queueClick(engine.input(), x, y); }

}  // namespace

// The checks run in order and stop at the first that fails, so a control yields at most one fault.
std::vector<std::string> unreachableShownControls(const Engine& engine) {
  std::vector<std::string> out;
  const int sw = engine.screenWidth(), sh = engine.screenHeight();
  const AdOverlayLayout ads = layoutAdOverlay(currentAdOverlay(), sw, sh);
  // The on-screen controls as a mouse or touch player would see them.
  const TouchLayout touch = touchLayout(sw, sh);
  const bool onScreenControls = uiOnScreenControlsFit(
      engine, {{touch.stickX, touch.stickY}, {touch.gas.x + touch.gas.w / 2, touch.gas.y + touch.gas.h / 2},
               {touch.brake.x + touch.brake.w / 2, touch.brake.y + touch.brake.h / 2}});
  // The round stick is treated as its bounding square, so a control that touches just a corner is
  // reported too.
  const Rect stick{touch.stickX - touch.stickRadius, touch.stickY - touch.stickRadius, 2 * touch.stickRadius,
                   2 * touch.stickRadius};
  for (UIElement* el : shownControls(engine)) {
    const Rect r = el->screenRect();
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const std::string path = el->object().path();
    // Written as a negated range so that a NaN centre also counts as off the screen.
    if (!(cx >= 0 && cy >= 0 && cx < static_cast<float>(sw) && cy < static_cast<float>(sh))) {
      out.push_back(path + ": its centre is off the screen");
      continue;
    }
    if (ads.interstitial.w > 0) continue;  // a full-screen ad covers everything until it closes
    if (overlaps(r, ads.topBanner) || overlaps(r, ads.rectangle)) {
      out.push_back(path + ": lies under " + (overlaps(r, ads.topBanner) ? "the top banner ad" : "the rectangle ad"));
      continue;
    }
    if (onScreenControls && (overlaps(r, stick) || overlaps(r, touch.gas) || overlaps(r, touch.brake))) {
      out.push_back(path + ": lies under the on-screen joystick and pedals");
      continue;
    }
    const PressTarget got = uiPressTarget(engine, cx, cy);
    if (!reachesObject(got, el->object())) out.push_back(path + ": a tap at its centre reaches " + got.describe());
  }
  return out;
}

WalkReport walkUiStates(const WalkStart& start, int maxStates) {
  WalkReport report;
  const StaticSnapshot statics;
  const fs::path base = fs::temp_directory_path() / ("busgame-walk-" + std::to_string(::getpid()));
  int sessions = 0;

  // Plays the taps from a fresh game; false when one of them cannot be made any more.
  struct Replay {
    bool ok = true;
    bool ended = false;  // another scene or a quit
    std::string sig;
  };
  // Calls inspect even when a tap failed or the branch ended, so the callback must look at ok and
  // ended first. The session is alive only during that call.
  auto replay = [&](const std::vector<std::string>& taps, const std::function<void(Session&, const Replay&)>& inspect) {
    statics.restore();
    const fs::path dir = base / std::to_string(sessions++);
    fs::create_directories(dir);
    Replay r;
    {
      Session s(dir);
      Engine& e = s.engine();
      // Runs after the session has installed its empty preference store and before the scene
      // loads, so the scene wakes with what it sets.
      if (start.prepare) start.prepare();
      if (!e.loadSceneNow(start.scene)) throw std::runtime_error("the scene " + start.scene + " does not load");
      s.run(kSettleSeconds);
      for (const auto& t : taps) {
        if (t == kWait) {
          s.run(kWaitSeconds);
        } else if (t == kCloseAd) {
          const AdOverlayLayout l = layoutAdOverlay(currentAdOverlay(), e.screenWidth(), e.screenHeight());
          if (!(l.closeButton.w > 0)) {
            r.ok = false;
            break;
          }
          press(e, l.closeButton.x + l.closeButton.w / 2, l.closeButton.y + l.closeButton.h / 2);
          s.run(kSettleSeconds);
        } else if (t.front() == '(') {
          // An event called "finish" is matched by "(finish)". The two built-in steps are tested
          // earlier, so an event must not share their names.
          auto ev = std::find_if(start.events.begin(), start.events.end(), [&](const auto& p) { return "(" + p.first + ")" == t; });
          if (ev == start.events.end()) {
            r.ok = false;
            break;
          }
          e.guarded("walk event", [&] { ev->second(e); });
          s.run(kSettleSeconds);
        } else {
          // Looked up by path because every replay builds new objects; pointers from an earlier
          // session would be dangling.
          Object* o = e.findPath(t);
          UIElement* el = o ? shownControl(*o) : nullptr;
          if (!el) {
            r.ok = false;
            break;
          }
          const Rect rc = el->screenRect();
          press(e, rc.x + rc.w / 2, rc.y + rc.h / 2);
          s.run(kSettleSeconds);
        }
        if (e.activeSceneName() != start.scene || app().quitRequested()) {
          r.ended = true;
          break;
        }
      }
      if (r.ok && !r.ended) r.sig = signature(e);
      inspect(s, r);
    }
    // The inner scope has destroyed the session by now, so its data folder can go. With an error
    // code, a failed removal does not throw.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
  };

  std::set<std::string> seen;
  // Starts with one entry, the empty tap list, which stands for the state after loading and
  // settling.
  std::deque<std::vector<std::string>> queue{{}};
  while (!queue.empty() && report.states < maxStates) {
    const std::vector<std::string> taps = queue.front();
    queue.pop_front();
    std::vector<std::string> next;
    replay(taps, [&](Session& s, const Replay& r) {
      // A state reached again by other taps is not expanded a second time, which is what keeps
      // loops such as opening and closing a panel finite. It does not count towards maxStates
      // either.
      if (!r.ok || r.ended || seen.count(r.sig)) return;
      seen.insert(r.sig);
      ++report.states;
      report.visited.push_back(describe(start, taps));
      Engine& e = s.engine();
      for (const auto& f : unreachableShownControls(e)) report.faults.push_back(describe(start, taps) + ": " + f);
      if (currentAdOverlay().interstitial) {
        next.push_back(kCloseAd);
        return;
      }
      // Sliders are checked for reachability but not pressed; only interactable buttons that pass
      // the hit test lead onwards.
      for (UIElement* el : shownControls(e)) {
        auto* b = dynamic_cast<Button*>(el);
        if (b && b->interactable && uiReachable(e, el->object())) next.push_back(el->object().path());
      }
      // One outcome per branch: the finish and the failure exclude each other.
      const bool hadEvent = std::any_of(taps.begin(), taps.end(), [](const std::string& t) {
        return t.front() == '(' && t != kWait && t != kCloseAd;
      });
      if (uiDriving(e) && !hadEvent)
        for (const auto& ev : start.events) next.push_back("(" + ev.first + ")");
      // Time passing is a player's move too: intros end and panels come up on their own.
      if (taps.empty() || taps.back() != kWait) next.push_back(kWait);
    });
    // New lists join the back of the queue, so shorter tap lists are played before longer ones.
    for (const auto& n : next) {
      auto t = taps;
      t.push_back(n);
      queue.push_back(std::move(t));
    }
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  return report;
}

}  // namespace bg
