#include "cli/config.h"

#include "cli/output.h"
#include "json/writer.h"

namespace corvane::cli {
namespace {

template <class T>
std::string indented_line(const T& value) {
  json::Writer writer;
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
