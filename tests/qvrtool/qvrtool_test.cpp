// qvrtool's own conventions: --help and --version answer on standard output
// with exit 0, bad usage is exit 2 with the reason on standard error.
#include <gtest/gtest.h>

#include "tests/tools/tool_harness.h"

namespace {

TEST(QvrtoolConventions, HelpAndVersionAnswerOnStandardOutput) {
    ToolFolder folder;
    ToolRun help = folder.run("qvrtool", {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Usage"), std::string::npos) << help.out;
    ToolRun version = folder.run("qvrtool", {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string("qvrtool ") + QVR_VERSION + "\n");
}

TEST(QvrtoolConventions, BadUsageIsExitTwoWithAMessage) {
    ToolFolder folder;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"no-such-command"}, {"--no-such-option"}}) {
        ToolRun run = folder.run("qvrtool", args);
        EXPECT_EQ(run.exit_code, 2) << args.size();
        EXPECT_FALSE(run.err.empty());
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

}  // namespace
