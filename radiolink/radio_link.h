// RadioLink: the conversation with a radio in programming mode over the
// programming cable (1200 baud 8N1, commands "G" + a command character,
// image data as upper-case hex, two characters a byte, high nibble first).
//
// Every operation takes the port_index of CommPort (0 = COM1, 1 = COM2).
// Progress and failures are shown with message_box (attribute 14). Images
// are the 512 bytes of a RadioImage (its .bytes).
#pragma once

#include "image/radio_image.h"

#include <cstdint>
#include <string>

// Length of every image the link moves, as the int its operations take.
constexpr int LINK_IMAGE_SIZE = static_cast<int>(IMAGE_SIZE);

// Software level of the radio from the last successful identify, as decimal
// text ("16" for 0x10); empty until then.
extern char radio_level[4];

// Which radio type codes identify accepts: the writer and the reader take
// 0x21 and 0x1D, the main program only 0x21.
enum RadioTypes { RADIO_TYPES_TOOLS, RADIO_TYPES_MAIN_PROGRAM };

// The four hex digits of an address, most significant first ("01E0").
std::string hex_address(uint16_t address);

// Line to 1200 baud 8N1; 1.
int link_set_speed(int port_index);
// The wake byte 0x00 at 300 baud, a pause of 50 cs, the line back at 1200
// baud. Returns 1 when the byte went out.
int link_wake(int port_index);
// Flush, wake, then up to 2000 sync bytes 0x55, each answered within 200 cs.
// 1 on an answer other than 0x00 or on no answer at all; 0 when every
// attempt was answered with 0x00.
int link_handshake(int port_index);
// "G2"; 1 when the radio's type code is accepted (radio_level is then set),
// else 0.
int link_identify(int port_index, RadioTypes types);
// "G4" + count + address; stores the count bytes of the answer at
// image[address..]. Returns count, or -3 when a character did not arrive
// within timeout_cs (what had arrived is kept, the rest is not touched).
// Bytes beyond the 512-byte image are read but not stored.
int link_read_block(int address, uint8_t* image, int count, int port_index, long timeout_cs);
// "G7"; the 512 bytes of the answer into buffer (at most length of them),
// then one more character that is dropped. 512, or -3 after "Read failed.
// Check Connection." when a character did not arrive within 200 cs.
int link_read_image(uint8_t* buffer, int length, int port_index);
// "G1" + count + address + the data in hex; returns the characters sent,
// 8 + 2 x count when all went out. A count of 256 or more is sent as "00".
int link_write_record(const uint8_t* data, int count, int address, int port_index);
// The image as 16 records of 32 bytes, 2 cs apart. 1 when every record went
// out whole; 0 when one did not (the records after it are not sent).
int link_write_image(const uint8_t* image, int length, int port_index);
// Reads the radio's image into scratch and compares: 1 equal, 0 different
// or unreadable.
int link_verify_image(const uint8_t* image, uint8_t* scratch, int length, int port_index);
// Reads the radio's alignment areas into image. 6 (the count of the last
// area), or -3 when the radio did not answer a block in full.
int link_prepare_image(uint8_t* image, int port_index);
// "G9": the radio leaves programming mode. Returns the characters sent.
int link_end(int port_index);
// The writer's start: speed, handshake, identify, alignment areas into
// image. > 0 ready to write; -2 wrong radio type; -3 no answer.
int link_begin_write(uint8_t* image, int port_index);
// The start of a read: speed, handshake, identify, the whole image into
// buffer. purpose 1: the main program writing tracking data, 2: it reading
// them, anything else (0): the reader reading a personality. 512, -2 wrong
// radio type, -3 no answer or a failed read.
int link_begin_read(uint8_t* buffer, int length, int port_index, int purpose);
