#include "platform/sqlite/sqlite_prefs.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/log.hpp"

// Durability. The file uses the WAL journal with synchronous=FULL: a commit appends its pages and a
// commit frame to the -wal file and fsyncs it before sqlite3_step returns, so a write that returned is
// on the disk. Killing the process loses nothing acknowledged (WAL alone gives that: the committed
// frames are in the OS page cache, and the next open replays them). A power cut loses nothing
// acknowledged either, as long as the storage honours fsync (flushes its write cache); it can lose
// the write in flight, which is then wholly absent, never half there. It can lose acknowledged writes
// only on storage that acknowledges a flush it has not done. Checkpoints copy pages into the main file
// only after the WAL is synced and sync the main file before the WAL is reused, so they add no risk.
// synchronous=NORMAL would skip that per-commit fsync and could drop the last writes on a power cut;
// the rollback journal with FULL needs more fsyncs per write than WAL's one.
// An fsync that fails is reported as a failed write (the old value stays), though its bytes may
// still reach the disk: after a crash that follows a failed sync, that write may reappear.

namespace bg {

namespace {

// Stored in the "type" column. Floats are kept as their 32-bit pattern in an INTEGER, because SQLite
// turns a NaN REAL into NULL; keys and strings are BLOBs, so that any bytes come back verbatim.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

// Marks the file as ours ("BGPF"); a database with another id is not read as preferences.
constexpr int kApplicationId = 0x42475046;
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs("
    "  key BLOB PRIMARY KEY NOT NULL,"
    "  type INTEGER NOT NULL CHECK (type IN (0, 1, 2)),"
    "  value NOT NULL"
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1111969862;"  // kApplicationId
    "PRAGMA user_version = 1;"             // kSchemaVersion
    "COMMIT;";
static_assert(kApplicationId == 1111969862);

constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";

/// A failed SQLite call during open, with its result code.
struct SqliteFailure : std::runtime_error {
  SqliteFailure(int code, const std::string& what) : std::runtime_error(what), code(code) {}
  int code;
  /// Corrupt, not a database, or not one of ours: move the file aside and start empty.
  bool unusable() const {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  }
};

[[noreturn]] void fail(sqlite3* db, int rc, const std::string& doing) {
  std::string msg = doing + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  throw SqliteFailure(rc, msg);
}

void exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(db, rc, sql);
}

/// The first column of the first row of a constant query, as text ("" when there is no row).
std::string queryText(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) fail(db, rc, sql);
  std::string out;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (text) out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    rc = SQLITE_DONE;
  }
  if (rc != SQLITE_DONE) {
    std::string msg = std::string(sql) + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    throw SqliteFailure(rc, msg);
  }
  sqlite3_finalize(st);
  return out;
}

long long queryInt(sqlite3* db, const char* sql) {
  std::string text = queryText(db, sql);
  return text.empty() ? 0 : std::stoll(text);
}

/// Opens one connection and brings the file to our schema; throws SqliteFailure.
sqlite3* openConnection(const std::string& path, const SqlitePrefs::Options& options) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
  // Absolute, so that a relative name starting with "file:" is never read as an SQLite URI (Debian's
  // SQLite is built with SQLITE_USE_URI).
  std::error_code ec;
  std::string name = std::filesystem::absolute(path, ec).string();
  if (ec) name = path;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, options.vfs.empty() ? nullptr : options.vfs.c_str());
  try {
    if (rc != SQLITE_OK) fail(db, rc, "open");
    // The file is data, never code: no schema tricks, no writable_schema, no untrusted functions.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Exclusive before WAL: no shared-memory index, and no other process can open the file meanwhile.
    exec(db, "PRAGMA locking_mode = EXCLUSIVE");
    // Look before changing anything: a file that is not ours is moved aside exactly as it was found.
    // The first read of the file is here, so a file that is not a database fails here.
    long long appId = queryInt(db, "PRAGMA application_id");
    long long objects = queryInt(db, "SELECT count(*) FROM sqlite_schema");
    bool fresh = appId == 0 && objects == 0;
    if (!fresh) {
      if (appId != kApplicationId)
        throw SqliteFailure(SQLITE_NOTADB, "not a busgame preferences database (application_id " +
                                               std::to_string(appId) + ")");
      long long version = queryInt(db, "PRAGMA user_version");
      if (version != kSchemaVersion)
        throw SqliteFailure(SQLITE_MISMATCH, "schema version " + std::to_string(version) +
                                                 " is not the one this game knows (" +
                                                 std::to_string(kSchemaVersion) + ")");
      std::string check = queryText(db, "PRAGMA quick_check");
      if (check != "ok") throw SqliteFailure(SQLITE_CORRUPT, "quick_check: " + check);
    }
    // Small pages keep each commit's WAL frames small; only a new file can take a page size.
    if (fresh) exec(db, "PRAGMA page_size = 1024");
    std::string mode = queryText(db, "PRAGMA journal_mode = WAL");
    if (mode != "wal") throw SqliteFailure(SQLITE_CANTOPEN, "could not switch to WAL journal (got '" + mode + "')");
    // Each commit syncs the WAL: an acknowledged write survives a power cut, not only a killed process.
    exec(db, "PRAGMA synchronous = FULL");
    // The data is a few kilobytes: copy the WAL into the file after a few commits and cut it back,
    // so that the store stays small on a nearly full disk (the default lets the WAL reach megabytes).
    exec(db, "PRAGMA wal_autocheckpoint = 8");
    exec(db, "PRAGMA journal_size_limit = 32768");
    if (fresh) exec(db, kCreateSchema);
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  return db;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

void syncFolderOf(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

/// Renames the database and its journal files to "<path>.corrupt-<UTC time>[-n]"; never deletes.
std::string moveAside(const std::string& path, const std::string& reason) {
  namespace fs = std::filesystem;
  std::string base = path + ".corrupt-" + utcStamp();
  std::string target = base;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
    target = base + "-" + std::to_string(n);
  if (std::rename(path.c_str(), target.c_str()) != 0)
    throw PreferenceOpenError("Preferences database " + path + " is unusable (" + reason +
                              ") and could not be moved aside to " + target + ": " + std::strerror(errno));
  // Journal files belong to the old file: left in place, SQLite would apply them to the new one.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::string from = path + suffix;
    if (fs::exists(from, ec) && std::rename(from.c_str(), (target + suffix).c_str()) != 0)
      throw PreferenceOpenError("Could not move " + from + " aside to " + target + suffix + ": " +
                                std::strerror(errno));
  }
  syncFolderOf(path);
  log("Preferences database " + path + " is corrupt or not a database (" + reason + "); moved it to " +
      target + " and starting with empty preferences");
  return target;
}

/// Why the file cannot be an SQLite database, judged from its first bytes; "" when it may be one.
/// Checked before SQLite opens it, because SQLite deletes the WAL file next to a file without a
/// database header, and that WAL must be moved aside with it instead.
std::string headerProblem(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";  // absent (a new store) or unreadable: SQLite reports the latter
  char header[100];
  ssize_t n = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (n == 0) return "";  // an empty file is an empty database
  if (n < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
    return "no SQLite header";
  return "";
}

}  // namespace

std::unique_ptr<SqlitePrefs> SqlitePrefs::open(const std::string& dbPath, const Options& options) {
  if (std::string problem = headerProblem(dbPath); !problem.empty()) moveAside(dbPath, problem);
  for (int attempt = 0;; ++attempt) {
    try {
      std::unique_ptr<SqlitePrefs> store(new SqlitePrefs(dbPath, openConnection(dbPath, options)));
      store->load();
      return store;
    } catch (const SqliteFailure& e) {
      if (!e.unusable() || attempt > 0)
        throw PreferenceOpenError("Could not open preferences database " + dbPath + ": " + e.what());
      moveAside(dbPath, e.what());
    }
  }
}

SqlitePrefs::SqlitePrefs(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {
  int rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc != SQLITE_OK) {
    // Our application id but not our table: treat the file like a corrupt one.
    SqliteFailure failure((rc & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : rc,
                          std::string("schema does not match: ") + sqlite3_errmsg(db_));
    sqlite3_close_v2(db_);
    throw failure;
  }
}

SqlitePrefs::~SqlitePrefs() {
  // A last try for values that waited: the disk may have room again by now.
  flushQuietly();
  sqlite3_finalize(upsert_);
  sqlite3_close_v2(db_);
}

void SqlitePrefs::load() {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, kSelectAll, -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    int code = (rc & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : rc;
    throw SqliteFailure(code, std::string("schema does not match: ") + sqlite3_errmsg(db_));
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto* keyData = static_cast<const char*>(sqlite3_column_blob(st, 0));
    std::string key(keyData ? keyData : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    int type = sqlite3_column_int(st, 1);
    int storage = sqlite3_column_type(st, 2);
    if (type == kTypeInt && storage == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
        loaded(std::move(key), PrefValue(static_cast<int>(v)));
        continue;
      }
    } else if (type == kTypeFloat && storage == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(st, 2);
      if (v >= 0 && v <= std::numeric_limits<std::uint32_t>::max()) {
        loaded(std::move(key), PrefValue(std::bit_cast<float>(static_cast<std::uint32_t>(v))));
        continue;
      }
    } else if (type == kTypeString && (storage == SQLITE_BLOB || storage == SQLITE_TEXT)) {
      auto* data = static_cast<const char*>(sqlite3_column_blob(st, 2));
      std::string v(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
      loaded(std::move(key), PrefValue(std::move(v)));
      continue;
    }
    log("Preferences database " + path_ + ": ignoring the unreadable value of key " + key);
  }
  std::string msg = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) throw SqliteFailure(rc, "reading preferences: " + msg);
}

namespace {

/// The player's words for why SQLite could not commit.
std::string reasonFor(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_IOERR: return "the disk reported an error";
    case SQLITE_READONLY: return "the data folder is read-only";
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return "the data folder cannot be written";
    default: return std::string("the store reported an error (") + sqlite3_errstr(rc) + ")";
  }
}

}  // namespace

int SqlitePrefs::upsert(const std::string& key, const PrefValue& value) {
  int rc = sqlite3_bind_blob64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC);
  if (rc == SQLITE_OK) {
    if (auto* i = std::get_if<int>(&value)) {
      rc = sqlite3_bind_int(upsert_, 2, kTypeInt);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(upsert_, 3, *i);
    } else if (auto* f = std::get_if<float>(&value)) {
      rc = sqlite3_bind_int(upsert_, 2, kTypeFloat);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(upsert_, 3, std::bit_cast<std::uint32_t>(*f));
    } else {
      const auto& s = std::get<std::string>(value);
      rc = sqlite3_bind_int(upsert_, 2, kTypeString);
      if (rc == SQLITE_OK) rc = sqlite3_bind_blob64(upsert_, 3, s.data(), s.size(), SQLITE_STATIC);
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SqlitePrefs::commit(const PrefBatch& batch) {
  // One transaction for the whole batch: with synchronous=FULL its COMMIT is the one WAL sync, and
  // either every row of it is in the file afterwards or none is.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (auto it = batch.begin(); rc == SQLITE_OK && it != batch.end(); ++it) rc = upsert(it->first, it->second);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  const std::string error = sqlite3_errmsg(db_);
  // A failed COMMIT can leave the transaction open; nothing of it may reach the file later.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  throw PrefCommitError(reasonFor(rc), error);
}

void SqlitePrefs::limitFileGrowthForTesting(long extraPages) {
  // Numbers only, formatted here: no outside text reaches this statement.
  std::string sql = "PRAGMA max_page_count = ";
  if (extraPages < 0) {
    sql += "4294967294";
  } else {
    long long pages = queryInt(db_, "PRAGMA page_count");
    sql += std::to_string(pages + extraPages);
  }
  queryText(db_, sql.c_str());
}

}  // namespace bg
