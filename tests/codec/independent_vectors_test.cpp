// Whole images of three personalities, derived byte by byte outside the C++
// code (fixtures/derive_images.py, which computes them from the record and
// image layouts with the radio's arithmetic), and the personalities the
// reader makes of those images:
// - uhf16: band 3, 16 channels, receive-only channels, tones and plain and
//   inverted codes, both tables not in QJ format with 288.5 and 2468.2 Hz,
//   fixed scan with a priority channel in the second mask byte, every option
//   at its extreme allowed value, a dialing location left empty;
// - vhf3: band 1, count 3 with channel 2 unused and the copies of channel 3
//   above it, both rasters, a table not in QJ format whose tone B is 0.0;
// - uhf_select: band 4 at both band limits, channels 1 and 16 only, select
//   scan, all dialing locations used.
// tests/tools checks the same bytes through qvrwt and qvrrd on a simulated
// radio.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/codec/codec_test_util.h"
#include "image/decoder.h"
#include "image/encoder.h"
#include "common/personality.h"

namespace {

std::vector<uint8_t> fixture(const std::string& name)
{
    std::ifstream in(std::string(QVR_FIXTURE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Personality personality_fixture(const std::string& name)
{
    Personality p;
    personality_clear(p);
    std::vector<uint8_t> b = fixture(name);
    EXPECT_EQ(b.size(), PERSONALITY_SIZE) << name;
    if (b.size() == PERSONALITY_SIZE)
        std::memcpy(&p, b.data(), PERSONALITY_SIZE);
    return p;
}

RadioImage image_fixture(const std::string& name)
{
    RadioImage image;
    image_clear(image);
    std::vector<uint8_t> b = fixture(name);
    EXPECT_EQ(b.size(), IMAGE_SIZE) << name;
    if (b.size() == IMAGE_SIZE)
        std::memcpy(image.bytes, b.data(), IMAGE_SIZE);
    return image;
}

// One line per differing byte: where it is, what was expected, what came.
std::string differences(const uint8_t* want, const uint8_t* got, size_t n)
{
    std::string out;
    char line[64];
    for (size_t i = 0; i < n; ++i)
        if (want[i] != got[i]) {
            std::snprintf(line, sizeof line, "  byte %zu: want %02X, got %02X\n", i, want[i],
                          got[i]);
            out += line;
        }
    return out;
}

const char* const cases[] = {"uhf16", "vhf3", "uhf_select"};

}  // namespace

TEST(IndependentVectors, EncoderBuildsTheDerivedImages)
{
    for (std::string name : cases) {
        Personality p = personality_fixture(name + ".QVR");
        const Personality before = p;
        RadioImage image = image_fixture(name + ".prep");
        EXPECT_EQ(encode_personality(p, image), 1);

        RadioImage want = image_fixture(name + ".img");
        EXPECT_EQ(differences(want.bytes, image.bytes, IMAGE_SIZE), "") << name << ".img";

        // The encoder leaves the record as it is; the stamp (here with the
        // record's own date) makes tone D of a table not in QJ format tone B,
        // and nothing else moves.
        EXPECT_EQ(differences(reinterpret_cast<const uint8_t*>(&p),
                              reinterpret_cast<const uint8_t*>(&before), PERSONALITY_SIZE),
                  "")
            << name << ".QVR";
        stamp_for_programming(p, slot_text(p.last_programmed));
        Personality after = personality_fixture(name + "_encoded.QVR");
        EXPECT_EQ(differences(reinterpret_cast<const uint8_t*>(&after),
                              reinterpret_cast<const uint8_t*>(&p), PERSONALITY_SIZE),
                  "")
            << name << "_encoded.QVR";
    }
}

TEST(IndependentVectors, EncodingTwiceGivesTheSameImage)
{
    // The file the writer saves after programming (with the tone copy) must
    // program the radio exactly as the original did.
    for (std::string name : cases) {
        Personality p = personality_fixture(name + "_encoded.QVR");
        RadioImage image = image_fixture(name + ".prep");
        encode_personality(p, image);
        RadioImage want = image_fixture(name + ".img");
        EXPECT_EQ(differences(want.bytes, image.bytes, IMAGE_SIZE), "") << name;
    }
}

TEST(IndependentVectors, DecoderReadsTheDerivedImages)
{
    // "odd" is an image this system never writes: every field at its widest,
    // values no table holds, negative tone counts, dialing bytes that are no
    // dialing characters.
    for (std::string name : {"uhf16", "vhf3", "uhf_select", "odd"}) {
        Personality p;
        personality_clear(p);
        decode_image(image_fixture(name + ".img"), p);
        Personality want = personality_fixture(name + "_decoded.QVR");
        EXPECT_EQ(differences(reinterpret_cast<const uint8_t*>(&want),
                              reinterpret_cast<const uint8_t*>(&p), PERSONALITY_SIZE),
                  "")
            << name << "_decoded.QVR";
    }
}
