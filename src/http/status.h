#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::http {

/// The reason phrase that the IANA HTTP Status Code Registry gives `code` ("Not Found" for 404), or
/// an empty view when the code has none (unassigned, or listed only as "(Unused)").
std::string_view reason_phrase(std::uint16_t code);

/// The status in its text form: the three-digit code, a space and its reason phrase, or
/// "<unknown status code>" in place of the phrase: "404 Not Found", "599 <unknown status code>".
std::string status_text(std::uint16_t code);

}  // namespace corvane::http
