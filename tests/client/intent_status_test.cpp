#include <gtest/gtest.h>

#include <string>

#include "client/types.h"
#include "client/read_write.h"

namespace corvane::client {
namespace {

using testing::Case;
using testing::read_write;

// Every case in this file gets both the read and the round-trip check, so a body that reads but
// does not write back to an equal value adds a test failure even when the returned text matches.
std::string status(std::string_view body) { return read_write(body, read_intent_status_body); }

// Compact written Proposal, with keys in written order.
const std::string P = R"({"intent_id":"i","url":"u"})";
// Compact written Intent with a single attribute field k equal to 1.
const std::string I = R"({"attrs":{"fields":{"k":1}},"id":"n","template_id":"t"})";
// The written form puts status first, then intent, then proposal, so inputs with any other key
// order are compared against this string.
const std::string kSuccess = R"({"status":"success","intent":)" + I + R"(,"proposal":)" + P + "}";
// The written order for failure is status, proposal, reason.
const std::string kFailure = R"({"status":"failure","proposal":)" + P + R"(,"reason":"r"})";
const std::string kExpired = R"({"status":"expired"})";

// Key order, unused extra keys such as reason or intent on an expired status, escapes in keys and
// values, surrounding whitespace and the positional array form all give the same written value. In
// array form the first element is the status name and the rest follow the variant's field order,
// so success takes intent then proposal, and failure takes proposal then reason.
TEST(IntentStatusReader, CasesInObjectAndArrayForm) {
  const Case cases[] = {
      {kExpired, kExpired},
      {R"({"reason":5,"status":"expired","intent":null})", kExpired},
      {R"(["expired"])", kExpired},
      {R"( {"st\u0061tus" : "exp\u0069red"} )", kExpired},
      {kSuccess, kSuccess},
      {R"({"proposal":)" + P + R"(,"intent":)" + I + R"(,"status":"success"})", kSuccess},
      {R"(["success",[[{"k":1}],"n","t"],["i","u"]])", kSuccess},
      {R"({"status":"success","reason":5,"intent":[{"fields":{"k":1}},"n","t"],"proposal":)" + P + "}", kSuccess},
      {R"({"proposal":)" + P + R"(,"reason":"r","status":"failure"})", kFailure},
      {R"({"status":"failure","proposal":)" + P + R"(,"reason":"r","intent":5})", kFailure},
      {R"(["failure",)" + P + R"(,"r"])", kFailure},
      {R"(["failure",["i","u"],""])", R"({"status":"failure","proposal":{"intent_id":"i","url":"u"},"reason":""})"},
      // The buffer keeps number classes, and nested objects their repeated keys until decoded.
      {R"(["success",[[{"b":1,"a":[1.0,-0,1e2],"b":18446744073709551615,"n":-9223372036854775808}],"n","t"],)" + P + "]",
       R"({"status":"success","intent":{"attrs":{"fields":{"a":[1.0,-0.0,100.0],"b":18446744073709551615,)"
       R"("n":-9223372036854775808}},"id":"n","template_id":"t"},"proposal":{"intent_id":"i","url":"u"}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(status(c.input), c.expected) << c.input;
}

// Failures found while reading the outer value and the status name report a line and column at the
// last byte consumed: "null" reports column 4 and empty input column 0. An unknown name is judged
// at the end of its string token, so for {"status":"pending"} the prefix {"status": is 10 bytes
// and the 9-byte name ends at column 19. A repeated status key is reported at the end of the key,
// column 28 in the duplicate case, before its value is read.
TEST(IntentStatusReader, StageOneFailuresCarryPositions) {
  const Case cases[] = {
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {" \n", "error: EOF while parsing a value at line 2 column 0"},
      {"5", "error: invalid type: integer `5`, expected internally tagged enum IntentStatus at line 1 column 1"},
      {"null", "error: invalid type: null, expected internally tagged enum IntentStatus at line 1 column 4"},
      {R"("expired")", "error: invalid type: string \"expired\", expected internally tagged enum IntentStatus at line 1 column 9"},
      {"x", "error: expected value at line 1 column 1"},
      {"{}", "error: missing field `status` at line 1 column 2"},
      {"[]", "error: missing field `status` at line 1 column 2"},
      {R"({"Status":"expired"})", "error: missing field `status` at line 1 column 20"},
      {R"({"status":"pending"})",
       "error: unknown variant `pending`, expected one of `success`, `failure`, `expired` at line 1 column 19"},
      {R"({"status":"Success"})",
       "error: unknown variant `Success`, expected one of `success`, `failure`, `expired` at line 1 column 19"},
      {R"({"status":""})", "error: unknown variant ``, expected one of `success`, `failure`, `expired` at line 1 column 12"},
      {R"(["pending"])", "error: unknown variant `pending`, expected one of `success`, `failure`, `expired` at line 1 column 10"},
      {R"({"status":1})", "error: invalid type: integer `1`, expected variant identifier at line 1 column 11"},
      {R"({"status":null})", "error: invalid type: null, expected variant identifier at line 1 column 14"},
      {R"({"status":["expired"]})", "error: invalid type: sequence, expected variant identifier at line 1 column 10"},
      {R"([0,"expired"])", "error: invalid type: integer `0`, expected variant identifier at line 1 column 2"},
      {R"({"status":)", "error: EOF while parsing a value at line 1 column 10"},
      {R"({"status":"success","status":"success"})", "error: duplicate field `status` at line 1 column 28"},
      {R"({"status":"expired","status" x)", "error: duplicate field `status` at line 1 column 29"},
      // The case name is judged as soon as it is read; what stands before it is read first.
      {R"({"status":"pending",x)",
       "error: unknown variant `pending`, expected one of `success`, `failure`, `expired` at line 1 column 19"},
      {R"({"reason":x,"status":"pending"})", "error: expected value at line 1 column 11"},
      // Every buffered value is read in full, also those that no case uses.
      {R"({"status":"expired","x":1e400})", "error: number out of range at line 1 column 29"},
      {R"({"status":"expired","x":"\ud800"})", "error: unexpected end of hex escape at line 1 column 32"},
      {"{\"status\":\"expired\",\"x\":\"\xff\"}", "error: invalid unicode code point at line 1 column 27"},
      {R"({"status":"expired","x":[1,]})", "error: trailing comma at line 1 column 28"},
      {R"({"status":"expired",})", "error: trailing comma at line 1 column 21"},
      {R"({"status":"expired" "x":1})", "error: expected `,` or `}` at line 1 column 21"},
      {R"({"status" "expired"})", "error: expected `:` at line 1 column 11"},
      {R"(["expired",)", "error: EOF while parsing a value at line 1 column 11"},
      {R"(["expired" 1])", "error: expected `,` or `]` at line 1 column 12"},
      {R"({"status":"expired"} x)", "error: trailing characters at line 1 column 22"},
      {R"({"status":"expired"})" "\n}", "error: trailing characters at line 2 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(status(c.input), c.expected) << c.input;
}

// Once the status name has chosen a variant, the buffered entries are decoded into its fields, and
// these failures report no line or column. Expired takes no fields, so in array form any extra
// element is a length error against 0. Missing and duplicate fields are named, and errors inside
// nested Proposal, Intent and InputMap records surface unchanged.
TEST(IntentStatusReader, StageTwoFailuresCarryNoPosition) {
  // S and F are unclosed object prefixes with the status already chosen; each case appends the
  // remaining entries and the closing brace.
  const std::string S = R"({"status":"success",)";
  const std::string F = R"({"status":"failure",)";
  const Case cases[] = {
      {R"(["expired",null])", "error: invalid length 1, expected 0 elements in sequence"},
      {R"(["expired",1,2])", "error: invalid length 2, expected 0 elements in sequence"},
      {R"({"status":"success"})", "error: missing field `intent`"},
      {S + R"("intent":)" + I + "}", "error: missing field `proposal`"},
      {R"({"status":"failure"})", "error: missing field `proposal`"},
      {F + R"("reason":"r"})", "error: missing field `proposal`"},
      {F + R"("proposal":)" + P + "}", "error: missing field `reason`"},
      {F + R"("proposal":)" + P + R"(,"reason":"r","reason":"s"})", "error: duplicate field `reason`"},
      {F + R"("proposal":)" + P + R"(,"proposal":7,"reason":"r"})", "error: duplicate field `proposal`"},
      {R"(["failure",)" + P + R"(,"r",0])", "error: invalid length 3, expected 2 elements in sequence"},
      {R"(["failure",)" + P + "]", "error: invalid length 1, expected struct variant IntentStatus::Failure with 2 elements"},
      {R"(["success"])", "error: invalid length 0, expected struct variant IntentStatus::Success with 2 elements"},
      {R"(["success",)" + I + "]", "error: invalid length 1, expected struct variant IntentStatus::Success with 2 elements"},
      // A field value is decoded before the length is judged.
      {R"(["failure",7])", "error: invalid type: integer `7`, expected struct Proposal"},
      // Entries are decoded in input order: the first bad one is reported.
      {F + R"("reason":5,"proposal":7})", "error: invalid type: integer `5`, expected a string"},
      {S + R"("intent":5,"proposal":7})", "error: invalid type: integer `5`, expected struct Intent"},
      // Inside the records, at any depth.
      {F + R"("proposal":["i","u","x"],"reason":"r"})", "error: invalid length 3, expected 2 elements in sequence"},
      {F + R"("proposal":["i"],"reason":"r"})", "error: invalid length 1, expected struct Proposal with 2 elements"},
      {F + R"("proposal":"x","reason":"r"})", "error: invalid type: string \"x\", expected struct Proposal"},
      {F + R"("proposal":{"intent_id":"i"},"reason":"r"})", "error: missing field `url`"},
      {F + R"("proposal":{"url":"u","url":"v"},"reason":"r"})", "error: duplicate field `url`"},
      {F + R"("proposal":{"url":5,"intent_id":7},"reason":"r"})", "error: invalid type: integer `5`, expected a string"},
      {F + R"("proposal":{"intent_id":"i","url":1.5},"reason":"r"})",
       "error: invalid type: floating point `1.5`, expected a string"},
      {F + R"("proposal":)" + P + R"(,"reason":null})", "error: invalid type: null, expected a string"},
      {F + R"("proposal":)" + P + R"(,"reason":{"a":1}})", "error: invalid type: map, expected a string"},
      {S + R"("intent":7,"proposal":)" + P + "}", "error: invalid type: integer `7`, expected struct Intent"},
      {S + R"("intent":[{"fields":{}},"n"],"proposal":)" + P + "}",
       "error: invalid length 2, expected struct Intent with 3 elements"},
      {S + R"("intent":[{"fields":{}},"n","t",4],"proposal":)" + P + "}",
       "error: invalid length 4, expected 3 elements in sequence"},
      {S + R"("intent":{"attrs":{"fields":{}},"id":"n","template_id":"t","id":"m"},"proposal":)" + P + "}",
       "error: duplicate field `id`"},
      {S + R"("intent":{"attrs":{"fields":{}},"template_id":"t"},"proposal":)" + P + "}", "error: missing field `id`"},
      {S + R"("intent":{"attrs":[{},{}],"id":"n","template_id":"t"},"proposal":)" + P + "}",
       "error: invalid length 2, expected 1 element in sequence"},
      {S + R"("intent":{"attrs":[],"id":"n","template_id":"t"},"proposal":)" + P + "}",
       "error: invalid length 0, expected struct InputMap with 1 element"},
      {S + R"("intent":{"attrs":true,"id":"n","template_id":"t"},"proposal":)" + P + "}",
       "error: invalid type: boolean `true`, expected struct InputMap"},
      {S + R"("intent":{"attrs":{"fields":null},"id":"n","template_id":"t"},"proposal":)" + P + "}",
       "error: invalid type: null, expected a map"},
      {S + R"("intent":{"attrs":{"fields":[1]},"id":"n","template_id":"t"},"proposal":)" + P + "}",
       "error: invalid type: sequence, expected a map"},
      {S + R"("intent":{"attrs":{"fields":{}},"id":-1,"template_id":"t"},"proposal":)" + P + "}",
       "error: invalid type: integer `-1`, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(status(c.input), c.expected) << c.input;
}

TEST(IntentStatusReader, NestingLimitCountsTheBufferedLevels) {
  // The status object is level 1: 126 arrays inside it read, 127 fail after the 128th bracket.
  auto body = [](int arrays) {
    // The prefix before the first bracket is 24 bytes, so with 127 arrays the last bracket falls
    // at column 24 + 127 = 151.
    return R"({"status":"expired","x":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  // The expired variant keeps no extra keys, so the unused x value is dropped from the written
  // form and a body within the limit compares equal to kExpired.
  EXPECT_EQ(status(body(126)), kExpired);
  // The failure carries a position, unlike the second-stage failures, because the limit is hit
  // while the body is first read into the buffer.
  EXPECT_EQ(status(body(127)), "error: recursion limit exceeded at line 1 column 151");
}

// The writer puts status first and each key on its own line, indented two spaces per level. An
// empty map is written as {}, and quotes inside strings are escaped with a backslash.
TEST(IntentStatusWriter, StatusFirstInTheIndentedLayout) {
  // Serializes directly, with no round trip or compaction, so the indentation and line breaks are
  // compared byte for byte.
  auto write = [](const IntentStatus& s) {
    json::Writer w;
    s.serialize(w);
    return w.take();
  };
  EXPECT_EQ(write(IntentStatus{IntentStatus::Expired{}}), "{\n  \"status\": \"expired\"\n}");
  // The reason string's quotes come out as backslash-quote in the written text; the C++ literal
  // doubles each of those backslashes again.
  EXPECT_EQ(write(IntentStatus{IntentStatus::Failure{Proposal{"i", "u"}, "no \"quote\""}}),
            "{\n  \"status\": \"failure\",\n  \"proposal\": {\n    \"intent_id\": \"i\",\n    \"url\": \"u\"\n  },\n"
            "  \"reason\": \"no \\\"quote\\\"\"\n}");
  // A default InputMap writes its fields as an empty map on the same line as the key.
  EXPECT_EQ(write(IntentStatus{IntentStatus::Success{Intent{InputMap{}, "n", "t"}, Proposal{"i", "u"}}}),
            "{\n  \"status\": \"success\",\n  \"intent\": {\n    \"attrs\": {\n      \"fields\": {}\n    },\n"
            "    \"id\": \"n\",\n    \"template_id\": \"t\"\n  },\n  \"proposal\": {\n    \"intent_id\": \"i\",\n"
            "    \"url\": \"u\"\n  }\n}");
}

}  // namespace
}  // namespace corvane::client
