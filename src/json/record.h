// Reading a record: a JSON object of named fields (any key order, unknown keys skipped) or a JSON
// array of the field values in declaration order. A record reader names its fields and texts in a
// RecordShape and reads each field value in a callback:
//
//   static constexpr std::string_view kFields[] = {"intent_id", "url"};
//   static constexpr RecordShape kShape{"struct Proposal", "struct Proposal with 2 elements", kFields};
//   Proposal p;
//   CORVANE_JSON_TRY(read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
//     return field == 0 ? assign(p.intent_id, r.read_owned_string())
//                       : assign(p.url, r.read_owned_string());
//   }));
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "invariant.h"
#include "json/reader.h"

namespace corvane::json {

struct RecordShape {
  /// Expectation text for a value of another JSON type: "struct Proposal".
  std::string_view expecting;
  /// Expectation text for a short array form: "struct Proposal with 2 elements".
  std::string_view array_expecting;
  /// Field names in declaration order (at most 64).
  std::span<const std::string_view> fields;
};

/// Moves a successfully read value into `dst`, or passes the failure on.
template <class T>
Status assign(T& dst, Parsed<T>&& src) {
  if (!src.ok()) return make_err(std::move(src).error());
  dst = std::move(src).value();
  return Done{};
}

/// After a failure without a position inside a record or array, the enclosing reader checks its
/// own end first and the failure takes the position reached: whitespace is skipped and the
/// closing bracket consumed when it is next; inside an array a "," is consumed too, with the
/// whitespace after it (an object leaves its ",").
inline void position_after_close(Reader& r, char closer, Error& e) {
  if (e.has_position()) return;
  const int next = r.peek_nonspace();
  if (next == closer) {
    r.advance();
  } else if (closer == ']' && next == ',') {
    r.advance();
    r.skip_whitespace();
  }
  r.fix_position(e);
}

/// Reads one record at the cursor. `read_field(Reader&, std::size_t index)` reads the value of
/// field `index` (the cursor stands before it) and returns Status; each field is read at most
/// once. Failures, with their positions:
///  - the end of the input: "EOF while parsing a value"; another JSON type: the invalid-type
///    failure against `shape.expecting`; a byte that begins no value: "expected value";
///  - object form: "duplicate field `f`" right after the repeated key (its value is not read);
///    "missing field `f`" for the first field without a value, after the "}";
///  - array form: "invalid length k, expected <array_expecting>" after the "]"; surplus values
///    fail with "trailing characters";
///  - the syntax texts, "recursion limit exceeded", and whatever `read_field` returns.
template <class ReadField>
Status read_record(Reader& r, const RecordShape& shape, ReadField&& read_field) {
  const std::size_t n = shape.fields.size();
  if (n > 64) invariant_failed("a record reader supports at most 64 fields");
  int c = r.peek_nonspace();
  if (c == '{') {
    r.advance();
    CORVANE_JSON_TRY(r.enter());
    std::uint64_t seen = 0;
    bool first = true;
    for (;;) {
      auto more = r.next_member(first);
      if (!more) return make_err(std::move(more).error());
      if (!*more) break;
      auto key = r.read_string();
      if (!key) return make_err(std::move(key).error());
      std::size_t index = 0;
      while (index < n && shape.fields[index] != *key) ++index;
      if (index == n) {
        CORVANE_JSON_TRY(r.read_colon());
        CORVANE_JSON_TRY(r.skip_value());
        continue;
      }
      std::uint64_t bit = std::uint64_t{1} << index;
      if (seen & bit) {
        r.skip_whitespace();
        return make_err(r.error_here(duplicate_field(shape.fields[index])));
      }
      CORVANE_JSON_TRY(r.read_colon());
      Status st = read_field(r, index);
      if (!st.ok()) {
        position_after_close(r, '}', st.error());
        return st;
      }
      seen |= bit;
    }
    r.advance();
    r.leave();
    for (std::size_t i = 0; i < n; ++i)
      if (!(seen & (std::uint64_t{1} << i)))
        return make_err(r.error_here(missing_field(shape.fields[i])));
    return Done{};
  }
  if (c == '[') {
    r.advance();
    CORVANE_JSON_TRY(r.enter());
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
      auto more = r.next_element(first);
      if (!more) return make_err(std::move(more).error());
      if (!*more) {
        r.advance();
        r.leave();
        return make_err(r.error_here(invalid_length(i, shape.array_expecting)));
      }
      Status st = read_field(r, i);
      if (!st.ok()) {
        position_after_close(r, ']', st.error());
        return st;
      }
    }
    CORVANE_JSON_TRY(r.close_record_array());
    r.leave();
    return Done{};
  }
  return make_err(r.wrong_type(shape.expecting));
}

}  // namespace corvane::json
