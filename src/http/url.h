// A URL record and its parser, by the WHATWG URL Standard: the request URLs we send, the URLs we
// show in failure texts (always this parser's serialisation) and redirect targets resolved
// against the URL that was requested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::http {

/// A parsed URL record. Every component holds its serialised (percent-encoded, ASCII) form.
struct Url {
  std::string scheme;    ///< lower case, without the ":"
  std::string username;  ///< percent-encoded; empty when absent
  std::string password;  ///< percent-encoded; empty when absent
  /// The serialised host: a domain in ASCII, IPv4 as dotted decimal, IPv6 in brackets, an opaque
  /// host, or the empty host. Absent for URLs without a host ("mailto:x", "localhost:8080/x").
  std::optional<std::string> host;
  /// The port, absent when none was given or when it is the scheme's default port.
  std::optional<std::uint16_t> port;
  /// True when the path is opaque (non-special scheme without "//"): then `path` has exactly one
  /// element, the opaque path text.
  bool opaque_path = false;
  std::vector<std::string> path;  ///< path segments, percent-encoded
  std::optional<std::string> query;     ///< without the "?"
  std::optional<std::string> fragment;  ///< without the "#"

  /// http, https, ws, wss, ftp or file.
  bool is_special() const;
  /// The port, or the scheme's default port when absent; absent when neither exists.
  std::optional<std::uint16_t> port_or_default() const;
  /// True when the URL carries a user name or a password.
  bool has_credentials() const { return !username.empty() || !password.empty(); }

  /// The URL serialiser: the href text, with or without the fragment.
  std::string href(bool exclude_fragment = false) const;
  /// The path serialiser: "/a/b", or the opaque path text.
  std::string path_text() const;
  /// The origin-form request target: the path and, when present, "?" and the query.
  std::string request_target() const;
};

/// The basic URL parser: parses `input` (optionally against `base`, as a redirect's Location is
/// resolved against the URL requested). Returns nothing on failure. `input` is UTF-8; each
/// maximal invalid byte sequence reads as one U+FFFD (so it is percent-encoded as "%EF%BF%BD"
/// where it may appear, and refused in a domain). Bytes are never passed on raw.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

/// Percent-decodes `text` (a user name or password as the URL holds it) into raw bytes.
std::string percent_decode(std::string_view text);

}  // namespace corvane::http
