// The HTTP client: one GET at a time over a libcurl easy handle, following redirects itself, with
// every failure turned into an HttpError whose texts are ours.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/error.h"
#include "http/header_map.h"
#include "result.h"

namespace corvane::http {

/// The two time limits. Production uses the defaults; tests shorten them.
struct ClientLimits {
  /// For establishing one connection: name lookup, TCP connect, TLS handshake.
  std::chrono::milliseconds connect{15000};
  /// From the start of a request, across all its redirects, until the whole body has been read.
  std::chrono::milliseconds total{15000};
};

/// The final reply of a request: the first reply that was not a redirect we followed.
struct Reply {
  std::uint16_t status = 0;
  /// The URL that gave this reply, serialised by the URL parser, without user info.
  std::string url;
  /// The reply head's headers: names in lower case, arrival order, repeats kept.
  HeaderMap headers;
  /// Absent when the caller did not want the body of this status: then it was never read and the
  /// connection was dropped after the head. Otherwise the whole body, or the failure
  /// (category kBody, no URL) that ended reading it.
  std::optional<Result<std::string, HttpError>> body;
};

/// Tells, from the final status, whether the caller wants that reply's body.
using BodyWanted = std::function<bool(std::uint16_t status)>;

/// Owns one libcurl easy handle (and its connection cache): one request at a time, from one
/// thread at a time. Movable, not copyable.
class HttpClient {
 public:
  /// Builds the client: the easy handle with its fixed settings, the proxy settings read once from
  /// the environment (ALL_PROXY, HTTP_PROXY, HTTPS_PROXY, NO_PROXY; the upper-case name first, the
  /// lower-case one only when it is unset; HTTP_PROXY ignored when REQUEST_METHOD is set) and the
  /// trusted certificates from SSL_CERT_FILE / SSL_CERT_DIR when set. On failure returns a text
  /// describing what could not be set up.
  static Result<HttpClient, std::string> build(ClientLimits limits = {});

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  /// Sends one GET for `url` with `headers` (the request's own, in wire order) and follows
  /// 301/302/303/307/308 replies that carry a Location, at most 10 in a row.
  ///
  /// On the wire: "authorization: Basic ..." first when the URL carries user info (the user info
  /// itself is never sent nor shown), then `headers`, then "host" last; nothing else.
  ///
  /// Failures (HttpError):
  /// - kBuilder, no URL: `url` does not parse.
  /// - kBuilder with URL: it parses without a host; or a scheme other than http/https (cause
  ///   "URL scheme is not allowed"), checked again before every redirect hop.
  /// - kRequest with URL: no final reply head arrived (connect, TLS, closed, reset, a time limit;
  ///   a time limit gives the cause "operation timed out").
  /// - kRedirect with URL: the 11th redirect reply in a row (cause "too many redirects").
  /// A failure while reading a wanted body is not an error of the call: see Reply::body.
  Result<Reply, HttpError> get(std::string_view url, const HeaderMap& headers,
                               const BodyWanted& want_body);

 private:
  struct Impl;
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// Standard base64 with padding.
std::string base64_encode(std::string_view bytes);

}  // namespace corvane::http
