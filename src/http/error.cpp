/*
 * Maps each error category to its fixed text and builds an error's one-line message from that text
 * and the URL when one is carried.
 */
#include "http/error.h"

namespace corvane::http {

const char* category_text(ErrorCategory category) {
  switch (category) {
    case ErrorCategory::kBuilder:
      return "builder error";
    case ErrorCategory::kRequest:
      return "error sending request";
    case ErrorCategory::kRedirect:
      return "error following redirect";
    case ErrorCategory::kBody:
      return "request or response body error";
    case ErrorCategory::kDecode:
      return "error decoding response body";
    case ErrorCategory::kUpgrade:
      return "error upgrading connection";
    case ErrorCategory::kStatusClient:
      return "HTTP status client error";
    case ErrorCategory::kStatusServer:
      return "HTTP status server error";
  }
  return "unknown error";  // unreachable: the switch names every category
}

std::string HttpError::message() const {
  std::string out = category_text(category);
  if (url) out += " for url (" + *url + ")";
  return out;
}

}  // namespace corvane::http
