/*
 * Puts a simulated ad network and a file-backed analytics sink behind the global ads and analytics
 * access points, and adds the scenario commands that drive and check them. installAdsBackend has
 * to run before a scenario executes these commands, since they look up ads() and analytics() at
 * that moment and not when they are registered. What the network shows reaches the drawing through
 * an overlay source that reads the network by pointer, so the source must not outlive it. The two
 * event expectations share one position in the recorded events, which makes the order of those
 * lines in a scenario matter.
 */
#include <memory>

#include "app/backends.hpp"
#include "platform/render.hpp"
#include "platform/ads.hpp"
#include "platform/adsim/sim_ad_network.hpp"
#include "platform/analytics/file_analytics.hpp"

namespace bg {

namespace {
/// The installed network and sink; uninstalls them when the game lets go of its backends.
struct AdsBackend {
  AdsBackend(SimAdNetwork::Options o, std::string eventsFile, bool keepEvents)
      : network(o), module(network), analytics(std::move(eventsFile), keepEvents) {
    // Installed in the body, once all three members exist: the global pointers lead to members of
    // this object.
    installAds(&network);
    installAnalytics(&analytics);
  }
  // The overlay source holds a pointer to the network and to its change counter, so it is dropped
  // first, while both are still alive. The counter's address is the same one that
  // installAdsBackend passed when it set the source.
  ~AdsBackend() {
    dropAdOverlaySource(&network.shownVersion());
    installAds(nullptr);
    installAnalytics(nullptr);
  }
  // Must stay declared before the module, which is constructed from it: members are built in
  // declaration order and destroyed in reverse.
  SimAdNetwork network;
  SimAdModule module;
  FileAnalytics analytics;
};

// Looks the network up again for each command, and turns any other installed kind into a scenario
// error instead of a bad cast.
SimAdNetwork& simNetwork() {
  auto* sim = dynamic_cast<SimAdNetwork*>(&ads());
  if (!sim) throw ScenarioError("this run has no simulated ad network");
  return *sim;
}

// Text for failure messages: an event `start` with the integer `level` 3 becomes `start(level=3)`.
// A parameter that is not an int is read as a string, so a third value type would throw here.
std::string describe(const AnalyticsEvent& e) {
  std::string s = e.name + "(";
  bool first = true;
  for (const auto& [k, v] : e.params) {
    s += (first ? "" : " ") + k + "=" + (std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v)) : std::get<std::string>(v));
    first = false;
  }
  return s + ")";
}

// One KEY=VALUE of an expectation. Text and number are both kept, because only the recorded event
// tells which type the value has to be compared as.
struct ParamWant {
  std::string key;
  std::string text;
  bool isInt = false;
  int number = 0;
};

// True when the name is equal and each wanted parameter is present with an equal value; further
// parameters of the event are ignored. The event's own type decides the comparison: `level=3`
// matches the integer 3 as well as the string "3", while `level=abc` cannot match an integer.
bool matches(const AnalyticsEvent& e, const std::string& name, const std::vector<ParamWant>& want) {
  if (e.name != name) return false;
  for (const auto& w : want) {
    auto it = e.params.find(w.key);
    if (it == e.params.end()) return false;
    if (const int* i = std::get_if<int>(&it->second)) {
      if (!w.isInt || *i != w.number) return false;
    } else if (std::get<std::string>(it->second) != w.text) {
      return false;
    }
  }
  return true;
}

// The words are matched exactly, lower case included; an unknown one ends in an error that lists
// the choices.
RewardedEvent eventNamed(const std::string& s) {
  if (s == "loaded") return RewardedEvent::Loaded;
  if (s == "failed") return RewardedEvent::FailedToLoad;
  if (s == "opening") return RewardedEvent::Opening;
  if (s == "started") return RewardedEvent::Started;
  if (s == "rewarded") return RewardedEvent::Rewarded;
  if (s == "closed") return RewardedEvent::Closed;
  if (s == "left") return RewardedEvent::LeftApplication;
  throw ScenarioError("ad-raise takes loaded, failed, opening, started, rewarded, closed or left, got " + s);
}
}  // namespace

void installAdsBackend(Engine& engine, BackendSet& set) {
  SimAdNetwork::Options o;
  // Headless runs complete loads before the next frame so that scripts can rely on them; with a
  // window a load takes about half a second, as a real network's does.
  o.loadDelayFrames = set.headless ? 1 : 30;
  auto& b = set.make<AdsBackend>(o, set.dataDir + "/analytics.jsonl", set.keepEvents);
  engine.addModule(&b.module);
  // The window draws what the network shows, where a real network would put it. The focus, the
  // hit test and the drawing ask for it several times a frame: it is read again only after the
  // network's count of changes moved.
  SimAdNetwork* net = &b.network;
  // Anything that is neither an interstitial nor at the top counts as the rectangle, so a new
  // banner position would be drawn there until it gets a case of its own. The captured pointer
  // stays valid because ~AdsBackend drops this source before the network goes.
  setAdOverlaySource([net] {
    AdOverlayState s;
    for (const auto& p : net->shownAds()) {
      if (p.kind == AdPlaceholder::Interstitial) s.interstitial = true;
      else if (p.position == AdPosition::Top) s.topBanner = true;
      else s.rectangle = true;
    }
    // Set whether or not an interstitial is up; the flag above is what tells whether there is one
    // to close.
    s.closeInterstitial = [net] { net->closeInterstitial(); };
    return s;
  }, &b.network.shownVersion());
}

void addAdsCommands(ScenarioRunner& runner) {
  runner.addCommand(
      "ad-fill",
      [](ScenarioRunner&, const ScenarioLine& l) {
        // The count leaves out the command word, which is words[0]; checking it first is what
        // makes reading words[1] valid.
        ScenarioRunner::argCount(l, 1, 1);
        const std::string& v = l.words[1].text;
        if (l.words[1].quoted || (v != "on" && v != "off")) throw ScenarioError("ad-fill takes on or off, got " + v);
        simNetwork().setFill(v == "on");
      },
      false);
  runner.addCommand(
      "ad-raise",
      [](ScenarioRunner&, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 1, 2);
        const RewardedEvent e = eventNamed(l.words[1].text);
        // The message is optional, and an empty one is raised when it is left out.
        if (l.words.size() > 2 && !l.words[2].quoted) throw ScenarioError("ad-raise takes its message in quotes");
        // Returns once the handlers ran on the network thread, so the next command sees their effect.
        simNetwork().raiseAndWait(e, l.words.size() > 2 ? l.words[2].text : "");
      },
      false);
  runner.addCommand(
      "expect-ad",
      [](ScenarioRunner&, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 2, 2);
        const std::string& what = l.words[1].text;
        SimAdNetwork& net = simNetwork();
        if (what == "interstitial-shows") {
          // The number must be equal, not just reached: expecting 1 fails after 2 shows.
          const int want = ScenarioRunner::parseInt(l.words[2]), got = net.interstitialShows();
          if (want != got) throw ScenarioFailure(std::to_string(want) + " interstitials shown", std::to_string(got));
          return;
        }
        if (what != "banner-top" && what != "banner-rect")
          throw ScenarioError("expect-ad takes banner-top, banner-rect or interstitial-shows, got " + what);
        const std::string& state = l.words[2].text;
        if (state != "visible" && state != "hidden") throw ScenarioError("expect-ad " + what + " takes visible or hidden");
        // The check above left two names, so whatever is not banner-top is banner-rect, which the
        // network knows as the bottom right position.
        const bool got = net.bannerVisible(what == "banner-top" ? AdPosition::Top : AdPosition::BottomRight);
        if (got != (state == "visible")) throw ScenarioFailure(what + " " + state, got ? "visible" : "hidden");
      },
      true);

  // Events already matched stay behind the cursor; both expectations look only past it.
  auto cursor = std::make_shared<std::size_t>(0);
  runner.addCommand(
      "expect-event",
      [cursor](ScenarioRunner&, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 1, 64);
        const std::string& name = l.words[1].text;
        std::vector<ParamWant> want;
        std::string wanted = name;
        for (std::size_t i = 2; i < l.words.size(); ++i) {
          const std::string& w = l.words[i].text;
          // Splits at the first equals sign: `q=a=b` gives key `q` and text `a=b`. An empty value
          // such as `q=` is accepted, an empty key is not.
          const auto eq = w.find('=');
          if (eq == std::string::npos || eq == 0) throw ScenarioError("expected KEY=VALUE, got " + w);
          ParamWant p;
          p.key = w.substr(0, eq);
          p.text = w.substr(eq + 1);
          // A value that does not parse as an integer is no error: isInt stays false and the value
          // can then match string parameters only.
          try {
            const Word v{p.text, false};
            p.number = ScenarioRunner::parseInt(v);
            p.isInt = true;
          } catch (const ScenarioError&) {
          }
          want.push_back(p);
          wanted += " " + w;
        }
        const auto& events = analytics().recent();
        // The search may skip events, and a match uses up the skipped ones too. With A, B, C
        // recorded and the cursor at 0, expecting B moves it to 2, so a later expectation of A
        // fails. Without a match the cursor stays where it was.
        for (std::size_t i = *cursor; i < events.size(); ++i)
          if (matches(events[i], name, want)) {
            *cursor = i + 1;
            return;
          }
        std::string got;
        for (std::size_t i = *cursor; i < events.size(); ++i) got += (got.empty() ? "" : ", ") + describe(events[i]);
        throw ScenarioFailure("an analytics event " + wanted, got.empty() ? "no events since the last match" : got);
      },
      true);
  runner.addCommand(
      "expect-no-event",
      [cursor](ScenarioRunner&, const ScenarioLine& l) {
        // Looks at names only and leaves the cursor alone, so the events it passes over can still
        // be matched by a later expect-event.
        ScenarioRunner::argCount(l, 1, 1);
        const auto& events = analytics().recent();
        for (std::size_t i = *cursor; i < events.size(); ++i)
          if (events[i].name == l.words[1].text)
            throw ScenarioFailure("no analytics event " + l.words[1].text, describe(events[i]));
      },
      true);
}

}  // namespace bg
