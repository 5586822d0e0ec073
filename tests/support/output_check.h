// Checks of what a program printed, as a terminal and a script take it:
// valid UTF-8 without raw control characters, and JSON that parses.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace outcheck {

// "" when text is valid UTF-8 in which the only control characters (C0,
// DEL, C1) are those in allowed; else what is wrong and at which byte.
inline std::string text_problem(std::string_view text, std::string_view allowed = "\n")
{
    char where[64];
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up starts no sequence: n is 0,
        // which makes valid false below.
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // Drops the length bits of the lead byte; the loop then adds six bits a byte. E2 82 AC has
        // n = 3, so the mask is 0x0F: 2, then 0x82, then 0x20AC.
        unsigned code = n == 1 ? c : c & (0x7F >> n);
        bool valid = n > 0 && i + n <= text.size();
        for (size_t k = 1; valid && k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            valid = (d & 0xC0) == 0x80;
            code = (code << 6) | (d & 0x3F);
        }
        // The smallest code each length may carry, by n. It refuses overlong forms: C0 80 gives 0,
        // which is below 0x80.
        static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            std::snprintf(where, sizeof where, "invalid UTF-8 at byte %zu (0x%02x)", i, c);
            return where;
        }
        bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
        // C1 is refused whatever allowed holds; only one-byte codes are looked up in it, so the
        // cast to char loses nothing.
        if (control && (code >= 0x80 || allowed.find(static_cast<char>(code)) == allowed.npos)) {
            std::snprintf(where, sizeof where, "raw control character U+%04X at byte %zu", code, i);
            return where;
        }
        i += n;
    }
    return "";
}

// A JSON value (RFC 8259) read from text at i; false where it is none.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : s_(text) {}

    // The whole text is one value, with white space around it only.
    bool document()
    {
        // The comma skips trailing white space before the end is tested: "1 2" stops at the 2 and
        // is refused.
        return value() && (space(), i_ == s_.size());
    }

private:
    void space()
    {
        while (i_ < s_.size() && std::string_view(" \t\n\r").find(s_[i_]) != std::string_view::npos)
            ++i_;
    }
    // White space before c stays skipped even when c is not there; it may stand between any two
    // tokens, so nothing is lost.
    bool take(char c)
    {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w)
    {
        // substr() cuts at the end of the text, so a short rest just compares unequal; i_ never
        // exceeds s_.size(), which substr() needs.
        if (s_.substr(i_, w.size()) != w)
            return false;
        i_ += w.size();
        return true;
    }
    bool digits()
    {
        size_t from = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
            ++i_;
        return i_ > from;
    }
    bool number()
    {
        if (i_ < s_.size() && s_[i_] == '-')
            ++i_;
        // A leading 0 stands alone: 01 ends after the 0, and the 1 left over fails in the caller.
        if (i_ < s_.size() && s_[i_] == '0')
            ++i_;
        else if (!digits())
            return false;
        if (i_ < s_.size() && s_[i_] == '.' && (++i_, !digits()))
            return false;
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (!digits())
                return false;
        }
        return true;
    }
    bool string()
    {
        if (!take('"'))
            return false;
        while (i_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (i_ >= s_.size())
                return false;
            char e = s_[i_++];
            if (e == 'u') {
                for (int k = 0; k < 4; ++k, ++i_)
                    if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_])))
                        return false;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }
    // The caller has stepped past the opening bracket. Only an empty list may close at once; after
    // a comma an item must follow, so [1,] fails.
    template <typename Item>
    bool list(char close, Item item)
    {
        if (take(close))
            return true;
        do {
            if (!item())
                return false;
        } while (take(','));
        return take(close);
    }
    bool value()
    {
        space();
        // Limits the recursion: the 201st nested value fails. This return leaves depth_ raised,
        // which does not matter, as a false here fails the whole document.
        if (++depth_ > 200 || i_ >= s_.size())
            return false;
        bool ok;
        char c = s_[i_];
        if (c == '{')
            ok = (++i_, list('}', [this] { return string() && take(':') && value(); }));
        else if (c == '[')
            ok = (++i_, list(']', [this] { return value(); }));
        else if (c == '"')
            ok = string();
        else if (c == 't' || c == 'f' || c == 'n')
            ok = word("true") || word("false") || word("null");
        else
            ok = number();
        --depth_;
        return ok;
    }

    // A view, so the text must outlive the reader.
    std::string_view s_;
    size_t i_ = 0;
    int depth_ = 0;
};

inline bool json_valid(std::string_view text)
{
    return JsonReader(text).document();
}

}  // namespace outcheck
