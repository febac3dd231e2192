// A database file that is corrupt or not a database at start-up: moved aside with a time stamp,
// never deleted, a log line says where, and the game starts with an empty store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "platform/log.hpp"
#include "platform/sqlite/sqlite_prefs.hpp"
#include "state/pref_keys.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using bg::SqlitePrefs;

// Binary mode keeps every byte as it is, so copies can be compared exactly. A file that cannot be
// opened reads as an empty string.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeFile(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

// Gives each test its own folder and a view of the log limited to its own lines. The log is shared
// by the whole process, so SetUp notes the next sequence number, logLines() reads from there, and
// TearDown switches the in-memory copy off and clears it.
class RecoveryTest : public ::testing::Test {
protected:
  void SetUp() override {
    bg::Log::get().setKeepInMemory(true);
    logStart = bg::Log::get().nextSeq();
  }
  void TearDown() override {
    bg::Log::get().setKeepInMemory(false);
    bg::Log::get().clearMemory();
  }
  /// Files next to the database whose names mark a moved-aside copy.
  std::vector<fs::path> asideFiles(const std::string& suffix = "") const {
    std::vector<fs::path> out;
    // The stamp is eight digits, T, six digits and Z, with an optional number after it.
    // regex_match must cover the whole name, so a moved "-wal" file is counted only when that
    // suffix is passed.
    std::regex name(std::string(bg::kPrefsFileName) + R"(\.corrupt-\d{8}T\d{6}Z(-\d+)?)" + suffix);
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (std::regex_match(e.path().filename().string(), name)) out.push_back(e.path());
    // Directory iteration has no defined order.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const auto& e : bg::Log::get().entriesFrom(logStart)) out.push_back(e.text);
    return out;
  }

  // Must stay declared before dbPath, whose initializer uses it.
  bgtest::TempDir dir;
  std::string dbPath = (dir.path() / bg::kPrefsFileName).string();
  std::uint64_t logStart = 0;
};

TEST_F(RecoveryTest, NotADatabaseIsMovedAsideAndTheStoreStartsEmpty) {
  std::string garbage;
  for (int i = 0; i < 500; ++i) garbage += "this is not a database; ";
  writeFile(dbPath, garbage);

  auto p = SqlitePrefs::open(dbPath);
  EXPECT_FALSE(p->hasKey(keys::ScoreAmount));
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 0);

  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(readFile(aside[0]) == garbage);  // the old bytes are kept, untouched

  auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Preferences database " + dbPath + " is corrupt or not a database"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("moved it to " + aside[0].string()), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("starting with empty preferences"), std::string::npos) << lines[0];

  // The new store is a working one.
  p->setInt(keys::ScoreAmount, 300);
  // Closes the store first, so the value read next has to come from the file.
  p.reset();
  EXPECT_EQ(SqlitePrefs::open(dbPath)->getInt(keys::ScoreAmount), 300);
  EXPECT_EQ(asideFiles().size(), 1u);
}

TEST_F(RecoveryTest, DamagedPagesAreDetectedAndMovedAside) {
  {
    // The block closes the store before the file's bytes are read and damaged.
    auto p = SqlitePrefs::open(dbPath);
    for (int i = 0; i < 200; ++i) p->setString("key" + std::to_string(i), std::string(50, 'a' + i % 26));
  }
  // Keep the valid header (page 1) and overwrite the table's pages.
  std::string bytes = readFile(dbPath);
  // Makes sure there is something to damage beyond the first 4096 bytes, which the loop leaves
  // alone.
  ASSERT_GT(bytes.size(), 8192u);
  // The cast keeps the low byte, so the filler varies with the position: offset 4096 gives 0xA5,
  // offset 4097 gives 0xBA.
  for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
  writeFile(dbPath, bytes);

  auto p = SqlitePrefs::open(dbPath);
  EXPECT_FALSE(p->hasKey("key0"));
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(readFile(aside[0]) == bytes);
  ASSERT_EQ(logLines().size(), 1u);
}

TEST_F(RecoveryTest, TruncatedDatabaseIsMovedAside) {
  {
    auto p = SqlitePrefs::open(dbPath);
    for (int i = 0; i < 200; ++i) p->setString("key" + std::to_string(i), std::string(50, 'x'));
  }
  // Cuts inside the second page: 4096 bytes of the first remain and 904 of the next.
  fs::resize_file(dbPath, 5000);
  auto p = SqlitePrefs::open(dbPath);
  EXPECT_FALSE(p->hasKey("key0"));
  EXPECT_EQ(asideFiles().size(), 1u);
}

TEST_F(RecoveryTest, ForeignSqliteDatabaseIsMovedAside) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
  // A perfectly valid SQLite file, so only its content can tell that it is not a preferences
  // store.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other(a, b); INSERT INTO other VALUES (1, 2);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::string before = readFile(dbPath);

  auto p = SqlitePrefs::open(dbPath);
  // Writing before the comparison also shows that new values do not end up in the foreign file.
  p->setInt(keys::Level, 1);
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(readFile(aside[0]) == before) << "the foreign file was changed before it was moved";
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_NE(logLines()[0].find("not a busgame preferences database"), std::string::npos) << logLines()[0];
}

TEST_F(RecoveryTest, JournalFilesOfTheBadFileMoveWithIt) {
  writeFile(dbPath, std::string(8192, 'G'));
  // SQLite looks for a write-ahead log under the database's name, so one left behind would sit
  // next to the new store.
  writeFile(dbPath + "-wal", std::string(4096, 'W'));
  auto p = SqlitePrefs::open(dbPath);
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  auto wal = asideFiles("-wal");
  ASSERT_EQ(wal.size(), 1u);
  // The log keeps the exact name of its database plus "-wal", so the two still belong together
  // after the move.
  EXPECT_EQ(wal[0].string(), aside[0].string() + "-wal");
  EXPECT_TRUE(readFile(wal[0]) == std::string(4096, 'W'));
}

TEST_F(RecoveryTest, RepeatedCorruptionNeverOverwritesAnEarlierCopy) {
  for (int i = 0; i < 3; ++i) {
    writeFile(dbPath, "garbage number " + std::to_string(i) + std::string(5000, '#'));
    // The returned store is a temporary and closes at the end of this statement, before the next
    // round overwrites the file. Rounds may fall within the same second, so the time stamp alone
    // cannot keep the copies apart.
    SqlitePrefs::open(dbPath);
  }
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 3u);
  std::set<std::string> contents;
  // "garbage number " is 15 characters long, so the first 16 include the digit that tells the
  // rounds apart.
  for (const auto& a : aside) contents.insert(readFile(a).substr(0, 16));
  EXPECT_EQ(contents.size(), 3u);
}

TEST_F(RecoveryTest, EmptyFileIsAFreshStoreNotACorruptOne) {
  // SQLite itself treats a file of zero length as a new, empty database.
  writeFile(dbPath, "");
  auto p = SqlitePrefs::open(dbPath);
  p->setInt(keys::levelZero, 1);
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_TRUE(logLines().empty());
}

TEST_F(RecoveryTest, HealthyStoreIsNeverMovedAside) {
  for (int i = 0; i < 5; ++i) {
    auto p = SqlitePrefs::open(dbPath);
    // The first round reads 0 for the missing key; each later one reads what the round before
    // stored, as p closes at the end of every pass.
    EXPECT_EQ(p->getInt("n"), i);
    p->setInt("n", i + 1);
  }
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_TRUE(logLines().empty());
}

}  // namespace
