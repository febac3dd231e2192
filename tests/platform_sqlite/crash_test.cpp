// Killing the process at random moments never loses an acknowledged write and never damages the file.
//
// A child process writes in a loop and, after each write returned, sends the counter it acknowledged
// through a pipe; the parent kills it with SIGKILL after a random delay, then reopens the store and
// checks every value ever acknowledged, and runs PRAGMA integrity_check. SIGKILL stands for a crash
// of the game, not for a power cut: the page cache survives it (see the store's notes on power loss).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/sqlite/sqlite_prefs.hpp"
#include "support/temp_dir.hpp"

namespace {

using bg::SqlitePrefs;

std::string blobFor(int n) { return std::to_string(n) + ":" + std::string(5000, static_cast<char>('a' + n % 26)); }

/// The child: continue from the stored counter; each round is a small int, a multi-page string and
/// the counter, then the acknowledgement. Never returns.
[[noreturn]] void writeForever(const std::string& path, int ackFd) {
  try {
    auto p = SqlitePrefs::open(path);
    for (int n = p->getInt("counter") + 1;; ++n) {
      p->setInt("v" + std::to_string(n), n);
      p->setString("blob", blobFor(n));
      p->setFloat("f", static_cast<float>(n) / 4.0f);
      p->setInt("counter", n);
      if (write(ackFd, &n, sizeof n) != sizeof n) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
}

std::string integrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out = "open failed";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
      out.clear();
      while (sqlite3_step(st) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return out;
}

TEST(CrashTest, KilledWriterLosesNoAcknowledgedWrite) {
  bgtest::TempDir dir;
  const std::string path = (dir.path() / bg::kPrefsFileName).string();
  const int rounds = std::getenv("BUSGAME_CRASH_ROUNDS") ? std::atoi(std::getenv("BUSGAME_CRASH_ROUNDS")) : 120;
  std::mt19937 rng(std::random_device{}());
  // Up to 25 ms: some kills land while the child is still opening (recovering) the store.
  std::uniform_int_distribution<int> delayUs(0, 25000);

  int acked = 0;          // the highest counter any child acknowledged
  int lastCounter = 0;    // the counter found at the previous check: never goes back
  int killedWhileWriting = 0;
  for (int round = 0; round < rounds; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writeForever(path, fds[1]);
    }
    close(fds[1]);
    int n = 0, before = acked;
    // Three kills in four land after the first acknowledged round, however slow the machine (or a
    // sanitizer) makes start-up; the others may land while the store is still being opened.
    if (round % 4 != 0 && read(fds[0], &n, sizeof n) == sizeof n) acked = std::max(acked, n);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself (exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
    while (read(fds[0], &n, sizeof n) == sizeof n) acked = std::max(acked, n);
    close(fds[0]);
    if (acked > before) ++killedWhileWriting;

    {
      auto p = SqlitePrefs::open(path);
      int counter = p->getInt("counter");
      ASSERT_GE(counter, acked) << "round " << round << ": an acknowledged counter was lost";
      ASSERT_GE(counter, lastCounter) << "round " << round;
      lastCounter = counter;
      for (int i = 1; i <= acked; ++i) ASSERT_EQ(p->getInt("v" + std::to_string(i)), i) << "round " << round;
      if (counter > 0) {
        // The multi-page value is whole: the last one written or the one before it.
        std::string blob = p->getString("blob");
        EXPECT_TRUE(blob == blobFor(counter) || blob == blobFor(counter + 1)) << "round " << round;
        float f = p->getFloat("f");
        EXPECT_TRUE(f == counter / 4.0f || f == (counter + 1) / 4.0f) << "round " << round;
      }
    }
    ASSERT_EQ(integrityCheck(path), "ok") << "round " << round;
  }
  EXPECT_GE(acked, rounds / 2) << "too few writes were acknowledged to mean anything";
  EXPECT_GE(killedWhileWriting, rounds / 2);
  std::printf("crash test: %d kills, %d while writing, %d acknowledged rounds of writes\n", rounds,
              killedWhileWriting, acked);
}

}  // namespace
