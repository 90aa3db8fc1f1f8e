// Inputs for the tests that hold a fast path to the general one: the ways an array element can be
// written near the integer limits, the separators around elements, random integers of every
// length, random values, and a copy of a text in a heap block of exactly its size, so that a read
// past its end is caught by AddressSanitizer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "json/writer.h"

namespace corvane::json::testing {

/// `text` in a block of its own, no byte longer (std::string keeps a terminator and spare room
/// behind its bytes, where an overread would go unnoticed).
class ExactText {
 public:
  explicit ExactText(std::string_view text) : bytes_(new char[text.size()]), size_(text.size()) {
    if (size_ != 0) std::memcpy(bytes_.get(), text.data(), size_);
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

/// `text` quoted and escaped, for failure messages about inputs with control bytes.
inline std::string shown(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

/// Element texts: integers in and around the int32, int64 and uint64 ranges, with and without
/// "-", leading zeros, every digit count from 1 to 25, fractions, exponents, and values that are
/// no number at all (the empty text among them, which makes ",," or "[,").
inline std::vector<std::string> integer_element_forms() {
  std::vector<std::string> forms = {
      "0", "1", "-1", "9", "-9", "10", "-10", "123", "-123", "42",
      // Leading zeros and negative zero: never plain.
      "00", "01", "-0", "-00", "-01", "007", "0123456789",
      // The int32 limits, just inside and just outside.
      "2147483647", "2147483646", "-2147483648", "-2147483647", "2147483648", "-2147483649",
      "2147483650", "-2147483650", "3000000000", "-3000000000", "4294967295", "4294967296",
      "-4294967296", "9999999999", "-9999999999", "10000000000", "-10000000000", "1000000000",
      "-1000000000", "999999999", "-999999999", "99999999", "100000000", "12345678", "123456789",
      "1234567890", "-1234567890", "12345678901", "21474836470", "-21474836480",
      // The int64 and uint64 limits and beyond.
      "9223372036854775807", "-9223372036854775807", "9223372036854775808",
      "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
      "18446744073709551616", "-18446744073709551615", "-18446744073709551616",
      "99999999999999999999", "-99999999999999999999",
      // Fractions.
      "1.0", "1.", "-0.5", "0.0", "-0.0", "1.5", "0.5", "2147483647.0", "-2147483648.0", "1.e3",
      ".5", "-.5", "1..2", "1.2.3",
      // Exponents.
      "1e3", "1E+2", "1e-2", "1e", "1e+", "1e-", "1E", "0e0", "-1e0", "1e0", "1e400", "-1e400",
      "1e-400", "1e99999999999", "0e99999999999", "2147483647e0", "12345678e1", "1e1e1",
      // No number at all.
      "+1", "-", "--1", "-a", "-+1", "- 1", "null", "nul", "true", "false", "\"7\"", "\"\"", "\"1",
      "[]", "[1]", "{}", "x", "", "1x", "-x", "\xff", std::string(1, '\0'),
  };
  // Every digit count from 1 to 25: the smallest, the largest and a mixed value of each, with
  // and without "-".
  const std::string mixed = "1234567890123456789012345";
  for (std::size_t digits = 1; digits <= 25; ++digits) {
    std::string smallest(digits, '0');
    smallest[0] = '1';
    for (const std::string& magnitude : {smallest, std::string(digits, '9'), mixed.substr(0, digits)}) {
      forms.push_back(magnitude);
      forms.push_back('-' + magnitude);
    }
  }
  return forms;
}

/// What may stand between two elements: the plain "," and everything else the general reader
/// accepts or refuses there (a missing separator among them).
inline const std::vector<std::string>& element_separators() {
  static const std::vector<std::string> separators = {
      ",", ", ", ",\n", " ,", "\n,\n", ",\t", "\r\n,", ",,", "", " ", ";",
  };
  return separators;
}

inline std::uint64_t power_of_ten(int exponent) {
  std::uint64_t p = 1;
  for (int i = 0; i < exponent; ++i) p *= 10;
  return p;
}

/// A value of exactly `digits` decimal digits (1 to 20), drawn uniformly among those.
inline std::uint64_t random_with_digits(std::mt19937_64& rng, int digits) {
  const std::uint64_t low = digits == 1 ? 0 : power_of_ten(digits - 1);
  const std::uint64_t high = digits == 20 ? UINT64_MAX : power_of_ten(digits) - 1;
  return std::uniform_int_distribution<std::uint64_t>(low, high)(rng);
}

/// An int32 of a random sign and a random digit count: short values as often as long ones.
inline std::int32_t random_i32(std::mt19937_64& rng) {
  const bool negative = rng() % 2 == 0;
  const int digits = std::uniform_int_distribution<int>(1, 10)(rng);
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  const std::uint64_t low = digits == 1 ? 0 : power_of_ten(digits - 1);
  const std::uint64_t high = std::min(power_of_ten(digits) - 1, limit);
  const std::uint64_t m = std::uniform_int_distribution<std::uint64_t>(low, high)(rng);
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m));
}

/// The int32 values where the digit count or the sign changes, and the limits.
inline std::vector<std::int32_t> i32_edge_values() {
  std::vector<std::int32_t> values = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, 0, 1, -1};
  for (int k = 1; k <= 9; ++k) {
    const auto p = static_cast<std::int32_t>(power_of_ten(k));
    for (std::int32_t v : {p - 1, p, p + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  return values;
}

/// A short text of arbitrary bytes: plain ASCII, the bytes the writer escapes, UTF-8 sequences
/// and stray high bytes.
inline std::string random_text(std::mt19937_64& rng) {
  static const std::string_view pieces[] = {
      "a", "Z", " ", "/", "~", "\"", "\\", "\b", "\t", "\n", "\f", "\r", std::string_view("\0", 1),
      "\x01", "\x1f", "\x7f", "\xc3\xa9", "\xe2\x80\xa8", "\xf0\x9f\x98\x80", "\x80", "\xff",
  };
  std::string out;
  const std::size_t length = rng() % 12;
  for (std::size_t i = 0; i < length; ++i) out += pieces[rng() % std::size(pieces)];
  return out;
}

/// A finite double: round values, extremes, and arbitrary bit patterns.
inline double random_double(std::mt19937_64& rng) {
  static const double fixed[] = {0.0, -0.0, 1.0, -1.5, 0.1, 1e15, 1e16, 1e-5, 1e-6, 5e-324, 1.7976931348623157e308};
  if (rng() % 2 == 0) return fixed[rng() % std::size(fixed)];
  for (;;) {
    const std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) return d;
  }
}

/// A random JSON value, arrays and objects at most `depth` deep.
inline Value random_value(std::mt19937_64& rng, int depth) {
  switch (rng() % (depth > 0 ? 8 : 6)) {
    case 0: return Value(nullptr);
    case 1: return Value(rng() % 2 == 0);
    case 2: return Value::of_unsigned(random_with_digits(rng, 1 + static_cast<int>(rng() % 20)));
    case 3: {
      // Magnitudes up to 2^63: INT64_MIN is the one negative value with no positive twin.
      const std::uint64_t drawn = random_with_digits(rng, 1 + static_cast<int>(rng() % 19));
      const std::uint64_t m = std::clamp<std::uint64_t>(drawn, 1, std::uint64_t{1} << 63);
      return Value::of_negative(m == std::uint64_t{1} << 63 ? INT64_MIN : -static_cast<std::int64_t>(m));
    }
    case 4: return Value::of_float(random_double(rng));
    case 5: return Value(random_text(rng));
    case 6: {
      Array items;
      for (std::size_t n = rng() % 5; n > 0; --n) items.push_back(random_value(rng, depth - 1));
      return Value(std::move(items));
    }
    default: {
      Object members;
      for (std::size_t n = rng() % 5; n > 0; --n) members.insert_or_assign(random_text(rng), random_value(rng, depth - 1));
      return Value(std::move(members));
    }
  }
}

}  // namespace corvane::json::testing
