// A trace of what goes over the programming cable, for finding out why a
// radio does not answer or answers wrongly. TracedLine wraps the line of a
// transfer and appends to the trace file every byte sent and received, one
// line per burst (the bytes of one direction, up to a change of direction or
// speed or a pause of the protocol):
//
//   # qvrwt 1.0.0, COM1 = /dev/ttyUSB0 (/dev/ttyUSB0), 2026-12-24 22:15:03 UTC
//   #     ms dir  baud  hex |text|
//        512 out  1200  55 |U|
//        531 in   1200  55 |U|
//       2541 in   1200  nothing within 200 cs
//
// Milliseconds count from the header; text shows bytes 20h..7Eh as they are
// and any other byte as '.'. The trace file is the one given to trace_to
// (the --trace option), else the one QVR_TRACE names; without either there
// is no trace. A trace that cannot be written costs one warning on standard
// error and never changes the transfer.
#pragma once

#include "radiolink/line.h"

#include <cstdio>
#include <string>

// Chooses this run's trace: the file of the --trace option when path is not
// empty, else the one QVR_TRACE names, and opens it for appending now. False,
// with the warning printed, when it cannot be opened. Without a call, the
// first TracedLine looks at QVR_TRACE itself (and a warning waits for the
// end of the program, as one written while a transfer runs would).
bool trace_start(const std::string& path);

class TracedLine : public Line {
public:
    // Wraps inner, the line of port_index (0 = COM1, 1 = COM2), and writes
    // the header when the run has a trace.
    TracedLine(Line& inner, int port_index);
    ~TracedLine() override;
    TracedLine(const TracedLine&) = delete;
    TracedLine& operator=(const TracedLine&) = delete;

    bool send(uint8_t byte) override;
    int receive(long timeout_cs) override;
    void discard_input() override;
    void set_baud(int baud) override;
    void pause(long cs) override;

private:
    enum Direction { NONE, OUT, IN };
    void add(Direction direction, uint8_t byte);
    void end_burst();

    Line& inner_;
    int baud_ = 1200;
    Direction direction_ = NONE;
    long burst_ms_ = 0;
    std::string hex_, text_;
};
