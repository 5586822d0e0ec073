// What qvrwt and qvrrd share around their run: the command line and the
// Y/N question.
#pragma once

#include <functional>

// The run of a tool: the file named on the command line, and whether /h
// asked for raw-image mode. Returns the exit code.
using ToolRun = std::function<int(const char* path, bool raw_mode)>;

// main of a tool taking FILE [/h]: without a file the usage goes to stderr
// (exit 2); --help prints it to stdout and --version the name and version
// (exit 0), since taken as a file name they would reach the radio under
// that name; otherwise run's exit code.
int tool_main(int argc, char** argv, const char* name, const char* usage, const ToolRun& run);

