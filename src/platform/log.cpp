#include "platform/log.hpp"

#include <charconv>
#include <cmath>

namespace bg {

Log& Log::get() {
  static Log instance;
  return instance;
}

void Log::write(std::string text) {
  std::lock_guard lock(mutex_);
  if (file_ || stderr_) pending_.push_back(text);
  if (keep_) memory_.push_back({next_, std::move(text)});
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
      std::fwrite(line.data(), 1, line.size(), file_);
      std::fputc('\n', file_);
    }
    if (stderr_) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
    }
  }
  if (file_) std::fflush(file_);
}

bool Log::openFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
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
