/*
 * Converts and escapes text through two decoders: a table of the upper 128 CP437 characters, and
 * utf8_sequence, which checks one sequence at a time. The UTF-8 loops step by the length it
 * returns, or by one byte when it returns 0, so they always advance and resume right after a bad
 * byte. The screen's CP437 lookups use the same table as the printed text, so both show the same
 * characters.
 */
#include "common/text.h"

#include <iconv.h>

#include <array>
#include <cstdio>

namespace {

// The UTF-8 of each byte 0x80-0xFF of code page 437, from glibc's converter
// once; "?" should the converter be missing.
const std::array<std::string, 128>& cp437_upper()
{
    static const std::array<std::string, 128> table = [] {
        std::array<std::string, 128> t;
        iconv_t cd = iconv_open("UTF-8", "CP437");
        for (int i = 0; i < 128; ++i) {
            char in = static_cast<char>(0x80 + i);
            char out[8] = {};
            char* inp = &in;
            char* outp = out;
            size_t inleft = 1, outleft = sizeof out;
            bool ok = cd != reinterpret_cast<iconv_t>(-1) &&
                      iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1);
            // iconv moves outp past what it wrote, so the range from out to outp is exactly the
            // character's bytes.
            t[i] = ok ? std::string(out, outp) : "?";
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        return t;
    }();
    return table;
}

void add_escape(std::string& out, unsigned char byte)
{
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\x%02x", byte);
    out += esc;
}

// The length of the valid UTF-8 sequence at text[i] and its code point; 0
// when the bytes there are no valid sequence.
size_t utf8_sequence(std::string_view text, size_t i, unsigned& code)
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
             : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    // The mask strips the length marker from the lead byte, and each further byte adds six bits:
    // C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    code = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are invalid.
    static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    // least is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    // code is already written here, so callers must test the returned length before using it.
    if (code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return n;
}

bool control(unsigned code)
{
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
}

}  // namespace

char32_t cp437_char(unsigned char byte)
{
    if (byte < 0x20 || byte == 0x7F)
        return 0;
    if (byte < 0x80)
        return byte;
    unsigned code = '?';
    utf8_sequence(cp437_upper()[byte - 0x80], 0, code);
    return code;
}

unsigned char cp437_byte(char32_t ch)
{
    if (ch >= 0x20 && ch < 0x7F)
        return static_cast<unsigned char>(ch);
    // Searches by decoding each upper byte. Without the converter they all decode to "?", which
    // the ASCII test has already answered, so other characters give 0.
    for (int b = 0x80; b <= 0xFF; ++b)
        if (cp437_char(static_cast<unsigned char>(b)) == ch)
            return static_cast<unsigned char>(b);
    return 0;
}

std::u32string utf8_chars(std::string_view utf8, char32_t placeholder)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned code = 0;
        size_t n = utf8_sequence(utf8, i, code);
        out += n == 0 || control(code) ? placeholder : static_cast<char32_t>(code);
        i += n == 0 ? 1 : n;
    }
    return out;
}

std::string cp437_to_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // char may be signed; the cast keeps bytes from 0x80 up out of the ASCII branch and the
        // table index from going negative.
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            out += cp437_upper()[b - 0x80];
    }
    return out;
}

std::string shown_cp437(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            add_escape(out, b);
        else if (b < 0x80)
            out += c;
        else
            out += cp437_upper()[b - 0x80];
    }
    return out;
}

std::string shown_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        unsigned code = 0;
        size_t n = utf8_sequence(bytes, i, code);
        if (n == 0 || control(code)) {
            // A valid C1 control is two bytes and both are escaped: U+0085 comes out as \xc2\x85.
            for (size_t k = 0; k < (n == 0 ? 1 : n); ++k)
                add_escape(out, static_cast<unsigned char>(bytes[i + k]));
            i += n == 0 ? 1 : n;
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

std::string json_string(std::string_view utf8)
{
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        unsigned code = 0;
        size_t n = utf8_sequence(utf8, i, code);
        if (n == 0) {
            out += "\xEF\xBF\xBD";   // U+FFFD
            ++i;
            continue;
        }
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (control(code)) {
            // Control codes end at 0x9F, so four hex digits suffice and the six characters plus
            // terminator fit.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", code);
            out += esc;
        } else {
            out.append(utf8.substr(i, n));
        }
        i += n;
    }
    return out + "\"";
}
