// Running another program of the suite and waiting for it.
#pragma once

#include <string>
#include <vector>

// Runs the program at path (a full path: no search path, no shell) with the
// given arguments; argument 0 is arg0, or the path itself when arg0 is
// nullptr. The child starts with the default handling of SIGINT and SIGQUIT,
// whatever the caller does with them meanwhile. Waits for it to end.
// Returns its exit status (CHILD_SIGNALLED + signal number when a signal
// ended it), or -1 when it could not be started.
constexpr int CHILD_SIGNALLED = 128;
int run_child(const std::string& path, const std::vector<std::string>& args,
              const char* arg0 = nullptr);
