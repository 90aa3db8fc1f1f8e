/*
 * Tests of the JSON reader, each driven through read_body with a callback that reads or skips one
 * value and compared as text. A value that was read is written back with to_indented, so each case
 * checks the parse and the writer's layout together. A failure shows as its message with line and
 * column. The groups cover numbers, syntax errors, string escapes and UTF-8 checks, object key
 * order, the nesting limit, skipping, wrong-type messages and raw value capture.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"
#include "json/writer.h"

namespace corvane::json {
namespace {

// The value of `text` read as a whole body and written back, or "error: " and the failure text.
std::string read_write(const std::string& text) {
  // The callback reads exactly one value. read_body rejects what is left after it, which is why "1
  // 2" fails with trailing characters at column 3.
  auto v = read_body(text, [](Reader& r) { return r.read_value(); });
  // to_string appends the position as " at line L column C". The column is 0 before any byte is
  // read, as the empty input shows.
  if (!v.ok()) return "error: " + v.error().to_string();
  // The writer gives every float a fraction or an exponent, so "1e2" comes back as "100.0". That
  // is how these cases tell a float from an integer.
  return to_indented(*v);
}

// Same framing as read_write, but with skip_value. Nothing is built, so only "ok" or the failure
// can be compared.
std::string skip(const std::string& text) {
  auto v = read_body(text, [](Reader& r) { return r.skip_value(); });
  return v.ok() ? "ok" : "error: " + v.error().to_string();
}

// One input and either its written-back text or "error: " followed by the failure message.
struct Case {
  std::string input;
  std::string expected;
};

// Integers that fit stay integers: unsigned up to 18446744073709551615 and negative down to
// -9223372036854775808. One past either edge becomes a float, and "-0" is a float. Underflow
// quietly gives a signed zero, while overflow fails. The failure is reported at the number's last
// byte: in "[1e400]" that is the final 0, at column 6.
TEST(JsonNumbers, ClassesAndTextForm) {
  const Case cases[] = {
      {"1", "1"},
      {"-1", "-1"},
      {"0", "0"},
      {"1.0", "1.0"},
      {"1e2", "100.0"},
      {"1E2", "100.0"},
      {"1e+2", "100.0"},
      {"1.50", "1.5"},
      {"-0", "-0.0"},
      {"-0.0", "-0.0"},
      {"0.0", "0.0"},
      {"0.00001", "0.00001"},
      {"0.000001", "1e-6"},
      {"2.5e-7", "2.5e-7"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e+16"},
      {"1.5e300", "1.5e+300"},
      {"0.1", "0.1"},
      {"123456.789", "123456.789"},
      // 19/20-digit integer boundaries.
      {"9999999999999999999", "9999999999999999999"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"99999999999999999999", "1e+20"},
      {"-9223372036854775807", "-9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e+18"},
      {"-18446744073709551616", "-1.8446744073709552e+19"},
      // Digits beyond the significand: dropped integer digits raise the exponent, dropped
      // fraction digits vanish. The fraction is tried afresh after the integer part overflowed:
      // with 1844674407370955161 held, a fraction digit up to 5 still fits and is taken, which
      // changes the one-step product (24 dropped integer digits below).
      {"184467440737095516150", "1.844674407370955e+20"},
      {"18446744073709551619.5", "1.8446744073709552e+19"},
      {"1844674407370955161900000000000000000000000", "1.8446744073709553e+42"},
      {"1844674407370955161900000000000000000000000.0", "1.844674407370955e+42"},
      {"1844674407370955161900000000000000000000000.6", "1.8446744073709553e+42"},
      {"1844674407370955161900000000000000000000000.59", "1.844674407370955e+42"},
      {"1.00000000000000000000000000001", "1.0"},
      {"0.000000000000000000000000000000000001", "1e-36"},
      // Double limits.
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"-1.7976931348623157e308", "-1.7976931348623157e+308"},
      {"2.2250738585072014e-308", "2.2250738585072014e-308"},
      {"5e-324", "5e-324"},
      {"4.9406564584124654e-324", "5e-324"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"0e400", "0.0"},
      {"0e99999999999", "0.0"},
      {"1e-99999999999", "0.0"},
      {"1e-2147483647", "0.0"},
      {"-123456789e-2000000000", "-0.0"},
      {"-1e-99999999999", "-0.0"},
      {"1e400", "error: number out of range at line 1 column 5"},
      {"-1e400", "error: number out of range at line 1 column 6"},
      {"1.8e308", "error: number out of range at line 1 column 7"},
      {"1e99999999999", "error: number out of range at line 1 column 12"},
      {"[1e400]", "error: number out of range at line 1 column 6"},
      // Grammar.
      {"01", "error: invalid number at line 1 column 2"},
      {"-01", "error: invalid number at line 1 column 3"},
      {"-", "error: EOF while parsing a value at line 1 column 1"},
      {"-a", "error: invalid number at line 1 column 2"},
      {"1.", "error: EOF while parsing a value at line 1 column 2"},
      {"1.e5", "error: invalid number at line 1 column 3"},
      {"1e", "error: EOF while parsing a value at line 1 column 2"},
      {"1e+", "error: EOF while parsing a value at line 1 column 3"},
      {"1ex", "error: invalid number at line 1 column 3"},
      {"+1", "error: expected value at line 1 column 1"},
      {".5", "error: expected value at line 1 column 1"},
      {"1x", "error: trailing characters at line 1 column 2"},
  };
  // Streaming the input names the failing case in the gtest message.
  for (const Case& c : cases) EXPECT_EQ(read_write(c.input), c.expected) << c.input;
}

// Results are compared with what the reader's own algorithm yields, not with correctly rounded
// conversion.
TEST(JsonNumbers, FollowTheOneStepAlgorithm) {
  // 9007199254740993.0 lies halfway between two doubles; correct rounding gives ...992, but the
  // significand 90071992547409930 first rounds to a double and one division by 10 then gives ...994.
  EXPECT_EQ(read_write("9007199254740993.0"), "9007199254740994.0");
  // 17 significand digits and exponent 22 - 16: one multiplication by 1e6.
  auto v = read_body(std::string("1.2345678901234567e22"), [](Reader& r) { return r.read_value(); });
  // ASSERT rather than EXPECT, so a failed read stops the test before *v is dereferenced.
  ASSERT_TRUE(v.ok());
  // Exact equality is intended: the reader must yield the very double that one conversion of the
  // integer significand and one rounded multiply produce.
  EXPECT_EQ(*v->as_float(), static_cast<double>(12345678901234567ULL) * 1e6);
}

TEST(JsonSyntax, FailureTextsAndPositions) {
  const Case cases[] = {
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {"[", "error: EOF while parsing a list at line 1 column 1"},
      {"[1", "error: EOF while parsing a list at line 1 column 2"},
      {"[1,", "error: EOF while parsing a value at line 1 column 3"},
      {"[1,]", "error: trailing comma at line 1 column 4"},
      {"[1 2]", "error: expected `,` or `]` at line 1 column 4"},
      {"[,1]", "error: expected value at line 1 column 2"},
      {"{", "error: EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "error: EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "error: EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "error: EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,", "error: EOF while parsing an object at line 1 column 7"},
      {"{\"a\":1,}", "error: trailing comma at line 1 column 8"},
      {"{\"a\":1 \"b\":2}", "error: expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "error: expected `:` at line 1 column 6"},
      {"{1:1}", "error: key must be a string at line 1 column 2"},
      {"{\"a\":1,1:1}", "error: key must be a string at line 1 column 8"},
      {"nul", "error: EOF while parsing a value at line 1 column 3"},
      {"nulx", "error: expected ident at line 1 column 4"},
      {"tru", "error: EOF while parsing a value at line 1 column 3"},
      {"fals3", "error: expected ident at line 1 column 5"},
      {"x", "error: expected value at line 1 column 1"},
      {"]", "error: expected value at line 1 column 1"},
      {"1 2", "error: trailing characters at line 1 column 3"},
      {"\n\n  [1,\n  x]", "error: expected value at line 4 column 3"},
      {" \t\r\n1 \t\r\n", "1"},
  };
  // Same comparison loop as the number cases.
  for (const Case& c : cases) EXPECT_EQ(read_write(c.input), c.expected) << c.input;
}

TEST(JsonStrings, EscapesAndFailures) {
  const Case cases[] = {
      {R"("a\"b\\c\/d\b\f\n\r\t")", R"("a\"b\\c/d\b\f\n\r\t")"},
      {R"("\u0041\u00e9\u20AC")", "\"A\xc3\xa9\xe2\x82\xac\""},
      {R"("\ud83d\ude00")", "\"\xf0\x9f\x98\x80\""},
      {R"("\u0000\u001f\u007f")", "\"\\u0000\\u001f\x7f\""},
      {"\"caf\xc3\xa9 \xf4\x8f\xbf\xbf\"", "\"caf\xc3\xa9 \xf4\x8f\xbf\xbf\""},
      {R"("\ud800")", "error: unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800x")", "error: unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\n")", "error: unexpected end of hex escape at line 1 column 9"},
      {R"("\udc00")", "error: lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "error: lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ud800\ud800")", "error: lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\x")", "error: invalid escape at line 1 column 3"},
      {R"("\u12G4")", "error: invalid escape at line 1 column 6"},
      {R"("\u12)", "error: EOF while parsing a string at line 1 column 5"},
      {R"("\)", "error: EOF while parsing a string at line 1 column 2"},
      {R"("abc)", "error: EOF while parsing a string at line 1 column 4"},
      {"\"a\tb\"", "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "error: control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\xff\"", "error: invalid unicode code point at line 1 column 3"},
      {"\"a\xc3\"", "error: invalid unicode code point at line 1 column 4"},
      {"\"\xc0\xaf\"", "error: invalid unicode code point at line 1 column 4"},
      {"\"\xed\xa0\x80\"", "error: invalid unicode code point at line 1 column 5"},
      {"\"\xf4\x90\x80\x80\"", "error: invalid unicode code point at line 1 column 6"},
      {"\"\xff\\n\"", "error: invalid unicode code point at line 1 column 5"},
      {"\"\xff\\x\"", "error: invalid escape at line 1 column 4"},
      {"{\"\xff\":1}", "error: invalid unicode code point at line 1 column 4"},
  };
  // Same comparison loop as the number cases.
  for (const Case& c : cases) EXPECT_EQ(read_write(c.input), c.expected) << c.input;
}

// A string without escapes comes back as a view pointing one byte past its opening quote, so the
// text must outlive it. A string with escapes comes back decoded.
TEST(JsonStrings, NoEscapeGivesAViewIntoTheInput) {
  std::string text = R"("plain" "esc\n")";
  // The Reader is built directly, without read_body, so no check for trailing input runs.
  Reader r(text);
  auto plain = r.read_string();
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->data(), text.data() + 1);
  // The space between the two strings is skipped by hand before the second read_string.
  r.skip_whitespace();
  auto esc = r.read_string();
  ASSERT_TRUE(esc.ok());
  EXPECT_EQ(*esc, "esc\n");
}

// Keys come out in byte order: "" first, then "B" before "a", then "a" before "aa", with the
// non-ASCII key last. With a duplicate key the later value replaces the earlier one.
TEST(JsonObjects, SortedByBytesLastValueWins) {
  EXPECT_EQ(read_write(R"({"b":1,"a":2,"b":3})"), "{\n  \"a\": 2,\n  \"b\": 3\n}");
  EXPECT_EQ(read_write(R"({"a":1,"B":2,"":3,"\u00e9":4,"aa":5})"),
            "{\n  \"\": 3,\n  \"B\": 2,\n  \"a\": 1,\n  \"aa\": 5,\n  \"\xc3\xa9\": 4\n}");
  // The replaced value was read and tested in full.
  EXPECT_EQ(read_write(R"({"a":1e400,"a":1})"), "error: number out of range at line 1 column 10");
}

// The 128th opening bracket fails at its own column: 128 for brackets. For objects, each level
// "{\"a\":" is 5 bytes, so the 128th brace sits at 5 * 127 + 1 = 636.
TEST(JsonNesting, LimitOf127Levels) {
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(read_write(nested(127)).substr(0, 2), "[\n");
  EXPECT_EQ(read_write(nested(128)), "error: recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(read_write(objects), "error: recursion limit exceeded at line 1 column 636");
  // Levels are given back: many siblings at depth 127 read.
  std::string wide = std::string(126, '[') + "[],[],[]" + std::string(126, ']');
  // 126 outer levels plus each sibling makes 127. A depth count not lowered at each "]" would
  // reach 128 at the second sibling and fail.
  EXPECT_NE(read_write(wide).substr(0, 6), "error:");
}

// Skipping checks syntax and escape letters, hex digits and control bytes only. It has no depth
// limit (100000 levels pass), no number range (1e999 passes) and no UTF-8 or surrogate pairing
// check. With 99999 closers the EOF is at column 199999, the last byte.
TEST(JsonSkip, SyntaxOnlyWithoutLevels) {
  const Case cases[] = {
      {std::string(100000, '[') + std::string(100000, ']'), "ok"},
      {std::string(100000, '[') + std::string(99999, ']'), "error: EOF while parsing a list at line 1 column 199999"},
      {"{\"a\":[1,{\"b\":\"\xff\\ud800\"}],\"c\":1e999}", "ok"},
      {"[\"\\ud800\\x\"]", "error: invalid escape at line 1 column 10"},
      {"[\"\\u12\"]", "error: invalid escape at line 1 column 7"},
      {"[\"a\x01\"]", "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[1,]", "error: trailing comma at line 1 column 4"},
      {"[1,", "error: EOF while parsing a value at line 1 column 3"},
      {"[1 1]", "error: expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1,}", "error: trailing comma at line 1 column 8"},
      {"{\"a\":1,", "error: EOF while parsing an object at line 1 column 7"},
      {"{\"a\" 1}", "error: expected `:` at line 1 column 6"},
      {"{\"a\":1 1}", "error: expected `,` or `}` at line 1 column 8"},
      {"{1:1}", "error: key must be a string at line 1 column 2"},
      {"{\"a\":1,2:1}", "error: key must be a string at line 1 column 8"},
      {"[01]", "error: invalid number at line 1 column 3"},
      {"[-]", "error: invalid number at line 1 column 3"},
      {"[nul]", "error: expected ident at line 1 column 5"},
      {"{", "error: EOF while parsing an object at line 1 column 1"},
      {"", "error: EOF while parsing a value at line 1 column 0"},
  };
  // Only the first 40 bytes are printed, so the 100000-level inputs stay out of the failure text.
  for (const Case& c : cases) EXPECT_EQ(skip(c.input), c.expected) << c.input.substr(0, 40);
}

TEST(JsonReader, WrongTypeDescribesTheValueFound) {
  const Case cases[] = {
      {"null", "invalid type: null, expected X at line 1 column 4"},
      {"false", "invalid type: boolean `false`, expected X at line 1 column 5"},
      {"-5", "invalid type: integer `-5`, expected X at line 1 column 2"},
      {"1e2", "invalid type: floating point `100.0`, expected X at line 1 column 3"},
      {"-0", "invalid type: floating point `-0.0`, expected X at line 1 column 2"},
      {R"("a\"b")", R"(invalid type: string "a\"b", expected X at line 1 column 6)"},
      {" [1]", "invalid type: sequence, expected X at line 1 column 1"},
      {"\n{}", "invalid type: map, expected X at line 2 column 0"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"?", "expected value at line 1 column 1"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
  };
  for (const Case& c : cases) {
    Reader r(c.input);
    // wrong_type yields the error itself, not a Result, so to_string is called on it directly.
    EXPECT_EQ(r.wrong_type("X").to_string(), c.expected) << c.input;
  }
}

// The capture skips the leading space and returns the value's exact bytes with its inner spacing
// kept, stopping before the space and comma that follow.
TEST(JsonReader, CaptureValueSpansTheValue) {
  std::string text = R"( {"a":[1, "x"]} ,)";
  Reader r(text);
  auto span = r.capture_value();
  ASSERT_TRUE(span.ok());
  EXPECT_EQ(*span, R"({"a":[1, "x"]})");
}

}  // namespace
}  // namespace corvane::json
