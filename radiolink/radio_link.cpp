#include "radiolink/radio_link.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int RECORD_BYTES = LINK_IMAGE_SIZE / IMAGE_RECORDS;
constexpr long READ_TIMEOUT_CS = 200;
constexpr long IDENTIFY_TIMEOUT_CS = 40;
constexpr int SYNC_ATTEMPTS = 2000;

void report(const ProgressFn& progress, LinkStep step, int done, int total)
{
    if (progress)
        progress({step, done, total});
}

// The value of one hex character: character - 0x30, minus 7 more above 9.
int nibble(int c)
{
    int v = c - 0x30;
    return v > 9 ? v - 7 : v;
}

int hex_byte(int high, int low)
{
    return (nibble(high) * 16 + nibble(low)) & 0xFF;
}

// One byte of an answer: its two hex characters, each waited for up to
// timeout_cs; -1 when either does not come.
int receive_hex_byte(Line& line, long timeout_cs)
{
    int high = line.receive(timeout_cs);
    int low = high < 0 ? -1 : line.receive(timeout_cs);
    return low < 0 ? -1 : hex_byte(high, low);
}

// Sends the characters of text, each followed by a pause of 1 cs, stopping
// at the first that does not go out.
LinkResult send_text(Line& line, const char* text)
{
    for (const char* c = text; *c; ++c) {
        if (!line.send(static_cast<uint8_t>(*c)))
            return LinkResult::port_lost;
        line.pause(1);
    }
    return LinkResult::done;
}

}  // namespace

std::string hex_address(uint16_t address)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(address));
    return text;
}

void link_set_speed(Line& line)
{
    line.set_baud(1200);
}

LinkResult link_wake(Line& line)
{
    line.set_baud(300);
    bool sent = line.send(0x00);
    line.pause(50);
    line.set_baud(1200);
    return sent ? LinkResult::done : LinkResult::port_lost;
}

LinkResult link_handshake(Line& line, LinkWake wake)
{
    line.discard_input();
    int attempt = 0;
    if (wake == LinkWake::woken) {
        // The radio answered a sync byte just before: the first sync at
        // once. Silence means it is not awake (any more): it is woken, and
        // what it may still answer to that sync is dropped after the wake's
        // pause, then the attempts start over.
        line.send(0x55);
        int answer = line.receive(READ_TIMEOUT_CS);
        if (answer > 0)
            return LinkResult::done;
        if (answer < 0) {
            link_wake(line);
            line.discard_input();
        } else {
            attempt = 1;
        }
    } else {
        link_wake(line);
    }
    for (; attempt < SYNC_ATTEMPTS; ++attempt) {
        line.send(0x55);
        // 0x00 is no answer: try again at once. Silence ends the handshake
        // as well; identify then finds no radio.
        if (line.receive(READ_TIMEOUT_CS) != 0)
            return LinkResult::done;
    }
    return LinkResult::no_answer;
}

LinkResult link_identify(Line& line, RadioTypes types, RadioIdentity& radio)
{
    send_text(line, "G2");
    int c[4];
    for (int& ch : c)
        ch = line.receive(IDENTIFY_TIMEOUT_CS);
    // A time-out (-1) decodes like a character, into no accepted type code.
    // An answer cut after the type has no level: the radio is not taken
    // either, rather than with a level made of time-outs.
    int type = hex_byte(c[0], c[1]);
    if (type != RADIO_TYPE && !(types == RADIO_TYPES_TOOLS && type == RADIO_TYPE_OLD)) {
        // A type code that arrived whole is kept: the radio answered, but is
        // not one of these.
        if (c[0] >= 0 && c[1] >= 0)
            radio.type = type;
        return LinkResult::wrong_radio_type;
    }
    if (c[2] < 0 || c[3] < 0)
        return LinkResult::wrong_radio_type;
    radio.type = type;
    radio.level = hex_byte(c[2], c[3]);
    return LinkResult::done;
}

LinkResult link_read_block(Line& line, int address, uint8_t* image, int count, long timeout_cs)
{
    char command[16];
    std::snprintf(command, sizeof command, "G4%02X%s", count & 0xFF,
                  hex_address(static_cast<uint16_t>(address)).c_str());
    send_text(line, command);
    for (int i = 0; i < count; ++i) {
        int byte = receive_hex_byte(line, timeout_cs);
        // A missing character would leave a wrong value in the image, and a
        // write would then carry it into the radio.
        if (byte < 0)
            return LinkResult::no_answer;
        if (address + i >= 0 && address + i < LINK_IMAGE_SIZE)
            image[address + i] = static_cast<uint8_t>(byte);
    }
    return LinkResult::done;
}

LinkResult link_read_image(Line& line, uint8_t* buffer, int length, const ProgressFn& progress)
{
    send_text(line, "G7");
    for (int i = 0; i < LINK_IMAGE_SIZE; ++i) {
        int byte = receive_hex_byte(line, READ_TIMEOUT_CS);
        // Either half missing leaves the rest of the answer out of step.
        if (byte < 0)
            return LinkResult::read_failed;
        if (i < length)
            buffer[i] = static_cast<uint8_t>(byte);
        if (i % 16 == 15)
            report(progress, LinkStep::reading, 2 * (i + 1), IMAGE_ANSWER_CHARS);
    }
    line.receive(READ_TIMEOUT_CS);   // the radio's closing character
    report(progress, LinkStep::reading, IMAGE_ANSWER_CHARS, IMAGE_ANSWER_CHARS);
    return LinkResult::done;
}

LinkResult link_write_record(Line& line, const uint8_t* data, int count, int address)
{
    if (count < 0)
        count = 0;
    std::string text(8 + 2 * static_cast<size_t>(count) + 1, '\0');
    std::snprintf(text.data(), 9, "G1%02X%04X", count >= 256 ? 0u : static_cast<unsigned>(count),
                  static_cast<unsigned>(address) & 0xFFFFu);
    for (int i = 0; i < count; ++i)
        std::snprintf(text.data() + 8 + 2 * i, 3, "%02X", static_cast<unsigned>(data[i]));
    return send_text(line, text.c_str());
}

LinkResult link_write_image(Line& line, const uint8_t* image, int length,
                            const ProgressFn& progress)
{
    for (int address = 0; address + RECORD_BYTES <= length && address < LINK_IMAGE_SIZE;
         address += RECORD_BYTES) {
        LinkResult sent = link_write_record(line, image + address, RECORD_BYTES, address);
        if (sent == LinkResult::done)
            report(progress, LinkStep::writing, address / RECORD_BYTES + 1, IMAGE_RECORDS);
        line.pause(2);
        // A record cut short would make the radio take the next one as its data.
        if (sent != LinkResult::done)
            return sent;
    }
    return LinkResult::done;
}

LinkResult link_verify_image(Line& line, const uint8_t* image, uint8_t* scratch, int length,
                             const ProgressFn& progress)
{
    line.discard_input();
    LinkResult read = link_read_image(line, scratch, length, progress);
    if (read != LinkResult::done)
        return read;
    int compared = length < LINK_IMAGE_SIZE ? length : LINK_IMAGE_SIZE;
    return std::memcmp(image, scratch, static_cast<size_t>(compared)) == 0
               ? LinkResult::done
               : LinkResult::verify_differs;
}

// The radio's alignment areas go into the image before a personality is
// written around them, so that the radio gets its own values back.
LinkResult link_prepare_image(Line& line, uint8_t* image)
{
    for (const auto& area : alignment_areas) {
        LinkResult read = link_read_block(line, area.offset, image, area.length, READ_TIMEOUT_CS);
        if (read != LinkResult::done)
            return read;
    }
    return LinkResult::done;
}

LinkResult link_end(Line& line)
{
    return send_text(line, "G9");
}

namespace {

// Speed, handshake and identify, the start of every transfer.
LinkResult enter_programming(Line& line, RadioTypes types, RadioIdentity& radio,
                             const ProgressFn& progress, LinkWake wake)
{
    link_set_speed(line);
    report(progress, LinkStep::handshake, 0, 0);
    LinkResult result = link_handshake(line, wake);
    if (result == LinkResult::done)
        result = link_identify(line, types, radio);
    return result;
}

}  // namespace

LinkResult link_begin_write(Line& line, uint8_t* image, RadioIdentity& radio,
                            const ProgressFn& progress, LinkWake wake)
{
    LinkResult result = enter_programming(line, RADIO_TYPES_TOOLS, radio, progress, wake);
    if (result != LinkResult::done)
        return result;
    report(progress, LinkStep::preparing, 0, 0);
    return link_prepare_image(line, image);
}

LinkResult link_begin_read(Line& line, uint8_t* buffer, int length, RadioTypes types,
                           RadioIdentity& radio, const ProgressFn& progress, LinkWake wake)
{
    LinkResult result = enter_programming(line, types, radio, progress, wake);
    if (result != LinkResult::done)
        return result;
    report(progress, LinkStep::reading, 0, IMAGE_ANSWER_CHARS);
    return link_read_image(line, buffer, length, progress);
}
