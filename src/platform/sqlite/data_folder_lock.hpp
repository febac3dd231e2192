#pragma once
// Keeps one busgame process per data folder: an flock on a lock file inside it, held for the run.
#include <stdexcept>
#include <string>

namespace bg {

/// Another process holds the data folder; what() is a message the app can print as it is.
class DataFolderLockedError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// An exclusive, non-blocking flock on "<data folder>/busgame.lock", released when this object goes
/// (or when the process dies, however it dies). The file is never deleted; it holds the owner's pid.
class DataFolderLock {
public:
  static constexpr const char* kFileName = "busgame.lock";

  /// Takes the lock at once or throws: DataFolderLockedError when another process holds it,
  /// std::runtime_error when the lock file cannot be created.
  explicit DataFolderLock(const std::string& dataFolder);
  ~DataFolderLock();
  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  const std::string& lockFile() const { return path_; }

private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace bg
