// The analytics file sink.
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/analytics/file_analytics.hpp"
#include "platform/log.hpp"
#include "support/game_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(FileAnalytics, AppendsOneJsonObjectPerEventAndKeepsThemWhenAsked) {
  bgtest::TempDir dir;
  const std::string path = dir.str() + "/analytics.jsonl";
  {
    bg::FileAnalytics a(path, true);
    a.send("level_start", {{"level_index", 2}});
    a.send("level_complete", {{"level_index", 2}, {"mode", std::string("training \"A\"")}});
    ASSERT_EQ(a.recent().size(), 2u);
    EXPECT_EQ(a.recent()[1].name, "level_complete");
  }
  // Opens the same file after the first sink has gone. The earlier lines must survive, which gives
  // 2 + 1 = 3; false only stops events from being kept in memory, not from being written.
  bg::FileAnalytics again(path, false);
  again.send("level_start", {});
  EXPECT_TRUE(again.recent().empty());

  const auto lines = readLines(path);
  ASSERT_EQ(lines.size(), 3u);
  const auto first = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(first["name"], "level_start");
  EXPECT_EQ(first["parameters"]["level_index"], 2);
  EXPECT_TRUE(first["time"].is_string());
  EXPECT_EQ(first["time"].get<std::string>().back(), 'Z');
  const auto second = nlohmann::json::parse(lines[1]);
  // The quotes inside the value have to survive escaping and parsing unchanged.
  EXPECT_EQ(second["parameters"]["mode"], "training \"A\"");
  // An event without parameters still carries an empty object, not null.
  EXPECT_TRUE(nlohmann::json::parse(lines[2])["parameters"].is_object());
}

TEST(FileAnalytics, WriteErrorIsLoggedAndTheGameGoesOn) {
  bg::Log::get().setKeepInMemory(true);
  // Remembers where this test's entries begin, so lines logged by earlier tests cannot satisfy the
  // search.
  const auto from = bg::Log::get().nextSeq();
  bg::FileAnalytics a("/nonexistent-folder-for-busgame/analytics.jsonl", true);
  EXPECT_NO_THROW(a.send("level_start", {{"level_index", 1}}));
  // The event is kept in memory although its write failed.
  EXPECT_EQ(a.recent().size(), 1u);
  bg::Log::get().flush();
  bool found = false;
  // rfind with position 0 matches only at the start of the text, which makes it a prefix test.
  for (const auto& e : bg::Log::get().entriesFrom(from))
    found |= e.text.rfind("Analytics event level_start not written to /nonexistent-folder-for-busgame", 0) == 0;
  EXPECT_TRUE(found);
}

}  // namespace
