#pragma once
// Application services: quit, opening web addresses, the platform's store pages.
#include <string>
#include <vector>

namespace bg {

class AppServices {
public:
  virtual ~AppServices() = default;
  /// Opens an http(s) address; anything else is refused with a log line.
  virtual void openUrl(const std::string& address) = 0;
  virtual void quit() = 0;
  virtual bool quitRequested() const = 0;
  /// The last address the game asked to open ("" when none).
  virtual std::string lastUrl() const = 0;
};

/// Only https:// and http:// addresses with a host, made of the printable ASCII characters that
/// addresses use: no control characters, spaces, quotes, backticks, backslashes, angle brackets
/// or the shell's $ ; | ( ) { } ^, since the opener hands the address to other programs.
bool isSafeWebAddress(const std::string& address);
/// The log line for an address that is refused.
inline constexpr const char* kRefusedAddressLog = "Refused to open an address that is not a plain web address";

/// Headless runs: records the addresses and the quit request, opens nothing.
class RecordingAppServices : public AppServices {
public:
  void openUrl(const std::string& address) override;
  void quit() override { quit_ = true; }
  bool quitRequested() const override { return quit_; }
  std::string lastUrl() const override { return urls_.empty() ? "" : urls_.back(); }
  /// Every address accepted, oldest first.
  const std::vector<std::string>& urls() const { return urls_; }

private:
  std::vector<std::string> urls_;
  bool quit_ = false;
};

/// Desktop: opens an address with the desktop's opener (xdg-open), started without a shell.
class DesktopAppServices : public RecordingAppServices {
public:
  explicit DesktopAppServices(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  void openUrl(const std::string& address) override;

private:
  std::string opener_;
};

/// Starts a program found on PATH with this argument vector (argv[0] first), without a shell;
/// the child is reaped in the background. False when it cannot start.
bool spawnDetached(const std::vector<std::string>& argv);

AppServices& app();
void installApp(AppServices* services);

}  // namespace bg
