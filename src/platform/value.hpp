#pragma once
// Plain values passed by name (method arguments, field values for scenarios and tools), and the one
// parser of values written by people: scene files (JSON) and scenario and command-line words (text).
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/math.hpp"

namespace bg {

class Object;

/// A reference value: the object a reference field points at (nullptr when empty).
struct ObjectValue {
  Object* object = nullptr;
  bool operator==(const ObjectValue&) const = default;
};

/// No value, or one int, float, bool, text or object reference.
using Value = std::variant<std::monostate, int, float, bool, std::string, ObjectValue>;

/// Human-readable form, for error messages ("7", "0.25", "true", "\"text\"", "none").
std::string describe(const Value& v);

/// A value that is not what was asked for. at() is a JSON pointer below the value the parser was
/// given ("/1" for the second entry of a vector), so the caller can name the exact place once.
class ValueError : public std::runtime_error {
public:
  explicit ValueError(const std::string& message, std::string at = {})
      : std::runtime_error(message), at_(std::move(at)) {}
  const std::string& at() const { return at_; }

private:
  std::string at_;
};

/// Bounds that hold for every number of a scene: coordinates, scales and angles stay far from where
/// float arithmetic loses metres or overflows.
inline constexpr float kMaxCoordinate = 1.0e6f;
inline constexpr double kMaxFloat = std::numeric_limits<float>::max();

namespace parse {

using Json = nlohmann::json;

// ----- Text: scenario and command-line words ------------------------------------------------------

/// A whole number in decimal digits with an optional sign, within [min, max].
long long integer(std::string_view text, long long min, long long max);
/// A decimal number (digits, optional fraction and exponent; no hex, inf or nan), finite and within
/// [min, max].
double number(std::string_view text, double min = -kMaxFloat, double max = kMaxFloat);
// Texts are not JSON: these keep a std::string from converting to either.
inline long long integer(const std::string& text, long long min, long long max) {
  return integer(std::string_view(text), min, max);
}
inline double number(const std::string& text, double min = -kMaxFloat, double max = kMaxFloat) {
  return number(std::string_view(text), min, max);
}
inline long long integer(const char* text, long long min, long long max) { return integer(std::string_view(text), min, max); }
inline double number(const char* text, double min = -kMaxFloat, double max = kMaxFloat) {
  return number(std::string_view(text), min, max);
}
/// Whether text is written as an integer / as a decimal number with a point ("0.25", "1.0e3").
bool looksInteger(std::string_view text);
bool looksDecimal(std::string_view text);

// ----- JSON: scene files --------------------------------------------------------------------------

long long integer(const Json& j, long long min, long long max);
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
