/*
 * Checks the text helpers behind failure displays and request paths: quoting strings, showing body
 * bytes and replies, the texts for bad input, and percent-encoding one path segment. Each table
 * pairs an input with its exact expected output, and the last test walks all 256 byte values
 * through the encoder.
 */
#include "client/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/builder.h"

namespace corvane::client {
namespace {

struct ViewCase {
  std::string input;
  std::string expected;
};

TEST(DebugQuote, EscapesBackslashQuoteAndControlsOnly) {
  const std::vector<ViewCase> cases = {
      {"", R"("")"},
      {"plain text, 'quoted'", R"("plain text, 'quoted'")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\0", 1), R"("\0")"},
      {"\x01\x1b\x1f\x7f", R"("\u{1}\u{1b}\u{1f}\u{7f}")"},
      // C1 controls (U+0080, U+0085, U+009F) are controls too; U+00A0 and beyond are not.
      {"\xc2\x80\xc2\x85\xc2\x9f\xc2\xa0", "\"\\u{80}\\u{85}\\u{9f}\xc2\xa0\""},
      {"\xc3\xa9\xe2\x80\x8b\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x80\x8b\xf0\x9f\x98\x80\""},
  };
  for (const ViewCase& c : cases) EXPECT_EQ(debug_quote(c.input), c.expected) << c.input;
}

// Unlike debug_quote, every byte outside printable ASCII, even inside valid UTF-8, is shown as \x
// with two lowercase hex digits, within b"...".
TEST(BodyBytesView, ShowsEveryByte) {
  const std::vector<ViewCase> cases = {
      {"", R"(b"")"},
      {"{\"message\": \"x\"}\n", R"(b"{\"message\": \"x\"}\n")"},
      {std::string("\0\t\r\n\\", 5), R"(b"\0\t\r\n\\")"},
      {"\xff\xfe\x01\x1f\x7f\x80", R"(b"\xff\xfe\x01\x1f\x7f\x80")"},
      {"\xc3\xa9", R"(b"\xc3\xa9")"},
      {" ~'`", R"(b" ~'`")"},
  };
  for (const ViewCase& c : cases) EXPECT_EQ(body_bytes_view(c.input), c.expected) << c.input;
}

// A 100000-byte body comes back whole, with nothing cut or elided.
TEST(BodyBytesView, ShowsALongBodyWhole) {
  std::string body(100000, 'a');
  EXPECT_EQ(body_bytes_view(body), "b\"" + body + "\"");
}

// The URL is quoted with its backslash doubled. Headers print in the order appended, and a control
// byte in a header value shows as \x1, one hex digit, unlike the two-digit \x01 of
// body_bytes_view.
TEST(ReplyView, QuotesTheUrlAndShowsTheHeaders) {
  http::Reply reply;
  reply.status = 503;
  reply.url = "http://127.0.0.1:8080/intents/x?q=\\";
  EXPECT_EQ(reply_view(reply),
            R"(Response { url: "http://127.0.0.1:8080/intents/x?q=\\", status: 503, headers: {} })");
  reply.status = 201;
  reply.headers.append("retry-after", "5");
  reply.headers.append("x-bin", "a\x01\"");
  EXPECT_EQ(reply_view(reply),
            R"(Response { url: "http://127.0.0.1:8080/intents/x?q=\\", status: 201, )"
            R"(headers: {"retry-after": "5", "x-bin": "a\x1\""} })");
}

TEST(InputTexts, NameTheProblem) {
  EXPECT_EQ(kIntentIdNotInitialized, "intent_id was not initialized");
  EXPECT_EQ(not_a_path_segment("."), "intent_id \".\" cannot form a path segment");
  EXPECT_EQ(not_a_path_segment(".."), "intent_id \"..\" cannot form a path segment");
  EXPECT_EQ(http_client_build_failed("HTTP handle could not be created"),
            "failed building the HTTP client: HTTP handle could not be created");
}

// "." and ".." pass through unchanged here. % itself is encoded, so an escape already in the
// input, such as %2e, becomes %252e and is never passed on as an escape.
TEST(EncodePathSegment, Examples) {
  const std::vector<ViewCase> cases = {
      {"", ""},
      {"a/b c?d#e%f", "a%2Fb%20c%3Fd%23e%25f"},
      {"\xc3\xa9", "%C3%A9"},
      {"x.y@z:1+[2]|~", "x.y@z:1+[2]|~"},
      {"a\\b", "a%5Cb"},
      {"...", "..."},
      {".", "."},
      {"\"<>`{}", "%22%3C%3E%60%7B%7D"},
      {std::string("\0\x1f\x7f\xff", 4), "%00%1F%7F%FF"},
      {"!$&'()*+,-.:;=@[]^_|~", "!$&'()*+,-.:;=@[]^_|~"},
      {"%2e%2E", "%252e%252E"},
  };
  for (const ViewCase& c : cases) EXPECT_EQ(encode_path_segment(c.input), c.expected) << c.input;
}

TEST(EncodePathSegment, EveryByteIsKeptOrEncoded) {
  // Kept: letters, digits and these; every other byte becomes %XX.
  const std::string kept_punctuation = "!$&'()*+,-.:;=@[]^_|~";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool kept = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                      kept_punctuation.find(c) != std::string::npos;
    char encoded[4];
    // %%%02X writes a percent sign and two uppercase hex digits, so 47 becomes %2F; the 4-byte
    // buffer holds those three characters and the terminator.
    std::snprintf(encoded, sizeof encoded, "%%%02X", b);
    EXPECT_EQ(encode_path_segment(std::string(1, c)), kept ? std::string(1, c) : std::string(encoded))
        << "byte " << b;
  }
}

}  // namespace
}  // namespace corvane::client
