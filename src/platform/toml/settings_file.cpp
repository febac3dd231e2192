// The settings file in TOML, through toml++.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <toml++/toml.h>

#include "platform/atomic_file.hpp"
#include "platform/settings.hpp"

namespace bg {

namespace fs = std::filesystem;

namespace {

// A key that is there must have the right type; one that is not keeps its default.
class Reader {
public:
  explicit Reader(const toml::table& root) : root_(root) {}
  // Holds the first failure only; while it is set, find() returns null and every later read leaves
  // its output alone.
  std::string error;

  // Null means either absent, which is fine, or not a table, which also sets error; callers tell
  // the two apart by error.
  const toml::table* section(const char* name) {
    const toml::node* n = root_.get(name);
    if (!n) return nullptr;
    if (!n->is_table()) fail(std::string(name) + " must be a table");
    return n->as_table();
  }
  void integer(const char* sec, const char* key, int& out) {
    if (const toml::node* n = find(sec, key)) {
      // value_exact does no conversion, so 800.0 or "800" is refused where 800 is wanted.
      const auto v = n->value_exact<std::int64_t>();
      if (!v) return fail(name(sec, key) + " must be a whole number");
      // TOML integers are 64-bit: 3000000000 would not survive the cast to a 32-bit int, so it is
      // refused first.
      if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return fail(name(sec, key) + " is out of range");
      out = static_cast<int>(*v);
    }
  }
  void optionalInteger(const char* sec, const char* key, std::optional<int>& out) {
    if (find(sec, key)) {
      // A wrong value makes integer() leave v at 0, and out gets that 0; the recorded error then
      // makes parseSettings discard the whole result.
      int v = 0;
      integer(sec, key, v);
      out = v;
    }
  }
  void boolean(const char* sec, const char* key, bool& out) {
    if (const toml::node* n = find(sec, key)) {
      const auto v = n->value_exact<bool>();
      if (!v) return fail(name(sec, key) + " must be true or false");
      out = *v;
    }
  }
  void number(const char* sec, const char* key, float& out) {
    if (const toml::node* n = find(sec, key)) {
      // Whole numbers pass too, so dead_zone = 0 reads as 0.0.
      if (!n->is_number()) return fail(name(sec, key) + " must be a number");
      out = static_cast<float>(*n->value<double>());
    }
  }
  void text(const char* sec, const char* key, std::string& out) {
    if (const toml::node* n = find(sec, key)) {
      const auto v = n->value_exact<std::string>();
      if (!v) return fail(name(sec, key) + " must be a string");
      out = *v;
    }
  }

private:
  static std::string name(const char* sec, const char* key) {
    return sec ? std::string(sec) + "." + key : std::string(key);
  }
  const toml::node* find(const char* sec, const char* key) {
    if (!error.empty()) return nullptr;
    const toml::table* t = sec ? section(sec) : &root_;
    return t ? t->get(key) : nullptr;
  }
  void fail(std::string message) {
    if (error.empty()) error = std::move(message);
  }
  const toml::table& root_;
};

// Creates the missing levels from the top down, as mkdir makes one at a time. EEXIST is accepted,
// so folders already there keep their mode; new ones are open to the owner only.
void makeDirs(const fs::path& dir) {
  fs::path cur;
  for (const auto& part : dir) {
    cur /= part;
    if (cur.string().empty()) continue;
    if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot create the folder " + cur.string() + ": " + std::strerror(errno));
  }
}

// settings.toml.bad-20261224-015900, with -2, -3, ... when that name is taken: a kept file is
// never overwritten.
std::string asideName(const std::string& path) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  // The suffix goes on the full path, so the kept file stays in the same folder and moving it is a
  // plain rename.
  const std::string base = path + ".bad-" + stamp;
  std::string candidate = base;
  for (int n = 2; fs::exists(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

}  // namespace

// Fills a local Settings over its defaults, checks it as a whole, and only then moves it to out:
// on false, out is untouched and error says why.
bool parseSettings(const std::string& text, Settings& out, std::string& error) {
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    std::ostringstream msg;
    msg << "line " << e.source().begin.line << ": " << e.description();
    error = msg.str();
    return false;
  }
  Settings s;
  Reader r(root);
  r.integer("window", "width", s.windowWidth);
  r.integer("window", "height", s.windowHeight);
  r.optionalInteger("window", "x", s.windowX);
  r.optionalInteger("window", "y", s.windowY);
  r.boolean("window", "fullscreen", s.fullscreen);
  r.integer("window", "display", s.display);
  r.boolean("window", "vsync", s.vsync);
  r.text("graphics", "quality", s.quality);
  r.text("camera", "view", s.cameraView);
  r.number("controller", "dead_zone", s.deadZone);
  r.boolean("controller", "invert_steering", s.invertSteering);
  r.boolean("controller", "invert_throttle", s.invertThrottle);
  r.text(nullptr, "language", s.language);
  // The loop over the keys writes r.error directly rather than through fail(), so this check keeps
  // an earlier message from being replaced.
  if (r.error.empty()) {
    if (const toml::table* keys = r.section("keys")) {
      // The file's bindings win; an action it leaves out keeps its default key unless that key
      // is now taken, in which case it stays unbound rather than clash.
      std::map<std::string, std::string> bound;
      for (const auto& [action, node] : *keys) {
        const auto key = node.value_exact<std::string>();
        if (!key) {
          r.error = "keys." + std::string(action.str()) + " must be a string";
          break;
        }
        bound[std::string(action.str())] = *key;
      }
      // Say the defaults are jump = K and wave = L, and the file has only wave = K: wave keeps K,
      // while jump finds K taken and gets no entry. Defaults added in earlier rounds count as
      // taken too.
      for (const auto& [action, key] : Settings::defaultKeyBindings()) {
        if (bound.count(action)) continue;
        bool taken = false;
        for (const auto& [a, k] : bound) taken = taken || k == key;
        if (!taken) bound[action] = key;
      }
      s.keys = std::move(bound);
    }
  }
  if (!r.error.empty()) {
    error = r.error;
    return false;
  }
  // Types are settled by now; this judges the values themselves, by the same check saveSettings
  // applies before writing.
  if (std::string problem = settingsProblem(s); !problem.empty()) {
    error = problem;
    return false;
  }
  out = std::move(s);
  return true;
}

std::string formatSettings(const Settings& s) {
  // Written by hand rather than through toml++'s printer, for comments and for numbers as a
  // person types them. The texts are the settings' own (validated names), quoted the TOML way.
  auto str = [](const std::string& v) {
    std::ostringstream o;
    o << toml::value<std::string>(v);
    return o.str();
  };
  auto flag = [](bool v) { return v ? "true" : "false"; };
  char zone[32];
  // to_chars gives the shortest text that reads back as the same float: 0.2f becomes 0.2, not
  // 0.200000003. It adds no terminator, hence the end pointer. A zero comes out as "0" and gets
  // ".0" below.
  const auto end = std::to_chars(zone, zone + sizeof zone, s.deadZone).ptr;
  std::string zoneText(zone, end);
  if (zoneText.find_first_of(".e") == std::string::npos) zoneText += ".0";  // a TOML float
  std::ostringstream out;
  // In TOML a key belongs to the last table header above it, so language has to come before
  // [window].
  out << "# busgame settings. The game writes this file; a file it cannot read is kept aside as\n"
         "# settings.toml.bad-<time> and the defaults are used. Command-line options override it\n"
         "# for one run.\n\n"
      << "language = " << str(s.language) << "\n\n"
      << "[window]\n"
      << "width = " << s.windowWidth << "\n"
      << "height = " << s.windowHeight << "\n";
  // The position is written as a pair or not at all; with just one half set, neither line appears.
  if (s.windowX && s.windowY) out << "x = " << *s.windowX << "\ny = " << *s.windowY << "\n";
  out << "fullscreen = " << flag(s.fullscreen) << "\n"
      << "display = " << s.display << "\n"
      << "vsync = " << flag(s.vsync) << "\n\n"
      << "[graphics]\n# auto, low, medium or high\nquality = " << str(s.quality) << "\n\n"
      << "[camera]\n# follow, near, far (behind the bus), driver (the driver's seat) or top (from above)\nview = " << str(s.cameraView) << "\n\n"
      << "[controller]\n# how much of the sticks' travel from centre is ignored, 0 to 0.9\n"
      << "dead_zone = " << zoneText << "\n"
      << "invert_steering = " << flag(s.invertSteering) << "\n"
      << "invert_throttle = " << flag(s.invertThrottle) << "\n\n"
      << "[keys]\n";
  for (const auto& [action, key] : s.keys) out << action << " = " << str(key) << "\n";
  return out.str();
}

bool saveSettings(const std::string& path, const Settings& s, std::string& error) {
  // Checked before any folder or file is touched, so refused settings leave the disk as it was.
  if (std::string problem = settingsProblem(s); !problem.empty()) {
    error = "settings not saved: " + problem;
    return false;
  }
  try {
    makeDirs(fs::path(path).parent_path());
    const std::string text = formatSettings(s);
    writeFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

// Three outcomes: a file that cannot be opened gives the untouched initial result; a readable,
// valid one gives Loaded; anything else gives Replaced with defaults, the reason in problem, and
// the old file renamed if possible.
SettingsLoad loadSettings(const std::string& path) {
  SettingsLoad result;
  std::ifstream in(path, std::ios::binary);
  if (!in) return result;  // Missing: the defaults, written only once something changes
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  // An empty file is no error: its text parses to a table without keys, so every setting keeps its
  // default.
  if (in.bad()) error = "cannot read the file";
  else if (parseSettings(text.str(), result.settings, error)) {
    result.status = SettingsLoad::Status::Loaded;
    return result;
  }
  in.close();
  result.settings = Settings{};
  result.status = SettingsLoad::Status::Replaced;
  result.problem = error;
  const std::string aside = asideName(path);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    // The bad file stays where it is, untouched; the defaults are used for this run only.
    result.problem += "; it could not be moved aside (" + ec.message() + ") and is left as it is";
    return result;
  }
  result.keptAside = aside;
  std::string saveError;
  // Runs only after the old file has left path, since saving would overwrite it. If saving fails,
  // the status stays Replaced and the message joins problem.
  if (!saveSettings(path, result.settings, saveError)) result.problem += "; " + saveError;
  return result;
}

}  // namespace bg
