/*
 * Turns found values into the short texts of type and value failures. quote_debug prints a string
 * with each character that would be invisible or misleading in a message escaped, as chosen by
 * needs_unicode_escape. describe maps each Value alternative to its text, numbers going through
 * Number so that integers and floats read apart.
 */
#include "json/describe.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

#include "json/number.h"

namespace corvane::json {
namespace {

// Decided by Unicode general category through ICU, and the plain space is the one separator kept
// as it is. Grapheme extenders such as combining marks are escaped because, printed raw, they
// would merge with the character before them, for example the opening quote.
bool needs_unicode_escape(UChar32 c) {
  if (c == ' ') return false;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:          // Cc
    case U_FORMAT_CHAR:           // Cf
    case U_SURROGATE:             // Cs
    case U_PRIVATE_USE_CHAR:      // Co
    case U_UNASSIGNED:            // Cn
    case U_LINE_SEPARATOR:        // Zl
    case U_PARAGRAPH_SEPARATOR:   // Zp
    case U_SPACE_SEPARATOR:       // Zs
      return true;
    default:
      return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

}  // namespace

std::string quote_debug(std::string_view s) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  int32_t len = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < len) {
    int32_t start = i;
    UChar32 c;
    // Advances i past one code point, or past an invalid sequence with c set negative; start keeps
    // where it began so that the original bytes can be copied unchanged.
    U8_NEXT(bytes, i, len, c);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (c < 0 || needs_unicode_escape(c)) {
      // c < 0 cannot happen for text that passed the reader's UTF-8 check; show the byte then.
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", c < 0 ? static_cast<unsigned>(bytes[start]) : static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  out += '"';
  return out;
}

std::string describe(const Number& n) {
  if (n.kind == Number::Kind::Float) return "floating point `" + format_float(n.d) + "`";
  return "integer `" + format_number(n) + "`";
}

std::string describe_string(std::string_view utf8) { return "string " + quote_debug(utf8); }

std::string describe(const Value& v) {
  struct Visitor {
    std::string operator()(std::nullptr_t) const { return "null"; }
    std::string operator()(bool b) const { return b ? "boolean `true`" : "boolean `false`"; }
    std::string operator()(std::uint64_t u) const { return describe(Number::of_unsigned(u)); }
    std::string operator()(std::int64_t i) const { return describe(Number::of_negative(i)); }
    std::string operator()(double d) const { return describe(Number::of_float(d)); }
    std::string operator()(const std::string& s) const { return describe_string(s); }
    // Arrays and objects are named by kind only, and their contents are never shown.
    std::string operator()(const Array&) const { return "sequence"; }
    std::string operator()(const Object&) const { return "map"; }
  };
  return std::visit(Visitor{}, v.storage());
}

}  // namespace corvane::json
