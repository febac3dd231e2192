/*
 * Parses scenario scripts and plays them against the engine, turning the outcome into an exit
 * code. The whole text becomes lines of words before any command runs; each line then goes to the
 * handler registered under its first word. Handlers call back into the helpers here to check
 * arguments, parse values and find classes, components and objects. Exceptions carry the result: a
 * failed expectation ends the run with 1, a faulty script with 2. Expectations and component
 * fields need the started flag, which the start and restart commands set.
 */
#include "app/scenario.hpp"

#include "app/scenario_commands.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <filesystem>
#include <sstream>

#include "platform/file_text.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "platform/value.hpp"

namespace bg {

namespace scen {
bool isIntText(const std::string& s) { return parse::looksInteger(s); }
bool isFloatText(const std::string& s) { return parse::looksDecimal(s); }
std::string quote(const std::string& s) { return ScenarioRunner::quoted(s); }
std::string fmt(float v) { return ScenarioRunner::number(v); }
std::string fmtVec(const Vec3& v) { return "(" + fmt(v.x) + " " + fmt(v.y) + " " + fmt(v.z) + ")"; }
}  // namespace scen

namespace {
// An index into a list or a child list: a count too large for an int is simply out of range.
int indexOf(const std::string& s) {
  const long long v = parse::integer(s, INT64_MIN, INT64_MAX - 1);
  // Clamping before the cast keeps a huge index from wrapping: 4294967296 becomes INT32_MAX and
  // fails the callers' range checks, where a plain cast would give 0 and pick the first entry.
  // Negative input collapses to -1.
  return v < 0 ? -1 : v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}
}  // namespace
using namespace scen;

// Uses the same four escapes that parseScenario reads back, so a printed text can be pasted into a
// script as one quoted word.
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

// %g keeps six significant digits, so 1234567 prints as 1.23457e+06. That suits messages but does
// not read back exactly.
std::string ScenarioRunner::number(float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
  return b;
}

// errorLine is written only just before a throw, so it means nothing after a normal return. Blank
// and comment lines are dropped from the result but still counted, which keeps each line's number
// equal to its place in the text.
std::vector<ScenarioLine> parseScenario(const std::string& text, int& errorLine) {
  std::vector<ScenarioLine> lines;
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    ++n;
    // getline leaves the carriage return of a CRLF file, which would otherwise stick to the last
    // word or turn a blank line into a command.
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
      // A # opens a comment only where a word could begin; inside a word, as in a#b, it is
      // ordinary text.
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
            // A backslash at the very end of the line has nothing to escape; leaving the loop with
            // closed still false reports it as an unclosed quote.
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
        // Bare words know no escapes and end only at a space or tab, so anything with blanks,
        // quotes or a leading # must be quoted.
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t') {
          if (raw[i] == '"') {
            errorLine = n;
            throw ScenarioError("a quote inside a word");
          }
          w.text += raw[i++];
        }
      }
      // An empty pair of quotes still counts as a word, which is how a script passes empty text.
      // No blank is needed after a closing quote: "a"b gives two words.
      line.words.push_back(std::move(w));
    }
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

ScenarioRunner::ScenarioRunner(Engine& engine, std::function<bool(const std::string&)> start)
    : engine_(engine), start_(std::move(start)) {
  // Remembers pointers into the registry along with the values, so all classes must be registered
  // before the runner is built and the registry must outlive it. The restart command writes these
  // values back.
  for (const auto& [name, info] : engine_.reg().classes())
    for (const auto& [field, st] : info.statics) staticStart_.emplace_back(&st, st.get());
  addActCommands(*this);
  addStateExpectations(*this);
  addRecordExpectations(*this);
  addInputCommands(*this);
}

// Both maps are set together, so replacing a command also replaces whether it counts as an
// expectation.
void ScenarioRunner::addCommand(const std::string& name, Handler h, bool isExpectation) {
  commands_[name] = std::move(h);
  isExpectation_[name] = isExpectation;
}

int ScenarioRunner::runFile(const std::string& path) {
  // A script is a page of commands; megabytes of it are not one.
  constexpr std::size_t kMaxBytes = 4u << 20;
  std::string text;
  switch (const FileRead r = readFileText(path, text, kMaxBytes, true)) {
    case FileRead::Read: return runText(text, path);
    case FileRead::Unreadable: std::cout << path << ":0: cannot read the scenario file" << std::endl; return 2;
    case FileRead::TooLarge:
      std::cout << path << ":0: the scenario file is larger than " << kMaxBytes << " bytes" << std::endl;
      return 2;
    default: std::cout << path << ":0: cannot read the scenario file: " << fileReadProblem(r) << std::endl; return 2;
  }
}

// Parsing comes first as a whole, so a syntax error on the last line stops the script before its
// first command has changed anything.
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
  // Starts matching at the next entry to be logged; whatever was logged before this run is
  // discarded by its first frame.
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
      // This handler has to stay last: ScenarioFailure is a std::exception too, and caught here it
      // would return 2 instead of 1.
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
  // The first word exists because parseScenario drops lines without words.
  const std::string& cmd = l.words[0].text;
  if (l.words[0].quoted) throw ScenarioError("a command cannot be quoted");
  auto it = commands_.find(cmd);
  if (it == commands_.end()) throw ScenarioError("unknown command " + cmd);
  // Checked here once for every expectation; other commands that need a scene call requireStarted
  // themselves.
  if (isExpectation_[cmd]) requireStarted(l);
  it->second(*this, l);
  // Reached only when the handler returned without throwing, so the final count holds just the
  // expectations that passed. An expectation wrapped in within counts once, because within calls
  // its handler directly.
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
  // The command itself is word 0 and not an argument, hence the minus one.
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
  // Quotes win over every other reading: "true" and "5" in quotes stay text.
  if (w.quoted) return w.text;
  if (w.text == "true") return true;
  if (w.text == "false") return false;
  if (w.text == "none") return std::monostate{};
  try {
    // The spelling picks the type: 3 becomes an int and 3.0 a float. Write the point when a float
    // is meant.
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
  // Whole numbers are welcome here, unlike in parseValue, where they would become ints: both 2 and
  // 2.5 give a float.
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
  // The callback cannot end the walk, so it ignores the remaining objects once something is found;
  // without that, the last match would win instead of the first. Classes are compared by the
  // address of their record, so the component's own class must be the one named.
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

namespace scen {
// Splits at the first dot and takes an optional index off the end: Wheel.points[2] gives class
// Wheel, field points and index 2. Without brackets the index keeps its default, which callers
// recognise by its being negative.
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
    // For points[2] the bracket is at 6 and the size is 9, so one character from position 7 is
    // taken. The check for a closing bracket above keeps the length from going below zero.
    const std::string idx = f.field.substr(br + 1, f.field.size() - br - 2);
    if (!isIntText(idx)) throw ScenarioError("expected an integer index in " + s);
    f.index = indexOf(idx);
    if (f.index < 0) throw ScenarioError("expected an index of 0 or more in " + s);
    f.field = f.field.substr(0, br);
  }
  return f;
}
}  // namespace scen

// Finds a starting object from a root path, a tag or a reference field, then walks the remaining
// steps down its children. MissingObject is thrown where the object may still appear, so within
// can retry; ambiguous names and wrong types throw a plain ScenarioError, which ends the script at
// once.
Object& ScenarioRunner::resolveRef(const Word& w) {
  const std::string& s = w.text;
  if (s.empty()) throw ScenarioError("empty reference");
  Object* cur = nullptr;
  std::string rest;
  if (s[0] == '/') {
    // A path from a scene root; walked segment by segment so that indexes work too.
    const std::vector<std::string> parts = splitPath(s, 1);
    // Scene roots and persistent roots are searched together, so one name present in both lists is
    // ambiguous as well.
    for (const auto* list : {&engine_.roots(), &engine_.persistentRoots()}) {
      for (const auto& r : *list)
        if (r->name == parts[0]) {
          if (cur) throw ScenarioError("reference " + s + ": two scene roots are named " + parts[0]);
          cur = r.get();
        }
    }
    if (!cur) throw MissingObject("reference " + s + ": no scene root named " + parts[0]);
    // Rebuilds the steps after the root with leading slashes, the form the child loop expects:
    // /A/B/2 leaves /B/2.
    for (std::size_t k = 1; k < parts.size(); ++k) rest += "/" + parts[k];
  } else {
    std::size_t slash = s.find('/');
    std::string head = s.substr(0, slash);
    if (slash != std::string::npos) rest = s.substr(slash);
    if (head.rfind("tag:", 0) == 0) {
      cur = engine_.findWithTag(head.substr(4));
      if (!cur) throw MissingObject("reference " + s + ": no active object tagged " + head.substr(4));
    } else {
      FieldSpec f = splitField(head);
      const ClassInfo& info = classNamed(f.cls);
      Value v;
      // Static fields are tried first, as they can be read without any component in the scene.
      if (const StaticInfo* st = info.staticField(f.field)) {
        if (f.index >= 0) throw ScenarioError("static field " + head + " is not a list");
        v = st->get();
      } else if (const FieldInfo* fi = info.field(f.field)) {
        Component& c = componentOf(f.cls);
        // A negative size marks a field that is not a list. The index must be given for lists and
        // only for them.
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
      if (!ov->object) throw MissingObject("reference " + s + ": " + head + " is empty");
      cur = ov->object;
    }
  }
  // Child steps: an index or a name.
  std::size_t i = 0;
  // i rests on a slash at the start of each round. For /2/Door the first round takes 2 and moves i
  // to position 2; the second finds no further slash and takes Door up to the end.
  while (i < rest.size()) {
    std::size_t j = rest.find('/', i + 1);
    if (j == std::string::npos) j = rest.size();
    const std::string part = rest.substr(i + 1, j - i - 1);
    i = j;
    // Doubled and trailing slashes leave empty steps, which are skipped.
    if (part.empty()) continue;
    // A step that reads as an integer is a position counted from 0, so a child whose name is a
    // number can be reached only by its index.
    if (isIntText(part)) {
      const int k = indexOf(part);
      if (k < 0 || static_cast<std::size_t>(k) >= cur->childCount())
        throw MissingObject("reference " + s + ": " + cur->path() + " has no child " + part);
      cur = &cur->child(static_cast<std::size_t>(k));
    } else {
      Object* found = nullptr;
      for (const auto& c : cur->children())
        if (c->name == part) {
          if (found) throw ScenarioError("reference " + s + ": two children of " + cur->path() + " are named " + part);
          found = c.get();
        }
      if (!found) throw MissingObject("reference " + s + ": " + cur->path() + " has no child named " + part);
      cur = found;
    }
  }
  return *cur;
}

Value ScenarioRunner::fieldValue(const std::string& what, const ScenarioLine& l) {
  FieldSpec f = splitField(what);
  const ClassInfo& info = classNamed(f.cls);
  // Static fields return before the started check because they exist without a scene.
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
  // Unlike in resolveRef, a list that is too short is a failed expectation here, not a faulty
  // script, so within keeps trying while the list may still grow.
  if (f.index >= 0 && f.index >= size)
    throw ScenarioFailure(what + " to exist", "a list of " + std::to_string(size) + " entries");
  return fi->get(c, f.index);
}

}  // namespace bg
