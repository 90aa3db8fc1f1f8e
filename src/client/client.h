// The client of the Verifier API: the service's base URL and the one HTTP client that every
// request of the run goes through.
#pragma once

#include <memory>
#include <string>

#include "http/client.h"

namespace corvane::client {

class Client {
 public:
  /// Keeps `base_url` exactly as given (nothing is parsed, trimmed or validated here; a bad URL
  /// fails when a request is sent) and builds the HTTP client with a 15 s connect limit and a
  /// 15 s whole-request limit. If the HTTP client cannot be built, that is a broken invariant:
  /// throws InvariantError "failed building the HTTP client: <reason>".
  static Client create(std::string base_url);
  /// The same with other limits, for tests that must not wait 15 s.
  static Client create(std::string base_url, http::ClientLimits limits);

  Client(Client&&) noexcept = default;
  Client& operator=(Client&&) noexcept = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& base_url() const { return base_url_; }
  /// The HTTP client. Sending through it does not change the Client; it keeps its connections.
  http::HttpClient& http() const { return *http_; }

 private:
  Client(std::string base_url, std::unique_ptr<http::HttpClient> http)
      : base_url_(std::move(base_url)), http_(std::move(http)) {}

  std::string base_url_;
  std::unique_ptr<http::HttpClient> http_;
};

}  // namespace corvane::client
