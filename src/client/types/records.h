// The plain records: Intent, InputMap, Proposal.
#pragma once

#include <string>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace corvane::client {

/// Named inputs of an intent: any JSON values under text keys, held sorted by key.
struct InputMap {
  json::Object fields;

  void serialize(json::Writer& w) const;
  /// Object form {"fields": {...}} or array form [{...}]. Failures: the record texts with
  /// "struct InputMap" / "struct InputMap with 1 element"; `fields` that is no object fails
  /// against "a map".
  static json::Parsed<InputMap> deserialize(json::Reader& r);
  bool operator==(const InputMap&) const = default;
};

struct Intent {
  InputMap attrs;
  std::string id;
  std::string template_id;

  void serialize(json::Writer& w) const;
  /// "struct Intent" / "struct Intent with 3 elements"; string fields against "a string".
  static json::Parsed<Intent> deserialize(json::Reader& r);
  bool operator==(const Intent&) const = default;
};

struct Proposal {
  std::string intent_id;
  std::string url;

  void serialize(json::Writer& w) const;
  /// "struct Proposal" / "struct Proposal with 2 elements"; string fields against "a string".
  static json::Parsed<Proposal> deserialize(json::Reader& r);
  bool operator==(const Proposal&) const = default;
};

}  // namespace corvane::client
