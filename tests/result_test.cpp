/*
 * Checks that a Result holds either a value, read by dereference, or an error from make_err, read
 * by error().
 */
#include "result.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(Result, HoldsValueOrError) {
  Result<int, std::string> ok = 5;
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 5);
  Result<int, std::string> bad = make_err(std::string("nope"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "nope");
}

}  // namespace
}  // namespace corvane
