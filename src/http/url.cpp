// The basic URL parser as a state machine over code points, with the host parsers (domain, IPv4,
// IPv6, opaque) and the serialisers. Only the parser's own entry point exists here: there are no
// setters, so no "state override" paths.
//
// Input decoding: the input is taken as UTF-8 bytes and decoded the way the Encoding Standard's
// UTF-8 decoder does (no BOM handling): every maximal invalid subsequence becomes one U+FFFD, so a
// stray byte 0xFF ends up in a path as "%EF%BF%BD" rather than being passed on raw or refused.
#include "http/url.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

namespace corvane::http {
namespace {

// Sentinel that the at helpers return for any position outside the input. It lies above 0x10FFFF,
// the largest value decode_utf8 can produce, so it never equals a decoded code point.
constexpr char32_t kEof = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;

// ---------------------------------------------------------------------------------------------
// Code points and UTF-8

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // cp collects the payload bits, needed and seen count the continuation bytes, and lower and
  // upper bound the next continuation byte, normally 0x80..0xBF.
  char32_t cp = 0;
  int needed = 0;
  int seen = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (b <= 0x7F) {
        out.push_back(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // E0 and ED narrow the first continuation byte. E0 needs A0..BF, which refuses overlong
        // three-byte forms, and ED needs 80..9F, which refuses the surrogates D800..DFFF.
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        // F0 needs 90..BF, which refuses overlong four-byte forms, and F4 needs 80..8F, so nothing
        // above U+10FFFF is decoded.
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x07;
      } else {
        // Bare continuation bytes, C0, C1 and F5..FF can never start a sequence, so each one
        // becomes its own U+FFFD.
        out.push_back(kReplacement);
      }
      continue;
    }
    if (b < lower || b > upper) {
      // The sequence so far is one error; the byte that broke it starts afresh.
      cp = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out.push_back(kReplacement);
      // Stepping back makes the loop's ++i reread the offending byte as a possible lead. Example:
      // E0 41 gives U+FFFD then 'A', not one replacement for both bytes. i is at least 1 here
      // because a lead byte came before.
      --i;
      continue;
    }
    // The narrowed range applies only to the first continuation byte; later ones accept the full
    // 80..BF.
    lower = 0x80;
    upper = 0xBF;
    // Example: C3 A9 starts cp at 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      out.push_back(cp);
      cp = 0;
      needed = seen = 0;
    }
  }
  // A sequence cut off by the end of the input counts as one error.
  if (needed != 0) out.push_back(kReplacement);
  return out;
}

// Chooses the one- to four-byte UTF-8 form by magnitude: U+00E9 gives C3 A9, and U+20AC gives E2
// 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 0x20 : c; }
// Expects a hex digit. Letters are lower-cased first, so 'B' and 'b' both give 11; any other input
// gives a meaningless number.
int hex_value(char32_t c) {
  if (is_ascii_digit(c)) return static_cast<int>(c - '0');
  return static_cast<int>(ascii_lower(c) - 'a') + 10;
}

// ---------------------------------------------------------------------------------------------
// Percent-encoding. Each set is the one before it plus a few ASCII characters; every byte of a
// non-ASCII code point's UTF-8 form is encoded by all of them.

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo, Component };

// Controls, DEL and bytes 0x80 and above are encoded by every set, and those bytes include every
// byte of a non-ASCII UTF-8 form. The switch decides only printable ASCII. '%' is in Component
// alone, so existing escapes pass through the other sets.
bool in_encode_set(unsigned char b, EncodeSet set) {
  if (b < 0x20 || b > 0x7E) return true;
  auto any_of = [b](std::string_view chars) {
    return chars.find(static_cast<char>(b)) != std::string_view::npos;
  };
  switch (set) {
    case EncodeSet::C0Control: return false;
    case EncodeSet::Fragment: return any_of(" \"<>`");
    case EncodeSet::Query: return any_of(" \"#<>");
    // The apostrophe sets special-scheme queries apart: "a'b" stays as written in a non-special
    // query but becomes "a%27b" under http.
    case EncodeSet::SpecialQuery: return any_of(" \"#<>'");
    case EncodeSet::Path: return any_of(" \"#<>?^`{}");
    case EncodeSet::Userinfo: return any_of(" \"#<>?^`{}/:;=@[\\]|");
    case EncodeSet::Component: return any_of(" \"#<>?^`{}/:;=@[\\]|$%&+,");
  }
  // Reached only for a value outside the enumeration.
  return true;
}

// Works per UTF-8 byte with upper-case hex, not per code point. U+00E9 under Path gives "%C3%A9",
// a space gives "%20", and 'a' is copied.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, c);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (in_encode_set(b, set)) {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
}

// A '%' counts only when two hex digits follow within the text. "%zz", a final "%4" and a bare '%'
// are copied unchanged. The result is raw bytes and need not be valid UTF-8.
std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        is_ascii_hex_digit(static_cast<unsigned char>(text[i + 1])) &&
        is_ascii_hex_digit(static_cast<unsigned char>(text[i + 2]))) {
      // Example: "%4a" gives 4 * 16 + 10 = 0x4A.
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(text[i + 2]))));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Schemes

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  // file is special but gets no default port.
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// ---------------------------------------------------------------------------------------------
// Hosts

bool is_forbidden_host_code_point(char32_t c) {
  // The explicit length 17 keeps the leading NUL, where a view built from the literal alone would
  // stop. The c < 0x80 test comes before the narrowing cast, so a code point such as U+0123 is not
  // mistaken for '#' by its low byte.
  static constexpr std::string_view kForbidden("\0\t\n\r #/:<>?@[\\]^|", 17);
  return c < 0x80 && kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// Domains also refuse every C0 control, '%' and DEL. A '%' can survive percent-decoding, as
// "%2525" decodes to "%25", and is then refused here.
bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// IPv6 text between the brackets to the compressed serialisation (without brackets).
std::optional<std::string> parse_ipv6(std::u32string_view input) {
  // address holds the eight 16-bit pieces, and piece_index is the next piece to fill. compress is
  // the piece index where "::" stood, or -1 when there is none.
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t pointer = 0;
  auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : kEof; };

  // A leading colon is valid only as the start of "::". It fills no piece but marks compression at
  // index 1. For "::1", the 1 is written to piece 1 and the later shift moves it to piece 7.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != kEof) {
    // A ninth piece is refused.
    if (piece_index == 8) return std::nullopt;
    // A colon at the start of a piece follows the separator colon just consumed, so it is the
    // second half of "::". A second "::" is refused.
    if (at(pointer) == ':') {
      if (compress != -1) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // At most four hex digits form a piece; a fifth digit is then neither ':' nor the end, so it
    // is refused below.
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(at(pointer)));
      ++pointer;
      ++length;
    }
    // A dot means the digits just read begin a dotted IPv4 tail, so the pointer rewinds to reread
    // them as decimal. The tail needs two free pieces, which allows index 6 at most.
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      pointer -= static_cast<std::size_t>(length);
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != kEof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          const int number = static_cast<int>(at(pointer) - '0');
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    // A single colon separates pieces but may not end the text, so "1:2:" is refused.
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == kEof) return std::nullopt;
    } else if (at(pointer) != kEof) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // The pieces written after "::" move to the end, and zeros take their place. Example "1::2": the
  // loop leaves pieces 1,2,0,... with piece_index 2 and compress 1. One swap puts the 2 into piece
  // 7, giving 1,0,0,0,0,0,0,2.
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }

  // Serialise: the first longest run of two or more zero pieces becomes "::".
  int best_start = -1;
  // best_length starts at 1, so a lone zero piece is never compressed. The strict comparison below
  // keeps the first of several equally long runs.
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // ignore0 skips the remaining zeros of the compressed run. Example: for pieces 1,0,0,0,2,0,0,3
  // the run at index 1 wins, and the output is "1::2:0:0:3". A run starting at index 0 writes the
  // whole "::" itself.
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    // Digits are printed without leading zeros; the shift == 0 case keeps a zero piece as "0".
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (v >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  return out;
}

// One dotted part of an IPv4 address: decimal, octal ("0" prefix) or hex ("0x" prefix). Values
// beyond 2^32 are clamped: they are refused later anyway, and clamping keeps the arithmetic safe.
std::optional<std::uint64_t> parse_ipv4_number(std::u32string_view input) {
  // An empty part, as in "1..2", is refused.
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // A bare "0x" leaves no digits and yields 0. A lone "0" is decimal, because the octal prefix
  // needs a second character. Example: "0x7F" is 127, "010" is 8, and "08" is refused.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char32_t c : input) {
    unsigned digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    // With the clamp, the running value never exceeds 2^40 * 16 + 15, well within 64 bits.
    value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 40);
  }
  return value;
}

// Always returns at least one part: "" gives one empty part, and "a..b" gives "a", "" and "b".
std::vector<std::u32string_view> split_on_dots(std::u32string_view text) {
  std::vector<std::u32string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find(U'.', start);
    if (dot == std::u32string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Decides whether a host must be read as IPv4. One trailing dot is ignored, but an empty text is
// not a number. The last label then counts when it is all ASCII digits or parses as an IPv4
// number. "example.com" does not count; "foo.0x10" and "1.2.3.4." do.
bool ends_in_a_number(std::u32string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::u32string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::u32string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  // Every part except the last must be a single byte. The last part fills all remaining bytes, so
  // it must be below 2^(8 * (5 - count)). One part may use 32 bits, and three parts leave 16 bits
  // for the last.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((ipv4 >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

// Non-special hosts stay close to how they were written. Any forbidden host code point refuses the
// host, and only controls, DEL and non-ASCII are percent-encoded, so '%' and upper case survive.
std::optional<std::string> parse_opaque_host(std::u32string_view input) {
  for (char32_t c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
  }
  std::string out;
  for (char32_t c : input) append_percent_encoded(out, c, EncodeSet::C0Control);
  return out;
}

// UTS #46 processing through ICU with CheckBidi and CheckJoiners on, nontransitional, and
// UseSTD3ASCIIRules off. ICU always checks hyphen placement and DNS lengths; those findings are
// dropped here because URLs accept such names ("-x", "aa--", long labels, empty labels).
std::optional<std::string> uts46_to_ascii(const std::string& domain) {
  struct Closer {
    void operator()(UIDNA* p) const { uidna_close(p); }
  };
  // Opened on first use and shared by every later call. If ICU cannot open it, the pointer stays
  // null and every call returns nullopt.
  static const std::unique_ptr<UIDNA, Closer> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* p = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE,
                               &status);
    return std::unique_ptr<UIDNA, Closer>(U_SUCCESS(status) ? p : nullptr);
  }();
  if (!idna) return std::nullopt;
  // The cap keeps domain.size() and the first buffer size, at most (2^27 - 1) * 4 + 64, within
  // int32_t for the ICU call.
  if (domain.size() > 0x7FFFFFF) return std::nullopt;

  constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                     UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                     UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    // On overflow, ICU reports the length it needs. The buffer is resized once to that length plus
    // one and the call repeats; a second overflow ends the loop with nullopt.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    // Any reported error outside kIgnored, such as a bidi or joiner finding, refuses the domain.
    if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

// Domain to ASCII. An all-ASCII domain is only lower-cased: it is not run through IDNA, so
// Punycode labels are taken as written ("xn--a" stays). Anything else goes through UTS #46.
std::optional<std::string> domain_to_ascii(std::u32string_view domain) {
  std::string result;
  const bool ascii = std::all_of(domain.begin(), domain.end(), [](char32_t c) { return c < 0x80; });
  if (ascii) {
    for (char32_t c : domain) result.push_back(static_cast<char>(ascii_lower(c)));
  } else {
    auto mapped = uts46_to_ascii(encode_utf8(domain));
    if (!mapped) return std::nullopt;
    result = std::move(*mapped);
  }
  // An empty result is refused, and so is any forbidden domain code point left after mapping.
  if (result.empty()) return std::nullopt;
  for (unsigned char c : result) {
    if (is_forbidden_domain_code_point(c)) return std::nullopt;
  }
  return result;
}

// The host parser; returns the serialised host.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque) {
  // A bracketed host is IPv6 whatever the scheme; "[" alone and "[]" are both refused.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return std::nullopt;
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return std::nullopt;
    return "[" + *v6 + "]";
  }
  if (is_opaque) return parse_opaque_host(input);
  // The host is percent-decoded as bytes and then decoded back to code points. "EXAMPLE%2Ecom"
  // becomes "EXAMPLE.com" and then "example.com". Decoded bytes that are not valid UTF-8 become
  // U+FFFD.
  const std::u32string domain = decode_utf8(percent_decode_bytes(encode_utf8(input)));
  auto ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return std::nullopt;
  const std::u32string ascii32(ascii_domain->begin(), ascii_domain->end());
  if (ends_in_a_number(ascii32)) return parse_ipv4(ascii32);
  return ascii_domain;
}

// ---------------------------------------------------------------------------------------------
// Path helpers

bool is_windows_drive_letter(std::u32string_view s) {
  // "C:" and "c|" both match; only the colon form counts as normalised.
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}
// The letter must be followed by the end or a delimiter: "C:/x" and "C:" match, but "C:x" does
// not.
bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char32_t c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
// Dots may be percent-encoded in either case, so "%2E", ".%2e" and "%2E%2e" all match. The text
// checked is the already-encoded segment, where a literal '.' is never encoded.
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

// Covers NUL through space, the characters trimmed from both ends of the input.
bool is_c0_or_space(char32_t c) { return c <= 0x20; }

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Url

bool Url::is_special() const { return is_special_scheme(scheme); }

std::optional<std::uint16_t> Url::port_or_default() const {
  if (port) return port;
  return default_port(scheme);
}

// An opaque path is its single string. Otherwise each segment gets a leading '/': segments a and b
// give "/a/b", one empty segment gives "/", and no segments give an empty string.
std::string Url::path_text() const {
  if (opaque_path) return path.empty() ? std::string() : path.front();
  std::string out;
  for (const auto& segment : path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

// The fragment is never included; a present but empty query still yields a trailing '?'.
std::string Url::request_target() const {
  std::string out = path_text();
  if (query) {
    out.push_back('?');
    out += *query;
  }
  return out;
}

std::string Url::href(bool exclude_fragment) const {
  std::string out = scheme;
  out.push_back(':');
  if (host) {
    out += "//";
    if (has_credentials()) {
      out += username;
      // An empty password is left out together with its colon.
      if (!password.empty()) {
        out.push_back(':');
        out += password;
      }
      out.push_back('@');
    }
    out += *host;
    if (port) {
      out.push_back(':');
      out += std::to_string(*port);
    }
  }
  // "/." keeps a path that starts with an empty segment from reading as an authority.
  if (!host && !opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
  out += path_text();
  if (query) {
    out.push_back('?');
    out += *query;
  }
  if (!exclude_fragment && fragment) {
    out.push_back('#');
    out += *fragment;
  }
  return out;
}

std::string percent_decode(std::string_view text) { return percent_decode_bytes(text); }

// ---------------------------------------------------------------------------------------------
// The state machine

std::optional<Url> parse_url(std::string_view raw_input, const Url* base) {
  std::u32string input = decode_utf8(raw_input);
  {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && is_c0_or_space(input[begin])) ++begin;
    while (end > begin && is_c0_or_space(input[end - 1])) --end;
    std::u32string cleaned;
    cleaned.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
      const char32_t c = input[i];
      if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
    }
    input = std::move(cleaned);
  }

  Url url;
  State state = State::SchemeStart;
  std::u32string buffer;
  std::string path_buffer;  // the current path segment, already percent-encoded
  // at_sign_seen marks an '@' already read in the authority. inside_brackets keeps a ':' inside an
  // IPv6 literal from ending the host. password_token_seen marks the colon that splits username
  // from password.
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;

  const std::size_t n = input.size();
  // The pointer may step back to -1 ("start over"), so it is signed.
  std::ptrdiff_t pointer = 0;
  auto at = [&](std::ptrdiff_t i) -> char32_t {
    return i >= 0 && static_cast<std::size_t>(i) < n ? input[static_cast<std::size_t>(i)] : kEof;
  };
  auto remaining_starts_with = [&](char32_t c) { return at(pointer + 1) == c; };
  // The unconsumed input from the current code point on, used for the drive-letter tests.
  auto rest_from_pointer = [&]() -> std::u32string_view {
    const auto p = static_cast<std::size_t>(std::max<std::ptrdiff_t>(pointer, 0));
    return std::u32string_view(input).substr(std::min(p, n));
  };
  auto special = [&] { return is_special_scheme(url.scheme); };

  // Each pass handles the code point at pointer in the current state. A state that decrements
  // pointer hands the same code point to its successor, since the loop increment cancels the step.
  for (;; ++pointer) {
    const char32_t c = at(pointer);
    switch (state) {
      case State::SchemeStart:
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --pointer;
        }
        break;

      case State::Scheme:
        if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ascii_lower(c));
        } else if (c == ':') {
          url.scheme = encode_utf8(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (special() && base && base->scheme == url.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining_starts_with('/')) {
            state = State::PathOrAuthority;
            ++pointer;
          } else {
            // Anything else gives an opaque path built in one string: "mailto:x" gets the path
            // "x".
            url.opaque_path = true;
            url.path.assign(1, std::string());
            state = State::OpaquePath;
          }
        } else {
          // A character invalid in a scheme means there was no scheme. "ab/cd" is reparsed from
          // the start as a relative reference, since pointer -1 becomes 0 after the increment.
          buffer.clear();
          state = State::NoScheme;
          pointer = -1;
        }
        break;

      case State::NoScheme:
        // Without a base there is nothing to resolve against. Against an opaque-path base only a
        // fragment may follow, so "#x" on "mailto:a" gives "mailto:a#x".
        if (!base || (base->opaque_path && c != '#')) return std::nullopt;
        if (base->opaque_path && c == '#') {
          url.scheme = base->scheme;
          url.path = base->path;
          url.opaque_path = true;
          url.query = base->query;
          url.fragment = std::string();
          state = State::Fragment;
        } else if (base->scheme != "file") {
          state = State::Relative;
          --pointer;
        } else {
          state = State::File;
          --pointer;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        // Two slashes start a new authority; anything else is reread as relative to the base.
        if (c == '/' && remaining_starts_with('/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = State::Relative;
          --pointer;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --pointer;
        }
        break;

      case State::Relative:
        url.scheme = base->scheme;
        // Relative is reached only with a base, because both states that lead here require one. A
        // slash, or a backslash for special schemes, leads on to an authority or an absolute path.
        if (c == '/' || (special() && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          // '?' replaces the base query, and '#' keeps it and starts a fragment. The end of the
          // input leaves the base as it is, minus its fragment.
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          } else if (c != kEof) {
            url.query.reset();
            shorten_path(url);
            state = State::Path;
            --pointer;
          }
        }
        break;

      case State::RelativeSlash:
        // Special schemes accept either slash kind as the second slash; a non-special URL needs
        // '/'.
        if (special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::Path;
          --pointer;
        }
        break;

      case State::SpecialAuthoritySlashes:
        // Two slashes are skipped together. Otherwise the character is reread, so a missing slash
        // is tolerated.
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining_starts_with('/')) {
          ++pointer;
        } else {
          --pointer;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        // Any run of slashes and backslashes is skipped before the authority starts.
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --pointer;
        }
        break;

      case State::Authority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, U"%40");
          at_sign_seen = true;
          for (char32_t cp : buffer) {
            // Only the first ':' splits username from password; later ones are encoded into the
            // password as "%3A".
            if (cp == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_percent_encoded(password_token_seen ? url.password : url.username, cp,
                                   EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // The pointer steps back over the collected text and the terminator, so after the
          // increment Host rereads the host from its first character. Without an '@', that is the
          // whole authority.
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(c);
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !special());
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --pointer;
          if (special() && buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !special());
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(c);
        }
        break;

      case State::Port:
        if (is_ascii_digit(c)) {
          buffer.push_back(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            // Any number of leading zeros is allowed, so the digits are summed with an early stop
            // rather than judged by their count.
            std::uint32_t port = 0;
            for (char32_t d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return std::nullopt;
            }
            if (default_port(url.scheme) == port) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --pointer;
        } else {
          return std::nullopt;
        }
        break;

      case State::File:
        url.scheme = "file";
        // A file URL always has a host, empty unless a later state sets one.
        url.host = std::string();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          } else if (c != kEof) {
            url.query.reset();
            if (!starts_with_windows_drive_letter(rest_from_pointer())) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::Path;
            --pointer;
          }
        } else {
          // Without a file base, the path is read directly and the host stays empty.
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base->path.empty() &&
                is_normalized_windows_drive_letter(base->path[0])) {
              url.path.push_back(base->path[0]);
            }
          }
          state = State::Path;
          --pointer;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            // The drive letter was read as a host; it becomes the first path segment instead.
            path_buffer = encode_utf8(buffer);
            buffer.clear();
            state = State::Path;
          } else if (buffer.empty()) {
            url.host = std::string();
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, !special());
            if (!host) return std::nullopt;
            if (*host == "localhost") host->clear();
            url.host = std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(c);
        }
        break;

      case State::PathStart:
        if (special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          url.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --pointer;
        }
        break;

      case State::Path: {
        const bool slash = c == '/' || (special() && c == '\\');
        if (c == kEof || slash || c == '?' || c == '#') {
          // ".." drops the last segment, and "." drops itself. When either ends the path instead
          // of being followed by a slash, an empty segment keeps the trailing slash. "/a/b/.."
          // gives "/a/", and "/a/./b" gives "/a/b".
          if (is_double_dot(path_buffer)) {
            shorten_path(url);
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(path_buffer)) {
            if (!slash) url.path.emplace_back();
          } else {
            // Only the first segment of a file URL is normalised, turning "C|" into "C:".
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(path_buffer)) {
              path_buffer[1] = ':';
            }
            // Empty segments are kept, so "/a//b" has three segments.
            url.path.push_back(path_buffer);
          }
          path_buffer.clear();
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          // Segments are stored already encoded. '%' is not in the Path set, so existing escapes
          // are not encoded twice.
          append_percent_encoded(path_buffer, c, EncodeSet::Path);
        }
        break;
      }

      case State::OpaquePath:
        if (c == '?') {
          url.query = std::string();
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c == ' ') {
          // A space right before the query or fragment would be lost as trailing space if the
          // href were parsed again, so that one is encoded.
          const char32_t next = at(pointer + 1);
          url.path[0] += (next == '?' || next == '#') ? "%20" : " ";
        } else if (c != kEof) {
          // Only controls, DEL and non-ASCII are encoded here. Trailing spaces were trimmed from
          // the input, so a space is never the last code point.
          append_percent_encoded(url.path[0], c, EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#') {
          url.fragment = std::string();
          state = State::Fragment;
        } else if (c != kEof) {
          // An apostrophe is encoded only under special schemes.
          append_percent_encoded(*url.query, c, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;

      case State::Fragment:
        // The fragment runs to the end of the input. A further '#' is not in the Fragment set and
        // is kept as written.
        if (c != kEof) append_percent_encoded(*url.fragment, c, EncodeSet::Fragment);
        break;
    }
    // The loop stops only after the end position has been handled. A state that steps back at the
    // end makes the next state see kEof as well, so several states can each finish their work on
    // it.
    if (pointer >= static_cast<std::ptrdiff_t>(n)) break;
  }
  return url;
}

}  // namespace corvane::http
