// Conversion of field text by type letter (form_load / field_store) and the
// text helpers, against hand-worked values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/form.h"

namespace {

// Value-initialising clears flags, buffer and the rest, so a test sets only what it needs. The
// width passes through uint8_t, so it must not exceed 255.
FormField make_field(char type, int width, void* value)
{
    FormField f{};
    f.type = type;
    f.width = static_cast<uint8_t>(width);
    f.value = value;
    return f;
}

// Loads a one-field form and returns the text left in its buffer. The buffer starts as "stale", so
// an expected empty text proves that form_load cleared it. The return value is a copy, made before
// the local field goes away.
std::string loaded(char type, int width, void* value)
{
    FormField f = make_field(type, width, value);
    std::strcpy(f.buffer, "stale");
    Form form{};
    FormField* fields[] = {&f};
    form.field_count = 1;
    form.fields = fields;
    form_load(&form);
    return f.buffer;
}

}  // namespace

// Numeric zero shows as an empty field, and text too long for the width loses its right end: 255
// at width 2 gives "25", and 851.012500 at width 8 gives "851.0125".
TEST(FormLoad, ShownTextByTypeLetter)
{
    uint8_t b0 = 0, b7 = 7, b255 = 255;
    int16_t i0 = 0, im12 = -12, imax = 32767;
    uint16_t u0 = 0, umax = 65535;
    double d0 = 0.0, d = 851.0125, dhalf = 1.5;
    float f0 = 0.0f, f = 12.5f;
    char c[] = "ABCDEFGH";
    // The letters behind the first NUL must not appear, although width 5 would reach them.
    char cshort[] = {'A', 'B', '\0', 'j', 'k', '\0'};
    struct Case {
        char type;
        int width;
        void* value;
        const char* shown;
    } cases[] = {
        {'B', 3, &b0, ""},          {'B', 3, &b7, "7"},         {'B', 3, &b255, "255"},
        {'B', 2, &b255, "25"},      {'C', 4, c, "ABCD"},        {'C', 5, cshort, "AB"},
        {'D', 10, &d, "851.012500"}, {'D', 8, &d, "851.0125"},  {'D', 10, &d0, ""},
        {'d', 12, &dhalf, "1.500000"}, {'F', 10, &f, "12.500000"}, {'F', 10, &f0, ""},
        {'I', 5, &im12, "-12"},     {'I', 5, &i0, ""},          {'I', 3, &imax, "327"},
        {'U', 5, &umax, "65535"},   {'u', 5, &u0, ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(loaded(k.type, k.width, k.value), k.shown) << k.type << " width " << k.width;
}

TEST(FormLoad, ToggleShowsThePartForItsBitAndLabelsAreNotLoaded)
{
    uint8_t byte = 0x04;
    FormField t = make_field('C', 3, &byte);
    t.flags = FIELD_TOGGLE;
    // Bit 2 of 0x04 is set, so the part before the slash shows. The second field tests bit 0,
    // which is clear, and gets the part after it.
    t.toggle_bit = 2;
    t.text = "Yes/No ";
    FormField wide = make_field('C', 6, &byte);
    wide.flags = FIELD_TOGGLE;
    wide.toggle_bit = 0;
    wide.text = "Rec CH/Sel CH";
    uint8_t n = 5;
    FormField label = make_field('B', 3, &n);
    label.flags = FIELD_LABEL;
    // Loading this field would replace the text with "5".
    std::strcpy(label.buffer, "kept");
    FormField* fields[] = {&t, &wide, &label};
    Form form{};
    form.field_count = 3;
    form.fields = fields;

    form_load(&form);
    EXPECT_STREQ(t.buffer, "Yes");
    EXPECT_STREQ(wide.buffer, "Sel CH");
    EXPECT_STREQ(label.buffer, "kept");

    // Both tested bits change: bit 2 clears and bit 0 sets, so each field switches to its other
    // part. The blank after "No" is kept.
    byte = 0x01;
    form_load(&form);
    EXPECT_STREQ(t.buffer, "No ");
    EXPECT_STREQ(wide.buffer, "Rec CH");
}

// Values too large for the type wrap: 300 - 256 = 44 in a byte, 40000 - 65536 = -25536 in an
// int16_t. Parsing stops at the first character that does not fit, and empty text stores zero.
TEST(FieldStore, StoredValueByTypeLetter)
{
    struct Case {
        const char* text;
        char type;
        long whole;   // B, I, U
        double real;  // D, F
    } cases[] = {
        {"12", 'B', 12, 0},      {"300", 'B', 44, 0},     {"", 'B', 0, 0},
        {"7x", 'b', 7, 0},       {"12.5", 'I', 12, 0},    {"", 'I', 0, 0},
        {"40000", 'I', -25536, 0}, {"65535", 'U', 65535, 0}, {"", 'U', 0, 0},
        {"851.0125", 'D', 0, 851.0125}, {"", 'D', 0, 0.0}, {"1.2.3", 'd', 0, 1.2},
        {"12.5", 'F', 0, 12.5},  {"", 'F', 0, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.type) + " \"" + k.text + "\"");
        switch (k.type) {
        case 'B': case 'b': {
            // Starting from 99 exposes a store that writes nothing, even where zero is expected.
            uint8_t v = 99;
            EXPECT_EQ(field_store(&v, k.text, k.type, 3), 1);
            EXPECT_EQ(v, k.whole);
            break;
        }
        case 'I': {
            int16_t v = 99;
            field_store(&v, k.text, k.type, 5);
            EXPECT_EQ(v, k.whole);
            break;
        }
        case 'U': {
            uint16_t v = 99;
            field_store(&v, k.text, k.type, 5);
            EXPECT_EQ(v, k.whole);
            break;
        }
        case 'D': case 'd': {
            double v = 99;
            field_store(&v, k.text, k.type, 10);
            EXPECT_DOUBLE_EQ(v, k.real);
            break;
        }
        case 'F': {
            float v = 99;
            field_store(&v, k.text, k.type, 10);
            EXPECT_FLOAT_EQ(v, static_cast<float>(k.real));
            break;
        }
        }
    }
}

TEST(FieldStore, CharArrayIsCopiedAndNulFilledToTheWidth)
{
    // The sixth byte lies beyond the width of 5 and must survive both stores.
    char array[6] = {'W', 'X', 'Y', 'Z', 'V', '#'};
    EXPECT_EQ(field_store(array, "AB", 'C', 5), 1);
    const char expected[6] = {'A', 'B', 0, 0, 0, '#'};
    EXPECT_EQ(std::memcmp(array, expected, 6), 0);

    // Text that fills the width is cut there and gets no terminating NUL.
    EXPECT_EQ(field_store(array, "LONGER", 'c', 5), 1);
    const char full[6] = {'L', 'O', 'N', 'G', 'E', '#'};
    EXPECT_EQ(std::memcmp(array, full, 6), 0);

    EXPECT_EQ(field_store(nullptr, "12", 'B', 3), 1);   // buffer-only field
}

// Only blanks at the end go: an all-blank text becomes empty, while leading and inner blanks stay.
TEST(FormText, TrimAndClear)
{
    char a[] = "AB  ", b[] = "   ", c[] = " A B";
    EXPECT_EQ(trim_trailing_blanks(a), 1);
    trim_trailing_blanks(b);
    trim_trailing_blanks(c);
    EXPECT_STREQ(a, "AB");
    EXPECT_STREQ(b, "");
    EXPECT_STREQ(c, " A B");

    // A count of 3 must leave the fourth byte alone.
    char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(clear_bytes(bytes, 3), 3);
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);
    EXPECT_EQ(bytes[3], 4);
}
