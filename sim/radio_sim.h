// qvrsim: a radio of the QVR-610/620 family in software. It sits on the
// master side of a pseudo-terminal whose slave is reached through a link
// path, answers the programming protocol from its 512-byte memory, keeps
// that memory in a file, logs what it receives and injects faults on
// request.
#pragma once

#include <cstdint>
#include <string>

#include "image/radio_image.h"

constexpr int SIM_MEMORY_SIZE = static_cast<int>(IMAGE_SIZE);

struct SimOptions {
    std::string link;         // path linked to the pty slave (required)
    std::string memory;       // memory file; empty: memory lives only in the run
    std::string log;          // log file; empty: no log
    int band = 0;             // band of the factory alignment values of a new memory
    int type_code = RADIO_TYPE;   // radio type code answered to identify
    int level = 16;           // software level answered to identify
    bool once = false;        // end after the first end-of-programming command
    bool line_rate = false;   // pace answers at 1200 baud
    // Faults.
    bool silent = false;          // answer nothing at all
    long sync_zeros = 0;          // answer this many sync bytes with 0x00 first
    bool wrong_type = false;      // answer identify with type code 0x00
    int corrupt_byte = -1;        // image read answers this address altered
    long cut_readback = -1;       // image read answer stops after this many characters
    long cut_block = -1;          // block read answers stop after this many characters
    bool ignore_records = false;  // take write records without storing them
    long unplug_after = -1;       // leave the line (end) after this many write records
};

// Parses the command line. Returns 0 to run, 1 when --help was asked (the
// help text is in message), 2 on an error (described in message).
int sim_parse_args(int argc, char** argv, SimOptions& options, std::string& message);

// Memory of a radio fresh from the factory: the tracking defaults of the
// band in the alignment areas, every other byte blank (0xFF).
void sim_factory_memory(int band, uint8_t memory[SIM_MEMORY_SIZE]);

// Runs the radio until SIGTERM, SIGINT or SIGHUP (or the first end of
// programming with --once). Returns the exit code; errors go to stderr.
int sim_run(const SimOptions& options);
