#include "large_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "huge_pages.h"

namespace corvane {
namespace {

// The value stored at index i: every index a different bit pattern, so that a block moved or
// copied to the wrong place shows.
std::int32_t pattern(std::size_t i) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761u); }

LargeArray<std::int32_t> filled(std::size_t n) {
  LargeArray<std::int32_t> a;
  for (std::size_t i = 0; i < n; ++i) a.push_back(pattern(i));
  return a;
}

// The index of the first element that is not pattern(i), or a.size().
std::size_t first_wrong(const LargeArray<std::int32_t>& a) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != pattern(i)) return i;
  }
  return a.size();
}

constexpr std::size_t kMappedElements = kHugePageMinBytes / sizeof(std::int32_t);

// From empty through the malloc sizes, into a mapping at 4 MiB, and through three remappings
// (8, 16 and 32 MiB): after every growth, every element written before it is still there.
TEST(LargeArray, ValuesSurviveEveryGrowth) {
  LargeArray<std::int32_t> a;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.begin(), a.end());
  std::size_t growths = 0;
  std::size_t capacity = a.capacity();
  for (std::size_t i = 0; i < 5'000'000; ++i) {
    a.push_back(pattern(i));
    if (a.capacity() != capacity) {
      ++growths;
      capacity = a.capacity();
      ASSERT_GE(capacity, a.size());
      ASSERT_EQ(first_wrong(a), a.size()) << "after growing to " << capacity << " at size " << a.size();
    }
  }
  EXPECT_EQ(a.size(), 5'000'000u);
  EXPECT_EQ(first_wrong(a), a.size());
  EXPECT_GE(a.capacity() * sizeof(std::int32_t), std::size_t{32} << 20);
  EXPECT_GE(growths, 19u);  // 16 elements first, then doublings up to 2^23
}

// Elements whose size divides no page: the capacity of a mapping is a whole number of them.
TEST(LargeArray, ElementsOfTwelveBytesAcrossTheMapping) {
  struct Triple {
    std::int32_t a, b, c;
  };
  LargeArray<Triple> t;
  const std::size_t n = 2 * kHugePageMinBytes / sizeof(Triple);
  for (std::size_t i = 0; i < n; ++i) t.push_back({pattern(i), -pattern(i), static_cast<std::int32_t>(i)});
  ASSERT_EQ(t.size(), n);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i].a != pattern(i) || t[i].b != -pattern(i) || t[i].c != static_cast<std::int32_t>(i)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_GE(t.capacity(), n);
}

// Sizes on both sides of every storage change: none, malloc, a mapping exactly at the threshold,
// just past it, and one that has been remapped.
const std::size_t kSizes[] = {0, 1, 16, 17, 1000, kMappedElements - 1, kMappedElements, kMappedElements + 1, 3'000'000};

TEST(LargeArray, CopiesAreIndependentAndGrow) {
  for (std::size_t n : kSizes) {
    const LargeArray<std::int32_t> a = filled(n);
    LargeArray<std::int32_t> b(a);
    ASSERT_EQ(b.size(), n);
    EXPECT_EQ(first_wrong(b), n) << n;
    EXPECT_TRUE(b == a) << n;
    if (n > 0) {
      EXPECT_NE(b.data(), a.data());
      b[n - 1] += 1;
      EXPECT_EQ(a[n - 1], pattern(n - 1)) << n;
      EXPECT_FALSE(b == a) << n;
      b[n - 1] -= 1;
    }
    // A copy holds no spare room: its first push grows the copied block.
    for (std::size_t i = n; i < n + 100; ++i) b.push_back(pattern(i));
    EXPECT_EQ(first_wrong(b), n + 100) << n;
    EXPECT_EQ(first_wrong(a), n) << n;

    // Assigned over a smaller and over a larger array.
    for (std::size_t target : {std::size_t{3}, n + 5000}) {
      LargeArray<std::int32_t> c = filled(target);
      c = a;
      EXPECT_TRUE(c == a) << n << " over " << target;
      c.push_back(pattern(n));
      EXPECT_EQ(first_wrong(c), n + 1) << n << " over " << target;
    }
  }
}

TEST(LargeArray, MovesLeaveTheSourceEmptyAndUsable) {
  for (std::size_t n : kSizes) {
    LargeArray<std::int32_t> a = filled(n);
    const std::int32_t* storage = a.data();
    LargeArray<std::int32_t> b(std::move(a));
    EXPECT_EQ(b.data(), storage) << n;  // taken over, not copied
    EXPECT_EQ(first_wrong(b), n) << n;
    EXPECT_TRUE(a.empty()) << n;
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.begin(), a.end());
    a.push_back(7);
    EXPECT_EQ(a, (LargeArray<std::int32_t>{7}));

    LargeArray<std::int32_t> c = filled(5);
    c = std::move(b);
    EXPECT_EQ(c.data(), storage) << n;
    EXPECT_EQ(first_wrong(c), n) << n;
    EXPECT_TRUE(b.empty()) << n;
  }
}

TEST(LargeArray, SelfAssignmentKeepsTheValues) {
  for (std::size_t n : kSizes) {
    LargeArray<std::int32_t> a = filled(n);
    LargeArray<std::int32_t>& same = a;
    a = same;
    EXPECT_EQ(a.size(), n);
    EXPECT_EQ(first_wrong(a), n) << n;
    a = std::move(same);
    EXPECT_EQ(a.size(), n);
    EXPECT_EQ(first_wrong(a), n) << n;
  }
}

TEST(LargeArray, ClearKeepsTheStorage) {
  for (std::size_t n : {std::size_t{20}, kMappedElements + 1}) {
    LargeArray<std::int32_t> a = filled(n);
    const std::int32_t* storage = a.data();
    const std::size_t capacity = a.capacity();
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), capacity);
    EXPECT_TRUE(a == LargeArray<std::int32_t>{});
    for (std::size_t i = 0; i < n; ++i) a.push_back(pattern(i));
    EXPECT_EQ(a.data(), storage) << n;
    EXPECT_EQ(first_wrong(a), n);
  }
}

TEST(LargeArray, EqualityAndInitializerLists) {
  using A = LargeArray<std::int32_t>;
  const A list = {1, -2, INT32_MIN, INT32_MAX};
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(std::vector<std::int32_t>(list.begin(), list.end()), (std::vector<std::int32_t>{1, -2, INT32_MIN, INT32_MAX}));
  EXPECT_TRUE(A{}.empty());

  A cleared = {5};
  cleared.clear();
  struct Case {
    A a, b;
    bool equal;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{}, cleared, true},
      {{1, 2, 3}, {1, 2, 3}, true},
      {{1, 2, 3}, {1, 2}, false},
      {{1, 2}, {1, 2, 3}, false},
      {{1, 2, 3}, {1, 2, 4}, false},
      {{0}, {}, false},
      {filled(kMappedElements + 1), filled(kMappedElements + 1), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.size() << " and " << c.b.size();
    EXPECT_EQ(c.b == c.a, c.equal) << c.b.size() << " and " << c.a.size();
  }
}

// The block under the array, driven directly: the used bytes survive each kind of growth (within
// malloc, malloc to a mapping, remapping), and the capacity covers what was asked.
TEST(GrowableBlock, KeepsTheUsedBytesThroughEveryKindOfGrowth) {
  auto byte_at = [](std::size_t i) { return static_cast<unsigned char>((i * 131) ^ (i >> 9)); };
  auto first_wrong_byte = [&](const GrowableBlock& b, std::size_t used) {
    const auto* p = static_cast<const unsigned char*>(b.data);
    for (std::size_t i = 0; i < used; ++i) {
      if (p[i] != byte_at(i)) return i;
    }
    return used;
  };
  // Each step keeps what the one before filled.
  const std::size_t steps[] = {
      100, 1 << 20, kHugePageMinBytes - 1, kHugePageMinBytes, kHugePageMinBytes + 1, 40 << 20, (40 << 20) + 4096,
  };
  GrowableBlock block;
  std::size_t used = 0;
  for (std::size_t bytes : steps) {
    block = grow_block(block, used, bytes);
    ASSERT_NE(block.data, nullptr);
    ASSERT_GE(block.capacity, bytes);
    ASSERT_EQ(first_wrong_byte(block, used), used) << "growing to " << bytes;
    auto* p = static_cast<unsigned char*>(block.data);
    for (std::size_t i = used; i < bytes; ++i) p[i] = byte_at(i);
    used = bytes;
  }
  free_block(block);

  // Straight from nothing to a mapping, keeping nothing; and the empty block.
  GrowableBlock fresh = grow_block({}, 0, kHugePageMinBytes * 2);
  ASSERT_GE(fresh.capacity, kHugePageMinBytes * 2);
  std::memset(fresh.data, 0xA5, fresh.capacity);
  free_block(fresh);
  free_block({});
}

}  // namespace
}  // namespace corvane
