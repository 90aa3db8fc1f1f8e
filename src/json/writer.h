// The JSON writer: indented layout, two spaces per level, "key": value, "{}" and "[]" when
// empty, no spaces at line ends, no final line feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace corvane::json {

/// Appends `s` as a JSON string: only the quotation mark, the reverse solidus and controls below
/// U+0020 are escaped (\b \t \n \f \r, others as \u00xx in lower case); "/", DEL and non-ASCII
/// bytes pass unchanged.
void append_escaped(std::string& out, std::string_view s);

class Writer {
 public:
  // Every value call writes one value: at the top level (once), after key(), or as an array
  // element. Misuse (a key outside an object, unbalanced ends) is a broken invariant.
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
  /// Any JSON value; objects in their held (sorted) order.
  void value(const Value& v);
  void object(const Object& o);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool array;
    std::size_t count;
  };
  void before_value();
  void newline_indent(std::size_t depth);
  void close(bool array, char bracket);

  std::string out_;
  std::vector<Level> levels_;
  bool key_pending_ = false;
};

/// `v` written by `Writer::value`, as one text.
std::string to_indented(const Value& v);

}  // namespace corvane::json
