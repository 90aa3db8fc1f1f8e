// UTF-8 checks for command-line words and environment values, which arrive as raw bytes.
#pragma once

#include <string>
#include <string_view>

namespace corvane::command {

/// True when `bytes` is well-formed UTF-8: shortest forms only, no surrogates, nothing above
/// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with each maximal ill-formed subsequence replaced by U+FFFD, for showing raw bytes in
/// a text. Well-formed input comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

}  // namespace corvane::command
