// Printers as CUPS queues, through libcups: the queue's state in the terms
// of a parallel printer's status byte (platform/printer_port.h), and a
// printout sent as one job. A queue name of "" is the system's default
// destination. The server is the one libcups finds (CUPS_SERVER, the
// client configuration, the local scheduler).
#pragma once

#include <cstdint>
#include <string>

// "cups:QUEUE" names a queue in place of a device; "cups:" is the default.
constexpr char QUEUE_PREFIX[] = "cups:";

// True when device names a queue; then queue is its name.
bool device_is_queue(const std::string& device, std::string& queue);

// The status byte the queue stands for: a missing queue or an unreachable
// printer or server PRINTER_ABSENT; a stopped queue, a paused one or one
// that takes no jobs off line (I/O error, not selected); media-empty out of
// paper; else ready.
uint8_t queue_status_byte(const std::string& queue);

// True when the system has a default destination.
bool queue_default_exists();

// What queue_print did: the job's number (0 when the queue did not take
// it), the queue's name (the default's own name for ""), and libcups's
// reason when refused.
struct QueueJob {
    int id = 0;
    std::string queue;
    std::string error;
};

// Sends text (as it is: CR LF lines, form feeds) as one plain-text job
// titled title.
QueueJob queue_print(const std::string& queue, const std::string& title, const std::string& text);
