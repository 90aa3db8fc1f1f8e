// The round-trip property of the whole-body fuzz targets: a body that reads must write, and the
// written text must read back to the same value.
//
// "The same" allows one thing: a double may come back a few units in the last place away. The
// reader converts a number with one multiplication or division by a power of ten, which can land
// next to the correctly rounded double; the writer prints the shortest digits of the double it
// holds, and reading those digits again can land next to that one. Everything else must match
// exactly.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <variant>

#include "json/reader.h"
#include "json/writer.h"

namespace corvane::fuzzing {

inline bool near(double a, double b) {
  for (int step = 0; step <= 4; ++step, a = std::nextafter(a, b))
    if (a == b) return true;
  return false;
}

inline bool near_equal(const json::Value& a, const json::Value& b) {
  if (a.storage().index() != b.storage().index()) return false;
  if (const double* d = a.as_float()) return near(*d, *b.as_float());
  if (const json::Array* x = a.as_array()) {
    const json::Array& y = *b.as_array();
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!near_equal((*x)[i], y[i])) return false;
    return true;
  }
  if (const json::Object* x = a.as_object()) {
    const json::Object& y = *b.as_object();
    if (x->size() != y.size()) return false;
    for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j)
      if (i->first != j->first || !near_equal(i->second, j->second)) return false;
    return true;
  }
  return a == b;
}

template <class T>
std::string written(const T& v) {
  json::Writer w;
  v.serialize(w);
  return w.take();
}

/// Traps unless `body` fails with a non-empty message, or reads to a value that writes and reads
/// back to the same value.
template <class Read>
void check_round_trip(std::string_view body, Read read) {
  auto first = read(body);
  if (!first.ok()) {
    if (first.error().message.empty()) __builtin_trap();
    return;
  }
  std::string text = written(*first);
  auto second = read(text);
  if (!second.ok()) __builtin_trap();
  if (*second == *first) return;
  // Compare the two written forms as plain JSON, doubles within a few units in the last place.
  auto as_value = [](std::string_view t) { return json::read_body(t, [](json::Reader& r) { return r.read_value(); }); };
  auto a = as_value(text);
  auto b = as_value(written(*second));
  if (!a.ok() || !b.ok() || !near_equal(*a, *b)) __builtin_trap();
}

}  // namespace corvane::fuzzing
