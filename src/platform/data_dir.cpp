#include "platform/data_dir.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
    if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot create the folder " + cur.string() + ": " + std::strerror(errno));
  }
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

const std::string& persistentDataPath() { return g_dataPath; }
void setPersistentDataPath(const std::string& path) { g_dataPath = path; }

}  // namespace bg
