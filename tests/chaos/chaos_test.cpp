// Chaos runs: qvrwt and qvrrd, in both of their modes, against qvrsim with
// a fault chosen at random for every run: a radio that stays silent,
// answers the sync with zeros, is of the wrong type, cuts or corrupts its
// read-back, drops the written records or vanishes in the middle of the
// transfer, or a port that another program holds. Every run must end within
// the protocol's time-outs with the message and exit code of its fault, and
// leave the user's file either as it was or whole in its new form.
//
// QVR_CHAOS_SEED fixes the random choices (the seed of a failed run is in
// its failure message), QVR_CHAOS_RUNS sets the runs of each test;
// tests/chaos/run_long.sh runs many.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "image/decoder.h"
#include "image/encoder.h"
#include "tests/chaos/chaos.h"
#include "tests/qvr_program.h"
#include "tests/tools/tool_harness.h"
#include "tests/harness/term_harness.h"

namespace {

const char* const WRONG_TYPE = "Incorrect radio type.";
const char* const READ_FAILED = "Read failed. Check Connection.";
const char* const VERIFY_ERROR = "Error in verify.";
const char* const PORT_FAILED = "Failed to initialize Comm Port.";

// Longest a run may take: a silent radio costs the sync time-out, four
// identify time-outs and the pauses, a full write about fifteen seconds at
// the protocol's pacing. Far beyond that the tool hangs.
constexpr int WATCHDOG_S = 120;

enum class Tool { write, write_raw, read, read_raw };

enum class FaultKind {
    none, silent, few_zero_syncs, all_zero_syncs, wrong_type, cut_readback, corrupt_byte,
    ignore_records, vanish, port_locked, count
};

struct Fault {
    FaultKind kind = FaultKind::none;
    long value = 0;   // characters of the cut, address of the corrupted byte, ms before vanishing
    std::string describe() const
    {
        static const char* const names[] = {"none",          "silent",       "few zero syncs",
                                            "all zero syncs", "wrong type",   "cut read-back",
                                            "corrupt byte",  "ignore records", "vanish",
                                            "port locked"};
        return std::string(names[static_cast<int>(kind)]) + " " + std::to_string(value);
    }
    std::vector<std::string> sim_options() const
    {
        switch (kind) {
        case FaultKind::silent: return {"--silent"};
        case FaultKind::few_zero_syncs: return {"--sync-zeros", std::to_string(value)};
        case FaultKind::all_zero_syncs: return {"--sync-zeros", "2000"};
        case FaultKind::wrong_type: return {"--wrong-type"};
        case FaultKind::cut_readback: return {"--cut-readback", std::to_string(value)};
        case FaultKind::corrupt_byte: return {"--corrupt-byte", std::to_string(value)};
        case FaultKind::ignore_records: return {"--ignore-records"};
        default: return {};
        }
    }
};

// The simulated radio killed at once, its link removed first: the killed
// radio frees its pseudo-terminal, which the system may give at once to
// another program (the terminal of a test running beside this one), and a
// tool opening the port later would open that through a link left behind.
void radio_vanishes(pid_t pid, const std::string& link)
{
    ::unlink(link.c_str());
    ::kill(pid, SIGKILL);
}

// A fault of the given kind with a value chosen at random.
Fault make_fault(FaultKind kind, std::mt19937& rng)
{
    Fault f;
    f.kind = kind;
    switch (f.kind) {
    case FaultKind::few_zero_syncs: f.value = 1 + rng() % 60; break;
    case FaultKind::cut_readback: f.value = rng() % 1026; break;
    case FaultKind::corrupt_byte: f.value = rng() % 512; break;
    case FaultKind::vanish: f.value = rng() % 16000; break;
    default: break;
    }
    return f;
}

// What the radio holds before the run.
Bytes radio_memory()
{
    return patterned_memory();
}

// The personality file qvrwt is given, and what it becomes once the radio
// took it on the given date: the date of programming, and tone D copied
// from tone B.
Personality writer_input()
{
    Personality p = sample_personality();
    set_slot_text(p.last_programmed, "01/02/03");
    return p;
}

Bytes writer_output(const std::string& date)
{
    Personality p = writer_input();
    stamp_for_programming(p, date);
    return bytes_of(p);
}

// The personality qvrrd makes of a radio memory (software level 16).
Bytes reader_output(const Bytes& memory)
{
    RadioImage image;
    std::memcpy(image.bytes, memory.data(), IMAGE_SIZE);
    Personality p;
    personality_clear(p);
    decode_image(image, p);
    decode_software_level("16", p);
    return bytes_of(p);
}

// The raw image qvrwt /h sends: not what the radio holds, so that a write
// the radio dropped shows in the read-back.
Bytes raw_input()
{
    Bytes b(512);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 13 + 5);
    return b;
}

// The file a reader run starts with (the user agrees to replace it).
Bytes old_reader_file(Tool tool)
{
    Bytes b(tool == Tool::read ? PERSONALITY_SIZE : IMAGE_SIZE);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i ^ 0x5A);
    return b;
}

struct RunRecord {
    RunDays days;   // made as the run begins
    ToolRun run;
    Bytes before;
    Bytes after;
    std::vector<std::string> leftovers;   // files of the folder nobody expects
    double seconds = 0;
};

RunRecord run_once(Tool tool, const Fault& fault)
{
    ToolFolder folder;
    folder.write_file("com1.memory", radio_memory());
    RunRecord r;
    std::string file = tool == Tool::write || tool == Tool::read ? "UNIT.QVR" : "UNIT.IMG";
    switch (tool) {
    case Tool::write: r.before = bytes_of(writer_input()); break;
    case Tool::write_raw: r.before = raw_input(); break;
    default: r.before = old_reader_file(tool); break;
    }
    folder.write_file(file, r.before);

    testutil::SimProcess sim;
    std::vector<std::string> args{"--link", folder.com1(), "--memory", folder.path("com1.memory"),
                                  "--log", folder.path("com1.log")};
    for (const std::string& o : fault.sim_options())
        args.push_back(o);
    if (!sim.start(args, folder.com1(), folder.path("com1.out"))) {
        ADD_FAILURE() << "qvrsim did not start";
        return r;
    }

    int lock_fd = -1;
    if (fault.kind == FaultKind::port_locked) {
        lock_fd = ::open(folder.com1().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_TRUE(lock_fd >= 0 && ::flock(lock_fd, LOCK_EX | LOCK_NB) == 0);
    }
    std::thread vanish;
    if (fault.kind == FaultKind::vanish) {
        pid_t pid = sim.pid;
        vanish = std::thread([pid, link = folder.com1(), ms = fault.value] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            radio_vanishes(pid, link);
        });
    }

    std::vector<std::string> tool_args{file};
    if (tool == Tool::write_raw || tool == Tool::read_raw)
        tool_args.push_back("/h");
    auto start = std::chrono::steady_clock::now();
    r.run = folder.run(tool == Tool::write || tool == Tool::write_raw ? "qvrwt" : "qvrrd",
                       tool_args, "y\n", WATCHDOG_S);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (vanish.joinable())
        vanish.join();
    if (lock_fd >= 0)
        ::close(lock_fd);
    sim.stop();

    r.after = folder.read_file(file);
    for (const auto& e : std::filesystem::directory_iterator(folder.dir())) {
        std::string name = e.path().filename().string();
        static const char* const known[] = {"qvr.ports", "com1.memory", "com1.log", "com1.out",
                                            "com1"};
        bool expected = name == file;
        for (const char* k : known)
            expected = expected || name == k;
        // The simulator killed while it saved its memory leaves its new file:
        // that is the simulated radio's, not the user's.
        expected = expected || name.rfind(".com1.memory.", 0) == 0;
        if (!expected)
            r.leftovers.push_back(name);
    }
    return r;
}

bool has_text(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// What a run of the tool must have shown and left for its fault.
void check_run(Tool tool, const Fault& fault, const RunRecord& r, const std::string& where)
{
    SCOPED_TRACE(where + " (" + fault.describe() + ", " + std::to_string(r.seconds) + " s)\n" +
                 r.run.err);
    ASSERT_NE(r.run.exit_code, -1) << "the tool did not end within " << WATCHDOG_S << " s";
    EXPECT_TRUE(r.leftovers.empty()) << "left in the folder: " << r.leftovers.front();
    const std::string& err = r.run.err;
    EXPECT_FALSE(has_text(err, "Sanitizer") || has_text(err, "runtime error"));

    const Bytes memory = radio_memory();
    bool writes = tool == Tool::write || tool == Tool::write_raw;
    bool raw = tool == Tool::write_raw || tool == Tool::read_raw;
    std::vector<Bytes> fresh;   // the file as a successful run may leave it
    if (tool == Tool::write) {
        for (const std::string& date : r.days.dates())
            fresh.push_back(writer_output(date));
    } else if (tool == Tool::write_raw) {
        fresh = {r.before};   // the raw writer only reads its file
    } else {
        Bytes m = memory;
        if (fault.kind == FaultKind::corrupt_byte)
            m[static_cast<size_t>(fault.value)] ^= 0x01;   // no reader can tell
        fresh = {raw ? m : reader_output(m)};
    }
    bool unchanged = r.after == r.before;
    bool renewed = std::find(fresh.begin(), fresh.end(), r.after) != fresh.end();
    EXPECT_TRUE(unchanged || renewed) << "the file is neither the old one nor the new one ("
                                      << r.after.size() << " bytes)";

    // Outcome: success, and the messages of a failure.
    bool success = false;
    std::vector<const char*> messages;
    switch (fault.kind) {
    case FaultKind::none:
    case FaultKind::few_zero_syncs:
        success = true;
        break;
    case FaultKind::silent:
        if (tool == Tool::write_raw)
            messages = {READ_FAILED, VERIFY_ERROR, CHECK_CONNECTIONS};
        else
            messages = {WRONG_TYPE};
        break;
    case FaultKind::wrong_type:
        // The raw writer does not ask the radio for its type.
        success = tool == Tool::write_raw;
        if (!success)
            messages = {WRONG_TYPE};
        break;
    case FaultKind::all_zero_syncs:
        messages = {CHECK_CONNECTIONS};
        break;
    case FaultKind::cut_readback:
        // The last of the 1025 characters is dropped unread anyway.
        success = fault.value >= 1024;
        if (!success)
            messages = writes ? std::vector<const char*>{READ_FAILED, VERIFY_ERROR}
                              : std::vector<const char*>{READ_FAILED};
        break;
    case FaultKind::corrupt_byte:
    case FaultKind::ignore_records:
        success = !writes;
        if (!success)
            messages = {VERIFY_ERROR};
        break;
    case FaultKind::port_locked:
        messages = {PORT_FAILED};
        break;
    case FaultKind::vanish:
    case FaultKind::count:
        break;
    }
    // A port that did not open ends the run with its own box.
    bool transfer_tried = fault.kind != FaultKind::vanish && fault.kind != FaultKind::port_locked;
    if (!writes && !success && transfer_tried)
        messages.push_back(CHECK_CONNECTIONS);
    if (tool == Tool::write_raw && !success && transfer_tried)
        messages.push_back(CHECK_CONNECTIONS);

    if (fault.kind == FaultKind::vanish) {
        // Whenever the radio went, the run ends as a success or a failure
        // that says so, and the file is whole.
        EXPECT_TRUE(r.run.exit_code == 0 || r.run.exit_code == 1);
        // A radio gone before it told its type is a silent one to the
        // writer (its port may not even have opened).
        // Gone before the port opened, it is the port's box that says so.
        if (writes && r.run.exit_code == 0) {
            EXPECT_TRUE(has_text(err, "Error") || has_text(err, "failed") ||
                        has_text(err, WRONG_TYPE) ||
                        has_text(err, "Failed to initialize Comm Port."));
        }
        // 1: the radio was written, or read and its file saved.
        if (r.run.exit_code == 1) {
            EXPECT_TRUE(renewed);
        }
        return;
    }
    for (const char* m : messages)
        EXPECT_TRUE(has_text(err, m)) << "missing message: " << m;
    EXPECT_EQ(r.run.exit_code, success ? 1 : 0);
    if (success) {
        EXPECT_TRUE(renewed);
        EXPECT_FALSE(has_text(err, "Error") || has_text(err, "failed")) << "a success reported a failure";
    } else if (tool == Tool::write) {
        // The file gets its date only once the records went out; a failed
        // verify comes after that.
        bool records_sent = fault.kind == FaultKind::cut_readback ||
                            fault.kind == FaultKind::corrupt_byte ||
                            fault.kind == FaultKind::ignore_records;
        EXPECT_TRUE(records_sent ? renewed : unchanged);
    } else {
        EXPECT_TRUE(unchanged);
    }
}

unsigned base_seed()
{
    static const unsigned seed = [] {
        const char* s = std::getenv("QVR_CHAOS_SEED");
        return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10))
                 : static_cast<unsigned>(std::random_device{}());
    }();
    return seed;
}

int runs_per_test(int default_runs)
{
    const char* s = std::getenv("QVR_CHAOS_RUNS");
    return s ? std::atoi(s) : default_runs;
}

// The runs of one test. The fault kinds follow an order drawn once per
// tool, each test of the tool taking the next few, so that the tests of a
// tool together meet every kind; the values are drawn for every run.
void chaos(Tool tool, unsigned shard, int default_runs)
{
    int runs = runs_per_test(default_runs);
    std::mt19937 order_rng(base_seed() + static_cast<unsigned>(tool));
    std::vector<FaultKind> order;
    for (int k = 0; k < static_cast<int>(FaultKind::count); ++k)
        order.push_back(static_cast<FaultKind>(k));
    std::shuffle(order.begin(), order.end(), order_rng);
    std::mt19937 rng(base_seed() * 31 + static_cast<unsigned>(tool) * 7 + shard);
    double longest = 0;
    for (int i = 0; i < runs; ++i) {
        Fault fault = make_fault(order[(shard * static_cast<unsigned>(runs) + static_cast<unsigned>(i)) %
                                       order.size()],
                                 rng);
        RunRecord r = run_once(tool, fault);
        longest = std::max(longest, r.seconds);
        check_run(tool, fault, r,
                  "QVR_CHAOS_SEED=" + std::to_string(base_seed()) + " run " + std::to_string(i));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    std::printf("%d runs, seed %u, longest %.1f s\n", runs, base_seed(), longest);
}

// A write takes a quarter of a minute at the protocol's pacing: the runs are
// split into tests that run side by side.
TEST(Chaos, WriterNormalMode1) { chaos(Tool::write, 0, 3); }
TEST(Chaos, WriterNormalMode2) { chaos(Tool::write, 1, 3); }
TEST(Chaos, WriterNormalMode3) { chaos(Tool::write, 2, 3); }
TEST(Chaos, WriterNormalMode4) { chaos(Tool::write, 3, 3); }
TEST(Chaos, WriterRawMode1) { chaos(Tool::write_raw, 0, 3); }
TEST(Chaos, WriterRawMode2) { chaos(Tool::write_raw, 1, 3); }
TEST(Chaos, WriterRawMode3) { chaos(Tool::write_raw, 2, 3); }
TEST(Chaos, WriterRawMode4) { chaos(Tool::write_raw, 3, 3); }
TEST(Chaos, ReaderNormalMode1) { chaos(Tool::read, 0, 5); }
TEST(Chaos, ReaderNormalMode2) { chaos(Tool::read, 1, 5); }
TEST(Chaos, ReaderRawMode1) { chaos(Tool::read_raw, 0, 5); }
TEST(Chaos, ReaderRawMode2) { chaos(Tool::read_raw, 1, 5); }

// --- Maintenance: the tracking data transfers of qvr --------------------------------

bool shows(term::Terminal& t, const char* text)
{
    return t.find_text(text).first >= 0;
}

const char* const PROMPT = "Press enter to continue.";
const char* const BUSY = "Please Stand By.";

// After a key that starts a transfer: waits for the transfer to show, then
// answers every message box that waits for a key until the screen settles
// (no box left) or shows settled_text. The texts of the boxes answered, and
// "<hang>" when the screen did not settle in time.
std::vector<std::string> answer_boxes(term::Terminal& t, const char* settled_text)
{
    std::vector<std::string> texts;
    auto started = [&] { return shows(t, BUSY) || shows(t, PROMPT) || shows(t, settled_text); };
    if (!t.wait_for(started)) {
        texts.push_back("<no transfer>");
        return texts;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(WATCHDOG_S);
    int quiet = 0;
    while (std::chrono::steady_clock::now() < end) {
        t.pump(50);
        if (shows(t, PROMPT)) {
            quiet = 0;
            std::string text = t.row_text(12);
            texts.push_back(text);
            t.send_key("Enter");
            // Until it is gone or the next box is up: a short wait here
            // gave a box slow to go a second Enter, meant for what follows.
            t.wait_for([&] { return !shows(t, PROMPT) || t.row_text(12) != text; });
            continue;
        }
        bool settled = shows(t, settled_text) || !shows(t, BUSY);
        quiet = settled ? quiet + 1 : 0;
        if (quiet >= 6)
            return texts;
    }
    texts.push_back("<hang>");
    return texts;
}

// Whether one of the boxes showed the text.
bool contains(const std::vector<std::string>& texts, const char* text)
{
    for (const std::string& x : texts)
        if (x.find(text) != std::string::npos)
            return true;
    return false;
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string s;
    for (const std::string& x : texts)
        s += "[" + x + "] ";
    return s;
}

// What a failed start of the transfer shows for a fault; empty for a fault
// the transfer cannot see (it succeeds).
std::vector<const char*> link_start_messages(const Fault& f)
{
    switch (f.kind) {
    case FaultKind::silent:
    case FaultKind::wrong_type: return {WRONG_TYPE};
    case FaultKind::all_zero_syncs: return {CHECK_CONNECTIONS};
    case FaultKind::cut_readback:
        if (f.value < 1024)
            return {READ_FAILED};
        return {};
    case FaultKind::port_locked: return {PORT_FAILED};
    default: return {};
    }
}

void maintenance_run(const Fault& fault, const std::string& where)
{
    SCOPED_TRACE(where + " (" + fault.describe() + ")");
    testutil::QvrProgram qvr(false);
    qvr.write_ovr("QVR", 1, 0);
    Bytes memory = radio_memory();
    testutil::write_file(qvr.work("memory"), std::string(memory.begin(), memory.end()));
    std::string record;
    for (int i = 0; i < 20; ++i)
        record += static_cast<char>(200 - i);
    record.append(50, '\0');
    testutil::write_file(qvr.program("COUNT.TRK"), record);

    testutil::SimProcess sim;
    std::vector<std::string> args{"--link", qvr.work("com1"), "--memory", qvr.work("memory"),
                                  "--log", qvr.work("radio.log")};
    for (const std::string& o : fault.sim_options())
        args.push_back(o);
    ASSERT_TRUE(sim.start(args, qvr.work("com1"), qvr.work("radio.out")));
    int lock_fd = -1;
    if (fault.kind == FaultKind::port_locked) {
        lock_fd = ::open(qvr.work("com1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_TRUE(lock_fd >= 0 && ::flock(lock_fd, LOCK_EX | LOCK_NB) == 0);
    }

    term::Terminal t;
    ASSERT_TRUE(qvr.start(t)) << t.screen_dump();
    t.send_key("F3");
    ASSERT_TRUE(t.wait_text_anywhere("Maint ")) << t.screen_dump();
    t.send_key("F2");
    ASSERT_TRUE(t.wait_text_anywhere("W A R N I N G")) << t.screen_dump();
    t.send_key("F1");
    ASSERT_TRUE(t.wait_text_anywhere("QVR Maintenance")) << t.screen_dump();
    ASSERT_TRUE(t.wait_text_anywhere("COUNT")) << t.screen_dump();

    std::thread vanish;
    // A failed assertion returns at once: the thread is joined all the same
    // (a thread destroyed unjoined would end the whole test program).
    struct JoinAtEnd {
        std::thread& t;
        ~JoinAtEnd()
        {
            if (t.joinable())
                t.join();
        }
    } join_at_end{vanish};
    auto arm_vanish = [&] {
        if (fault.kind == FaultKind::vanish)
            vanish = std::thread([pid = sim.pid, link = qvr.work("com1"), ms = fault.value % 4000] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                radio_vanishes(pid, link);
            });
    };
    std::vector<const char*> expected = link_start_messages(fault);
    bool radio_there = fault.kind != FaultKind::vanish;

    // Read (F6): the tracking data screen, or the messages of the failure.
    if (fault.kind == FaultKind::vanish)
        arm_vanish();
    t.send_key("F6");
    std::vector<std::string> boxes = answer_boxes(t, "QVR Tracking Data");
    ASSERT_FALSE(contains(boxes, "<hang>") || contains(boxes, "<no transfer>"))
        << joined(boxes) << t.screen_dump();
    bool read_shown = shows(t, "QVR Tracking Data");
    if (radio_there) {
        EXPECT_EQ(read_shown, expected.empty()) << joined(boxes) << t.screen_dump();
        for (const char* m : expected)
            EXPECT_TRUE(contains(boxes, m)) << "missing " << m << ": " << joined(boxes);
        if (!expected.empty() && fault.kind != FaultKind::port_locked) {
            EXPECT_TRUE(contains(boxes, CHECK_CONNECTIONS)) << joined(boxes);
        }
    }
    if (read_shown) {
        t.send_key("F10");
        ASSERT_TRUE(t.wait_text_anywhere("Save  File")) << t.screen_dump();
        t.send_key("F2");   // exit without save
        ASSERT_TRUE(t.wait_text_gone("QVR Tracking Data")) << t.screen_dump();
    }
    if (vanish.joinable())
        vanish.join();

    // Write (F5) of COUNT.TRK: the dialog closes when the six records went
    // out, and stays open after a failure. (The radio's zero answers to the
    // sync were all used up by the read.)
    if (fault.kind == FaultKind::all_zero_syncs)
        expected.clear();
    t.send_key("F5");
    ASSERT_TRUE(t.wait_text_anywhere("Program Tracking Data")) << t.screen_dump();
    t.send_key("F1");
    boxes = answer_boxes(t, "\x01");
    ASSERT_FALSE(contains(boxes, "<hang>")) << joined(boxes) << t.screen_dump();
    bool written = !shows(t, "Program Tracking Data");
    if (radio_there) {
        EXPECT_EQ(written, expected.empty()) << joined(boxes) << t.screen_dump();
        for (const char* m : expected)
            EXPECT_TRUE(contains(boxes, m)) << "missing " << m << ": " << joined(boxes);
    }
    if (!written) {
        t.send_key("F10");
        ASSERT_TRUE(t.wait_text_gone("Program Tracking Data")) << t.screen_dump();
    }
    t.send_key("F10");   // maintenance
    ASSERT_TRUE(t.wait_text_gone("QVR Maintenance")) << t.screen_dump();
    t.send_key("F10");   // utility keys
    t.send_key("F10");   // the program
    ASSERT_TRUE(t.wait_exit(30000)) << t.screen_dump();
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_TRUE(t.tty_sane());
    if (lock_fd >= 0)
        ::close(lock_fd);
    sim.stop();

    // The radio: the twenty values of the file after a write it took,
    // nothing else changed, and nothing at all after a failure.
    Bytes after = testutil::read_file(qvr.work("memory")).empty()
                      ? Bytes()
                      : [&] {
                            std::string m = testutil::read_file(qvr.work("memory"));
                            return Bytes(m.begin(), m.end());
                        }();
    Bytes programmed = memory;
    static const int offsets[20] = {289, 301, 290, 302, 394, 395, 396, 397, 314, 315,
                                    316, 317, 318, 319, 362, 363, 364, 333, 288, 365};
    for (int i = 0; i < 20; ++i)
        programmed[offsets[i]] = static_cast<uint8_t>(200 - i);
    if (!radio_there) {
        EXPECT_TRUE(after == memory || after == programmed);
    } else if (written && fault.kind != FaultKind::ignore_records) {
        EXPECT_EQ(after, programmed);
    } else {
        EXPECT_EQ(after, memory);
    }
}

void maintenance_chaos(unsigned shard, int default_runs)
{
    int runs = runs_per_test(default_runs);
    std::mt19937 order_rng(base_seed() + 10);
    std::vector<FaultKind> order;
    for (int k = 0; k < static_cast<int>(FaultKind::count); ++k)
        order.push_back(static_cast<FaultKind>(k));
    std::shuffle(order.begin(), order.end(), order_rng);
    std::mt19937 rng(base_seed() * 31 + 1000 + shard);
    for (int i = 0; i < runs; ++i) {
        Fault fault = make_fault(order[(shard * static_cast<unsigned>(runs) + static_cast<unsigned>(i)) %
                                       order.size()],
                                 rng);
        maintenance_run(fault, "QVR_CHAOS_SEED=" + std::to_string(base_seed()) + " run " +
                                   std::to_string(i));
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(Chaos, MaintenanceTransfers1) { maintenance_chaos(0, 4); }
TEST(Chaos, MaintenanceTransfers2) { maintenance_chaos(1, 3); }
TEST(Chaos, MaintenanceTransfers3) { maintenance_chaos(2, 3); }

}  // namespace
