// The termination registry: what runs when the program is told to end.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "platform/terminate.h"

namespace {

void close_port() { fputs("port closed;", stderr); }
void stop_screen() { fputs("screen stopped;", stderr); }

void register_and_raise(int sig) {
    signal(sig, SIG_DFL);  // as a program started from a shell in the foreground
    at_termination(close_port);
    at_termination(stop_screen);
    at_termination(close_port);  // a second registration changes nothing
    raise(sig);
    _exit(0);  // not reached
}

TEST(Termination, RegisteredFunctionsRunMostRecentFirstThenTheSignalEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(register_and_raise(sig), testing::KilledBySignal(sig),
                    "^screen stopped;port closed;$")
            << strsignal(sig);
    }
}

TEST(Termination, ATerminalThatIsGoneEndsLikeAHangup) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            at_termination(stop_screen);
            terminate_program(SIGHUP);
        },
        testing::KilledBySignal(SIGHUP), "^screen stopped;$");
}

TEST(Termination, ASignalIgnoredAtStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);  // started with nohup
            at_termination(stop_screen);
            raise(SIGHUP);
            fputs("still running", stderr);
            _exit(0);
        },
        testing::ExitedWithCode(0), "^still running$");
}

}  // namespace
