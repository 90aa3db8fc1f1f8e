// The JSON writer: indented layout, two spaces per level, "key": value, "{}" and "[]" when
// empty, no spaces at line ends, no final line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace corvane::json {

/// Appends `s` as a JSON string: only the quotation mark, the reverse solidus and controls below
/// U+0020 are escaped (\b \t \n \f \r, others as \u00xx in lower case); "/", DEL and non-ASCII
/// bytes pass unchanged.
void append_escaped(std::string& out, std::string_view s);
/// The number of bytes append_escaped adds for `s`.
std::size_t escaped_size(std::string_view s);

/// Writes `v` in decimal ("-" before a negative value, no leading zeros) at `out`, which has room
/// for 20 bytes; returns the end of the number. Digits are stored several at a time, so bytes
/// after that end (within the 20) may be overwritten too.
char* format_decimal(char* out, std::int64_t v);
char* format_decimal(char* out, std::uint64_t v);
/// The number of bytes format_decimal writes for `v`.
std::size_t decimal_size(std::int64_t v);

class Writer {
 public:
  // Every value call writes one value: at the top level (once), after key(), or as an array
  // element. Misuse (a key outside an object, unbalanced ends) is a broken invariant.

  /// A writer that builds the text.
  Writer() = default;
  /// A writer that keeps no text and only counts its bytes (size()): the same calls on a counter
  /// and then on a writer whose text was reserved with that size build the text without growing
  /// it by copy.
  static Writer counter();

  /// Makes room for `bytes` of text in all, on huge pages when large (see huge_pages.h).
  void reserve(std::size_t bytes);
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  /// The next member's key; its value follows with one value call.
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void string(std::string_view s);
  void unsigned_integer(std::uint64_t u);
  void signed_integer(std::int64_t i);
  /// A double in the floating-point text form (1.0, 1e+16, -0.0).
  void floating(double d);
  void number(const Number& n);
  /// An array of integers: the same text as begin_array(), signed_integer() for each element and
  /// end_array(), written in one tight loop.
  void int32_array(std::span<const std::int32_t> items);
  /// Any JSON value; objects in their held (sorted) order.
  void value(const Value& v);
  void object(const Object& o);

  /// The text so far (empty for a counter).
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }
  /// The bytes written, or counted by a counter.
  std::size_t size() const { return counting_ ? counted_ : out_.size(); }

 private:
  struct Level {
    bool array;
    std::size_t count;
  };
  void before_value();
  void newline_indent(std::size_t depth);
  void close(bool array, char bracket);
  void put(char c);
  void put(std::string_view s);
  void put_escaped(std::string_view s);

  std::string out_;
  std::vector<Level> levels_;
  bool key_pending_ = false;
  bool counting_ = false;
  std::size_t counted_ = 0;
};

/// `v` written by `Writer::value`, as one text.
std::string to_indented(const Value& v);

}  // namespace corvane::json
