#include "platform/crash_report.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

std::string readReport(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(CrashReport, NameIsTheUtcTime) {
  EXPECT_EQ(bg::crashReportName(0), "crash-19700101-000000.txt");
  EXPECT_EQ(bg::crashReportName(951868799), "crash-20000229-235959.txt");  // a leap day
  EXPECT_EQ(bg::crashReportName(1798076340), "crash-20261224-013900.txt");
}

// A child process installs the handlers and touches a page it may not; the report must hold the
// signal, a backtrace and the log's last lines, and the child must still die of the signal.
TEST(CrashReport, FatalSignalWritesReportAndSaysWhere) {
  bgtest::TempDir tmp;
  const fs::path log = tmp.path() / "busgame.log";
  {
    std::ofstream out(log);
    for (int i = 1; i <= 100; ++i) out << "log line " << i << "\n";
  }
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    bg::installCrashHandler(tmp.str(), log.string());
    static const std::string lastInput = "seed 1\nstart MainMenu\nkey-down Up\nframes 30\n";
    bg::setCrashScenario(lastInput.data(), lastInput.size());
    // A page that may not be touched: a real fault, which the sanitizers' null check cannot
    // catch first.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
    _exit(0);
  }
  close(err[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  fs::path report;
  for (const auto& e : fs::directory_iterator(tmp.path()))
    if (e.path().filename().string().rfind("crash-", 0) == 0) report = e.path();
  ASSERT_FALSE(report.empty()) << said;
  EXPECT_NE(said.find("a report is in " + report.string()), std::string::npos) << said;
  EXPECT_EQ(fs::status(report).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = readReport(report);
  EXPECT_NE(text.find("SIGSEGV"), std::string::npos) << text;
  // backtrace_symbols_fd writes one line per frame, each naming the binary it is in.
  const auto trace = text.find("Backtrace:\n");
  const auto logPart = text.find("Last lines of the log:\n");
  ASSERT_NE(trace, std::string::npos);
  ASSERT_NE(logPart, std::string::npos);
  EXPECT_NE(text.substr(trace, logPart - trace).find("test_install"), std::string::npos) << text;
  const std::string tail = text.substr(logPart);
  EXPECT_NE(tail.find("log line 100\n"), std::string::npos);
  EXPECT_NE(tail.find("log line 61\n"), std::string::npos);
  EXPECT_EQ(tail.find("log line 60\n"), std::string::npos) << tail;

  // The last input beside it, as a scenario with the report's time, and the message says where.
  const std::string stamp = report.filename().string().substr(6, 15);
  const fs::path input = tmp.path() / ("input-" + stamp + ".scen");
  EXPECT_EQ(readReport(input), "seed 1\nstart MainMenu\nkey-down Up\nframes 30\n");
  EXPECT_NE(said.find("busgame --headless --scenario " + input.string()), std::string::npos) << said;
}
