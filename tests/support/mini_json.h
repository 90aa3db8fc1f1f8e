// A minimal JSON reader for loading conformance data in tests: well-formed input only (it throws
// std::runtime_error on anything else), numbers kept as their source text. Strings come out as
// UTF-8; a lone surrogate escape becomes U+FFFD, as a browser would turn it into a scalar value.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

// One parsed value; only the fields that match `kind` are filled and the rest keep their defaults.
// Objects are kept in a std::map, so members come out ordered by key and a repeated key keeps only
// one entry.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::string text;  // String: the decoded text; Number: the source text
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  bool is_null() const { return kind == Kind::Null; }
  bool is_string() const { return kind == Kind::String; }
  bool is_object() const { return kind == Kind::Object; }
  bool has(const std::string& key) const { return members.count(key) != 0; }
  // Throws instead of returning a default, so a key missing from the data fails the test and names
  // the key.
  const JsonValue& at(const std::string& key) const {
    auto it = members.find(key);
    if (it == members.end()) throw std::runtime_error("no member " + key);
    return it->second;
  }
};

// Recursive-descent parser over s_, with i_ as the cursor; every failure throws and reports the
// byte offset reached.
class MiniJsonReader {
 public:
  explicit MiniJsonReader(std::string text) : s_(std::move(text)) {}

  // Only whitespace may follow the value; anything else throws.
  JsonValue read() {
    JsonValue v = value();
    skip_ws();
    if (i_ != s_.size()) fail("trailing text");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " at " + std::to_string(i_));
  }
  void skip_ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Skips whitespace first, so callers see the first character of the next token; running out of
  // input throws.
  char peek() {
    skip_ws();
    if (i_ >= s_.size()) fail("unexpected end");
    return s_[i_];
  }
  void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++i_;
  }
  // Matches `word` at the cursor without skipping whitespace, relying on value() having called
  // peek() first. On no match the cursor stays where it was.
  bool literal(const char* word) {
    const std::string w(word);
    if (s_.compare(i_, w.size(), w) != 0) return false;
    i_ += w.size();
    return true;
  }

  JsonValue value() {
    JsonValue v;
    const char c = peek();
    if (c == '{') {
      v.kind = JsonValue::Kind::Object;
      ++i_;
      if (peek() == '}') {
        ++i_;
        return v;
      }
      for (;;) {
        std::string key = string();
        expect(':');
        // A repeated key overwrites the earlier value.
        v.members[key] = value();
        if (peek() == ',') {
          ++i_;
          continue;
        }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = JsonValue::Kind::Array;
      ++i_;
      if (peek() == ']') {
        ++i_;
        return v;
      }
      for (;;) {
        v.items.push_back(value());
        if (peek() == ',') {
          ++i_;
          continue;
        }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      v.text = string();
      return v;
    }
    if (literal("null")) return v;
    if (literal("true") || literal("false")) {
      v.kind = JsonValue::Kind::Bool;
      // Both words are at least four characters long and end at i_, so the last four are "true"
      // only for true; for false they are "alse".
      v.boolean = s_.compare(i_ - 4, 4, "true") == 0;
      return v;
    }
    v.kind = JsonValue::Kind::Number;
    // Takes any run of these characters without checking number grammar and keeps the text as
    // written, e.g. "-1.5e3".
    while (i_ < s_.size() && std::string("+-.0123456789eE").find(s_[i_]) != std::string::npos)
      v.text += s_[i_++];
    if (v.text.empty()) fail("unexpected character");
    return v;
  }

  unsigned hex4() {
    if (i_ + 4 > s_.size()) fail("short escape");
    unsigned v = std::stoul(s_.substr(i_, 4), nullptr, 16);
    i_ += 4;
    return v;
  }

  // Encodes `cp` in one to four bytes chosen by its range; e.g. U+00E9 gives 0xC0|3 and 0x80|0x29,
  // the bytes C3 A9.
  static void put_utf8(std::string& out, unsigned cp) {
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

  // Expects the cursor on the opening quote; every byte other than a backslash is copied
  // unchanged.
  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) fail("unterminated string");
      const char c = s_[i_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) fail("unterminated escape");
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.compare(i_, 2, "\\u") == 0) {
            const std::size_t save = i_;
            i_ += 2;
            const unsigned low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape is not a low surrogate, so the cursor goes back and that escape
              // is decoded on its own; the high one becomes U+FFFD below.
              i_ = save;
            }
          }
          // Any surrogate still unpaired here is replaced by U+FFFD.
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          put_utf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  std::string s_;
  std::size_t i_ = 0;
};

// Reads the whole file in binary mode, so its bytes reach the parser unchanged; a file that cannot
// be opened throws.
inline JsonValue read_json_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream buf;
  buf << in.rdbuf();
  return MiniJsonReader(buf.str()).read();
}

}  // namespace corvane::testing
