// How events are written for people: times, radios with their labels, the
// one-line summary that qvrtool's listing and qvr's history view share.
#pragma once

#include <cstdint>
#include <string>

#include "history/history_store.h"

// "2026-12-24 22:41:05" in local time.
std::string history_local_time(int64_t ms);
// "2026-12-24T21:41:05Z".
std::string history_utc_time(int64_t ms);

// The start of a day or minute in local time: "YYYY-MM-DD" or
// "YYYY-MM-DD HH:MM" (also with "T" between). False when it is not one.
bool history_parse_date(const std::string& text, int64_t& ms);

// A fingerprint with the shop's label beside it: "3f2a9c01be77 (Unit 7)";
// "-" when there is no fingerprint.
std::string history_radio_text(const std::string& fingerprint, const std::string& label);

// "done", or the failure with the message the user saw:
// "verify failed: Error in verify.".
std::string history_outcome_text(const HistoryEvent& event);

// One event on one line: number, local start, program and mode, unit,
// file (a long path by its last 29 characters after "..."), radio, outcome.
std::string history_event_line(const HistoryEntry& entry);
