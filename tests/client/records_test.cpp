/*
 * Checks the Proposal, Intent and InputMap readers by reading a whole body, writing the result
 * back with the indented writer and comparing that text, or else comparing the failure text with
 * its line and column. A record reads from an object in any key order or from an array in field
 * order. Keys it does not know are skipped without their numbers or strings being checked, so
 * out-of-range numbers and bad strings under them pass. Missing, repeated and mistyped fields
 * fail. The last two tests check how nesting levels are counted and where a failure with no
 * position of its own is placed.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/types.h"
#include "json/reader.h"
#include "json/record.h"
#include "json/writer.h"

namespace corvane::client {
namespace {

// Reads `text` as a whole body with T's reader; gives the written form or the failure text.
template <class T>
std::string round_trip(const std::string& text) {
  // read_body hands the reader the whole text and fails on anything left after the value, as the
  // rows with a trailing x show; a failed read yields no record to write.
  auto r = json::read_body(text, [](json::Reader& r) { return T::deserialize(r); });
  // The failure's to_string ends with " at line L column C", where C is the 1-based column of the
  // last byte read and 0 when nothing was read, as in the empty-input row.
  if (!r.ok()) return "error: " + r.error().to_string();
  json::Writer w;
  // Keys come out in one fixed order whatever order the input used, which is why the url-first
  // object and the array form give the same text as the plain row.
  r->serialize(w);
  return w.take();
}

struct Case {
  const char* input;
  const char* expected;  // written form, or "error: " and the failure text
};

TEST(ProposalReader, ObjectArrayAndFailures) {
  // Worked through for the duplicate rows: the second "url" key spans columns 28 to 32, and the
  // failure comes right after that key, before its value. That is why the row with the invalid
  // value x fails the same way. With two spaces before the colon, the spaces are read too and the
  // column becomes 34.
  const Case cases[] = {
      {R"({"intent_id":"a","url":"b"})", "{\n  \"intent_id\": \"a\",\n  \"url\": \"b\"\n}"},
      {R"({"url":"b","intent_id":"a"})", "{\n  \"intent_id\": \"a\",\n  \"url\": \"b\"\n}"},
      {R"(["a","b"])", "{\n  \"intent_id\": \"a\",\n  \"url\": \"b\"\n}"},
      {R"({"intent_id":"","url":""})", "{\n  \"intent_id\": \"\",\n  \"url\": \"\"\n}"},
      {R"({"intent_id":"a","extra":{"x":[1e400,"\ud800"]},"url":"b"})",
       "{\n  \"intent_id\": \"a\",\n  \"url\": \"b\"\n}"},
      {"{\"intent_id\":\"a\",\"extra\":\"\xff\xfe\",\"url\":\"b\"}",
       "{\n  \"intent_id\": \"a\",\n  \"url\": \"b\"\n}"},
      {R"({"intent_id":"a","\u0075rl":"b"})", "{\n  \"intent_id\": \"a\",\n  \"url\": \"b\"\n}"},
      {R"({"intent_id":"a"})", "error: missing field `url` at line 1 column 17"},
      {R"({})", "error: missing field `intent_id` at line 1 column 2"},
      {R"({"url":"b"})", "error: missing field `intent_id` at line 1 column 11"},
      {R"({"intent_id":"a","URL":"b"})", "error: missing field `url` at line 1 column 27"},
      {R"({"intent_id":"a","url":"b","url":"c"})", "error: duplicate field `url` at line 1 column 32"},
      {R"({"intent_id":"a","url":"b","url":x})", "error: duplicate field `url` at line 1 column 32"},
      {R"({"intent_id":"a","url":"b","url"  :"c"})", "error: duplicate field `url` at line 1 column 34"},
      {R"(["a"])", "error: invalid length 1, expected struct Proposal with 2 elements at line 1 column 5"},
      {R"([])", "error: invalid length 0, expected struct Proposal with 2 elements at line 1 column 2"},
      {R"(["a","b","c"])", "error: trailing characters at line 1 column 10"},
      {R"(["a","b",])", "error: trailing comma at line 1 column 10"},
      {R"(["a","b")", "error: EOF while parsing a list at line 1 column 8"},
      {R"("x")", "error: invalid type: string \"x\", expected struct Proposal at line 1 column 3"},
      {R"(null)", "error: invalid type: null, expected struct Proposal at line 1 column 4"},
      {R"({"intent_id":"a","url":5})", "error: invalid type: integer `5`, expected a string at line 1 column 24"},
      {R"({"intent_id":"a","url":null})", "error: invalid type: null, expected a string at line 1 column 27"},
      {R"({"intent_id":"a","url":true})", "error: invalid type: boolean `true`, expected a string at line 1 column 27"},
      {R"({"intent_id":"a","url":1.5})", "error: invalid type: floating point `1.5`, expected a string at line 1 column 26"},
      {R"({"intent_id":"a","url":{}})", "error: invalid type: map, expected a string at line 1 column 23"},
      {R"({"intent_id":"a","url":[]})", "error: invalid type: sequence, expected a string at line 1 column 23"},
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {"  \n ", "error: EOF while parsing a value at line 2 column 1"},
      {R"({"intent_id":"a","url":"b"} x)", "error: trailing characters at line 1 column 29"},
      {R"({"intent_id":"a","url":"b",})", "error: trailing comma at line 1 column 28"},
      {R"({"intent_id":"a" "url":"b"})", "error: expected `,` or `}` at line 1 column 18"},
      {R"({"intent_id" "a"})", "error: expected `:` at line 1 column 14"},
      {R"({1:"a"})", "error: key must be a string at line 1 column 2"},
      {"\xef\xbb\xbf{}", "error: expected value at line 1 column 1"},
  };
  // Streaming the input after a mismatch names the failing row, since the rows carry no labels.
  for (const Case& c : cases) EXPECT_EQ(round_trip<Proposal>(c.input), c.expected) << c.input;
}

TEST(IntentReader, KeyOrderArrayFormAndFailures) {
  // The indented form shared by the four rows that read: two spaces per level, with attrs nesting
  // its fields object one level deeper.
  const std::string written =
      "{\n  \"attrs\": {\n    \"fields\": {\n      \"k\": 1\n    }\n  },\n  \"id\": \"i\",\n"
      "  \"template_id\": \"t\"\n}";
  const Case cases[] = {
      {R"({"template_id":"t","attrs":{"fields":{"k":1}},"id":"i"})", written.c_str()},
      {R"({"attrs":{"fields":{"k":1}},"id":"i","template_id":"t"})", written.c_str()},
      {R"([[{"k":1}],"i","t"])", written.c_str()},
      {R"({"attrs":[{"k":1}],"id":"i","template_id":"t","more":[{}]})", written.c_str()},
      {R"({})", "error: missing field `attrs` at line 1 column 2"},
      {R"({"attrs":{"fields":{}}})", "error: missing field `id` at line 1 column 23"},
      {R"(7)", "error: invalid type: integer `7`, expected struct Intent at line 1 column 1"},
      {R"([[{}],"i"])", "error: invalid length 2, expected struct Intent with 3 elements at line 1 column 10"},
      {R"({"attrs":null})", "error: invalid type: null, expected struct InputMap at line 1 column 13"},
      {R"({"attrs":{"fields":{}},"id":"i","id":"j"})", "error: duplicate field `id` at line 1 column 36"},
      {R"({"attrs":{"fields":{"a":1e400}}})", "error: number out of range at line 1 column 29"},
      {"{\"attrs\":{\"fields\":{}},\n\"id\":\"i\",\n\"template_id\":5}",
       "error: invalid type: integer `5`, expected a string at line 3 column 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip<Intent>(c.input), c.expected) << c.input;
}

// The fields object takes any JSON object. On a repeated key the last value wins, and keys are
// written sorted, so "B" precedes "a". A surrogate-pair escape is written back as raw UTF-8 bytes.
// A repeated key's value is still read, so the invalid x after the second "a" fails as a bad value
// rather than as a duplicate.
TEST(InputMapReader, FieldsAsAnyJsonObject) {
  const Case cases[] = {
      {R"({"fields":{}})", "{\n  \"fields\": {}\n}"},
      {R"([{"k":1}])", "{\n  \"fields\": {\n    \"k\": 1\n  }\n}"},
      {R"({"fields":{"b":1,"a":2,"b":3}})", "{\n  \"fields\": {\n    \"a\": 2,\n    \"b\": 3\n  }\n}"},
      {R"({"fields":{"a":1,"B":2}})", "{\n  \"fields\": {\n    \"B\": 2,\n    \"a\": 1\n  }\n}"},
      {R"({"fields":{"s":"\ud83d\ude00"}})", "{\n  \"fields\": {\n    \"s\": \"\xf0\x9f\x98\x80\"\n  }\n}"},
      {R"({"fields":{"x":[1,{"y":[]}]}})",
       "{\n  \"fields\": {\n    \"x\": [\n      1,\n      {\n        \"y\": []\n      }\n    ]\n  }\n}"},
      {R"([])", "error: invalid length 0, expected struct InputMap with 1 element at line 1 column 2"},
      {R"({"fields":null})", "error: invalid type: null, expected a map at line 1 column 14"},
      {R"({"fields":[1]})", "error: invalid type: sequence, expected a map at line 1 column 10"},
      {R"({"fields":{"a":1,"a":x}})", "error: expected value at line 1 column 22"},
      {R"({"fields":{"s":"\ud800"}})", "error: unexpected end of hex escape at line 1 column 23"},
      {R"({"fields":{"s":"\udc00"}})", "error: lone leading surrogate in hex escape at line 1 column 22"},
      {R"("fields")", "error: invalid type: string \"fields\", expected struct InputMap at line 1 column 8"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip<InputMap>(c.input), c.expected) << c.input;
}

// Integers that fit an unsigned or signed 64-bit value are written back digit for digit; anything
// else becomes a double, written with ".0" on whole values. For example, 18446744073709551615 is
// the largest unsigned 64-bit value and stays as read, while one more becomes
// 1.8446744073709552e+19. 1e2 comes back as 100.0 but 1e16 keeps an exponent. -0 is read as a
// double and comes back as -0.0, and underflow keeps its sign.
TEST(InputMapReader, NumbersAreWrittenAsTheyWereRead) {
  const Case cases[] = {
      {"1", "1"},
      {"-1", "-1"},
      {"1.0", "1.0"},
      {"1e2", "100.0"},
      {"1.50", "1.5"},
      {"-0", "-0.0"},
      {"0.00001", "0.00001"},
      {"0.000001", "1e-6"},
      {"1e16", "1e+16"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e+18"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
  };
  for (const Case& c : cases) {
    // Each number is placed as the value of key n inside fields, so the indentation around it is
    // fixed and only the number differs.
    std::string expected = std::string("{\n  \"fields\": {\n    \"n\": ") + c.expected + "\n  }\n}";
    EXPECT_EQ(round_trip<InputMap>(std::string("{\"fields\":{\"n\":") + c.input + "}}"), expected) << c.input;
  }
  // A value too large even for a double fails. After the 15-byte prefix, 1e400 spans columns 16 to
  // 20, so the failure is at its last digit.
  EXPECT_EQ(round_trip<InputMap>(R"({"fields":{"n":1e400}})"), "error: number out of range at line 1 column 20");
}

TEST(RecordReaders, NestingCountsReadLevelsOnly) {
  // The InputMap object and its fields object are levels 1 and 2: 125 arrays inside still read.
  auto body = [](int arrays) {
    // Builds {"fields":{"a":[[...]]}} with `arrays` nested empty arrays; the prefix before the
    // first bracket is 15 bytes.
    return "{\"fields\":{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}}";
  };
  // Only the first character is compared: any successful read writes an object, while a failure
  // starts with "error".
  EXPECT_EQ(round_trip<InputMap>(body(125)).substr(0, 1), "{");
  // 126 arrays plus the two objects make 128 levels, and reading stops at the 126th bracket,
  // column 15 + 126 = 141.
  EXPECT_EQ(round_trip<InputMap>(body(126)), "error: recursion limit exceeded at line 1 column 141");
  // A skipped value takes no levels, however deep.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The 100000-deep array sits under the unknown key x, so it is skipped without counting levels
  // and the record still reads.
  EXPECT_EQ(round_trip<Proposal>(R"({"x":)" + deep + R"(,"intent_id":"a","url":"b"})"),
            "{\n  \"intent_id\": \"a\",\n  \"url\": \"b\"\n}");
}

TEST(RecordReaders, AFailureWithoutPositionTakesItAfterTheClosingBracket) {
  // A field reader that fails without a position (as a variant reader does for a bare name): the
  // record places it after its own closing bracket when that comes next, else before what stands.
  static constexpr std::string_view kFields[] = {"a"};
  static constexpr json::RecordShape kShape{"struct T", "struct T with 1 element", kFields};
  auto read = [](const std::string& text) {
    json::Reader r(text);
    // The field reader gets the reader and the field's index. It skips the value first, so the
    // reader stands past the value when the position-less failure comes back.
    auto st = json::read_record(r, kShape, [](json::Reader& r, std::size_t) -> json::Status {
      CORVANE_JSON_TRY(r.skip_value());
      return make_err(json::Error{"custom"});
    });
    return st.error().to_string();
  };
  // After the value 1 and a space, "}" comes next, so the failure is placed after it at column 8.
  EXPECT_EQ(read(R"({"a":1 })"), "custom at line 1 column 8");
  // A comma follows here instead, so the failure stays at column 7, the space before it, and the
  // closing brace is never reached.
  EXPECT_EQ(read(R"({"a":1 ,"b":2})"), "custom at line 1 column 7");
  // The array form places it the same way: column 3 is the "]" right after 1.
  EXPECT_EQ(read(R"([1])"), "custom at line 1 column 3");
}

}  // namespace
}  // namespace corvane::client
