/*
 * Keeps headers as a list whose names are lowered on entry, so each lookup lowers its query and
 * compares exactly; duplicates are kept in arrival order. debug_view prints the entries grouped by
 * name, in order of each name's first appearance, with values quoted and escaped by
 * header_value_view and sensitive values masked.
 */
#include "http/header_map.h"

#include <cstdio>

namespace corvane::http {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change and bytes above 0x7F pass unchanged, so no locale affects
    // matching.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void HeaderMap::append(std::string_view name, std::string value, bool sensitive) {
  entries_.push_back(Header{ascii_lower(name), std::move(value), sensitive});
}

void HeaderMap::remove(std::string_view name) {
  const std::string key = ascii_lower(name);
  // Removes every entry with that name, not only the first.
  std::erase_if(entries_, [&](const Header& h) { return h.name == key; });
}

bool HeaderMap::contains(std::string_view name) const {
  const std::string key = ascii_lower(name);
  for (const Header& h : entries_) {
    if (h.name == key) return true;
  }
  return false;
}

std::vector<std::string> HeaderMap::values(std::string_view name) const {
  const std::string key = ascii_lower(name);
  std::vector<std::string> out;
  for (const Header& h : entries_) {
    if (h.name == key) out.push_back(h.value);
  }
  return out;
}

std::string header_value_view(std::string_view value) {
  std::string out = "\"";
  for (unsigned char c : value) {
    if (c == '"') {
      out += "\\\"";
    } else if ((c >= 0x20 && c <= 0x7E) || c == '\t') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      // The byte is written as lowercase hex without padding, for example 0x0A gives \xa; the
      // longest, \xff with its terminator, fits in buf.
      std::snprintf(buf, sizeof buf, "\\x%x", static_cast<unsigned>(c));
      out += buf;
    }
  }
  out += '"';
  return out;
}

std::string HeaderMap::debug_view() const {
  // Names in first-occurrence order; a quadratic scan is fine for the few headers of one reply.
  std::vector<const std::string*> names;
  for (const Header& h : entries_) {
    bool seen = false;
    for (const std::string* n : names) seen = seen || *n == h.name;
    if (!seen) names.push_back(&h.name);
  }
  std::string out = "{";
  bool first = true;
  for (const std::string* name : names) {
    // Each pass emits every value of one name, so the entries a:1, b:2, a:3 print as a, a, then b.
    for (const Header& h : entries_) {
      if (h.name != *name) continue;
      if (!first) out += ", ";
      first = false;
      out += header_value_view(h.name);  // names are tokens; the escaping only guards odd input
      out += ": ";
      // A sensitive value prints as the bare word Sensitive, unquoted.
      out += h.sensitive ? std::string("Sensitive") : header_value_view(h.value);
    }
  }
  out += '}';
  return out;
}

}  // namespace corvane::http
