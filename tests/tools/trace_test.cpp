// The trace of the serial line (--trace, QVR_TRACE) against qvrsim: every
// character both ways, in order, as the simulator's own log has them; a
// trace that cannot be written costs one warning and nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "tests/tools/tool_harness.h"

namespace {

struct Chunk {
    bool out;
    std::string bytes;
    bool count_only = false;   // an answer the log gives only as a count
};

// The trace's bursts, adjacent ones of one direction joined; the time
// stamps of all bursts go to times.
std::vector<Chunk> trace_chunks(const std::string& trace, std::vector<long>& times)
{
    std::vector<Chunk> chunks;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        long ms = 0;
        std::string dir, hex;
        int baud = 0;
        fields >> ms >> dir >> baud;
        std::string bytes;
        while (fields >> hex && hex[0] != '|') {
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])))
                break;   // a note ("nothing within 200 cs"), no bytes
            bytes += static_cast<char>(std::stoi(hex, nullptr, 16));
        }
        if (bytes.empty())
            continue;
        times.push_back(ms);
        bool out = dir == "out";
        if (!chunks.empty() && chunks.back().out == out)
            chunks.back().bytes += bytes;
        else
            chunks.push_back({out, bytes});
    }
    return chunks;
}

// What the simulator's log says went over the line: each command it
// received, then its answer ("answered 55" is the sync byte 55h, "answered
// 2110" the text, "answered 1025 characters" only a count).
std::vector<Chunk> log_chunks(const std::string& log)
{
    std::vector<Chunk> chunks;
    auto add = [&](bool out, const std::string& bytes, bool count_only) {
        if (!chunks.empty() && chunks.back().out == out && chunks.back().count_only == count_only)
            chunks.back().bytes += bytes;
        else
            chunks.push_back({out, bytes, count_only});
    };
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        size_t bar = line.find(" | ");
        if (bar == std::string::npos)
            continue;
        size_t start = line.find(' ', line.find(' ') + 1) + 1;
        std::string command = line.substr(start, bar - start);
        if (command == "<00> wake")
            command = std::string(1, '\0');
        else if (command == "<55> sync")
            command = "\x55";
        add(true, command, false);
        std::string what = line.substr(bar + 3);
        if (what.rfind("answered ", 0) != 0)
            continue;
        std::string answer = what.substr(9);
        size_t chars = answer.find(" characters");
        if (chars != std::string::npos)
            add(false, std::string(std::stoul(answer.substr(0, chars)), '?'), true);
        else if (answer.rfind("55", 0) == 0)
            add(false, "\x55", false);
        else if (answer.rfind("00", 0) == 0)
            add(false, std::string(1, '\0'), false);
        else
            add(false, answer, false);
    }
    return chunks;
}

std::string hex_of(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex;
}

TEST(LineTrace, WriteWithVerifyHoldsEveryCharacterBothWaysInOrder)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    folder.write_personality("FLEET.QVR", sample_personality());
    ToolRun w = folder.run("qvrwt", {"--trace", "line.trace", "FLEET.QVR"});
    ASSERT_EQ(w.exit_code, 1) << w.err;
    std::string log = radio.log();
    std::vector<uint8_t> memory = radio.memory();

    std::string trace = testutil::read_file(folder.path("line.trace"));
    ASSERT_EQ(trace.rfind(std::string("# qvrwt ") + QVR_VERSION + ", COM1 = " + folder.com1() + " (/dev/pts/", 0), 0u)
        << trace.substr(0, 200);
    std::vector<long> times;
    std::vector<Chunk> got = trace_chunks(trace, times);
    std::vector<Chunk> want = log_chunks(log);
    ASSERT_EQ(got.size(), want.size()) << trace.substr(0, 2000) << "\n" << log;
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].out, want[i].out);
        if (want[i].count_only)
            EXPECT_EQ(got[i].bytes.size(), want[i].bytes.size());
        else
            EXPECT_EQ(got[i].bytes, want[i].bytes);
    }
    // The read-back of the verify: the radio's memory as hex, as it ends.
    EXPECT_NE(trace.find("|" + hex_of(memory)), std::string::npos);
    // Time stamps never go back, and the run took time.
    ASSERT_GT(times.size(), 20u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_LE(times[i - 1], times[i]) << i;
    EXPECT_LT(times.front(), times.back());
}

TEST(LineTrace, TraceThatCannotBeWrittenCostsOneWarningAndNothingElse)
{
    // A folder that does not exist (fails at the start), and a device
    // that takes the file but no byte (fails once the run writes to it).
    for (const std::string& trace : {std::string("no-such-folder/line.trace"), std::string("/dev/full")}) {
        SCOPED_TRACE(trace);
        ToolFolder folder;
        folder.write_file("com1.memory", patterned_memory());
        Radio radio(folder, folder.com1());
        ToolRun r = folder.run("qvrrd", {"RADIO.IMG", "/h", "--trace", trace});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        std::string warning = "qvrrd: warning: cannot write the trace " + trace;
        size_t first = r.err.find(warning);
        EXPECT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("warning", first + warning.size()), std::string::npos) << r.err;
        EXPECT_FALSE(has(r.err, "Error")) << r.err;
        EXPECT_EQ(folder.read_file("RADIO.IMG"), patterned_memory());
    }
}

TEST(LineTrace, QvrtoolTakesTheTraceBeforeOrAfterItsCommand)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    folder.write_personality("FLEET.QVR", sample_personality());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--trace", "before.trace", "diff", "FLEET.QVR", "--radio"},
             {"diff", "--trace", "after.trace", "FLEET.QVR", "--radio"}}) {
        const std::string& trace_file = args[0] == "--trace" ? args[1] : args[2];
        SCOPED_TRACE(trace_file);
        ToolRun r = folder.run("qvrtool", args);
        EXPECT_NE(r.exit_code, 2) << r.err;
        std::string trace = testutil::read_file(folder.path(trace_file));
        EXPECT_EQ(trace.rfind(std::string("# qvrtool ") + QVR_VERSION + ", COM1 = ", 0), 0u) << trace;
        EXPECT_NE(trace.find("|" + hex_of(patterned_memory())), std::string::npos);
    }
}

// A trace is only ever a new file, a trace, a device or a pipe: a file of
// another kind (a personality named by mistake), also through a link, is
// left byte for byte, and a pipe without a reader never holds up the
// transfer. Either costs the one warning.
TEST(LineTrace, TraceNeverSpoilsAFileAndNeverWaits)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    folder.write_personality("FLEET.QVR", sample_personality());
    std::vector<uint8_t> personality = folder.read_file("FLEET.QVR");
    ASSERT_EQ(::symlink("FLEET.QVR", folder.path("link.trace").c_str()), 0);
    ASSERT_EQ(::mkfifo(folder.path("fifo.trace").c_str(), 0600), 0);
    const struct {
        const char* trace;
        const char* why;
    } cases[] = {
        {"FLEET.QVR", "the file exists and is no trace"},
        {"link.trace", "the file exists and is no trace"},
        {"fifo.trace", "a pipe that no one reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        Radio radio(folder, folder.com1());
        ToolRun r = folder.run("qvrrd", {"RADIO.IMG", "/h", "--trace", c.trace}, "y\n");
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_TRUE(has(r.err, std::string("qvrrd: warning: cannot write the trace ") + c.trace +
                                   " (" + c.why))
            << r.err;
        EXPECT_EQ(folder.read_file("FLEET.QVR"), personality);
        EXPECT_EQ(folder.read_file("RADIO.IMG"), patterned_memory());
    }
    // A trace is appended to.
    {
        Radio radio(folder, folder.com1());
        ASSERT_EQ(folder.run("qvrrd", {"RADIO.IMG", "/h", "--trace", "line.trace"}, "y\n").exit_code,
                  1);
    }
    Radio radio(folder, folder.com1());
    ToolRun again = folder.run("qvrrd", {"RADIO.IMG", "/h", "--trace", "line.trace"}, "y\n");
    EXPECT_FALSE(has(again.err, "warning")) << again.err;
    std::string trace = testutil::read_file(folder.path("line.trace"));
    EXPECT_NE(trace.find("# qvrrd", 1), std::string::npos) << "two runs, two headers";
}

TEST(LineTrace, QvrTraceNamesTheFileForTheReaderToo)
{
    ToolFolder folder;
    folder.write_file("com1.memory", patterned_memory());
    Radio radio(folder, folder.com1());
    ToolRun r = folder.run("/usr/bin/env", {"QVR_TRACE=" + folder.path("env.trace"),
                                            std::string(QVR_BIN_DIR) + "/qvrrd", "RADIO.IMG", "/h"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string trace = testutil::read_file(folder.path("env.trace"));
    EXPECT_EQ(trace.rfind(std::string("# qvrrd ") + QVR_VERSION + ", COM1 = ", 0), 0u) << trace;
    EXPECT_NE(trace.find("|" + hex_of(patterned_memory())), std::string::npos);
    // Bad usage: --trace without its file.
    ToolRun bad = folder.run("qvrrd", {"RADIO.IMG", "--trace"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_TRUE(has(bad.err, "usage: qvrrd [--trace TRACE] FILE [/h]")) << bad.err;
}

}  // namespace
