/*
 * Wraps a line so that each call goes on to the wrapped line and its bytes also land in a trace
 * file. One trace state is shared by the whole program, and its file is chosen once, by
 * trace_start or else by the first TracedLine. Bytes gather in an object's burst buffers until a
 * change of direction or speed, a longer pause, a note or the destructor writes them as one line.
 * After a failed write the file is closed and later calls only forward.
 */
#include "radiolink/line_trace.h"

#include "common/text.h"
#include "platform/platform.h"
#include "platform/ports.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Trace {
    bool chosen = false;        // trace_start ran, or QVR_TRACE was looked at
    FILE* file = nullptr;
    std::string path;
    std::string warning;        // the one warning of a trace that failed
    bool warning_shown = false;
};
Trace trace;

void show_warning()
{
    if (trace.warning.empty() || trace.warning_shown)
        return;
    trace.warning_shown = true;
    std::fprintf(stderr, "%s: warning: %s\n", program_invocation_short_name, trace.warning.c_str());
}

// A trace that could not be written: closed, and its warning kept for the
// end of the program.
void trace_failed(int err)
{
    // err was passed in by value, so it survives whatever fclose does to errno.
    if (trace.file)
        std::fclose(trace.file);
    trace.file = nullptr;
    if (trace.warning.empty()) {
        const char* why = err == EEXIST ? "the file exists and is no trace: it is left as it is"
                        : err == ENXIO  ? "a pipe that no one reads"
                                        : std::strerror(err);
        trace.warning = "cannot write the trace " + shown_utf8(trace.path) + " (" + why +
                        "); the transfer is not affected";
        // Registered once, with the first failure. If trace_start has already printed the warning,
        // warning_shown keeps the exit call silent.
        std::atexit(show_warning);
    }
}

// Every trace begins so (the header of write_header).
const char TRACE_HEADER_START[] = "# qvr";

void open_trace(const std::string& path)
{
    // Set even for an empty path, so that a later TracedLine does not look at QVR_TRACE again.
    trace.chosen = true;
    trace.path = path;
    if (path.empty())
        return;
    // Only a new file or a trace is appended to: a trace named by mistake
    // after a personality never spoils it.
    trace.file = file_open_log(path, TRACE_HEADER_START);
    if (!trace.file)
        trace_failed(errno);
}

void write_line(const std::string& line)
{
    if (!trace.file)
        return;
    // Flushed line by line, so the file is current even if the program dies during a transfer.
    if (std::fputs(line.c_str(), trace.file) < 0 || std::fflush(trace.file) != 0)
        trace_failed(errno ? errno : EIO);
}

// The monotonic clock keeps the intervals right when the system time is changed. 5 s and 250000000
// ns give 5250.
long now_ms()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Set by each TracedLine that writes a header, so the times count from the latest header.
long start_ms = 0;

std::string stamp(const char* direction, int baud, long at_ms)
{
    char head[48];
    std::snprintf(head, sizeof head, "%8ld %-3s %5d  ", at_ms - start_ms, direction, baud);
    return head;
}

}  // namespace

bool trace_start(const std::string& path)
{
    const char* env = std::getenv("QVR_TRACE");
    open_trace(!path.empty() ? path : env ? env : "");
    show_warning();
    // Having no trace named counts as success.
    return trace.path.empty() || trace.file != nullptr;
}

TracedLine::TracedLine(Line& inner, int port_index) : inner_(inner)
{
    if (!trace.chosen) {
        const char* env = std::getenv("QVR_TRACE");
        open_trace(env ? env : "");
    }
    if (!trace.file)
        return;
    PortName name = port_index == 1 ? PORT_COM2 : PORT_COM1;
    std::string device = port_device(name);
    char real[PATH_MAX];
    std::string shown = device;
    if (::realpath(device.c_str(), real) && device != real)
        shown += std::string(" (") + real + ")";
    char when[64];
    std::time_t t = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S %Z", std::localtime(&t));
    start_ms = now_ms();
    write_line(std::string("# ") + program_invocation_short_name + " " + QVR_VERSION + ", " +
               (name == PORT_COM2 ? "COM2" : "COM1") + " = " + shown + ", " + when + "\n" +
               "#     ms dir  baud  hex |text|\n");
}

TracedLine::~TracedLine()
{
    end_burst();
}

void TracedLine::add(Direction direction, uint8_t byte)
{
    if (!trace.file)
        return;
    // end_burst leaves direction_ at NONE, so the first byte after it also comes through here and
    // sets the time of the new burst.
    if (direction != direction_) {
        end_burst();
        direction_ = direction;
        burst_ms_ = now_ms();
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%s%02X", hex_.empty() ? "" : " ", byte);
    hex_ += hex;
    text_ += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
}

void TracedLine::end_burst()
{
    if (direction_ != NONE && !hex_.empty())
        write_line(stamp(direction_ == OUT ? "out" : "in", baud_, burst_ms_) + hex_ + " |" + text_ + "|\n");
    direction_ = NONE;
    hex_.clear();
    text_.clear();
}

bool TracedLine::send(uint8_t byte)
{
    bool sent = inner_.send(byte);
    if (sent) {
        add(OUT, byte);
    } else if (trace.file) {
        // The bytes sent before the failure are written first, which keeps the trace in time
        // order.
        end_burst();
        char note[32];
        std::snprintf(note, sizeof note, "could not send %02X\n", byte);
        write_line(stamp("out", baud_, now_ms()) + note);
    }
    return sent;
}

int TracedLine::receive(long timeout_cs)
{
    int byte = inner_.receive(timeout_cs);
    if (byte >= 0) {
        // A poll with timeout 0 that finds nothing leaves no note and does not end the burst.
        add(IN, static_cast<uint8_t>(byte));
    } else if (timeout_cs > 0 && trace.file) {
        end_burst();
        write_line(stamp("in", baud_, now_ms()) + "nothing within " + std::to_string(timeout_cs) +
                   " cs\n");
    }
    return byte;
}

void TracedLine::discard_input()
{
    inner_.discard_input();
}

void TracedLine::set_baud(int baud)
{
    // The burst must be written while baud_ still holds the speed its bytes went at.
    if (baud != baud_)
        end_burst();
    baud_ = baud;
    inner_.set_baud(baud);
}

// link_write_image pauses 2 cs after each record, so a record's 8 + 2 x 32 = 72 characters form
// one line.
void TracedLine::pause(long cs)
{
    // One centisecond is the pacing between the characters of a command;
    // a longer pause ends the burst.
    if (cs >= 2)
        end_burst();
    inner_.pause(cs);
}
