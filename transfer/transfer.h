// What a radio transfer shows, for the programs that run one: the writer,
// the reader and maintenance's tracking transfers. The link itself shows
// nothing; these turn its results and progress into the boxes (attribute
// 14) and the progress row under them.
#pragma once

#include "radiolink/radio_link.h"
#include "screen/screen.h"

#include <string>

// Attribute of every box of a transfer.
constexpr int TRANSFER_ATTR = MESSAGE_ATTR;

// The box after a transfer that did not go through.
extern const char* const CHECK_CONNECTIONS;   // "Error - Check Connections. Recycle power on radio."

// A box of the transfer: message_box with TRANSFER_ATTR, mode a BoxMode.
void show_transfer(const char* text, int mode);

// The texts of the waiting boxes shown since the last call (the failures the
// user saw, for the history), " / " between them; "" when there was none.
std::string take_transfer_failures();

// comm_open; on 0 shows "Failed to initialize Comm Port." with
// comm_open_failure_line below it, and waits.
int comm_open_checked(int port_number);
// comm_close; on 0 shows "Failed to Restore initialized Comm Port.".
int comm_close_checked(int port_number);

// The progress row: "3 of 16 records sent", "32 of 1025 characters read".
// Reports of a step's start (done 0) are not shown.
void show_progress_row(const LinkProgress& progress);

// When result is read_failed: "Read failed. Check Connection." and a wait.
void show_read_failure(LinkResult result);

// link_begin_write with its boxes: "Beginning radio handshake sequence.",
// "Preparing radio personality.", and on failure "Incorrect radio type." or
// CHECK_CONNECTIONS (waiting). radio, when given, receives the radio's
// type code and software level.
LinkResult begin_write_shown(Line& line, uint8_t* image, RadioIdentity* radio = nullptr);

// link_begin_read with its boxes: "Beginning radio handshake sequence.",
// then purpose (the box over the read and its progress row), and on failure
// "Incorrect radio type.", CHECK_CONNECTIONS or the read failure (waiting).
LinkResult begin_read_shown(Line& line, uint8_t* buffer, int length, RadioTypes types,
                            const char* purpose, RadioIdentity& radio);
