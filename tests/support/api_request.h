// The shape of the client's API requests, for tests of the HTTP layer on its own: the headers
// every operation sends and the statuses whose body it reads.
#pragma once

#include <cstdint>

#include "http/header_map.h"

namespace corvane::testing {

inline bool api_statuses(std::uint16_t status) { return status == 200 || status == 404 || status == 500; }

inline http::HeaderMap api_headers() {
  http::HeaderMap headers;
  headers.append("accept", "application/json");
  headers.append("api-version", "0.1.0");
  return headers;
}

}  // namespace corvane::testing
