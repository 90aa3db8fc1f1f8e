// Helpers for the record tests: read a body, write the value back, and check that the written
// form reads back to the same value.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/reader.h"
#include "json/writer.h"

namespace corvane::client::testing {

/// `text` without the whitespace outside strings: the indented layout made comparable with a
/// one-line expectation.
inline std::string compact(std::string_view text) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\') out += text[++i];
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n') {
      out += c;
    }
  }
  return out;
}

/// Reads `body` with `read` (a whole-body reader); on success writes the value, reads the
/// written text back and expects the same value, and returns the written text compacted. On
/// failure returns "error: " and the failure text with its position, if any.
template <class Read>
std::string read_write(std::string_view body, Read read) {
  auto v = read(body);
  if (!v.ok()) return "error: " + v.error().to_string();
  json::Writer w;
  v->serialize(w);
  std::string text = w.take();
  auto again = read(text);
  if (!again.ok()) {
    ADD_FAILURE() << "written form does not read back: " << again.error().to_string() << "\n" << text;
  } else if (!(*again == *v)) {
    ADD_FAILURE() << "written form reads back to another value:\n" << text;
  }
  return compact(text);
}

/// A whole-body reader for any record with a `deserialize`.
template <class T>
auto body_reader() {
  return [](std::string_view body) { return json::read_body(body, [](json::Reader& r) { return T::deserialize(r); }); };
}

struct Case {
  std::string input;
  std::string expected;  // compact written form, or "error: " and the failure text
};

}  // namespace corvane::client::testing
