#include "platform/app_services.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/log.hpp"

extern char** environ;

namespace bg {

namespace {
AppServices* g_app = nullptr;

bool allowedInAddress(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Unreserved, general delimiters and the sub-delimiters that carry no meaning to a shell.
  return std::strchr("-._~:/?#[]@!&*+,=%", c) != nullptr && c != '\0';
}
}  // namespace

AppServices& app() {
  if (!g_app) throw std::logic_error("no application services installed");
  return *g_app;
}
void installApp(AppServices* s) { g_app = s; }

bool isSafeWebAddress(const std::string& a) {
  std::size_t hostStart;
  if (a.rfind("https://", 0) == 0) hostStart = 8;
  else if (a.rfind("http://", 0) == 0) hostStart = 7;
  else return false;
  if (a.size() <= hostStart) return false;
  for (unsigned char c : a)
    if (!allowedInAddress(c)) return false;
  // The host starts with a letter, a digit or an IPv6 bracket: never empty, never an option.
  const unsigned char h = static_cast<unsigned char>(a[hostStart]);
  return (h >= 'a' && h <= 'z') || (h >= 'A' && h <= 'Z') || (h >= '0' && h <= '9') || h == '[';
}

void RecordingAppServices::openUrl(const std::string& a) {
  if (!isSafeWebAddress(a)) {
    log(kRefusedAddressLog);
    return;
  }
  urls_.push_back(a);
}

void DesktopAppServices::openUrl(const std::string& a) {
  if (!isSafeWebAddress(a)) {
    log(kRefusedAddressLog);
    return;
  }
  RecordingAppServices::openUrl(a);
  if (!spawnDetached({opener_, a})) log("Cannot start " + opener_ + " to open a web address");
}

bool spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& s : copy) args.push_back(s.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return false;
  // The opener returns quickly; waiting on a side thread keeps it from lingering as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace bg
