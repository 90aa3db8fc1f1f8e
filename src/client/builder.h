// The request builders of the two operations. A builder borrows the Client, takes the intent id
// and sends exactly one GET:
//
//   auto reply = IntentsGet(client).intent_id(IntentId("abc")).send();
//
// A builder lives from its creation to send(), which consumes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "client/client.h"
#include "client/error.h"
#include "client/response.h"
#include "client/texts.h"
#include "client/types/intent_id.h"
#include "client/types/intent_status.h"
#include "client/types/proof.h"
#include "json/error.h"
#include "result.h"

namespace corvane::client {

/// The intent id in URL path form: every byte of 0x80 and above, the controls 0x00..0x1F, space,
/// " # % / < > ? \ ` { } and DEL become %XX (upper-case hex); every other byte stays. The result
/// is one path segment that no URL parser splits, and that a query or fragment cannot end.
std::string encode_path_segment(std::string_view id);

/// The URL text of a request: `base_url` verbatim, "/", `collection`, "/" and the encoded `id`.
/// Nothing is parsed or checked here; the ids "." and ".." are refused before this is called.
std::string request_url(std::string_view base_url, std::string_view collection, std::string_view id);

namespace detail {

/// Either the id or the failure text that send() reports when no id was set.
using IntentIdSlot = std::variant<std::string, IntentId>;

/// What sets one operation apart from the other.
struct OperationSpec {
  /// Names the operation for the client-side hooks; never sent.
  std::string_view operation_id;
  /// The path word after the base URL: the request goes to "<base>/<collection>/<encoded id>".
  std::string_view collection;
};

/// A 200 reply with its body read, not yet decoded.
struct RawReply {
  std::uint16_t status;
  http::HeaderMap headers;
  std::string body;
};

/// Every step of send() up to the body of a 200 reply: the id checks, the URL, the headers, the
/// request and the classification of any other outcome. Returns the 200 reply, or the ApiError
/// that ends send().
Result<RawReply, ApiError> exchange(const Client& client, const IntentIdSlot& slot,
                                    const OperationSpec& op);

}  // namespace detail

/// The builder of one operation. `Op` supplies: `Value` (the record of a 200 reply), `kSpec`
/// (an OperationSpec) and `static json::Parsed<Value> read_body(std::string_view)`.
template <class Op>
class GetBuilder {
 public:
  using Value = typename Op::Value;

  /// A builder whose intent id is not set yet. `client` must outlive the builder.
  explicit GetBuilder(const Client& client) : client_(&client) {}

  /// Sets the intent id, replacing any id set before.
  GetBuilder& intent_id(IntentId id) & {
    slot_ = std::move(id);
    return *this;
  }
  GetBuilder&& intent_id(IntentId id) && {
    slot_ = std::move(id);
    return std::move(*this);
  }

  /// Sends the request and classifies the final reply by its exact status:
  ///  - 200: the body decoded as Value, with the status and the reply's headers;
  ///  - 404, 500: ServiceError with the ErrorResponse;
  ///  - a body that cannot be read: BodyRead; one that does not decode: BodyDecode (whole body);
  ///  - any other status: UnexpectedStatus, body unread;
  ///  - no id set, or an id of exactly "." or "..": MissingInput, nothing sent;
  ///  - the HTTP layer's failures (bad URL, refused scheme, connection, time limits, an 11th
  ///    redirect in a row): Transport.
  Result<ApiResponse<Value>, ApiError> send() && {
    Result<detail::RawReply, ApiError> reply = detail::exchange(*client_, slot_, Op::kSpec);
    if (!reply) return make_err(std::move(reply).error());
    detail::RawReply& r = reply.value();
    json::Parsed<Value> decoded = Op::read_body(r.body);
    if (!decoded) return make_err(ApiError(BodyDecode{std::move(r.body), std::move(decoded).error()}));
    // The body dies with `reply` as this returns: a caller that goes on to build the output text
    // never holds the body and that text at once, which for a large reply is most of the memory.
    return ApiResponse<Value>{std::move(decoded).value(), r.status, std::move(r.headers)};
  }

 private:
  const Client* client_;
  detail::IntentIdSlot slot_{std::string(kIntentIdNotInitialized)};
};

struct IntentsGetOperation {
  using Value = IntentStatus;
  static constexpr detail::OperationSpec kSpec{"intents_get", "intents"};
  static json::Parsed<Value> read_body(std::string_view body) { return read_intent_status_body(body); }
};

struct ProofsGetOperation {
  using Value = Proof;
  static constexpr detail::OperationSpec kSpec{"proofs_get", "proofs"};
  static json::Parsed<Value> read_body(std::string_view body) { return read_proof_body(body); }
};

/// GET <base>/intents/<id>: how the intent ended.
using IntentsGet = GetBuilder<IntentsGetOperation>;
/// GET <base>/proofs/<id>: the proof of a proven intent.
using ProofsGet = GetBuilder<ProofsGetOperation>;

}  // namespace corvane::client
