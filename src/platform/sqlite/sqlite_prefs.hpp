#pragma once
// The real preference store: one SQLite database file, read from an in-memory copy, written durably.
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/buffered_prefs.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace bg {

/// The database file's name inside the data folder.
inline constexpr const char* kPrefsFileName = "prefs.sqlite3";

/// The store could not be opened (folder missing or not writable, file locked, moving a corrupt file aside failed).
class PreferenceOpenError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Preferences in one SQLite file (WAL journal, synchronous=FULL, exclusive locking).
///
/// Every row is loaded into memory at open; reads are served from there and never touch the file.
/// A write (or a transaction's writes) is one SQLite transaction: it returns once SQLite has
/// committed and synced it. A write that fails stays in memory, readable, and goes out with the next
/// commit, so values written together are stored together. A file that is corrupt or not a
/// database is moved aside at open and the store starts empty. All SQL is constant text; keys and
/// values are bound parameters only.
class SqlitePrefs final : public BufferedPrefs {
public:
  struct Options {
    /// Name of a registered SQLite VFS to use instead of the default one (tests inject I/O faults).
    std::string vfs;
  };

  /// Opens (or creates) the database at dbPath; throws PreferenceOpenError on unrecoverable problems.
  static std::unique_ptr<SqlitePrefs> open(const std::string& dbPath, const Options& options);
  static std::unique_ptr<SqlitePrefs> open(const std::string& dbPath) { return open(dbPath, Options{}); }

  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  const std::string& path() const { return path_; }

  /// Caps the database file at its current size plus extraPages pages (SQLite's max_page_count), so
  /// that a write needing more room fails as on a full disk; a negative value lifts the cap. For tests.
  void limitFileGrowthForTesting(long extraPages);

protected:
  void commit(const PrefBatch& batch) override;
  std::string describe() const override { return "Preferences database " + path_; }
  void loadStored() override { load(); }

private:
  SqlitePrefs(std::string path, sqlite3* db);
  void load();
  /// Binds and runs the upsert for one value; an SQLite result code.
  int upsert(const std::string& key, const PrefValue& value);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace bg
