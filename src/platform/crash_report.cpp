#include "platform/crash_report.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace bg {

namespace {

// Everything the handler needs is prepared here beforehand: it may only call async-signal-safe
// functions (open, write, read, lseek, close, time), plus backtrace(), which is safe once the
// unwinder has been loaded by a first call outside the handler.
constexpr std::size_t kPathMax = 4096;
char g_folder[kPathMax];
char g_logFile[kPathMax];
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kTailBytes = 8192;
constexpr int kTailLines = 40;
// The last input as a scenario, handed over ready-made (one pointer, so never half-replaced).
struct Attachment {
  const char* text;
  std::size_t size;
};
Attachment g_attachments[2];
std::atomic<const Attachment*> g_attachment{nullptr};
int g_attachmentSlot = 0;

void put(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Decimal digits of v into out, zero-padded to width.
char* digits(char* out, long long v, int width) {
  char tmp[24];
  int n = 0;
  if (v < 0) v = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 20);
  while (n < width) tmp[n++] = '0';
  while (n > 0) *out++ = tmp[--n];
  *out = '\0';
  return out;
}

void formatName(long long t, char* out) {
  // Days since 1970 to a civil date (Howard Hinnant's algorithm), all in integers.
  long long days = t / 86400, secs = t % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char* p = out;
  const char* prefix = "crash-";
  while (*prefix) *p++ = *prefix++;
  p = digits(p, y, 4);
  p = digits(p, m, 2);
  p = digits(p, d, 2);
  *p++ = '-';
  p = digits(p, secs / 3600, 2);
  p = digits(p, secs / 60 % 60, 2);
  p = digits(p, secs % 60, 2);
  const char* suffix = ".txt";
  while (*suffix) *p++ = *suffix++;
  *p = '\0';
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "a fatal signal";
  }
}

void copyLogTail(int fd) {
  if (!g_logFile[0]) return;
  const int log = ::open(g_logFile, O_RDONLY | O_CLOEXEC);
  if (log < 0) {
    put(fd, "(the log file could not be opened)\n");
    return;
  }
  char buf[kTailBytes + 1];
  const off_t end = ::lseek(log, 0, SEEK_END);
  const off_t start = end > static_cast<off_t>(kTailBytes) ? end - static_cast<off_t>(kTailBytes) : 0;
  ssize_t got = 0;
  if (end > 0 && ::lseek(log, start, SEEK_SET) == start) got = ::read(log, buf, kTailBytes);
  ::close(log);
  if (got <= 0) {
    put(fd, "(the log is empty)\n");
    return;
  }
  buf[got] = '\0';
  // Back from the end over kTailLines line feeds; a cut first line is dropped.
  ssize_t from = got;
  int lines = 0;
  if (from > 0 && buf[from - 1] == '\n') --from;
  while (from > 0) {
    if (buf[from - 1] == '\n' && ++lines == kTailLines) break;
    --from;
  }
  if (from == 0 && start > 0) {
    while (from < got && buf[from] != '\n') ++from;
    if (from < got) ++from;
  }
  put(fd, buf + from);
  if (buf[got - 1] != '\n') put(fd, "\n");
}

void onFatalSignal(int sig) {
  char path[kPathMax + 64];
  char name[48];
  formatName(static_cast<long long>(::time(nullptr)), name);
  char* p = path;
  for (const char* s = g_folder; *s && p < path + kPathMax; ++s) *p++ = *s;
  *p++ = '/';
  for (const char* s = name; *s; ++s) *p++ = *s;
  *p = '\0';

  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    put(fd, "busgame crashed: ");
    put(fd, signalName(sig));
    put(fd, "\n\nBacktrace:\n");
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, fd);
    put(fd, "(an offset in brackets after a file resolves with: addr2line -Cfe FILE OFFSET)\n");
    put(fd, "\nLast lines of the log:\n");
    copyLogTail(fd);
    ::close(fd);
    put(STDERR_FILENO, "busgame: crashed with ");
    put(STDERR_FILENO, signalName(sig));
    put(STDERR_FILENO, "; a report is in ");
    put(STDERR_FILENO, path);
    put(STDERR_FILENO, "\n");
    if (const Attachment* a = g_attachment.load()) {
      // crash-<time>.txt -> input-<time>.scen, in the same folder.
      char scen[kPathMax + 64];
      const std::size_t folderLen = static_cast<std::size_t>(p - path) - std::strlen(name);
      std::memcpy(scen, path, folderLen);
      char* q = scen + folderLen;
      for (const char* s = "input-"; *s; ++s) *q++ = *s;
      const std::size_t nameLen = std::strlen(name);
      for (std::size_t i = 6; i + 4 < nameLen; ++i) *q++ = name[i];
      for (const char* s = ".scen"; *s; ++s) *q++ = *s;
      *q = '\0';
      const int sfd = ::open(scen, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (sfd >= 0) {
        std::size_t left = a->size;
        const char* t = a->text;
        while (left > 0) {
          const ssize_t n = ::write(sfd, t, left);
          if (n <= 0) break;
          t += n;
          left -= static_cast<std::size_t>(n);
        }
        ::close(sfd);
        put(STDERR_FILENO, "busgame: the last input before the crash replays with: busgame --headless --scenario ");
        put(STDERR_FILENO, scen);
        put(STDERR_FILENO, "\n");
      }
    }
  } else {
    put(STDERR_FILENO, "busgame: crashed with ");
    put(STDERR_FILENO, signalName(sig));
    put(STDERR_FILENO, "; the report could not be written to ");
    put(STDERR_FILENO, path);
    put(STDERR_FILENO, "\n");
  }
  // The handler was reset to the default when it ran: raising again ends the process of this
  // signal (with a core dump where the system keeps them) once the handler returns.
  ::raise(sig);
}

void copyPath(char* dst, const std::string& src) {
  const std::size_t n = src.size() < kPathMax - 1 ? src.size() : kPathMax - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

}  // namespace

void setCrashScenario(const char* text, std::size_t size) {
  if (!text) {
    g_attachment.store(nullptr);
    return;
  }
  // Two slots: the one the handler may be reading is never the one being filled.
  g_attachmentSlot ^= 1;
  g_attachments[g_attachmentSlot] = Attachment{text, size};
  g_attachment.store(&g_attachments[g_attachmentSlot]);
}

std::string crashReportName(long long unixSeconds) {
  char name[48];
  formatName(unixSeconds, name);
  return name;
}

void installCrashHandler(const std::string& folder, const std::string& logFile) {
  copyPath(g_folder, folder);
  copyPath(g_logFile, logFile);
  // The first backtrace() loads the unwinder (it may allocate): done here, not in the handler.
  void* warm[2];
  ::backtrace(warm, 2);
  // A stack overflow leaves no stack to run the handler on: give it its own.
  static char* altStack = nullptr;
  if (!altStack) {
    const std::size_t size = 64 * 1024;
    altStack = static_cast<char*>(std::malloc(size));
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = size;
    ::sigaltstack(&ss, nullptr);
  }
  struct sigaction sa {};
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
}

}  // namespace bg
