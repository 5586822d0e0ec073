// The tools' COMM port rule for qvr.ovr, read in a folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "common/tool_config.h"
#include "tests/tools/tool_harness.h"

namespace {

// Checks two small rules the tools share: the port index read_port_config returns for a given
// qvr.ovr, and the argument raw_mode_argument accepts. A PortCase becomes a file in a fresh
// ToolFolder, and the test moves into that folder because read_port_config takes no path. Index 0
// is COM1 and index 1 is COM2.
struct PortCase {
    const char* name;
    const char* file_name;      // nullptr: no qvr.ovr at all
    std::vector<uint8_t> ovr;
    int port_index;
};

TEST(ReadPortConfig, TakesByteFourByTheToolsRule)
{
    const PortCase cases[] = {
        {"missing file", nullptr, {}, 0},
        {"port 1", "qvr.ovr", {'Q', 'V', 'R', 0, 1, 0}, 0},
        {"port 2", "qvr.ovr", {'Q', 'V', 'R', 0, 2, 0}, 1},
        {"port 3 is no port: COM2", "qvr.ovr", {'Q', 'V', 'R', 0, 3, 0}, 1},
        {"port 0: COM2", "qvr.ovr", {'Q', 'V', 'R', 0, 0, 4}, 1},
        {"port 255: COM2", "qvr.ovr", {'Q', 'V', 'R', 0, 255, 0}, 1},
        {"five bytes are enough", "qvr.ovr", {'Q', 'V', 'R', 0, 2}, 1},
        {"longer file: byte 4 counts", "qvr.ovr", {'Q', 'V', 'R', 0, 1, 0, 2, 2, 2}, 0},
        {"cut before byte 4: as missing", "qvr.ovr", {'Q', 'V', 'R', 0}, 0},
        {"empty file: as missing", "qvr.ovr", {}, 0},
        {"name in another case", "QVR.OVR", {'Q', 'V', 'R', 0, 2, 0}, 1},
    };
    for (const auto& c : cases) {
        ToolFolder folder;
        // A null name leaves the folder without the file, which is a different case from the row
        // whose file exists but is empty.
        if (c.file_name)
            folder.write_file(c.file_name, c.ovr);
        ASSERT_EQ(::chdir(folder.dir().c_str()), 0);
        EXPECT_EQ(read_port_config(), c.port_index) << c.name;
        // The working directory belongs to the whole process, so the case leaves its folder before
        // that folder goes out of scope.
        ASSERT_EQ(::chdir("/"), 0);
    }
}

TEST(RawModeArgument, OnlySlashHInEitherCase)
{
    EXPECT_TRUE(raw_mode_argument("/h"));
    EXPECT_TRUE(raw_mode_argument("/H"));
    for (const char* arg : {"/x", "h", "H", "/hh", "-h", "", " /h"})
        EXPECT_FALSE(raw_mode_argument(arg)) << arg;
    EXPECT_FALSE(raw_mode_argument(nullptr));
}

}  // namespace
