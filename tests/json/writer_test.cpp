/*
 * Tests of the JSON writing side: string escaping, the text form of doubles, the descriptions used
 * in type errors, indented layout, and the invariant checks on Writer misuse. Every case compares
 * exact output text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "invariant.h"
#include "json/describe.h"
#include "json/number.h"
#include "json/writer.h"

namespace corvane::json {
namespace {

TEST(JsonEscape, OnlyQuoteBackslashAndControls) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain / text", "\"plain / text\""},
      {"\"\\", R"("\"\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
      {"\x7f caf\xc3\xa9 \xe2\x80\xa8", "\"\x7f caf\xc3\xa9 \xe2\x80\xa8\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_escaped(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

// Fixed notation with at least ".0" is used from 0.00001 up to 1e15. Outside that range the output
// switches to an exponent with an explicit sign and no padding: 1e-6 and 1e+16. The digits are the
// shortest that identify the double, so 1.0 / 3.0 gives sixteen 3s.
TEST(JsonFloatText, LayoutRules) {
  struct Case {
    double d;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-1.5, "-1.5"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {1e-6, "1e-6"},
      {2.5e-7, "2.5e-7"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {0.3, "0.3"},
      {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_float(c.d), c.text) << c.d;
}

TEST(JsonDescribe, ValuesAndQuoting) {
  struct Case {
    Value v;
    const char* text;
  };
  const Case cases[] = {
      {Value(nullptr), "null"},
      {Value(true), "boolean `true`"},
      {Value(false), "boolean `false`"},
      {Value::of_unsigned(18446744073709551615ULL), "integer `18446744073709551615`"},
      {Value::of_negative(std::numeric_limits<std::int64_t>::min()), "integer `-9223372036854775808`"},
      {Value::of_float(1.0), "floating point `1.0`"},
      {Value::of_float(-0.0), "floating point `-0.0`"},
      {Value::of_float(1e16), "floating point `1e+16`"},
      {Value(Array{}), "sequence"},
      {Value(Object{}), "map"},
      {Value("x"), "string \"x\""},
      {Value("it's \"q\" \\"), "string \"it's \\\"q\\\" \\\\\""},
      {Value(std::string("\t\r\n\0", 4)), "string \"\\t\\r\\n\\0\""},
      {Value("a b"), "string \"a b\""},
      // Cc, Cf (soft hyphen, ZWJ), Zs (no-break space), Zl, Zp, Co, Cn, Grapheme_Extend.
      {Value("\x1b\x7f"), "string \"\\u{1b}\\u{7f}\""},
      {Value("\xc2\xad\xe2\x80\x8d"), "string \"\\u{ad}\\u{200d}\""},
      {Value("\xc2\xa0\xe2\x80\xa8\xe2\x80\xa9"), "string \"\\u{a0}\\u{2028}\\u{2029}\""},
      {Value("\xee\x80\x80\xf4\x8f\xbf\xbf"), "string \"\\u{e000}\\u{10ffff}\""},
      {Value("e\xcc\x81"), "string \"e\\u{301}\""},
      {Value("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"), "string \"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.v), c.text);
}

// Each level indents by two spaces and a key is followed by ": ". Empty containers stay on one
// line as [] and {}, both inside an object and at the top level.
TEST(JsonWriter, IndentedLayout) {
  Object inner;
  inner.emplace("k", Value::of_unsigned(1));
  Object o;
  o.emplace("empty_array", Value(Array{}));
  o.emplace("empty_object", Value(Object{}));
  o.emplace("list", Value(Array{Value(nullptr), Value(true), Value::of_negative(-2), Value(inner)}));
  o.emplace("s", Value("a\"b"));
  EXPECT_EQ(to_indented(Value(o)),
            "{\n"
            "  \"empty_array\": [],\n"
            "  \"empty_object\": {},\n"
            "  \"list\": [\n"
            "    null,\n"
            "    true,\n"
            "    -2,\n"
            "    {\n"
            "      \"k\": 1\n"
            "    }\n"
            "  ],\n"
            "  \"s\": \"a\\\"b\"\n"
            "}");
  EXPECT_EQ(to_indented(Value(Array{})), "[]");
  EXPECT_EQ(to_indented(Value::of_float(2.0)), "2.0");
}

// Each misuse throws InvariantError: a key inside an array, end_array closing an object, and
// format_float given NaN.
TEST(JsonWriter, MisuseIsABrokenInvariant) {
  Writer w;
  w.begin_array();
  EXPECT_THROW(w.key("k"), corvane::InvariantError);
  Writer w2;
  w2.begin_object();
  EXPECT_THROW(w2.end_array(), corvane::InvariantError);
  EXPECT_THROW(format_float(std::nan("")), corvane::InvariantError);
}

}  // namespace
}  // namespace corvane::json
