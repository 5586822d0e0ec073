// A CUPS scheduler of the test's own: its configuration, spool and logs in
// a temporary folder, its socket there (no network port, no browsing), and
// queues whose printer is a file. The test's environment points libcups
// (and every program the test starts) at it through CUPS_SERVER.
//
// cupsd's own file: device gets no data through a queue without filters,
// so the queues use a backend of the test ("tofile:PATH"), a shell script
// that appends each job to PATH and its title as a line to PATH.title. cupsd runs as the test's user.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "printqueue/print_queue.h"
#include "platform/printer_port.h"
#include "tests/testutil.h"

namespace testutil {

constexpr char CUPSD[] = "/usr/sbin/cupsd";

class CupsServer {
public:
    // Queues: Office_Laser (the default destination, idle), Stopped_Queue
    // (stopped), Paperless (media-empty), Unplugged (offline).
    CupsServer()
    {
        namespace fs = std::filesystem;
        for (const char* d : {"etc", "spool", "tmp", "cache", "state", "log", "bin/backend"})
            fs::create_directories(dir_ / d);
        // The scheduler's helpers from the system, the backend of the test.
        for (const auto& e : fs::directory_iterator("/usr/lib/cups"))
            if (e.path().filename() != "backend")
                fs::create_directory_symlink(e.path(), dir_ / ("bin/" + e.path().filename().string()));
        write_file(dir_ / "bin/backend/tofile",
                   "#!/bin/sh\n"
                   "[ $# -eq 0 ] && exit 0\n"
                   "printf '%s\\n' \"$3\" >> \"${DEVICE_URI#tofile:}.title\"\n"
                   "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi >> \"${DEVICE_URI#tofile:}\"\n");
        ::chmod((dir_ / "bin/backend/tofile").c_str(), 0700);
        write_file(dir_ / "etc/cupsd.conf",
                   "Listen " + socket() + "\n"
                   "Browsing No\nBrowseLocalProtocols none\nWebInterface No\n"
                   "DefaultAuthType None\nLogLevel warn\n"
                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        write_file(dir_ / "etc/cups-files.conf",
                   "ServerRoot " + dir_ / "etc" + "\nRequestRoot " + dir_ / "spool" +
                       "\nTempDir " + dir_ / "tmp" + "\nCacheDir " + dir_ / "cache" +
                       "\nStateDir " + dir_ / "state" + "\nAccessLog " + dir_ / "log/access_log" +
                       "\nErrorLog " + dir_ / "log/error_log" + "\nPageLog " + dir_ / "log/page_log" +
                       "\nPrintcap " + dir_ / "printcap" + "\nServerBin " + dir_ / "bin" +
                       "\nDataDir /usr/share/cups\n");
        write_file(dir_ / "etc/printers.conf",
                   queue("DefaultPrinter", "Office_Laser", "Idle", "") +
                       queue("Printer", "Stopped_Queue", "Stopped", "") +
                       queue("Printer", "Paperless", "Idle", "media-empty-error") +
                       queue("Printer", "Unplugged", "Idle", "offline-report"));
        ::setenv("CUPS_SERVER", socket().c_str(), 1);
    }

    ~CupsServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ::unsetenv("CUPS_SERVER");
    }

    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Starts cupsd in the foreground and waits until it answers for the
    // default queue. False (with the log in the failure) when it did not.
    bool start()
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            std::string conf = dir_ / "etc/cupsd.conf", files = dir_ / "etc/cups-files.conf";
            ::execl(CUPSD, CUPSD, "-f", "-c", conf.c_str(), "-s", files.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            if (queue_status_byte("Office_Laser") != PRINTER_ABSENT)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "cupsd did not answer:\n" << log();
        return false;
    }

    std::string socket() const { return dir_ / "cups.sock"; }

    // The file the queue's printer writes.
    std::string output(const std::string& queue) const { return dir_ / (queue + ".out"); }

    // What the queue's printer has got once it holds size bytes (or after
    // ten seconds).
    std::string wait_output(const std::string& queue, size_t size) const
    {
        std::string got;
        for (int i = 0; i < 200; ++i) {
            std::error_code ec;
            if (std::filesystem::file_size(output(queue), ec) >= size && !ec)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::error_code ec;
        return std::filesystem::exists(output(queue), ec) ? read_file(output(queue)) : "";
    }

    // The titles of the jobs the queue's printer got, a line each.
    std::string titles(const std::string& queue) const
    {
        std::error_code ec;
        return std::filesystem::exists(output(queue) + ".title", ec)
                   ? read_file(output(queue) + ".title")
                   : "";
    }

    std::string log() const
    {
        std::error_code ec;
        return std::filesystem::exists(dir_ / "log/error_log", ec) ? read_file(dir_ / "log/error_log")
                                                                   : "";
    }

private:
    std::string queue(const char* kind, const char* name, const char* state,
                      const std::string& reason) const
    {
        return std::string("<") + kind + " " + name + ">\nDeviceURI tofile:" + output(name) +
               "\nState " + state + "\n" + (reason.empty() ? "" : "Reason " + reason + "\n") +
               "Accepting Yes\n</" + kind + ">\n";
    }

    TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace testutil
