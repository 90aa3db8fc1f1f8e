// The JSON parsing test suite kept in tests/data, each file read as a whole body by the generic value reader:
// y_ files must be accepted, n_ files rejected with one of the syntax texts, i_ files either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "json/reader.h"

namespace corvane::json {
namespace {

TEST(JsonConformance, TestParsingSuite) {
  std::filesystem::path dir = std::filesystem::path(CORVANE_TESTDATA_DIR) / "json-test-suite" / "test_parsing";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string body = ss.str();
    ++files;
    auto v = read_body(body, [](Reader& r) { return r.read_value(); });
    auto skipped = read_body(body, [](Reader& r) { return r.skip_value(); });
    if (name[0] == 'y') {
      EXPECT_TRUE(v.ok()) << name << ": " << v.error().to_string();
      EXPECT_TRUE(skipped.ok()) << name;
    } else if (name[0] == 'n') {
      ASSERT_FALSE(v.ok()) << name;
      const std::string& msg = v.error().message;
      EXPECT_TRUE(std::find(std::begin(text::all_syntax), std::end(text::all_syntax), msg) !=
                  std::end(text::all_syntax))
          << name << ": " << msg;
      EXPECT_TRUE(v.error().has_position()) << name;
    }
  }
  EXPECT_GT(files, 300);
}

}  // namespace
}  // namespace corvane::json
