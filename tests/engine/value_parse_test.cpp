// The one value parser: what scene files, scenarios and the command line accept, and what they refuse.
#include <gtest/gtest.h>

#include "platform/registry.hpp"
#include "platform/value.hpp"

using namespace bg;
namespace parse = bg::parse;

// The whole text has to be a number: blanks at either end, trailing letters, hexadecimal and a
// bare point are refused.
TEST(ValueParse, TextNumbers) {
  EXPECT_EQ(parse::integer("-3", -10, 10), -3);
  EXPECT_EQ(parse::integer("+7", 0, 10), 7);
  // The upper bound is inclusive, and the value must not pass through a double, which cannot hold
  // it exactly.
  EXPECT_EQ(parse::integer("9223372036854775807", 0, INT64_MAX), INT64_MAX);
  EXPECT_DOUBLE_EQ(parse::number("0.25"), 0.25);
  EXPECT_DOUBLE_EQ(parse::number("1.5e3"), 1500);
  EXPECT_DOUBLE_EQ(parse::number("-2"), -2);
  EXPECT_DOUBLE_EQ(parse::number("1e-400"), 0);  // too small for a double is zero, not an error
  for (const char* bad : {"", "-", "+", "1x", " 1", "1 ", "0x10", "1.", ".5", "1e", "inf", "nan", "1,5"})
    EXPECT_THROW(parse::number(std::string(bad)), ValueError) << bad;
  // 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32 bits; -2147483649 is one below
  // INT32_MIN.
  for (const char* bad : {"99999999999", "4294967297", "-2147483649", "99999999999999999999999"})
    EXPECT_THROW(parse::integer(std::string(bad), INT32_MIN, INT32_MAX), ValueError) << bad;
  for (const char* bad : {"1e39", "1.0e39", "-3.5e38", "1e400"})
    EXPECT_THROW(parse::number(std::string(bad)), ValueError) << bad;  // beyond a float
  // The decimal point decides here, not the exponent or the size: "1.0e39" looks decimal though
  // number() refuses it.
  EXPECT_TRUE(parse::looksDecimal("1.0e39"));
  EXPECT_FALSE(parse::looksDecimal("1e39"));
  EXPECT_FALSE(parse::looksInteger("1.0"));
}

TEST(ValueParse, JsonValuesAreFiniteAndInRange) {
  using J = nlohmann::json;
  EXPECT_EQ(parse::integer(J(-5)), -5);
  EXPECT_THROW(parse::integer(J(18446744073709551615ull)), ValueError);  // no wrap to -1
  // No range is passed, yet 3000000000 is refused: it lies above INT32_MAX, 2147483647.
  EXPECT_THROW(parse::integer(J(3000000000ll)), ValueError);
  EXPECT_THROW(parse::integer(J(1.5)), ValueError);
  EXPECT_THROW(parse::number(J(1e39)), ValueError);  // would be inf as a float
  EXPECT_THROW(parse::number(J("1")), ValueError);
  EXPECT_EQ(parse::vec3(J::parse("[1, 2.5, -3]")), Vec3(1, 2.5f, -3));
  try {
    parse::vec3(J::parse("[0, 1e39, 0]"));
    ADD_FAILURE();
  } catch (const ValueError& e) {
    EXPECT_EQ(e.at(), "/1");  // the caller names the exact component
  }
  EXPECT_THROW(parse::vec3(J::parse("[0, 0]")), ValueError);
  // 2e6 fits a float easily, so rotations have a tighter limit of their own.
  EXPECT_THROW(parse::rotation(J::parse("[2e6, 0, 0]")), ValueError);
  // Three components get an alpha of 1; a fourth is read as alpha, and 2 is out of range.
  EXPECT_EQ(parse::colour(J::parse("[1, 0.5, 0]")), Color(1, 0.5f, 0, 1));
  EXPECT_THROW(parse::colour(J::parse("[1, 0.5, 0, 2]")), ValueError);
  EXPECT_THROW(parse::colour(J::parse("[-0.1, 0, 0]")), ValueError);
  // Null stands for no reference and gives an empty string; a bare name such as "A" is not taken
  // as a path.
  EXPECT_EQ(parse::reference(J()), "");
  EXPECT_EQ(parse::reference(J("./A")), "./A");
  EXPECT_THROW(parse::reference(J("A")), ValueError);
  EXPECT_THROW(parse::reference(J(3)), ValueError);
}

// Each case gives the value both before and after, because fitArgument may rewrite its argument: 3
// for a Float method becomes 3.0f. When it refuses, the value must be left as it was.
TEST(ValueParse, MethodArgumentsFitByKind) {
  struct Case {
    Value given;
    ArgKind method;
    bool fits;
    Value after;
  };
  const Case cases[] = {
      {Value{}, ArgKind::None, true, Value{}},
      {Value{3}, ArgKind::Float, true, Value{3.0f}},  // an integer serves a number
      {Value{3}, ArgKind::Int, true, Value{3}},
      {Value{2.5f}, ArgKind::Int, false, Value{2.5f}},  // never rounded here
      {Value{true}, ArgKind::Int, false, Value{true}},
      {Value{std::string("x")}, ArgKind::String, true, Value{std::string("x")}},
      {Value{}, ArgKind::String, false, Value{}},
      {Value{ObjectValue{}}, ArgKind::String, false, Value{ObjectValue{}}},  // no method takes an object
      {Value{ObjectValue{}}, ArgKind::None, false, Value{ObjectValue{}}},
  };
  for (const Case& c : cases) {
    // Works on a copy, so the messages below can still describe the value that was given.
    Value arg = c.given;
    EXPECT_EQ(fitArgument(arg, c.method), c.fits) << describe(c.given) << " for " << describeArgKind(c.method);
    EXPECT_EQ(arg, c.after) << describe(c.given);
  }
}
