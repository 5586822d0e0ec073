/*
 * Lets a CUPS queue stand in for a parallel printer: it recognises queue names, expresses a
 * queue's state in the printer status bits, and sends text as a job. Each query or print looks the
 * destination up again through find_dest and frees it before returning, so no queue data is kept
 * between calls.
 */
#include "printqueue/print_queue.h"

#include <cups/cups.h>

#include <cstring>

#include "platform/printer_port.h"

namespace {

// The destination, or nullptr when there is none of that name (or no
// server to ask). Freed by the caller with cupsFreeDests.
cups_dest_t* find_dest(const std::string& queue)
{
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr);
}

// A reason of the printer-state-reasons list: exactly that keyword, or it
// with its -error, -warning or -report ending.
bool has_reason(const char* reasons, const char* keyword)
{
    // Walks the comma-separated list; a null list has no reasons. For "media-empty" the entry
    // "media-empty-warning" matches: its first 11 characters are equal and a '-' follows. An entry
    // that goes on with another character does not match.
    size_t n = std::strlen(keyword);
    for (const char* p = reasons; p && *p;) {
        const char* end = std::strchr(p, ',');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len >= n && std::strncmp(p, keyword, n) == 0 &&
            (len == n || p[n] == '-'))
            return true;
        p = end ? end + 1 : nullptr;
    }
    return false;
}

}  // namespace

bool device_is_queue(const std::string& device, std::string& queue)
{
    // sizeof counts the closing NUL, hence the 1 taken off. "cups:office" gives "office" and
    // "cups:" gives "", the default; without the prefix queue is left unchanged.
    size_t n = sizeof QUEUE_PREFIX - 1;
    if (device.compare(0, n, QUEUE_PREFIX) != 0)
        return false;
    queue = device.substr(n);
    return true;
}

uint8_t queue_status_byte(const std::string& queue)
{
    cups_dest_t* dest = find_dest(queue);
    if (!dest)
        return PRINTER_ABSENT;
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* reasons = cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // Ready (0x90) unless a test below says otherwise; an option the queue does not report counts
    // as no objection. The order sets the priority: offline, then paper (0x28), then stopped,
    // paused or refusing jobs (0x88). "5" is IPP's state for a stopped printer.
    uint8_t status = PRINTER_NOT_BUSY | PRINTER_SELECTED;
    if (has_reason(reasons, "offline"))
        status = PRINTER_ABSENT;
    else if (has_reason(reasons, "media-empty") || has_reason(reasons, "media-needed"))
        status = PRINTER_OUT_OF_PAPER | PRINTER_IO_ERROR;
    else if ((state && std::strcmp(state, "5") == 0) || has_reason(reasons, "paused") ||
             (accepting && std::strcmp(accepting, "false") == 0))
        status = PRINTER_NOT_BUSY | PRINTER_IO_ERROR;
    // The option strings belong to dest, so it is freed only after the last test.
    cupsFreeDests(1, dest);
    return status;
}

bool queue_default_exists()
{
    cups_dest_t* dest = find_dest("");
    // The destination is gone after this; the return below compares the pointer with null and does
    // not read through it.
    cupsFreeDests(dest ? 1 : 0, dest);
    return dest != nullptr;
}

QueueJob queue_print(const std::string& queue, const std::string& title, const std::string& text)
{
    QueueJob job;
    job.queue = queue;
    cups_dest_t* dest = find_dest(queue);
    if (!dest) {
        job.error = cupsLastErrorString();
        return job;
    }
    // For an empty queue name this puts in the default destination's real name.
    job.queue = dest->name;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    int id = 0;
    // Create, start, write and finish run in turn, and the first failure skips the rest. job.id is
    // set only when all four succeed, so a caller never sees the number of an incomplete job.
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &id, title.c_str(), 0, nullptr) ==
            IPP_STATUS_OK &&
        cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, id, title.c_str(), CUPS_FORMAT_TEXT,
                              0, nullptr, 1) == HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, text.data(), text.size()) == HTTP_STATUS_CONTINUE &&
        cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK)
        job.id = id;
    else
        job.error = cupsLastErrorString();
    // id is set once the job exists, so this case is a job created but not completed. The error
    // text was copied before, so cancelling cannot replace it.
    if (id != 0 && job.id == 0)
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, id);   // nothing half sent stays queued
    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    return job;
}
