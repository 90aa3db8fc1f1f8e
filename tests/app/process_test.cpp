#include "app/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::app {
namespace {

// Each check runs in a forked child, because it closes the child's own standard streams. The
// child uses only async-signal-safe calls and reports through its exit status: 0 when every
// check held, else the number of the first one that failed.
TEST(PrepareStandardStreams, ClosedStreamsGoToTheNullDeviceAndBrokenPipesDoNotKill) {
  struct stat null_stat {};
  ASSERT_EQ(::stat("/dev/null", &null_stat), 0);

  struct Case {
    const char* name;
    std::vector<int> closed;  // standard streams closed when the child starts
  };
  const std::vector<Case> cases = {
      {"none closed", {}},
      {"stdout", {1}},
      {"stdin", {0}},
      {"stderr", {2}},
      {"stdout and stderr", {1, 2}},
      {"all three", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int marker[2];
    ASSERT_EQ(::pipe(marker), 0);
    struct stat marker_stat {};
    ASSERT_EQ(::fstat(marker[1], &marker_stat), 0);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Every open stream is the marker pipe, so that a stream that was open can be told apart
      // from one that was reopened.
      // The reading end stays open, so writes to the pipe succeed.
      for (int fd = 0; fd <= 2; ++fd) ::dup2(marker[1], fd);
      ::close(marker[1]);
      const int next_free = ::open("/dev/null", O_RDONLY);
      ::close(next_free);
      for (const int fd : c.closed) ::close(fd);
      ::signal(SIGPIPE, SIG_DFL);

      prepare_standard_streams();

      for (int fd = 0; fd <= 2; ++fd) {
        bool was_closed = false;
        for (const int closed : c.closed) was_closed = was_closed || closed == fd;
        struct stat now {};
        if (::fstat(fd, &now) != 0) ::_exit(10 + fd);
        if (was_closed) {
          if (!S_ISCHR(now.st_mode) || now.st_rdev != null_stat.st_rdev) ::_exit(20 + fd);
        } else if (now.st_ino != marker_stat.st_ino || now.st_dev != marker_stat.st_dev) {
          ::_exit(30 + fd);
        }
      }
      // Nothing beyond the three streams was left open on the way.
      const int next_after = ::open("/dev/null", O_RDONLY);
      if (next_after != next_free) ::_exit(40);
      if (::write(STDOUT_FILENO, "x", 1) != 1) ::_exit(50);

      struct sigaction pipe_action {};
      if (::sigaction(SIGPIPE, nullptr, &pipe_action) != 0 || pipe_action.sa_handler != SIG_IGN) {
        ::_exit(60);
      }
      ::_exit(0);
    }
    ::close(marker[1]);
    ::close(marker[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace corvane::app
