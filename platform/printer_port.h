// Printers and other output devices: the status byte of a parallel printer,
// opening a device for output, and the free space of a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Status bits, as a PC's printer service reports them.
constexpr uint8_t PRINTER_NOT_BUSY = 0x80;
constexpr uint8_t PRINTER_OUT_OF_PAPER = 0x20;
constexpr uint8_t PRINTER_SELECTED = 0x10;
constexpr uint8_t PRINTER_IO_ERROR = 0x08;
constexpr uint8_t PRINTER_TIMED_OUT = 0x01;
constexpr uint8_t PRINTER_ABSENT = 0x02;   // the whole byte: no device there

// The status of the printer at device. A missing device gives
// PRINTER_ABSENT; a device that exists but is no printer (a plain file, a
// pipe) or whose status cannot be asked counts as ready (not busy, selected).
uint8_t printer_status_byte(const std::string& device);

// The printer driver's status register turned into the byte above: the
// error and acknowledge lines are inverted, the low bits (the time-out the
// driver does not report) cleared.
uint8_t printer_status_from_register(int reg);

// Opens a device (or file) for writing: never waits at the open (a pipe
// without a reader fails), never follows to a controlling terminal, then
// blocks for the writes. A plain file is cut to 0 first. nullptr on failure.
FILE* device_open_output(const std::string& device);

// Bytes available to an ordinary user on the file system holding dir (or,
// while dir does not exist yet, the folder above it); -1 when it cannot be
// asked.
long long free_space(const std::string& dir);
