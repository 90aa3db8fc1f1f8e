/*
 * Builds Client values: the one-argument create supplies the 15 s connect and request limits, and
 * the two-argument one builds the HTTP client, treating failure as a broken invariant.
 */
#include "client/client.h"

#include "client/texts.h"
#include "invariant.h"

namespace corvane::client {

Client Client::create(std::string base_url) {
  return create(std::move(base_url), http::ClientLimits{std::chrono::seconds(15), std::chrono::seconds(15)});
}

Client Client::create(std::string base_url, http::ClientLimits limits) {
  Result<http::HttpClient, std::string> built = http::HttpClient::build(limits);
  if (!built) invariant_failed(http_client_build_failed(built.error()));
  return Client(std::move(base_url), std::make_unique<http::HttpClient>(std::move(built).value()));
}

}  // namespace corvane::client
