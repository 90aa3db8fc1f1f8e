#include "http/header_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::http {
namespace {

struct Entry {
  std::string name;
  std::string value;
  bool sensitive = false;
};

HeaderMap make(const std::vector<Entry>& entries) {
  HeaderMap map;
  for (const Entry& e : entries) map.append(e.name, e.value, e.sensitive);
  return map;
}

TEST(HeaderMap, KeepsOrderRepeatsAndLowerCasesNames) {
  HeaderMap map = make({{"Content-Type", "a"}, {"X-B", "1"}, {"x-b", "2"}});
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.entries()[0].name, "content-type");
  EXPECT_EQ(map.values("X-b"), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(map.contains("CONTENT-TYPE"));
  map.remove("X-B");
  EXPECT_EQ(map.size(), 1u);
  EXPECT_FALSE(map.contains("x-b"));
}

TEST(HeaderMap, DebugView) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::string view;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "{}"},
      {"one", {{"content-type", "application/json"}}, R"({"content-type": "application/json"})"},
      {"grouped by first occurrence, values in arrival order",
       {{"b", "1"}, {"a", "x"}, {"B", "2"}, {"c", "y"}, {"a", "z"}},
       R"({"b": "1", "b": "2", "a": "x", "a": "z", "c": "y"})"},
      {"sensitive", {{"authorization", "Basic eA==", true}, {"x", "v"}},
       R"({"authorization": Sensitive, "x": "v"})"},
      {"quote and tab", {{"x", "say \"hi\"\tnow"}}, "{\"x\": \"say \\\"hi\\\"\tnow\"}"},
      {"backslash kept as is", {{"x", "a\\b"}}, R"({"x": "a\b"})"},
      {"other bytes as short hex",
       {{"x", std::string("\x01\x7f\xc3\xa9\x0a", 5)}},
       R"({"x": "\x1\x7f\xc3\xa9\xa"})"},
      {"empty value", {{"x", ""}}, R"({"x": ""})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make(c.entries).debug_view(), c.view) << c.what;
  }
}

}  // namespace
}  // namespace corvane::http
