#pragma once
// Where the game keeps its files: XDG base directories, or one folder given by --data-dir.
#include <string>

namespace bg {

/// The two folders a run writes to.
struct DataDirs {
  std::string data;   ///< preferences database, save file, analytics events
  std::string state;  ///< log file
};

/// override: --data-dir (or BUSGAME_DATA_DIR when empty). Creates the folders with mode 0700.
/// Throws std::runtime_error with a clear message when a folder cannot be made.
DataDirs resolveDataDirs(const std::string& override);

/// Removes folders named PREFIX* in parent that a run left behind: ones whose lock file no live
/// process holds (or that never got one), untouched for a minute so that a run starting this very
/// moment keeps its folder. Returns how many went.
int removeStaleRunFolders(const std::string& parent, const std::string& prefix, const std::string& lockFileName);

/// Removes the temporary files an interrupted atomic save left in the data folder ("save.dat.tmp-*").
/// Call it only while holding the folder's lock: then no live process can be writing them.
int removeStaleSaveTemps(const std::string& dataDir);

/// The application's persistent data folder, as set by the composition root.
const std::string& persistentDataPath();
/// Sets the folder persistentDataPath() returns (once, at start-up, before any scene loads).
void setPersistentDataPath(const std::string& path);

}  // namespace bg
