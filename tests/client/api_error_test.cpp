/*
 * Pins the plain and alternate display text of every ApiError kind, and the service_response
 * accessor. sample builds one error per kind together with its two expected texts. A loop walks
 * the enumerators up to kCustomFailure through sample, so the loop and the switch together cover
 * each kind. Further tests fix the HTTP message forms with and without a URL or causes, the
 * escaping of an undecodable body, a status with no reason phrase, and which kinds expose a
 * service reply.
 */
#include "client/error.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::client {
namespace {

// Builds the HTTP-layer error that Transport, UpgradeFailed and BodyRead wrap. The causes are what
// the alternate display appends after the plain text, each one after ": ", as the "a: b" upgrade
// sample shows.
http::HttpError http_error(http::ErrorCategory category, std::optional<std::string> url,
                           std::vector<std::string> causes) {
  return http::HttpError{category, std::move(url), std::move(causes)};
}

// One error of each kind with its plain and alternate display. The switch has no default, so a
// new kind does not compile (-Wswitch) until it has its texts here.
struct Sample {
  ApiError error;
  // plain is the expected display() text and alternate the expected display_alternate() text. In
  // these samples they differ only where an HTTP error carries causes.
  std::string plain;
  std::string alternate;
};

Sample sample(ApiErrorKind kind) {
  switch (kind) {
    case ApiErrorKind::kMissingInput:
      return {MissingInput{"intent_id was not initialized"},
              "Invalid Request: intent_id was not initialized",
              "Invalid Request: intent_id was not initialized"};
    case ApiErrorKind::kTransport:
      return {Transport{http_error(http::ErrorCategory::kRedirect, "http://127.0.0.1:9/r10",
                                   {"too many redirects"})},
              "Communication Error: error following redirect for url (http://127.0.0.1:9/r10)",
              "Communication Error: error following redirect for url (http://127.0.0.1:9/r10): "
              "too many redirects"};
    case ApiErrorKind::kUpgradeFailed:
      return {UpgradeFailed{http_error(http::ErrorCategory::kUpgrade, std::nullopt, {"a", "b"})},
              "Invalid Response Upgrade: error upgrading connection",
              "Invalid Response Upgrade: error upgrading connection: a: b"};
    case ApiErrorKind::kServiceError: {
      http::HeaderMap headers;
      headers.append("content-type", "application/json");
      headers.append("set-cookie", "a=1");
      // The sensitive header shows as Sensitive with no value. The expected text lists both
      // set-cookie entries together, ahead of x-token, although x-token was appended between them.
      headers.append("x-token", "secret", /*sensitive=*/true);
      headers.append("set-cookie", "b=2");
      // The display adds the reason phrase "Not Found" to 404 and escapes the quotes inside the
      // message with backslashes.
      const std::string text =
          "Error Response: status: 404 Not Found; headers: {\"content-type\": \"application/json\", "
          "\"set-cookie\": \"a=1\", \"set-cookie\": \"b=2\", \"x-token\": Sensitive}; value: "
          "ErrorResponse { message: \"no intent \\\"x\\\"\" }";
      return {ServiceError{ApiResponse<ErrorResponse>{{"no intent \"x\""}, 404, headers}}, text, text};
    }
    case ApiErrorKind::kBodyRead:
      return {BodyRead{http_error(http::ErrorCategory::kBody, std::nullopt, {"operation timed out"})},
              "Invalid Response Body Bytes: request or response body error",
              "Invalid Response Body Bytes: request or response body error: operation timed out"};
    case ApiErrorKind::kBodyDecode:
      return {BodyDecode{"", json::Error{"EOF while parsing a value", 1, 0}},
              "Invalid Response Payload (b\"\"): EOF while parsing a value at line 1 column 0",
              "Invalid Response Payload (b\"\"): EOF while parsing a value at line 1 column 0"};
    case ApiErrorKind::kUnexpectedStatus: {
      // Only status and url are set, so the expected text shows an empty header map.
      http::Reply reply;
      reply.status = 503;
      reply.url = "http://127.0.0.1:9/intents/a";
      const std::string text =
          "Unexpected Response: Response { url: \"http://127.0.0.1:9/intents/a\", status: 503, "
          "headers: {} }";
      return {UnexpectedStatus{reply}, text, text};
    }
    case ApiErrorKind::kCustomFailure:
      return {CustomFailure{"anything"}, "Error: anything", "Error: anything"};
  }
  // Reached only for a kind that matches no case. ADD_FAILURE marks the test failed, and the
  // placeholder keeps the function returning a value.
  ADD_FAILURE() << "kind without a sample";
  return {CustomFailure{""}, "", ""};
}

TEST(ApiErrorDisplay, EveryKindHasItsText) {
  // Casting each integer from 0 up to kCustomFailure back to the enum requires the kinds to be
  // numbered from zero without gaps, with kCustomFailure last. kind() must then give back the same
  // enumerator.
  for (int k = 0; k <= static_cast<int>(ApiErrorKind::kCustomFailure); ++k) {
    const ApiErrorKind kind = static_cast<ApiErrorKind>(k);
    const Sample s = sample(kind);
    EXPECT_EQ(s.error.kind(), kind);
    EXPECT_EQ(s.error.display(), s.plain) << k;
    EXPECT_EQ(s.error.display_alternate(), s.alternate) << k;
  }
}

TEST(ApiErrorDisplay, HttpMessagesWithAndWithoutUrl) {
  struct Case {
    ApiError error;
    std::string plain;
    std::string alternate;
  };
  // Without a URL the plain text stops at the category phrase, and with one it adds " for url
  // (...)". An empty cause list leaves the alternate text equal to the plain one.
  const std::vector<Case> cases = {
      {Transport{http_error(http::ErrorCategory::kBuilder, std::nullopt, {"relative URL without a base"})},
       "Communication Error: builder error",
       "Communication Error: builder error: relative URL without a base"},
      {Transport{http_error(http::ErrorCategory::kBuilder, "ftp://127.0.0.1/intents/a",
                            {"URL scheme is not allowed"})},
       "Communication Error: builder error for url (ftp://127.0.0.1/intents/a)",
       "Communication Error: builder error for url (ftp://127.0.0.1/intents/a): URL scheme is not "
       "allowed"},
      {Transport{http_error(http::ErrorCategory::kRequest, "http://127.0.0.1:1/proofs/a", {})},
       "Communication Error: error sending request for url (http://127.0.0.1:1/proofs/a)",
       "Communication Error: error sending request for url (http://127.0.0.1:1/proofs/a)"},
      {BodyRead{http_error(http::ErrorCategory::kBody, std::nullopt, {})},
       "Invalid Response Body Bytes: request or response body error",
       "Invalid Response Body Bytes: request or response body error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.display(), c.plain);
    EXPECT_EQ(c.error.display_alternate(), c.alternate);
  }
}

TEST(ApiErrorDisplay, BodyDecodeShowsTheWholeBodyAndTheReaderMessage) {
  // The body is shown whole and escaped on one line: quotes as \", newlines as \n and the invalid
  // byte as \xff.
  const ApiError e = BodyDecode{"{\"status\":\"success\"}\n\xff\n",
                                json::Error{"trailing characters", 2, 1}};
  EXPECT_EQ(e.display(),
            "Invalid Response Payload (b\"{\\\"status\\\":\\\"success\\\"}\\n\\xff\\n\"): "
            "trailing characters at line 2 column 1");
  // A failure without a position has no suffix.
  const ApiError unpositioned = BodyDecode{"x", json::Error{"missing field `intent`", 0, 0}};
  EXPECT_EQ(unpositioned.display(), "Invalid Response Payload (b\"x\"): missing field `intent`");
}

TEST(ApiErrorDisplay, StatusWithoutAReasonPhrase) {
  // 599 has no standard reason phrase, so the display writes <unknown status code> in its place.
  const ApiError e = ServiceError{ApiResponse<ErrorResponse>{{"m"}, 599, {}}};
  EXPECT_EQ(e.display(),
            "Error Response: status: 599 <unknown status code>; headers: {}; value: ErrorResponse "
            "{ message: \"m\" }");
}

TEST(ApiError, GivesTheServiceReplyOfAServiceErrorOnly) {
  const ApiError service = ServiceError{ApiResponse<ErrorResponse>{{"gone"}, 500, {}}};
  // ASSERT stops the test here, so the dereferences below never run on a null pointer.
  ASSERT_NE(service.service_response(), nullptr);
  EXPECT_EQ(service.service_response()->value.message, "gone");
  EXPECT_EQ(service.service_response()->status, 500);
  // A kind other than ServiceError, here MissingInput, gives nullptr.
  const ApiError other = MissingInput{"x"};
  EXPECT_EQ(other.service_response(), nullptr);
}

}  // namespace
}  // namespace corvane::client
