// The failure of reading JSON: one message text and, for failures found in the text itself, the
// point in the input where the reader found it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "result.h"

namespace corvane::json {

struct Error {
  std::string message;
  /// 1-based line and byte column of the position; line 0 means "no position".
  std::size_t line = 0;
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  /// The message, followed by " at line L column C" when the failure has a position.
  std::string to_string() const;
};

/// The value of a reading step that yields nothing.
struct Done {};

template <class T>
using Parsed = corvane::Result<T, Error>;
using Status = Parsed<Done>;

// Message templates of the record rules. `found` is a description (see describe.h), `expected`
// an expectation text such as "a string" or "struct Proposal".
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t found, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
std::string unknown_variant(std::string_view variant, std::string_view expected);

// The syntax texts of the reader, one constant per failure.
namespace text {
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view key_must_be_a_string = "key must be a string";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view unexpected_end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view invalid_unicode = "invalid unicode code point";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";

/// Every syntax text above, for checks that a failure is one of them.
inline constexpr std::string_view all_syntax[] = {
    eof_value,         eof_list,          eof_object,
    eof_string,        expected_value,    expected_ident,
    expected_colon,    expected_list_comma_or_end, expected_object_comma_or_end,
    key_must_be_a_string, trailing_comma, trailing_characters,
    invalid_number,    number_out_of_range, invalid_escape,
    unexpected_end_of_hex_escape, lone_leading_surrogate, control_character,
    invalid_unicode,   recursion_limit,
};
}  // namespace text

}  // namespace corvane::json

/// Evaluates `expr` (a Parsed<...>); on failure returns its Error from the enclosing function.
#define CORVANE_JSON_TRY(expr)                                          \
  do {                                                                  \
    auto&& corvane_json_try_ = (expr);                                  \
    if (!corvane_json_try_.ok())                                        \
      return ::corvane::make_err(std::move(corvane_json_try_).error()); \
  } while (0)
