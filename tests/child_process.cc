/*
 * Forks a shell for a command and reaps it; a pid goes to status_of once, since waiting frees it.
 */
#include "tests/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace fixture {

pid_t start_in(const std::string& folder, const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    // _exit keeps the child from flushing the test's copied stdio buffers or running its exit
    // handlers.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

int status_of(pid_t child) {
  int raw = 0;
  waitpid(child, &raw, 0);
  // Killed by signal 9 gives 137.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace fixture
