#include "cli/config.h"

#include "cli/output.h"
#include "json/writer.h"

namespace corvane::cli {
namespace {

// The text is measured by a first pass and then built in a buffer made ready for that size
// (rounded up to whole huge pages when large): a large reply's text is never copied while it
// grows, and never holds twice the memory it needs.
template <class T>
std::string indented_line(const T& value) {
  json::Writer counter = json::Writer::counter();
  value.serialize(counter);
  json::Writer writer;
  writer.reserve(counter.size() + 1);
  value.serialize(writer);
  std::string text = writer.take();
  text += '\n';
  return text;
}

}  // namespace

std::string json_line(const client::IntentStatus& value) { return indented_line(value); }
std::string json_line(const client::Proof& value) { return indented_line(value); }

void JsonOutput::success_item(const client::ApiResponse<client::IntentStatus>& response) {
  print_stdout(json_line(response.value));
}

void JsonOutput::success_item(const client::ApiResponse<client::Proof>& response) {
  print_stdout(json_line(response.value));
}

}  // namespace corvane::cli
