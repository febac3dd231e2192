/*
 * Picks and creates the folders a run writes to, and removes leftovers of earlier runs.
 * resolveDataDirs passes its choice through makeDirs, so the caller gets existing folders or an
 * exception, while the two cleanup functions skip what they cannot read or delete and return a
 * count. The persistent path is separate process-wide state that resolveDataDirs does not set.
 */
#include "platform/data_dir.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace bg {

namespace {
std::string g_dataPath;

void makeDirs(const std::string& dir) {
  std::filesystem::path p(dir);
  std::filesystem::path cur;
  for (const auto& part : p) {
    cur /= part;
    if (cur.string().empty()) continue;
    // For /a/b this tries /, /a and /a/b in turn; EEXIST lets parts that are already there pass,
    // with their mode unchanged.
    if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot create the folder " + cur.string() + ": " + std::strerror(errno));
  }
  // EEXIST also comes back for a plain file, so the final path is checked to be a folder.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error(dir + " is not a folder");
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}
}  // namespace

DataDirs resolveDataDirs(const std::string& override) {
  std::string one = override.empty() ? env("BUSGAME_DATA_DIR") : override;
  DataDirs d;
  if (!one.empty()) {
    d.data = d.state = one;
  } else {
    const std::string home = env("HOME");
    std::string dataHome = env("XDG_DATA_HOME");
    std::string stateHome = env("XDG_STATE_HOME");
    // A relative path counts as unset, as the XDG specification asks; HOME is needed only for this
    // fallback.
    if (dataHome.empty() || dataHome[0] != '/') {
      if (home.empty()) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set; use --data-dir DIR");
      dataHome = home + "/.local/share";
    }
    if (stateHome.empty() || stateHome[0] != '/') {
      if (home.empty()) throw std::runtime_error("neither XDG_STATE_HOME nor HOME is set; use --data-dir DIR");
      stateHome = home + "/.local/state";
    }
    d.data = dataHome + "/busgame";
    d.state = stateHome + "/busgame";
  }
  makeDirs(d.data);
  makeDirs(d.state);
  return d;
}

int removeStaleRunFolders(const std::string& parent, const std::string& prefix, const std::string& lockFileName) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code ec;
  fs::directory_iterator it(parent, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is skipped, as are
    // other users' folders.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (::time(nullptr) - st.st_mtime < 60) continue;
    const std::string lockPath = it->path().string() + "/" + lockFileName;
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // LOCK_NB fails at once instead of waiting for the owner. A lock gained here is held until the
    // folder is gone.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);  // a live run holds it
      continue;
    }
    std::error_code rm;
    fs::remove_all(it->path(), rm);
    if (fd >= 0) ::close(fd);
    if (!rm) ++removed;
  }
  return removed;
}

int removeStaleSaveTemps(const std::string& dataDir) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind("save.dat.tmp-", 0) != 0) continue;
    std::error_code st;
    if (!it->is_regular_file(st)) continue;
    // False without an exception if the file has already vanished or cannot be deleted, so only
    // real removals count.
    if (fs::remove(it->path(), st)) ++removed;
  }
  return removed;
}

const std::string& persistentDataPath() { return g_dataPath; }
void setPersistentDataPath(const std::string& path) { g_dataPath = path; }

}  // namespace bg
