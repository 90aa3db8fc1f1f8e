// Proof: the reply of the proof operation, and the signed intent inside it.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/types/records.h"
#include "client/types/signature.h"
#include "large_array.h"
#include "json/reader.h"
#include "json/writer.h"

namespace corvane::client {

struct BaseSignedMessage {
  Intent payload;
  Signature signature;

  void serialize(json::Writer& w) const;
  /// "struct BaseSignedMessage" / "struct BaseSignedMessage with 2 elements"; the failures of the
  /// Intent and Signature readers.
  static json::Parsed<BaseSignedMessage> deserialize(json::Reader& r);
  bool operator==(const BaseSignedMessage&) const = default;
};

struct Proof {
  InputMap evidence;
  Proposal proposal;
  BaseSignedMessage signed_intent;
  /// A large proof holds hundreds of megabytes of these: they are kept in a LargeArray.
  LargeArray<std::int32_t> sp1_proof;

  /// "sp1_proof" is an array of plain decimal integers, one per line in the indented layout.
  void serialize(json::Writer& w) const;
  /// Read in one pass straight from the text: "struct Proof" / "struct Proof with 4 elements".
  /// `sp1_proof` that is no array fails against "a sequence"; an element outside the i32 range
  /// that is still an integer fails with "invalid value: integer `N`, expected i32", a
  /// floating-point element (-0, 1.0, 1e3) with "invalid type: floating point `x`, expected i32",
  /// any other element with the invalid-type text against "i32" ("expected value" for what
  /// begins no value, such as +1).
  static json::Parsed<Proof> deserialize(json::Reader& r);
  bool operator==(const Proof&) const = default;
};

/// Reads the value of `sp1_proof`: an array of signed 32-bit integers, with the failures that
/// Proof::deserialize lists for it. Elements written as plain integers go through a fast path;
/// with `plain_integer_fast_path` false, every element and separator goes through the general
/// reader instead, with the same results, failures and positions (tests compare the two).
json::Parsed<LargeArray<std::int32_t>> read_i32_array(json::Reader& r, bool plain_integer_fast_path = true);

/// Reads a whole reply body as a Proof: leading whitespace is skipped, only whitespace may follow
/// the value ("trailing characters"), an empty body fails with "EOF while parsing a value". The
/// body is read in place; nothing of it is copied but the decoded fields.
json::Parsed<Proof> read_proof_body(std::string_view body);

}  // namespace corvane::client
