/*
 * A JSON reader over one input view, in which pos_ is the single cursor that every step advances.
 * Callers drive it by peeking and then calling the read, skip or separator step that fits.
 * read_value builds whole Value trees recursively, guarded by enter() against nesting beyond
 * kNestingLimit, while skip_value checks the same syntax without building anything. Strings and
 * numbers each have one scanner, which decodes or converts when reading and only validates when
 * skipping. Failures carry a line and byte column, taken at the cursor (error_here) or at the byte
 * just peeked (error_at_peek).
 */
#include "json/reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "json/describe.h"
#include "json/number.h"
#include "utf8.h"

namespace corvane::json {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The sum is done in 64 bits and clamped to the int32 range. So a huge exponent, or millions of
// dropped digits, pins e at INT32_MAX or INT32_MIN instead of wrapping.
std::int32_t saturating_add(std::int32_t a, std::int64_t b) {
  std::int64_t s = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(s, INT32_MIN, INT32_MAX));
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void Reader::skip_whitespace() {
  while (pos_ < in_.size()) {
    char c = in_[pos_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
    ++pos_;
  }
}

// The column counts bytes from the last newline up to pos_, which is the 1-based column of the
// last byte consumed.
Error Reader::error_here(std::string_view message) const {
  Error e{std::string(message)};
  fix_position(e);
  return e;
}

// Points one byte further than error_here, at the byte under the cursor. For "[1 x" with the
// cursor on x, the column is 4. At end of input it stays on the last byte.
Error Reader::error_at_peek(std::string_view message) const {
  std::size_t at = std::min(pos_ + 1, in_.size());
  std::string_view before = in_.substr(0, at);
  std::size_t lf = before.rfind('\n');
  std::size_t lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  return Error{std::string(message), 1 + lines, lf == std::string_view::npos ? at : at - lf - 1};
}

void Reader::fix_position(Error& e) const {
  if (e.has_position()) return;
  std::string_view before = in_.substr(0, pos_);
  std::size_t lf = before.rfind('\n');
  e.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  e.column = lf == std::string_view::npos ? pos_ : pos_ - lf - 1;
}

// Called once the opening bracket is consumed. read_value and read_object call leave() after
// consuming the closing bracket.
Status Reader::enter() {
  if (depth_ >= kNestingLimit) return make_err(error_here(text::recursion_limit));
  ++depth_;
  return Done{};
}

// ---- Strings ------------------------------------------------------------------------------------

Status Reader::scan_string(bool decode) {
  ++pos_;  // the opening quote
  // seg marks the start of the raw run not yet handled. Runs between escapes are checked as UTF-8
  // and, once an escape has been seen, copied into scratch_, where the decoded text is built.
  std::size_t seg = pos_;
  bool escaped = false;
  bool bad_utf8 = false;
  auto flush = [&](std::size_t end) {
    std::string_view raw = in_.substr(seg, end - seg);
    if (!decode) return;
    if (!is_valid_utf8(raw)) bad_utf8 = true;
    if (escaped) scratch_.append(raw);
  };
  auto hex4 = [&]() -> Parsed<std::uint32_t> {
    // With fewer than four bytes left, the cursor goes to the end so that eof_string is reported
    // there. A bad hex digit is reported just past that digit.
    if (in_.size() - pos_ < 4) {
      pos_ = in_.size();
      return make_err(error_here(text::eof_string));
    }
    std::uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      int h = hex_value(static_cast<unsigned char>(in_[pos_++]));
      if (h < 0) return make_err(error_here(text::invalid_escape));
      n = n * 16 + static_cast<std::uint32_t>(h);
    }
    return n;
  };

  for (;;) {
    while (pos_ < in_.size()) {
      unsigned char c = static_cast<unsigned char>(in_[pos_]);
      // A fast scan over ordinary bytes; only the quote, the backslash and raw control bytes below
      // 0x20 need handling.
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    if (pos_ >= in_.size()) return make_err(error_here(text::eof_string));
    char c = in_[pos_];
    if (c == '"') {
      flush(pos_);
      // Without escapes the result views the input itself. With escapes it views scratch_, which
      // the next escaped string clears, so callers must copy it before reading on.
      if (decode) last_string_ = escaped ? std::string_view(scratch_) : in_.substr(seg, pos_ - seg);
      ++pos_;
      // Invalid UTF-8 is reported only after the whole string has been scanned, with the position
      // just past the closing quote.
      if (bad_utf8) return make_err(error_here(text::invalid_unicode));
      return Done{};
    }
    if (c != '\\') {
      ++pos_;
      return make_err(error_here(text::control_character));
    }
    // The first escape switches to building the text in scratch_, and flush then copies the raw
    // run that came before it.
    if (decode && !escaped) {
      escaped = true;
      scratch_.clear();
    }
    flush(pos_);
    ++pos_;
    if (pos_ >= in_.size()) return make_err(error_here(text::eof_string));
    char esc = in_[pos_++];
    char plain = 0;
    switch (esc) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': {
        auto n1 = hex4();
        if (!n1) return make_err(std::move(n1).error());
        if (!decode) break;  // pairing is not checked in skipped text
        std::uint32_t cp = *n1;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return make_err(error_here(text::lone_leading_surrogate));
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          for (char want : {'\\', 'u'}) {
            if (pos_ >= in_.size()) return make_err(error_here(text::eof_string));
            if (in_[pos_++] != want) return make_err(error_here(text::unexpected_end_of_hex_escape));
          }
          auto n2 = hex4();
          if (!n2) return make_err(std::move(n2).error());
          if (*n2 < 0xDC00 || *n2 > 0xDFFF)
            return make_err(error_here(text::lone_leading_surrogate));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*n2 - 0xDC00);
        }
        append_utf8(scratch_, cp);
        break;
      }
      default:
        return make_err(error_here(text::invalid_escape));
    }
    if (decode && plain) scratch_ += plain;
    seg = pos_;
  }
}

Parsed<std::string_view> Reader::read_string() {
  CORVANE_JSON_TRY(scan_string(true));
  return last_string_;
}

Parsed<std::string> Reader::read_owned_string() {
  // Anything but a string is read in full by wrong_type, so that the failure can describe it.
  if (peek_nonspace() != '"') return make_err(wrong_type("a string"));
  auto s = read_string();
  if (!s) return make_err(std::move(s).error());
  return std::string(*s);
}

// ---- Numbers ------------------------------------------------------------------------------------

Parsed<Number> Reader::scan_number(bool convert) {
  // Follows the JSON number grammar: an optional minus, then digits without a leading zero, then
  // an optional fraction and an optional exponent. With convert false only the syntax is checked,
  // and an empty Number is returned.
  bool negative = false;
  if (peek() == '-') {
    negative = true;
    ++pos_;
  }
  int c = peek();
  if (c < 0) return make_err(error_here(text::eof_value));
  if (!is_digit(c)) return make_err(error_at_peek(text::invalid_number));

  std::uint64_t s = 0;
  std::int32_t e = 0;
  // An integer digit did not fit: it and every later integer digit are not taken. The fraction
  // keeps its own flag: its digits are tried against the significand afresh, so right after an
  // integer digit that did not fit a smaller fraction digit may still be taken.
  bool dropped = false;
  bool fraction_dropped = false;
  bool is_float = false;
  // True when s * 10 + d still fits in 64 bits. With s = 1844674407370955161, digit 5 fits (giving
  // UINT64_MAX) and digit 6 does not.
  auto fits = [&](int d) { return s <= (UINT64_MAX - static_cast<std::uint64_t>(d)) / 10; };

  if (c == '0') {
    ++pos_;
    if (is_digit(peek())) return make_err(error_at_peek(text::invalid_number));
  } else {
    while (is_digit(c = peek())) {
      ++pos_;
      int d = c - '0';
      if (!dropped && fits(d)) {
        s = s * 10 + static_cast<std::uint64_t>(d);
      } else {
        // Each integer digit left out raises the decimal exponent by one, so the value keeps its
        // magnitude and loses only its lowest digits.
        dropped = true;
        e = saturating_add(e, 1);
      }
    }
  }
  if (peek() == '.') {
    ++pos_;
    is_float = true;
    c = peek();
    if (c < 0) return make_err(error_here(text::eof_value));
    if (!is_digit(c)) return make_err(error_at_peek(text::invalid_number));
    while (is_digit(c = peek())) {
      ++pos_;
      int d = c - '0';
      if (!fraction_dropped && fits(d)) {
        s = s * 10 + static_cast<std::uint64_t>(d);
        // Each fraction digit taken lowers the exponent by one. Fraction digits that no longer fit
        // leave e alone, since they lie below the last digit kept.
        e = saturating_add(e, -1);
      } else {
        fraction_dropped = true;
      }
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos_;
    is_float = true;
    bool exp_negative = false;
    if (peek() == '+' || peek() == '-') {
      exp_negative = peek() == '-';
      ++pos_;
    }
    c = peek();
    if (c < 0) return make_err(error_here(text::eof_value));
    if (!is_digit(c)) return make_err(error_at_peek(text::invalid_number));
    std::int32_t x = 0;
    bool overflow = false;
    while (is_digit(c = peek())) {
      ++pos_;
      int d = c - '0';
      // Digits after an overflow are still consumed, so the cursor ends after the number.
      if (overflow) continue;
      // An exponent beyond INT32_MAX is out of range when converting, if it is positive and the
      // significand is nonzero. If it is negative, or the significand is zero, the number becomes
      // a signed zero.
      if (x > (INT32_MAX - d) / 10) {
        overflow = true;
        if (convert && !exp_negative && s != 0)
          return make_err(error_here(text::number_out_of_range));
        continue;
      }
      x = x * 10 + d;
    }
    if (overflow) return Number::of_float(negative ? -0.0 : 0.0);
    e = saturating_add(e, exp_negative ? -static_cast<std::int64_t>(x) : x);
  }
  if (!convert) return Number{};

  // Integer text that fit in 64 bits stays an integer: unsigned when non-negative, and negative
  // when its magnitude is at most 2^63, so "-9223372036854775808" gives INT64_MIN. "-0" becomes
  // the double -0.0, and larger magnitudes also fall through to a double.
  if (!is_float && !dropped) {
    if (!negative) return Number::of_unsigned(s);
    if (s != 0 && s <= (std::uint64_t{1} << 63))
      return Number::of_negative(static_cast<std::int64_t>(std::uint64_t{0} - s));
  }
  // A decimal point, an exponent or a dropped digit each make a double, and an infinite result
  // fails at the end of the number.
  auto f = float_from_parts(s, e);
  if (!f) return make_err(error_here(text::number_out_of_range));
  return Number::of_float(negative ? -*f : *f);
}

Parsed<Number> Reader::read_number() { return scan_number(true); }

// ---- Values -------------------------------------------------------------------------------------

Status Reader::parse_ident(std::string_view rest) {
  ++pos_;  // the first letter, already matched
  // A short input fails with eof_value, and a wrong letter fails with expected_ident just past
  // that letter.
  for (char want : rest) {
    if (pos_ >= in_.size()) return make_err(error_here(text::eof_value));
    if (in_[pos_++] != want) return make_err(error_here(text::expected_ident));
  }
  return Done{};
}

Parsed<Value> Reader::read_value() {
  int c = peek_nonspace();
  switch (c) {
    case -1: return make_err(error_here(text::eof_value));
    case 'n': CORVANE_JSON_TRY(parse_ident("ull")); return Value(nullptr);
    case 't': CORVANE_JSON_TRY(parse_ident("rue")); return Value(true);
    case 'f': CORVANE_JSON_TRY(parse_ident("alse")); return Value(false);
    case '"': {
      auto s = read_string();
      if (!s) return make_err(std::move(s).error());
      // Copied because the view may point into scratch_.
      return Value(std::string(*s));
    }
    case '[': {
      ++pos_;
      CORVANE_JSON_TRY(enter());
      Array items;
      bool first = true;
      for (;;) {
        // next_element handles the commas and leaves the closing bracket unconsumed; the ++pos_
        // after the loop steps over it.
        auto more = next_element(first);
        if (!more) return make_err(std::move(more).error());
        if (!*more) break;
        auto v = read_value();
        if (!v) return v;
        items.push_back(std::move(v).value());
      }
      ++pos_;
      leave();
      return Value(std::move(items));
    }
    case '{': {
      auto o = read_object();
      if (!o) return make_err(std::move(o).error());
      return Value(std::move(o).value());
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto n = read_number();
        if (!n) return make_err(std::move(n).error());
        return Value(*n);
      }
      return make_err(error_at_peek(text::expected_value));
  }
}

Parsed<Object> Reader::read_object() {
  if (peek_nonspace() != '{') return make_err(wrong_type("a map"));
  ++pos_;
  CORVANE_JSON_TRY(enter());
  Object members;
  bool first = true;
  for (;;) {
    auto more = next_member(first);
    if (!more) return make_err(std::move(more).error());
    if (!*more) break;
    auto key = read_string();
    if (!key) return make_err(std::move(key).error());
    // The key is copied before reading on, because read_value may decode further strings that
    // reuse scratch_, which a key with escapes points into.
    std::string owned(*key);
    CORVANE_JSON_TRY(read_colon());
    auto v = read_value();
    if (!v) return make_err(std::move(v).error());
    // A repeated key replaces the earlier value, so the last one wins.
    members.insert_or_assign(std::move(owned), std::move(v).value());
  }
  ++pos_;
  leave();
  return members;
}

// Returns the exact text of one value, without leading whitespace, after reading it in full.
Parsed<std::string_view> Reader::capture_value() {
  skip_whitespace();
  std::size_t start = pos_;
  auto v = read_value();
  if (!v) return make_err(std::move(v).error());
  return in_.substr(start, pos_ - start);
}

// Checks one value's syntax as read_value would, but builds nothing. It keeps an explicit stack of
// open brackets instead of recursing, so its depth does not go through enter().
Status Reader::skip_value() {
  // Open brackets of the skipped value, innermost last.
  std::vector<char> open;
  for (;;) {
    // A value belongs here.
    int c = peek_nonspace();
    switch (c) {
      case -1: return make_err(error_here(text::eof_value));
      case 'n': CORVANE_JSON_TRY(parse_ident("ull")); break;
      case 't': CORVANE_JSON_TRY(parse_ident("rue")); break;
      case 'f': CORVANE_JSON_TRY(parse_ident("alse")); break;
      case '"': CORVANE_JSON_TRY(scan_string(false)); break;
      case '[': {
        ++pos_;
        int d = peek_nonspace();
        // An empty array closes at once and counts as one finished value. Otherwise the bracket is
        // pushed and the loop comes back for its first element.
        if (d == ']') {
          ++pos_;
          break;
        }
        if (d < 0) return make_err(error_here(text::eof_list));
        open.push_back('[');
        continue;
      }
      case '{': {
        ++pos_;
        int d = peek_nonspace();
        if (d == '}') {
          ++pos_;
          break;
        }
        if (d < 0) return make_err(error_here(text::eof_object));
        if (d != '"') return make_err(error_at_peek(text::key_must_be_a_string));
        // An object's first key and colon are read here, so the loop goes on with that member's
        // value.
        CORVANE_JSON_TRY(scan_string(false));
        CORVANE_JSON_TRY(read_colon());
        open.push_back('{');
        continue;
      }
      default:
        if (c == '-' || is_digit(c)) {
          CORVANE_JSON_TRY(scan_number(false));
          break;
        }
        return make_err(error_at_peek(text::expected_value));
    }
    // A value has ended: close brackets until another value belongs, or the skipped value is done.
    for (;;) {
      // An empty stack means the outermost skipped value is complete, and the cursor stays right
      // after it.
      if (open.empty()) return Done{};
      int d = peek_nonspace();
      if (open.back() == '[') {
        if (d == ']') {
          ++pos_;
          open.pop_back();
          continue;
        }
        if (d < 0) return make_err(error_here(text::eof_list));
        if (d != ',') return make_err(error_at_peek(text::expected_list_comma_or_end));
        ++pos_;
        int n = peek_nonspace();
        // Another element must follow a comma, so "[1,]" fails as a trailing comma at the bracket.
        if (n == ']') return make_err(error_at_peek(text::trailing_comma));
        if (n < 0) return make_err(error_here(text::eof_value));
        break;
      }
      if (d == '}') {
        ++pos_;
        open.pop_back();
        continue;
      }
      if (d < 0) return make_err(error_here(text::eof_object));
      if (d != ',') return make_err(error_at_peek(text::expected_object_comma_or_end));
      ++pos_;
      int n = peek_nonspace();
      if (n == '}') return make_err(error_at_peek(text::trailing_comma));
      if (n < 0) return make_err(error_here(text::eof_object));
      if (n != '"') return make_err(error_at_peek(text::key_must_be_a_string));
      // After a comma the next key and colon are read here, and the break goes back to read that
      // member's value.
      CORVANE_JSON_TRY(scan_string(false));
      CORVANE_JSON_TRY(read_colon());
      break;
    }
  }
}

// Arrays and objects are named by kind without being read, and the position is the cursor before
// the bracket. Any other value is read so its text can be shown; a syntax failure in it is
// returned instead.
Error Reader::wrong_type(std::string_view expected) {
  int c = peek_nonspace();
  if (c == '[') return error_here(invalid_type("sequence", expected));
  if (c == '{') return error_here(invalid_type("map", expected));
  auto v = read_value();
  if (!v) return std::move(v).error();
  return error_here(invalid_type(describe(*v), expected));
}

// ---- Separators ---------------------------------------------------------------------------------

Parsed<bool> Reader::next_element(bool& first) {
  int c = peek_nonspace();
  if (c < 0) return make_err(error_here(text::eof_list));
  if (c == ']') return false;
  // The first element needs no comma. "[,1]" returns true here, and read_value then fails on the
  // comma with expected value.
  if (first) {
    first = false;
    return true;
  }
  if (c != ',') return make_err(error_at_peek(text::expected_list_comma_or_end));
  ++pos_;
  c = peek_nonspace();
  if (c == ']') return make_err(error_at_peek(text::trailing_comma));
  if (c < 0) return make_err(error_here(text::eof_value));
  return true;
}

Parsed<bool> Reader::next_member(bool& first) {
  int c = peek_nonspace();
  if (c < 0) return make_err(error_here(text::eof_object));
  if (c == '}') return false;
  if (first) {
    first = false;
  } else {
    if (c != ',') return make_err(error_at_peek(text::expected_object_comma_or_end));
    ++pos_;
    c = peek_nonspace();
    if (c == '}') return make_err(error_at_peek(text::trailing_comma));
    if (c < 0) return make_err(error_here(text::eof_object));
  }
  // Also checks that a key follows, without consuming its quote.
  if (c != '"') return make_err(error_at_peek(text::key_must_be_a_string));
  return true;
}

Status Reader::read_colon() {
  int c = peek_nonspace();
  if (c == ':') {
    ++pos_;
    return Done{};
  }
  if (c < 0) return make_err(error_here(text::eof_object));
  return make_err(error_at_peek(text::expected_colon));
}

// Ends an array read as a fixed-length record. A comma followed by ']' fails as a trailing comma.
// Any other extra element, as in "[1,2,3]" read as two fields, fails as trailing characters at the
// 3.
Status Reader::close_record_array() {
  int c = peek_nonspace();
  if (c == ']') {
    ++pos_;
    return Done{};
  }
  if (c < 0) return make_err(error_here(text::eof_list));
  if (c == ',') {
    ++pos_;
    if (peek_nonspace() == ']') return make_err(error_at_peek(text::trailing_comma));
  }
  return make_err(error_at_peek(text::trailing_characters));
}

Status Reader::finish_body() {
  // Only whitespace may follow the top-level value, and the failure points at the first other
  // byte.
  if (peek_nonspace() >= 0) return make_err(error_at_peek(text::trailing_characters));
  return Done{};
}

}  // namespace corvane::json
