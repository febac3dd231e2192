// Feeds arbitrary command lines (arguments separated by NUL bytes) to the option parser and the path
// checks: every outcome is a parsed set of options or std::invalid_argument, nothing else.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += static_cast<char>(data[i]);
  }
  if (args.size() > 64) return 0;
  try {
    const bg::Options o = bg::parseOptions(args);
    bg::checkOptionPaths(o);
    // What parsing let through must be what the game relies on.
    if (o.frames && (*o.frames < 0 || *o.frames > 1'000'000'000)) __builtin_trap();
    if ((o.width || o.height) && (o.width < 320 || o.height < 200 || o.width > 16384 || o.height > 16384))
      __builtin_trap();
    if (!o.help && !o.version && o.headless && !o.screenshot.empty()) __builtin_trap();
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
