#include "platform/app_services.hpp"

#include <stdexcept>

namespace bg {

namespace {
AppServices* g_app = nullptr;
}

AppServices& app() {
  if (!g_app) throw std::logic_error("no application services installed");
  return *g_app;
}
void installApp(AppServices* s) { g_app = s; }

bool isSafeWebAddress(const std::string& a) {
  const bool https = a.rfind("https://", 0) == 0;
  const bool http = a.rfind("http://", 0) == 0;
  if (!https && !http) return false;
  const std::size_t hostStart = https ? 8 : 7;
  if (a.size() <= hostStart) return false;
  for (unsigned char c : a) {
    if (c < 0x21 || c == 0x7f) return false;  // control characters and spaces
    if (c == '"' || c == '\'' || c == '`' || c == '\\' || c == '<' || c == '>') return false;
  }
  // The host may not be empty or start with a dash (never mistaken for an option).
  const char h = a[hostStart];
  return h != '/' && h != '-' && h != '.' && h != ':' && h != '?' && h != '#';
}

}  // namespace bg
