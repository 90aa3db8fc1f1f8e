// A failure of the HTTP layer: what went wrong (its category), the URL when one is known and the
// chain of underlying causes, outermost first.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::http {

enum class ErrorCategory {
  kBuilder,   ///< the request could not be built: bad URL, refused scheme
  kRequest,   ///< sending the request or waiting for the final reply head failed
  kRedirect,  ///< following redirects failed (too many in a row)
  kBody,      ///< reading the final reply's body failed
  kDecode,        ///< never produced
  kUpgrade,       ///< never produced
  kStatusClient,  ///< never produced
  kStatusServer,  ///< never produced
};

/// The category's own text, e.g. "builder error".
const char* category_text(ErrorCategory category);

struct HttpError {
  ErrorCategory category = ErrorCategory::kRequest;
  /// The URL as the URL parser serialises it, never with user info; absent when none is known.
  std::optional<std::string> url;
  /// Underlying causes, outermost first; each a short text of its own.
  std::vector<std::string> causes;

  /// The category text, then " for url (URL)" when a URL is carried.
  std::string message() const;
};

}  // namespace corvane::http
