// CommPort: the serial port driver of the radio programming cable.
//
// Two numberings of a port are in use and every operation says which one it
// takes:
//   port_number  1 = COM1, 2 = COM2 (any value but 2 selects COM1):
//                comm_open, comm_close, comm_base_address.
//   port_index   0 = COM1, 1 = COM2 (any value but 1 selects COM1):
//                every byte-level operation and SerialLine.
//
// COM1 and COM2 are the devices of the qvr.ports map. Received bytes are
// kept in a 12288-byte ring per port, which the driver fills itself with
// non-blocking reads whenever the program asks for the count or a byte, or
// while it waits for one. Time is in centiseconds (now_cs, delay_cs of the
// platform layer); waits sleep.
#pragma once

#include <cstdint>
#include <string>

#include "platform/port_access.h"

constexpr int RING_SIZE = 12288;

// The receive ring of one port. The byte to read next is buffer[tail];
// head is where the next received byte goes. Both wrap to 0 at size.
struct ReceiveRing {
    int16_t count;
    uint16_t head;
    uint16_t tail;
    uint16_t size;
    uint8_t buffer[RING_SIZE];
};

// Stores a received byte; false (and the byte dropped) when the ring is full.
bool ring_store(ReceiveRing& ring, uint8_t byte);
// Takes the next byte; 0 when the ring is empty.
int ring_take(ReceiveRing& ring);
// The ring of a port (port_index), for inspection.
ReceiveRing& comm_ring(int port_index);

// 1 when the port's device was opened, locked and set to raw 8N1 at 1200
// baud; 0 when it is absent, no terminal, in use by another program or
// cannot be set up. The ring is not reset.
int comm_open(int port_number);
// 1 when the port was open and its device settings were put back and the
// lock released; 0 when the port was not open.
int comm_close(int port_number);
// Why the last comm_open of the port failed (PORT_USABLE after one that
// succeeded).
const PortAccess& comm_open_failure(int port_number);
// That reason as one short line naming the port and its device, "COM1 no
// such device: /dev/ttyUSB0"; a device too long for the message box shows
// its end after "...". For a refused qvr.ports, the reason it was refused.
std::string comm_open_failure_line(int port_number);

// 0x3F8 (COM1) or 0x2F8 (COM2) when the port's device exists and is a
// terminal device, else 0.
unsigned comm_base_address(int port_number);

// Sets the line: divisor of 115200 baud (96 = 1200, 384 = 300), word length
// code (3 = 8 bits), parity code (0 = none, 1 odd, 3 even), two stop bits.
// Returns the line control value (word AND 3) XOR (two_stop AND 1) x 4
// XOR (parity AND 3) x 8, masked to 5 bits.
int comm_set_line(int port_index, uint16_t divisor, int word_code, int parity_code,
                  int two_stop);

// Line status in the UART's bits: 0x01 data waiting, 0x20 and 0x40 when all
// output has left. 0 for a port that is not open.
int comm_line_status(int port_index);

// Empties the ring and what the system holds unread for the port; returns 0.
int comm_flush(int port_index);
// Number of unread bytes.
int comm_rx_count(int port_index);
// The next byte 0..255, or 0 when nothing is waiting.
int comm_get(int port_index);
// The next byte 0..255, or -1 when nothing arrived within timeout_cs.
int comm_read_byte(int port_index, long timeout_cs);

// 1 once all output has left the port; 0 when it did not within 2 seconds,
// or the port is not open or lost.
int comm_wait_tx_empty(int port_index);
// 1 once the byte is handed to the port (after the previous one has left);
// 0 when it could not be.
int comm_write_byte(int byte, int port_index);
