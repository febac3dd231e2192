#pragma once
// The real preference store: one SQLite database file, read from an in-memory copy, written durably.
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>

#include "platform/prefs.hpp"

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
/// A write is one auto-committed statement: it returns once SQLite has committed and synced it, and
/// only then updates the in-memory copy, so a failed write leaves both the file and later reads at
/// the old value. A file that is corrupt or not a database is moved aside at open and the store
/// starts empty. All SQL is constant text; keys and values are bound parameters only.
class SqlitePrefs final : public PreferenceStore {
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

  int getInt(const std::string& key, int defaultValue = 0) const override;
  float getFloat(const std::string& key, float defaultValue = 0.0f) const override;
  std::string getString(const std::string& key, const std::string& defaultValue = "") const override;
  void setInt(const std::string& key, int value) override;
  void setFloat(const std::string& key, float value) override;
  void setString(const std::string& key, const std::string& value) override;
  bool hasKey(const std::string& key) const override;
  void simulateWriteFailure(bool on) override { simulatedFailure_ = on; }

  const std::string& path() const { return path_; }

  /// Caps the database file at its current size plus extraPages pages (SQLite's max_page_count), so
  /// that a write needing more room fails as on a full disk; a negative value lifts the cap. For tests.
  void limitFileGrowthForTesting(long extraPages);

private:
  using Value = std::variant<int, float, std::string>;
  SqlitePrefs(std::string path, sqlite3* db);
  void load();
  void write(const std::string& key, Value value);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::unordered_map<std::string, Value> cache_;
  bool simulatedFailure_ = false;
};

}  // namespace bg
