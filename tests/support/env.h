// Environment variables set or unset for a scope, so that a test neither sees nor leaks the
// settings of whoever runs it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

/// Sets an environment variable for a scope and restores the previous state (set or unset).
class ScopedEnv {
 public:
  /// `value` nullopt unsets the variable.
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

/// Unsets, for its lifetime, every variable through which the environment steers an in-process
/// HTTP client: the proxies (either case), NO_PROXY, REQUEST_METHOD (which turns HTTP_PROXY off)
/// and the trusted-certificate locations. Without it a proxy or CA setting of the person running
/// the tests would change what reaches the loopback server.
class CleanNetworkEnv {
 public:
  CleanNetworkEnv();
  /// Restores every variable, the ones given to set() included, to its state before.
  ~CleanNetworkEnv();
  CleanNetworkEnv(const CleanNetworkEnv&) = delete;
  CleanNetworkEnv& operator=(const CleanNetworkEnv&) = delete;

  /// Sets `name` to `value` until this object ends.
  void set(const std::string& name, const std::string& value);

 private:
  std::vector<std::unique_ptr<ScopedEnv>> scoped_;
};

}  // namespace corvane::testing
