// The event the history benchmarks record: a whole write as a tool makes
// it, with three images of 512 bytes that differ from event to event.
#pragma once

#include <cstdint>
#include <vector>

#include "common/sha256.h"
#include "history/history.h"

inline HistoryEvent sample_event(int i)
{
    HistoryEvent e;
    e.started_ms = history_now_ms();
    e.duration_ms = 23330;
    e.program = "qvrwt";
    e.mode = "write";
    e.file_name = "BENCH.QVR";
    e.file_sha256 = sha256_hex(&i, sizeof i);
    e.radio_type = 0x21;
    e.radio_level = "16";
    std::vector<uint8_t> image(512);
    for (size_t b = 0; b < image.size(); ++b)
        image[b] = static_cast<uint8_t>(b * 7 + i);
    e.fingerprint = history_fingerprint(image.data());
    e.image_before = image;
    e.image_written = image;
    e.image_read = image;
    return e;
}
