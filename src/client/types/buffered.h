// A JSON value held exactly as it stood in the input: number classes, strings, nesting, and the
// order and repetition of object members. json::Value cannot serve here because it sorts object
// keys and keeps only the last of a repeated key, which would hide duplicate fields and change
// which failure is found first when the value is decoded later.
//
// Reading a value into a Buffered checks it in full (syntax, strings, number ranges, nesting) and
// gives every failure its position; decoding a Buffered into a record (IntentStatus) can only
// find type and shape failures, which carry no position.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "json/reader.h"
#include "json/value.h"

namespace corvane::client {

struct Buffered;
struct BufferedMember;
using BufferedArray = std::vector<Buffered>;
/// Members in input order, repeated keys included.
using BufferedObject = std::vector<BufferedMember>;

struct Buffered {
  std::variant<std::nullptr_t, bool, json::Number, std::string, BufferedArray, BufferedObject> v;

  bool operator==(const Buffered& other) const;
};

struct BufferedMember {
  std::string key;
  Buffered value;

  bool operator==(const BufferedMember&) const = default;
};

inline bool Buffered::operator==(const Buffered& other) const { return v == other.v; }

/// Reads any JSON value at the cursor; arrays and objects take nesting levels. Failures: the
/// reader's syntax texts with positions.
json::Parsed<Buffered> read_buffered(json::Reader& r);

/// Appends the members of an object read at the cursor, after its "{" was consumed and its level
/// taken, up to and including the "}"; for readers that treat some keys themselves. `on_key` is
/// called with each decoded key before its ":"; it returns true when it has read the ":" and the
/// value itself (nothing is appended), false to have the member buffered.
template <class OnKey>
json::Status read_buffered_members(json::Reader& r, BufferedObject& out, OnKey&& on_key);

/// The description of a buffered value in "invalid type" texts: "null", "integer `5`",
/// "string \"x\"", "sequence", "map" and so on.
std::string describe(const Buffered& v);

/// The buffered value as a JSON value: objects sorted by key, the last of a repeated key kept.
json::Value to_value(const Buffered& v);
json::Object to_object(const BufferedObject& members);

// ---- implementation ---------------------------------------------------------------------------

template <class OnKey>
json::Status read_buffered_members(json::Reader& r, BufferedObject& out, OnKey&& on_key) {
  bool first = true;
  for (;;) {
    auto more = r.next_member(first);
    if (!more) return make_err(std::move(more).error());
    if (!*more) break;
    auto key = r.read_string();
    if (!key) return make_err(std::move(key).error());
    json::Parsed<bool> handled = on_key(*key);
    if (!handled) return make_err(std::move(handled).error());
    if (*handled) continue;
    std::string owned(*key);
    CORVANE_JSON_TRY(r.read_colon());
    auto value = read_buffered(r);
    if (!value) return make_err(std::move(value).error());
    out.push_back(BufferedMember{std::move(owned), std::move(value).value()});
  }
  r.advance();
  r.leave();
  return json::Done{};
}

}  // namespace corvane::client
