// Runs one command under the limits a hostile input must stay within, and checks how it ended:
//   limit_run [--seconds S] [--mb M] [--exit N|nonzero] [--expect REGEX]... -- COMMAND ARGS...
// Its output (stdout and stderr together) must match every REGEX; the run must end by itself within
// S seconds of processor time with a peak resident size of at most M megabytes. Processor time,
// not the wall clock: a loaded CI machine stretches the one, not the other. A run that waits without
// working is stopped by the wall clock at ten times S (at least 30 s). Sanitizer builds get more
// time and no memory bound: their own bookkeeping is what they would measure.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  double seconds = 2;
  long mb = 200;
  std::string exitWant = "nonzero";
  std::vector<std::string> expects;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) {
      std::cerr << "limit_run: " << a << " needs a value\n";
      return 2;
    }
    if (a == "--seconds") seconds = std::atof(argv[++i]);
    else if (a == "--mb") mb = std::atol(argv[++i]);
    else if (a == "--exit") exitWant = argv[++i];
    else if (a == "--expect") expects.push_back(argv[++i]);
    else {
      std::cerr << "limit_run: unknown option " << a << "\n";
      return 2;
    }
  }
  if (i >= argc) {
    std::cerr << "limit_run: no command\n";
    return 2;
  }
#ifdef BUSGAME_SANITIZED
  seconds *= 15;
  mb = 0;
#endif
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return 2;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    // A hard stop well above the bound keeps a runaway from taking the machine with it.
    if (mb > 0) {
      rlimit as{};
      as.rlim_cur = as.rlim_max = static_cast<rlim_t>(mb) * 8 * 1024 * 1024;
      ::setrlimit(RLIMIT_AS, &as);
    }
    ::execvp(argv[i], argv + i);
    std::perror("limit_run: exec");
    ::_exit(127);
  }
  ::close(out[1]);
  std::string output;
  bool timedOut = false;
  char buf[65536];
  const double wallLimit = std::max(30.0, seconds * 10);
  for (;;) {
    const double left = wallLimit - std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // the command (and whatever it started) closed its output
    if (output.size() < (4u << 20)) output.append(buf, static_cast<std::size_t>(n));
  }
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long peakMb = ru.ru_maxrss / 1024;
  const auto secondsOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  const double cpu = secondsOf(ru.ru_utime) + secondsOf(ru.ru_stime);

  std::vector<std::string> faults;
  if (timedOut) faults.push_back("did not end within " + std::to_string(wallLimit) + " s");
  else if (cpu > seconds)
    faults.push_back("took " + std::to_string(cpu) + " s of processor time, over " + std::to_string(seconds) + " s");
  if (WIFSIGNALED(status) && !timedOut) faults.push_back(std::string("died of signal ") + strsignal(WTERMSIG(status)));
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (exitWant == "nonzero" ? code == 0 : code != std::atoi(exitWant.c_str()))
      faults.push_back("exit code " + std::to_string(code) + ", wanted " + exitWant);
  }
  if (mb > 0 && peakMb > mb) faults.push_back("peak memory " + std::to_string(peakMb) + " MB, over " + std::to_string(mb) + " MB");
  for (const auto& e : expects)
    if (!std::regex_search(output, std::regex(e))) faults.push_back("output does not match: " + e);
  std::cout << "ran in " << took << " s (" << cpu << " s of processor time), peak " << peakMb << " MB\n";
  if (faults.empty()) return 0;
  for (const auto& f : faults) std::cout << "FAULT: " << f << "\n";
  std::cout << "--- output ---\n" << output.substr(0, 8192) << "\n";
  return 1;
}
