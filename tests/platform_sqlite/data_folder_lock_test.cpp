// One busgame per data folder: a second process is refused at once with a clear message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/sqlite/data_folder_lock.hpp"
#include "support/temp_dir.hpp"

namespace {

using bg::DataFolderLock;
using bg::DataFolderLockedError;

/// Runs fn in a child process and returns its exit code.
template <class Fn>
int inChild(Fn fn) {
  pid_t pid = fork();
  // _exit ends the child without running the test program's exit handlers or flushing stdio
  // buffers copied from the parent.
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // 100 stands for a child that did not exit normally, apart from the 0 to 2 of tryLock.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Turns the outcome into an exit code, as an exception cannot cross the process boundary: 0
// locked, 1 held by another, 2 any other failure. A lock taken here is released on return.
int tryLock(const std::string& dir) {
  try {
    DataFolderLock lock(dir);
    return 0;
  } catch (const DataFolderLockedError&) {
    return 1;
  } catch (...) {
    return 2;
  }
}

TEST(DataFolderLockTest, SecondInstanceIsRefusedWithAClearMessage) {
  bgtest::TempDir dir;
  DataFolderLock first(dir.str());
  try {
    DataFolderLock second(dir.str());
    FAIL() << "expected DataFolderLockedError";
  } catch (const DataFolderLockedError& e) {
    std::string msg = e.what();
    EXPECT_NE(msg.find("Another busgame process (pid " + std::to_string(getpid()) + ")"), std::string::npos) << msg;
    EXPECT_NE(msg.find("already using the data folder " + dir.str()), std::string::npos) << msg;
    EXPECT_NE(msg.find(first.lockFile()), std::string::npos) << msg;
  }
}

TEST(DataFolderLockTest, OtherProcessIsRefusedWhileHeldAndAllowedAfter) {
  bgtest::TempDir dir;
  {
    DataFolderLock held(dir.str());
    // The forked child also has a copy of held, but _exit skips its destructor, so the child does
    // not release it that way.
    EXPECT_EQ(inChild([&] { return tryLock(dir.str()); }), 1);
  }
  EXPECT_EQ(inChild([&] { return tryLock(dir.str()); }), 0);
  DataFolderLock again(dir.str());  // and in this process too
}

TEST(DataFolderLockTest, KilledHolderReleasesTheFolder) {
  bgtest::TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    DataFolderLock lock(dir.str());
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) _exit(3);
    // The child never leaves this loop, so the lock's destructor cannot run and only the death of
    // the process can free the folder.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies early makes the read return 0 instead of
  // blocking forever.
  close(ready[1]);
  char c;
  // The byte is sent after the lock was taken, so from here on the folder is known to be held.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_THROW(DataFolderLock(dir.str()), DataFolderLockedError);
  kill(pid, SIGKILL);
  // kill() only sends the signal; waiting makes sure the holder is gone before the folder is
  // locked again.
  waitpid(pid, nullptr, 0);
  DataFolderLock mine(dir.str());
}

TEST(DataFolderLockTest, LockFileHoldsThePidAndIsPrivate) {
  bgtest::TempDir dir;
  DataFolderLock lock(dir.str());
  EXPECT_EQ(lock.lockFile(), dir.str() + "/busgame.lock");
  std::ifstream in(lock.lockFile());
  std::string pid;
  in >> pid;
  EXPECT_EQ(pid, std::to_string(getpid()));
  struct stat st{};
  ASSERT_EQ(stat(lock.lockFile().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DataFolderLockTest, MovedLockStaysHeld) {
  bgtest::TempDir dir;
  DataFolderLock a(dir.str());
  DataFolderLock b(std::move(a));
  // The moved-from object is still alive here, and b alone must keep the folder locked.
  EXPECT_THROW(DataFolderLock(dir.str()), DataFolderLockedError);
}

TEST(DataFolderLockTest, MissingFolderIsAnotherError) {
  bgtest::TempDir dir;
  try {
    DataFolderLock lock(dir.str() + "/missing");
    FAIL();
  } catch (const DataFolderLockedError&) {
    FAIL() << "a missing folder is not a held lock";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing/busgame.lock"), std::string::npos) << e.what();
  }
}

}  // namespace
