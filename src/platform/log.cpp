/*
 * Gives each message a number and queues it for the file and stderr, for in-memory reading, or
 * both. Queued text reaches the sinks only when flush runs, which also rotates a file that has
 * grown too large. One mutex guards the queues, sinks and settings; the watcher is atomic and is
 * called outside it.
 */
#include "platform/log.hpp"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace bg {

Log& Log::get() {
  static Log instance;
  return instance;
}

void Log::write(std::string text) {
  // Runs before the lock is taken, so a watcher can call methods that lock the mutex, but the
  // message has no number yet.
  if (const Watcher w = watcher_.load()) w(text);
  std::lock_guard lock(mutex_);
  if (file_ || stderr_) pending_.push_back(text);
  if (keep_) memory_.push_back({next_, std::move(text)});
  // Counts even when no sink or memory takes the message, so numbers show the order of writing.
  ++next_;
}

void Log::flush() {
  std::vector<std::string> out;
  {
    std::lock_guard lock(mutex_);
    out.swap(pending_);
  }
  if (out.empty()) return;
  std::lock_guard lock(mutex_);  // sinks are shared with openFile/setStderr
  for (const auto& line : out) {
    if (file_) {
      // Checked before a line, not within it, so a message is never split and a file can pass the
      // limit by its last line. Reopening can fail, hence the second test of file_.
      if (fileBytes_ >= kRotateBytes) openLocked(true);
      if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        fileBytes_ += line.size() + 1;
      }
    }
    if (stderr_) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
    }
  }
  if (file_) std::fflush(file_);
}

bool Log::openFile(const std::string& path, const std::string& header) {
  std::lock_guard lock(mutex_);
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  path_ = path;
  header_ = header;
  if (path.empty()) return true;
  return openLocked(false);
}

// The caller must hold the mutex, which is not recursive.
bool Log::openLocked(bool rotateNow) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  struct stat st {};
  const bool full = ::stat(path_.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) >= kRotateBytes;
  if (rotateNow || full) {
    // busgame.log.2 goes, .1 becomes .2, the current file becomes .1.
    std::remove((path_ + "." + std::to_string(kKeepFiles - 1)).c_str());
    // Goes from the oldest down so that each target name is already free; with three files kept it
    // runs once, for i = 1.
    for (int i = kKeepFiles - 2; i >= 1; --i)
      std::rename((path_ + "." + std::to_string(i)).c_str(), (path_ + "." + std::to_string(i + 1)).c_str());
    std::rename(path_.c_str(), (path_ + ".1").c_str());
  }
  file_ = std::fopen(path_.c_str(), "a");
  if (!file_) return false;
  fileBytes_ = (::stat(path_.c_str(), &st) == 0) ? static_cast<std::size_t>(st.st_size) : 0;
  if (!header_.empty()) {
    std::fwrite(header_.data(), 1, header_.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
    fileBytes_ += header_.size() + 1;
  }
  return true;
}

std::string Log::filePath() const {
  std::lock_guard lock(mutex_);
  return file_ ? path_ : std::string();
}

void Log::setStderr(bool on) {
  std::lock_guard lock(mutex_);
  stderr_ = on;
}

void Log::setKeepInMemory(bool on) {
  std::lock_guard lock(mutex_);
  keep_ = on;
}

std::vector<LogEntry> Log::entriesFrom(std::uint64_t from) const {
  std::lock_guard lock(mutex_);
  std::vector<LogEntry> out;
  for (const auto& e : memory_)
    if (e.seq >= from) out.push_back(e);
  return out;
}

void Log::discardBefore(std::uint64_t before) {
  std::lock_guard lock(mutex_);
  // Entries are appended in number order under the lock, so those to drop are all at the front.
  std::size_t n = 0;
  while (n < memory_.size() && memory_[n].seq < before) ++n;
  memory_.erase(memory_.begin(), memory_.begin() + static_cast<std::ptrdiff_t>(n));
}

std::uint64_t Log::nextSeq() const {
  std::lock_guard lock(mutex_);
  return next_;
}

void Log::clearMemory() {
  std::lock_guard lock(mutex_);
  memory_.clear();
}

void logFailure(const std::string& what) {
  try {
    // Rethrows the exception in flight to learn its type; with none in flight, this would end the
    // process.
    throw;
  } catch (const std::exception& e) {
    log(what + " failed: " + e.what());
  } catch (...) {
    log(what + " failed: unknown error");
  }
}

std::string toText(bool v) { return v ? "True" : "False"; }
std::string toText(int v) { return std::to_string(v); }
std::string toText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  // Exponent forms like 1e+20 read as "1E+20" in the game's log.
  for (auto& c : s)
    if (c == 'e') c = 'E';
  return s;
}
std::string toText(const std::string& v) { return v; }

}  // namespace bg
