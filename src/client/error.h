// ApiError: the failure of one operation, one of eight kinds. Six are produced by the operations;
// UpgradeFailed and CustomFailure exist for completeness and are never produced.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "client/response.h"
#include "client/types/error_response.h"
#include "http/client.h"
#include "http/error.h"
#include "json/error.h"

namespace corvane::client {

/// The kinds, in their fixed order (the order of the alternatives of ApiError::Payload).
enum class ApiErrorKind {
  kMissingInput,
  kTransport,
  kUpgradeFailed,
  kServiceError,
  kBodyRead,
  kBodyDecode,
  kUnexpectedStatus,
  kCustomFailure,
};

/// The request could not be formed from the builder's input; nothing was sent.
struct MissingInput {
  std::string text;
};
/// The HTTP layer failed before a final reply head arrived (bad URL, refused scheme, connection,
/// TLS, time limit, too many redirects).
struct Transport {
  http::HttpError error;
};
struct UpgradeFailed {
  http::HttpError error;
};
/// A 404 or 500 reply whose body is an ErrorResponse.
struct ServiceError {
  ApiResponse<ErrorResponse> response;
};
/// Reading the body of a 200, 404 or 500 reply failed.
struct BodyRead {
  http::HttpError error;
};
/// The body of a 200, 404 or 500 reply is not the expected record: the whole body and the JSON
/// reader's failure.
struct BodyDecode {
  std::string body;
  json::Error error;
};
/// A status other than 200, 404 and 500: the reply with its body unread.
struct UnexpectedStatus {
  http::Reply reply;
};
struct CustomFailure {
  std::string text;
};

class ApiError {
 public:
  using Payload = std::variant<MissingInput, Transport, UpgradeFailed, ServiceError, BodyRead,
                               BodyDecode, UnexpectedStatus, CustomFailure>;

  /// From any one payload: ApiError(MissingInput{"..."}).
  template <class P>
    requires(!std::is_same_v<std::decay_t<P>, ApiError> && std::is_constructible_v<Payload, P>)
  ApiError(P payload) : payload_(std::move(payload)) {}

  ApiErrorKind kind() const { return static_cast<ApiErrorKind>(payload_.index()); }
  const Payload& payload() const { return payload_; }
  /// The payload of kind P, or nullptr when the error is of another kind.
  template <class P>
  const P* get_if() const {
    return std::get_if<P>(&payload_);
  }
  /// The service's reply when the kind is ServiceError, else nullptr.
  const ApiResponse<ErrorResponse>* service_response() const {
    const ServiceError* s = get_if<ServiceError>();
    return s ? &s->response : nullptr;
  }

  /// The display text, e.g. "Invalid Request: intent_id was not initialized". One line unless a
  /// carried text itself holds line breaks (a MissingInput or CustomFailure text).
  std::string display() const;
  /// The display text followed by ": <cause>" for each cause in the carried HTTP failure's chain
  /// (Transport, UpgradeFailed, BodyRead). A JSON failure has no further causes, so BodyDecode
  /// and the remaining kinds show the plain text.
  std::string display_alternate() const;

 private:
  Payload payload_;
};

}  // namespace corvane::client
