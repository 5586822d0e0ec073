// Runs the real qvrwt and qvrrd in a temporary folder against a qvrsim
// radio on a pseudo-terminal. The folder's qvr.ports maps COM1 and COM2 to
// link paths inside it, so every test has its own ports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/personality.h"
#include "tests/sim_process.h"
#include "tests/testutil.h"

struct ToolRun {
    int exit_code = -1;   // -1: killed at the time-out or by a signal
    std::string out;      // standard output
    std::string err;      // standard error (the message boxes in line mode)
};

// A fresh folder with a qvr.ports for COM1 and COM2; removed at the end.
class ToolFolder {
public:
    ToolFolder();

    const std::string& dir() const { return dir_.path(); }
    std::string path(const std::string& name) const { return dir_ / name; }
    // Link paths of the two serial ports.
    std::string com1() const { return path("com1"); }
    std::string com2() const { return path("com2"); }

    void write_file(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void write_personality(const std::string& name, const Personality& p) const;
    // qvr.ovr with the given comm_port byte.
    void write_ovr(uint8_t comm_port) const;
    // The file's bytes; empty when it does not exist.
    std::vector<uint8_t> read_file(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Modification time in nanoseconds, -1 when the file does not exist.
    long long mtime_ns(const std::string& name) const;

    // Runs a program of the build (QVR_BIN_DIR), or one named by a full
    // path, in this folder without a terminal: the given text on standard
    // input, output captured.
    ToolRun run(const std::string& program, const std::vector<std::string>& args,
                const std::string& input = "", int timeout_s = 180) const;

private:
    testutil::TempDir dir_;
};

// One simulated radio, linked at a port path, its memory in a file of the
// folder. Started by the constructor, stopped by stop() or the destructor.
class Radio {
public:
    Radio(const ToolFolder& folder, const std::string& link,
          const std::vector<std::string>& options = {});
    ~Radio();
    Radio(const Radio&) = delete;
    Radio& operator=(const Radio&) = delete;

    // Stops the simulator (its memory file is then final).
    void stop();
    // The radio's 512 bytes (stops the simulator first).
    std::vector<uint8_t> memory();
    // What the radio received, one command a line (stops the simulator).
    std::string log();
    const std::string& memory_path() const { return memory_; }

private:
    testutil::SimProcess sim_;
    std::string memory_;
    std::string log_;
};

// The 512 bytes of a radio that already holds a personality: every byte a
// pattern of its own position, so a byte moved or lost shows.
std::vector<uint8_t> patterned_memory();

// Offsets of the radio's own alignment bytes in the image.
std::vector<int> alignment_offsets();

// Radio k of a batch (k 1 to 255): the patterned memory with alignment
// bytes of its own, so its own fingerprint.
std::vector<uint8_t> memory_of_radio(int k);

// Band 1, two channels: a batch's template, whose units differ only in
// their ANI code.
Personality fleet_template();

// A personality as the editor would build it, with channels of several
// kinds, tones, Type-K7 tables and dialing locations.
Personality sample_personality();

// The dates a run may stamp on what it programs, as the writer stamps them:
// the day it began and the day it ended, one and the same unless the run
// crossed midnight. Made as the run begins, asked once it has ended.
class RunDays {
public:
    RunDays();
    // The day the run began, then today when that is another day.
    std::vector<std::string> dates() const;
    bool holds(const std::string& date) const;

private:
    std::string began_;
};

// The fields in which two personalities differ, one a line ("" when none).
// Frequencies count as equal within 1e-7 MHz and tones within 1e-3 Hz: the
// radio keeps them as counts, so a read gives back the nearest value.
std::string personality_differences(const Personality& a, const Personality& b);

// The record held by a file's bytes (missing bytes 0).
Personality personality_of(const std::vector<uint8_t>& bytes);

inline bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// What a radio received, in order, as its log shows it: the command part of
// every log line that reports one ("<55>" for the sync byte, "G9" for the
// end, also when it came outside programming mode one character a line).
std::string radio_traffic(const std::string& log);

// Whether the PC woke the radio, synchronised with it or asked for its type
// ("G9" alone does not count).
inline bool radio_contacted(const std::string& log)
{
    std::string t = radio_traffic(log);
    return has(t, "<00>") || has(t, "<55>") || has(t, "G2");
}

// Whether the radio was told to leave programming mode.
inline bool end_sent(const std::string& log)
{
    return has(radio_traffic(log), "G9");
}
