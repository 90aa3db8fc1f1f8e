// A decoded reply.
#pragma once

#include <cstdint>

#include "http/header_map.h"

namespace corvane::client {

template <class T>
struct ApiResponse {
  /// The reply body, decoded.
  T value;
  /// The status of the final reply: 200 for a success, 404 or 500 inside a ServiceError.
  std::uint16_t status = 0;
  /// A copy of the final reply head's headers, taken before the body was read, sensitive marks
  /// included.
  http::HeaderMap headers;
};

}  // namespace corvane::client
