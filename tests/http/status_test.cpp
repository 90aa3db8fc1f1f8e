#include "http/status.h"

#include <gtest/gtest.h>

namespace corvane::http {
namespace {

TEST(StatusText, CodeAndRegisteredPhraseOrUnknown) {
  const struct {
    std::uint16_t code;
    const char* text;
  } cases[] = {
      {200, "200 OK"},
      {203, "203 Non-Authoritative Information"},
      {308, "308 Permanent Redirect"},
      {404, "404 Not Found"},
      {413, "413 Content Too Large"},
      {422, "422 Unprocessable Content"},
      {451, "451 Unavailable For Legal Reasons"},
      {500, "500 Internal Server Error"},
      {503, "503 Service Unavailable"},
      {511, "511 Network Authentication Required"},
      // Listed as unused, or never assigned: no phrase.
      {306, "306 <unknown status code>"},
      {418, "418 <unknown status code>"},
      {299, "299 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_text(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace corvane::http
