// Every capture of program output in the README, the user guide and the
// manual pages is what the programs of this build print now:
// scripts/captures.sh --check runs them against simulated radios and
// compares each marked block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

TEST(DocumentCaptures, ShowWhatTheProgramsPrint)
{
    std::string command = std::string("bash '") + QVR_SOURCE_DIR + "/scripts/captures.sh' --check '" +
                          QVR_BIN_DIR + "' 2>&1";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, run)) > 0;)
        output.append(buffer, n);
    int status = ::pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}
