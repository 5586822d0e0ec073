// qvr's own saves killed (SIGKILL) at the moment their new file appears:
// the save dialogs of the editor and of maintenance, qvr.ovr at exit and
// Print to File. What stays is the old file or the whole new one; the hidden
// new file a kill leaves is never listed, and the next save of that file
// takes it away.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include "tests/harness/term_harness.h"
#include "tests/qvr_program.h"

namespace {

using testutil::QvrProgram;

// Screen row of a row of the maintenance windows, and places of the Print
// dialog (rows 5..20, columns 20..60).
constexpr int ROW = 5;
constexpr int OUTPUT_ROW = 5 + 4, OUTPUT_COL = 20 + 18;

std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

bool has_new_file_of(const std::string& dir, const std::string& name)
{
    for (const std::string& n : names_in(dir))
        if (n.rfind("." + name + ".", 0) == 0)
            return true;
    return false;
}

// Runs start (which ends with the key that saves), then kills qvr and the
// programs it runs with SIGKILL as soon as a file whose name begins with
// prefix is created in dir. True when the kill came while qvr ran.
bool kill_at_creation(term::Terminal& t, const std::string& dir, const std::string& prefix,
                      const std::function<void()>& start)
{
    int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(::inotify_add_watch(fd, dir.c_str(), IN_CREATE), 0);
    start();
    bool killed = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!killed && t.running() && std::chrono::steady_clock::now() < end) {
        struct pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) {
            t.pump(0);   // qvr never waits on a full terminal
            continue;
        }
        alignas(struct inotify_event) char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        for (ssize_t off = 0; off < n && !killed;) {
            auto* ev = reinterpret_cast<struct inotify_event*>(buf + off);
            if (ev->len > 0 && std::strncmp(ev->name, prefix.c_str(), prefix.size()) == 0)
                killed = ::kill(-t.pid(), SIGKILL) == 0 || ::kill(t.pid(), SIGKILL) == 0;
            off += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
        }
    }
    ::close(fd);
    EXPECT_TRUE(t.wait_exit());
    return killed && t.signaled();
}

class KilledWhileQvrSaves : public ::testing::Test {
public:
    void start()
    {
        t = std::make_unique<term::Terminal>();
        ASSERT_TRUE(qvr.start(*t)) << t->screen_dump();
    }

    // The editor's new personality saved over KEEP.QVR, Y to the question.
    void editor_save(bool kill)
    {
        start();
        t->send_key("F4");
        ASSERT_TRUE(t->wait_text(6, 30, "Channel Data Screen")) << t->screen_dump();
        t->send_key("Esc");
        ASSERT_TRUE(t->wait_text_anywhere("Save Personality")) << t->screen_dump();
        t->send_key("Ctrl-X");
        t->type("KEEP");
        t->send_key("F1");
        ASSERT_TRUE(t->wait_text_anywhere("File exists.")) << t->screen_dump();
        save(kill, qvr.work_dir(), ".KEEP.QVR.", [&] { t->type("Y"); });
        if (!kill) {
            ASSERT_TRUE(t->wait_text(2, 5, "Directory")) << t->screen_dump();
            quit();
        }
    }

    // A new tracking record saved over UNIT7.TRK, y to the question.
    void tracking_save(bool kill)
    {
        start();
        t->send_key("F3");
        ASSERT_TRUE(t->wait_text_anywhere("Maint ")) << t->screen_dump();
        t->send_key("F2");
        ASSERT_TRUE(t->wait_text_anywhere("W A R N I N G")) << t->screen_dump();
        t->send_key("F1");
        ASSERT_TRUE(t->wait_text(ROW + 1, 29, "QVR Maintenance")) << t->screen_dump();
        EXPECT_FALSE(t->find_text(".UNIT7").first >= 0) << t->screen_dump();
        t->send_key("F3");
        ASSERT_TRUE(t->wait_text_anywhere("Frequency Range")) << t->screen_dump();
        t->send_key("F1");
        ASSERT_TRUE(t->wait_text(ROW + 1, 29, "QVR Tracking Data")) << t->screen_dump();
        t->send_key("F10");
        ASSERT_TRUE(t->wait_text_anywhere("Save  File")) << t->screen_dump();
        t->send_key("Ctrl-X");
        t->type("unit7");
        t->send_key("F1");
        ASSERT_TRUE(t->wait_text_anywhere("File exists.")) << t->screen_dump();
        save(kill, qvr.program_dir(), ".UNIT7.TRK.", [&] { t->type("y"); });
        if (!kill) {
            ASSERT_TRUE(t->wait_text_gone("Save  File")) << t->screen_dump();
            t->stop();
        }
    }

    // The extension changed to DAT, then qvr left: qvr.ovr is saved.
    void config_save(bool kill)
    {
        start();
        t->send_key("F3");
        ASSERT_TRUE(t->wait_text_anywhere("Ext ")) << t->screen_dump();
        t->send_key("F7");
        ASSERT_TRUE(t->wait_text_anywhere("Change Ext")) << t->screen_dump();
        t->send_key("Ctrl-X");
        t->type("DAT");
        t->send_key("F1");
        ASSERT_TRUE(t->wait_text_gone("Change Ext")) << t->screen_dump();
        t->send_key("Esc");
        ASSERT_TRUE(t->wait_text(2, 5, "Directory")) << t->screen_dump();
        save(kill, qvr.work_dir(), ".qvr.ovr.", [&] { t->send_key("Esc"); });
        if (!kill) {
            ASSERT_TRUE(t->wait_exit()) << t->screen_dump();
        }
    }

    // UNIT1 printed to the file OUT.LST.
    void print_save(bool kill)
    {
        start();
        t->send_key("F3");
        ASSERT_TRUE(t->wait_text_anywhere("Print ")) << t->screen_dump();
        t->send_key("F6");
        ASSERT_TRUE(t->wait_text(OUTPUT_ROW, OUTPUT_COL, "Printer")) << t->screen_dump();
        t->send_key("Tab");
        t->send_key("Tab");
        ASSERT_TRUE(t->wait_text(OUTPUT_ROW, OUTPUT_COL, "File   ")) << t->screen_dump();
        t->send_key("Enter");
        t->send_key("Ctrl-X");
        t->type("OUT.LST");
        t->send_key("F1");
        ASSERT_TRUE(t->wait_text_anywhere("The file already exists!")) << t->screen_dump();
        save(kill, qvr.work_dir(), ".OUT.LST.", [&] { t->type("Y"); });
        if (!kill) {
            ASSERT_TRUE(t->wait_for([&] {
                return t->alt_screen() && t->find_text("Print Personality").first < 0;
            })) << t->screen_dump();
            t->stop();
        }
    }

    void save(bool kill, const std::string& dir, const std::string& prefix,
              const std::function<void()>& key)
    {
        if (kill)
            killed = kill_at_creation(*t, dir, prefix, key);
        else
            key();
    }

    void quit()
    {
        t->send_key("Esc");
        ASSERT_TRUE(t->wait_exit()) << t->screen_dump();
    }

    // Runs the save killed, then again to its end; checks what the kill left
    // against the old content and what the whole save writes.
    void check(const std::string& dir, const std::string& name, const std::string& old,
               void (KilledWhileQvrSaves::*run)(bool))
    {
        const std::string path = dir + "/" + name;
        testutil::write_file(path, old);
        (this->*run)(true);
        ASSERT_TRUE(killed) << "qvr ended before its save was killed";
        std::string after = testutil::read_file(path);
        bool left_new_file = has_new_file_of(dir, name);

        (this->*run)(false);
        std::string whole = testutil::read_file(path);
        ASSERT_NE(whole, old) << "the save changes the file";
        EXPECT_TRUE(after == old || after == whole)
            << "torn: " << after.size() << " bytes, old " << old.size() << ", new " << whole.size();
        EXPECT_FALSE(has_new_file_of(dir, name)) << "the next save removes what the kill left ("
                                                 << (left_new_file ? "one was left" : "none was left")
                                                 << ")";
    }

    QvrProgram qvr;
    std::unique_ptr<term::Terminal> t;
    bool killed = false;
};

TEST_F(KilledWhileQvrSaves, EditorSaveDialog)
{
    qvr.write_ovr("QVR", 1, 0);
    check(qvr.work_dir(), "KEEP.QVR", std::string(1288, '\x5A'), &KilledWhileQvrSaves::editor_save);
}

TEST_F(KilledWhileQvrSaves, MaintenanceSaveDialog)
{
    qvr.write_ovr("QVR", 1, 0);
    check(qvr.program_dir(), "UNIT7.TRK", std::string(70, '\x21'),
          &KilledWhileQvrSaves::tracking_save);
}

TEST_F(KilledWhileQvrSaves, ConfigurationAtExit)
{
    check(qvr.work_dir(), "qvr.ovr", std::string("QVR\0\1\0", 6), &KilledWhileQvrSaves::config_save);
    EXPECT_EQ(testutil::read_file(qvr.work("qvr.ovr")), std::string("DAT\0\1\0", 6));
}

TEST_F(KilledWhileQvrSaves, PrintToFile)
{
    qvr.write_ovr("QVR", 1, 0);
    testutil::write_file(qvr.work("UNIT1.QVR"), testutil::read_file(PRINTER_FIXTURE_DIR "/new.QVR"));
    check(qvr.work_dir(), "OUT.LST", "an old printout\n", &KilledWhileQvrSaves::print_save);
}

}  // namespace
