/*
 * Reads and writes Proof and BaseSignedMessage in one pass through the record reader, and reads
 * sp1_proof's large i32 arrays. read_i32 is the general element reader and fixes every failure
 * text. read_i32_array takes elements through try_plain_i32 while a run of plain integers lasts.
 * It falls back to read_i32 for any element the fast path declines, so both paths give the same
 * values and failures.
 */
#include "client/types/proof.h"

#include "client/types/integer_names.h"
#include "json/describe.h"
#include "json/record.h"

namespace corvane::client {
namespace {

using json::Parsed;
using json::Reader;
using json::RecordShape;
using json::Status;

Parsed<std::int32_t> read_i32(Reader& r) {
  int c = r.peek();
  // Only "-" or a digit can start a number; anything else, +1 included, gets the invalid-type text
  // against i32 from wrong_type.
  if (c != '-' && !(c >= '0' && c <= '9')) return make_err(r.wrong_type(kI32Name));
  auto n = r.read_number();
  if (!n) return make_err(std::move(n).error());
  switch (n->kind) {
    case json::Number::Kind::Unsigned:
      // 3000000000 is Unsigned but above INT32_MAX, so it breaks out to the invalid-value failure.
      if (n->u <= static_cast<std::uint64_t>(INT32_MAX)) return static_cast<std::int32_t>(n->u);
      break;
    case json::Number::Kind::Negative:
      // -2147483649 is below INT32_MIN and likewise breaks out to the invalid-value failure.
      if (n->i >= INT32_MIN) return static_cast<std::int32_t>(n->i);
      break;
    case json::Number::Kind::Float:
      // A floating-point number (1.0, 1e3, -0) is the wrong type, not an out-of-range value.
      return make_err(r.error_here(json::invalid_type(json::describe(*n), kI32Name)));
  }
  return make_err(r.error_here(json::invalid_value(json::describe(*n), kI32Name)));
}

}  // namespace

// The JSON text gives no count, so the array reserves nothing and grows geometrically.
Parsed<LargeArray<std::int32_t>> read_i32_array(Reader& r, bool plain_integer_fast_path) {
  // Anything but "[" fails with the invalid-type text against "a sequence".
  if (r.peek_nonspace() != '[') return make_err(r.wrong_type("a sequence"));
  r.advance();
  CORVANE_JSON_TRY(r.enter());
  LargeArray<std::int32_t> items;
  bool first = true;
  for (;;) {
    auto more = r.next_element(first);
    if (!more) return make_err(std::move(more).error());
    if (!*more) break;
    // A run of elements written as plain integers with bare "," between them is read by the fast
    // path; at the first element that is written otherwise, the general reader takes over right
    // there, and at the first other separator, next_element does.
    for (;;) {
      std::int32_t value;
      // When the fast path declines an element, read_i32 reads that one element and the inner loop
      // ends, so the following separator goes through next_element.
      if (!plain_integer_fast_path || !r.try_plain_i32(value)) {
        auto item = read_i32(r);
        if (!item) return make_err(std::move(item).error());
        items.push_back(*item);
        break;
      }
      items.push_back(value);
      // Only a bare "," followed by a number keeps the run in the fast path; any other separator
      // is left for next_element.
      if (!r.skip_comma_before_number()) break;
    }
  }
  // The "]" left by next_element is consumed, then the nesting level taken above is given back.
  r.advance();
  r.leave();
  return items;
}

void BaseSignedMessage::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("payload");
  payload.serialize(w);
  w.key("signature");
  signature.serialize(w);
  w.end_object();
}

Parsed<BaseSignedMessage> BaseSignedMessage::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"payload", "signature"};
  static constexpr RecordShape kShape{"struct BaseSignedMessage", "struct BaseSignedMessage with 2 elements",
                                      kFields};
  BaseSignedMessage m;
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
    // Index 0 is payload and 1 is signature, as in kFields.
    return field == 0 ? json::assign(m.payload, Intent::deserialize(r))
                      : json::assign(m.signature, Signature::deserialize(r));
  }));
  return m;
}

void Proof::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("evidence");
  evidence.serialize(w);
  w.key("proposal");
  proposal.serialize(w);
  w.key("signed_intent");
  signed_intent.serialize(w);
  w.key("sp1_proof");
  w.int32_array(sp1_proof);
  w.end_object();
}

Parsed<Proof> Proof::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"evidence", "proposal", "signed_intent", "sp1_proof"};
  static constexpr RecordShape kShape{"struct Proof", "struct Proof with 4 elements", kFields};
  Proof p;
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
    switch (field) {
      // Indices follow kFields order; index 3 (sp1_proof) falls under default.
      case 0: return json::assign(p.evidence, InputMap::deserialize(r));
      case 1: return json::assign(p.proposal, Proposal::deserialize(r));
      case 2: return json::assign(p.signed_intent, BaseSignedMessage::deserialize(r));
      // The default argument turns the fast path on.
      default: return json::assign(p.sp1_proof, read_i32_array(r));
    }
  }));
  return p;
}

Parsed<Proof> read_proof_body(std::string_view body) {
  // read_body allows only whitespace around the value and reports trailing characters.
  return json::read_body(body, [](Reader& r) { return Proof::deserialize(r); });
}

}  // namespace corvane::client
