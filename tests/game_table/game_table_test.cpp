// The table of modes, buses and levels: the shipped file gives the numbering the game is built on,
// and a file the game cannot use is refused with the place of the fault.
#include <gtest/gtest.h>

#include <fstream>

#include "app/content_dir.hpp"
#include "state/game_table.hpp"
#include "support/temp_dir.hpp"

namespace {

std::string shippedFile() { return bg::contentDir() + "/" + kGameTableFileName; }

// An unopenable file gives an empty string here, not an error, so callers have to check for that
// before they edit the text.
std::string shippedText() {
  std::ifstream in(shippedFile());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rows are compared with the table by position, so the order of the modes in the shipped file is
// part of what is fixed here.
TEST(GameTable, ShippedFileHoldsTheGamesNumbering) {
  const GameTable t = GameTable::read(shippedFile());
  struct Want {
    const char* name;
    const char* prefix;
    const char* entry;
    int firstBus, secondBus, firstLevel, lastLevel, price;
    const char* finish;
  };
  // Levels and buses run on from one mode to the next without gaps: school takes levels 5 to 9 and
  // buses 2 and 3 because training ends at level 4 and bus 1. The ambulance entry is "Am" while
  // its prefix is "am", so the two texts are not interchangeable.
  const Want want[] = {{"training", "tm", "tm", 0, 1, 0, 4, 500, "Finish"},
                       {"school", "bm", "bm", 2, 3, 5, 9, 800, "Finish"},
                       {"ambulance", "am", "Am", 4, 5, 10, 14, 1200, "Finish2"},
                       {"passenger", "pm", "pm", 6, 7, 15, 19, 1500, "Finish3"}};
  ASSERT_EQ(t.modes().size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].name);
    const GameMode& m = t.modes()[i];
    EXPECT_EQ(m.name, want[i].name);
    EXPECT_EQ(m.prefix, want[i].prefix);
    EXPECT_EQ(m.entry, want[i].entry);
    EXPECT_EQ(m.freeBus(), want[i].firstBus);
    EXPECT_EQ(m.boughtBus(), want[i].secondBus);
    EXPECT_EQ(m.firstLevel, want[i].firstLevel);
    EXPECT_EQ(m.lastLevel, want[i].lastLevel);
    // Prices stand in the order of the mode's two buses: the first costs nothing, the second costs
    // the price in the row.
    EXPECT_EQ(m.prices, (std::vector<int>{0, want[i].price}));
    EXPECT_EQ(m.finishTag, want[i].finish);
  }
  EXPECT_EQ(t.levelCount(), 20);
  EXPECT_EQ(t.busCount(), 8);
  // The first run pairs level 15, a passenger level, with bus 3, a school bus, so this pair need
  // not come from one mode.
  EXPECT_EQ(t.firstRunLevel, 15);
  EXPECT_EQ(t.firstRunBus, 3);
  EXPECT_EQ(t.menuStartBus, 7);
  // Here the index is the bus index over all modes. Bus 3 is the second school bus, so entry 3 is
  // 800.
  EXPECT_EQ(t.pricesByBus(), (std::vector<int>{0, 500, 0, 800, 0, 1200, 0, 1500}));
}

TEST(GameTable, LooksUpLevelsAndBusesAtTheEdgesOfEachMode) {
  const GameTable t = GameTable::read(shippedFile());
  // Each pair is an index and the mode expected for it. Levels 4 and 5 lie on either side of the
  // border between training and school; -1 and 20 lie just outside the table and give -1.
  const std::pair<int, int> levels[] = {{-1, -1}, {0, 0}, {4, 0}, {5, 1}, {14, 2}, {15, 3}, {19, 3}, {20, -1}};
  for (auto [level, mode] : levels) EXPECT_EQ(t.modeIndexOfLevel(level), mode) << "level " << level;
  const std::pair<int, int> buses[] = {{-1, -1}, {0, 0}, {1, 0}, {2, 1}, {5, 2}, {7, 3}, {8, -1}};
  for (auto [bus, mode] : buses) EXPECT_EQ(t.modeIndexOfBus(bus), mode) << "bus " << bus;
  EXPECT_EQ(t.modeOfLevel(20), nullptr);
  // Comparing addresses shows that the lookup by name returns the table's own entry, not a copy.
  EXPECT_EQ(&t.mode("ambulance"), &t.modes()[2]);
  EXPECT_THROW(t.mode("racing"), GameTableError);
}

// Each case changes one piece of the shipped file; the error names the file and the JSON pointer.
TEST(GameTable, RefusesATableTheGameCannotUse) {
  const std::string good = shippedText();
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  // A fault may be reported at a later place than the edit. Ending the ambulance levels at 13
  // makes 14 the next level due, so the error points at the passenger mode, which still starts at
  // 15.
  const Case cases[] = {
      {"\"menuStartBus\": 7", "\"menuStartBus\": 7,", "t.json: /: not valid JSON"},
      {"\"modes\"", "\"mode\"", "t.json: /mode: unknown key"},
      {"\"menuStartBus\": 7", "\"menuStartBus\": 8", "t.json: /menuStartBus: expected 0 to 7, not 8"},
      {"\"menuStartBus\": 7", "\"menuStartBus\": 7.5", "t.json: /menuStartBus: expected a whole number"},
      {"\"level\": 15", "\"level\": 20", "t.json: /firstRun/level: expected 0 to 19, not 20"},
      {"\"levels\": [5, 9]", "\"levels\": [6, 9]", "t.json: /modes/1/levels/0: expected 5"},
      {"\"levels\": [10, 14]", "\"levels\": [10, 13]", "t.json: /modes/3/levels/0: expected 14"},
      {"\"levels\": [15, 19]", "\"levels\": [15, 14]", "t.json: /modes/3/levels/1: the last level comes before the first"},
      {"\"buses\": [2, 3]", "\"buses\": [2, 1]", "t.json: /modes: the bus indexes must be 0 to 7, each in one mode; 1 is listed twice"},
      {"\"buses\": [6, 7]", "\"buses\": [6, 9]", "t.json: /modes: the bus indexes must be 0 to 7, each in one mode; 7 is missing"},
      {"\"buses\": [4, 5]", "\"buses\": [4, 4]", "t.json: /modes/2/buses: the two buses of a mode must differ"},
      {"\"buses\": [4, 5]", "\"buses\": [4, 5, 8]", "t.json: /modes/2/buses: expected a list of 2 whole numbers"},
      {"\"prices\": [0, 800]", "\"prices\": [0, -800]", "t.json: /modes/1/prices/1: expected 0 to 1000000000, not -800"},
      {"\"name\": \"school\"", "\"name\": \"training\"", "t.json: /modes/1/name: mode \"training\" is listed twice"},
      {"\"name\": \"school\"", "\"name\": \"racing\"", "t.json: /modes/1/name: \"racing\" is not one of"},
      {"\"prefix\": \"bm\"", "\"prefix\": \"tm\"", "t.json: /modes/1/prefix: prefix \"tm\" is used twice"},
      {"\"title\": \"Ambulance\", ", "", "t.json: /modes/2: \"title\" is missing"},
      {"\"levelPanel\": \"ambuLevels\"", "\"levelPanel\": \"\"", "t.json: /modes/2/levelPanel: expected a text that is not empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = good;
    const auto at = text.find(c.from);
    // An edit that finds nothing to replace would leave a good table and test nothing, so a change
    // in the shipped wording stops the test here.
    ASSERT_NE(at, std::string::npos) << "the shipped file changed: " << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    try {
      GameTable::parse(text, "t.json");
      ADD_FAILURE() << "accepted";
    } catch (const GameTableError& e) {
      // Only the start of the message has to match, which lets a case leave out the tail, such as
      // the list of names allowed for a mode.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(GameTable, AMissingFileIsAnErrorOnEveryUse) {
  bgtest::TempDir dir;
  setGameTableFile(dir.str() + "/modes.json");
  // The second round shows that a failed read is not kept as if a table had been loaded.
  for (int i = 0; i < 2; ++i) {
    try {
      gameTable();
      ADD_FAILURE() << "no error";
    } catch (const GameTableError& e) {
      EXPECT_EQ(std::string(e.what()), dir.str() + "/modes.json: cannot open the table of modes, buses and levels");
    }
  }
  // The path is shared by the whole process, so it has to be put back for later tests. The read
  // that follows also shows that the earlier failures do not stick.
  setGameTableFile(shippedFile());
  EXPECT_EQ(gameTable().levelCount(), 20);
}

}  // namespace
