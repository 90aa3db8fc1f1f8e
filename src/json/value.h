// The JSON value held in memory: what the reader gives for a value of any kind (the `fields` of an
// input map, a signer set) and what the writer writes back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::json {

class Value;

/// Elements in input order.
using Array = std::vector<Value>;
/// Members sorted by the UTF-8 bytes of their keys (std::string compares bytes as unsigned), each
/// key once: a repeated key replaces the earlier value in place.
using Object = std::map<std::string, Value, std::less<>>;

/// A number in one of its three classes.
struct Number {
  enum class Kind : std::uint8_t { Unsigned, Negative, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;  // Kind::Unsigned
  std::int64_t i = 0;   // Kind::Negative: always below zero
  double d = 0;         // Kind::Float: finite

  static Number of_unsigned(std::uint64_t v) { return {Kind::Unsigned, v, 0, 0}; }
  static Number of_negative(std::int64_t v) { return {Kind::Negative, 0, v, 0}; }
  static Number of_float(double v) { return {Kind::Float, 0, 0, v}; }
  bool operator==(const Number&) const = default;
};

class Value {
 public:
  using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double,
                               std::string, Array, Object>;

  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}
  Value(bool b) : v_(b) {}
  Value(Number n);
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}
  /// Integers pick their class by sign; pass a Number for doubles that must stay explicit.
  static Value of_unsigned(std::uint64_t v) { return Value(Number::of_unsigned(v)); }
  static Value of_negative(std::int64_t v) { return Value(Number::of_negative(v)); }
  static Value of_float(double v) { return Value(Number::of_float(v)); }

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
  const bool* as_bool() const { return std::get_if<bool>(&v_); }
  const std::uint64_t* as_unsigned() const { return std::get_if<std::uint64_t>(&v_); }
  const std::int64_t* as_negative() const { return std::get_if<std::int64_t>(&v_); }
  const double* as_float() const { return std::get_if<double>(&v_); }
  const std::string* as_string() const { return std::get_if<std::string>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }

  const Storage& storage() const { return v_; }
  /// Structural equality; doubles compare by value (so -0.0 equals 0.0).
  bool operator==(const Value& other) const { return v_ == other.v_; }

 private:
  Storage v_;
};

}  // namespace corvane::json
