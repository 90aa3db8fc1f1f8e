// The body of the service's documented error replies (404 and 500). Read, never written.
#pragma once

#include <string>
#include <string_view>

#include "json/reader.h"

namespace corvane::client {

struct ErrorResponse {
  std::string message;

  /// Object form {"message": "..."} or array form ["..."], under the record rules. Failures: the
  /// record texts with "struct ErrorResponse" / "struct ErrorResponse with 1 element";
  /// `message` that is no string fails against "a string".
  static json::Parsed<ErrorResponse> deserialize(json::Reader& r);

  /// ErrorResponse { message: "..." }, the message quoted by debug_quote (client/texts.h).
  std::string debug_view() const;

  bool operator==(const ErrorResponse&) const = default;
};

/// A whole reply body as one ErrorResponse: only whitespace may stand around it.
json::Parsed<ErrorResponse> read_error_response_body(std::string_view body);

}  // namespace corvane::client
