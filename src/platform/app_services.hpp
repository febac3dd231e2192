#pragma once
// Application services: quit, opening web addresses, the platform's store pages.
#include <string>
#include <vector>

namespace bg {

/// What the game may ask of the platform outside the engine; the composition root installs one (app()).
class AppServices {
public:
  /// Services outlive their installation.
  virtual ~AppServices() = default;
  /// Opens an http(s) address; anything else is refused with a log line.
  virtual void openUrl(const std::string& address) = 0;
  /// Asks the application to close at the end of the frame.
  virtual void quit() = 0;
  /// Whether quit() was called.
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
  /// Records a safe address and opens nothing; an unsafe one is refused with kRefusedAddressLog.
  void openUrl(const std::string& address) override;
  /// Records the quit request.
  void quit() override { quit_ = true; }
  /// Whether quit() was called.
  bool quitRequested() const override { return quit_; }
  /// The last address accepted ("" when none).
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
  /// opener: the program that opens addresses (found on PATH).
  explicit DesktopAppServices(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  /// Records the address and hands a safe one to the opener; an unsafe one is refused.
  void openUrl(const std::string& address) override;

private:
  std::string opener_;
};

/// Starts a program found on PATH with this argument vector (argv[0] first), without a shell;
/// the child is reaped in the background. False when it cannot start.
bool spawnDetached(const std::vector<std::string>& argv);

/// The installed services; throws std::logic_error when none are installed.
AppServices& app();
/// Installs the services that app() returns; they must outlive their installation.
void installApp(AppServices* services);

}  // namespace bg
