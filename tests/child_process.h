// A program run beside the test: started in a folder through the shell,
// and waited for.
#pragma once

#include <sys/types.h>

#include <string>

namespace fixture {

// Starts the shell command in the folder; the child's console is the
// test's unless the command sends it elsewhere.
pid_t start_in(const std::string& folder, const std::string& command);

// Waits for the child: its exit status, or 128 + the signal that ended it.
int status_of(pid_t child);

}  // namespace fixture
