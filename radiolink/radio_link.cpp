#include "radiolink/radio_link.h"

#include "radiolink/comm_port.h"
#include "platform/platform.h"
#include "screen/screen.h"

#include <cstdio>
#include <cstring>

char radio_level[4] = "";

namespace {

constexpr int MESSAGE_ATTR = 14;
constexpr int RECORD_BYTES = 32;
constexpr long READ_TIMEOUT_CS = 200;
constexpr long IDENTIFY_TIMEOUT_CS = 40;
constexpr int SYNC_ATTEMPTS = 2000;

constexpr int RADIO_TYPE = 0x21;
constexpr int RADIO_TYPE_OLD = 0x1D;   // accepted by the writer and the reader only

const char* const CHECK_CONNECTIONS = "Error - Check Connections. Recycle power on radio.";

void show(const char* text, int mode)
{
    message_box(MESSAGE_ATTR, text, mode, nullptr);
}

// How far a transfer has come, under the busy box that names it.
void show_progress(int done, int total, const char* what)
{
    char text[48];
    std::snprintf(text, sizeof text, "%d of %d %s", done, total, what);
    message_box_progress(text);
}

// Characters of an image read answer: two a byte and the closing one.
constexpr int IMAGE_ANSWER_CHARS = 2 * LINK_IMAGE_SIZE + 1;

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

}  // namespace

std::string hex_address(uint16_t address)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(address));
    return text;
}

int link_set_speed(int port_index)
{
    comm_set_line(port_index, 96, 3, 0, 0);
    return 1;
}

int link_wake(int port_index)
{
    comm_set_line(port_index, 384, 3, 0, 0);
    int sent = comm_write_byte(0x00, port_index);
    delay_cs(50);
    comm_set_line(port_index, 96, 3, 0, 0);
    return sent;
}

int link_handshake(int port_index)
{
    comm_flush(port_index);
    link_wake(port_index);
    for (int attempt = 0; attempt < SYNC_ATTEMPTS; ++attempt) {
        comm_write_byte(0x55, port_index);
        // 0x00 is no answer: try again at once. Silence ends the handshake
        // as well; identify then finds no radio.
        if (comm_read_byte(port_index, READ_TIMEOUT_CS) != 0)
            return 1;
    }
    return 0;
}

int link_identify(int port_index, RadioTypes types)
{
    comm_send_string("G2", port_index);
    int c[4];
    for (int& ch : c)
        ch = comm_read_byte(port_index, IDENTIFY_TIMEOUT_CS);
    // A time-out (-1) decodes like a character, into no accepted type code.
    int type = hex_byte(c[0], c[1]);
    int level = hex_byte(c[2], c[3]);
    if (type != RADIO_TYPE && !(types == RADIO_TYPES_TOOLS && type == RADIO_TYPE_OLD))
        return 0;
    std::snprintf(radio_level, sizeof radio_level, "%d", level);
    return 1;
}

int link_read_block(int address, uint8_t* image, int count, int port_index, long timeout_cs)
{
    char command[16];
    std::snprintf(command, sizeof command, "G4%02X%s", count & 0xFF,
                  hex_address(static_cast<uint16_t>(address)).c_str());
    comm_send_string(command, port_index);
    for (int i = 0; i < count; ++i) {
        int high = comm_read_byte(port_index, timeout_cs);
        int low = high < 0 ? -1 : comm_read_byte(port_index, timeout_cs);
        // A missing character would leave a wrong value in the image, and a
        // write would then carry it into the radio.
        if (low < 0)
            return -3;
        if (address + i >= 0 && address + i < LINK_IMAGE_SIZE)
            image[address + i] = static_cast<uint8_t>(hex_byte(high, low));
    }
    return count;
}

int link_read_image(uint8_t* buffer, int length, int port_index)
{
    comm_send_string("G7", port_index);
    for (int i = 0; i < LINK_IMAGE_SIZE; ++i) {
        int high = comm_read_byte(port_index, READ_TIMEOUT_CS);
        int low = high < 0 ? -1 : comm_read_byte(port_index, READ_TIMEOUT_CS);
        // Either half missing leaves the rest of the answer out of step.
        if (low < 0) {
            show("Read failed. Check Connection.", 0);
            return -3;
        }
        if (i < length)
            buffer[i] = static_cast<uint8_t>(hex_byte(high, low));
        if (i % 16 == 15)
            show_progress(2 * (i + 1), IMAGE_ANSWER_CHARS, "characters read");
    }
    comm_read_byte(port_index, READ_TIMEOUT_CS);   // the radio's closing character
    show_progress(IMAGE_ANSWER_CHARS, IMAGE_ANSWER_CHARS, "characters read");
    return LINK_IMAGE_SIZE;
}

int link_write_record(const uint8_t* data, int count, int address, int port_index)
{
    if (count < 0)
        count = 0;
    std::string text(8 + 2 * static_cast<size_t>(count) + 1, '\0');
    std::snprintf(text.data(), 9, "G1%02X%04X", count >= 256 ? 0u : static_cast<unsigned>(count),
                  static_cast<unsigned>(address) & 0xFFFFu);
    for (int i = 0; i < count; ++i)
        std::snprintf(text.data() + 8 + 2 * i, 3, "%02X", static_cast<unsigned>(data[i]));
    return comm_send_string(text.c_str(), port_index);
}

int link_write_image(const uint8_t* image, int length, int port_index)
{
    for (int address = 0; address + RECORD_BYTES <= length && address < LINK_IMAGE_SIZE;
         address += RECORD_BYTES) {
        int sent = link_write_record(image + address, RECORD_BYTES, address, port_index);
        if (sent == 8 + 2 * RECORD_BYTES)
            show_progress(address / RECORD_BYTES + 1, LINK_IMAGE_SIZE / RECORD_BYTES,
                          "records sent");
        delay_cs(2);
        // A record cut short would make the radio take the next one as its data.
        if (sent != 8 + 2 * RECORD_BYTES)
            return 0;
    }
    return 1;
}

int link_verify_image(const uint8_t* image, uint8_t* scratch, int length, int port_index)
{
    comm_flush(port_index);
    if (link_read_image(scratch, length, port_index) != LINK_IMAGE_SIZE)
        return 0;
    int compared = length < LINK_IMAGE_SIZE ? length : LINK_IMAGE_SIZE;
    return std::memcmp(image, scratch, static_cast<size_t>(compared)) == 0 ? 1 : 0;
}

// The radio's alignment areas go into the image before a personality is
// written around them, so that the radio gets its own values back.
int link_prepare_image(uint8_t* image, int port_index)
{
    int result = 0;
    for (const auto& area : alignment_areas) {
        result = link_read_block(area.offset, image, area.length, port_index, READ_TIMEOUT_CS);
        if (result <= 0)
            return result;
    }
    return result;
}

int link_end(int port_index)
{
    return comm_send_string("G9", port_index);
}

int link_begin_write(uint8_t* image, int port_index)
{
    link_set_speed(port_index);
    show("Beginning radio handshake sequence.", 1);
    if (!link_handshake(port_index)) {
        show(CHECK_CONNECTIONS, 0);
        return -3;
    }
    if (!link_identify(port_index, RADIO_TYPES_TOOLS)) {
        show("Incorrect radio type.", 0);
        return -2;
    }
    show("Preparing radio personality.", 1);
    int result = link_prepare_image(image, port_index);
    if (result <= 0)
        show(CHECK_CONNECTIONS, 0);
    return result;
}

int link_begin_read(uint8_t* buffer, int length, int port_index, int purpose)
{
    link_set_speed(port_index);
    show("Beginning radio handshake sequence.", 1);
    if (!link_handshake(port_index)) {
        show(CHECK_CONNECTIONS, 0);
        return -3;
    }
    bool main_program = purpose == 1 || purpose == 2;
    if (!link_identify(port_index, main_program ? RADIO_TYPES_MAIN_PROGRAM : RADIO_TYPES_TOOLS)) {
        show("Incorrect radio type.", 0);
        return -2;
    }
    show(purpose == 1   ? "Writing radio tracking data."
         : purpose == 2 ? "Reading radio tracking data."
                        : "Reading radio personality.",
         1);
    return link_read_image(buffer, length, port_index);
}
