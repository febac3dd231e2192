#pragma once
// The numbering of modes, buses and levels (content/modes.json): which level indexes and bus indexes
// belong to which mode, the garage prices, the mode titles and the menu names built from the mode's
// prefix. The menu, the level manager, the start-up flow, the autopilot and the scene generators all
// read it, so adding a level or a bus is a change to one file.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// One game mode: its five (or however many) consecutive level indexes and its two garage buses.
struct GameMode {
  std::string name;        // what the code asks for: "training", "school", "ambulance", "passenger"
  std::string title;       // the mode button's and the garage's title
  std::string prefix;      // the garage's commands and panels: "tm" gives "tmNext", "tmGaragePanel"
  std::string entry;       // the command that opens the garage (the ambulance's is spelled "Am")
  std::string finishTag;   // the tag of the level's finish trigger
  std::string levelPanel;  // the menu's level-selection panel of the mode
  std::vector<int> buses;  // bus indexes: the first is free, the second is bought
  std::vector<int> prices; // coins per bus, in the order of `buses`
  int firstLevel = 0;
  int lastLevel = 0;

  bool hasLevel(int level) const { return level >= firstLevel && level <= lastLevel; }
  bool hasBus(int bus) const;
  int levelCount() const { return lastLevel - firstLevel + 1; }
  int freeBus() const { return buses.front(); }
  int boughtBus() const { return buses.back(); }
};

/// A table file that cannot be used; the message starts with the file and the JSON pointer of the
/// value at fault ("content/modes.json: /modes/2/buses: ...").
class GameTableError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class GameTable {
public:
  /// Checks everything before returning: four named modes, level ranges that follow each other from
  /// 0 without a gap, bus indexes 0..n-1 each in one mode, the first-run level and bus inside them.
  static GameTable parse(const std::string& text, const std::string& file);
  static GameTable read(const std::string& file);

  const std::vector<GameMode>& modes() const { return modes_; }
  /// The mode of that name (one of the four the code knows; the parser makes sure all are there).
  const GameMode& mode(std::string_view name) const;
  /// Index of the mode in the table's order (the menu's order); -1 when the level or bus has none.
  int modeIndexOfLevel(int level) const;
  int modeIndexOfBus(int bus) const;
  const GameMode* modeOfLevel(int level) const;
  int levelCount() const { return modes_.back().lastLevel + 1; }
  int busCount() const { return busCount_; }
  /// Every bus's price by bus index (the menu's `busesPrice`).
  std::vector<int> pricesByBus() const;

  int firstRunLevel = 0;  // the level the first-run gate starts
  int firstRunBus = 0;    // and the bus it drives there
  int menuStartBus = 0;   // the bus the menu selects at its start

private:
  std::vector<GameMode> modes_;
  int busCount_ = 0;
};

/// The table every component reads. Read from the file given to setGameTableFile (else the one in
/// BUSGAME_CONTENT) on first use and kept for the run; throws GameTableError (every use, not just
/// the first) when it cannot be read.
const GameTable& gameTable();
/// Where gameTable() reads from; set by the program at start-up from its content folder. Setting
/// another file drops the table read so far.
void setGameTableFile(std::string file);
const std::string& gameTableFile();
/// The table file's name inside the content folder.
inline constexpr const char* kGameTableFileName = "modes.json";
