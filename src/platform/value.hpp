#pragma once
// Plain values passed by name (method arguments, field values for scenarios and tools), and the one
// parser of values written by people: scene files (JSON) and scenario and command-line words (text).
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/math.hpp"

namespace bg {

/// A scene object (value.hpp needs only the name).
class Object;

/// A reference value: the object a reference field points at (nullptr when empty).
struct ObjectValue {
  /// The object, or nullptr for an empty reference.
  Object* object = nullptr;
  /// Equal when they name the same object.
  bool operator==(const ObjectValue&) const = default;
};

/// No value, or one int, float, bool, text or object reference.
using Value = std::variant<std::monostate, int, float, bool, std::string, ObjectValue>;

/// The steps of a hierarchy path from position `from` on, split at every '/', empty steps kept:
/// ("/A/B", 1) gives {"A", "B"}, ("./C", 0) gives {".", "C"}, ("/", 1) gives {""}.
std::vector<std::string> splitPath(std::string_view path, std::size_t from);

/// Human-readable form, for error messages ("7", "0.25", "true", "\"text\"", "none").
std::string describe(const Value& v);

/// A value that is not what was asked for. at() is a JSON pointer below the value the parser was
/// given ("/1" for the second entry of a vector), so the caller can name the exact place once.
class ValueError : public std::runtime_error {
public:
  /// Names the value wrongly typed or out of range ("expected an integer").
  explicit ValueError(const std::string& message, std::string at = {})
      : std::runtime_error(message), at_(std::move(at)) {}
  /// The JSON pointer below the value given to the parser ("" for the value itself).
  const std::string& at() const { return at_; }

private:
  std::string at_;
};

/// Bounds that hold for every number of a scene: coordinates, scales and angles stay far from where
/// float arithmetic loses metres or overflows.
inline constexpr float kMaxCoordinate = 1.0e6f;
/// Numbers of a scene stay within a float's finite range.
inline constexpr double kMaxFloat = std::numeric_limits<float>::max();

namespace parse {

/// The JSON type of scene files.
using Json = nlohmann::json;

// ----- Text: scenario and command-line words ------------------------------------------------------

/// A whole number in decimal digits with an optional sign, within [min, max].
long long integer(std::string_view text, long long min, long long max);
/// A decimal number (digits, optional fraction and exponent; no hex, inf or nan), finite and within
/// [min, max].
double number(std::string_view text, double min = -kMaxFloat, double max = kMaxFloat);
// Texts are not JSON: these keep a std::string from converting to either.
/// As integer(string_view), for a std::string.
inline long long integer(const std::string& text, long long min, long long max) {
  return integer(std::string_view(text), min, max);
}
/// As number(string_view), for a std::string.
inline double number(const std::string& text, double min = -kMaxFloat, double max = kMaxFloat) {
  return number(std::string_view(text), min, max);
}
/// As integer(string_view), for a C text.
inline long long integer(const char* text, long long min, long long max) { return integer(std::string_view(text), min, max); }
/// As number(string_view), for a C text.
inline double number(const char* text, double min = -kMaxFloat, double max = kMaxFloat) {
  return number(std::string_view(text), min, max);
}
/// Whether text is written as an integer ("-3").
bool looksInteger(std::string_view text);
/// Whether text is written as a decimal number with a point ("0.25", "1.0e3").
bool looksDecimal(std::string_view text);

// ----- JSON: scene files --------------------------------------------------------------------------

/// A whole JSON number within [min, max].
long long integer(const Json& j, long long min, long long max);
/// A whole JSON number within int's range.
int integer(const Json& j);
/// A finite number (an integer serves) within [min, max].
double number(const Json& j, double min = -kMaxFloat, double max = kMaxFloat);
/// [x, y, z], each finite within +-limit.
Vec3 vec3(const Json& j, float limit = kMaxCoordinate);
/// Euler angles in degrees [x, y, z] as a rotation.
Quat rotation(const Json& j);
/// [r, g, b] or [r, g, b, a], each channel in 0..1 (alpha 1 when left out).
Color colour(const Json& j);
/// An object path: "/Root/Child" from a scene root or "./Child" relative; "" for null.
std::string reference(const Json& j);

}  // namespace parse

}  // namespace bg
