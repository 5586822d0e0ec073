// The radio protocol of the writer, the reader and maintenance over a line
// in memory whose other side is the scripted radio (fuzz/scripted_radio.h):
// the link as the programs use it, with no device, terminal or system call
// in between. Time is the line's own: a pause or a silence costs nothing.
// fuzz_radio_pty runs the same transfers through the serial port driver.
#include <cstdint>
#include <cstring>

#include "fuzz/scripted_radio.h"
#include "radiolink/line.h"
#include "radiolink/radio_link.h"
#include "tests/support/memory_line.h"

namespace {

constexpr long long NS_PER_CS = 10000000LL;

fuzz::ScriptedRadio radio;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzz::check;
    if (size < 1)
        return 0;
    radio.reset(data + 1, size - 1);
    // The programming cable: what the program sends reaches the radio at
    // once; the radio's script runs whenever the program waits for it.
    MemoryLine line([](MemoryLine&, uint8_t byte) { radio.receive(byte); },
                    [](MemoryLine& l, long timeout_cs) {
                        long long passed = 0;
                        l.answer(radio.turn(timeout_cs * NS_PER_CS, passed));
                        if (radio.hung_up)
                            l.hang_up();
                        return static_cast<long>(passed / NS_PER_CS);
                    });
    static uint8_t image[IMAGE_SIZE], scratch[IMAGE_SIZE];
    for (int i = 0; i < LINK_IMAGE_SIZE; ++i)
        image[i] = static_cast<uint8_t>(i * 3);
    std::memset(scratch, 0, sizeof scratch);

    fuzz::run_transfer(data[0], line, radio, image, scratch);

    // Every command the program sent was one a radio knows, whole.
    check(!radio.malformed);
    // However the radio behaved, the transfer ended within the protocol's
    // time-outs: 2000 sync attempts of 2 s are the longest wait there is.
    check(line.now_cs() < 4200L * 100);
    radio.release();
    return 0;
}
