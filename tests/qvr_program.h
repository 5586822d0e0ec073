// Test support for screen tests of the main program: a private copy of qvr
// (with qvrpt and the HELP folder beside it, since qvr finds its tools,
// help texts and tracking files in its own directory) and a working
// directory with a qvr.ports of its own, both removed at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/term_harness.h"
#include "tests/testutil.h"

namespace testutil {

class QvrProgram {
public:
    // with_printer: qvrpt is copied beside qvr too. The folders are made in
    // temp_folder, or the temporary one.
    explicit QvrProgram(bool with_printer = true, const std::string& temp_folder = "")
        : root_dir_(temp_folder)
    {
        namespace fs = std::filesystem;
        fs::create_directories(program_dir());
        fs::create_directories(work_dir());
        copy_program("qvr");
        if (with_printer)
            copy_program("qvrpt");
        fs::copy(std::string(QVR_BIN_DIR) + "/HELP", program_dir() + "/HELP",
                 fs::copy_options::recursive);
        write_ports("");
    }

    std::string program_dir() const { return root_ / "prog"; }
    std::string work_dir() const { return root_ / "work"; }
    std::string program(const std::string& name) const { return program_dir() + "/" + name; }
    std::string work(const std::string& name) const { return work_dir() + "/" + name; }
    std::string help(const std::string& name) const { return program_dir() + "/HELP/" + name; }

    // qvr.ports of the working directory: COM1 and COM2 at link paths of
    // the test, LPT1 and LPT2 at files of the test unless extra sets them.
    void write_ports(const std::string& extra) const
    {
        std::ofstream f(work("qvr.ports"));
        f << "COM1=" << work("com1") << "\nCOM2=" << work("com2") << "\n"
          << "LPT1=" << work("lpt1") << "\nLPT2=" << work("lpt2") << "\n"
          << extra;
    }

    // qvr.ovr: extension, COMM port and band.
    void write_ovr(const std::string& ext, uint8_t port, uint8_t band) const
    {
        std::string bytes = ext.substr(0, 3);
        bytes.resize(4, '\0');
        bytes += static_cast<char>(port);
        bytes += static_cast<char>(band);
        write_file(work("qvr.ovr"), bytes);
    }

    // Starts qvr in the working directory and waits for its directory screen.
    bool start(term::Terminal& t) const
    {
        term::RunOptions options;
        options.cwd = work_dir();
        return t.start(program("qvr"), {}, options) && t.wait_text_anywhere("Current Personalities");
    }

    // Names in the program's HELP folder.
    std::vector<std::string> help_names() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(program_dir() + "/HELP"))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    void copy_program(const std::string& name) const
    {
        std::filesystem::copy_file(std::string(QVR_BIN_DIR) + "/" + name, program(name));
    }

    TempDir root_dir_;
    std::filesystem::path root_{root_dir_.path()};
};

}  // namespace testutil
