// What a radio transfer shows, for the programs that run one with boxes:
// the writer, the reader and maintenance's tracking transfers. A session
// (session/) runs the transfer and shows nothing; this view turns its steps,
// progress and failures into the boxes (attribute 14) and the progress row
// under them.
#pragma once

#include "screen/screen.h"
#include "session/session.h"

// Attribute of every box of a transfer.
constexpr int TRANSFER_ATTR = MESSAGE_ATTR;

// A box of the transfer: message_box with TRANSFER_ATTR, mode a BoxMode.
void show_transfer(const char* text, int mode);

// The progress row: "3 of 16 records sent", "32 of 1025 characters read".
// Reports of a step's start (done 0) are not shown.
void show_progress_row(const LinkProgress& progress);

// Shows the question in a box and reads keys until Y, y, N or n; true for
// yes.
bool ask_yes_no(const char* question);

// The boxes of a session: a step is a busy box, a failure a waiting one
// (with its second line), the question a Y/N box, the confirmation brief.
const SessionView& box_view();
