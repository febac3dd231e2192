/*
 * Turns values written by people into checked C++ values, and values back into readable text for
 * messages. Each parser tests the written form or JSON type first, then converts, then checks the
 * bounds, and throws ValueError instead of clamping. The text parsers scan the whole word by hand
 * before std::from_chars sees it, while the JSON ones go by the node's type. Vectors, rotations
 * and colours are built on the JSON number parser and add the index of the bad entry to its error.
 * No state is kept between calls.
 */
#include "platform/value.hpp"

#include <charconv>
#include <cmath>

#include "platform/log.hpp"
#include "platform/object.hpp"

namespace bg {

std::string describe(const Value& v) {
  // Text is quoted so that "7" the string can be told from 7 the int; an empty reference reads the
  // same as no value.
  struct V {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const { return toText(f); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const ObjectValue& o) const { return o.object ? o.object->path() : "none"; }
  };
  return std::visit(V{}, v);
}

std::vector<std::string> splitPath(std::string_view path, std::size_t from) {
  std::vector<std::string> steps;
  // The <= lets a trailing slash yield a last empty step: "/A/" from 1 gives "A", then i equals
  // the size and gives "". The step after that puts i past the size and ends the loop.
  for (std::size_t i = from; i <= path.size();) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    steps.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return steps;
}

namespace parse {

namespace {

// Error texts quote what was written, but never more than a line's worth of it.
std::string shown(std::string_view text) {
  if (text.size() <= 40) return std::string(text);
  return std::string(text.substr(0, 40)) + "...";
}

std::string numText(double v) {
  char b[32];
  // Every bound and every value that passes fits a float; its shortest form reads best.
  auto r = std::fabs(v) <= kMaxFloat ? std::to_chars(b, b + sizeof b, static_cast<float>(v)) : std::to_chars(b, b + sizeof b, v);
  // to_chars writes no terminating zero, so the length comes from r.ptr.
  return std::string(b, r.ptr);
}

std::string rangeText(long long min, long long max) { return std::to_string(min) + " to " + std::to_string(max); }
std::string rangeText(double min, double max) { return numText(min) + " to " + numText(max); }

// Moves the caller's cursor i past a run of digits; false when there was none.
bool digits(std::string_view s, std::size_t& i) {
  const std::size_t from = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > from;
}

// [+-]digits[.digits][(e|E)[+-]digits]; point tells whether a fraction part was written.
bool decimalSyntax(std::string_view s, bool& point) {
  std::size_t i = 0;
  point = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (!digits(s, i)) return false;
  if (i < s.size() && s[i] == '.') {
    point = true;
    ++i;
    // Digits are required on both sides of the point, so "5." and ".5" are refused.
    if (!digits(s, i)) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits(s, i)) return false;
  }
  return i == s.size();
}

// Whether a decimal that a double cannot hold is too large rather than too small: its leading
// significant digit sits left of the point after the exponent is applied.
bool tooLarge(std::string_view s) {
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  long long place = 0;  // decimal exponent of the first significant digit, plus one
  bool seen = false, afterPoint = false;
  long long exp = 0;
  // "1e400" gives place 1 and exp 400, so 401: too large. "0.001e-400" gives place -2 and exp
  // -400, so -402: too small.
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c == 'e' || c == 'E') {
      std::string_view e = s.substr(i + 1);
      // from_chars takes a leading minus but not a plus.
      if (!e.empty() && e[0] == '+') e.remove_prefix(1);
      // An exponent that does not fit a long long is replaced by a big one of the same sign, since
      // only the sign of the sum counts.
      if (std::from_chars(e.data(), e.data() + e.size(), exp).ec != std::errc()) exp = (e[0] == '-') ? -100000 : 100000;
      break;
    } else if (!seen && c == '0') {
      if (afterPoint) --place;
    } else {
      if (!seen) seen = true;
      // Zeros after the first significant digit count too: 100 has place 3.
      if (!afterPoint) ++place;
    }
  }
  return seen && place + exp > 0;
}

}  // namespace

bool looksInteger(std::string_view s) {
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  return digits(s, i) && i == s.size();
}

// "7" and "1e3" have no point and give false here, though number() accepts both.
bool looksDecimal(std::string_view s) {
  bool point = false;
  return decimalSyntax(s, point) && point;
}

long long integer(std::string_view text, long long min, long long max) {
  if (!looksInteger(text)) throw ValueError("expected an integer, got " + shown(text));
  std::string_view t = text[0] == '+' ? text.substr(1) : text;
  long long v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // On overflow from_chars leaves v at 0, which may lie within the bounds, so the error code has
  // to be tested as well.
  if (r.ec == std::errc::result_out_of_range || v < min || v > max)
    throw ValueError("integer " + shown(text) + " is out of range (" + rangeText(min, max) + ")");
  return v;
}

double number(std::string_view text, double min, double max) {
  bool point = false;
  if (!decimalSyntax(text, point)) throw ValueError("expected a number, got " + shown(text));
  std::string_view t = text[0] == '+' ? text.substr(1) : text;
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // A number too small for a double is a fine zero; one too large is out of range.
  if (r.ec == std::errc::result_out_of_range) v = tooLarge(t) ? HUGE_VAL : 0.0;
  // HUGE_VAL is infinite and stops here, while a value taken as zero must still lie within min and
  // max.
  if (!std::isfinite(v) || v < min || v > max)
    throw ValueError("number " + shown(text) + " is out of range (" + rangeText(min, max) + ")");
  return v;
}

long long integer(const Json& j, long long min, long long max) {
  // Read as unsigned, a value beyond long long's range is reported as written instead of turning
  // negative.
  if (j.is_number_unsigned()) {
    const auto u = j.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(max))
      throw ValueError("integer " + std::to_string(u) + " is out of range (" + rangeText(min, max) + ")");
    return static_cast<long long>(u);
  }
  // A number written with a fraction, even 3.0, is a float to the JSON library and is refused.
  if (!j.is_number_integer()) throw ValueError("expected an integer");
  const auto v = j.get<long long>();
  if (v < min || v > max) throw ValueError("integer " + std::to_string(v) + " is out of range (" + rangeText(min, max) + ")");
  return v;
}

int integer(const Json& j) {
  return static_cast<int>(integer(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double number(const Json& j, double min, double max) {
  if (!j.is_number()) throw ValueError("expected a number");
  const double v = j.get<double>();
  // NaN compares false with both bounds, so isfinite is what rejects it.
  if (!std::isfinite(v) || v < min || v > max)
    throw ValueError("number " + numText(v) + " is out of range (" + rangeText(min, max) + ")");
  return v;
}

Vec3 vec3(const Json& j, float limit) {
  if (!j.is_array() || j.size() != 3) throw ValueError("expected an array of 3 numbers");
  Vec3 v;
  for (std::size_t i = 0; i < 3; ++i) {
    try {
      v[static_cast<int>(i)] = static_cast<float>(number(j[i], -limit, limit));
    } catch (const ValueError& e) {
      // number() cannot know which entry it was given, so the index is added here: [1, "x", 3]
      // fails with at() "/1".
      throw ValueError(e.what(), "/" + std::to_string(i));
    }
  }
  return v;
}

// The angles get vec3's default limit, and its errors pass through with their index.
Quat rotation(const Json& j) { return eulerToQuat(vec3(j)); }

Color colour(const Json& j) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) throw ValueError("expected a colour [r, g, b] or [r, g, b, a]");
  Color c(0, 0, 0, 1);
  // Runs over the entries present, so with three of them alpha keeps the 1 set above.
  for (std::size_t i = 0; i < j.size(); ++i) {
    try {
      c[static_cast<int>(i)] = static_cast<float>(number(j[i], 0.0, 1.0));
    } catch (const ValueError& e) {
      throw ValueError(std::string(e.what()) + " (colour channels lie in 0 to 1)", "/" + std::to_string(i));
    }
  }
  return c;
}

// Checks only how the path is written; no object is looked up, so a path that names nothing still
// passes.
std::string reference(const Json& j) {
  if (j.is_null()) return "";
  if (!j.is_string()) throw ValueError("expected an object path");
  std::string p = j.get<std::string>();
  if (p.empty() || (p[0] != '/' && p[0] != '.')) throw ValueError("expected a path starting with / or ./ (got \"" + shown(p) + "\")");
  return p;
}

}  // namespace parse

}  // namespace bg
