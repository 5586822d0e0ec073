// Reading the history database and naming radios in it. None of these
// creates a database that does not exist: an absent one simply holds no
// events. Each answers ok, or failed with a text naming the database.
// With the shop's server configured they read and label there (every
// bench's events, numbered by the server); a listing or an event the server
// cannot give comes from the local database instead, ok with the warning
// in the status's text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "history/history.h"

struct HistoryEntry {
    int64_t id = 0;          // the event number
    HistoryEvent event;
    std::string label;       // the shop's name for the radio, or empty
    std::string new_label;   // likewise for new_fingerprint
    std::string bench;       // the bench that recorded it, when read from the shop's server
    // The hashes stored beside the images (history_find only; "" for an
    // image recorded before they were kept).
    std::string before_sha256, written_sha256, read_sha256;
};

struct HistoryQuery {
    std::string radio{};           // only this radio (before or after the event): a
                                   // fingerprint's beginning in any case, or its label
    std::string file_name{};       // only this file: a full path, or a name with or
                                   // without its extension, in any case
    int64_t since_ms = INT64_MIN;  // only events started then or later
    bool failed_only = false;      // only events whose outcome is not "done"
    int limit = 0;                 // at most this many (0: all)
};

// Hands each matching event to each as it is read, newest first, without
// its images, so that a listing's memory does not grow with the history.
// shop is true for events from the shop's server (every bench's), false
// for this bench's own; a listing holds one kind or the other.
using HistoryEach = std::function<void(const HistoryEntry& entry, bool shop)>;
HistoryStatus history_each(const HistoryQuery& query, const HistoryEach& each);

// The matching events, newest first, without their images.
HistoryStatus history_list(const HistoryQuery& query, std::vector<HistoryEntry>& out);

// One event with its images; not_found when there is no such event.
HistoryStatus history_find(int64_t id, HistoryEntry& out);

// Attaches text as the shop's name of the radio with this fingerprint
// (replacing an earlier one; empty text takes it away).
HistoryStatus history_set_label(const std::string& fingerprint, const std::string& text);
