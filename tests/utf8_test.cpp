/*
 * Runs is_valid_utf8 and lossy_utf8 over one table of inputs, where each input carries its
 * expected validity and its expected lossy output.
 */
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(Utf8, ChecksAndReplacesIllFormedBytes) {
  struct Case {
    const char* name;
    std::string in;
    bool valid;
    std::string lossy;
  };
  // U+FFFD encoded as UTF-8; each expected lossy output puts one of these where a rejected unit
  // was.
  const std::string r = "\xEF\xBF\xBD";
  // A truncated sequence whose bytes were valid so far becomes one r ("a\xe2\x82" gives "a"+r).
  // Overlong, surrogate and out-of-range sequences get one r per byte, because their second byte
  // already fails.
  const std::vector<Case> cases = {
      {"ASCII", "https://x/", true, "https://x/"},
      {"empty", "", true, ""},
      {"two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true,
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"highest scalar", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf"},
      {"lone continuation", "a\x80" "b", false, "a" + r + "b"},
      {"invalid lead", "\xff", false, r},
      {"overlong slash", "\xc0\xaf", false, r + r},
      {"overlong three bytes", "\xe0\x80\xaf", false, r + r + r},
      {"surrogate", "\xed\xa0\x80", false, r + r + r},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false, r + r + r + r},
      {"truncated at the end", "a\xe2\x82", false, "a" + r},
      {"truncated before ASCII", "\xe2\x82z", false, r + "z"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case name, because every case runs through this one loop body.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.in), c.valid);
    EXPECT_EQ(lossy_utf8(c.in), c.lossy);
  }
}

}  // namespace
}  // namespace corvane
