/*
 * Reads and writes a Signature as an object with a single key, the scheme name, whose value is
 * that scheme's record. Signature::deserialize peeks at the first byte, reads the name through
 * read_scheme_name, hands the cursor to the matching record's deserializer and then demands the
 * closing brace. A Multisig record holds a `signatures` array that read_signatures fills by
 * calling Signature::deserialize again, so signatures nest to any depth the reader's enter()
 * allows. kSchemeNames must list the names in the variant's alternative order: serialize picks the
 * key by scheme.index(), and deserialize switches on the matched position.
 */
#include "client/types/signature.h"

#include "client/types/integer_names.h"
#include "json/describe.h"
#include "json/record.h"

namespace corvane::client {
namespace {

using json::Error;
using json::Parsed;
using json::Reader;
using json::RecordShape;
using json::Status;

// Index i here is variant alternative i of Signature::scheme; reordering either list breaks both
// directions.
constexpr std::string_view kSchemeNames[] = {"Ed25519", "Passkey", "Multisig"};
constexpr std::string_view kSchemeExpecting = "one of `Ed25519`, `Passkey`, `Multisig`";

// The scheme named by the string at the cursor: its index in kSchemeNames, or the unknown-variant
// failure right after the closing quote.
Parsed<std::size_t> read_scheme_name(Reader& r) {
  auto name = r.read_string();
  if (!name) return make_err(std::move(name).error());
  for (std::size_t i = 0; i < std::size(kSchemeNames); ++i)
    if (*name == kSchemeNames[i]) return i;
  return make_err(r.error_here(json::unknown_variant(*name, kSchemeExpecting)));
}

// Peeks first so that a value that cannot start a number, such as a string or object, fails as a
// wrong type against kI64Name before read_number runs.
Parsed<std::int64_t> read_i64(Reader& r) {
  int c = r.peek_nonspace();
  if (c < 0) return make_err(r.error_here(json::text::eof_value));
  if (c != '-' && !(c >= '0' && c <= '9')) return make_err(r.wrong_type(kI64Name));
  auto n = r.read_number();
  if (!n) return make_err(std::move(n).error());
  switch (n->kind) {
    case json::Number::Kind::Unsigned:
      // For example, 9223372036854775808 is one above INT64_MAX and fails as an invalid value,
      // while 9223372036854775807 is accepted.
      if (n->u > static_cast<std::uint64_t>(INT64_MAX))
        return make_err(r.error_here(json::invalid_value(json::describe(*n), kI64Name)));
      return static_cast<std::int64_t>(n->u);
    case json::Number::Kind::Negative:
      return n->i;
    case json::Number::Kind::Float:
      // A Float kind falls through to the invalid-type failure below, so an integral-looking float
      // is rejected too.
      break;
  }
  return make_err(r.error_here(json::invalid_type(json::describe(*n), kI64Name)));
}

// The `signatures` array; members are appended as they arrive.
Parsed<std::vector<Signature>> read_signatures(Reader& r) {
  // Checks for "[" before consuming anything, so a non-array fails as a wrong type at the value.
  if (r.peek_nonspace() != '[') return make_err(r.wrong_type("a sequence"));
  r.advance();
  // enter() can fail, for example on the recursion limit, and ends the read before any member is
  // parsed.
  CORVANE_JSON_TRY(r.enter());
  std::vector<Signature> members;
  bool first = true;
  for (;;) {
    auto more = r.next_element(first);
    if (!more) return make_err(std::move(more).error());
    if (!*more) break;
    auto member = Signature::deserialize(r);
    if (!member) {
      // A bare scheme name fails without a position: it takes the one after this array's "]".
      Error e = std::move(member).error();
      json::position_after_close(r, ']', e);
      return make_err(std::move(e));
    }
    members.push_back(std::move(member).value());
  }
  // Consumes the closing bracket, then leaves the nesting level entered above, keeping enter and
  // leave paired on success.
  r.advance();
  r.leave();
  return members;
}

}  // namespace

void Ed25519Scheme::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("pub_key");
  w.string(pub_key);
  w.key("signature");
  w.string(signature);
  w.end_object();
}

Parsed<Ed25519Scheme> Ed25519Scheme::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"pub_key", "signature"};
  static constexpr RecordShape kShape{"struct Ed25519Scheme", "struct Ed25519Scheme with 2 elements", kFields};
  Ed25519Scheme s;
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
    return json::assign(field == 0 ? s.pub_key : s.signature, r.read_owned_string());
  }));
  return s;
}

void PasskeyScheme::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("authenticator_data");
  w.string(authenticator_data);
  w.key("client_data");
  w.string(client_data);
  w.key("pub_key");
  w.string(pub_key);
  w.key("signature");
  w.string(signature);
  w.end_object();
}

Parsed<PasskeyScheme> PasskeyScheme::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"authenticator_data", "client_data", "pub_key", "signature"};
  static constexpr RecordShape kShape{"struct PasskeyScheme", "struct PasskeyScheme with 4 elements", kFields};
  PasskeyScheme s;
  // Maps each field index to its member, in kFields' order, so one callback serves all four
  // strings.
  std::string* const targets[] = {&s.authenticator_data, &s.client_data, &s.pub_key, &s.signature};
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
    return json::assign(*targets[field], r.read_owned_string());
  }));
  return s;
}

void MultisigPubKey::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("signers");
  w.object(signers);
  w.key("threshold");
  w.signed_integer(threshold);
  w.end_object();
}

Parsed<MultisigPubKey> MultisigPubKey::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"signers", "threshold"};
  static constexpr RecordShape kShape{"struct MultisigPubKey", "struct MultisigPubKey with 2 elements", kFields};
  MultisigPubKey k;
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
    // Signers and threshold are read independently; nothing ties the threshold to the number of
    // signers.
    return field == 0 ? json::assign(k.signers, r.read_object()) : json::assign(k.threshold, read_i64(r));
  }));
  return k;
}

void MultisigScheme::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("pub_key");
  pub_key.serialize(w);
  w.key("signatures");
  w.begin_array();
  // Members are written in vector order, each through Signature::serialize, which recurses for a
  // nested Multisig.
  for (const Signature& s : signatures) s.serialize(w);
  w.end_array();
  w.end_object();
}

Parsed<MultisigScheme> MultisigScheme::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"pub_key", "signatures"};
  static constexpr RecordShape kShape{"struct MultisigScheme", "struct MultisigScheme with 2 elements", kFields};
  MultisigScheme s;
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
    return field == 0 ? json::assign(s.pub_key, MultisigPubKey::deserialize(r))
                      : json::assign(s.signatures, read_signatures(r));
  }));
  return s;
}

void Signature::serialize(json::Writer& w) const {
  w.begin_object();
  // The key is the name at the variant's active index, for example "Passkey" for alternative 1.
  w.key(kSchemeNames[scheme.index()]);
  std::visit([&](const auto& record) { record.serialize(w); }, scheme);
  w.end_object();
}

Parsed<Signature> Signature::deserialize(Reader& r) {
  int c = r.peek_nonspace();
  if (c < 0) return make_err(r.error_here(json::text::eof_value));
  // The name is checked before the failure, so an unknown bare string gives the unknown-variant
  // text, while a known one gives the positionless unit-variant text.
  if (c == '"') {
    auto which = read_scheme_name(r);
    if (!which) return make_err(std::move(which).error());
    // A scheme name alone lacks its record; where it stands is for the enclosing reader to say.
    return make_err(Error{"invalid type: unit variant, expected newtype variant"});
  }
  // Any other first byte, such as "[" or a digit, fails as "expected value" at the peeked byte.
  if (c != '{') return make_err(r.error_at_peek(json::text::expected_value));
  r.advance();
  // The level entered here is left at the end, only after the scheme record has been read.
  CORVANE_JSON_TRY(r.enter());

  c = r.peek_nonspace();
  if (c < 0) return make_err(r.error_here(json::text::eof_value));
  // An empty object or a non-string key lands here, since the first thing after "{" must be the
  // name's opening quote.
  if (c != '"') return make_err(r.wrong_type("variant identifier"));
  auto which = read_scheme_name(r);
  if (!which) return make_err(std::move(which).error());
  CORVANE_JSON_TRY(r.read_colon());

  Signature sig;
  // 0 is Ed25519, 1 is Passkey, and the default is 2, Multisig, the only other index
  // read_scheme_name returns.
  switch (*which) {
    case 0: {
      auto s = Ed25519Scheme::deserialize(r);
      if (!s) return make_err(std::move(s).error());
      sig.scheme = std::move(s).value();
      break;
    }
    case 1: {
      auto s = PasskeyScheme::deserialize(r);
      if (!s) return make_err(std::move(s).error());
      sig.scheme = std::move(s).value();
      break;
    }
    default: {
      auto s = MultisigScheme::deserialize(r);
      if (!s) return make_err(std::move(s).error());
      sig.scheme = std::move(s).value();
      break;
    }
  }
  r.leave();
  // Exactly one scheme: a second member is never read, whatever follows its ",".
  c = r.peek_nonspace();
  // Input that ends right after the record fails as an unfinished object; any other byte, a ","
  // included, fails as "expected value".
  if (c < 0) return make_err(r.error_here(json::text::eof_object));
  if (c != '}') return make_err(r.error_here(json::text::expected_value));
  r.advance();
  return sig;
}

}  // namespace corvane::client
