/*
 * Parses the command line and runs the simulator; help goes to stdout with exit code 0, argument
 * errors to stderr with 2.
 */
#include "sim/radio_sim.h"

#include <cstdio>

int main(int argc, char** argv)
{
    SimOptions options;
    std::string message;
    int parsed = sim_parse_args(argc, argv, options, message);
    if (parsed == 1) {
        std::fputs(message.c_str(), stdout);
        return 0;
    }
    if (parsed == 2) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    }
    return sim_run(options);
}
