/*
 * Checks to_kebab_case against a table of inputs and expected outputs, and each failing case
 * reports its own input.
 */
#include "cli/kebab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::cli {
namespace {

TEST(KebabCase, ConvertsIdentifiers) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A run of capitals splits before its last letter when a lowercase follows ("XMLParser" gives
  // "xml-parser", "ABc" gives "a-bc"). Letters after digits start a new word ("abc123def" gives
  // "abc123-def", "a1B" gives "a1-b"). Runs of separators collapse to one hyphen, with none left
  // at either end ("__a__b__" gives "a-b").
  const std::vector<Case> cases = {
      {"VERIFIER_URL", "verifier-url"},
      {"intents", "intents"},
      {"someOp", "some-op"},
      {"Tag_Name", "tag-name"},
      {"XMLParser", "xml-parser"},
      {"ABc", "a-bc"},
      {"fooXMLParser", "foo-xml-parser"},
      {"Ab", "ab"},
      {"abc123def", "abc123-def"},
      {"ABC1", "abc1"},
      {"a1B", "a1-b"},
      {"x_1", "x-1"},
      {"b/c", "b-c"},
      {"_x_", "x"},
      {"__a__b__", "a-b"},
      {"a - . /b", "a-b"},
      {"h\xc3\xa9llo", "h-llo"},  // a non-ASCII letter separates like any other character
      {"\xc3\xa9t\xc3\xa9", "t"},
      {"", ""},
      {"-_/", ""},
      {"UPPER", "upper"},
      {"already-kebab", "already-kebab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_kebab_case(c.in), c.out) << "input: " << c.in;
  }
}

}  // namespace
}  // namespace corvane::cli
