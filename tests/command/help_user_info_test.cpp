#include <gtest/gtest.h>

#include "command/help.h"

namespace corvane::command {
namespace {

TEST(HideUserInfo, CredentialsOfAUrlNeverShow) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://u:p@h:8080/x", "http://***@h:8080/x"},
      {"https://user@host", "https://***@host"},
      {"http://a@b@host/p@q", "http://***@host/p@q"},  // the last "@" of the authority ends it
      {"http://host/path@x", "http://host/path@x"},    // "@" in the path is no user info
      {"http://host?q=a@b", "http://host?q=a@b"},
      {"http://host", "http://host"},
      {"host:8080", "host:8080"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hide_user_info(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace corvane::command
