/*
 * Shows the radio link's results and progress as message boxes and remembers the text of the
 * waiting ones. Each waiting box passes through show_failure, which appends to one file-wide
 * string before drawing; take_transfer_failures hands that string over. The two begin functions
 * give the link a progress callback and show a failed start once the link has returned.
 */
#include "transfer/transfer.h"

#include "radiolink/comm_port.h"
#include "screen/screen.h"

#include <cstdio>
#include <string>

const char* const CHECK_CONNECTIONS = "Error - Check Connections. Recycle power on radio.";

namespace {

std::string failure_shown;

// A waiting box of the transfer, remembered as the failure the user saw
// (after the ones before it, " / " between them).
void show_failure(const char* text, const char* second_line)
{
    // Recorded before the box is drawn; two failures A and B read "A / B".
    if (!failure_shown.empty())
        failure_shown += " / ";
    failure_shown += text;
    if (second_line) {
        failure_shown += ' ';
        failure_shown += second_line;
    }
    message_box(TRANSFER_ATTR, text, BOX_WAIT, second_line);
}

}  // namespace

void show_transfer(const char* text, int mode)
{
    // Only waiting boxes count as failures; busy ones leave the record alone.
    if (mode == BOX_WAIT)
        show_failure(text, nullptr);
    else
        message_box(TRANSFER_ATTR, text, mode, nullptr);
}

std::string take_transfer_failures()
{
    std::string taken;
    // Swapping with an empty string also clears the record, so a failure is handed out once.
    taken.swap(failure_shown);
    return taken;
}

int comm_open_checked(int port_number)
{
    int r = comm_open(port_number);
    // Here 0 means failure. The temporary string behind c_str() lives until show_failure returns.
    if (r == 0)
        show_failure("Failed to initialize Comm Port.",
                     comm_open_failure_line(port_number).c_str());
    return r;
}

int comm_close_checked(int port_number)
{
    int r = comm_close(port_number);
    if (r == 0)
        show_failure("Failed to Restore initialized Comm Port.",
                     "   ERROR:  Interrupts still active     ");
    return r;
}

void show_progress_row(const LinkProgress& progress)
{
    if (progress.done == 0)
        return;
    // The longest text fits: two ints of up to 11 characters, " of ", a space and "characters
    // read" make 42, plus the terminator.
    char text[48];
    std::snprintf(text, sizeof text, "%d of %d %s", progress.done, progress.total,
                  progress.step == LinkStep::writing ? "records sent" : "characters read");
    message_box_progress(text);
}

void show_read_failure(LinkResult result)
{
    if (result == LinkResult::read_failed)
        show_transfer("Read failed. Check Connection.", BOX_WAIT);
}

namespace {

// The boxes of a failed start; a failed read has its own.
void show_start_failure(LinkResult result)
{
    // The result done matches no branch and shows nothing.
    if (result == LinkResult::wrong_radio_type)
        show_transfer("Incorrect radio type.", BOX_WAIT);
    else if (result == LinkResult::read_failed)
        show_read_failure(result);
    else if (result != LinkResult::done)
        show_transfer(CHECK_CONNECTIONS, BOX_WAIT);
}

}  // namespace

LinkResult begin_write_shown(Line& line, uint8_t* image, RadioIdentity* radio)
{
    RadioIdentity answered;
    LinkResult result = link_begin_write(line, image, answered, [](const LinkProgress& p) {
        if (p.step == LinkStep::handshake)
            show_transfer("Beginning radio handshake sequence.", BOX_BUSY);
        else if (p.step == LinkStep::preparing)
            show_transfer("Preparing radio personality.", BOX_BUSY);
    });
    show_start_failure(result);
    // Copied after a failure too, so callers go by the result first.
    if (radio)
        *radio = answered;
    return result;
}

LinkResult begin_read_shown(Line& line, uint8_t* buffer, int length, RadioTypes types,
                            const char* purpose, RadioIdentity& radio)
{
    LinkResult result =
        link_begin_read(line, buffer, length, types, radio, [purpose](const LinkProgress& p) {
            // After the handshake, a report with done 0 draws the purpose box; later counts only
            // update the row beneath it.
            if (p.step == LinkStep::handshake)
                show_transfer("Beginning radio handshake sequence.", BOX_BUSY);
            else if (p.done == 0)
                show_transfer(purpose, BOX_BUSY);
            else
                show_progress_row(p);
        });
    show_start_failure(result);
    return result;
}
