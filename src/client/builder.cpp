#include "client/builder.h"

#include "client/types/error_response.h"
#include "invariant.h"

namespace corvane::client {

namespace {

constexpr std::string_view kApiVersion = "0.1.0";

bool must_encode(unsigned char c) {
  if (c >= 0x80 || c < 0x20) return true;
  switch (c) {
    case ' ': case '"': case '#': case '%': case '/': case '<': case '>': case '?':
    case '\\': case '`': case '{': case '}': case 0x7F:
      return true;
    default:
      return false;
  }
}

bool body_wanted(std::uint16_t status) { return status == 200 || status == 404 || status == 500; }

// The client-side hooks around the one request of an operation. Nothing in this program
// inspects requests or outcomes; the hooks only mark where such a step belongs.
void before_request(std::string_view /*operation_id*/, std::string_view /*url*/,
                    const http::HeaderMap& /*headers*/) {}

Result<http::Reply, http::HttpError> execute_request(const Client& client, std::string_view url,
                                                     const http::HeaderMap& headers) {
  return client.http().get(url, headers, &body_wanted);
}

void after_request(std::string_view /*operation_id*/,
                   const Result<http::Reply, http::HttpError>& /*outcome*/) {}

// The body of a reply whose status asked for it: the HTTP client read it, or failed trying.
Result<std::string, ApiError> take_body(http::Reply& reply) {
  if (!reply.body) invariant_failed("the HTTP client skipped the body of a reply we asked it to read");
  if (!reply.body->ok()) return make_err(ApiError(BodyRead{std::move(*reply.body).error()}));
  return std::move(*reply.body).value();
}

}  // namespace

std::string encode_path_segment(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(id.size());
  for (unsigned char c : id) {
    if (must_encode(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string request_url(std::string_view base_url, std::string_view collection, std::string_view id) {
  std::string url(base_url);
  url.append("/").append(collection).append("/").append(encode_path_segment(id));
  return url;
}

namespace detail {

Result<RawReply, ApiError> exchange(const Client& client, const IntentIdSlot& slot,
                                    const OperationSpec& op) {
  if (const std::string* missing = std::get_if<std::string>(&slot))
    return make_err(ApiError(MissingInput{*missing}));
  const std::string& id = std::get<IntentId>(slot).str();
  // The URL parser would resolve these segments away and the request would name another
  // resource; no encoding of the dots survives parsing either, so such ids are refused.
  if (id == "." || id == "..") return make_err(ApiError(MissingInput{not_a_path_segment(id)}));

  const std::string url = request_url(client.base_url(), op.collection, id);

  http::HeaderMap headers;
  headers.append("accept", "application/json");
  headers.append("api-version", std::string(kApiVersion));

  before_request(op.operation_id, url, headers);
  Result<http::Reply, http::HttpError> outcome = execute_request(client, url, headers);
  after_request(op.operation_id, outcome);
  if (!outcome) return make_err(ApiError(Transport{std::move(outcome).error()}));

  http::Reply& reply = outcome.value();
  switch (reply.status) {
    case 200: {
      Result<std::string, ApiError> body = take_body(reply);
      if (!body) return make_err(std::move(body).error());
      return RawReply{reply.status, std::move(reply.headers), std::move(body).value()};
    }
    case 404:
    case 500: {
      Result<std::string, ApiError> body = take_body(reply);
      if (!body) return make_err(std::move(body).error());
      json::Parsed<ErrorResponse> decoded = read_error_response_body(body.value());
      if (!decoded)
        return make_err(ApiError(BodyDecode{std::move(body).value(), std::move(decoded).error()}));
      return make_err(ApiError(ServiceError{
          ApiResponse<ErrorResponse>{std::move(decoded).value(), reply.status, std::move(reply.headers)}}));
    }
    default:
      // The body was never read (the HTTP client was told not to want it).
      return make_err(ApiError(UnexpectedStatus{std::move(reply)}));
  }
}

}  // namespace detail

}  // namespace corvane::client
