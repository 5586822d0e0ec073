/*
 * Forwards line operations to the comm routines for the port at port_index_; pausing just delays.
 */
#include "radiolink/line.h"

#include "platform/platform.h"
#include "radiolink/comm_port.h"

bool SerialLine::send(uint8_t byte)
{
    return comm_write_byte(byte, port_index_) == 1;
}

int SerialLine::receive(long timeout_cs)
{
    return comm_read_byte(port_index_, timeout_cs);
}

void SerialLine::discard_input()
{
    comm_flush(port_index_);
}

// The divisor is 115200 / baud, so 1200 gives 96 and 300 gives 384; baud must not be zero.
void SerialLine::set_baud(int baud)
{
    // 8 data bits (word code 3), no parity, one stop bit.
    comm_set_line(port_index_, static_cast<uint16_t>(115200 / baud), 3, 0, 0);
}

void SerialLine::pause(long cs)
{
    delay_cs(cs);
}
