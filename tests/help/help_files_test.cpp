// Every help file a screen names must be there for the help viewer: each
// quoted "name.hlp" in the programs' sources has its text in help/HELP and
// in the HELP folder beside the built programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Folders whose sources make up the programs.
const char* const PROGRAM_FOLDERS[] = {"common", "platform", "radiolink", "screen", "writer",
                                       "reader", "printer", "shell", "editor", "maintenance",
                                       "sim"};

std::set<std::string> help_names_in_sources()
{
    std::set<std::string> names;
    const std::regex literal("\"([A-Za-z0-9_]+\\.hlp)\"");
    for (const char* folder : PROGRAM_FOLDERS) {
        fs::path dir = fs::path(QVR_SOURCE_DIR) / folder;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            for (std::sregex_iterator m(s.begin(), s.end(), literal), end; m != end; ++m)
                names.insert((*m)[1].str());
        }
    }
    return names;
}

}  // namespace

TEST(HelpFiles, EveryNamedHelpFileExists)
{
    std::set<std::string> names = help_names_in_sources();
    ASSERT_TRUE(fs::is_directory(fs::path(QVR_SOURCE_DIR) / "shell"));
    for (const std::string& name : names) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(QVR_SOURCE_DIR) / "help/HELP" / name))
            << name << " is named in the sources but missing from help/HELP";
        EXPECT_TRUE(fs::is_regular_file(fs::path(QVR_BIN_DIR) / "HELP" / name))
            << name << " is missing from the HELP folder of the build";
        std::error_code ec;
        EXPECT_GT(fs::file_size(fs::path(QVR_SOURCE_DIR) / "help/HELP" / name, ec), 0u)
            << name << " is empty";
    }
}
