// Feeds arbitrary bytes to the URL parser, alone and against a base. Besides crashes it checks
// that the serialisation is stable: parsing an href again gives the same href.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/url.h"
#include "invariant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvane::http::parse_url;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const auto base = parse_url("http://u:p@h:8080/a/b?q#f");
  for (const corvane::http::Url* against : {static_cast<const corvane::http::Url*>(nullptr), &*base}) {
    const auto url = parse_url(input, against);
    if (!url) continue;
    const std::string href = url->href();
    const auto again = parse_url(href);
    if (!again || again->href() != href)
      corvane::invariant_failed("href does not parse back to itself: " + href);
  }
  return 0;
}
