// RadioLink: the conversation with a radio in programming mode over a Line
// (1200 baud 8N1, commands "G" + a command character, image data as
// upper-case hex, two characters a byte, high nibble first).
//
// Every operation returns what came of it as a LinkResult and shows
// nothing: the programs turn results and progress into their messages.
// Images are the 512 bytes of a RadioImage (its .bytes).
#pragma once

#include "image/radio_image.h"
#include "radiolink/line.h"

#include <cstdint>
#include <functional>
#include <string>

// Length of every image the link moves, as the int its operations take.
constexpr int LINK_IMAGE_SIZE = static_cast<int>(IMAGE_SIZE);
// Characters of an image read answer: two a byte and the closing one.
constexpr int IMAGE_ANSWER_CHARS = 2 * LINK_IMAGE_SIZE + 1;
// Records of an image write: 16 of 32 bytes.
constexpr int IMAGE_RECORDS = 16;

enum class LinkResult {
    done,
    no_answer,          // the radio answered every sync byte with 0x00, or a block not in full
    wrong_radio_type,   // identify found no accepted type code (a silent radio included)
    read_failed,        // a character of an image answer did not arrive
    port_lost,          // a character could not be handed to the line
    verify_differs,     // the radio's image read back whole, but different
};

// What a transfer reports while it runs. A step's first report has done 0
// (handshake and preparing report only that); reading counts the characters
// of the answer (every 32, then the closing one), writing the records sent.
enum class LinkStep { handshake, preparing, reading, writing };
struct LinkProgress {
    LinkStep step;
    int done;
    int total;
};
using ProgressFn = std::function<void(const LinkProgress&)>;

// Which radio type codes identify accepts: the writer and the reader take
// RADIO_TYPE and RADIO_TYPE_OLD, the main program only RADIO_TYPE.
enum RadioTypes { RADIO_TYPES_TOOLS, RADIO_TYPES_MAIN_PROGRAM };

// The four hex digits of an address, most significant first ("01E0").
std::string hex_address(uint16_t address);

// Line to 1200 baud 8N1.
void link_set_speed(Line& line);
// The wake byte 0x00 at 300 baud, a pause of 50 cs, the line back at 1200
// baud. done when the byte went out, else port_lost.
LinkResult link_wake(Line& line);
// Whether a handshake wakes the radio: send, or woken when the radio
// answered a sync byte just before (the knock with which a fleet finds it)
// and the handshake's sync bytes follow at once; a woken radio that does
// not answer the first of them is woken all the same.
enum class LinkWake { send, woken };
// Discards input, wakes (unless woken), then up to 2000 sync bytes 0x55,
// each answered within 200 cs. done on an answer other than 0x00 or on no
// answer at all; no_answer when every attempt was answered with 0x00.
LinkResult link_handshake(Line& line, LinkWake wake = LinkWake::send);
// What a radio answers to "G2": its type code and software level (0..255).
struct RadioIdentity {
    int type = -1;
    int level = -1;
};

// "G2"; done when the radio's type code is accepted and its level arrived,
// and radio then holds both; else wrong_radio_type, with radio.type the
// code answered when one arrived whole (a silent radio leaves radio as it
// was).
LinkResult link_identify(Line& line, RadioTypes types, RadioIdentity& radio);
// "G4" + count + address; stores the count bytes of the answer at
// image[address..]. no_answer when a character did not arrive within
// timeout_cs (what had arrived is kept, the rest is not touched). Bytes
// beyond the 512-byte image are read but not stored.
LinkResult link_read_block(Line& line, int address, uint8_t* image, int count, long timeout_cs);
// "G7"; the 512 bytes of the answer into buffer (at most length of them),
// then one more character that is dropped. read_failed when a character did
// not arrive within 200 cs.
LinkResult link_read_image(Line& line, uint8_t* buffer, int length,
                           const ProgressFn& progress = {});
// "G1" + count + address + the data in hex, 8 + 2 x count characters, each
// followed by 1 cs. A count of 256 or more is sent as "00". port_lost when
// a character did not go out (the ones after it are not sent).
LinkResult link_write_record(Line& line, const uint8_t* data, int count, int address);
// The image as 16 records of 32 bytes, 2 cs apart. port_lost when one did
// not go out whole (the records after it are not sent).
LinkResult link_write_image(Line& line, const uint8_t* image, int length,
                            const ProgressFn& progress = {});
// Discards input, reads the radio's image into scratch and compares: done
// when equal, verify_differs, or read_failed.
LinkResult link_verify_image(Line& line, const uint8_t* image, uint8_t* scratch, int length,
                             const ProgressFn& progress = {});
// Reads the radio's alignment areas into image; no_answer when the radio did
// not answer a block in full.
LinkResult link_prepare_image(Line& line, uint8_t* image);
// "G9": the radio leaves programming mode.
LinkResult link_end(Line& line);
// The writer's start: speed, handshake, identify (the tools' types),
// preparing: the alignment areas into image. done when ready to write;
// no_answer (handshake or an area), wrong_radio_type.
LinkResult link_begin_write(Line& line, uint8_t* image, RadioIdentity& radio,
                            const ProgressFn& progress = {}, LinkWake wake = LinkWake::send);
// The start of a read: speed, handshake, identify, reading: the whole image
// into buffer. done, no_answer, wrong_radio_type or read_failed.
LinkResult link_begin_read(Line& line, uint8_t* buffer, int length, RadioTypes types,
                           RadioIdentity& radio, const ProgressFn& progress = {},
                           LinkWake wake = LinkWake::send);
