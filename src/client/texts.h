// Every text of the API client that reaches a user: the builders' input failures, the HTTP
// client build failure, the ApiError display texts (ApiError::display is defined in texts.cpp)
// and the debug views they quote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "http/client.h"

namespace corvane::client {

/// A builder whose intent id was never set.
inline constexpr std::string_view kIntentIdNotInitialized = "intent_id was not initialized";

/// An id that would be read as the "." or ".." path segment (`id` is one of those two):
/// intent_id "." cannot form a path segment.
std::string not_a_path_segment(std::string_view id);

/// The broken-invariant text when the HTTP client cannot be built:
/// "failed building the HTTP client: <reason>".
std::string http_client_build_failed(std::string_view reason);

/// A text in double quotes for a debug view. Escaped by a backslash: the backslash, the double
/// quote, and control characters: \n \r \t \0, every other C0 control, DEL and the C1 controls
/// (U+0080..U+009F) as \u{hex} in lower case without leading zeros. Everything else, other
/// non-ASCII included, stands unchanged. `text` is UTF-8; a byte that does not start a C1
/// control is never taken apart.
std::string debug_quote(std::string_view text);

/// Body bytes: b"..." with \n \r \t \0, \" and \\, bytes 0x20..0x7E as they are and every other
/// byte as \x and two lower-case hex digits. The whole body, however long.
std::string body_bytes_view(std::string_view body);

/// A reply: Response { url: "<url>", status: 503, headers: {...} }.
std::string reply_view(const http::Reply& reply);

}  // namespace corvane::client
