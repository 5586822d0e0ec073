// Printing a personality from the main program: the printer program qvrpt
// writes the printout into a file, which then goes to a printer port, onto
// the screen or stays as the file the user named. These are the pieces that
// need no screen; the Print dialog is built on them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ports.h"
#include "printqueue/print_queue.h"

// The message that names a parallel printer's problem, or nullptr when the
// status says ready. The rules are tried in a fixed order.
const char* printer_status_problem(uint8_t status);

// The printer number a field's text holds: leading blanks skipped, then
// decimal digits; 0 when there are none.
int printer_number(const char* text);

// Name of the n-th candidate (0..26) for the temporary printout file: the
// bytes 9Ch ECh and the process number as six digits; from candidate 1 on
// the first digit is replaced by "a", "b", ... "z".
std::string printout_temp_name(long pid, int candidate);

// Creates the temporary printout file in dir exclusively (never through a
// link), creating dir when it is missing. Sets path; false when no
// candidate name could be created. Until printout_temp_remove, the file is
// also removed when a signal ends the program.
bool printout_temp_create(const std::string& dir, std::string& path);
void printout_temp_remove(const std::string& path);

// nullptr when the file system of dir has room for a printout, else
// "Invalid Drive Specification" or "Insufficient Space on Specified Drive.".
const char* free_space_problem(const std::string& dir);

// Where parallel printer PORT_LPT1 or PORT_LPT2 prints: its qvr.ports
// device, which may name a CUPS queue ("cups:NAME"). Its default device,
// while that does not exist, gives way to the CUPS default destination
// ("cups:") when the system has one.
std::string printer_device(PortName port);

// The status byte of a printer device or queue.
uint8_t printer_status(const std::string& device);

// The line that names a queue in a message ("CUPS queue NAME", the name
// made safe to show); "" for a device.
std::string printer_queue_line(const std::string& device);

// A printout text file as a printer gets it: a carriage return before each
// line feed. False when the file cannot be read.
bool printout_for_printer(const std::string& text_path, std::string& text);

// Copies a printout text file to a device as printout_for_printer gives it.
// nullptr when done, else "Could not open temporary file." or "Could not
// open port.".
const char* copy_printout(const std::string& text_path, const std::string& device);

// Sends a printout text file as printout_for_printer gives it to a queue as
// one job titled title; job tells how it went. nullptr when the queue took
// it, else "Could not open temporary file." or "Could not open port.".
const char* queue_printout(const std::string& text_path, const std::string& queue,
                           const std::string& title, QueueJob& job);

// Runs the printer program at tool_path (no search path, no shell):
// tool_path personality_path output_path, with the terminal left to it.
// Its exit status, or -1 when it could not be started.
int run_printer(const std::string& tool_path, const std::string& personality_path,
                const std::string& output_path);
