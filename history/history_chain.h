// Every event carries a global name and its place in its bench's chain:
// the event's hash covers its content and the hash of the bench's event
// before it, so an event removed, changed or put in afterwards shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/history.h"

struct EventStamp {
    std::string uuid{};      // the event's global name (a random UUID)
    std::string bench{};     // the bench that recorded it
    int64_t seq = 0;         // its place in the bench's chain, from 1
    std::string prev_hash{}; // the hash of the bench's event before it ("" for the first)
    std::string hash{};      // SHA-256 of history_canonical, lower-case hex
};

// $QVR_BENCH, else the host name.
std::string history_bench();

// A new random UUID (version 4), lower-case: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string history_new_uuid();

// The SHA-256 of an event's three images, lower-case hex ("" for none):
// what its hash covers of them.
struct ImageHashes {
    std::string before{}, written{}, read{};
};
ImageHashes history_image_hashes(const HistoryEvent& event);

// The bytes an event's hash covers: each field as "name=length:value\n",
// in a fixed order, the images by their SHA-256.
std::string history_canonical(const HistoryEvent& event, const ImageHashes& images,
                              const EventStamp& stamp);

// SHA-256 of history_canonical, of the event with its own images.
std::string history_chain_hash(const HistoryEvent& event, const EventStamp& stamp);

// One event as a chain check sees it: the number it is listed by, its
// content (the images may be left out of it: images holds their hashes)
// and its stamp.
struct ChainRow {
    int64_t id = 0;
    HistoryEvent event;
    ImageHashes images;
    EventStamp stamp;
};

// Checks the chains of the rows (any order): one line per event removed,
// changed or put in, naming it; empty when every chain holds.
std::vector<std::string> history_chain_problems(std::vector<ChainRow> rows);
