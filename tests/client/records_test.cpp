#include <gtest/gtest.h>

#include <string>

#include "client/types.h"
#include "json/reader.h"
#include "json/writer.h"

namespace corvane::client {
namespace {

// Reads `text` as a whole body with T's reader; gives the written form or the failure text.
template <class T>
std::string round_trip(const std::string& text) {
  auto r = json::read_body(text, [](json::Reader& r) { return T::deserialize(r); });
  if (!r.ok()) return "error: " + r.error().to_string();
  json::Writer w;
  r->serialize(w);
  return w.take();
}

struct Case {
  const char* input;
  const char* expected;  // written form, or "error: " and the failure text
};

TEST(ProposalReader, ObjectArrayAndFailures) {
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
  for (const Case& c : cases) EXPECT_EQ(round_trip<Proposal>(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace corvane::client
