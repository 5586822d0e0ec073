// Running the radio tools (reader, writer) and the printout program as child
// programs of qvr.
#pragma once

#include <string>
#include <vector>

// Path of a tool in the program's own directory: tools are never looked for
// along the search path.
std::string tool_path(const std::string& program_dir, const char* tool);

// Starts the program at tool_path (a full path: no shell, no search path)
// with argument 0 empty and argument 1 file_path, and waits for it to end.
// The child inherits the environment and the current directory. While it
// runs, curses is left so that the child owns the terminal; afterwards the
// whole screen is repainted; a child that a signal ended is told in a box
// ("qvrwt stopped unexpectedly."). Returns the child's exit code (0 or more),
// or -1 when it cannot be started.
int run_tool(const std::string& tool_path, const std::string& file_path);

// As run_tool, with the given arguments; argument 0 is arg0, or the tool
// path when arg0 is nullptr.
int run_tool_with(const std::string& tool_path, const std::vector<std::string>& args,
                  const char* arg0);
