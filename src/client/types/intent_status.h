// IntentStatus: how one intent ended, the reply of the intent-status operation.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "client/types/records.h"
#include "json/reader.h"
#include "json/writer.h"

namespace corvane::client {

struct IntentStatus {
  struct Success {
    Intent intent;
    Proposal proposal;
    bool operator==(const Success&) const = default;
  };
  struct Failure {
    Proposal proposal;
    std::string reason;
    bool operator==(const Failure&) const = default;
  };
  struct Expired {
    bool operator==(const Expired&) const = default;
  };

  std::variant<Success, Failure, Expired> value;

  /// One object: "status" first with "success", "failure" or "expired", then the case's fields in
  /// declaration order ("intent", "proposal" / "proposal", "reason" / nothing).
  void serialize(json::Writer& w) const;

  /// Reads in two stages. Stage one reads the whole object (or array: the case name, then the
  /// field values) into a buffer in input order and judges "status" as soon as it is read; its
  /// failures carry positions: the syntax texts, "recursion limit exceeded", "invalid type: ...,
  /// expected internally tagged enum IntentStatus" for a scalar, "missing field `status`" (also
  /// for an empty array), "duplicate field `status`", "unknown variant `x`, expected one of
  /// `success`, `failure`, `expired`", "invalid type: ..., expected variant identifier".
  /// Stage two builds the case from the buffer; its failures carry no position: missing and
  /// duplicate fields, invalid types, "invalid length k, expected struct variant
  /// IntentStatus::Failure with 2 elements" for short arrays and "invalid length k, expected
  /// N elements in sequence" for long ones, at any depth of Intent, InputMap and Proposal.
  static json::Parsed<IntentStatus> deserialize(json::Reader& r);

  bool operator==(const IntentStatus&) const = default;
};

/// Reads a whole reply body as an IntentStatus: leading whitespace is skipped, only whitespace
/// may follow the value ("trailing characters"), an empty body fails with "EOF while parsing a
/// value". The first failure found is returned.
json::Parsed<IntentStatus> read_intent_status_body(std::string_view body);

}  // namespace corvane::client
