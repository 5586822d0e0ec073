/*
 * Runs registered cleanup functions when SIGINT, SIGTERM or SIGHUP arrives, then ends the program
 * by that same signal, so its parent sees the true cause. The first at_termination call installs
 * the signal handler. Cleanup functions run in signal context and must call only async-signal-safe
 * functions.
 */
#include "platform/terminate.h"

#include <csignal>
#include <unistd.h>

namespace {

constexpr int max_handlers = 8;
void (*handlers[max_handlers])();
volatile sig_atomic_t handler_count = 0;
volatile sig_atomic_t terminating = 0;

const int caught_signals[] = {SIGINT, SIGTERM, SIGHUP};

void on_signal(int sig) { terminate_program(sig); }

void install() {
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int s : caught_signals) sigaddset(&sa.sa_mask, s);
    for (int s : caught_signals) {
        struct sigaction old = {};
        sigaction(s, nullptr, &old);
        // A signal the program was started with ignored (nohup) stays
        // ignored, and one the program handles itself stays its own.
        if (old.sa_handler != SIG_DFL) continue;
        sigaction(s, &sa, nullptr);
    }
}

}  // namespace

[[noreturn]] void terminate_program(int sig) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : caught_signals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    // A cleanup function that itself ends up here does not start the cleanup again. The latest
    // registered runs first.
    if (!terminating) {
        terminating = 1;
        for (int i = handler_count - 1; i >= 0; --i) handlers[i]();
    }
    signal(sig, SIG_DFL);
    sigemptyset(&set);
    sigaddset(&set, sig);
    raise(sig);  // pending while blocked, delivered on unblocking
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // Reached only if the default action does not end the process; SIGTERM (15) would give 143.
    _exit(128 + sig);
}

void at_termination(void (*fn)()) {
    if (!fn) return;
    for (int i = 0; i < handler_count; ++i)
        if (handlers[i] == fn) return;
    if (handler_count == 0) install();
    if (handler_count < max_handlers) {
        // Stored before the count grows, so a signal in between never calls an empty slot.
        handlers[handler_count] = fn;
        handler_count = handler_count + 1;
    }
}
