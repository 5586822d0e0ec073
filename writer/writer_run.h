// The writer's run: programs a radio from a personality file (normal mode)
// or sends a raw 512-byte image file to it unchanged (raw-image mode).
#pragma once

// Exit codes of qvrwt.
constexpr int WRITER_VERIFIED = 1;      // image written and read back equal
constexpr int WRITER_NOT_WRITTEN = 0;   // declined, link failure, unreadable file
constexpr int WRITER_NO_FILE = 2;       // the personality file is missing, or the file is
                                        // no personality (no image with /h) of the right length

// One whole run, from starting the screen to stopping it. backup: the
// radio's whole image is read before a normal write and kept in the
// history. Returns the exit code.
int writer_run(const char* path, bool raw_mode, bool backup);
