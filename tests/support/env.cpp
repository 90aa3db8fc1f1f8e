#include "support/env.h"

#include <cstdlib>

namespace corvane::testing {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

CleanNetworkEnv::CleanNetworkEnv() {
  for (const char* name : {"ALL_PROXY", "all_proxy", "HTTP_PROXY", "http_proxy", "HTTPS_PROXY",
                           "https_proxy", "NO_PROXY", "no_proxy", "REQUEST_METHOD", "SSL_CERT_FILE",
                           "SSL_CERT_DIR", "CURL_CA_BUNDLE"}) {
    scoped_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
  }
}

CleanNetworkEnv::~CleanNetworkEnv() {
  // Newest first: a variable that was unset and then set() again gets its original state back
  // from the older entry, which runs last.
  while (!scoped_.empty()) scoped_.pop_back();
}

void CleanNetworkEnv::set(const std::string& name, const std::string& value) {
  scoped_.push_back(std::make_unique<ScopedEnv>(name, value));
}

}  // namespace corvane::testing
