#pragma once
// Application services: quit, opening web addresses, the platform's store pages.
#include <string>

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

/// Only https:// and http:// addresses without control characters, spaces or quotes.
bool isSafeWebAddress(const std::string& address);

AppServices& app();
void installApp(AppServices* services);

}  // namespace bg
