#include "json/writer.h"

#include "invariant.h"
#include "json/number.h"

namespace corvane::json {

void append_escaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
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

void Writer::newline_indent(std::size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

void Writer::before_value() {
  if (key_pending_) {
    key_pending_ = false;
    return;
  }
  if (levels_.empty()) {
    if (!out_.empty()) invariant_failed("JSON writer: a second top-level value");
    return;
  }
  Level& top = levels_.back();
  if (!top.array) invariant_failed("JSON writer: an object member without a key");
  if (top.count++ > 0) out_ += ',';
  newline_indent(levels_.size());
}

void Writer::key(std::string_view k) {
  if (levels_.empty() || levels_.back().array || key_pending_)
    invariant_failed("JSON writer: a key outside an object");
  Level& top = levels_.back();
  if (top.count++ > 0) out_ += ',';
  newline_indent(levels_.size());
  append_escaped(out_, k);
  out_ += ": ";
  key_pending_ = true;
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  levels_.push_back({false, 0});
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back({true, 0});
}

void Writer::close(bool array, char bracket) {
  if (levels_.empty() || levels_.back().array != array || key_pending_)
    invariant_failed("JSON writer: unbalanced end of an array or object");
  std::size_t count = levels_.back().count;
  levels_.pop_back();
  if (count > 0) newline_indent(levels_.size());
  out_ += bracket;
}

void Writer::end_object() { close(false, '}'); }
void Writer::end_array() { close(true, ']'); }

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::string(std::string_view s) {
  before_value();
  append_escaped(out_, s);
}

void Writer::unsigned_integer(std::uint64_t u) {
  before_value();
  out_ += std::to_string(u);
}

void Writer::signed_integer(std::int64_t i) {
  before_value();
  out_ += std::to_string(i);
}

void Writer::floating(double d) {
  before_value();
  out_ += format_float(d);
}

void Writer::number(const Number& n) {
  before_value();
  out_ += format_number(n);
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
