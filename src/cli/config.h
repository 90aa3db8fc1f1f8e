// The output hooks of Cli, and the one set this program uses: the reply's value as indented JSON
// on standard output.
#pragma once

#include <string>

#include "client/response.h"
#include "client/types/intent_status.h"
#include "client/types/proof.h"

namespace corvane::cli {

/// What Cli does with a decoded reply. `success_item` is called once per successful operation,
/// with the whole reply (value, status, headers), and must not keep it.
class CliConfig {
 public:
  virtual ~CliConfig() = default;
  virtual void success_item(const client::ApiResponse<client::IntentStatus>& response) = 0;
  virtual void success_item(const client::ApiResponse<client::Proof>& response) = 0;
};

/// Writes the reply's value alone (not its status or headers) to standard output: the whole
/// indented JSON text is built first, then written with one line feed in one go, so a failure
/// anywhere before leaves standard output untouched.
/// A write failure is a broken invariant (InvariantError "failed printing to stdout: <OS text>").
class JsonOutput final : public CliConfig {
 public:
  void success_item(const client::ApiResponse<client::IntentStatus>& response) override;
  void success_item(const client::ApiResponse<client::Proof>& response) override;
};

/// The indented JSON text of `value` followed by one line feed: what JsonOutput writes.
std::string json_line(const client::IntentStatus& value);
std::string json_line(const client::Proof& value);

}  // namespace corvane::cli
