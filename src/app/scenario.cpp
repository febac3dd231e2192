#include "app/scenario.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "platform/value.hpp"

namespace bg {

namespace {
constexpr double kEps = 1e-6;

bool isIntText(const std::string& s) { return parse::looksInteger(s); }
bool isFloatText(const std::string& s) { return parse::looksDecimal(s); }
// An index into a list or a child list: a count too large for an int is simply out of range.
int indexOf(const std::string& s) {
  const long long v = parse::integer(s, INT64_MIN, INT64_MAX - 1);
  return v < 0 ? -1 : v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}
std::string quote(const std::string& s) { return ScenarioRunner::quoted(s); }
std::string fmt(float v) { return ScenarioRunner::number(v); }
std::string fmtVec(const Vec3& v) { return "(" + fmt(v.x) + " " + fmt(v.y) + " " + fmt(v.z) + ")"; }
}  // namespace

std::string ScenarioRunner::quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out + "\"";
}

std::string ScenarioRunner::number(float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
  return b;
}

std::vector<ScenarioLine> parseScenario(const std::string& text, int& errorLine) {
  std::vector<ScenarioLine> lines;
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    ++n;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    ScenarioLine line;
    line.number = n;
    std::size_t i = 0;
    while (i < raw.size()) {
      char c = raw[i];
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      if (c == '#') break;
      Word w;
      if (c == '"') {
        w.quoted = true;
        ++i;
        bool closed = false;
        while (i < raw.size()) {
          char d = raw[i];
          if (d == '"') {
            closed = true;
            ++i;
            break;
          }
          if (d == '\\') {
            if (i + 1 >= raw.size()) break;
            char e = raw[i + 1];
            if (e == 't') w.text += '\t';
            else if (e == 'n') w.text += '\n';
            else if (e == '"') w.text += '"';
            else if (e == '\\') w.text += '\\';
            else {
              errorLine = n;
              throw ScenarioError(std::string("unknown escape \\") + e + " in a quoted word");
            }
            i += 2;
            continue;
          }
          w.text += d;
          ++i;
        }
        if (!closed) {
          errorLine = n;
          throw ScenarioError("a quoted word is not closed");
        }
      } else {
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t') {
          if (raw[i] == '"') {
            errorLine = n;
            throw ScenarioError("a quote inside a word");
          }
          w.text += raw[i++];
        }
      }
      line.words.push_back(std::move(w));
    }
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

ScenarioRunner::ScenarioRunner(Engine& engine, std::function<bool(const std::string&)> start)
    : engine_(engine), start_(std::move(start)) {
  registerCore();
}

void ScenarioRunner::addCommand(const std::string& name, Handler h, bool isExpectation) {
  commands_[name] = std::move(h);
  isExpectation_[name] = isExpectation;
  missing_.erase(name);
}

void ScenarioRunner::markMissing(const std::string& command, const std::string& subsystem) {
  if (!commands_.count(command)) missing_[command] = subsystem;
}

int ScenarioRunner::runFile(const std::string& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  const char* why = nullptr;
  if (ec || !std::filesystem::exists(st)) why = "no such file";
  else if (std::filesystem::is_directory(st)) why = "it is a folder";
  else if (!std::filesystem::is_regular_file(st)) why = "it is not a regular file";
  std::ifstream in;
  if (!why) {
    in.open(path, std::ios::binary);
    if (!in) why = "permission denied";
  }
  if (why) {
    std::cout << path << ":0: cannot read the scenario file: " << why << std::endl;
    return 2;
  }
  // A script is a page of commands; megabytes of it are not one.
  constexpr std::size_t kMaxBytes = 4u << 20;
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    std::cout << path << ":0: cannot read the scenario file" << std::endl;
    return 2;
  }
  if (text.size() > kMaxBytes) {
    std::cout << path << ":0: the scenario file is larger than " << kMaxBytes << " bytes" << std::endl;
    return 2;
  }
  return runText(text, path);
}

int ScenarioRunner::runText(const std::string& text, const std::string& name) {
  int errLine = 0;
  std::vector<ScenarioLine> lines;
  try {
    lines = parseScenario(text, errLine);
  } catch (const ScenarioError& e) {
    std::cout << name << ":" << errLine << ": " << e.what() << std::endl;
    return 2;
  }
  Log::get().setKeepInMemory(true);
  logCursor_ = Log::get().nextSeq();
  for (const auto& l : lines) {
    try {
      dispatch(l);
    } catch (const ScenarioFailure& f) {
      Log::get().flush();
      std::cout << name << ":" << l.number << ": " << f.what() << std::endl;
      return 1;
    } catch (const ScenarioError& e) {
      Log::get().flush();
      std::cout << name << ":" << l.number << ": " << e.what() << std::endl;
      return 2;
    } catch (const std::exception& e) {
      Log::get().flush();
      std::cout << name << ":" << l.number << ": " << e.what() << std::endl;
      return 2;
    }
  }
  Log::get().flush();
  std::cout << "scenario " << name << ": " << expectations_ << " expectations held" << std::endl;
  return 0;
}

void ScenarioRunner::dispatch(const ScenarioLine& l) {
  const std::string& cmd = l.words[0].text;
  if (l.words[0].quoted) throw ScenarioError("a command cannot be quoted");
  auto it = commands_.find(cmd);
  if (it == commands_.end()) {
    auto m = missing_.find(cmd);
    if (m != missing_.end())
      throw ScenarioError("command " + cmd + " needs the " + m->second + ", which this build does not have yet");
    throw ScenarioError("unknown command " + cmd);
  }
  if (isExpectation_[cmd]) requireStarted(l);
  it->second(*this, l);
  if (isExpectation_[cmd]) ++expectations_;
}

void ScenarioRunner::requireStarted(const ScenarioLine& l) const {
  if (!started_) throw ScenarioError(l.words[0].text + " needs a started game: put a start command before it");
}

void ScenarioRunner::runFrame() {
  engine_.frame(frameTime_);
  // Entries before the match cursor are no longer needed; keep memory flat over long runs.
  Log::get().discardBefore(logCursor_);
}

void ScenarioRunner::argCount(const ScenarioLine& l, std::size_t min, std::size_t max) {
  const std::size_t n = l.words.size() - 1;
  if (n < min || n > max) {
    if (min == max)
      throw ScenarioError(l.words[0].text + " takes " + std::to_string(min) + " argument" + (min == 1 ? "" : "s"));
    throw ScenarioError(l.words[0].text + " takes " + std::to_string(min) + " to " + std::to_string(max) +
                        " arguments");
  }
}

// Numbers go through the same value parser as scene files: every integer must fit an int and every
// number must be finite, so nothing wraps or runs forever on an overflowed count.
Value ScenarioRunner::parseValue(const Word& w) {
  if (w.quoted) return w.text;
  if (w.text == "true") return true;
  if (w.text == "false") return false;
  if (w.text == "none") return std::monostate{};
  try {
    if (parse::looksInteger(w.text)) return static_cast<int>(parse::integer(w.text, INT32_MIN, INT32_MAX));
    if (parse::looksDecimal(w.text)) return static_cast<float>(parse::number(w.text));
  } catch (const ValueError& e) {
    throw ScenarioError(e.what());
  }
  throw ScenarioError("expected a value (integer, number with a decimal point, true, false or quoted text), got " +
                      w.text);
}

int ScenarioRunner::parseInt(const Word& w) {
  if (w.quoted) throw ScenarioError("expected an integer, got \"" + w.text + "\"");
  try {
    return static_cast<int>(parse::integer(w.text, INT32_MIN, INT32_MAX));
  } catch (const ValueError& e) {
    throw ScenarioError(e.what());
  }
}

float ScenarioRunner::parseFloat(const Word& w) {
  if (w.quoted || !(parse::looksInteger(w.text) || parse::looksDecimal(w.text)))
    throw ScenarioError("expected a number, got " + w.text);
  try {
    return static_cast<float>(parse::number(w.text));
  } catch (const ValueError& e) {
    throw ScenarioError(e.what());
  }
}

bool ScenarioRunner::parseBool(const Word& w) {
  if (!w.quoted && w.text == "true") return true;
  if (!w.quoted && w.text == "false") return false;
  throw ScenarioError("expected true or false, got " + w.text);
}

const ClassInfo& ScenarioRunner::classNamed(const std::string& cls) {
  const ClassInfo* info = engine_.reg().find(cls);
  if (!info) throw ScenarioError("unknown class " + cls);
  return *info;
}

Component& ScenarioRunner::componentOf(const std::string& cls) {
  const ClassInfo& info = classNamed(cls);
  Component* found = nullptr;
  engine_.forEachObject(
      [&](Object& o) {
        if (found) return;
        for (const auto& c : o.components())
          if (c->classInfo() == &info && c->isActiveAndEnabled()) {
            found = c.get();
            return;
          }
      },
      false);
  if (!found) throw ScenarioError("no active, enabled " + cls + " component in the scene");
  return *found;
}

namespace {
struct FieldSpec {
  std::string cls, field;
  int index = -1;
};
FieldSpec splitField(const std::string& s) {
  FieldSpec f;
  const auto dot = s.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= s.size())
    throw ScenarioError("expected Class.field, got " + s);
  f.cls = s.substr(0, dot);
  f.field = s.substr(dot + 1);
  const auto br = f.field.find('[');
  if (br != std::string::npos) {
    if (f.field.back() != ']') throw ScenarioError("expected Class.field[index], got " + s);
    const std::string idx = f.field.substr(br + 1, f.field.size() - br - 2);
    if (!isIntText(idx)) throw ScenarioError("expected an integer index in " + s);
    f.index = indexOf(idx);
    if (f.index < 0) throw ScenarioError("expected an index of 0 or more in " + s);
    f.field = f.field.substr(0, br);
  }
  return f;
}
}  // namespace

Object& ScenarioRunner::resolveRef(const Word& w) {
  const std::string& s = w.text;
  if (s.empty()) throw ScenarioError("empty reference");
  Object* cur = nullptr;
  std::string rest;
  if (s[0] == '/') {
    // A path from a scene root; walked segment by segment so that indexes work too.
    std::size_t i = 1;
    std::vector<std::string> parts;
    while (i <= s.size()) {
      std::size_t j = s.find('/', i);
      if (j == std::string::npos) j = s.size();
      parts.push_back(s.substr(i, j - i));
      i = j + 1;
    }
    for (const auto* list : {&engine_.roots(), &engine_.persistentRoots()}) {
      for (const auto& r : *list)
        if (r->name == parts[0]) {
          if (cur) throw ScenarioError("reference " + s + ": two scene roots are named " + parts[0]);
          cur = r.get();
        }
    }
    if (!cur) throw ScenarioError("reference " + s + ": no scene root named " + parts[0]);
    for (std::size_t k = 1; k < parts.size(); ++k) rest += "/" + parts[k];
  } else {
    std::size_t slash = s.find('/');
    std::string head = s.substr(0, slash);
    if (slash != std::string::npos) rest = s.substr(slash);
    if (head.rfind("tag:", 0) == 0) {
      cur = engine_.findWithTag(head.substr(4));
      if (!cur) throw ScenarioError("reference " + s + ": no active object tagged " + head.substr(4));
    } else {
      FieldSpec f = splitField(head);
      const ClassInfo& info = classNamed(f.cls);
      Value v;
      if (const StaticInfo* st = info.staticField(f.field)) {
        if (f.index >= 0) throw ScenarioError("static field " + head + " is not a list");
        v = st->get();
      } else if (const FieldInfo* fi = info.field(f.field)) {
        Component& c = componentOf(f.cls);
        if ((fi->size(c) >= 0) != (f.index >= 0))
          throw ScenarioError(f.index >= 0 ? head + " is not a list field" : head + " is a list: add [index]");
        if (f.index >= 0 && f.index >= fi->size(c))
          throw ScenarioError("reference " + s + ": index " + std::to_string(f.index) + " is out of range (" +
                              std::to_string(fi->size(c)) + " entries)");
        v = fi->get(c, f.index);
      } else {
        throw ScenarioError("unknown field " + f.field + " of class " + f.cls);
      }
      auto* ov = std::get_if<ObjectValue>(&v);
      if (!ov) throw ScenarioError(head + " is not a reference field");
      if (!ov->object) throw ScenarioError("reference " + s + ": " + head + " is empty");
      cur = ov->object;
    }
  }
  // Child steps: an index or a name.
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = rest.find('/', i + 1);
    if (j == std::string::npos) j = rest.size();
    const std::string part = rest.substr(i + 1, j - i - 1);
    i = j;
    if (part.empty()) continue;
    if (isIntText(part)) {
      const int k = indexOf(part);
      if (k < 0 || static_cast<std::size_t>(k) >= cur->childCount())
        throw ScenarioError("reference " + s + ": " + cur->path() + " has no child " + part);
      cur = &cur->child(static_cast<std::size_t>(k));
    } else {
      Object* found = nullptr;
      for (const auto& c : cur->children())
        if (c->name == part) {
          if (found) throw ScenarioError("reference " + s + ": two children of " + cur->path() + " are named " + part);
          found = c.get();
        }
      if (!found) throw ScenarioError("reference " + s + ": " + cur->path() + " has no child named " + part);
      cur = found;
    }
  }
  return *cur;
}

Value ScenarioRunner::fieldValue(const std::string& what, const ScenarioLine& l) {
  FieldSpec f = splitField(what);
  const ClassInfo& info = classNamed(f.cls);
  if (const StaticInfo* st = info.staticField(f.field)) {
    if (f.index >= 0) throw ScenarioError("static field " + what + " is not a list");
    return st->get();
  }
  const FieldInfo* fi = info.field(f.field);
  if (!fi) throw ScenarioError("unknown field " + f.field + " of class " + f.cls);
  if (!started_) throw ScenarioError("component fields need a started game");
  Component& c = componentOf(f.cls);
  const int size = fi->size(c);
  if ((size >= 0) != (f.index >= 0))
    throw ScenarioError(f.index >= 0 ? what + " is not a list field" : what + " is a list: add [index]");
  if (f.index >= 0 && f.index >= size)
    throw ScenarioFailure(what + " to exist", "a list of " + std::to_string(size) + " entries");
  return fi->get(c, f.index);
}

void ScenarioRunner::registerCore() {
  // ----- Commands that act ------------------------------------------------------------------
  addCommand(
      "pref",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 3, 3);
        const std::string& type = l.words[1].text;
        const std::string& key = l.words[2].text;
        const Word& v = l.words[3];
        if (type == "int") prefs().setInt(key, parseInt(v));
        else if (type == "float") prefs().setFloat(key, parseFloat(v));
        else if (type == "string") {
          if (!v.quoted) throw ScenarioError("a string preference takes a quoted text");
          prefs().setString(key, v.text);
        } else throw ScenarioError("pref takes int, float or string, got " + type);
        (void)r;
      },
      false);
  addCommand(
      "set",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 2, 2);
        FieldSpec f = splitField(l.words[1].text);
        const ClassInfo& info = r.classNamed(f.cls);
        Value v;
        const Word& w = l.words[2];
        bool isRefWord = !w.quoted && (w.text[0] == '/' || w.text.rfind("tag:", 0) == 0 ||
                                       (w.text.find('.') != std::string::npos && !isFloatText(w.text)));
        if (isRefWord) v = ObjectValue{&r.resolveRef(w)};
        else v = parseValue(w);
        try {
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
          fi->set(c, f.index, v);
        } catch (const FieldError& e) {
          throw ScenarioError(l.words[1].text + ": " + e.what());
        } catch (const IndexError& e) {
          throw ScenarioError(e.what());
        }
      },
      false);
  addCommand(
      "start",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 0, 1);
        std::string scene = l.words.size() > 1 ? l.words[1].text : "0";
        if (!r.start_(scene)) throw ScenarioError("scene " + scene + " cannot be loaded (see the log)");
        r.started_ = true;
        r.runFrame();
      },
      false);
  addCommand(
      "frames",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        r.requireStarted(l);
        const int n = parseInt(l.words[1]);
        if (n < 0) throw ScenarioError("frames takes a count of 0 or more");
        for (int i = 0; i < n; ++i) r.runFrame();
      },
      false);
  addCommand(
      "wait",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        r.requireStarted(l);
        const double secs = parseFloat(l.words[1]);
        // Longer than a day of game time is a typo, not a test: it would never end.
        if (!(secs >= 0 && secs <= 86400)) throw ScenarioError("wait takes 0 to 86400 seconds, got " + l.words[1].text);
        const double until = r.engine().time().unscaledTime() + secs - kEps;
        while (r.engine().time().unscaledTime() < until) r.runFrame();
      },
      false);
  addCommand(
      "frame-time",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        const float t = parseFloat(l.words[1]);
        // Below a microsecond a wait needs more frames than any run can play.
        if (!(t >= 1e-6f && t <= 10.0f))
          throw ScenarioError("frame-time takes 0.000001 to 10 seconds, got " + l.words[1].text);
        r.frameTime_ = t;
      },
      false);
  addCommand(
      "screen",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 2, 2);
        const int w = parseInt(l.words[1]), h = parseInt(l.words[2]);
        if (w <= 0 || h <= 0) throw ScenarioError("screen takes a positive width and height");
        r.engine().setScreenSize(w, h);
      },
      false);
  addCommand(
      "call",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 2);
        r.requireStarted(l);
        const std::string& what = l.words[1].text;
        const auto dot = what.find('.');
        if (dot == std::string::npos) throw ScenarioError("expected Class.method, got " + what);
        const std::string cls = what.substr(0, dot), method = what.substr(dot + 1);
        const ClassInfo& info = r.classNamed(cls);
        const MethodInfo* m = info.method(method);
        if (!m) throw ScenarioError("unknown method " + method + " of class " + cls);
        Value arg = l.words.size() > 2 ? parseValue(l.words[2]) : Value{};
        Component& c = r.componentOf(cls);
        r.engine().gui().clearCalls();
        try {
          // The argument kind is checked before the call, so a mismatch is the file's fault.
          if (m->arg == ArgKind::Float && std::holds_alternative<int>(arg))
            arg = static_cast<float>(std::get<int>(arg));
          const ArgKind given = arg.index() == 0   ? ArgKind::None
                                : arg.index() == 1 ? ArgKind::Int
                                : arg.index() == 2 ? ArgKind::Float
                                : arg.index() == 3 ? ArgKind::Bool
                                                   : ArgKind::String;
          if (given != m->arg) throw ScenarioError("wrong argument for " + what);
        } catch (const ScenarioError&) {
          throw;
        }
        // Like a control's call: an error inside is logged and the game goes on.
        r.engine().guarded(&c, method.c_str(), [&] { m->call(c, arg); });
        Log::get().flush();
      },
      false);
  addCommand(
      "key",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        r.engine().input().queueKey(l.words[1].text);
      },
      false);

  // ----- Expectations -----------------------------------------------------------------------
  auto activeCheck = [](bool self) {
    return [self](ScenarioRunner& r, const ScenarioLine& l) {
      argCount(l, 2, 2);
      Object& o = r.resolveRef(l.words[1]);
      const bool want = parseBool(l.words[2]);
      const bool got = self ? o.activeSelf() : o.activeInHierarchy();
      if (got != want)
        throw ScenarioFailure(o.path() + (self ? " self-active " : " active ") + (want ? "true" : "false"),
                              got ? "true" : "false");
    };
  };
  addCommand("expect-active", activeCheck(false), true);
  addCommand("expect-self-active", activeCheck(true), true);
  addCommand(
      "expect-enabled",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 3, 3);
        Object& o = r.resolveRef(l.words[1]);
        const ClassInfo& info = r.classNamed(l.words[2].text);
        const bool want = parseBool(l.words[3]);
        for (const auto& c : o.components()) {
          if (c->classInfo() != &info) continue;
          if (c->enabled() != want)
            throw ScenarioFailure(o.path() + " " + info.name + " enabled " + (want ? "true" : "false"),
                                  c->enabled() ? "true" : "false");
          return;
        }
        throw ScenarioFailure(o.path() + " to have a " + info.name + " component", "none");
      },
      true);
  addCommand(
      "expect-pref",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        (void)r;
        if (l.words.size() >= 2 && l.words[1].text == "absent") {
          argCount(l, 2, 2);
          const std::string& key = l.words[2].text;
          if (prefs().hasKey(key)) throw ScenarioFailure("preference " + key + " absent", "it is stored");
          return;
        }
        argCount(l, 3, 3);
        const std::string& type = l.words[1].text;
        const std::string& key = l.words[2].text;
        if (!prefs().hasKey(key)) throw ScenarioFailure("preference " + key + " stored", "absent");
        if (type == "int") {
          const int want = parseInt(l.words[3]), got = prefs().getInt(key, INT32_MIN);
          if (got == INT32_MIN) throw ScenarioFailure("int preference " + key, "a value of another type");
          if (want != got) throw ScenarioFailure(key + " = " + std::to_string(want), std::to_string(got));
        } else if (type == "float") {
          const float want = parseFloat(l.words[3]);
          const float got = prefs().getFloat(key, NAN);
          if (std::isnan(got)) throw ScenarioFailure("float preference " + key, "a value of another type");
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
  addCommand(
      "expect",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 2, 2);
        Value got = r.fieldValue(l.words[1].text, l);
        const Word& w = l.words[2];
        Value want;
        if (std::holds_alternative<ObjectValue>(got)) {
          if (!w.quoted && w.text == "none") want = ObjectValue{nullptr};
          else want = ObjectValue{&r.resolveRef(w)};
        } else {
          want = parseValue(w);
        }
        bool eq;
        if (auto* gf = std::get_if<float>(&got)) {
          float wf;
          if (auto* wi = std::get_if<int>(&want)) wf = static_cast<float>(*wi);
          else if (auto* wv = std::get_if<float>(&want)) wf = *wv;
          else throw ScenarioError(l.words[1].text + " is a number; expected a number");
          eq = std::fabs(*gf - wf) <= 1e-5f * std::max(1.0f, std::fabs(wf));
        } else {
          if (got.index() != want.index() && !std::holds_alternative<std::monostate>(got))
            throw ScenarioError(l.words[1].text + " holds " + describe(got) + "; the expected value " + w.text +
                                " is of another type");
          eq = got == want;
        }
        if (!eq) throw ScenarioFailure(l.words[1].text + " = " + describe(want), describe(got));
      },
      true);
  addCommand(
      "expect-scene",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        if (r.engine().activeSceneName() != l.words[1].text)
          throw ScenarioFailure("scene " + l.words[1].text, r.engine().activeSceneName());
      },
      true);
  auto logCheck = [](bool contains) {
    return [contains](ScenarioRunner& r, const ScenarioLine& l) {
      argCount(l, 1, 1);
      Log::get().flush();
      const std::string& want = l.words[1].text;
      auto entries = Log::get().entriesFrom(r.logCursor_);
      for (const auto& e : entries) {
        if (contains ? e.text.find(want) != std::string::npos : e.text == want) {
          r.logCursor_ = e.seq + 1;
          return;
        }
      }
      std::string got = entries.empty() ? "no log entries since the last match" : "";
      const std::size_t from = entries.size() > 5 ? entries.size() - 5 : 0;
      for (std::size_t i = from; i < entries.size(); ++i) got += (i > from ? ", " : "last entries: ") + quote(entries[i].text);
      throw ScenarioFailure(std::string("a log entry ") + (contains ? "containing " : "") + quote(want), got);
    };
  };
  addCommand("expect-log", logCheck(false), true);
  addCommand("expect-log-contains", logCheck(true), true);
  addCommand(
      "expect-no-log",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        Log::get().flush();
        for (const auto& e : Log::get().entriesFrom(r.logCursor_))
          if (e.text.find(l.words[1].text) != std::string::npos)
            throw ScenarioFailure("no log entry containing " + quote(l.words[1].text), quote(e.text));
      },
      true);
  addCommand(
      "expect-time-scale",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        const float want = parseFloat(l.words[1]), got = r.engine().time().timeScale;
        if (std::fabs(want - got) > 1e-5f) throw ScenarioFailure("time scale " + fmt(want), fmt(got));
      },
      true);
  addCommand(
      "expect-volume",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        const float want = parseFloat(l.words[1]), got = r.engine().masterVolume;
        if (std::fabs(want - got) > 1e-5f) throw ScenarioFailure("master volume " + fmt(want), fmt(got));
      },
      true);
  addCommand(
      "expect-axis",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 2, 2);
        const float want = parseFloat(l.words[2]), got = r.engine().input().axis(l.words[1].text);
        if (std::fabs(want - got) > 1e-5f) throw ScenarioFailure("axis " + l.words[1].text + " = " + fmt(want), fmt(got));
      },
      true);
  addCommand(
      "expect-position",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 4, 5);
        Object& o = r.resolveRef(l.words[1]);
        const Vec3 want(parseFloat(l.words[2]), parseFloat(l.words[3]), parseFloat(l.words[4]));
        const float tol = l.words.size() > 5 ? parseFloat(l.words[5]) : 0.01f;
        const Vec3 got = o.position();
        for (int i = 0; i < 3; ++i)
          if (std::fabs(got[i] - want[i]) > tol)
            throw ScenarioFailure(o.path() + " at " + fmtVec(want), fmtVec(got));
      },
      true);
  addCommand(
      "expect-rotation",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 4, 5);
        Object& o = r.resolveRef(l.words[1]);
        const Vec3 e(parseFloat(l.words[2]), parseFloat(l.words[3]), parseFloat(l.words[4]));
        const float tol = l.words.size() > 5 ? parseFloat(l.words[5]) : 0.1f;
        const float a = angleBetween(o.rotation(), eulerToQuat(e));
        if (a > tol) throw ScenarioFailure(o.path() + " rotated " + fmtVec(e), fmtVec(o.eulerAngles()) + " (" + fmt(a) + " degrees off)");
      },
      true);
  addCommand(
      "expect-at",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 2, 3);
        Object& o = r.resolveRef(l.words[1]);
        Object& other = r.resolveRef(l.words[2]);
        const float tol = l.words.size() > 3 ? parseFloat(l.words[3]) : 0.01f;
        const Vec3 a = o.position(), b = other.position();
        for (int i = 0; i < 3; ++i)
          if (std::fabs(a[i] - b[i]) > tol)
            throw ScenarioFailure(o.path() + " at " + other.path() + " " + fmtVec(b), fmtVec(a));
        const float ang = angleBetween(o.rotation(), other.rotation());
        if (ang > 0.1f)
          throw ScenarioFailure(o.path() + " rotated as " + other.path(), fmt(ang) + " degrees off");
      },
      true);
  addCommand(
      "expect-gui-label",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        if (l.words.size() != 2 && l.words.size() != 6) throw ScenarioError("expect-gui-label takes TEXT [X Y W H]");
        const std::string& want = l.words[1].text;
        std::string seen;
        for (const auto& item : r.engine().gui().lastPass()) {
          if (item.kind != GuiItem::Label) continue;
          if (!seen.empty()) seen += ", ";
          seen += quote(item.text) + " at (" + fmt(item.rect.x) + " " + fmt(item.rect.y) + " " + fmt(item.rect.w) + " " +
                  fmt(item.rect.h) + ")";
          if (item.text != want) continue;
          if (l.words.size() == 6) {
            const Rect rr{parseFloat(l.words[2]), parseFloat(l.words[3]), parseFloat(l.words[4]), parseFloat(l.words[5])};
            if (std::fabs(rr.x - item.rect.x) > 0.5f || std::fabs(rr.y - item.rect.y) > 0.5f ||
                std::fabs(rr.w - item.rect.w) > 0.5f || std::fabs(rr.h - item.rect.h) > 0.5f)
              continue;
          }
          return;
        }
        throw ScenarioFailure("a GUI label " + quote(want), seen.empty() ? "no labels" : seen);
      },
      true);
  addCommand(
      "expect-gui-button",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 1, 1);
        for (const auto* list : {&r.engine().gui().lastPass(), &r.engine().gui().callItems()})
          for (const auto& item : *list)
            if (item.kind == GuiItem::Button && item.text == l.words[1].text) return;
        throw ScenarioFailure("a GUI button " + quote(l.words[1].text), "none");
      },
      true);
  addCommand(
      "expect-scheduled",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        argCount(l, 2, 2);
        const std::string& what = l.words[1].text;
        const auto dot = what.find('.');
        if (dot == std::string::npos) throw ScenarioError("expected Class.method, got " + what);
        const std::string cls = what.substr(0, dot), method = what.substr(dot + 1);
        if (!r.classNamed(cls).method(method)) throw ScenarioError("unknown method " + method + " of class " + cls);
        const int want = parseInt(l.words[2]);
        const int got = r.componentOf(cls).pendingInvokes(method);
        if (got != want) throw ScenarioFailure(std::to_string(want) + " pending " + what, std::to_string(got));
      },
      true);

  // Commands of subsystems that later builds bring; each fails clearly until then.
  for (const char* c : {"tap", "slide", "expect-text", "expect-alpha", "expect-url", "expect-quit"})
    markMissing(c, "user-interface and application services");
  for (const char* c : {"enter", "collide", "expect-kinematic", "expect-frozen"}) markMissing(c, "physics subsystem");
  for (const char* c : {"ad-fill", "ad-raise", "expect-ad", "expect-event", "expect-no-event"})
    markMissing(c, "advertising and analytics services");
}

}  // namespace bg
