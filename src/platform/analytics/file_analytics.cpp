/*
 * Writes each event as one JSON line, opening and closing the file every time so that nothing
 * stays buffered between events. send() stamps the event with the system clock, keeps a copy if
 * asked, then formats and appends it; a failed open, write or close ends in a log line.
 */
#include "platform/analytics/file_analytics.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/log.hpp"

namespace bg {

namespace {
double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// UTC with milliseconds: "2024-05-01T12:00:00.250Z".
std::string isoTime(double seconds) {
  // Floor rather than truncation keeps the fraction non-negative before 1970: -0.25 gives second
  // -1 and 750 milliseconds.
  const std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
  const int millis = static_cast<int>((seconds - std::floor(seconds)) * 1000.0);
  std::tm tm{};
  gmtime_r(&whole, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, millis < 0 ? 0 : (millis > 999 ? 999 : millis));
  return out;
}
}  // namespace

FileAnalytics::FileAnalytics(std::string path, bool keepInMemory) : path_(std::move(path)), keep_(keepInMemory) {}

std::string FileAnalytics::line(const AnalyticsEvent& e) {
  // Starts as an object so that an event without parameters is written with {} and not null.
  nlohmann::json params = nlohmann::json::object();
  for (const auto& [k, v] : e.params) {
    if (const int* i = std::get_if<int>(&v)) params[k] = *i;
    else params[k] = std::get<std::string>(v);
  }
  nlohmann::json j = {{"time", isoTime(e.time)}, {"name", e.name}, {"parameters", params}};
  // Replacement keeps a malformed text parameter from stopping the game with an exception.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void FileAnalytics::send(const std::string& name, const EventParams& params) {
  AnalyticsEvent e{nowSeconds(), name, params};
  if (keep_) kept_.push_back(e);
  const std::string text = line(e) + "\n";
  std::FILE* f = std::fopen(path_.c_str(), "a");
  if (!f) {
    log("Analytics event " + name + " not written to " + path_ + ": " + std::strerror(errno));
    return;
  }
  const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved at once because fclose may overwrite errno.
  const int writeErrno = errno;
  // fclose flushes the buffered line, so a full disk may show up only here.
  const bool closed = std::fclose(f) == 0;
  if (!wrote || !closed)
    log("Analytics event " + name + " not written to " + path_ + ": " + std::strerror(wrote ? errno : writeErrno));
}

}  // namespace bg
