#pragma once
// Where the game keeps its files: XDG base directories, or one folder given by --data-dir.
#include <string>

namespace bg {

struct DataDirs {
  std::string data;   // preferences database, save file, analytics events
  std::string state;  // log file
};

/// override: --data-dir (or BUSGAME_DATA_DIR when empty). Creates the folders with mode 0700.
/// Throws std::runtime_error with a clear message when a folder cannot be made.
DataDirs resolveDataDirs(const std::string& override);

/// The application's persistent data folder, as set by the composition root.
const std::string& persistentDataPath();
void setPersistentDataPath(const std::string& path);

}  // namespace bg
