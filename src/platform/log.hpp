#pragma once
// The game log: exact texts, thread-safe, buffered; written to a file and optionally to stderr.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include <cstdio>

namespace bg {

/// One entry of the game log: a whole message, which may hold line feeds.
struct LogEntry {
  /// Its place in the order of writing, from 0.
  std::uint64_t seq;
  /// The message.
  std::string text;
};

/// The process-wide game log. Any thread may write; the main thread flushes once per frame.
class Log {
public:
  /// The one log of the process.
  static Log& get();

  /// Appends a message (the game's exact text).
  void write(std::string text);
  /// Writes buffered entries to the file and stderr sinks.
  void flush();

  /// Opens (appends to) the log file; empty path closes it. A file that has reached the size limit
  /// is rotated first (busgame.log -> busgame.log.1 -> busgame.log.2, the oldest dropped), and so
  /// is one that reaches it during the run. header, when given, is the first line written to each
  /// file of this run (it is not a log entry: scenarios never see it).
  bool openFile(const std::string& path, const std::string& header = "");
  /// Size at which the file rotates.
  static constexpr std::size_t kRotateBytes = 1u << 20;
  /// How many files are kept, the current one included.
  static constexpr int kKeepFiles = 3;
  /// The open log file's path ("" when none).
  std::string filePath() const;
  /// Copies every message to stderr as well (on) or not.
  void setStderr(bool on);
  /// Keeps entries in memory so that tests and scenarios can read them.
  void setKeepInMemory(bool on);

  /// Entries with seq >= from, copied under the lock.
  std::vector<LogEntry> entriesFrom(std::uint64_t from) const;
  /// Drops kept entries with seq < before (the scenario runner no longer needs them).
  void discardBefore(std::uint64_t before);
  /// The seq the next message will get.
  std::uint64_t nextSeq() const;
  /// Drops every entry kept in memory.
  void clearMemory();
  /// Called with every message as it is written, on the writing thread (a bug-report trigger:
  /// it must be quick and thread-safe); nullptr for none.
  using Watcher = void (*)(const std::string& text);
  /// Sets the watcher (nullptr for none).
  void setWatcher(Watcher w) { watcher_.store(w); }

private:
  std::atomic<Watcher> watcher_{nullptr};
  Log() = default;
  mutable std::mutex mutex_;
  std::vector<LogEntry> memory_;
  std::vector<std::string> pending_;
  std::uint64_t next_ = 0;
  bool keep_ = false;
  bool stderr_ = false;
  std::FILE* file_ = nullptr;
  std::string path_, header_;
  std::size_t fileBytes_ = 0;
  bool openLocked(bool rotateIfFull);
};

/// The game's debug log call.
inline void log(std::string text) { Log::get().write(std::move(text)); }

/// Only inside a catch block: logs "WHAT failed: MESSAGE" for the exception being handled
/// ("unknown error" for one that is not a std::exception). The one form of every isolated failure.
void logFailure(const std::string& what);

/// Text forms that match what the game's log lines show.
std::string toText(bool v);          ///< "True" / "False"
/// An int in decimal ("-3").
std::string toText(int v);
std::string toText(float v);         ///< shortest round-trip form: 0.6f -> "0.6"
/// A text as it is.
std::string toText(const std::string& v);
/// A C text as it is.
inline std::string toText(const char* v) { return v; }

}  // namespace bg
