/*
 * Registers the UI, focus and audio modules with the engine, installs the application services,
 * and adds scenario commands that check labels, images, opened addresses and quit requests.
 * BackendSet's headless flag decides both the audio device and the kind of services, so it must be
 * set before installUiBackend is called. The commands only read state: from components of the
 * named object, or from the services behind app().
 */
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/backends.hpp"
#include "app/game.hpp"
#include "platform/app_services.hpp"
#include "platform/audio.hpp"
#include "platform/audio/sdl_audio.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "platform/ui_focus.hpp"

namespace bg {

namespace {
// The index is not checked here, so callers run argCount first. Demanding quotes keeps a bare word
// from passing as the expected text.
const Word& quotedWord(const ScenarioLine& l, std::size_t i) {
  if (!l.words[i].quoted) throw ScenarioError(l.words[0].text + " takes a quoted text");
  return l.words[i];
}
}  // namespace

void installUiBackend(Engine& engine, BackendSet& set) {
  engine.addModule(&set.make<UiModule>());
  // After the taps: keys and controller buttons reach the control the taps left in view.
  engine.addModule(&set.make<FocusModule>());

  const std::string audioDir = contentDir() + "/audio";
  // Stays null when the run is headless or the sound device would not open; both cases end in the
  // plain AudioDevice below.
  AudioDevice* device = nullptr;
  if (!set.headless) {
    std::string whyNot;
    if (auto sdl = openSdlAudio(audioDir, whyNot)) {
      // Ownership moves into the set, which keeps the device alive after this block; the raw
      // pointer taken from it is then good for addModule.
      std::shared_ptr<AudioDevice> owned(std::move(sdl));
      set.owned.push_back(owned);
      device = owned.get();
    } else {
      // A machine without sound still plays the game.
      log("No sound device (" + whyNot + "); the game plays silently");
    }
  }
  if (!device) device = &set.make<AudioDevice>(audioDir);
  engine.addModule(device);

  // Either kind answers lastUrl() and quitRequested() through app(), so the expectations below do
  // not depend on which one is installed.
  if (set.headless) installApp(&set.make<RecordingAppServices>());
  else installApp(&set.make<DesktopAppServices>());
}

void addUiCommands(ScenarioRunner& runner) {
  runner.addCommand(
      "expect-text",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 2, 2);
        Object& o = r.resolveRef(l.words[1]);
        const std::string& want = quotedWord(l, 2).text;
        auto* t = o.getComponent<Text>();
        if (!t) throw ScenarioFailure(o.path() + " to have a Text label", "none");
        // The whole text has to be equal, with case and spaces; both sides are quoted in the
        // message so that stray spaces show.
        if (t->text != want) throw ScenarioFailure(o.path() + " showing " + ScenarioRunner::quoted(want), ScenarioRunner::quoted(t->text));
      },
      true);
  runner.addCommand(
      "expect-alpha",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 2, 3);
        Object& o = r.resolveRef(l.words[1]);
        const float want = ScenarioRunner::parseFloat(l.words[2]);
        // Without a third argument the tolerance is 0.01: for a wanted 0.5, an alpha of 0.495
        // passes and 0.52 fails.
        const float tol = l.words.size() > 3 ? ScenarioRunner::parseFloat(l.words[3]) : 0.01f;
        // Written as a negation so that NaN is refused along with negative numbers.
        if (!(tol >= 0)) throw ScenarioError("expect-alpha takes a tolerance of 0 or more");
        auto* img = o.getComponent<Image>();
        if (!img) throw ScenarioFailure(o.path() + " to have an Image", "none");
        // Negated for the same reason: an alpha that is NaN fails here, where a plain `>` test
        // would let it pass.
        if (!(std::fabs(img->alpha() - want) <= tol))
          throw ScenarioFailure(o.path() + " alpha " + ScenarioRunner::number(want), ScenarioRunner::number(img->alpha()));
      },
      true);
  runner.addCommand(
      "expect-url",
      [](ScenarioRunner&, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 1, 1);
        const std::string& want = quotedWord(l, 1).text;
        // An empty address is taken to mean that none was opened, and the failure message says so.
        const std::string got = app().lastUrl();
        if (got != want) throw ScenarioFailure("the address " + ScenarioRunner::quoted(want) + " opened", got.empty() ? "none" : ScenarioRunner::quoted(got));
      },
      true);
  runner.addCommand(
      "expect-quit",
      [](ScenarioRunner&, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 1, 1);
        // Works both ways: `false` asserts that no quit has been requested so far.
        const bool want = ScenarioRunner::parseBool(l.words[1]);
        const bool got = app().quitRequested();
        if (got != want) throw ScenarioFailure(std::string("quit requested ") + (want ? "true" : "false"), got ? "true" : "false");
      },
      true);
}

}  // namespace bg
