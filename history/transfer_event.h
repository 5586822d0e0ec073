// The event of one radio transfer, as the writer, the reader, maintenance
// and qvrtool make it: started when the transfer starts, recorded once the
// radio has left programming mode.
#pragma once

#include <string>

#include "history/history.h"
#include "radiolink/radio_link.h"

// Outcomes besides the link's own (history_outcome).
constexpr const char HISTORY_DECLINED[] = "declined";          // the user said no
constexpr const char HISTORY_PORT_NOT_OPENED[] = "port not opened";
constexpr const char HISTORY_NOT_SAVED[] = "file not saved";    // read, but its file not saved

// "done", "no answer", "wrong radio type", "read failed", "port lost",
// "verify differs".
const char* history_outcome(LinkResult result);

// An event of program and mode on file (as the user named it), started now.
// $QVR_HISTORY_FILE, when set, is the name recorded instead: qvr names the
// personality it programs through a temporary file.
HistoryEvent history_start(const char* program, const char* mode, const std::string& file);

// SHA-256 of a file's bytes, "" when it cannot be read.
std::string history_file_sha256(const std::string& path);

// Sets the duration and records the event. Returns the warning, "" when it
// was recorded; with on_stderr it also goes to standard error as
// "program: warning" (for a tool whose screen has stopped).
std::string history_finish(HistoryEvent& event, bool on_stderr = true);
