// Scenario commands that act: preferences, fields, scenes, frames and time, method calls.
#include <cmath>
#include <cstdio>

#include "app/scenario_commands.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"

namespace bg {

using namespace scen;
using R = ScenarioRunner;

// Registers the commands that change or advance the game. The handlers capture nothing and work on
// the runner they are given, including its private state. Only within is flagged as an
// expectation, so it alone gets dispatch's started check and is counted.
void addActCommands(ScenarioRunner& runner) {
  runner.addCommand(
      "pref",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        // The count is checked before anything else, because the fixed word indexes below are
        // valid only for three arguments.
        R::argCount(l, 3, 3);
        const std::string& type = l.words[1].text;
        const std::string& key = l.words[2].text;
        const Word& v = l.words[3];
        try {
          if (type == "int") prefs().setInt(key, R::parseInt(v));
          else if (type == "float") prefs().setFloat(key, R::parseFloat(v));
          else if (type == "string") {
            if (!v.quoted) throw ScenarioError("a string preference takes a quoted text");
            prefs().setString(key, v.text);
          } else throw ScenarioError("pref takes int, float or string, got " + type);
        } catch (const PreferenceWriteError&) {
          // After prefs-fail on: the value waits in the store, readable, as the game's own do.
        }
        (void)r;
      },
      false);
  runner.addCommand(
      "set",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        FieldSpec f = splitField(l.words[1].text);
        const ClassInfo& info = r.classNamed(f.cls);
        Value v;
        const Word& w = l.words[2];
        // Decides whether a bare word names an object or a value. A leading slash or tag: means an
        // object, and so does a dot in anything that is not a decimal: 0.5 is a number,
        // Wheel.target a reference.
        bool isRefWord = !w.quoted && (w.text[0] == '/' || w.text.rfind("tag:", 0) == 0 ||
                                       (w.text.find('.') != std::string::npos && !isFloatText(w.text)));
        if (isRefWord) v = ObjectValue{&r.resolveRef(w)};
        else v = R::parseValue(w);
        try {
          // Static fields can be set before start, so a script can prepare them for the first
          // scene to find; component fields have to wait for a scene.
          if (const StaticInfo* st = info.staticField(f.field)) {
            if (f.index >= 0) throw ScenarioError("static field " + l.words[1].text + " is not a list");
            st->set(v);
            return;
          }
          const FieldInfo* fi = info.field(f.field);
          if (!fi) throw ScenarioError("unknown field " + f.field + " of class " + f.cls);
          if (!r.started()) throw ScenarioError("component fields can be set once the game has started");
          Component& c = r.componentOf(f.cls);
          if ((fi->size(c) >= 0) != (f.index >= 0))
            throw ScenarioError(f.index >= 0 ? l.words[1].text + " is not a list field"
                                             : l.words[1].text + " is a list: add [index]");
          // The index is not compared with the list's size here; an IndexError from the access is
          // reported as a fault of the script.
          fi->set(c, f.index, v);
        } catch (const FieldError& e) {
          throw ScenarioError(l.words[1].text + ": " + e.what());
        } catch (const IndexError& e) {
          throw ScenarioError(e.what());
        }
      },
      false);
  runner.addCommand(
      "start",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 0, 1);
        // Without an argument the scene at build index 0 is loaded.
        std::string scene = l.words.size() > 1 ? l.words[1].text : "0";
        if (!r.start_(scene)) throw ScenarioError("scene " + scene + " cannot be loaded (see the log)");
        r.started_ = true;
        // Loading includes one frame, so start followed by frames 5 has run six frames.
        r.runFrame();
      },
      false);
  runner.addCommand(
      "frames",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        r.requireStarted(l);
        const int n = R::parseInt(l.words[1]);
        if (n < 0) throw ScenarioError("frames takes a count of 0 or more");
        for (int i = 0; i < n; ++i) r.runFrame();
      },
      false);
  runner.addCommand(
      "wait",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        r.requireStarted(l);
        const double secs = R::parseFloat(l.words[1]);
        // Longer than a day of game time is a typo, not a test: it would never end.
        if (!(secs >= 0 && secs <= 86400)) throw ScenarioError("wait takes 0 to 86400 seconds, got " + l.words[1].text);
        // The small allowance absorbs rounding in the summed frame times. At 1/60 a second, 60
        // frames may add up to slightly less than 1, and wait 1 would then run a 61st.
        const double until = r.engine().time().unscaledTime() + secs - kEps;
        while (r.engine().time().unscaledTime() < until) r.runFrame();
      },
      false);
  runner.addCommand(
      "frame-time",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        const float t = R::parseFloat(l.words[1]);
        // Below a microsecond a wait needs more frames than any run can play.
        if (!(t >= 1e-6f && t <= 10.0f))
          throw ScenarioError("frame-time takes 0.000001 to 10 seconds, got " + l.words[1].text);
        // Applies from the next frame on and stays in force across later start and restart
        // commands, since neither resets it.
        r.frameTime_ = t;
      },
      false);
  runner.addCommand(
      "screen",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        const int w = R::parseInt(l.words[1]), h = R::parseInt(l.words[2]);
        if (w <= 0 || h <= 0) throw ScenarioError("screen takes a positive width and height");
        // Works before start too, so the first scene can already load at the wanted size.
        r.engine().setScreenSize(w, h);
      },
      false);
  runner.addCommand(
      "call",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 2);
        r.requireStarted(l);
        const std::string& what = l.words[1].text;
        const auto dot = what.find('.');
        if (dot == std::string::npos) throw ScenarioError("expected Class.method, got " + what);
        const std::string cls = what.substr(0, dot), method = what.substr(dot + 1);
        const ClassInfo& info = r.classNamed(cls);
        const MethodInfo* m = info.method(method);
        if (!m) throw ScenarioError("unknown method " + method + " of class " + cls);
        // A missing argument is passed on as a default Value and goes through the same kind check
        // as a written one.
        Value arg = l.words.size() > 2 ? R::parseValue(l.words[2]) : Value{};
        Component& c = r.componentOf(cls);
        r.engine().gui().clearCalls();
        // The argument kind is checked before the call, so a mismatch is the file's fault.
        if (!fitArgument(arg, m->arg)) throw ScenarioError("wrong argument for " + what);
        // Like a control's call: an error inside is logged and the game goes on.
        r.engine().guarded(&c, method.c_str(), [&] { m->call(c, arg); });
        Log::get().flush();
      },
      false);

  runner.addCommand(
      "seed",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        // A scene that has run may already have drawn random numbers, so a later seed could not
        // make the run repeatable from its beginning.
        if (r.started_) throw ScenarioError("seed comes before the first start");
        const int n = R::parseInt(l.words[1]);
        if (n < 0) throw ScenarioError("seed takes a whole number of 0 or more");
        // Stored as well as applied, because restart reseeds from it; a script without a seed
        // command restarts with 1.
        r.seed_ = static_cast<std::uint64_t>(n);
        r.engine().random().reseed(r.seed_);
      },
      false);
  runner.addCommand(
      "restart",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 0, 0);
        // As a new process would find it: nothing loaded, static fields as they started, fresh
        // input and the same seed; the data folder and its preferences stay as they are.
        Engine& e = r.engine();
        // The order matters: the old scene goes first, so anything its teardown writes to static
        // fields is overwritten by the restore below, and the new scene is loaded only after every
        // reset.
        e.clear();
        // A new process reads the stored preferences; writes still waiting for the disk are gone.
        prefs().reload();
        for (const auto& [st, v] : r.staticStart_) st->set(v);
        // Replacing both objects drops keys and pointers still held from before the restart.
        e.input() = Input{};
        e.inputMap() = InputMap{};
        e.random().reseed(r.seed_);
        if (!r.start_("0")) throw ScenarioError("build index 0 cannot be loaded after the restart (see the log)");
        r.started_ = true;
        r.runFrame();
      },
      false);
  runner.addCommand(
      "prefs-fail",
      [](ScenarioRunner&, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        const std::string& v = l.words[1].text;
        if (l.words[1].quoted || (v != "on" && v != "off")) throw ScenarioError("prefs-fail takes on or off, got " + v);
        prefs().simulateWriteFailure(v == "on");
      },
      false);
  runner.addCommand(
      "within",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        if (l.words.size() < 3) throw ScenarioError("within takes SECONDS and an expectation");
        const double secs = R::parseFloat(l.words[1]);
        if (!(secs >= 0 && secs <= 86400)) throw ScenarioError("within takes 0 to 86400 seconds, got " + l.words[1].text);
        // The inner line is what the expectation would see standing alone: within 5 NAME ARG
        // becomes NAME ARG. It keeps the line number of the whole command.
        ScenarioLine inner;
        inner.number = l.number;
        inner.words.assign(l.words.begin() + 2, l.words.end());
        const std::string& cmd = inner.words[0].text;
        auto it = r.commands_.find(cmd);
        if (inner.words[0].quoted || it == r.commands_.end() || !r.isExpectation_[cmd])
          throw ScenarioError("within takes an expectation after its seconds, got " + cmd);
        const double until = r.engine().time().unscaledTime() + secs - kEps;
        // Tries before running a frame, so an expectation that already holds costs no time, and
        // within 0 tests exactly once.
        while (true) {
          try {
            it->second(r, inner);
            return;
          } catch (const ScenarioFailure&) {
            // Past the deadline the latest failure is thrown on unchanged, so the message shows
            // the last value seen. Script errors other than MissingObject are not caught and end
            // the wait at once.
            if (r.engine().time().unscaledTime() >= until) throw;
          } catch (const MissingObject&) {
            // What it names may come with a scene that is still to load.
            if (r.engine().time().unscaledTime() >= until) throw;
          }
          r.runFrame();
        }
      },
      true);
}

}  // namespace bg
