// The fast paths for large integer arrays, each held to the general path it stands in for: the
// plain-integer reader and the comma skipper against read_number and next_element, int32_array
// against one signed_integer per element, the counting writer against the text a writer builds,
// and the decimal formatter against std::to_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "invariant.h"
#include "json/fast_path_inputs.h"
#include "json/reader.h"
#include "json/writer.h"

namespace corvane::json {
namespace {

using testing::ExactText;
using testing::shown;

// Reports the first few of many mismatches found in a loop, and their count at the end.
class Mismatches {
 public:
  void add(const std::string& what) {
    if (what.empty()) return;
    if (++count_ <= 10) ADD_FAILURE() << what;
  }
  ~Mismatches() { EXPECT_EQ(count_, 0u) << "mismatches in all"; }

 private:
  std::size_t count_ = 0;
};

// ---- Reading plain integers ---------------------------------------------------------------------

void move_to(Reader& r, std::size_t offset) {
  while (r.offset() < offset) r.advance();
}

// try_plain_i32 at `at`, against the general reader there: it must take exactly the numbers that
// read_number reads as integers in the int32 range, with the same value and end; anything else
// it must leave untouched. Returns what differs, or "".
std::string plain_i32_mismatch(std::string_view input, std::size_t at) {
  bool plain = false;
  std::int32_t value = 0;
  std::size_t end = at;
  {
    Reader general(input);
    move_to(general, at);
    const int c = general.peek();
    if (c == '-' || (c >= '0' && c <= '9')) {
      auto n = general.read_number();
      if (n && n->kind == Number::Kind::Unsigned && n->u <= INT32_MAX) {
        plain = true;
        value = static_cast<std::int32_t>(n->u);
      } else if (n && n->kind == Number::Kind::Negative && n->i >= INT32_MIN) {
        plain = true;
        value = static_cast<std::int32_t>(n->i);
      }
      end = general.offset();
    }
  }
  Reader fast(input);
  move_to(fast, at);
  std::int32_t got = 0;
  const bool taken = fast.try_plain_i32(got);
  const std::string where = shown(input) + " at " + std::to_string(at) + ": ";
  if (taken != plain) return where + (taken ? "taken, the general reader gives no int32" : "not taken");
  if (!taken && fast.offset() != at) return where + "refused but moved to " + std::to_string(fast.offset());
  if (taken && got != value) return where + "value " + std::to_string(got) + ", expected " + std::to_string(value);
  if (taken && fast.offset() != end)
    return where + "ends at " + std::to_string(fast.offset()) + ", expected " + std::to_string(end);
  return "";
}

TEST(JsonPlainI32, TakesEveryPlainInt32WhateverEndsIt) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", 0}, {"-1", -1}, {"7", 7}, {"123", 123}, {"-123", -123}, {"99999999", 99999999},
      {"100000000", 100000000}, {"-100000000", -100000000}, {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN}, {"1000000000", 1000000000},
  };
  // The end of the input, what closes an element, and a tail long enough for the eight-byte reads.
  const std::string_view followers[] = {"", ",", "]", " ", "\n", "x", "-", ",1000000000,2000000000]",
                                        " ]                    "};
  for (const Case& c : cases) {
    for (std::string_view follower : followers) {
      const std::string text = std::string(c.text) + std::string(follower);
      ExactText exact(text);
      Reader r(exact.view());
      std::int32_t got = 0;
      ASSERT_TRUE(r.try_plain_i32(got)) << shown(text);
      EXPECT_EQ(got, c.value) << shown(text);
      EXPECT_EQ(r.offset(), std::string_view(c.text).size()) << shown(text);
    }
  }
}

TEST(JsonPlainI32, RefusesWhatIsNotAPlainInt32AndConsumesNothing) {
  const std::string_view texts[] = {
      "-0", "00", "01", "-01", "2147483648", "-2147483649", "4294967296", "12345678901",
      "1234567890123456", "1.0", "1.", "1e3", "1E2", "-", "+1", "", " 1", "x", "]", "0123456789012345678",
  };
  const std::string_view followers[] = {"", ",", "                  ]"};
  for (std::string_view t : texts) {
    for (std::string_view follower : followers) {
      const std::string text = std::string(t) + std::string(follower);
      ExactText exact(text);
      Reader r(exact.view());
      std::int32_t got = 0;
      EXPECT_FALSE(r.try_plain_i32(got)) << shown(text);
      EXPECT_EQ(r.offset(), 0u) << shown(text);
    }
  }
}

TEST(JsonPlainI32, EveryElementFormAgreesWithReadNumber) {
  const std::string_view prefixes[] = {"", "[", "[1,"};
  const std::string_view followers[] = {"", ",", "]", " ", "\n", ",-1", "x", ".", ".5", "e", "E",
                                        "e5", "0", "-", "/", ":", std::string_view("\0", 1)};
  // Without a tail the number ends near the end of the input; with one, the eight-byte reads run.
  const std::string_view tails[] = {"", ",1000000000,2000000000]"};
  Mismatches mismatches;
  for (const std::string& form : testing::integer_element_forms()) {
    for (std::string_view prefix : prefixes) {
      for (std::string_view follower : followers) {
        for (std::string_view tail : tails) {
          const std::string text = std::string(prefix) + form + std::string(follower) + std::string(tail);
          ExactText exact(text);
          mismatches.add(plain_i32_mismatch(exact.view(), prefix.size()));
        }
      }
    }
  }
}

TEST(JsonPlainI32, RandomTextsAgreeWithReadNumberAtEveryOffset) {
  // Digits and the bytes next to them ("/" and ":"), number syntax, and bytes whose high bit or
  // zero value could confuse an eight-byte digit test.
  const std::string alphabet = std::string("00112233445566778899--.eE,] /:x") + '\0' + "\x80\xff";
  std::mt19937_64 rng(20240611);
  Mismatches mismatches;
  for (int i = 0; i < 6000; ++i) {
    std::string text;
    for (std::size_t n = rng() % 40; n > 0; --n) text += alphabet[rng() % alphabet.size()];
    ExactText exact(text);
    for (std::size_t at = 0; at <= text.size(); ++at) mismatches.add(plain_i32_mismatch(exact.view(), at));
  }
}

// The array loop's view of the fast path: on an array of plain integers joined by bare commas,
// every element and every separator must be taken by it, the last element stopping at "]".
TEST(JsonPlainI32, ALongPlainArrayIsReadByTheFastPathThroughout) {
  std::mt19937_64 rng(7);
  std::vector<std::int32_t> values = testing::i32_edge_values();
  while (values.size() < 20000) values.push_back(testing::random_i32(rng));
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(values[i]);
  }
  text += ']';
  ExactText exact(text);
  Reader r(exact.view());
  r.advance();
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::int32_t got = 0;
    ASSERT_TRUE(r.try_plain_i32(got)) << "element " << i << " at " << r.offset();
    ASSERT_EQ(got, values[i]) << "element " << i;
    ASSERT_EQ(r.skip_comma_before_number(), i + 1 < values.size()) << "after element " << i;
  }
  EXPECT_EQ(r.peek(), ']');
  EXPECT_EQ(r.offset(), text.size() - 1);
}

TEST(JsonCommaBeforeNumber, TakesOnlyABareCommaBeforeADigitOrMinus) {
  struct Case {
    std::string_view text;
    bool taken;
  };
  const Case cases[] = {
      {",0", true}, {",9", true}, {",-", true}, {",-1", true}, {",1]", true},
      {", 1", false}, {",\n1", false}, {",", false}, {",]", false}, {",,1", false}, {",x", false},
      {",+1", false}, {",.5", false}, {",\"7\"", false}, {"", false}, {"1", false}, {" ,1", false},
      {"]", false},
  };
  for (const Case& c : cases) {
    // Behind "[5": the comma is never the first byte of the input.
    const std::string text = "[5" + std::string(c.text);
    ExactText exact(text);
    Reader fast(exact.view());
    move_to(fast, 2);
    EXPECT_EQ(fast.skip_comma_before_number(), c.taken) << shown(text);
    EXPECT_EQ(fast.offset(), c.taken ? 3u : 2u) << shown(text);
    if (!c.taken) continue;
    // Where it takes the comma, next_element would have stopped at the same byte.
    Reader general(exact.view());
    move_to(general, 2);
    bool first = false;
    auto more = general.next_element(first);
    ASSERT_TRUE(more.ok()) << shown(text);
    EXPECT_TRUE(*more) << shown(text);
    EXPECT_EQ(general.offset(), fast.offset()) << shown(text);
  }
}

// ---- Writing integer arrays ---------------------------------------------------------------------

enum class Shape { kArrays, kObjects, kAlternating };

// Calls `write` inside `depth` levels of arrays or objects: with `siblings`, each level holds a
// value before it and one after it, and an innermost array holds it twice, so that it is written
// as a first element, a later one, an object member's value and the top-level value.
void nest(Writer& w, int depth, Shape shape, bool siblings, const std::function<void(Writer&)>& write) {
  if (depth == 0) return write(w);
  const bool object = shape == Shape::kObjects || (shape == Shape::kAlternating && depth % 2 == 0);
  if (object) {
    w.begin_object();
    if (siblings) {
      w.key("before");
      w.null();
    }
    w.key("items");
    nest(w, depth - 1, shape, siblings, write);
    if (siblings) {
      w.key("after");
      w.string("x\n");
    }
    w.end_object();
  } else {
    w.begin_array();
    if (siblings) w.signed_integer(-7);
    nest(w, depth - 1, shape, siblings, write);
    if (siblings && depth == 1) write(w);
    if (siblings) w.boolean(true);
    w.end_array();
  }
}

// The text, and the size a counter finds for the same calls; the counter keeps no text.
std::pair<std::string, std::size_t> written(const std::function<void(Writer&)>& calls) {
  Writer counter = Writer::counter();
  calls(counter);
  EXPECT_TRUE(counter.text().empty());
  Writer w;
  calls(w);
  return {w.take(), counter.size()};
}

TEST(JsonInt32Array, SameTextAsOneSignedIntegerPerElement) {
  std::mt19937_64 rng(11);
  std::vector<std::int32_t> random;
  while (random.size() < 12000) random.push_back(testing::random_i32(rng));
  // The widest elements fill the staging buffer fastest; the narrowest make the most separators.
  const std::vector<std::vector<std::int32_t>> arrays = {
      {}, {0}, {INT32_MIN}, {INT32_MAX, 5}, testing::i32_edge_values(),
      std::vector<std::int32_t>(4000, INT32_MIN), std::vector<std::int32_t>(4000, 0), random,
  };
  // Depths 0 to 12: the indentation of an element grows past the 16 bytes copied as one block.
  for (int depth = 0; depth <= 12; ++depth) {
    for (Shape shape : {Shape::kArrays, Shape::kObjects, Shape::kAlternating}) {
      for (bool siblings : {false, true}) {
        if (depth == 0 && (shape != Shape::kArrays || siblings)) continue;
        for (const std::vector<std::int32_t>& items : arrays) {
          const std::span<const std::int32_t> span(items);
          const auto fast = written([&](Writer& w) { nest(w, depth, shape, siblings, [&](Writer& v) { v.int32_array(span); }); });
          const auto general = written([&](Writer& w) {
            nest(w, depth, shape, siblings, [&](Writer& v) {
              v.begin_array();
              for (std::int32_t e : items) v.signed_integer(e);
              v.end_array();
            });
          });
          const std::string context = "depth " + std::to_string(depth) + " shape " +
                                      std::to_string(static_cast<int>(shape)) + " siblings " +
                                      std::to_string(siblings) + " elements " + std::to_string(items.size());
          ASSERT_EQ(fast.first, general.first) << context;
          EXPECT_EQ(fast.second, fast.first.size()) << context;
          EXPECT_EQ(general.second, general.first.size()) << context;
        }
      }
    }
  }
}

TEST(JsonInt32Array, ExactTextAtTheTopAndAfterAKey) {
  const std::int32_t items[] = {0, -1, INT32_MIN, INT32_MAX, 100000000};
  Writer top;
  top.int32_array(items);
  EXPECT_EQ(top.text(), "[\n  0,\n  -1,\n  -2147483648,\n  2147483647,\n  100000000\n]");
  Writer member;
  member.begin_object();
  member.key("a");
  member.int32_array({});
  member.key("b");
  member.int32_array(std::span(items, 2));
  member.end_object();
  EXPECT_EQ(member.text(), "{\n  \"a\": [],\n  \"b\": [\n    0,\n    -1\n  ]\n}");
}

// ---- Counting ----------------------------------------------------------------------------------

TEST(JsonCounter, CountsEveryKindOfValueInEveryPlace) {
  const std::int32_t ints[] = {INT32_MIN, 0, 42};
  Object members;
  members.emplace("k\"\x01", Value::of_float(-0.0));
  members.emplace("", Value(Array{Value(nullptr), Value("\xc3\xa9"), Value(Object{})}));
  struct Case {
    const char* name;
    bool several;  // more than one value: written in an array
    std::function<void(Writer&)> write;
  };
  const Case cases[] = {
      {"null", false, [](Writer& w) { w.null(); }},
      {"true", false, [](Writer& w) { w.boolean(true); }},
      {"false", false, [](Writer& w) { w.boolean(false); }},
      {"empty string", false, [](Writer& w) { w.string(""); }},
      {"escapes", false, [](Writer& w) { w.string("\"\\/\b\t\n\f\r"); }},
      {"control bytes", false, [](Writer& w) { w.string(std::string("\0\x01\x1a\x1f\x7f", 5)); }},
      {"non-ASCII", false, [](Writer& w) { w.string("caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80 \xff"); }},
      {"long string", false, [](Writer& w) { w.string(std::string(5000, '\n') + std::string(5000, 'a')); }},
      {"unsigned", true, [](Writer& w) { w.unsigned_integer(0); w.unsigned_integer(UINT64_MAX); }},
      {"signed", true, [](Writer& w) { w.signed_integer(INT64_MIN); w.signed_integer(-1); w.signed_integer(INT64_MAX); }},
      {"floating", true, [](Writer& w) { w.floating(-0.0); w.floating(1e300); w.floating(5e-324); w.floating(0.1); }},
      {"numbers", true, [](Writer& w) {
         w.number(Number::of_unsigned(18446744073709551615ULL));
         w.number(Number::of_negative(INT64_MIN));
         w.number(Number::of_float(1e16));
       }},
      {"empty containers", true, [](Writer& w) { w.begin_array(); w.end_array(); w.begin_object(); w.end_object(); }},
      {"nested", false, [](Writer& w) {
         w.begin_object();
         w.key("\t");
         w.begin_array();
         w.begin_array();
         w.null();
         w.end_array();
         w.end_array();
         w.key("b");
         w.boolean(false);
         w.end_object();
       }},
      {"value", false, [&](Writer& w) { w.value(Value(members)); }},
      {"object", false, [&](Writer& w) { w.object(members); }},
      {"int32 arrays", true, [&](Writer& w) { w.int32_array({}); w.int32_array(ints); }},
  };
  for (const Case& c : cases) {
    for (int depth = 0; depth <= 3; ++depth) {
      for (Shape shape : {Shape::kArrays, Shape::kObjects, Shape::kAlternating}) {
        for (bool siblings : {false, true}) {
          // nest() puts the innermost level in an object only for Shape::kObjects.
          if (c.several && (depth == 0 || shape == Shape::kObjects)) continue;
          auto [text, counted] = written([&](Writer& w) { nest(w, depth, shape, siblings, c.write); });
          EXPECT_EQ(counted, text.size()) << c.name << " at depth " << depth << ":\n" << text;
        }
      }
    }
  }
}

TEST(JsonCounter, CountsRandomValues) {
  std::mt19937_64 rng(5);
  Mismatches mismatches;
  for (int i = 0; i < 1000; ++i) {
    Object members;
    for (const char* key : {"a", "b", "c"}) members.emplace(key, testing::random_value(rng, 4));
    const Value v(std::move(members));
    auto [text, counted] = written([&](Writer& w) { w.value(v); });
    if (counted != text.size())
      mismatches.add("counted " + std::to_string(counted) + " for " + std::to_string(text.size()) + " bytes:\n" + text);
  }
}

TEST(JsonCounter, ASecondTopLevelValueIsStillABrokenInvariant) {
  Writer counter = Writer::counter();
  counter.boolean(true);
  EXPECT_THROW(counter.null(), corvane::InvariantError);
}

// ---- Formatting decimals ------------------------------------------------------------------------

template <class T>
std::string reference_decimal(T v) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// format_decimal into a heap block of exactly the 20 bytes its contract grants, so that a store
// outside them is caught by AddressSanitizer.
template <class T>
std::string formatted(T v) {
  std::unique_ptr<char[]> buf(new char[20]);
  char* end = format_decimal(buf.get(), v);
  EXPECT_TRUE(end > buf.get() && end <= buf.get() + 20) << v;
  return std::string(buf.get(), end);
}

// Returns what differs for `v` as an int64, and (when not negative) as a uint64, or "".
std::string decimal_mismatch(std::int64_t v) {
  const std::string want = reference_decimal(v);
  if (formatted(v) != want) return "int64 " + want + " formatted as " + formatted(v);
  if (decimal_size(v) != want.size()) return "int64 " + want + " sized " + std::to_string(decimal_size(v));
  if (v >= 0 && formatted(static_cast<std::uint64_t>(v)) != want)
    return "uint64 " + want + " formatted as " + formatted(static_cast<std::uint64_t>(v));
  return "";
}

std::string decimal_mismatch(std::uint64_t v) {
  const std::string want = reference_decimal(v);
  if (formatted(v) != want) return "uint64 " + want + " formatted as " + formatted(v);
  if (v <= static_cast<std::uint64_t>(INT64_MAX)) return decimal_mismatch(static_cast<std::int64_t>(v));
  return "";
}

TEST(JsonDecimal, EdgeValuesMatchToChars) {
  Mismatches mismatches;
  for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{UINT32_MAX}, std::uint64_t{UINT32_MAX} + 1,
                          std::uint64_t{INT32_MAX}, std::uint64_t{INT32_MAX} + 1, std::uint64_t{INT64_MAX},
                          std::uint64_t{INT64_MAX} + 1, UINT64_MAX, UINT64_MAX - 1}) {
    mismatches.add(decimal_mismatch(v));
  }
  for (std::int64_t v : {std::int64_t{-1}, std::int64_t{INT32_MIN}, std::int64_t{INT32_MIN} - 1, INT64_MIN, INT64_MIN + 1,
                         -std::int64_t{UINT32_MAX}, -std::int64_t{UINT32_MAX} - 1}) {
    mismatches.add(decimal_mismatch(v));
  }
  // Every power of ten and its neighbours, and every power of two and its neighbours: the places
  // where the digit count changes, and where the count is looked up by the highest set bit.
  for (int k = 0; k <= 19; ++k) {
    const std::uint64_t p = testing::power_of_ten(k);
    for (std::uint64_t v : {p - 1, p, p + 1}) {
      mismatches.add(decimal_mismatch(v));
      if (v <= static_cast<std::uint64_t>(INT64_MAX)) mismatches.add(decimal_mismatch(-static_cast<std::int64_t>(v)));
    }
  }
  for (int b = 0; b <= 63; ++b) {
    const std::uint64_t p = std::uint64_t{1} << b;
    for (std::uint64_t v : {p - 1, p, p + 1}) {
      mismatches.add(decimal_mismatch(v));
      if (v <= static_cast<std::uint64_t>(INT64_MAX)) mismatches.add(decimal_mismatch(-static_cast<std::int64_t>(v)));
    }
  }
  // Every value of up to five digits.
  for (std::int64_t v = -100000; v <= 100000; ++v) mismatches.add(decimal_mismatch(v));
}

TEST(JsonDecimal, RandomValuesOfEveryLengthMatchToChars) {
  std::mt19937_64 rng(3);
  Mismatches mismatches;
  for (int i = 0; i < 100000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 20);
    const std::uint64_t v = testing::random_with_digits(rng, digits);
    mismatches.add(decimal_mismatch(v));
    if (v != 0 && v <= std::uint64_t{1} << 63)
      mismatches.add(decimal_mismatch(v == std::uint64_t{1} << 63 ? INT64_MIN : -static_cast<std::int64_t>(v)));
  }
}

}  // namespace
}  // namespace corvane::json
