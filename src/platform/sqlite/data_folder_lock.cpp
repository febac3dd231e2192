/*
 * Takes an exclusive flock on construction and holds it through one open descriptor, which a move
 * hands on and the destructor closes. The file's text only serves the refusal message: the holder
 * writes its pid after locking, and a refused process reads it through readHolder. A descriptor of
 * -1 means the object holds nothing.
 */
#include "platform/sqlite/data_folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace bg {

namespace {

/// The pid the holder wrote into the file, or "" when it cannot be read.
std::string readHolder(int fd) {
  char buf[32];
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return "";
  std::string text(buf, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char c : text)
    if (c < '0' || c > '9') return "";
  return text;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& dataFolder)
    : path_(dataFolder + (dataFolder.empty() || dataFolder.back() == '/' ? "" : "/") + kFileName) {
  // There is no O_TRUNC because a running holder's pid would be erased before the lock is even
  // tried. O_CLOEXEC keeps an exec'd child from inheriting the descriptor, and the lock with it.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0)
    throw std::runtime_error("Could not create the lock file " + path_ + ": " + std::strerror(errno));
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, since readHolder and close may change errno.
    int err = errno;
    std::string holder = err == EWOULDBLOCK ? readHolder(fd_) : "";
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK)
      throw DataFolderLockedError("Another busgame process" + (holder.empty() ? "" : " (pid " + holder + ")") +
                                  " is already using the data folder " + dataFolder + " (lock file " + path_ +
                                  "). Close it first, or start this one with --data-dir DIR.");
    throw std::runtime_error("Could not lock " + path_ + ": " + std::strerror(err));
  }
  // Tell a refused second process who holds the folder; the lock itself does not depend on this.
  std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first, or "99\n" written over "12345\n" would leave "99\n45\n", which readHolder
  // rejects.
  if (::ftruncate(fd_, 0) == 0) {
    [[maybe_unused]] ssize_t n = ::pwrite(fd_, pid.data(), pid.size(), 0);
  }
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

// The source is left at -1, so its destructor does not close the descriptor now owned here.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

}  // namespace bg
