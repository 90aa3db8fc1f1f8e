// Signature: the signature of a signed intent, one of three schemes, and its scheme records.
// Signatures are carried from the reply to the output unchanged: nothing is verified or decoded.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace corvane::client {

struct Signature;

// The scheme records follow the record rules (object or array form, see json/record.h), with the
// expectation texts "struct <Name>" and "struct <Name> with N elements"; their string fields fail
// against "a string".

struct Ed25519Scheme {
  std::string pub_key;
  std::string signature;

  void serialize(json::Writer& w) const;
  static json::Parsed<Ed25519Scheme> deserialize(json::Reader& r);
  bool operator==(const Ed25519Scheme&) const = default;
};

struct PasskeyScheme {
  std::string authenticator_data;
  std::string client_data;
  std::string pub_key;
  std::string signature;

  void serialize(json::Writer& w) const;
  static json::Parsed<PasskeyScheme> deserialize(json::Reader& r);
  bool operator==(const PasskeyScheme&) const = default;
};

struct MultisigPubKey {
  /// Any JSON values under text keys, held sorted; the last of a repeated key wins.
  json::Object signers;
  /// Not related to the signers or the member signatures in any way; any value is accepted.
  std::int64_t threshold = 0;

  void serialize(json::Writer& w) const;
  /// `signers` fails against "a map" when it is no object. `threshold`: an unsigned integer above
  /// the i64 range fails with "invalid value: integer `N`, expected i64", a floating-point number
  /// (also -0, 2.0) with "invalid type: floating point `x`, expected i64", any other value with
  /// the invalid-type text against "i64".
  static json::Parsed<MultisigPubKey> deserialize(json::Reader& r);
  bool operator==(const MultisigPubKey&) const = default;
};

struct MultisigScheme {
  MultisigPubKey pub_key;
  /// Members in input order; each may itself be a Multisig.
  std::vector<Signature> signatures;

  void serialize(json::Writer& w) const;
  /// `signatures` fails against "a sequence" when it is no array.
  static json::Parsed<MultisigScheme> deserialize(json::Reader& r);
  bool operator==(const MultisigScheme&) const;
};

struct Signature {
  std::variant<Ed25519Scheme, PasskeyScheme, MultisigScheme> scheme;

  /// An object with one key, "Ed25519", "Passkey" or "Multisig", and the scheme record.
  void serialize(json::Writer& w) const;
  /// Reads {"<scheme>": <record>}; there is no array form. Failures:
  ///  - an empty object, any value but an object or a string, and anything but "}" after the
  ///    scheme record (a "," included): "expected value"; after the record it is positioned
  ///    before the offending byte; the end of the input there: "EOF while parsing an object";
  ///  - a key that names no scheme: "unknown variant `k`, expected one of `Ed25519`, `Passkey`,
  ///    `Multisig`", after the key; a key that is no string: "invalid type: ..., expected variant
  ///    identifier";
  ///  - a bare string naming a scheme: "invalid type: unit variant, expected newtype variant",
  ///    WITHOUT a position (the enclosing record or array gives it one); a bare string naming
  ///    none: the unknown-variant failure;
  ///  - the failures of the scheme record, and "recursion limit exceeded".
  static json::Parsed<Signature> deserialize(json::Reader& r);
  bool operator==(const Signature&) const = default;
};

inline bool MultisigScheme::operator==(const MultisigScheme& o) const {
  return pub_key == o.pub_key && signatures == o.signatures;
}

}  // namespace corvane::client
