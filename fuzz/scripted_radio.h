// A radio that answers anything, played from the fuzzer's input, and the
// transfers of the programs run against it: shared by the radio targets,
// which differ only in the line between the two (in memory, or a real
// pseudo-terminal under the serial port driver).
//
// Input: byte 0 chooses the transfer (the writer's, the reader's, the main
// program's tracking read and write, a raw write); the rest is a script of
// what the radio does whenever the program waits for it: answer the last
// command correctly, in part or altered, send arbitrary bytes, stay silent
// for a while, hang up, or from then on answer everything correctly.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "radiolink/radio_link.h"
#include "tests/support/hex_text.h"

namespace fuzz {

enum Op { ANSWER, DATA, SILENCE, HANG_UP, ANSWER_PART, ANSWER_ALTERED, RADIO_ANSWERS_ALL, OP_COUNT };

struct Step {
    Op op;
    std::string bytes;   // DATA
    long long ns = 0;    // SILENCE: what is left of it
    size_t n = 0;        // ANSWER_PART: characters sent; ANSWER_ALTERED: position
    uint8_t value = 0;   // ANSWER_ALTERED: the character put there
};

class ScriptedRadio {
public:
    uint8_t memory[IMAGE_SIZE];
    bool malformed = false;   // the program sent something no radio knows
    bool hung_up = false;

    // A new radio for the script in data.
    void reset(const uint8_t* data, size_t size)
    {
        parse_script(data, size);
        next_ = 0;
        answers_all_ = false;
        answers_.clear();
        command_.clear();
        malformed = hung_up = false;
        for (int i = 0; i < LINK_IMAGE_SIZE; ++i)
            memory[i] = static_cast<uint8_t>(i * 7 + 1);
    }

    // Frees what the run allocated, so that every run gives back all it
    // took: libFuzzer looks for leaks after a run that did not.
    void release()
    {
        std::vector<Step>().swap(script_);
        std::deque<std::string>().swap(answers_);
        std::string().swap(command_);
    }

    // Whether the radio answers everything correctly from the start.
    bool faithful() const { return !script_.empty() && script_[0].op == RADIO_ANSWERS_ALL; }

    // One character the program sent, taken the way a radio takes it.
    void receive(uint8_t c)
    {
        std::string& cmd = command_;
        if (c == 0x00) {
            cmd.clear();   // the wake byte; it abandons a command half received
            return;
        }
        if (cmd.empty()) {
            if (c == 0x55) {
                answers_.push_back("U");
                return;
            }
            if (c != 'G') {
                malformed = true;
                return;
            }
        }
        cmd += static_cast<char>(c);
        if (cmd.size() < 2)
            return;
        switch (cmd[1]) {
        case '2':
            answers_.push_back(hex_of(IDENTITY, sizeof IDENTITY));
            break;
        case '7':
            answers_.push_back(hex_of(memory, IMAGE_SIZE) + "\r");
            break;
        case '9':
            break;
        case '4':
            if (cmd.size() < 8)
                return;
            {
                long count = hex_field(cmd, 2, 2), address = hex_field(cmd, 4, 4);
                if (address + count > LINK_IMAGE_SIZE)
                    malformed = true;
                else
                    answers_.push_back(hex_of(memory + address, static_cast<size_t>(count)));
            }
            break;
        case '1':
            if (cmd.size() < 8 || cmd.size() < 8 + 2 * static_cast<size_t>(hex_field(cmd, 2, 2)))
                return;
            {
                long count = hex_field(cmd, 2, 2), address = hex_field(cmd, 4, 4);
                if (address + count > LINK_IMAGE_SIZE) {
                    malformed = true;
                } else {
                    for (long i = 0; i < count; ++i)
                        memory[address + i] = static_cast<uint8_t>(
                            hex_field(cmd, 8 + 2 * static_cast<size_t>(i), 2));
                }
            }
            break;
        default:
            malformed = true;
            break;
        }
        cmd.clear();
    }

    // The program waits up to wait_ns for the radio: the script's next steps
    // happen now. Returns what the radio sends (empty: nothing within the
    // wait, or it hung up); passed_ns is the time the steps took.
    std::string turn(long long wait_ns, long long& passed_ns)
    {
        passed_ns = 0;
        for (;;) {
            if (hung_up)
                return std::string();
            std::string out;
            if (answers_all_) {
                while (!answers_.empty())
                    out += take_answer();
            } else if (next_ < script_.size()) {
                Step& s = script_[next_];
                switch (s.op) {
                case ANSWER:
                    out = take_answer();
                    break;
                case DATA:
                    out = s.bytes;
                    break;
                case ANSWER_PART:
                    out = take_answer().substr(0, s.n);
                    break;
                case ANSWER_ALTERED:
                    out = take_answer();
                    if (!out.empty())
                        out[s.n % out.size()] = static_cast<char>(s.value);
                    break;
                case SILENCE:
                    if (s.ns >= wait_ns) {
                        s.ns -= wait_ns;
                        passed_ns += wait_ns;
                        return std::string();
                    }
                    passed_ns += s.ns;
                    wait_ns -= s.ns;
                    ++next_;
                    continue;
                case HANG_UP:
                    hung_up = true;
                    ++next_;
                    return std::string();
                case RADIO_ANSWERS_ALL:
                    answers_all_ = true;
                    ++next_;
                    continue;
                case OP_COUNT:
                    break;
                }
                ++next_;
            }
            if (out.empty()) {
                if (answers_all_ || next_ >= script_.size()) {
                    passed_ns += wait_ns;   // nothing more comes: the whole time-out passes
                    return std::string();
                }
                continue;
            }
            return out;
        }
    }

private:
    // What it answers to identify: the type code and software level 16.
    static constexpr uint8_t IDENTITY[2] = {RADIO_TYPE, 0x10};

    std::vector<Step> script_;
    size_t next_ = 0;
    bool answers_all_ = false;
    std::string command_;                // the command being received
    std::deque<std::string> answers_;    // answers owed, oldest first

    static int hex_value(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    long hex_field(const std::string& s, size_t at, size_t digits)
    {
        long v = 0;
        for (size_t i = 0; i < digits; ++i) {
            int d = hex_value(s[at + i]);
            if (d < 0) {
                malformed = true;
                return 0;
            }
            v = v * 16 + d;
        }
        return v;
    }

    std::string take_answer()
    {
        if (answers_.empty())
            return std::string();
        std::string a = answers_.front();
        answers_.pop_front();
        return a;
    }

    void parse_script(const uint8_t* data, size_t size)
    {
        script_.clear();
        size_t i = 0;
        auto next_byte = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
        while (i < size && script_.size() < 256) {
            Step s;
            s.op = static_cast<Op>(next_byte() % OP_COUNT);
            if (s.op == DATA) {
                size_t n = next_byte() % 32 + 1;
                for (size_t k = 0; k < n && i < size; ++k)
                    s.bytes += static_cast<char>(next_byte());
            } else if (s.op == SILENCE) {
                s.ns = static_cast<long long>(next_byte()) * 20000000LL;   // up to 5.1 s
            } else if (s.op == ANSWER_PART) {
                s.n = next_byte() * 5u;
            } else if (s.op == ANSWER_ALTERED) {
                s.n = next_byte() * 5u;
                s.value = next_byte();
            }
            script_.push_back(s);
        }
    }
};

// The transfers of the programs, as they run them, over line to radio. The
// image is the one to write (and what a read fills in); a radio that answers
// everything correctly must get through every transfer.
inline void run_transfer(uint8_t which, Line& line, ScriptedRadio& radio, uint8_t* image,
                         uint8_t* scratch)
{
    auto level_in_range = [](int level) { return level >= 0 && level <= 255; };
    bool faithful = radio.faithful();
    RadioIdentity answered;
    switch (which % 4) {
    case 0: {   // the writer
        LinkResult begun = link_begin_write(line, image, answered);
        check(begun == LinkResult::done || begun == LinkResult::no_answer ||
              begun == LinkResult::wrong_radio_type);
        check(begun != LinkResult::done || level_in_range(answered.level));
        check(!faithful || begun == LinkResult::done);
        if (begun == LinkResult::done && link_write_image(line, image, LINK_IMAGE_SIZE) == LinkResult::done) {
            LinkResult verified = link_verify_image(line, image, scratch, LINK_IMAGE_SIZE);
            check(verified == LinkResult::done || verified == LinkResult::verify_differs ||
                  verified == LinkResult::read_failed);
            check(verified != LinkResult::done || std::memcmp(image, scratch, IMAGE_SIZE) == 0);
            check(!faithful || (verified == LinkResult::done &&
                                std::memcmp(radio.memory, image, IMAGE_SIZE) == 0));
        }
        link_end(line);
        break;
    }
    case 1:   // the reader
    case 2: {   // the main program's tracking read, and its write
        RadioTypes types = which % 4 == 1 ? RADIO_TYPES_TOOLS : RADIO_TYPES_MAIN_PROGRAM;
        LinkResult read = link_begin_read(line, image, LINK_IMAGE_SIZE, types, answered);
        check(read == LinkResult::done || read == LinkResult::no_answer ||
              read == LinkResult::wrong_radio_type || read == LinkResult::read_failed);
        check(read == LinkResult::wrong_radio_type || read == LinkResult::no_answer ||
              level_in_range(answered.level));
        check(!faithful || (read == LinkResult::done && std::memcmp(radio.memory, image, IMAGE_SIZE) == 0));
        if (read == LinkResult::done && which % 4 == 2 && (which & 4)) {
            for (const ImageRecord& r : tracking_write_records)
                if (link_write_record(line, image + r.address, r.count, r.address) !=
                    LinkResult::done)
                    break;
        }
        link_end(line);
        break;
    }
    default: {   // a raw image
        link_set_speed(line);
        if (link_handshake(line) == LinkResult::done &&
            link_write_image(line, image, LINK_IMAGE_SIZE) == LinkResult::done) {
            LinkResult verified = link_verify_image(line, image, scratch, LINK_IMAGE_SIZE);
            check(verified == LinkResult::done || verified == LinkResult::verify_differs ||
                  verified == LinkResult::read_failed);
            check(!faithful || verified == LinkResult::done);
        }
        link_end(line);
        break;
    }
    }
}

}  // namespace fuzz
