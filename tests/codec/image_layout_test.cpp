// The layout: a field moved onto bits another field already uses would make
// the encoder overwrite one with the other.
#include <gtest/gtest.h>

#include "image/image_layout.h"
#include "image/radio_image.h"

#include <string>
#include <vector>

namespace {

// Lists the fields of the image header, and then of one channel block, as named bit ranges and
// expects no bit to be claimed twice. Each test builds its own list, with byte offsets counted
// from the start of its block, and hands it to overlaps(), which marks the bits in a map as large
// as that block. Fields that occur in both the receive and the transmit half are listed once per
// half, moved to that half's offset.
struct Placed {
    std::string name;
    ImageBits at;
};


// Pairs of fields that share a bit; bytes (at.width 8 whole) count as all
// their bits.
std::vector<std::string> overlaps(const std::vector<Placed>& fields, int bytes)
{
    // One entry per bit, indexed by byte * 8 + bit; an empty string means the bit is free, so
    // field names must not be empty.
    std::vector<std::string> owner(static_cast<size_t>(bytes) * 8);
    std::vector<std::string> found;
    for (const Placed& f : fields) {
        EXPECT_GE(f.at.width, 1) << f.name;
        EXPECT_LE(f.at.bit + f.at.width, 8) << f.name;
        EXPECT_LT(f.at.byte, bytes) << f.name;
        // The EXPECT checks above only record a failure and carry on, so the loop repeats the
        // limits to keep the index inside owner.
        for (int b = f.at.bit; b < f.at.bit + f.at.width && b < 8 && f.at.byte < bytes; ++b) {
            std::string& o = owner[static_cast<size_t>(f.at.byte) * 8 + static_cast<size_t>(b)];
            if (!o.empty())
                found.push_back(o + " / " + f.name);
            // The latest field becomes the owner, so a third one on the same bit is reported
            // against the second. Two fields sharing three bits give three entries.
            o = f.name;
        }
    }
    return found;
}

ImageBits whole(int byte)
{
    return {static_cast<uint8_t>(byte), 0, 8};
}

}  // namespace

TEST(ImageLayout, HeaderFieldsUseTheirOwnBits)
{
    std::vector<Placed> fields;
    for (const Setting& s : settings)
        fields.push_back({s.name, s.at});
    fields.push_back({"channel_count", HEADER_CHANNEL_COUNT});
    fields.push_back({"cct_units", HEADER_CCT_UNITS});
    fields.push_back({"priority_mask_1_8", whole(HEADER_PRIORITY_MASK)});
    fields.push_back({"priority_mask_9_16", whole(HEADER_PRIORITY_MASK + 1)});
    fields.push_back({"priority_channel", HEADER_PRIORITY_CHANNEL});
    // The inclusive bound claims HEADER_DATE_CHARS + 1 bytes.
    for (int k = 0; k <= HEADER_DATE_CHARS; ++k)
        fields.push_back({"date", whole(HEADER_DATE + k)});
    for (int k = 0; k < 4; ++k)
        fields.push_back({"ani_word", whole(HEADER_ANI_WORD + k)});
    fields.push_back({"ani_delay", whole(HEADER_ANI_DELAY)});
    fields.push_back({"emergency", whole(HEADER_EMERGENCY)});
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // clashing pairs.
    EXPECT_EQ(overlaps(fields, IMAGE_HEADER_SIZE), std::vector<std::string>{});
}

TEST(ImageLayout, ChannelFieldsUseTheirOwnBits)
{
    std::vector<Placed> fields;
    // Attributes of width 0 occupy no bits here and would fail the width check.
    for (const ChannelAttribute& a : channel_attributes)
        if (a.at.width)
            fields.push_back({a.column, a.at});
    for (int half : {CHANNEL_RX, CHANNEL_TX}) {
        // Only the byte moves; bit and width stay as declared within the half.
        auto at = [half](ImageBits bits, int base = 0) {
            return ImageBits{static_cast<uint8_t>(half + base + bits.byte), bits.bit, bits.width};
        };
        fields.push_back({"raster", at(FREQ_RASTER_6K25)});
        fields.push_back({"spacing", at(FREQ_SPACING_12K5)});
        fields.push_back({"count_high", at(FREQ_HIGH_TOP)});
        fields.push_back({"count_high_low", at(whole(FREQ_HIGH_LOW))});
        // Bits 1 to 7: 1 + 7 = 8 just meets the limit, and bit 0 stays free for another field.
        fields.push_back({"count_low", at({FREQ_LOW_PART, 1, 7})});
        fields.push_back({"no_frequency", at(FREQ_NONE)});
        fields.push_back({"tonvex_low", at(whole(0), CHANNEL_TONVEX)});
        fields.push_back({"tonvex_high", at(TONVEX_VALUE_HIGH, CHANNEL_TONVEX)});
        fields.push_back({"tonvex_inverted", at(TONVEX_INVERTED_BIT, CHANNEL_TONVEX)});
        fields.push_back({"ste", at(TONVEX_STE_BIT, CHANNEL_TONVEX)});
        fields.push_back({"tonvex_code", at(TONVEX_CODE_BIT, CHANNEL_TONVEX)});
    }
    // The Type-K7 bits of a QJ table; a table in the other format puts its
    // group where the QJ super bit is, and uses the quick bit.
    fields.push_back({"k7_table", K7_TABLE_BIT});
    fields.push_back({"k7_not_qj", K7_NOT_QJ_BIT});
    fields.push_back({"k7_qj_group", K7_QJ_GROUP});
    fields.push_back({"k7_qj_super", K7_QJ_SUPER});
    fields.push_back({"k7_quick", K7_QUICK});
    fields.push_back({"checksum", whole(CHANNEL_CHECKSUM)});
    EXPECT_EQ(overlaps(fields, IMAGE_CHANNEL_SIZE), std::vector<std::string>{});
}
