/*
 * Starts a child with fork and execve, connects its standard error and, unless closed, its
 * standard output to pipes, and gathers both into a ProcessResult. The argument and environment
 * arrays are built before the fork. The parent then polls the read ends until each one reaches end
 * of file, or kills the child once the time-out passes. Finally it reaps the child and records its
 * exit status or signal.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace corvane::testing {
namespace {

// The pointers point into the strings of `texts` and end with the null entry that execve needs;
// they stay valid only while `texts` lives unchanged.
std::vector<char*> c_strings(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const std::string& text : texts) out.push_back(const_cast<char*>(text.c_str()));
  out.push_back(nullptr);
  return out;
}

// O_CLOEXEC keeps both ends out of the executed program; the copies dup2 makes on 1 and 2 lack
// that flag, so only they survive execve.
void make_pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

}  // namespace

ProcessSpec binary_process(std::vector<std::string> args, std::vector<std::string> env) {
  ProcessSpec proc;
  proc.program = CORVANE_BINARY;
  // The program path becomes argv[0], ahead of the caller's arguments.
  args.insert(args.begin(), proc.program);
  proc.argv = std::move(args);
  proc.env = std::move(env);
  return proc;
}

ProcessResult run_binary(std::vector<std::string> args, std::vector<std::string> env, StdoutMode mode) {
  ProcessSpec proc = binary_process(std::move(args), std::move(env));
  proc.stdout_mode = mode;
  return run_process(proc);
}

ProcessResult run_process(const ProcessSpec& proc) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  make_pipe(err_pipe);
  if (proc.stdout_mode != StdoutMode::Closed) make_pipe(out_pipe);
  if (proc.stderr_unread) {
    // Only the read loop enforces the time-out; with no pipe to poll, waitpid would wait without
    // limit.
    if (proc.stdout_mode != StdoutMode::Captured) {
      throw std::runtime_error("stderr_unread needs a captured stdout");
    }
    ::close(err_pipe[0]);
    err_pipe[0] = -1;
  }
  if (proc.stdout_mode == StdoutMode::ClosedPipe) {
    // Closed before the fork, so no reader of this pipe exists anywhere.
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  // Everything the child needs is prepared before fork: only exec-safe calls follow it there.
  std::vector<char*> argv = c_strings(proc.argv);
  std::vector<char*> envp = c_strings(proc.env);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    if (proc.stdout_mode == StdoutMode::Closed) {
      ::close(1);
    } else {
      ::dup2(out_pipe[1], 1);
    }
    ::dup2(err_pipe[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(proc.program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }

  // The parent must close its write ends, or read would never see end of file.
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + proc.timeout;
  struct Stream {
    int fd;
    std::string* text;
  };
  std::vector<Stream> open_streams;
  if (err_pipe[0] >= 0) open_streams.push_back({err_pipe[0], &result.err});
  if (out_pipe[0] >= 0) open_streams.push_back({out_pipe[0], &result.out});
  while (!open_streams.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    std::vector<pollfd> fds;
    for (const Stream& s : open_streams) fds.push_back({s.fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    // Walking from the back lets erase remove entry i without shifting entries still to visit; fds
    // and open_streams share indices.
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // End of file or a real error closes the stream; EINTR leaves it for the next round.
      if (n > 0) {
        open_streams[i].text->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        open_streams.erase(open_streams.begin() + static_cast<long>(i));
      }
    }
  }
  for (const Stream& s : open_streams) ::close(s.fd);

  int status = 0;
  // Retried on EINTR, so the child is always reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace corvane::testing
