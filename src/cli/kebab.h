#pragma once

#include <string>
#include <string_view>

namespace corvane::cli {

/// `text` as lower-case words joined by single hyphens: "VERIFIER_URL" gives "verifier-url",
/// "XMLParser" "xml-parser", "abc123def" "abc123-def". ASCII letters and digits are kept (letters
/// lowered); every other character, non-ASCII ones included, separates words and is dropped. A new
/// word starts at a lower-to-upper or digit-to-letter step, after separators, and before the last
/// capital of a capital run that a lower-case letter follows. Never starts or ends with "-".
std::string to_kebab_case(std::string_view text);

}  // namespace corvane::cli
