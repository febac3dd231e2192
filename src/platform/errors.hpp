#pragma once
// Errors the engine raises for broken references and bad data; handlers that throw them are isolated.
#include <stdexcept>
#include <string>

namespace bg {

/// Using an empty or destroyed scene reference ("MenuManager.ModePanel is not set").
class ReferenceError : public std::runtime_error {
public:
  /// Takes the message as the handler's log line shows it.
  using std::runtime_error::runtime_error;
};

/// A list index out of range ("MenuManager.buses index 9 is out of range (8 entries)").
class IndexError : public std::out_of_range {
public:
  /// Takes the message as the handler's log line shows it.
  using std::out_of_range::out_of_range;
};

}  // namespace bg
