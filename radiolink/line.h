// Line: what the radio protocol needs from the programming cable. The real
// serial port implements it (SerialLine), and so can anything that plays a
// radio in memory: the protocol then runs without a device or a terminal.
//
// Bytes are sent one at a time, each once the one before it has left. Time
// is in centiseconds. A Line is used by one transfer at a time.
#pragma once

#include <cstdint>

class Line {
public:
    virtual ~Line() = default;
    // Hands one byte to the line once the previous one has left; false when
    // it could not be (the line is stuck, closed or gone).
    virtual bool send(uint8_t byte) = 0;
    // The next received byte 0..255, or -1 when none arrived within
    // timeout_cs (0: only what is already waiting).
    virtual int receive(long timeout_cs) = 0;
    // Drops everything received and not read yet.
    virtual void discard_input() = 0;
    // Sets the line to baud (1200 or 300), 8 data bits, no parity, one stop
    // bit, after what was sent has left.
    virtual void set_baud(int baud) = 0;
    // The protocol's pacing: a pause of cs centiseconds.
    virtual void pause(long cs) = 0;
};

// The line over one of the serial ports of CommPort (port_index 0 = COM1,
// 1 = COM2), which the caller opens and closes.
class SerialLine : public Line {
public:
    explicit SerialLine(int port_index) : port_index_(port_index) {}
    bool send(uint8_t byte) override;
    int receive(long timeout_cs) override;
    void discard_input() override;
    void set_baud(int baud) override;
    void pause(long cs) override;

private:
    int port_index_;
};
