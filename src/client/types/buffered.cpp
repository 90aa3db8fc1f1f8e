/*
 * Reads any JSON value into the order-keeping Buffered tree, names a buffered value for
 * invalid-type texts, and turns it back into json::Value. read_buffered picks the value kind from
 * the first non-space character. Objects go through read_buffered_members with a key hook that
 * never claims a key, and arrays recurse element by element. Each nesting level taken by enter is
 * given back by leave once the closing bracket is consumed. to_value and to_object call each
 * other, and the key sorting and last-wins rule of json::Object apply only there.
 */
#include "client/types/buffered.h"

#include "json/describe.h"

namespace corvane::client {

using json::Parsed;

Parsed<Buffered> read_buffered(json::Reader& r) {
  // The first character alone picks the branch; what starts none of the branches below goes to
  // read_value.
  int c = r.peek_nonspace();
  if (c == '{') {
    r.advance();
    // enter takes one nesting level; if the limit is reached, the failure returns before any
    // member is read.
    CORVANE_JSON_TRY(r.enter());
    BufferedObject members;
    // The hook returns false for every key, so every member is buffered, repeated keys included;
    // read_buffered_members consumes the "}" and gives the level back itself.
    CORVANE_JSON_TRY(read_buffered_members(r, members, [](std::string_view) -> Parsed<bool> { return false; }));
    return Buffered{std::move(members)};
  }
  if (c == '[') {
    r.advance();
    CORVANE_JSON_TRY(r.enter());
    BufferedArray items;
    bool first = true;
    for (;;) {
      auto more = r.next_element(first);
      if (!more) return make_err(std::move(more).error());
      if (!*more) break;
      auto item = read_buffered(r);
      if (!item) return item;
      items.push_back(std::move(item).value());
    }
    // When next_element reports the end, the "]" is still unconsumed; advance steps past it and
    // leave returns the level taken above.
    r.advance();
    r.leave();
    return Buffered{std::move(items)};
  }
  if (c == '"') {
    auto s = r.read_string();
    if (!s) return make_err(std::move(s).error());
    return Buffered{std::string(*s)};
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    auto n = r.read_number();
    if (!n) return make_err(std::move(n).error());
    return Buffered{*n};
  }
  // null, true, false, or the failure for what begins no value.
  auto v = r.read_value();
  if (!v) return make_err(std::move(v).error());
  if (const bool* b = v->as_bool()) return Buffered{*b};
  // Any successful result that is not a bool is stored as null.
  return Buffered{nullptr};
}

std::string describe(const Buffered& v) {
  struct Visitor {
    std::string operator()(std::nullptr_t) const { return "null"; }
    std::string operator()(bool b) const { return b ? "boolean `true`" : "boolean `false`"; }
    std::string operator()(const json::Number& n) const { return json::describe(n); }
    std::string operator()(const std::string& s) const { return json::describe_string(s); }
    std::string operator()(const BufferedArray&) const { return "sequence"; }
    std::string operator()(const BufferedObject&) const { return "map"; }
  };
  return std::visit(Visitor{}, v.v);
}

json::Value to_value(const Buffered& v) {
  struct Visitor {
    json::Value operator()(std::nullptr_t) const { return json::Value(nullptr); }
    json::Value operator()(bool b) const { return json::Value(b); }
    json::Value operator()(const json::Number& n) const { return json::Value(n); }
    json::Value operator()(const std::string& s) const { return json::Value(s); }
    json::Value operator()(const BufferedArray& a) const {
      json::Array out;
      out.reserve(a.size());
      for (const Buffered& e : a) out.push_back(to_value(e));
      return json::Value(std::move(out));
    }
    json::Value operator()(const BufferedObject& o) const { return json::Value(to_object(o)); }
  };
  return std::visit(Visitor{}, v.v);
}

json::Object to_object(const BufferedObject& members) {
  json::Object out;
  // insert_or_assign lets a later repeated key overwrite the earlier one, so members a:1 then a:2
  // give a:2, and the keys come out sorted.
  for (const auto& [k, e] : members) out.insert_or_assign(k, to_value(e));
  return out;
}

}  // namespace corvane::client
