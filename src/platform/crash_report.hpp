#pragma once
// Crash reports: on a fatal signal the game writes a backtrace and the last lines of its log to
// crash-<time>.txt in its state folder and says where on standard error, then dies of the signal.
#include <cstddef>
#include <string>

namespace bg {

/// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. folder: where reports
/// go; logFile: the log whose tail a report copies (empty: none). Call again to move them.
void installCrashHandler(const std::string& folder, const std::string& logFile);

/// Text the handler also writes beside its report, as input-<time>.scen (the scenario of the last
/// input before the crash), and says where. The bytes must stay unchanged until the next call;
/// nullptr for none.
void setCrashScenario(const char* text, std::size_t size);

/// The report's file name for a time in seconds since 1970 (UTC): crash-20261224-015900.txt.
/// Written without the C library's time formatting, which a signal handler may not call.
std::string crashReportName(long long unixSeconds);

}  // namespace bg
