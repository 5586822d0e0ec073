/*
 * Checks the 70-byte tracking record from several sides: its byte layout and per-band defaults,
 * the mapping of its 20 values to scattered bytes of the radio image, loading from a file, and the
 * check of typed values. Records are often prefilled with a marker such as 0xAA or 0x33, so a
 * change to a byte that must stay as it was shows up. The image tests work from
 * TRACKING_IMAGE_OFFSET, the image position of each value, and compare it with the alignment areas
 * and the write records, so a change to one of these tables has to be matched in the others.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/testutil.h"
#include "maintenance/tracking.h"

namespace {

// Copies the whole record, reserved bytes included, so that EXPECT_EQ compares contents and can
// print both sides.
std::vector<uint8_t> bytes_of(const TrackingRecord& r)
{
    return std::vector<uint8_t>(tracking_bytes(r), tracking_bytes(r) + TRACKING_SIZE);
}

TrackingRecord filled(uint8_t value)
{
    TrackingRecord r;
    std::memset(&r, value, sizeof r);
    return r;
}

}  // namespace

TEST(TrackingRecord, NamedValuesSitAtTheirBytes)
{
    TrackingRecord r{};
    // Three different markers on the first value, the last value and the first reserved byte fix
    // the border between bytes 19 and 20.
    r.sq_close_wide = 1;
    r.adj_squelch_offset = 2;
    r.reserved[0] = 3;
    EXPECT_EQ(tracking_bytes(r)[0], 1);
    EXPECT_EQ(tracking_bytes(r)[19], 2);
    EXPECT_EQ(tracking_bytes(r)[20], 3);
}

TEST(TrackingDefaults, NewRecordOfBand2SavesTheseSeventyBytes)
{
    testutil::TempDir dir;
    // The zeroed record matters: tracking_defaults leaves the reserved bytes alone, so the 50
    // zeros at the end of the file come from here.
    TrackingRecord r{};
    tracking_defaults(2, r);
    ASSERT_TRUE(file_save_atomic(dir / "NEW.TRK", &r, sizeof r));

    // Twenty values; 255 and 254 need the cast because a braced list refuses a constant that does
    // not fit a signed char.
    std::string expected{33, 29, 29, 25, char(255), char(254), 0, 0, 38, 44, 39, 71, 72, 77,
                         68, 68, 67, 116, 122, char(255)};
    expected.append(50, '\0');
    EXPECT_EQ(testutil::read_file(dir / "NEW.TRK"), expected);
}

TEST(TrackingDefaults, FillOnlyTheValuesAndIgnoreUnknownBands)
{
    TrackingRecord r = filled(0xAA);
    tracking_defaults(4, r);
    EXPECT_EQ(r.sq_close_wide, 26);
    EXPECT_EQ(r.low_voltage_cutoff, 134);
    EXPECT_EQ(r.adj_squelch_offset, 255);
    for (int i = 20; i < TRACKING_SIZE; ++i)
        EXPECT_EQ(tracking_bytes(r)[i], 0xAA) << "reserved byte " << i;

    TrackingRecord before = filled(0x55);
    TrackingRecord after = before;
    // Both unknown bands work on the same record, so a write by either one makes it differ from
    // before.
    tracking_defaults(5, after);
    tracking_defaults(-1, after);
    EXPECT_EQ(bytes_of(after), bytes_of(before));
}

TEST(TrackingImage, ValuesTravelToAndFromTheirImageBytes)
{
    // Record bytes 0..19 hold 0..19: image bytes 288, 289, 290 then carry
    // record bytes 18, 0, 2 and image byte 333 record byte 17.
    TrackingRecord r = filled(0xEE);
    for (int i = 0; i < TRACKING_VALUE_COUNT; ++i)
        tracking_bytes(r)[i] = static_cast<uint8_t>(i);
    RadioImage img{};
    tracking_to_image(r, img);
    const uint8_t* image = img.bytes;
    EXPECT_EQ(image[288], 18);
    EXPECT_EQ(image[289], 0);
    EXPECT_EQ(image[290], 2);
    EXPECT_EQ(image[301], 1);
    EXPECT_EQ(image[302], 3);
    EXPECT_EQ(image[314], 8);
    EXPECT_EQ(image[319], 13);
    EXPECT_EQ(image[333], 17);
    EXPECT_EQ(image[362], 14);
    EXPECT_EQ(image[364], 16);
    EXPECT_EQ(image[365], 19);
    EXPECT_EQ(image[394], 4);
    EXPECT_EQ(image[397], 7);
    // Nothing else of the image is written.
    int written = 0;
    for (uint8_t b : img.bytes)
        written += b != 0;
    // The reserved bytes hold 0xEE, so copying even one of them would push the count past 19.
    EXPECT_EQ(written, TRACKING_VALUE_COUNT - 1);   // value 0 lands as 0

    RadioImage radio;
    // The pattern repeats only every 256 bytes, so the offsets read below, all less than 256
    // apart, hold different values: 288 gives 2019, stored as 227, and 289 gives 234.
    for (int i = 0; i < 512; ++i)
        radio.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    TrackingRecord read = filled(0x11);
    tracking_from_image(radio, read);
    EXPECT_EQ(read.low_voltage_cutoff, uint8_t(288 * 7 + 3));
    EXPECT_EQ(read.sq_close_wide, uint8_t(289 * 7 + 3));
    EXPECT_EQ(read.ref_osc_adjust, uint8_t(333 * 7 + 3));
    EXPECT_EQ(read.sq_track_high_narrow, uint8_t(397 * 7 + 3));
    for (int i = 20; i < TRACKING_SIZE; ++i)
        EXPECT_EQ(tracking_bytes(read)[i], 0x11);

    // Writing the values back over the image they were read from must change nothing, which fails
    // if reading and writing use different offsets.
    RadioImage copy = radio;
    tracking_to_image(read, copy);
    EXPECT_EQ(std::memcmp(copy.bytes, radio.bytes, IMAGE_SIZE), 0);
}

TEST(TrackingImage, EveryValueIsAnAlignmentByte)
{
    // The values belong to the radio, never to a personality: the writer
    // keeps them, and only maintenance changes them.
    for (int i = 0; i < TRACKING_VALUE_COUNT; ++i) {
        int offset = TRACKING_IMAGE_OFFSET[i];
        bool inside = false;
        for (const AlignmentArea& a : alignment_areas)
            inside = inside || (offset >= a.offset && offset < a.offset + a.length);
        EXPECT_TRUE(inside) << "value " << i << " at " << offset;
    }
}

TEST(TrackingImage, TheWriteRecordsCarryExactlyTheValues)
{
    std::set<int> values(TRACKING_IMAGE_OFFSET, TRACKING_IMAGE_OFFSET + TRACKING_VALUE_COUNT);
    // The multiset keeps repeated addresses: comparing as sets finds missing or foreign bytes,
    // comparing sizes finds bytes written twice.
    std::multiset<int> written;
    for (const ImageRecord& r : tracking_write_records)
        for (int k = 0; k < r.count; ++k)
            written.insert(r.address + k);
    EXPECT_EQ(std::set<int>(written.begin(), written.end()), values);
    EXPECT_EQ(written.size(), values.size()) << "a byte is written twice";
}

TEST(TrackingFile, AcceptsExactlySeventyReadableBytes)
{
    testutil::TempDir dir;
    std::string content;
    // The bytes run from 200 down to 131, all different, so a shifted or reordered load is
    // noticed.
    for (int i = 0; i < TRACKING_SIZE; ++i)
        content += static_cast<char>(200 - i);
    testutil::write_file(dir / "GOOD.TRK", content);
    ::chmod((dir / "GOOD.TRK").c_str(), 0444);   // only read, never written

    TrackingRecord r{};
    EXPECT_EQ(tracking_file_problem(dir / "good.trk", r), nullptr);   // any case
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tracking_bytes(r)), TRACKING_SIZE),
              content);
}

TEST(TrackingFile, RefusedFilesNameTheirProblemAndLeaveTheRecord)
{
    testutil::TempDir dir;
    // 69 and 71 bytes lie directly on either side of the accepted size.
    testutil::write_file(dir / "SHORT.TRK", std::string(69, '\x7F'));
    testutil::write_file(dir / "LONG.TRK", std::string(71, '\x7F'));
    testutil::write_file(dir / "EMPTY.TRK", "");
    ::mkdir((dir / "DIR.TRK").c_str(), 0755);
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"SHORT.TRK", "File is not correct type."},
        {"LONG.TRK", "File is not correct type."},
        {"EMPTY.TRK", "Could not read file."},
        {"MISSING.TRK", "File does not exist."},
        {"DIR.TRK", "File does not exist."},
    };
    for (const Case& c : cases) {
        TrackingRecord r = filled(0x33);
        const char* problem = tracking_file_problem(dir / c.name, r);
        ASSERT_NE(problem, nullptr) << c.name;
        EXPECT_STREQ(problem, c.message) << c.name;
        EXPECT_EQ(bytes_of(r), bytes_of(filled(0x33))) << c.name;
    }
}

TEST(TrackingValue, EmptyOrBelow256)
{
    // Blanks around the digits are accepted, a blank between them is not, and blanks alone count
    // as empty.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},    {"   ", true}, {"0", true},     {"255", true}, {" 42", true},
        {"42 ", true}, {"256", false}, {"999", false}, {"1.5", false}, {"1 2", false},
        {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tracking_value_valid(c.text), c.valid) << '"' << c.text << '"';
}
