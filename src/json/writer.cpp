#include "json/writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "huge_pages.h"
#include "invariant.h"
#include "json/number.h"

namespace corvane::json {
namespace {

// The digit formatter stores several digits with one 8-byte write, first digit first.
static_assert(std::endian::native == std::endian::little);

constexpr char kHex[] = "0123456789abcdef";

constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The digit count of a 32-bit value without a loop or a branch: for the values whose highest set
// bit is bit b, (v + kDigitCount[b]) >> 32 is d, the digit count of 2^b, and one more from the
// first power of ten (10^d) on, which the low half of the entry is chosen to carry into bit 32.
constexpr std::array<std::uint64_t, 32> kDigitCount = [] {
  std::array<std::uint64_t, 32> table{};
  for (int b = 0; b < 32; ++b) {
    std::uint64_t d = 1;
    std::uint64_t power = 10;  // 10^d
    while (power <= (std::uint64_t{1} << b)) {
      ++d;
      power *= 10;
    }
    table[b] = (d << 32) + (power <= UINT32_MAX ? (std::uint64_t{1} << 32) - power : 0);
  }
  return table;
}();

std::size_t digits_u32(std::uint32_t v) {
  return static_cast<std::size_t>((v + kDigitCount[31 - std::countl_zero(v | 1)]) >> 32);
}

std::size_t digits_u64(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Writes the digits of `v` backwards from `end`, two at a time; returns where they begin.
template <class U>
char* put_digits_backwards(char* end, U v) {
  while (v >= 100) {
    const U pair = v % 100;
    v /= 100;
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * pair], 2);
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * v], 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// The eight decimal digits of `v` (below 10^8, with leading zeros) as ASCII, the first digit in
// the lowest byte, computed in parallel lanes: two of four digits, four of two, eight of one.
// Each lane's quotient comes from a multiplication and a shift that is exact over its range.
std::uint64_t eight_digits(std::uint32_t v) {
  const std::uint64_t fours = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007F;  // x / 100, x < 10^4
  const std::uint64_t twos = hundreds | ((fours - hundreds * 100) << 16);
  const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000F;  // x / 10, x < 100
  const std::uint64_t ones = tens | ((twos - tens * 10) << 8);
  return ones + 0x3030303030303030;
}

// Stores at least 8 bytes at `out`, of which the digits of `v` are the first (up to 10).
inline char* format_u32(char* out, std::uint32_t v) {
  if (v >= 100000000) {
    const std::uint32_t high = v / 100000000;  // at most 42
    if (high >= 10) {
      std::memcpy(out, &kDigitPairs[2 * high], 2);
      out += 2;
    } else {
      *out++ = static_cast<char>('0' + high);
    }
    const std::uint64_t low = eight_digits(v % 100000000);
    std::memcpy(out, &low, 8);
    return out + 8;
  }
  const std::size_t n = digits_u32(v);
  const std::uint64_t digits = eight_digits(v) >> (8 * (8 - n));  // without the leading zeros
  std::memcpy(out, &digits, 8);
  return out + n;
}

std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

}  // namespace

void append_escaped(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;  // start of the pending unescaped bytes
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s, run, s.size() - run);
  out += '"';
}

std::size_t escaped_size(std::string_view s) {
  std::size_t n = s.size() + 2;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      n += 1;
    } else if (c < 0x20) {
      n += 5;
    }
  }
  return n;
}

char* format_decimal(char* out, std::uint64_t v) {
  if (v <= UINT32_MAX) return format_u32(out, static_cast<std::uint32_t>(v));
  char* const end = out + digits_u64(v);
  put_digits_backwards(end, v);
  return end;
}

char* format_decimal(char* out, std::int64_t v) {
  if (v < 0) *out++ = '-';
  return format_decimal(out, magnitude(v));
}

std::size_t decimal_size(std::int64_t v) {
  const std::uint64_t m = magnitude(v);
  const std::size_t digits = m <= UINT32_MAX ? digits_u32(static_cast<std::uint32_t>(m)) : digits_u64(m);
  return (v < 0 ? 1 : 0) + digits;
}

Writer Writer::counter() {
  Writer w;
  w.counting_ = true;
  return w;
}

void Writer::reserve(std::size_t bytes) {
  if (!counting_) reserve_on_huge_pages(out_, bytes);
}

void Writer::put(char c) {
  if (counting_) {
    ++counted_;
  } else {
    out_ += c;
  }
}

void Writer::put(std::string_view s) {
  if (counting_) {
    counted_ += s.size();
  } else {
    out_.append(s);
  }
}

void Writer::put_escaped(std::string_view s) {
  if (counting_) {
    counted_ += escaped_size(s);
  } else {
    append_escaped(out_, s);
  }
}

void Writer::newline_indent(std::size_t depth) {
  if (counting_) {
    counted_ += 1 + 2 * depth;
    return;
  }
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

void Writer::before_value() {
  if (key_pending_) {
    key_pending_ = false;
    return;
  }
  if (levels_.empty()) {
    if (size() != 0) invariant_failed("JSON writer: a second top-level value");
    return;
  }
  Level& top = levels_.back();
  if (!top.array) invariant_failed("JSON writer: an object member without a key");
  if (top.count++ > 0) put(',');
  newline_indent(levels_.size());
}

void Writer::key(std::string_view k) {
  if (levels_.empty() || levels_.back().array || key_pending_)
    invariant_failed("JSON writer: a key outside an object");
  Level& top = levels_.back();
  if (top.count++ > 0) put(',');
  newline_indent(levels_.size());
  put_escaped(k);
  put(": ");
  key_pending_ = true;
}

void Writer::begin_object() {
  before_value();
  put('{');
  levels_.push_back({false, 0});
}

void Writer::begin_array() {
  before_value();
  put('[');
  levels_.push_back({true, 0});
}

void Writer::close(bool array, char bracket) {
  if (levels_.empty() || levels_.back().array != array || key_pending_)
    invariant_failed("JSON writer: unbalanced end of an array or object");
  std::size_t count = levels_.back().count;
  levels_.pop_back();
  if (count > 0) newline_indent(levels_.size());
  put(bracket);
}

void Writer::end_object() { close(false, '}'); }
void Writer::end_array() { close(true, ']'); }

void Writer::null() {
  before_value();
  put("null");
}

void Writer::boolean(bool b) {
  before_value();
  put(b ? "true" : "false");
}

void Writer::string(std::string_view s) {
  before_value();
  put_escaped(s);
}

void Writer::unsigned_integer(std::uint64_t u) {
  before_value();
  char buf[20];
  put(std::string_view(buf, static_cast<std::size_t>(format_decimal(buf, u) - buf)));
}

void Writer::signed_integer(std::int64_t i) {
  before_value();
  char buf[20];
  put(std::string_view(buf, static_cast<std::size_t>(format_decimal(buf, i) - buf)));
}

void Writer::floating(double d) {
  before_value();
  put(format_float(d));
}

void Writer::number(const Number& n) {
  before_value();
  put(format_number(n));
}

void Writer::int32_array(std::span<const std::int32_t> items) {
  // Every element but the first is preceded by the same separator; copied as a block of fixed
  // size, it compiles to a single store. An array nested too deep for that goes through the
  // general calls, as does an empty one.
  constexpr std::size_t kBlock = 16;
  const std::string separator = ",\n" + std::string(2 * (levels_.size() + 1), ' ');
  begin_array();
  if (items.empty() || separator.size() > kBlock) {
    for (const std::int32_t e : items) signed_integer(e);
    end_array();
    return;
  }
  if (counting_) {
    std::size_t bytes = items.size() * separator.size() - 1;  // the first element has no ","
    for (const std::int32_t e : items) bytes += decimal_size(e);
    counted_ += bytes;
  } else {
    // Formatted into a buffer on the stack that is appended whole whenever the next element
    // might not fit: one append per few thousand elements instead of several per element.
    char block[kBlock] = {};
    separator.copy(block, kBlock);
    char buf[1 << 15];
    // The block, then "-" and 10 digits (the formatter's wider stores stay within those).
    constexpr std::size_t kWorst = kBlock + 11;
    char* p = format_decimal(std::copy(separator.begin() + 1, separator.end(), buf),
                             static_cast<std::int64_t>(items.front()));
    for (const std::int32_t e : items.subspan(1)) {
      if (static_cast<std::size_t>(buf + sizeof buf - p) < kWorst) {
        out_.append(buf, static_cast<std::size_t>(p - buf));
        p = buf;
      }
      std::memcpy(p, block, kBlock);
      p = format_decimal(p + separator.size(), static_cast<std::int64_t>(e));
    }
    out_.append(buf, static_cast<std::size_t>(p - buf));
  }
  levels_.back().count = items.size();
  end_array();
}

void Writer::value(const Value& v) {
  struct Visitor {
    Writer& w;
    void operator()(std::nullptr_t) const { w.null(); }
    void operator()(bool b) const { w.boolean(b); }
    void operator()(std::uint64_t u) const { w.unsigned_integer(u); }
    void operator()(std::int64_t i) const { w.signed_integer(i); }
    void operator()(double d) const { w.floating(d); }
    void operator()(const std::string& s) const { w.string(s); }
    void operator()(const Array& a) const {
      w.begin_array();
      for (const Value& e : a) w.value(e);
      w.end_array();
    }
    void operator()(const Object& o) const { w.object(o); }
  };
  std::visit(Visitor{*this}, v.storage());
}

void Writer::object(const Object& o) {
  begin_object();
  for (const auto& [k, e] : o) {
    key(k);
    value(e);
  }
  end_object();
}

std::string to_indented(const Value& v) {
  Writer w;
  w.value(v);
  return w.take();
}

}  // namespace corvane::json
