/*
 * Sets up the process around the command-line task. prepare_standard_streams ignores SIGPIPE and
 * reopens any closed standard descriptor on /dev/null. Runtime brackets the run with the HTTP
 * library's global init and cleanup. run_process copies argv, reads variables through getenv, and
 * runs the task under run_guarded with a Runtime alive throughout.
 */
#include "app/process.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "invariant.h"

namespace corvane::app {

void prepare_standard_streams() {
  ::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF marks the descriptor as closed; any other fcntl failure leaves it untouched.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number, which is `fd` since those below it are open.
      const int opened = ::open("/dev/null", O_RDWR);
      // A descriptor opened under another number is closed again; a failed open (-1) leaves fd
      // closed.
      if (opened != fd && opened >= 0) ::close(opened);
    }
  }
}

Runtime::Runtime() {
  const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) {
    invariant_failed(std::string("Failed building the Runtime: ") + curl_easy_strerror(code));
  }
}

Runtime::~Runtime() { curl_global_cleanup(); }

int run_process(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const command::EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return run_guarded(STDERR_FILENO, [&] {
    // Built inside the guarded body, so a failed curl init becomes an internal error with status
    // 101.
    const Runtime runtime;
    return run_command_line(args, env);
  });
}

}  // namespace corvane::app
