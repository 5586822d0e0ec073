// The radio protocol of the writer, the reader and maintenance over a line
// in memory whose other side is the scripted radio (fuzz/scripted_radio.h):
// the link as the programs use it, with no device, terminal or system call
// in between. Time is the line's own: a pause or a silence costs nothing.
// fuzz_radio_pty runs the same transfers through the serial port driver.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/scripted_radio.h"
#include "radiolink/line.h"
#include "radiolink/radio_link.h"

namespace {

constexpr long long NS_PER_CS = 10000000LL;

// The programming cable, in memory: what the program sends reaches the
// radio at once; what the radio sends waits here until the program reads it.
class ScriptedLine : public Line {
public:
    explicit ScriptedLine(fuzz::ScriptedRadio& radio) : radio_(radio) {}

    long long clock_ns = 0;   // time passed on the line

    void reset()
    {
        clock_ns = 0;
        std::string().swap(input_);
        at_ = 0;
    }

    bool send(uint8_t byte) override
    {
        if (radio_.hung_up)
            return false;
        radio_.receive(byte);
        return true;
    }

    int receive(long timeout_cs) override
    {
        if (at_ < input_.size())
            return static_cast<uint8_t>(input_[at_++]);
        if (timeout_cs <= 0)
            return -1;
        if (radio_.hung_up) {
            clock_ns += timeout_cs * NS_PER_CS;   // a dead line: the wait passes
            return -1;
        }
        long long passed = 0;
        input_ = radio_.turn(timeout_cs * NS_PER_CS, passed);
        at_ = 0;
        clock_ns += passed;
        return at_ < input_.size() ? static_cast<uint8_t>(input_[at_++]) : -1;
    }

    void discard_input() override
    {
        input_.clear();
        at_ = 0;
    }

    void set_baud(int) override {}

    void pause(long cs) override
    {
        if (cs > 0)
            clock_ns += cs * NS_PER_CS;
    }

private:
    fuzz::ScriptedRadio& radio_;
    std::string input_;   // what the radio sent and the program has not read
    size_t at_ = 0;
};

fuzz::ScriptedRadio radio;
ScriptedLine line(radio);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzz::check;
    if (size < 1)
        return 0;
    radio.reset(data + 1, size - 1);
    line.reset();
    static uint8_t image[512], scratch[512];
    for (int i = 0; i < 512; ++i)
        image[i] = static_cast<uint8_t>(i * 3);
    std::memset(scratch, 0, sizeof scratch);

    fuzz::run_transfer(data[0], line, radio, image, scratch);

    // Every command the program sent was one a radio knows, whole.
    check(!radio.malformed);
    // However the radio behaved, the transfer ended within the protocol's
    // time-outs: 2000 sync attempts of 2 s are the longest wait there is.
    check(line.clock_ns < 4200LL * 1000000000LL);
    radio.release();
    line.reset();
    return 0;
}
