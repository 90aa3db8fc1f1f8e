// The identifier of an intent: any text, taken and shown unchanged.
#pragma once

#include <string>
#include <utility>

namespace corvane::client {

class IntentId {
 public:
  explicit IntentId(std::string text) : text_(std::move(text)) {}

  /// The text form: exactly the text the id was made from.
  const std::string& str() const { return text_; }

  bool operator==(const IntentId&) const = default;

 private:
  std::string text_;
};

}  // namespace corvane::client
