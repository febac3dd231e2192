// Writes that cannot be stored: the error is raised, nothing already stored is lost, and the store
// works again once the cause is gone. Two causes, both through SQLite's own means: the file-size cap
// (max_page_count, as a full disk) and a VFS that fails writes or syncs (as an I/O error).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "platform/log.hpp"
#include "platform/sqlite/sqlite_prefs.hpp"
#include "state/pref_keys.hpp"
#include "support/temp_dir.hpp"

namespace {

using bg::PreferenceWriteError;
using bg::SqlitePrefs;

// A VFS in front of the default one that can be told to fail every write or every sync.
namespace fault {

// These switches and the counter are shared by every file opened through the VFS. The fixture
// resets the switches around each test but not the counter, so tests compare differences in syncs,
// not totals.
std::atomic<bool> failWrite{false};
std::atomic<bool> failSync{false};
std::atomic<int> syncs{0};  // successful syncs, to show that a write waits for one
sqlite3_vfs* real = nullptr;
// SQLite keeps the pointer it is given at registration, so this struct must live as long as the
// process uses the VFS.
sqlite3_vfs vfs;
constexpr const char* kName = "busgame-fault";

// SQLite allocates one block per file, with this struct first and the default VFS's own file
// object directly behind it. base has to be the first member, because SQLite passes a
// sqlite3_file* that is cast back to File*.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
};
// Valid only after xOpen has set real. Every method below uses it to forward the call with the
// inner file, since the default VFS's methods expect their own file type.
sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xClose(sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return R(f)->pMethods->xRead(R(f), p, n, off); }
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  // Returns before the real file is touched, so a refused write leaves no bytes behind.
  if (failWrite) return SQLITE_IOERR_WRITE;
  return R(f)->pMethods->xWrite(R(f), p, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return R(f)->pMethods->xTruncate(R(f), size); }
int xSync(sqlite3_file* f, int flags) {
  // Writes made before this point have already gone through to the real file; only the sync is
  // refused. This is the case where data may look stored although nothing guarantees it.
  if (failSync) return SQLITE_IOERR_FSYNC;
  int rc = R(f)->pMethods->xSync(R(f), flags);
  if (rc == SQLITE_OK) ++syncs;
  return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* out) { return R(f)->pMethods->xFileSize(R(f), out); }
int xLock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
int xUnlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }
int xShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** pp) {
  return R(f)->pMethods->xShmMap(R(f), i, sz, ext, pp);
}
int xShmLock(sqlite3_file* f, int off, int n, int flags) { return R(f)->pMethods->xShmLock(R(f), off, n, flags); }
void xShmBarrier(sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); }
int xShmUnmap(sqlite3_file* f, int del) { return R(f)->pMethods->xShmUnmap(R(f), del); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** pp) { return R(f)->pMethods->xFetch(R(f), off, n, pp); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return R(f)->pMethods->xUnfetch(R(f), off, p); }

// The initializer is positional and must follow the member order of sqlite3_io_methods. Version 3
// tells SQLite that the shared-memory methods and xFetch/xUnfetch are present.
const sqlite3_io_methods methods = {3,           xClose,      xRead,         xWrite,       xTruncate,
                                    xSync,       xFileSize,   xLock,         xUnlock,      xCheckReservedLock,
                                    xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                    xShmBarrier, xShmUnmap,   xFetch,        xUnfetch};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  // file + 1 is the first byte behind this struct, in the space that install() reserves through
  // szOsFile.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  int rc = real->xOpen(real, name, file->real, flags, outFlags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open. Mirroring the inner
  // file's state means a close is forwarded only if there is an inner file to close.
  file->base.pMethods = file->real->pMethods ? &methods : nullptr;
  return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return real->xDelete(real, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return real->xFullPathname(real, name, n, out);
}

void install() {
  // real doubles as the mark that registration is done. Copying over vfs a second time would
  // overwrite the list link that SQLite keeps in it.
  if (real) return;
  real = sqlite3_vfs_find(nullptr);
  // The copy supplies everything that is not replaced below, such as the random, sleep and time
  // functions and the default VFS's private data pointer.
  std::memcpy(&vfs, real, sizeof vfs);
  // Room for both objects in the block SQLite allocates. Without the added size the inner file
  // would be written past its end.
  vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
  vfs.zName = kName;
  vfs.pNext = nullptr;
  vfs.xOpen = xOpen;
  vfs.xDelete = xDelete;
  vfs.xAccess = xAccess;
  vfs.xFullPathname = xFullPathname;
  // The 0 means it does not become the default, so only stores that ask for kName pass through it.
  sqlite3_vfs_register(&vfs, 0);
}

}  // namespace fault

class WriteFailureTest : public ::testing::Test {
protected:
  // The switches outlive a test, so they are cleared on both sides of it. TearDown runs after the
  // test's local store has been destroyed, so a switch left on still affects that store's closing.
  void SetUp() override {
    fault::install();
    fault::failWrite = false;
    fault::failSync = false;
    bg::Log::get().setKeepInMemory(true);
  }
  void TearDown() override {
    fault::failWrite = false;
    fault::failSync = false;
    bg::Log::get().setKeepInMemory(false);
    bg::Log::get().clearMemory();
  }
  std::unique_ptr<SqlitePrefs> open() { return SqlitePrefs::open(dbPath, {fault::kName}); }

  bgtest::TempDir dir;
  std::string dbPath = (dir.path() / bg::kPrefsFileName).string();
};

TEST_F(WriteFailureTest, EveryWriteIsSyncedBeforeItReturns) {
  auto p = open();
  for (int i = 0; i < 10; ++i) {
    int before = fault::syncs;
    p->setInt(keys::ScoreAmount, i);
    EXPECT_GE(fault::syncs - before, 1) << "write " << i << " returned without a sync";
  }
}

TEST_F(WriteFailureTest, FullFileRaisesKeepsTheValueWaitingAndStoresItOnceThereIsRoom) {
  auto p = open();
  p->setInt(keys::ScoreAmount, 5000);
  p->setString(keys::ui, "Normal");
  p->limitFileGrowthForTesting(0);

  // SQLite's largest page is 65536 bytes, which is exactly this length, so the value plus its row
  // overhead cannot fit on one page whatever the page size.
  const std::string big(64 * 1024, 'F');  // needs overflow pages the cap does not allow
  try {
    p->setString(keys::ui, big);
    FAIL() << "expected PreferenceWriteError";
  } catch (const PreferenceWriteError& e) {
    EXPECT_STREQ(e.what(), "Could not store preference value");
    EXPECT_EQ(e.reason(), "the disk is full");
  }
  // The game goes on with what it wrote; the file does not have it yet.
  EXPECT_EQ(p->getString(keys::ui), big);
  EXPECT_EQ(p->unsavedReason(), "the disk is full");
  EXPECT_EQ(bg::unsavedProgressMessage(), "");  // not the installed store
  // A later write carries the waiting value along, and fails with it.
  EXPECT_THROW(p->setInt(keys::ScoreAmount, 300), PreferenceWriteError);
  // The number itself would need almost no room; the write fails because the big string waiting
  // from before goes with it. Reads still return the newest value.
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 300);

  // Room again: the next write stores everything that waited, in one commit.
  p->limitFileGrowthForTesting(-1);
  p->setInt(keys::levelsUnlocked, 4);
  EXPECT_EQ(p->unsavedReason(), "");
  p.reset();
  p = open();
  EXPECT_EQ(p->getString(keys::ui), big);
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 300);
  EXPECT_EQ(p->getInt(keys::levelsUnlocked), 4);
}

TEST_F(WriteFailureTest, WaitingValueIsNotInTheFileAfterRestart) {
  auto p = open();
  p->setString(keys::ui, "Normal");
  p->limitFileGrowthForTesting(0);
  EXPECT_THROW(p->setString(keys::ui, std::string(64 * 1024, 'F')), PreferenceWriteError);
  p.reset();  // the last try at closing fails too
  // The page cap belongs to a connection and is not stored in the file, so the reopened store is
  // not limited. It finds the last value that was committed.
  p = open();
  EXPECT_EQ(p->getString(keys::ui), "Normal");
}

TEST_F(WriteFailureTest, IoErrorsAreRetriedAndLoggedOncePerKind) {
  auto p = open();
  p->setInt(keys::ScoreAmount, 5000);
  // Only entries from this sequence number on are counted, so messages logged earlier do not
  // matter.
  const auto logStart = bg::Log::get().nextSeq();
  fault::failWrite = true;
  for (int i = 0; i < 30; ++i) EXPECT_THROW(p->setInt(keys::ScoreAmount, 60 + i), PreferenceWriteError);
  EXPECT_THROW(p->setFloat(keys::music, 0.5f), PreferenceWriteError);
  fault::failWrite = false;
  // The cause moves from failing writes to failing syncs, yet the count of one below shows that
  // this is still the same kind and adds no line. retryUnsaved reports failure by returning false,
  // whereas the setters throw.
  fault::failSync = true;
  EXPECT_FALSE(p->retryUnsaved());
  fault::failSync = false;
  // The last of the thirty failed writes was 60 + 29 = 89, and that is the value that waits.
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 89);
  EXPECT_FLOAT_EQ(p->getFloat(keys::music), 0.5f);
  EXPECT_TRUE(p->retryUnsaved());

  int told = 0, saved = 0;
  for (const auto& e : bg::Log::get().entriesFrom(logStart)) {
    // rfind with position 0 can match only at the start, which makes it a prefix test; the bool
    // adds 0 or 1.
    told += e.text.rfind("Progress could not be saved: ", 0) == 0;
    saved += e.text == "Progress saved again";
  }
  EXPECT_EQ(told, 1) << "thirty failed writes of one kind are one log line";
  EXPECT_EQ(saved, 1);
  p.reset();
  p = open();
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 89);
  EXPECT_FLOAT_EQ(p->getFloat(keys::music), 0.5f);
}

// A failed sync is never taken for a stored value: the value waits and goes out again, synced.
TEST_F(WriteFailureTest, FailedSyncIsNotAcknowledged) {
  auto p = open();
  p->setInt(keys::levelsUnlocked, 12);
  fault::failSync = true;
  EXPECT_THROW(p->setInt(keys::levelsUnlocked, 8), PreferenceWriteError);
  EXPECT_EQ(p->unsavedReason(), "the disk reported an error");
  EXPECT_EQ(p->getInt(keys::levelsUnlocked), 8);
  fault::failSync = false;
  const int before = fault::syncs;
  EXPECT_TRUE(p->retryUnsaved());
  // The failed attempt may already have put its bytes in the file, so success is accepted only
  // together with a new completed sync.
  EXPECT_GE(fault::syncs - before, 1);
  EXPECT_EQ(p->unsavedReason(), "");
  p.reset();
  EXPECT_EQ(open()->getInt(keys::levelsUnlocked), 8);
}

TEST_F(WriteFailureTest, TransactionIsOneSyncedCommit) {
  auto p = open();
  int before = fault::syncs;
  p->setInt(keys::ScoreAmount, 1);
  // The cost of a single write is measured instead of assumed. Ten keys in one transaction must
  // cost the same, where ten separate commits would cost ten times as much.
  const int perWrite = fault::syncs - before;
  before = fault::syncs;
  p->transaction([&] {
    for (int i = 0; i < 10; ++i) p->setInt("k" + std::to_string(i), i);
    EXPECT_EQ(fault::syncs, before) << "nothing reaches the file before the transaction ends";
    EXPECT_EQ(p->getInt("k3"), 3) << "reads inside see the writes";
  });
  EXPECT_EQ(fault::syncs - before, perWrite);
}

TEST_F(WriteFailureTest, TransactionFailingOnItsSecondKeyStoresNeither) {
  auto p = open();
  p->setInt(keys::ScoreAmount, 1000);
  p->limitFileGrowthForTesting(0);
  // The second value needs pages the file may not take: the first must not be stored alone.
  EXPECT_THROW(p->transaction([&] {
    p->setInt(keys::ScoreAmount, 500);
    p->setString(keys::tm_bus, std::string(64 * 1024, '1'));
  }),
               PreferenceWriteError);
  // A storage failure keeps both new values in memory, waiting, while the file still holds 1000.
  // This differs from a body that throws, after which even reads go back to the old values.
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 500);
  p.reset();
  p = open();
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 1000);
  EXPECT_FALSE(p->hasKey(keys::tm_bus));
}

TEST_F(WriteFailureTest, TransactionWhoseBodyThrowsLeavesNoTrace) {
  auto p = open();
  p->setInt(keys::ScoreAmount, 1000);
  EXPECT_THROW(p->transaction([&] {
    p->setInt(keys::ScoreAmount, 500);
    p->setInt(keys::tm_bus, 1);
    throw std::runtime_error("bus model missing");
  }),
               std::runtime_error);
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 1000);
  EXPECT_FALSE(p->hasKey(keys::tm_bus));
  // An ordinary write after the abandoned transaction must not carry its values along. The reopen
  // below shows that neither the 500 nor the bus key reached the file.
  p->setInt(keys::levelsUnlocked, 1);
  p.reset();
  p = open();
  EXPECT_EQ(p->getInt(keys::ScoreAmount), 1000);
  EXPECT_FALSE(p->hasKey(keys::tm_bus));
}

TEST_F(WriteFailureTest, WalStaysSmallOverManyWrites) {
  auto p = open();
  // Only 16 keys are used, so the database itself stays small while the commits pile up. With
  // 4096-byte pages, 400 commits of one page each would append about 1.6 MB if the WAL were never
  // reset.
  for (int i = 0; i < 400; ++i) p->setInt("k" + std::to_string(i % 16), i);
  std::error_code ec;
  // Measured while the store is open, because SQLite normally deletes the WAL when the last
  // connection closes. On an error file_size returns the largest value of its type, so a missing
  // WAL fails the check below instead of throwing.
  const auto wal = std::filesystem::file_size(dbPath + "-wal", ec);
  const auto db = std::filesystem::file_size(dbPath, ec);
  EXPECT_LT(wal, 64u * 1024) << "WAL of " << wal << " bytes for a " << db << "-byte store";
}

}  // namespace
