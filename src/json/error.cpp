/*
 * Builds the message texts of JSON reading failures. Error::to_string appends the position when
 * one is set, and each helper below fills one fixed template with the description of what was
 * found and the expectation text.
 */
#include "json/error.h"

namespace corvane::json {

std::string Error::to_string() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  std::string s = "invalid type: ";
  s.append(found).append(", expected ").append(expected);
  return s;
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  std::string s = "invalid value: ";
  s.append(found).append(", expected ").append(expected);
  return s;
}

std::string invalid_length(std::size_t found, std::string_view expected) {
  std::string s = "invalid length ";
  s.append(std::to_string(found)).append(", expected ").append(expected);
  return s;
}

std::string missing_field(std::string_view field) {
  std::string s = "missing field `";
  s.append(field).append("`");
  return s;
}

std::string duplicate_field(std::string_view field) {
  std::string s = "duplicate field `";
  s.append(field).append("`");
  return s;
}

std::string unknown_variant(std::string_view variant, std::string_view expected) {
  std::string s = "unknown variant `";
  s.append(variant).append("`, expected ").append(expected);
  return s;
}

}  // namespace corvane::json
