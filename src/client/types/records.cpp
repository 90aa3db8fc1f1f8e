/*
 * Converts the plain records InputMap, Intent and Proposal to and from JSON. Each serialize writes
 * one object whose keys appear in the same order as the deserializer's field table. Each
 * deserialize gives json::read_record a RecordShape and a callback. The shape holds the field
 * names and the two expectation texts used in failure messages. The callback fills the member for
 * the field index it is handed. Intent nests InputMap in both directions, so a bad `attrs` value
 * fails with InputMap's own shape texts.
 */
#include "client/types/records.h"

#include "json/record.h"

namespace corvane::client {

using json::Parsed;
using json::Reader;
using json::RecordShape;
using json::Status;

void InputMap::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("fields");
  w.object(fields);
  w.end_object();
}

Parsed<InputMap> InputMap::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"fields"};
  static constexpr RecordShape kShape{"struct InputMap", "struct InputMap with 1 element", kFields};
  InputMap m;
  CORVANE_JSON_TRY(json::read_record(
      r, kShape, [&](Reader& r, std::size_t) -> Status { return json::assign(m.fields, r.read_object()); }));
  return m;
}

void Intent::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("attrs");
  attrs.serialize(w);
  w.key("id");
  w.string(id);
  w.key("template_id");
  w.string(template_id);
  w.end_object();
}

Parsed<Intent> Intent::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"attrs", "id", "template_id"};
  static constexpr RecordShape kShape{"struct Intent", "struct Intent with 3 elements", kFields};
  Intent in;
  // The index follows kFields' order: 0 is attrs, 1 is id, and the default branch stands for the
  // third name, template_id.
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
    switch (field) {
      case 0: return json::assign(in.attrs, InputMap::deserialize(r));
      case 1: return json::assign(in.id, r.read_owned_string());
      default: return json::assign(in.template_id, r.read_owned_string());
    }
  }));
  return in;
}

void Proposal::serialize(json::Writer& w) const {
  w.begin_object();
  w.key("intent_id");
  w.string(intent_id);
  w.key("url");
  w.string(url);
  w.end_object();
}

Parsed<Proposal> Proposal::deserialize(Reader& r) {
  static constexpr std::string_view kFields[] = {"intent_id", "url"};
  static constexpr RecordShape kShape{"struct Proposal", "struct Proposal with 2 elements", kFields};
  Proposal p;
  CORVANE_JSON_TRY(json::read_record(r, kShape, [&](Reader& r, std::size_t field) -> Status {
    // Field 0 is intent_id; the other index of this two-name table selects url.
    return json::assign(field == 0 ? p.intent_id : p.url, r.read_owned_string());
  }));
  return p;
}

}  // namespace corvane::client
