#include "cli/kebab.h"

#include <cstddef>

namespace corvane::cli {
namespace {

enum class Kind { None, Upper, Lower, Digit, Separator };

Kind kind_of(char c) {
  if (c >= 'A' && c <= 'Z') return Kind::Upper;
  if (c >= 'a' && c <= 'z') return Kind::Lower;
  if (c >= '0' && c <= '9') return Kind::Digit;
  // Bytes of a multi-byte UTF-8 character all count as separators; a run of them is one break,
  // as the character itself would be.
  return Kind::Separator;
}

}  // namespace

std::string to_kebab_case(std::string_view text) {
  std::string out;
  Kind prev = Kind::None;
  std::size_t upper_run = 0;  // capitals written in a row just before this character
  for (const char c : text) {
    const Kind kind = kind_of(c);
    const bool after_separator = prev == Kind::Separator && !out.empty();
    switch (kind) {
      case Kind::Upper:
        if (prev == Kind::Lower || prev == Kind::Digit || after_separator) out += '-';
        out += static_cast<char>(c - 'A' + 'a');
        ++upper_run;
        break;
      case Kind::Lower:
        if (prev == Kind::Digit || after_separator) {
          out += '-';
        } else if (upper_run >= 2) {
          // "XMLParser": the capital before this letter starts the next word.
          out.insert(out.size() - 1, 1, '-');
        }
        out += c;
        upper_run = 0;
        break;
      case Kind::Digit:
        if (after_separator) out += '-';
        out += c;
        upper_run = 0;
        break;
      case Kind::Separator:
      case Kind::None:
        upper_run = 0;
        break;
    }
    prev = kind;
  }
  return out;
}

}  // namespace corvane::cli
