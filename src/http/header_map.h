// The headers of a request or a reply: an ordered list of (name, value, sensitive) entries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::http {

struct Header {
  std::string name;   ///< lower case
  std::string value;  ///< raw bytes, as sent or received
  bool sensitive = false;  ///< hidden from every debug view (credentials)
};

/// Entries in insertion order; a name may repeat and every repeat is kept.
class HeaderMap {
 public:
  /// Adds an entry after all others. `name` is stored in ASCII lower case.
  void append(std::string_view name, std::string value, bool sensitive = false);
  /// Removes every entry named `name` (any case).
  void remove(std::string_view name);
  /// True when an entry named `name` (any case) exists.
  bool contains(std::string_view name) const;
  /// The values named `name` (any case), in insertion order.
  std::vector<std::string> values(std::string_view name) const;

  const std::vector<Header>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  /// The debug view: {"name": "value", ...}. Grouped by name in the order in which each name first
  /// occurred, the values of one name together in insertion order; a sensitive value shows as
  /// Sensitive (no quotes); an empty map is {}.
  std::string debug_view() const;

 private:
  std::vector<Header> entries_;
};

/// One value as the debug view writes it: in double quotes; bytes 0x20..0x7E and tab as they are,
/// the double quote as \", every other byte as \x and lower-case hex without leading zeros.
std::string header_value_view(std::string_view value);

/// ASCII lower case of `text`; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace corvane::http
