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
  std::uint64_t seq;
  std::string text;
};

/// The process-wide game log. Any thread may write; the main thread flushes once per frame.
class Log {
public:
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
  /// Size at which the file rotates, and how many files (the current one included) are kept.
  static constexpr std::size_t kRotateBytes = 1u << 20;
  static constexpr int kKeepFiles = 3;
  /// The open log file's path ("" when none).
  std::string filePath() const;
  void setStderr(bool on);
  /// Keeps entries in memory so that tests and scenarios can read them.
  void setKeepInMemory(bool on);

  /// Entries with seq >= from, copied under the lock.
  std::vector<LogEntry> entriesFrom(std::uint64_t from) const;
  /// Drops kept entries with seq < before (the scenario runner no longer needs them).
  void discardBefore(std::uint64_t before);
  std::uint64_t nextSeq() const;
  void clearMemory();
  /// Called with every message as it is written, on the writing thread (a bug-report trigger:
  /// it must be quick and thread-safe); nullptr for none.
  using Watcher = void (*)(const std::string& text);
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

/// Text forms that match what the game's log lines show.
std::string toText(bool v);          // "True" / "False"
std::string toText(int v);
std::string toText(float v);         // shortest round-trip form: 0.6f -> "0.6"
std::string toText(const std::string& v);
inline std::string toText(const char* v) { return v; }

}  // namespace bg
