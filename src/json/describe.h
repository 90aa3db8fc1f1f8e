// Descriptions of a value found, for "invalid type: {}, expected {}" and
// "invalid value: {}, expected {}".
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace corvane::json {

/// "null", "boolean `true`", "integer `5`", "floating point `1.0`", "string \"...\"" (quoted by
/// quote_debug), "sequence" for an array and "map" for an object.
std::string describe(const Value& v);
std::string describe(const Number& n);
std::string describe_string(std::string_view utf8);

/// `utf8` (valid UTF-8) in double quotes, with the quotation mark and reverse solidus escaped,
/// \t \r \n \0, and every other control, format, surrogate, private-use, unassigned, separator
/// (the space excepted) or grapheme-extending character as \u{hex}.
std::string quote_debug(std::string_view utf8);

}  // namespace corvane::json
