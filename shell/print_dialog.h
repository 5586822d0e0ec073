// The Print dialog of the utility key set (F6): prints a personality of the
// current directory to a printer, onto the screen or into a text file.
#pragma once

#include <string>

#include "screen/form.h"

// Where the printout goes; Tab on "Output to:" steps through them in order.
enum PrintOutput : unsigned char { PRINT_TO_PRINTER = 0, PRINT_TO_SCREEN = 1, PRINT_TO_FILE = 2 };

// F6 of the utility key set. Returns 1.
int print_utility(char* buffer, int key, Form* form, int field_index);

// The dialog for the selected name of dir with extension ext; the printer
// program is tool_name in tool_dir.
void print_dialog(const char* name, const std::string& dir, const char* ext,
                  const std::string& tool_dir, const char* tool_name);

// Validators of "Output to:" and "Printer No:".
int output_toggle(void* value, char* buffer, int key, int field_index);
int check_printer_number(void* value, char* buffer, int key, int field_index);

// Runs the printer program and sends its output where the dialog says.
// Nonzero when the printout was made.
int produce_printout(const std::string& tool_path, const std::string& personality_path);

// 1 when printer 1..4 can take a printout; 0 after the message why not.
int check_printer_ready(int number);
// 1 when parallel printer 1 or 2 is ready; 0 after its status message.
int printer_status_ok(int port);
// 1 when the help folder's file system has room; 0 after the message.
int check_free_space();
// Copies the printout file to the dialog's printer.
void send_to_device(const std::string& text_path);
