// Scenario expectations about objects, components, fields, preferences and the engine.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/scenario_commands.hpp"
#include "platform/audio.hpp"
#include "platform/data_dir.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/prefs.hpp"

namespace bg {

using namespace scen;
using R = ScenarioRunner;
namespace fs = std::filesystem;

namespace {

// A field's value against the word a scenario expects: numbers within a relative 1e-5, a
// reference field against a reference (or none), anything else exactly and of the same type.
void expectValue(ScenarioRunner& r, const std::string& what, const Value& got, const Word& w) {
  Value want;
  // The type the field holds decides how the word is read. Unquoted none is the null reference; a
  // quoted "none" is resolved like any other reference.
  if (std::holds_alternative<ObjectValue>(got)) {
    if (!w.quoted && w.text == "none") want = ObjectValue{nullptr};
    else want = ObjectValue{&r.resolveRef(w)};
  } else {
    want = R::parseValue(w);
  }
  bool eq;
  if (auto* gf = std::get_if<float>(&got)) {
    float wf;
    // A whole number may be written for a float field, so 3 matches 3.0. The other way round, a
    // float word against an int field ends in the type error below.
    if (auto* wi = std::get_if<int>(&want)) wf = static_cast<float>(*wi);
    else if (auto* wv = std::get_if<float>(&want)) wf = *wv;
    else throw ScenarioError(what + " is a number; expected a number");
    // The tolerance grows with the expected value but never falls below 1e-5: expecting 1000
    // allows 0.01, expecting 0.5 allows 0.00001. A NaN in the field compares false and so fails.
    eq = std::fabs(*gf - wf) <= 1e-5f * std::max(1.0f, std::fabs(wf));
  } else {
    // A type mismatch is an error in the scenario, not a failed expectation. An empty value
    // (monostate) is let through, so that it reaches the comparison and is reported as what was
    // found.
    if (got.index() != want.index() && !std::holds_alternative<std::monostate>(got))
      throw ScenarioError(what + " holds " + describe(got) + "; the expected value " + w.text + " is of another type");
    eq = got == want;
  }
  if (!eq) throw ScenarioFailure(what + " = " + describe(want), describe(got));
}

// A data-folder file named by a scenario: a plain relative path that stays inside the folder.
fs::path dataFile(const Word& w) {
  const fs::path rel(w.text);
  // The test goes by path parts, not by characters: saves/a..b is accepted, while ../a and
  // saves/../a are both refused, even though the second would end up inside. An empty name is
  // refused because it would stand for the folder itself.
  bool inside = !w.text.empty() && rel.is_relative();
  for (const auto& part : rel)
    if (part == "..") inside = false;
  if (!inside) throw ScenarioError("expect-file takes a file name inside the data folder, got " + w.text);
  return fs::path(persistentDataPath()) / rel;
}

// Scenarios name a clip without folder or extension: sounds/click.wav becomes click. Only the last
// extension goes, so a.b.ogg becomes a.b, and a name that starts with its only dot is kept whole.
// The result is compared with case.
std::string clipStem(const std::string& clip) {
  std::string s = fs::path(clip).filename().string();
  if (auto dot = s.rfind('.'); dot != std::string::npos && dot > 0) s.erase(dot);
  return s;
}

}  // namespace

// In the handlers l.words[0] is the command itself and argCount's bounds leave it out, so
// argCount(l, 4, 5) accepts five or six words and an optional fifth argument is present when
// size() > 5. ScenarioError means that the command cannot be carried out as written,
// ScenarioFailure that the game's state differs. The handlers run after this function has
// returned, so they capture its locals by value.
void addStateExpectations(ScenarioRunner& runner) {
  // One body serves two commands: self is fixed when the handler is made and picks both the query
  // and the wording of the failure.
  auto activeCheck = [](bool self) {
    return [self](ScenarioRunner& r, const ScenarioLine& l) {
      R::argCount(l, 2, 2);
      Object& o = r.resolveRef(l.words[1]);
      const bool want = R::parseBool(l.words[2]);
      const bool got = self ? o.activeSelf() : o.activeInHierarchy();
      if (got != want)
        throw ScenarioFailure(o.path() + (self ? " self-active " : " active ") + (want ? "true" : "false"),
                              got ? "true" : "false");
    };
  };
  runner.addCommand("expect-active", activeCheck(false), true);
  runner.addCommand("expect-self-active", activeCheck(true), true);
  runner.addCommand(
      "expect-enabled",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 3, 3);
        Object& o = r.resolveRef(l.words[1]);
        const ClassInfo& info = r.classNamed(l.words[2].text);
        const bool want = R::parseBool(l.words[3]);
        for (const auto& c : o.components()) {
          // Classes are compared by the identity of their ClassInfo, and the first component that
          // matches decides; a second one of the same class is not looked at.
          if (c->classInfo() != &info) continue;
          if (c->enabled() != want)
            throw ScenarioFailure(o.path() + " " + info.name + " enabled " + (want ? "true" : "false"),
                                  c->enabled() ? "true" : "false");
          return;
        }
        throw ScenarioFailure(o.path() + " to have a " + info.name + " component", "none");
      },
      true);
  runner.addCommand(
      "expect-pref",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        (void)r;
        // The absent form has one argument fewer (absent KEY, against TYPE KEY VALUE), so it is
        // told apart before the arguments are counted. The size test comes first because words[1]
        // may not exist yet.
        if (l.words.size() >= 2 && l.words[1].text == "absent") {
          R::argCount(l, 2, 2);
          const std::string& key = l.words[2].text;
          if (prefs().hasKey(key)) throw ScenarioFailure("preference " + key + " absent", "it is stored");
          return;
        }
        R::argCount(l, 3, 3);
        const std::string& type = l.words[1].text;
        const std::string& key = l.words[2].text;
        // Presence is settled before any value is read. With the key known to be stored, getting
        // back the default passed to a getter below is taken to mean that the value has another
        // type.
        if (!prefs().hasKey(key)) throw ScenarioFailure("preference " + key + " stored", "absent");
        if (type == "int") {
          const int want = R::parseInt(l.words[3]), got = prefs().getInt(key, INT32_MIN);
          if (got == INT32_MIN) throw ScenarioFailure("int preference " + key, "a value of another type");
          if (want != got) throw ScenarioFailure(key + " = " + std::to_string(want), std::to_string(got));
        } else if (type == "float") {
          const float want = R::parseFloat(l.words[3]);
          // NaN serves as the default here and has to be tested with isnan, since it compares
          // unequal even to itself.
          const float got = prefs().getFloat(key, NAN);
          if (std::isnan(got)) throw ScenarioFailure("float preference " + key, "a value of another type");
          // This tolerance is absolute, unlike the relative one in expectValue: expecting 1000
          // still allows only 0.00001.
          if (std::fabs(want - got) > 1e-5f) throw ScenarioFailure(key + " = " + fmt(want), fmt(got));
        } else if (type == "string") {
          if (!l.words[3].quoted) throw ScenarioError("a string preference takes a quoted text");
          const std::string got = prefs().getString(key, "\x01");
          if (got == "\x01") throw ScenarioFailure("string preference " + key, "a value of another type");
          if (got != l.words[3].text) throw ScenarioFailure(key + " = " + quote(l.words[3].text), quote(got));
        } else {
          throw ScenarioError("expect-pref takes int, float, string or absent, got " + type);
        }
      },
      true);
  runner.addCommand(
      "expect",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        // No object is named here, unlike in expect-field: the runner finds the value from the
        // text alone, and the same text labels the failure.
        expectValue(r, l.words[1].text, r.fieldValue(l.words[1].text, l), l.words[2]);
      },
      true);
  runner.addCommand(
      "expect-scene",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        if (r.engine().activeSceneName() != l.words[1].text)
          throw ScenarioFailure("scene " + l.words[1].text, r.engine().activeSceneName());
      },
      true);
  runner.addCommand(
      "expect-time-scale",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        const float want = R::parseFloat(l.words[1]), got = r.engine().time().timeScale;
        if (std::fabs(want - got) > 1e-5f) throw ScenarioFailure("time scale " + fmt(want), fmt(got));
      },
      true);
  runner.addCommand(
      "expect-volume",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        const float want = R::parseFloat(l.words[1]), got = r.engine().masterVolume;
        if (std::fabs(want - got) > 1e-5f) throw ScenarioFailure("master volume " + fmt(want), fmt(got));
      },
      true);
  runner.addCommand(
      "expect-position",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 4, 5);
        Object& o = r.resolveRef(l.words[1]);
        const Vec3 want(R::parseFloat(l.words[2]), R::parseFloat(l.words[3]), R::parseFloat(l.words[4]));
        const float tol = l.words.size() > 5 ? R::parseFloat(l.words[5]) : 0.01f;
        const Vec3 got = o.position();
        // Each axis is compared on its own, so the tolerance describes a box and not a distance:
        // at 0.01, being off by 0.009 on all three axes passes although the points lie about 0.016
        // apart.
        for (int i = 0; i < 3; ++i)
          if (std::fabs(got[i] - want[i]) > tol)
            throw ScenarioFailure(o.path() + " at " + fmtVec(want), fmtVec(got));
      },
      true);
  runner.addCommand(
      "expect-rotation",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 4, 5);
        Object& o = r.resolveRef(l.words[1]);
        const Vec3 e(R::parseFloat(l.words[2]), R::parseFloat(l.words[3]), R::parseFloat(l.words[4]));
        const float tol = l.words.size() > 5 ? R::parseFloat(l.words[5]) : 0.1f;
        // The angle between the two rotations is compared, not the three Euler numbers, because
        // one rotation can be written as several different triples.
        const float a = angleBetween(o.rotation(), eulerToQuat(e));
        if (a > tol) throw ScenarioFailure(o.path() + " rotated " + fmtVec(e), fmtVec(o.eulerAngles()) + " (" + fmt(a) + " degrees off)");
      },
      true);
  runner.addCommand(
      "expect-at",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 2, 3);
        Object& o = r.resolveRef(l.words[1]);
        Object& other = r.resolveRef(l.words[2]);
        const float tol = l.words.size() > 3 ? R::parseFloat(l.words[3]) : 0.01f;
        const Vec3 a = o.position(), b = other.position();
        for (int i = 0; i < 3; ++i)
          if (std::fabs(a[i] - b[i]) > tol)
            throw ScenarioFailure(o.path() + " at " + other.path() + " " + fmtVec(b), fmtVec(a));
        // The position has already matched at this point, so this failure is about rotation alone.
        // The optional tolerance covers only the position; the angle limit is fixed.
        const float ang = angleBetween(o.rotation(), other.rotation());
        if (ang > 0.1f)
          throw ScenarioFailure(o.path() + " rotated as " + other.path(), fmt(ang) + " degrees off");
      },
      true);
  runner.addCommand(
      "expect-scheduled",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        const std::string& what = l.words[1].text;
        const auto dot = what.find('.');
        if (dot == std::string::npos) throw ScenarioError("expected Class.method, got " + what);
        const std::string cls = what.substr(0, dot), method = what.substr(dot + 1);
        // A misspelt method has to be an error here: its pending count could otherwise come out as
        // 0 and let an expectation of 0 pass for the wrong reason.
        if (!r.classNamed(cls).method(method)) throw ScenarioError("unknown method " + method + " of class " + cls);
        const int want = R::parseInt(l.words[2]);
        const int got = r.componentOf(cls).pendingInvokes(method);
        if (got != want) throw ScenarioFailure(std::to_string(want) + " pending " + what, std::to_string(got));
      },
      true);


  runner.addCommand(
      "expect-field",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 3, 3);
        Object& o = r.resolveRef(l.words[1]);
        const FieldSpec f = splitField(l.words[2].text);
        const ClassInfo& info = r.classNamed(f.cls);
        const FieldInfo* fi = info.field(f.field);
        if (!fi) throw ScenarioError("unknown field " + f.field + " of class " + f.cls);
        Component* c = nullptr;
        for (const auto& comp : o.components())
          if (comp->classInfo() == &info) {
            c = comp.get();
            break;
          }
        if (!c) throw ScenarioFailure(o.path() + " to have a " + info.name + " component", "none");
        const int size = fi->size(*c);
        // A negative size marks a plain field and a negative index means that none was written, so
        // the two have to agree. Size 3 with index 1 goes on, size -1 with index 1 is no list, and
        // size 0 without an index still asks for one.
        if ((size >= 0) != (f.index >= 0))
          throw ScenarioError(f.index >= 0 ? l.words[2].text + " is not a list field" : l.words[2].text + " is a list: add [index]");
        // An index past the end is a failure and not an error, because the length of a list is
        // part of the game's state: with 3 entries, index 3 ends here.
        if (f.index >= 0 && f.index >= size)
          throw ScenarioFailure(l.words[2].text + " to exist", "a list of " + std::to_string(size) + " entries");
        expectValue(r, o.path() + " " + l.words[2].text, fi->get(*c, f.index), l.words[3]);
      },
      true);
  runner.addCommand(
      "expect-exists",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 2, 2);
        const bool want = R::parseBool(l.words[2]);
        std::string got;
        // Only a missing object is an answer to this question. Other exceptions from resolveRef
        // pass through and are not mistaken for absence.
        try {
          got = r.resolveRef(l.words[1]).path();
        } catch (const MissingObject&) {
        }
        // An empty got stands for no object, so the two sides being equal is the failing case:
        // empty while wanted, or a path while unwanted.
        if (got.empty() == want)
          throw ScenarioFailure(l.words[1].text + (want ? " to exist" : " not to exist"), got.empty() ? "no such object" : got);
      },
      true);
  runner.addCommand(
      "expect-file",
      [](ScenarioRunner&, const ScenarioLine& l) {
        if (l.words.size() < 3) throw ScenarioError("expect-file takes NAME absent, NAME exists or NAME size N");
        const fs::path file = dataFile(l.words[1]);
        const std::string& how = l.words[2].text;
        // The error_code overloads report trouble through ec instead of throwing, so a missing
        // folder simply counts as no file. A directory of that name is no regular file and counts
        // as absent too.
        std::error_code ec;
        const bool exists = fs::is_regular_file(file, ec);
        const std::string seen = exists ? "a file of " + std::to_string(fs::file_size(file, ec)) + " bytes" : "no file";
        if (how == "absent" || how == "exists") {
          R::argCount(l, 2, 2);
          // For absent the right side is false, so a file that exists fails; for exists it is
          // true, so a missing one fails.
          if (exists != (how == "exists")) throw ScenarioFailure("file " + l.words[1].text + " " + how, seen);
        } else if (how == "size") {
          R::argCount(l, 3, 3);
          const int want = R::parseInt(l.words[3]);
          // Refused before the cast below, which would turn -1 into the largest unsigned value.
          if (want < 0) throw ScenarioError("expect-file takes a size of 0 or more");
          if (!exists || fs::file_size(file, ec) != static_cast<std::uintmax_t>(want))
            throw ScenarioFailure("file " + l.words[1].text + " of " + std::to_string(want) + " bytes", seen);
        } else {
          throw ScenarioError("expect-file takes absent, exists or size, got " + how);
        }
      },
      true);
  runner.addCommand(
      "expect-speed",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 2, 3);
        Object& o = r.resolveRef(l.words[1]);
        const float want = R::parseFloat(l.words[2]);
        const float tol = l.words.size() > 3 ? R::parseFloat(l.words[3]) : 1.0f;
        // Written as a negation so that a NaN tolerance is refused along with the negative ones.
        if (!(tol >= 0)) throw ScenarioError("expect-speed takes a tolerance of 0 or more");
        auto* rb = o.getComponent<Rigidbody>();
        if (!rb) throw ScenarioFailure(o.path() + " to have a Rigidbody", "none");
        // The length of the velocity has no direction, so reversing and falling count as speed
        // too. The factor turns metres per second into km/h: 10 becomes 36.
        const float got = glm::length(rb->velocity()) * 3.6f;
        if (!(std::fabs(got - want) <= tol))
          throw ScenarioFailure(o.path() + " at " + fmt(want) + " km/h", fmt(got) + " km/h");
      },
      true);
  // Short clips (a click, a tick) may end before the next expectation runs: these look at the
  // voices the device started, from the one after the last match on.
  struct StartedCursor {
    const AudioDevice* device = nullptr;
    // Serial of the last matched voice. Only voices with a greater serial are considered, so 0
    // stands for nothing matched yet.
    std::uint64_t serial = 0;
  };
  // Shared by the handlers of expect-sound-started and expect-no-sound-started: a match in the
  // first moves the point from which the second looks. Copying the struct into each handler would
  // break that link.
  auto cursor = std::make_shared<StartedCursor>();
  auto deviceOf = [](ScenarioRunner& r, const char* command) -> const AudioDevice& {
    const AudioDevice* device = nullptr;
    // The loop does not stop at a hit, so the last audio device among the modules is the one used.
    // Having none is an error, which is why a reference can be returned.
    for (auto* m : r.engine().modules())
      if (auto* d = dynamic_cast<AudioDevice*>(m)) device = d;
    if (!device) throw ScenarioError(std::string(command) + " needs the audio device, which this run does not have");
    return *device;
  };
  runner.addCommand(
      "expect-sound-started",
      [cursor, deviceOf](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 3);
        const std::string& clip = l.words[1].text;
        const bool volumeGiven = l.words.size() > 2;
        const float want = volumeGiven ? R::parseFloat(l.words[2]) : 0.0f;
        const float tol = l.words.size() > 3 ? R::parseFloat(l.words[3]) : 0.01f;
        if (!(tol >= 0)) throw ScenarioError("expect-sound-started takes a tolerance of 0 or more");
        const AudioDevice& device = deviceOf(r, "expect-sound-started");
        // A serial has meaning only for the device that gave it out, so another device starts the
        // search again from 0.
        if (cursor->device != &device) *cursor = StartedCursor{&device, 0};
        const StartedVoice* other = nullptr;
        for (const StartedVoice& v : device.started()) {
          if (v.serial <= cursor->serial || clipStem(v.clip) != clip) continue;
          // A start at the wrong volume does not end the search, as a later one may fit. The last
          // such voice is kept so that the failure can name its volume instead of saying that
          // nothing started.
          if (volumeGiven && !(std::fabs(v.volume - want) <= tol)) {
            other = &v;
            continue;
          }
          // Starts with lower serials are used up along with the match, whatever their clip: after
          // click 4 and tick 5, expecting tick first leaves click out of reach.
          cursor->serial = v.serial;
          return;
        }
        const std::string wanted = "clip " + clip + " started" + (volumeGiven ? " at volume " + fmt(want) : "");
        throw ScenarioFailure(wanted, other ? "volume " + fmt(other->volume) : "none started");
      },
      true);
  runner.addCommand(
      "expect-no-sound-started",
      [cursor, deviceOf](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 1, 1);
        const std::string& clip = l.words[1].text;
        const AudioDevice& device = deviceOf(r, "expect-no-sound-started");
        if (cursor->device != &device) *cursor = StartedCursor{&device, 0};
        // Looks at the starts since the last match, whatever their volume, and leaves the cursor
        // where it is, so the check can be repeated for other clips.
        for (const StartedVoice& v : device.started())
          if (v.serial > cursor->serial && clipStem(v.clip) == clip)
            throw ScenarioFailure("no voice of clip " + clip + " started", "one at volume " + fmt(v.volume));
      },
      true);
  runner.addCommand(
      "expect-sound",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        R::argCount(l, 2, 4);
        const std::string& clip = l.words[1].text;
        const std::string& state = l.words[2].text;
        if (state != "playing" && state != "silent") throw ScenarioError("expect-sound takes playing or silent, got " + state);
        if (state == "silent" && l.words.size() > 3) throw ScenarioError("expect-sound CLIP silent takes no volume");
        const AudioDevice* device = nullptr;
        for (auto* m : r.engine().modules())
          if (auto* d = dynamic_cast<AudioDevice*>(m)) device = d;
        if (!device) throw ScenarioError("expect-sound needs the audio device, which this run does not have");
        // One clip can have several voices at once, so the volumes of all of them are gathered
        // before anything is judged.
        std::vector<float> heard;
        for (const auto& v : device->voices())
          if (clipStem(v.clip) == clip) heard.push_back(v.volume);
        if (state == "silent") {
          // Silent means that the clip has no voice at all; a voice at volume 0 still counts as
          // playing.
          if (!heard.empty()) throw ScenarioFailure("clip " + clip + " silent", "playing at volume " + fmt(heard[0]));
          return;
        }
        if (heard.empty()) throw ScenarioFailure("clip " + clip + " playing", "silent");
        if (l.words.size() < 4) return;
        const float want = R::parseFloat(l.words[3]);
        const float tol = l.words.size() > 4 ? R::parseFloat(l.words[4]) : 0.01f;
        if (!(tol >= 0)) throw ScenarioError("expect-sound takes a tolerance of 0 or more");
        // One voice at the wanted volume is enough. When none fits, the failure names just the
        // first voice's volume.
        for (float v : heard)
          if (std::fabs(v - want) <= tol) return;
        throw ScenarioFailure("clip " + clip + " playing at volume " + fmt(want), "volume " + fmt(heard[0]));
      },
      true);
}

}  // namespace bg
