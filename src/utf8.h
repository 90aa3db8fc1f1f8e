// UTF-8 checks for text that arrives as raw bytes: command-line words, environment values,
// header values, JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

/// True when `bytes` is well-formed UTF-8: shortest forms only, no surrogates, nothing above
/// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with each maximal ill-formed subsequence replaced by U+FFFD, for showing raw bytes in
/// a text. Well-formed input comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

}  // namespace corvane
