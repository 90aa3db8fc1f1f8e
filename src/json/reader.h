// The JSON reader: a cursor over a body held in memory, read in one pass. Record readers are built
// from its primitives (see record.h); every failure it finds carries the position where it was
// found: line 1 + line feeds before it, column = bytes since the last line feed.
//
// Conventions of every primitive: whitespace (space, tab, LF, CR) before the item is skipped;
// on failure the cursor stands wherever the failure was found and the reading must stop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/error.h"
#include "json/value.h"

namespace corvane::json {

/// Arrays and objects that may be open at once while reading (skipped values do not count).
inline constexpr int kNestingLimit = 127;

namespace detail {

/// The number that eight digit values make, one per byte, the first in the lowest byte: pairs,
/// then fours, then all eight, each step a multiplication of parallel lanes.
inline std::uint64_t eight_digit_value(std::uint64_t values) {
  values = values * 10 + (values >> 8);  // each 16-bit lane: its two digits' value in the low byte
  return (((values & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((values >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
}

}  // namespace detail

class Reader {
 public:
  /// `input` must outlive the reader and every view it hands out.
  explicit Reader(std::string_view input) : in_(input) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // ---- Cursor -------------------------------------------------------------------------------
  std::size_t offset() const { return pos_; }
  std::string_view input() const { return in_; }
  bool at_end() const { return pos_ >= in_.size(); }
  /// The byte at the cursor, or -1 at the end of the input.
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(in_[pos_]); }
  /// Skips whitespace, then peek().
  int peek_nonspace() {
    skip_whitespace();
    return peek();
  }
  void skip_whitespace();
  /// Moves past the byte at the cursor (which must exist).
  void advance() { ++pos_; }

  // ---- Failures -----------------------------------------------------------------------------
  /// A failure positioned at the cursor ("just after" what has been consumed).
  Error error_here(std::string_view message) const;
  /// A failure positioned just after the byte at the cursor (the byte found wrong), or at the end
  /// of the input when there is none.
  Error error_at_peek(std::string_view message) const;
  /// Gives `e` the cursor's position when it has none yet.
  void fix_position(Error& e) const;

  // ---- Nesting ------------------------------------------------------------------------------
  /// Takes one nesting level, right after its "[" or "{" was consumed; fails with
  /// "recursion limit exceeded" (positioned after that bracket) when none is left.
  Status enter();
  /// Gives back the level taken by enter().
  void leave() { --depth_; }

  // ---- Scalars ------------------------------------------------------------------------------
  /// The cursor is at '"'. Reads the string and decodes its escapes. The view points into the
  /// input when the string holds no escape, else into the reader's scratch buffer; it stays valid
  /// until the next read_string(). Fails with the string texts; text that is not UTF-8 fails with
  /// "invalid unicode code point" after the closing quote.
  Parsed<std::string_view> read_string();
  /// The cursor is at '-' or a digit. Reads a number into its class (unsigned, negative, float);
  /// fails with "invalid number", "number out of range" or "EOF while parsing a value".
  Parsed<Number> read_number();
  /// Fast path for an element of an integer array, at its first byte: an optional "-", then "0"
  /// or 1 to 10 digits without a leading zero, within the range of a signed 32-bit integer, and
  /// followed by no digit, ".", "e" or "E". Such a number is stored in `out` and the cursor moves
  /// past it. Anything else, "-0" included (a float), returns false and consumes nothing: the
  /// general path then reads it and gives its own result or failure.
  bool try_plain_i32(std::int32_t& out);
  /// Fast path for the separator of such an array: a "," directly followed by "-" or a digit is
  /// consumed (true); anything else is left to next_element (false).
  bool skip_comma_before_number() {
    if (in_.size() - pos_ < 2 || in_[pos_] != ',') return false;
    const char next = in_[pos_ + 1];
    if (next != '-' && (next < '0' || next > '9')) return false;
    ++pos_;
    return true;
  }
  /// Reads any JSON value, arrays and objects taking nesting levels. Objects keep the last value
  /// of a repeated key. Fails with the syntax texts.
  Parsed<Value> read_value();
  /// Reads a JSON object into a map (the value of `fields` or `signers`): anything else fails with
  /// the invalid-type failure against "a map".
  Parsed<Object> read_object();
  /// Reads a JSON string into an owned text; anything else fails against "a string".
  Parsed<std::string> read_owned_string();
  /// Reads any JSON value as read_value() does and returns the bytes it spans in the input,
  /// without building it (for readers that buffer a value and decode it later).
  Parsed<std::string_view> capture_value();
  /// Tests one JSON value against the syntax only and stores nothing: strings need not be UTF-8,
  /// \u escapes need not pair, numbers are not converted, and nesting takes no levels (an
  /// explicit bracket stack, no recursion).
  Status skip_value();

  /// For a value of the wrong JSON type where `expected` (e.g. "a string", "struct Intent")
  /// belongs: reads the value at the cursor whole and returns "invalid type: <found>, expected
  /// <expected>", positioned after a scalar and before an array or object (not consumed). A
  /// syntax failure met on the way, the end of the input or a byte that begins no value is
  /// returned instead.
  Error wrong_type(std::string_view expected);

  // ---- Separators ---------------------------------------------------------------------------
  /// Inside an array, before each element: true when an element follows (the cursor is at it),
  /// false at "]" (not consumed). `first` is true before the first element and is cleared.
  /// Texts: "EOF while parsing a list", "expected `,` or `]`", "trailing comma", and
  /// "EOF while parsing a value" after a final ",".
  Parsed<bool> next_element(bool& first);
  /// Inside an object, before each member: true when a key follows (the cursor is at its '"'),
  /// false at "}" (not consumed). Texts: "EOF while parsing an object", "expected `,` or `}`",
  /// "trailing comma", "key must be a string".
  Parsed<bool> next_member(bool& first);
  /// Skips whitespace and consumes the ":" after a key ("expected `:`",
  /// "EOF while parsing an object").
  Status read_colon();
  /// After the last value of a record's array form: the "]" must follow ("trailing comma" for
  /// ", ]", "trailing characters" for anything else, "EOF while parsing a list" at the end).
  Status close_record_array();
  /// After a whole body's value: only whitespace may follow ("trailing characters").
  Status finish_body();

 private:
  Status parse_ident(std::string_view rest);
  Status scan_string(bool decode);
  Parsed<Number> scan_number(bool convert);

  std::string_view in_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::string scratch_;
  std::string_view last_string_;
};

inline bool Reader::try_plain_i32(std::int32_t& out) {
  const char* p = in_.data() + pos_;
  const char* const end = in_.data() + in_.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  const char* const digits = p;
  auto is_digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  std::uint64_t v = 0;
  // The 8-byte load and the three digits after it need 11 bytes; 16 keeps the test simple.
  if (end - p >= 16) {
    // Up to eight digits at once: each byte's digit value, and a mark on each byte that is no
    // digit (a carry from such a byte may spoil the marks after it, never those before it).
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    const std::uint64_t values = chunk ^ 0x3030303030303030;
    const std::uint64_t others = ((values + 0x7676767676767676) | values) & 0x8080808080808080;
    const int run = others == 0 ? 8 : std::countr_zero(others) / 8;
    if (run == 0) return false;
    v = detail::eight_digit_value(values << (8 * (8 - run)));  // leading zero bytes before the digits
    p += run;
    // 11 digits are out of range already: three more at most are taken, the checks below refuse.
    for (int more = 0; run == 8 && more < 3 && is_digit(*p); ++more) {
      v = v * 10 + static_cast<unsigned char>(*p++ - '0');
    }
  } else {
    while (p != end && p - digits < 11 && is_digit(*p)) {
      v = v * 10 + static_cast<unsigned char>(*p++ - '0');
    }
  }
  const std::ptrdiff_t count = p - digits;
  if (count == 0 || count > 10 || (*digits == '0' && (count > 1 || negative))) return false;
  if (p != end && (*p == '.' || *p == 'e' || *p == 'E' || is_digit(*p))) return false;
  if (v > (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1)) return false;
  out = static_cast<std::int32_t>(negative ? std::int64_t{0} - static_cast<std::int64_t>(v)
                                           : static_cast<std::int64_t>(v));
  pos_ = static_cast<std::size_t>(p - in_.data());
  return true;
}

/// Reads a whole body: `read(reader)` for the value, then only whitespace may follow. The
/// failure is the first one found, positioned as the reader found it.
template <class F>
auto read_body(std::string_view body, F&& read) -> decltype(read(std::declval<Reader&>())) {
  Reader r(body);
  auto result = read(r);
  if (!result.ok()) return result;
  auto end = r.finish_body();
  if (!end.ok()) return make_err(std::move(end).error());
  return result;
}

}  // namespace corvane::json
