/*
 * Produces the texts that describe failures: the MissingInput and client-build messages, quoted
 * debug views of strings, bodies and replies, and ApiError's two display forms. display picks a
 * prefix per kind and appends the payload's own text or view; display_alternate builds on display
 * and adds the causes of a carried HTTP failure. The quoting helpers escape every ASCII control
 * byte, so quoted data cannot break a line.
 */
#include "client/texts.h"

#include <cstdio>

#include "client/error.h"
#include "http/status.h"

namespace corvane::client {

std::string not_a_path_segment(std::string_view id) {
  std::string out = "intent_id \"";
  out.append(id).append("\" cannot form a path segment");
  return out;
}

std::string http_client_build_failed(std::string_view reason) {
  std::string out = "failed building the HTTP client: ";
  out.append(reason);
  return out;
}

namespace {

void append_hex_escape(std::string& out, unsigned code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", code);
  out += buf;
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      append_hex_escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F are encoded as C2 80..C2 9F.
      append_hex_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// Unlike debug_quote, every byte outside printable ASCII becomes \x and two lower-case hex digits,
// so bytes that are not valid UTF-8 still show exactly: 0xE9 gives \xe9.
std::string body_bytes_view(std::string_view body) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "b\"";
  // Covers b"" and one byte per input byte; each escape grows the string beyond that.
  out.reserve(body.size() + 3);
  for (unsigned char c : body) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c >= 0x20 && c <= 0x7E) {
          out += static_cast<char>(c);
        } else {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        }
    }
  }
  out += '"';
  return out;
}

std::string reply_view(const http::Reply& reply) {
  return "Response { url: " + debug_quote(reply.url) + ", status: " + std::to_string(reply.status) +
         ", headers: " + reply.headers.debug_view() + " }";
}

std::string ApiError::display() const {
  switch (kind()) {
    case ApiErrorKind::kMissingInput:
      return "Invalid Request: " + std::get<MissingInput>(payload_).text;
    case ApiErrorKind::kTransport:
      return "Communication Error: " + std::get<Transport>(payload_).error.message();
    case ApiErrorKind::kUpgradeFailed:
      return "Invalid Response Upgrade: " + std::get<UpgradeFailed>(payload_).error.message();
    // Shows the status text, the headers' debug view and the decoded ErrorResponse; error_line
    // shows the service's message instead.
    case ApiErrorKind::kServiceError: {
      const ApiResponse<ErrorResponse>& r = std::get<ServiceError>(payload_).response;
      return "Error Response: status: " + http::status_text(r.status) +
             "; headers: " + r.headers.debug_view() + "; value: " + r.value.debug_view();
    }
    case ApiErrorKind::kBodyRead:
      return "Invalid Response Body Bytes: " + std::get<BodyRead>(payload_).error.message();
    case ApiErrorKind::kBodyDecode: {
      const BodyDecode& d = std::get<BodyDecode>(payload_);
      // The whole body is quoted, however long, ahead of the JSON reader's failure.
      return "Invalid Response Payload (" + body_bytes_view(d.body) + "): " + d.error.to_string();
    }
    case ApiErrorKind::kUnexpectedStatus:
      return "Unexpected Response: " + reply_view(std::get<UnexpectedStatus>(payload_).reply);
    case ApiErrorKind::kCustomFailure:
      return "Error: " + std::get<CustomFailure>(payload_).text;
  }
  return {};  // unreachable: the switch names every kind
}

std::string ApiError::display_alternate() const {
  const http::HttpError* carried = nullptr;
  switch (kind()) {
    case ApiErrorKind::kTransport: carried = &std::get<Transport>(payload_).error; break;
    case ApiErrorKind::kUpgradeFailed: carried = &std::get<UpgradeFailed>(payload_).error; break;
    case ApiErrorKind::kBodyRead: carried = &std::get<BodyRead>(payload_).error; break;
    // The JSON reader's failure is the last link of its chain: nothing further to append.
    case ApiErrorKind::kBodyDecode:
    case ApiErrorKind::kMissingInput:
    case ApiErrorKind::kServiceError:
    case ApiErrorKind::kUnexpectedStatus:
    case ApiErrorKind::kCustomFailure: break;
  }
  std::string out = display();
  if (carried) {
    // Only Transport, UpgradeFailed and BodyRead set carried; with display text "Communication
    // Error: X" and causes A, B the result is "Communication Error: X: A: B".
    for (const std::string& cause : carried->causes) out.append(": ").append(cause);
  }
  return out;
}

}  // namespace corvane::client
