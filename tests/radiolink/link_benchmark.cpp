// Run by hand: the processor time the link uses for a full image write and
// verify against qvrsim --line-rate (a radio answering at 1200 baud).
#include "tests/sim_process.h"
#include "radiolink/comm_port.h"
#include "platform/platform.h"
#include "radiolink/radio_link.h"

#include <cstdio>
#include <sys/resource.h>

using namespace testutil;

namespace {

// Measures how much processor time the link code needs for one full write and verify while a
// simulator answers at line speed. It maps COM1 to the simulator in a temporary directory, opens
// the port, runs the session from handshake to end, and prints elapsed and processor time. Only
// this process is counted, not the simulator.
double cpu_seconds()
{
    struct rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main()
{
    TempDir dir;
    std::string old_cwd = current_directory();
    change_directory(dir.path());
    std::string link = (dir / "radio");
    write_file("qvr.ports", "COM1=" + link + "\n");
    SimProcess sim;
    // The port is opened only after the simulator has started, since its device path does not
    // exist before.
    if (!sim.start({"--link", link, "--line-rate"}, link, (dir / "sim.out")) ||
        comm_open(1) != 1) {
        std::fprintf(stderr, "cannot start qvrsim\n");
        return 1;
    }
    uint8_t image[512], scratch[512];
    for (int i = 0; i < 512; ++i)
        image[i] = static_cast<uint8_t>(i * 13);

    long wall0 = now_cs();
    double cpu0 = cpu_seconds();
    SerialLine line(0);
    RadioIdentity radio;
    link_set_speed(line);
    // The first step that fails ends the chain, but link_end still runs and the times are still
    // printed.
    bool ok = link_handshake(line) == LinkResult::done &&
              link_identify(line, RADIO_TYPES_TOOLS, radio) == LinkResult::done &&
              link_write_image(line, image, 512) == LinkResult::done &&
              link_verify_image(line, image, scratch, 512) == LinkResult::done;
    link_end(line);
    double cpu = cpu_seconds() - cpu0;
    double wall = static_cast<double>(now_cs() - wall0) / 100.0;
    comm_close(1);
    sim.stop();
    change_directory(old_cwd);

    std::printf("write + verify %s: %.2f s elapsed, %.3f s processor time (%.1f%%)\n",
                ok ? "succeeded" : "FAILED", wall, cpu, 100.0 * cpu / wall);
    // The exit status follows the link's result alone; no time limit is applied.
    return ok ? 0 : 1;
}

// The link reports through the screen's message box; here it prints.
int message_box(int, const char* text, int mode, const char*)
{
    std::printf("[message box, mode %d] %s\n", mode, text);
    return 1;
}

void message_box_progress(const char*) {}
