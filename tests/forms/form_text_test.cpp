// Conversion of field text by the variable's type (form_load /
// field_store) and the text helpers, against hand-worked values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/form.h"

namespace {

// The value-initialised form field starts with no flags and an empty buffer, so a test sets only
// what it needs. The width is narrowed to eight bits and must stay within 255.
FormField make_field(FieldValue value, int width)
{
    FormField f{};
    f.width = static_cast<uint8_t>(width);
    f.value = value;
    return f;
}

// Runs one variable through form_load in a form of a single field. The buffer is seeded first, so
// a load that writes an empty text can be told from one that leaves the buffer alone. The text is
// returned as a string because the field dies with this call.
std::string loaded(FieldValue value, int width)
{
    FormField f = make_field(value, width);
    std::strcpy(f.buffer, "stale");
    Form form{};
    FormField* fields[] = {&f};
    form.field_count = 1;
    form.fields = fields;
    form_load(&form);
    return f.buffer;
}

}  // namespace

TEST(FormLoad, ShownTextByType)
{
    uint8_t b0 = 0, b7 = 7, b255 = 255;
    int16_t i0 = 0, im12 = -12, imax = 32767;
    uint16_t u0 = 0, umax = 65535;
    double d0 = 0.0, d = 851.0125, dhalf = 1.5;
    float f0 = 0.0f, f = 12.5f;
    char c[] = "ABCDEFGH";
    char cshort[] = {'A', 'B', '\0', 'j', 'k', '\0'};
    char four[4] = {'W', 'X', 'Y', 'Z'};   // no NUL: never read beyond the array
    // Text too long for the width loses its right end: 255 in two columns shows "25", and
    // 851.012500 in eight shows "851.0125". Numeric zeros show as empty text.
    struct Case {
        FieldValue value;
        int width;
        const char* shown;
    } cases[] = {
        {&b0, 3, ""},            {&b7, 3, "7"},            {&b255, 3, "255"},
        {&b255, 2, "25"},        {c, 4, "ABCD"},           {cshort, 5, "AB"},
        {four, 8, "WXYZ"},       {&d, 10, "851.012500"},   {&d, 8, "851.0125"},
        {&d0, 10, ""},           {&dhalf, 12, "1.500000"}, {&f, 10, "12.500000"},
        {&f0, 10, ""},           {&im12, 5, "-12"},        {&i0, 5, ""},
        {&imax, 3, "327"},       {&umax, 5, "65535"},      {&u0, 5, ""},
        {nullptr, 5, "stale"},   // no variable: the text stays
    };
    for (const Case& k : cases)
        EXPECT_EQ(loaded(k.value, k.width), k.shown) << "type " << int(k.value.type) << " width "
                                                     << k.width;
}

// A set bit selects the part before the slash, a clear bit the part after it. With 0x04, bit 2 is
// set and gives "Yes", while bit 0 is clear and gives "Sel CH".
TEST(FormLoad, ToggleShowsThePartForItsBitAndLabelsAreNotLoaded)
{
    uint8_t byte = 0x04;
    FormField t = make_field(&byte, 3);
    t.flags = FIELD_TOGGLE;
    t.toggle_bit = 2;
    // The blank after "No" makes both parts three characters long, and the load keeps it.
    t.text = "Yes/No ";
    FormField wide = make_field(&byte, 6);
    wide.flags = FIELD_TOGGLE;
    wide.toggle_bit = 0;
    wide.text = "Rec CH/Sel CH";
    uint8_t n = 5;
    FormField label = make_field(&n, 3);
    label.flags = FIELD_LABEL;
    std::strcpy(label.buffer, "kept");
    FormField* fields[] = {&t, &wide, &label};
    Form form{};
    form.field_count = 3;
    form.fields = fields;

    form_load(&form);
    EXPECT_STREQ(t.buffer, "Yes");
    EXPECT_STREQ(wide.buffer, "Sel CH");
    EXPECT_STREQ(label.buffer, "kept");

    // The fields hold the variable's address, so a second load sees the new value. 0x01 clears bit
    // 2 and sets bit 0, which swaps both choices.
    byte = 0x01;
    form_load(&form);
    EXPECT_STREQ(t.buffer, "No ");
    EXPECT_STREQ(wide.buffer, "Rec CH");
}

TEST(FieldStore, StoredValueByType)
{
    struct Case {
        const char* text;
        long whole;    // the byte, the 16-bit numbers
        double real;   // double, float
    };
    // A byte keeps the low eight bits: 300 - 256 = 44. Conversion ends at the first character that
    // is not part of the number.
    const Case bytes[] = {{"12", 12, 0}, {"300", 44, 0}, {"", 0, 0}, {"7x", 7, 0}};
    for (const Case& k : bytes) {
        // The nonzero start value proves that an empty text really stores 0.
        uint8_t v = 99;
        EXPECT_EQ(field_store(&v, k.text, 3), 1);
        EXPECT_EQ(v, k.whole) << '"' << k.text << '"';
    }
    // 40000 does not fit a signed 16-bit number and wraps to 40000 - 65536 = -25536.
    const Case signed16[] = {{"12.5", 12, 0}, {"", 0, 0}, {"40000", -25536, 0}};
    for (const Case& k : signed16) {
        int16_t v = 99;
        field_store(&v, k.text, 5);
        EXPECT_EQ(v, k.whole) << '"' << k.text << '"';
    }
    const Case unsigned16[] = {{"65535", 65535, 0}, {"", 0, 0}};
    for (const Case& k : unsigned16) {
        uint16_t v = 99;
        field_store(&v, k.text, 5);
        EXPECT_EQ(v, k.whole) << '"' << k.text << '"';
    }
    // The second point ends the number, so "1.2.3" stores 1.2.
    const Case reals[] = {{"851.0125", 0, 851.0125}, {"", 0, 0.0}, {"1.2.3", 0, 1.2}};
    for (const Case& k : reals) {
        double v = 99;
        field_store(&v, k.text, 10);
        EXPECT_DOUBLE_EQ(v, k.real) << '"' << k.text << '"';
    }
    const Case singles[] = {{"12.5", 0, 12.5}, {"", 0, 0.0}};
    for (const Case& k : singles) {
        float v = 99;
        field_store(&v, k.text, 10);
        EXPECT_FLOAT_EQ(v, static_cast<float>(k.real)) << '"' << k.text << '"';
    }
}

TEST(FieldStore, CharArrayIsCopiedAndNulFilledToTheWidthNeverBeyondTheArray)
{
    // The '#' lies just past the width of 5 and must survive each store.
    char array[6] = {'W', 'X', 'Y', 'Z', 'V', '#'};
    EXPECT_EQ(field_store(array, "AB", 5), 1);
    const char expected[6] = {'A', 'B', 0, 0, 0, '#'};
    EXPECT_EQ(std::memcmp(array, expected, 6), 0);

    // A text that fills the width is cut there and gets no closing NUL.
    EXPECT_EQ(field_store(array, "LONGER", 5), 1);
    const char full[6] = {'L', 'O', 'N', 'G', 'E', '#'};
    EXPECT_EQ(std::memcmp(array, full, 6), 0);

    // The char members lie side by side, so a write past the three-byte array would change the
    // '#'.
    struct {
        char text[3];
        char after;
    } held = {{'x', 'x', 'x'}, '#'};
    EXPECT_EQ(field_store(held.text, "ABCDE", 8), 1);   // a field wider than its array
    EXPECT_EQ(std::memcmp(held.text, "ABC", 3), 0);
    EXPECT_EQ(held.after, '#');

    EXPECT_EQ(field_store(nullptr, "12", 3), 1);   // buffer-only field
}

TEST(FormText, TrimAndClear)
{
    // Only blanks at the end go; leading and inner ones stay, and an all-blank text becomes empty.
    char a[] = "AB  ", b[] = "   ", c[] = " A B";
    EXPECT_EQ(trim_trailing_blanks(a), 1);
    trim_trailing_blanks(b);
    trim_trailing_blanks(c);
    EXPECT_STREQ(a, "AB");
    EXPECT_STREQ(b, "");
    EXPECT_STREQ(c, " A B");

    char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(clear_bytes(bytes, 3), 3);
    // The OR is zero only if all three bytes are.
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);
    EXPECT_EQ(bytes[3], 4);
}
