/*
 * Checks read_error_response_body on bodies it must accept and on bodies it must reject, and the
 * debug_view text of ErrorResponse. Accepted bodies are an object with a message field, other
 * fields ignored, or a one-element array. Each failure is compared against the reader's full
 * message, including line and column.
 */
#include "client/types/error_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::client {
namespace {

TEST(ErrorResponseReader, ReadsBothForms) {
  struct Case {
    std::string body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"message":"no such intent"})", "no such intent"},
      {R"( {"code":404,"message":"m","detail":{"a":[1,2,{"b":null}]}} )", "m"},
      {"\t\r\n[\"m\"]\n", "m"},
      {R"({"message":""})", ""},
      {R"({"message":"a\"\u00e9\n"})", "a\"\xc3\xa9\n"},
      {R"({"mess\u0061ge":"escaped key"})", "escaped key"},
  };
  for (const Case& c : cases) {
    json::Parsed<ErrorResponse> r = read_error_response_body(c.body);
    ASSERT_TRUE(r.ok()) << c.body << ": " << r.error().to_string();
    EXPECT_EQ(r->message, c.message) << c.body;
  }
}

TEST(ErrorResponseReader, Failures) {
  struct Case {
    std::string body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n", "EOF while parsing a value at line 2 column 0"},
      {"<html>", "expected value at line 1 column 1"},
      {"5", "invalid type: integer `5`, expected struct ErrorResponse at line 1 column 1"},
      {"null", "invalid type: null, expected struct ErrorResponse at line 1 column 4"},
      {R"("m")", "invalid type: string \"m\", expected struct ErrorResponse at line 1 column 3"},
      {"{}", "missing field `message` at line 1 column 2"},
      {R"({"Message":"m"})", "missing field `message` at line 1 column 15"},
      {R"({"message":5})", "invalid type: integer `5`, expected a string at line 1 column 12"},
      {R"({"message":"a","message":"b"})", "duplicate field `message` at line 1 column 24"},
      {"[]", "invalid length 0, expected struct ErrorResponse with 1 element at line 1 column 2"},
      {R"(["a","b"])", "trailing characters at line 1 column 6"},
      {R"({"message":"m"} x)", "trailing characters at line 1 column 17"},
      {R"({"message":"m"})" "\n\xff", "trailing characters at line 2 column 1"},
      {R"({"message":"m")", "EOF while parsing an object at line 1 column 14"},
  };
  for (const Case& c : cases) {
    json::Parsed<ErrorResponse> r = read_error_response_body(c.body);
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error().to_string(), c.error) << c.body;
  }
}

TEST(ErrorResponseView, QuotesTheMessage) {
  EXPECT_EQ(ErrorResponse{"no such intent"}.debug_view(),
            R"(ErrorResponse { message: "no such intent" })");
  EXPECT_EQ(ErrorResponse{""}.debug_view(), R"(ErrorResponse { message: "" })");
  EXPECT_EQ(ErrorResponse{"say \"hi\"\\\n\x1b[31m\xc3\xa9"}.debug_view(),
            "ErrorResponse { message: \"say \\\"hi\\\"\\\\\\n\\u{1b}[31m\xc3\xa9\" }");
}

}  // namespace
}  // namespace corvane::client
