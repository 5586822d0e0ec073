// Clean ending on SIGINT, SIGTERM and SIGHUP: every module that holds
// something the user's terminal or the radio link depends on (the curses
// screen, an open serial port) registers a function here that puts it back.
#pragma once

// Registers fn to run when one of the three signals arrives. The functions
// run most recent first, each once, with the signals blocked; then the signal
// is raised again with its default action, so the program ends with the
// status a shell expects (128 + signal number). Registering the same function
// again changes nothing. A signal that is ignored or has a handler of the
// program's own when the first function is registered is left as it was. A registered function must be harmless when its
// resource is already closed, because it is never taken off the list.
void at_termination(void (*fn)());

// Runs the registered functions as a signal would and ends the program with
// that signal's status. For a program that finds its terminal gone.
[[noreturn]] void terminate_program(int sig);
