/*
 * Reads and writes IntentStatus, whose "status" tag may stand anywhere in its object. deserialize
 * runs stage one: it buffers every member other than "status", or in array form every element
 * after the case name. It judges the case name as soon as it is read, so those failures carry
 * positions. build_case then runs stage two on the buffer through decode_record and the decode_*
 * helpers, which apply the record rules without positions. The case index links both directions:
 * serialize takes the tag from kCaseNames by variant index, and reading maps a name to its index.
 */
#include "client/types/intent_status.h"

#include <cstddef>
#include <cstdint>

#include "client/types/buffered.h"
#include "json/record.h"
#include "invariant.h"

namespace corvane::client {
namespace {

using json::Error;
using json::Parsed;
using json::Status;

// The order must match the variant's alternatives (Success, Failure, Expired): the same index is
// used by serialize and by build_case's switch.
constexpr std::string_view kCaseNames[] = {"success", "failure", "expired"};
constexpr std::string_view kCaseExpecting = "one of `success`, `failure`, `expired`";

// A stage-two failure: a message with no position.
Status fail(std::string message) { return make_err(Error{std::move(message)}); }

// For example, 1 gives "1 element in sequence" and 0 gives "0 elements in sequence".
std::string elements_in_sequence(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

// ---- Stage two: decoding buffered values (no positions) -----------------------------------------

using Shape = json::RecordShape;

// The record rules over a buffered value: object form in input order (a repeated field fails at
// its second key, other keys are skipped, the first absent field fails at the end); array form
// with the field values in order, too few failing with `array_expecting` and too many, once the
// fields are decoded, with "N elements in sequence".
template <class Field>
Status decode_record(const Buffered& v, const Shape& shape, Field&& field) {
  const std::size_t n = shape.fields.size();
  // Seen fields are kept as one bit each in a 64-bit word; shifting by 64 or more would be
  // undefined.
  if (n > 64) invariant_failed("a record decoder supports at most 64 fields");
  if (const auto* members = std::get_if<BufferedObject>(&v.v)) {
    std::uint64_t seen = 0;
    for (const auto& [key, value] : *members) {
      std::size_t i = 0;
      while (i < n && shape.fields[i] != key) ++i;
      // Keys that name no field are skipped without being decoded.
      if (i == n) continue;
      std::uint64_t bit = std::uint64_t{1} << i;
      // Duplicates are checked before decoding, so with "url":"a" then "url":5 the failure is
      // duplicate field `url`, not the invalid type of 5.
      if (seen & bit) return fail(json::duplicate_field(shape.fields[i]));
      CORVANE_JSON_TRY(field(value, i));
      seen |= bit;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (!(seen & (std::uint64_t{1} << i))) return fail(json::missing_field(shape.fields[i]));
    return json::Done{};
  }
  if (const auto* items = std::get_if<BufferedArray>(&v.v)) {
    for (std::size_t i = 0; i < n; ++i) {
      // A short array fails at the first absent index after the earlier elements were decoded, so
      // their failures come first; Proposal ["a"] gives invalid length 1 with the "with 2
      // elements" text.
      if (i >= items->size()) return fail(json::invalid_length(i, shape.array_expecting));
      CORVANE_JSON_TRY(field((*items)[i], i));
    }
    // Extra elements are judged only after all fields are decoded: Proposal ["a","b","c"] gives
    // invalid length 3, expected 2 elements in sequence.
    if (items->size() > n) return fail(json::invalid_length(items->size(), elements_in_sequence(n)));
    return json::Done{};
  }
  // Scalars and strings take neither record form.
  return fail(json::invalid_type(describe(v), shape.expecting));
}

Status decode_string(const Buffered& v, std::string& out) {
  const auto* s = std::get_if<std::string>(&v.v);
  if (!s) return fail(json::invalid_type(describe(v), "a string"));
  out = *s;
  return json::Done{};
}

Status decode_input_map(const Buffered& v, InputMap& out) {
  static constexpr std::string_view kFields[] = {"fields"};
  static constexpr Shape kShape{"struct InputMap", "struct InputMap with 1 element", kFields};
  return decode_record(v, kShape, [&](const Buffered& f, std::size_t) -> Status {
    const auto* members = std::get_if<BufferedObject>(&f.v);
    if (!members) return fail(json::invalid_type(describe(f), "a map"));
    // to_object sorts the keys and keeps the last of a repeated key, so duplicates inside `fields`
    // are not failures.
    out.fields = to_object(*members);
    return json::Done{};
  });
}

Status decode_intent(const Buffered& v, Intent& out) {
  static constexpr std::string_view kFields[] = {"attrs", "id", "template_id"};
  static constexpr Shape kShape{"struct Intent", "struct Intent with 3 elements", kFields};
  return decode_record(v, kShape, [&](const Buffered& f, std::size_t i) -> Status {
    // Indices follow kFields: 0 attrs, 1 id, and 2 template_id under default.
    switch (i) {
      case 0: return decode_input_map(f, out.attrs);
      case 1: return decode_string(f, out.id);
      default: return decode_string(f, out.template_id);
    }
  });
}

Status decode_proposal(const Buffered& v, Proposal& out) {
  static constexpr std::string_view kFields[] = {"intent_id", "url"};
  static constexpr Shape kShape{"struct Proposal", "struct Proposal with 2 elements", kFields};
  return decode_record(v, kShape, [&](const Buffered& f, std::size_t i) -> Status {
    // Index 0 is intent_id and 1 is url; no other index reaches here.
    return decode_string(f, i == 0 ? out.intent_id : out.url);
  });
}

Parsed<IntentStatus> build_case(std::size_t which, const Buffered& rest) {
  // `which` is the index of the name in kCaseNames.
  switch (which) {
    case 0: {
      static constexpr std::string_view kFields[] = {"intent", "proposal"};
      static constexpr Shape kShape{"struct variant IntentStatus::Success",
                                    "struct variant IntentStatus::Success with 2 elements", kFields};
      IntentStatus::Success s;
      CORVANE_JSON_TRY(decode_record(rest, kShape, [&](const Buffered& f, std::size_t i) -> Status {
        return i == 0 ? decode_intent(f, s.intent) : decode_proposal(f, s.proposal);
      }));
      return IntentStatus{std::move(s)};
    }
    case 1: {
      static constexpr std::string_view kFields[] = {"proposal", "reason"};
      static constexpr Shape kShape{"struct variant IntentStatus::Failure",
                                    "struct variant IntentStatus::Failure with 2 elements", kFields};
      IntentStatus::Failure f;
      CORVANE_JSON_TRY(decode_record(rest, kShape, [&](const Buffered& v, std::size_t i) -> Status {
        return i == 0 ? decode_proposal(v, f.proposal) : decode_string(v, f.reason);
      }));
      return IntentStatus{std::move(f)};
    }
    default:
      // The object form ignores every other member; the array form must end after the name.
      if (const auto* items = std::get_if<BufferedArray>(&rest.v); items && !items->empty())
        return make_err(Error{json::invalid_length(items->size(), elements_in_sequence(0))});
      return IntentStatus{IntentStatus::Expired{}};
  }
}

// ---- Stage one: reading the value into the buffer (positions) -----------------------------------

// The case name at the cursor: its index in kCaseNames.
Parsed<std::size_t> read_case_name(json::Reader& r) {
  int c = r.peek_nonspace();
  // A negative peek means the input has ended.
  if (c < 0) return make_err(r.error_here(json::text::eof_value));
  // A non-string where the name belongs fails against "variant identifier" with its position.
  if (c != '"') return make_err(r.wrong_type("variant identifier"));
  auto name = r.read_string();
  if (!name) return make_err(std::move(name).error());
  for (std::size_t i = 0; i < std::size(kCaseNames); ++i)
    if (*name == kCaseNames[i]) return i;
  // A string that matches no case name fails as an unknown variant listing all three names.
  return make_err(r.error_here(json::unknown_variant(*name, kCaseExpecting)));
}

}  // namespace

void IntentStatus::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("status");
  // The tag comes first and is named by variant index.
  w.string(kCaseNames[value.index()]);
  // Expired writes no field but the tag.
  if (const auto* s = std::get_if<Success>(&value)) {
    w.key("intent");
    s->intent.serialize(w);
    w.key("proposal");
    s->proposal.serialize(w);
  } else if (const auto* f = std::get_if<Failure>(&value)) {
    w.key("proposal");
    f->proposal.serialize(w);
    w.key("reason");
    w.string(f->reason);
  }
  w.end_object();
}

Parsed<IntentStatus> IntentStatus::deserialize(json::Reader& r) {
  int c = r.peek_nonspace();
  if (c < 0) return make_err(r.error_here(json::text::eof_value));
  std::size_t which = 0;
  Buffered rest;
  if (c == '{') {
    r.advance();
    CORVANE_JSON_TRY(r.enter());
    bool have_status = false;
    BufferedObject members;
    // Keys other than "status" return false and are buffered; "status" is handled here so its
    // failures carry positions.
    CORVANE_JSON_TRY(read_buffered_members(r, members, [&](std::string_view key) -> Parsed<bool> {
      if (key != "status") return false;
      if (have_status) {
        // Whitespace is skipped first so the failure's position is at the character after the
        // repeated key.
        r.skip_whitespace();
        return make_err(r.error_here(json::duplicate_field("status")));
      }
      // Returning true tells read_buffered_members that the hook has consumed the ":" and the
      // value, so the colon must be read here.
      CORVANE_JSON_TRY(r.read_colon());
      auto name = read_case_name(r);
      if (!name) return make_err(std::move(name).error());
      which = *name;
      have_status = true;
      return true;
    }));
    // The check waits until the whole object, "}" included, has been read, so a syntax failure
    // later in the object is found before this one.
    if (!have_status) return make_err(r.error_here(json::missing_field("status")));
    rest.v = std::move(members);
  } else if (c == '[') {
    r.advance();
    CORVANE_JSON_TRY(r.enter());
    BufferedArray items;
    bool first = true;
    // `name_read` is false only on the first pass; the loop step sets it true after each pass, the
    // `continue` one included.
    for (bool name_read = false;; name_read = true) {
      auto more = r.next_element(first);
      if (!more) return make_err(std::move(more).error());
      if (!*more) {
        r.advance();
        r.leave();
        // "[]" consumes the "]", gives the level back, then fails with missing field `status`.
        if (!name_read) return make_err(r.error_here(json::missing_field("status")));
        break;
      }
      if (!name_read) {
        auto name = read_case_name(r);
        if (!name) return make_err(std::move(name).error());
        which = *name;
        continue;
      }
      auto item = read_buffered(r);
      if (!item) return make_err(std::move(item).error());
      items.push_back(std::move(item).value());
    }
    rest.v = std::move(items);
  } else {
    // A scalar at the top takes neither form.
    return make_err(r.wrong_type("internally tagged enum IntentStatus"));
  }
  // Stage two starts only after stage one has read the whole value, so any syntax failure anywhere
  // wins over a shape failure.
  return build_case(which, rest);
}

Parsed<IntentStatus> read_intent_status_body(std::string_view body) {
  // read_body allows only whitespace around the value.
  return json::read_body(body, [](json::Reader& r) { return IntentStatus::deserialize(r); });
}

}  // namespace corvane::client
