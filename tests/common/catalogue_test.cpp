// The rules a new or renamed row of the catalogue can break without any
// program test noticing: one record field an attribute, CSV columns placed
// once each under their own names, names the printout (and so a comparison)
// tells apart, and plain bits that hold their field. Where the bits sit
// against the codec's own positions is the image layout's test.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "common/catalogue.h"

TEST(Catalogue, EveryAttributeHasOneRecordFieldAndAToggleTwoTexts)
{
    for (const ChannelAttribute& a : channel_attributes) {
        SCOPED_TRACE(a.column);
        EXPECT_EQ((a.mhz != nullptr) + (a.tonvex != nullptr) + (a.field != nullptr), 1);
        EXPECT_NE(a.help, nullptr);
        if (!a.field) {
            EXPECT_EQ(a.on, nullptr);
            EXPECT_EQ(a.at.width, 0);
            continue;
        }
        ASSERT_NE(a.on, nullptr);
        ASSERT_NE(a.off, nullptr);
        EXPECT_NE(std::string(a.on), "");
        EXPECT_NE(std::string(a.on), a.off);
    }
}

TEST(Catalogue, CsvColumnsArePlacedOnceEachUnderTheirOwnNames)
{
    std::vector<int> places;
    std::set<std::string> names = {"channel"};
    for (const ChannelAttribute& a : channel_attributes) {
        places.push_back(a.column_place);
        EXPECT_TRUE(names.insert(a.column).second) << a.column << " is not a column of its own";
    }
    std::sort(places.begin(), places.end());
    for (int i = 0; i < CHANNEL_ATTRIBUTE_COUNT; ++i)
        EXPECT_EQ(places[i], i + 1) << "the CSV places are 1.." << CHANNEL_ATTRIBUTE_COUNT;
}

TEST(Catalogue, ThePrintoutNamesEverySettingApart)
{
    std::set<std::string> channel, header;
    for (const ChannelAttribute& a : channel_attributes)
        EXPECT_TRUE(channel.insert(a.printed).second) << a.printed;
    for (const Setting& s : settings) {
        if (s.printed) {
            EXPECT_TRUE(header.insert(s.printed).second) << s.printed;
        }
        EXPECT_EQ(s.on == nullptr, s.off == nullptr) << s.name;
    }
}

// A flag is one bit of its byte; a toggle's own byte goes into one bit; a
// value keeps its low bits, at most the byte's eight.
TEST(Catalogue, PlainBitsHoldTheirField)
{
    for (const ChannelAttribute& a : channel_attributes) {
        SCOPED_TRACE(a.column);
        if (a.flag) {
            EXPECT_EQ(std::popcount(a.flag), 1);
        }
        if (a.at.width) {
            EXPECT_EQ(a.at.width, 1);
        }
        EXPECT_TRUE(a.flag || !a.inverted);
    }
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        EXPECT_GE(s.at.width, 1);
        EXPECT_LE(s.at.width, 8);
        if (s.flag) {
            EXPECT_EQ(std::popcount(s.flag), 1);
        }
        if (s.on) {
            EXPECT_TRUE(s.flag || s.at.width == 1) << "a two-valued setting is one bit";
        }
    }
}

// What the form engine takes: both texts padded to the wider one.
TEST(Catalogue, ToggleTextsAreTheScreensFields)
{
    const struct {
        ChannelAttributeId id;
        const char* texts;
        int width;
    } cases[] = {
        {ATTR_POWER, "Lo/Hi", 2},
        {ATTR_STE, "Yes/No ", 3},
        {ATTR_K7_TABLE, "2/1", 1},
        {ATTR_SPACING, "12.5/25  ", 4},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(toggle_texts(channel_attributes[c.id]), c.texts);
        EXPECT_EQ(toggle_width(channel_attributes[c.id]), c.width);
    }
}
