// Feeds arbitrary base URLs and intent ids to the request-URL building. Input layout: the base
// URL, a NUL byte, the id (no NUL: the whole input is the base and the id is empty); the first
// byte's low bit picks the operation's collection.
//
// Property: whenever the base URL is an http or https URL without a query or fragment (and does
// not end in a space or control, which the parser would strip only at the very end) and the id
// is one the builders send (anything but "." and ".."), the request URL parses, its path ends in
// the collection and one more segment, and that segment percent-decodes back to the id.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/builder.h"
#include "http/url.h"
#include "invariant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  if (size == 0) return 0;
  const std::string_view collection = (data[0] & 1) != 0 ? "proofs" : "intents";
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string_view base = rest.substr(0, nul);
  const std::string_view id = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  const std::string url_text = client::request_url(base, collection, id);
  const auto url = http::parse_url(url_text);

  // The parser strips spaces and controls at the ends of its input; inside the request URL those
  // of the base no longer stand at the end, so such a base says something else there.
  if (!base.empty() && static_cast<unsigned char>(base.back()) <= 0x20) return 0;
  const auto base_url = http::parse_url(base);
  if (!base_url || (base_url->scheme != "http" && base_url->scheme != "https") ||
      base_url->query || base_url->fragment || id == "." || id == "..") {
    return 0;
  }
  if (!url) invariant_failed("request URL does not parse: " + url_text);
  if (url->opaque_path || url->path.size() < 2) invariant_failed("request URL lost its path: " + url_text);
  if (url->path[url->path.size() - 2] != collection)
    invariant_failed("the collection is not the next-to-last segment: " + url->href());
  if (http::percent_decode(url->path.back()) != id)
    invariant_failed("the last segment does not decode to the id: " + url->href());
  if (url->query || url->fragment) invariant_failed("the id made a query or fragment: " + url->href());
  return 0;
}
