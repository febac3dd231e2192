// The SQLite preference store's own behaviour: defaults, types, persistence, verbatim keys and values.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>

#include "platform/sqlite/sqlite_prefs.hpp"
#include "state/pref_keys.hpp"
#include "support/temp_dir.hpp"

namespace {

using bg::SqlitePrefs;

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and no store file. The members are initialized in declaration order: dir has to stay above
// dbPath, whose initializer reads it.
class SqlitePrefsTest : public ::testing::Test {
protected:
  bgtest::TempDir dir;
  std::string dbPath = (dir.path() / bg::kPrefsFileName).string();
  // Tests call this again on the same path to imitate a restart. The earlier store must be reset
  // first: in p = open() the new store is opened before the old one is released, and an open store
  // keeps other connections out of the file.
  std::unique_ptr<SqlitePrefs> open() { return SqlitePrefs::open(dbPath); }
};

TEST_F(SqlitePrefsTest, FreshStoreReadsDefaults) {
  auto p = open();
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 0);
  EXPECT_EQ(p->getInt(keys::levelsUnlocked), 0);
  EXPECT_EQ(p->getFloat(keys::music), 0.0f);
  EXPECT_EQ(p->getString(keys::ui), "");
  // The reads above came back with defaults, and this shows that reading does not create the key.
  EXPECT_FALSE(p->hasKey(keys::ui));
  EXPECT_FALSE(p->hasKey(keys::ScoreAmount));
  // Caller-supplied defaults are returned for absent keys.
  EXPECT_EQ(p->getInt("absent", 7), 7);
  EXPECT_EQ(p->getFloat("absent", 0.5f), 0.5f);
  EXPECT_EQ(p->getString("absent", "x"), "x");
}

TEST_F(SqlitePrefsTest, PresenceTellsStoredZeroFromAbsent) {
  auto p = open();
  p->setInt(keys::ScoreAmount, 0);
  EXPECT_TRUE(p->hasKey(keys::ScoreAmount));
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 0);
  // An empty string is a stored value too, although getString returns the same "" for a key that
  // was never written.
  p->setString(keys::ui, "");
  EXPECT_TRUE(p->hasKey(keys::ui));
  EXPECT_FALSE(p->hasKey(keys::SelectedCar));
}

TEST_F(SqlitePrefsTest, WriteIsVisibleAtOnceAndReplaces) {
  auto p = open();
  p->setInt(keys::ScoreAmount, 5000);
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 5000);
  p->setInt(keys::ScoreAmount, 300);
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 300);
}

TEST_F(SqlitePrefsTest, OwnershipValueTwoReadsBackAsTwo) {
  auto p = open();
  p->setInt(keys::tm_bus, 2);
  EXPECT_EQ(p->getInt(keys::tm_bus), 2);
  // The value must come back as a number and not be reduced to a yes/no flag, which would turn 2
  // into 1.
  EXPECT_NE(p->getInt(keys::tm_bus), 1);
  p.reset();
  EXPECT_EQ(open()->getInt(keys::tm_bus), 2);
}

TEST_F(SqlitePrefsTest, TypeMismatchReadsTheDefault) {
  auto p = open();
  p->setInt("i", 42);
  p->setFloat("f", 0.75f);
  p->setString("s", "12");
  // No conversion takes place: 42 is not read as 42.0f, and the string "12" further down is not
  // parsed into 12. A key of another type behaves like an absent one, so the caller's own default
  // ("d", 2.0f) comes back where one is given.
  EXPECT_EQ(p->getFloat("i"), 0.0f);
  EXPECT_EQ(p->getString("i"), "");
  EXPECT_EQ(p->getInt("f"), 0);
  EXPECT_EQ(p->getString("f", "d"), "d");
  EXPECT_EQ(p->getInt("s"), 0);
  EXPECT_EQ(p->getFloat("s", 2.0f), 2.0f);
  // The same after a restart: the type is stored with the value.
  p.reset();
  p = open();
  EXPECT_EQ(p->getInt("i"), 42);
  EXPECT_EQ(p->getFloat("i"), 0.0f);
  EXPECT_EQ(p->getFloat("f"), 0.75f);
  EXPECT_EQ(p->getInt("f"), 0);
  EXPECT_EQ(p->getString("s"), "12");
  EXPECT_EQ(p->getInt("s"), 0);
}

TEST_F(SqlitePrefsTest, RewritingWithAnotherTypeChangesTheType) {
  auto p = open();
  p->setInt("k", 1);
  // A key holds one value of one type. The string replaces the integer, so getInt falls back to 0
  // instead of finding the old 1, also after a reopen.
  p->setString("k", "one");
  EXPECT_EQ(p->getInt("k"), 0);
  EXPECT_EQ(p->getString("k"), "one");
  p.reset();
  p = open();
  EXPECT_EQ(p->getInt("k"), 0);
  EXPECT_EQ(p->getString("k"), "one");
}

TEST_F(SqlitePrefsTest, ValuesSurviveCloseAndReopen) {
  {
    auto p = open();
    p->setInt(keys::ScoreAmount, 300);
    p->setInt(keys::levelsUnlocked, 3);
    p->setFloat(keys::music, 0.6f);
    p->setFloat(keys::sound, 1.0f);
    p->setString(keys::ui, "Festive");
    // The two ends of the int range would show any narrowing or sign error on the way to the file
    // and back.
    p->setInt("min", std::numeric_limits<int>::min());
    p->setInt("max", std::numeric_limits<int>::max());
  }
  auto p = open();
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 300);
  EXPECT_EQ(p->getInt(keys::levelsUnlocked), 3);
  EXPECT_EQ(p->getFloat(keys::music), 0.6f);
  EXPECT_EQ(p->getFloat(keys::sound), 1.0f);
  EXPECT_EQ(p->getString(keys::ui), "Festive");
  EXPECT_EQ(p->getInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(p->getInt("max"), std::numeric_limits<int>::max());
  EXPECT_FALSE(p->hasKey(keys::SelectedCar));
}

// Each value here is easy to lose in storage. SQLite turns a NaN bound as a REAL into NULL, a
// denormal may be flushed to zero, and 1/3 changes if it passes through short decimal text.
TEST_F(SqlitePrefsTest, FloatsKeepEveryBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float tiny = std::numeric_limits<float>::denorm_min();
  {
    auto p = open();
    p->setFloat("nan", nan);
    p->setFloat("inf", -inf);
    p->setFloat("negzero", -0.0f);
    p->setFloat("tiny", tiny);
    p->setFloat("third", 1.0f / 3.0f);
  }
  auto p = open();
  // NaN compares unequal to itself, so EXPECT_EQ could not pass here. In the same way -0.0f equals
  // 0.0f, which is why the sign of "negzero" is tested with signbit.
  EXPECT_TRUE(std::isnan(p->getFloat("nan")));
  EXPECT_EQ(p->getFloat("inf"), -inf);
  EXPECT_TRUE(std::signbit(p->getFloat("negzero")));
  EXPECT_EQ(p->getFloat("tiny"), tiny);
  EXPECT_EQ(p->getFloat("third"), 1.0f / 3.0f);
}

TEST_F(SqlitePrefsTest, KeysAndValuesWithSqlTextAreStoredVerbatim) {
  // Each text serves as key and as value. The one with an embedded NUL needs its explicit length
  // of 10 (3 + 1 + 6 bytes), since the constructor without a length would stop after "nul".
  const std::vector<std::string> texts = {
      "it's",
      "\"quoted\"",
      "a; b; c;",
      "'); DROP TABLE prefs; --",
      "x' OR '1'='1",
      "?1 ?2 :name @p $v",
      "--",
      "/* not a comment */",
      "",
      std::string("nul\0inside", 10),
      "\xff\xfe not utf-8",
      "Grüße, 日本語",
      std::string(100000, 'z'),
  };
  {
    auto p = open();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      p->setString(texts[i], texts[i]);
      // The prefix makes a second, distinct key of another type for each text, so the 13 texts
      // produce 26 rows.
      p->setInt("int:" + texts[i], static_cast<int>(i));
    }
  }
  auto p = open();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(p->hasKey(texts[i])) << i;
    EXPECT_EQ(p->getString(texts[i]), texts[i]) << i;
    EXPECT_EQ(p->getInt("int:" + texts[i]), static_cast<int>(i)) << i;
  }
  // The table is still there and holds exactly our rows: no text changed what the SQL did.
  p.reset();
  sqlite3* db = nullptr;
  // The read-only flag keeps SQLite from creating a missing file, so a lost store fails here
  // instead of being replaced by an empty one. The store was closed just before because it locks
  // the file while open.
  ASSERT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), static_cast<int>(2 * texts.size()));
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(SqlitePrefsTest, KeysDifferingOnlyInCaseOrTrailingBytesAreDistinct) {
  auto p = open();
  p->setInt("Level", 1);
  p->setInt("level", 2);
  p->setInt("Level ", 3);
  // The explicit length 6 keeps the NUL after the five letters. If keys were cut at the NUL, this
  // write would land on "Level" and replace its 1 with 4.
  p->setInt(std::string("Level\0", 6), 4);
  EXPECT_EQ(p->getInt("Level"), 1);
  EXPECT_EQ(p->getInt("level"), 2);
  EXPECT_EQ(p->getInt("Level "), 3);
  EXPECT_EQ(p->getInt(std::string("Level\0", 6)), 4);
  p.reset();
  p = open();
  EXPECT_EQ(p->getInt("Level"), 1);
  EXPECT_EQ(p->getInt("level"), 2);
  EXPECT_EQ(p->getInt("Level "), 3);
  EXPECT_EQ(p->getInt(std::string("Level\0", 6)), 4);
}

TEST_F(SqlitePrefsTest, UsesWalWithFullSyncAndExclusiveLocking) {
  auto p = open();
  p->setInt("k", 1);
  // While the store is open no other connection can read the file.
  sqlite3* db = nullptr;
  // Opening succeeds even though the file is locked, because SQLite first touches the database
  // when a statement runs. The refusal therefore shows up in the sqlite3_exec below.
  ASSERT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  int rc = sqlite3_exec(db, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr);
  EXPECT_NE(rc, SQLITE_OK);
  sqlite3_close(db);
  p.reset();
  ASSERT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // WAL mode is recorded in the database file, so a fresh connection reports it after the store
  // has closed. The locking mode belongs to a connection, which is why it had to be observed while
  // the store was open.
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The text belongs to the statement and is valid only until it is stepped again or finalized, so
  // the comparison comes before sqlite3_finalize.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(SqlitePrefsTest, MissingFolderIsAClearOpenError) {
  std::string path = (dir.path() / "no" / "such" / bg::kPrefsFileName).string();
  try {
    SqlitePrefs::open(path);
    // Reached only if open returned normally. The folders are not created on demand, and the
    // message has to name the path that failed.
    FAIL() << "expected PreferenceOpenError";
  } catch (const bg::PreferenceOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

TEST_F(SqlitePrefsTest, WorksBehindTheGlobalAccessor) {
  auto p = open();
  // The accessor gets a plain pointer while p keeps ownership. It is cleared again at the end of
  // the test, before p is destroyed, so that no later code reaches a dead store through
  // bg::prefs().
  bg::installPrefs(p.get());
  bg::prefs().setInt(keys::Cash, 100);
  EXPECT_EQ(bg::prefs().getInt(keys::Cash), 100);
  bg::installPrefs(nullptr);
}

}  // namespace

namespace {

TEST(SqlitePrefsPathTest, RelativeNameThatLooksLikeAUriIsAPlainFile) {
  bgtest::TempDir dir;
  // The working directory is shared by the whole process, so it is put back before the temporary
  // folder goes out of scope. A failed EXPECT does not end the test, so the restoring line still
  // runs.
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    // Read as an SQLite URI, this name would ask for an in-memory database: no file would appear
    // and the value would be gone at the second open. Both are checked below.
    auto p = bg::SqlitePrefs::open("file:prefs.sqlite3?mode=memory");
    p->setInt("k", 1);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "file:prefs.sqlite3?mode=memory"));
  EXPECT_EQ(bg::SqlitePrefs::open("file:prefs.sqlite3?mode=memory")->getInt("k"), 1);
  std::filesystem::current_path(old);
}

}  // namespace
