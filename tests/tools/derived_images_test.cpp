// qvrwt and qvrrd on a simulated radio with the personalities whose images
// the codec tests derive outside the C++ code (tests/codec/fixtures): the
// radio must end up holding the derived image, with the day's date that
// qvrwt stamps, and qvrrd must read it back as the derived decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/radio_image.h"
#include "tests/tools/tool_harness.h"

namespace {

std::vector<uint8_t> codec_fixture(const std::string& name)
{
    // This folder's fixture path, tests/tools/fixtures, taken apart by name.
    std::filesystem::path tests = std::filesystem::path(QVR_FIXTURE_DIR).parent_path().parent_path();
    std::string path = (tests / "codec" / "fixtures" / name).string();
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string byte_differences(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got)
{
    if (want.size() != got.size())
        return "size " + std::to_string(want.size()) + " / " + std::to_string(got.size());
    std::string out;
    char line[64];
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i]) {
            std::snprintf(line, sizeof line, "  byte %zu: want %02X, got %02X\n", i, want[i],
                          got[i]);
            out += line;
        }
    return out;
}

bool in_alignment_area(int offset)
{
    for (const AlignmentArea& a : alignment_areas)
        if (offset >= a.offset && offset < a.offset + a.length)
            return true;
    return false;
}

void set_date(std::vector<uint8_t>& record, const std::string& date)
{
    std::memset(record.data() + offsetof(Personality, last_programmed), 0, 11);
    std::memcpy(record.data() + offsetof(Personality, last_programmed), date.data(), date.size());
}

void program_and_read_back(const std::string& name)
{
    ToolFolder folder;
    // The radio's own alignment bytes as in the fixture, junk everywhere
    // else: the writer must replace all of it.
    std::vector<uint8_t> memory = codec_fixture(name + ".prep");
    ASSERT_EQ(memory.size(), IMAGE_SIZE);
    for (int i = 0; i < static_cast<int>(IMAGE_SIZE); ++i)
        if (!in_alignment_area(i))
            memory[i] = 0x5A;
    folder.write_file("com1.memory", memory);
    folder.write_file("P.QVR", codec_fixture(name + ".QVR"));
    Radio radio(folder, folder.com1(), {"--level", "16"});

    // "y": the alternative reference oscillator is installed, if asked.
    ToolRun w = folder.run("qvrwt", {"P.QVR"}, "y\n");
    ASSERT_EQ(w.exit_code, 1) << w.err;   // programmed and verified
    ToolRun r = folder.run("qvrrd", {"READ.QVR"});

    // The saved file is the encoded personality with the date of programming.
    std::vector<uint8_t> saved = folder.read_file("P.QVR");
    ASSERT_EQ(saved.size(), PERSONALITY_SIZE);
    const std::string date(reinterpret_cast<const char*>(saved.data()) +
                           offsetof(Personality, last_programmed));
    ASSERT_EQ(date.size(), 8u) << date;
    std::vector<uint8_t> want = codec_fixture(name + "_encoded.QVR");
    set_date(want, date);
    EXPECT_EQ(byte_differences(want, saved), "") << "saved file";

    want = codec_fixture(name + ".img");
    std::memcpy(want.data() + 11, date.data(), 8);
    EXPECT_EQ(byte_differences(want, radio.memory()), "") << "radio memory";

    want = codec_fixture(name + "_decoded.QVR");
    set_date(want, date);
    std::memcpy(want.data() + offsetof(Personality, radio_software), "5.8A", 4);   // level 16
    EXPECT_EQ(byte_differences(want, folder.read_file("READ.QVR")), "") << "read back\n" << r.err;
}

}  // namespace

TEST(DerivedImages, RadioProgrammedWithUhf16)
{
    program_and_read_back("uhf16");
}

TEST(DerivedImages, RadioProgrammedWithVhf3)
{
    program_and_read_back("vhf3");
}

TEST(DerivedImages, RadioProgrammedWithUhfSelect)
{
    program_and_read_back("uhf_select");
}
