/*
 * Turns the JSON table of modes, buses and levels into a checked GameTable and keeps one copy for
 * the process. gameTable() loads it on first use through read() and parse(), and a fault throws
 * GameTableError before a table is stored, so the lookups index without checking again. Parsing
 * takes the modes in file order, because each level range must start where the previous one ended,
 * and checks bus numbering only once all modes are in.
 */
#include "state/game_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/file_text.hpp"
#include "platform/value.hpp"

namespace {

using Json = bg::parse::Json;

// The modes the game code names; the table may order them as it likes (that order is the menu's).
constexpr const char* kModeNames[] = {"training", "school", "ambulance", "passenger"};

// Each method takes in `at` the JSON pointer of the value it looks at, so a failure can name its
// place. The file name is held by reference, so that string must outlive the reader.
struct Reader {
  const std::string& file;

  [[noreturn]] void fail(const std::string& at, const std::string& what) const {
    throw GameTableError(file + ": " + (at.empty() ? "/" : at) + ": " + what);
  }

  // The check has to come first: indexing a const object by a key it lacks does not insert one and
  // has no defined result.
  const Json& member(const Json& o, const std::string& at, const char* key) const {
    if (!o.contains(key)) fail(at, std::string("\"") + key + "\" is missing");
    return o[key];
  }

  std::string text(const Json& o, const std::string& at, const char* key) const {
    const Json& v = member(o, at, key);
    if (!v.is_string() || v.get<std::string>().empty()) fail(at + "/" + key, "expected a text that is not empty");
    return v.get<std::string>();
  }

  // The value is compared as a long long, so 3000000000 fails the range check instead of being
  // narrowed to some other int first. A number written as 2.0 is refused as well, since it is
  // stored as a float.
  int integer(const Json& v, const std::string& at, int min, int max) const {
    if (!v.is_number_integer()) fail(at, "expected a whole number");
    const auto n = v.get<long long>();
    if (n < min || n > max) fail(at, "expected " + std::to_string(min) + " to " + std::to_string(max) + ", not " + std::to_string(n));
    return static_cast<int>(n);
  }

  int integer(const Json& o, const std::string& at, const char* key, int min, int max) const {
    return integer(member(o, at, key), at + "/" + key, min, max);
  }

  // The list must have exactly `count` entries. The position goes into the pointer, so a bad
  // second price in the third mode is reported at /modes/2/prices/1.
  std::vector<int> integers(const Json& o, const std::string& at, const char* key, std::size_t count, int min,
                            int max) const {
    const Json& v = member(o, at, key);
    const std::string here = at + "/" + key;
    if (!v.is_array() || v.size() != count) fail(here, "expected a list of " + std::to_string(count) + " whole numbers");
    std::vector<int> out;
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(integer(v[i], here + "/" + std::to_string(i), min, max));
    return out;
  }

  // Makes a misspelt key an error instead of a setting that is quietly ignored. The caller must
  // have checked that `o` is an object, because it.key() works on objects only.
  void onlyKeys(const Json& o, const std::string& at, std::initializer_list<const char*> known) const {
    for (auto it = o.begin(); it != o.end(); ++it)
      if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
        fail(at + "/" + it.key(), "unknown key (expected one of the table's own keys)");
  }
};

// Bounds that keep indexes and prices far from int overflow in any sum the game makes of them.
constexpr int kMaxIndex = 9999;
// Two prices at this limit add up to 2000000000, still below the int maximum of 2147483647.
constexpr int kMaxPrice = 1000000000;

}  // namespace

bool GameMode::hasBus(int bus) const { return std::find(buses.begin(), buses.end(), bus) != buses.end(); }

GameTable GameTable::parse(const std::string& text, const std::string& file) {
  const Reader r{file};
  // The false turns parse exceptions off: bad text yields a discarded value, which is then
  // reported as a GameTableError like the other faults.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) r.fail("", "not valid JSON");
  if (!j.is_object()) r.fail("", "expected an object with \"modes\"");
  r.onlyKeys(j, "", {"about", "modes", "firstRun", "menuStartBus"});
  const Json& modes = r.member(j, "", "modes");
  if (!modes.is_array() || modes.size() != std::size(kModeNames))
    r.fail("/modes", "expected a list of the " + std::to_string(std::size(kModeNames)) +
                         " modes (training, school, ambulance, passenger)");
  GameTable t;
  int nextLevel = 0;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const std::string at = "/modes/" + std::to_string(i);
    const Json& m = modes[i];
    if (!m.is_object()) r.fail(at, "expected an object describing a mode");
    r.onlyKeys(m, at, {"name", "title", "prefix", "entry", "finishTag", "levelPanel", "buses", "prices", "levels"});
    GameMode mode;
    mode.name = r.text(m, at, "name");
    // The list has exactly four entries, so known names without repeats mean that all four modes
    // are present; no search for a missing one is needed.
    if (std::none_of(std::begin(kModeNames), std::end(kModeNames), [&](const char* n) { return mode.name == n; }))
      r.fail(at + "/name", "\"" + mode.name + "\" is not one of training, school, ambulance, passenger");
    for (const auto& earlier : t.modes_) {
      if (earlier.name == mode.name) r.fail(at + "/name", "mode \"" + mode.name + "\" is listed twice");
    }
    mode.title = r.text(m, at, "title");
    mode.prefix = r.text(m, at, "prefix");
    mode.entry = r.text(m, at, "entry");
    // Name, prefix and entry must be unique across modes; titles, finish tags and level panels may
    // repeat.
    for (const auto& earlier : t.modes_) {
      if (earlier.prefix == mode.prefix) r.fail(at + "/prefix", "prefix \"" + mode.prefix + "\" is used twice");
      if (earlier.entry == mode.entry) r.fail(at + "/entry", "command \"" + mode.entry + "\" is used twice");
    }
    mode.finishTag = r.text(m, at, "finishTag");
    mode.levelPanel = r.text(m, at, "levelPanel");
    // A garage shows its free bus and the one bought with coins, and browses between the two.
    mode.buses = r.integers(m, at, "buses", 2, 0, kMaxIndex);
    if (mode.buses[0] == mode.buses[1]) r.fail(at + "/buses", "the two buses of a mode must differ");
    mode.prices = r.integers(m, at, "prices", 2, 0, kMaxPrice);
    const std::vector<int> levels = r.integers(m, at, "levels", 2, 0, kMaxIndex);
    mode.firstLevel = levels[0];
    mode.lastLevel = levels[1];
    // Level indexes are positions in one list: the modes take consecutive runs of it, in order.
    if (mode.firstLevel != nextLevel)
      r.fail(at + "/levels/0", "expected " + std::to_string(nextLevel) + ", the level after the previous mode's last");
    // Equal values pass and make a mode of one level, so levelCount() of a mode is at least 1.
    if (mode.lastLevel < mode.firstLevel) r.fail(at + "/levels/1", "the last level comes before the first");
    // After a mode with levels 0 to 4 this is 5, and the next mode is refused unless it starts at
    // 5.
    nextLevel = mode.lastLevel + 1;
    t.modes_.push_back(std::move(mode));
  }
  // Bus indexes are positions in the garage's and the gameplay scene's bus lists: 0..n-1, each once.
  std::vector<int> all;
  for (const auto& m : t.modes_) all.insert(all.end(), m.buses.begin(), m.buses.end());
  // Once sorted, entry i must equal i. With 0, 1, 2, 2 the check stops at i = 3 and reports 2 as
  // listed twice; with 0, 1, 3 it stops at i = 2 and reports 2 as missing.
  std::sort(all.begin(), all.end());
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] != static_cast<int>(i))
      r.fail("/modes", "the bus indexes must be 0 to " + std::to_string(all.size() - 1) + ", each in one mode; " +
                           (i > 0 && all[i] == all[i - 1] ? std::to_string(all[i]) + " is listed twice"
                                                          : std::to_string(i) + " is missing"));
  t.busCount_ = static_cast<int>(all.size());
  const Json& first = r.member(j, "", "firstRun");
  if (!first.is_object()) r.fail("/firstRun", "expected an object with \"level\" and \"bus\"");
  r.onlyKeys(first, "/firstRun", {"level", "bus"});
  // These three come after the modes because their upper bounds are taken from them: levelCount()
  // reads the last mode's lastLevel.
  t.firstRunLevel = r.integer(first, "/firstRun", "level", 0, t.levelCount() - 1);
  t.firstRunBus = r.integer(first, "/firstRun", "bus", 0, t.busCount_ - 1);
  t.menuStartBus = r.integer(j, "", "menuStartBus", 0, t.busCount_ - 1);
  return t;
}

GameTable GameTable::read(const std::string& file) {
  std::string text;
  switch (bg::readFileText(file, text)) {
    case bg::FileRead::Read: return parse(text, file);
    case bg::FileRead::Missing:
    case bg::FileRead::Unopenable: throw GameTableError(file + ": cannot open the table of modes, buses and levels");
    default: throw GameTableError(file + ": cannot read the table of modes, buses and levels");
  }
}

const GameMode& GameTable::mode(std::string_view name) const {
  for (const auto& m : modes_)
    if (m.name == name) return m;
  throw GameTableError("the table has no mode \"" + std::string(name) + "\"");
}

// Level ranges do not overlap in a parsed table, so the first match is the only one.
int GameTable::modeIndexOfLevel(int level) const {
  for (std::size_t i = 0; i < modes_.size(); ++i)
    if (modes_[i].hasLevel(level)) return static_cast<int>(i);
  return -1;
}

int GameTable::modeIndexOfBus(int bus) const {
  for (std::size_t i = 0; i < modes_.size(); ++i)
    if (modes_[i].hasBus(bus)) return static_cast<int>(i);
  return -1;
}

// The pointer leads into modes_ and is good only while this table lives; for the shared table that
// ends when setGameTableFile() names another file.
const GameMode* GameTable::modeOfLevel(int level) const {
  const int i = modeIndexOfLevel(level);
  return i < 0 ? nullptr : &modes_[static_cast<std::size_t>(i)];
}

// Writes by bus index without a bounds check, relying on parse() having proved that the indexes
// are 0 to busCount_ - 1, each once. A mode with buses 2 and 3 and prices 0 and 500 sets out[2] to
// 0 and out[3] to 500.
std::vector<int> GameTable::pricesByBus() const {
  std::vector<int> out(static_cast<std::size_t>(busCount_), 0);
  for (const auto& m : modes_)
    for (std::size_t i = 0; i < m.buses.size(); ++i) out[static_cast<std::size_t>(m.buses[i])] = m.prices[i];
  return out;
}

namespace {

// A null table means that nothing has been read from `file` yet.
struct Loaded {
  std::string file;
  std::unique_ptr<GameTable> table;
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

}  // namespace

const GameTable& gameTable() {
  Loaded& l = loaded();
  if (!l.table) {
    // Code run without the program's start-up (a test) finds the table in its content folder.
    if (l.file.empty())
      if (const char* dir = std::getenv("BUSGAME_CONTENT"); dir && *dir) l.file = std::string(dir) + "/" + kGameTableFileName;
    // A path taken from the environment stays in l.file, so gameTableFile() returns it from then
    // on.
    if (l.file.empty()) throw GameTableError("no table of modes, buses and levels was given to the game");
    // Assigned only after read() returns: if it throws, the pointer stays null and the next call
    // tries the file again.
    l.table = std::make_unique<GameTable>(GameTable::read(l.file));
  }
  return *l.table;
}

// Naming the same file again keeps the table and the references to it. Another name destroys the
// table, so references from gameTable() must not be held across this call; the new file is read at
// the next use.
void setGameTableFile(std::string file) {
  Loaded& l = loaded();
  if (l.file == file) return;
  l.file = std::move(file);
  l.table.reset();
}

const std::string& gameTableFile() { return loaded().file; }
