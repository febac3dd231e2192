#pragma once
// Plain values passed by name: method arguments, field values for scenarios and tools.
#include <string>
#include <variant>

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

}  // namespace bg
