/*
 * Reads and writes toggles through the member pointer in their catalogue row, so the same few
 * functions serve flag bits and whole bytes alike. The frequency and Tonvex rows have a null field
 * and no texts, so they must not reach the toggle functions; attribute_shown takes any row.
 */
#include "common/catalogue.h"

#include <cstring>
#include <string>

bool attribute_set(const ChannelAttribute& a, const ChannelEntry& c)
{
    return a.flag ? (c.*a.field & a.flag) != 0 : c.*a.field != 0;
}

void set_attribute(const ChannelAttribute& a, ChannelEntry& c, bool on)
{
    uint8_t& b = c.*a.field;
    // A flag changes only its own bit: setting CH_TX_CRYSTAL in 0x01 gives 0x05, and low power
    // stays set.
    if (!a.flag)
        b = on ? 1 : 0;
    else
        b = static_cast<uint8_t>(on ? b | a.flag : b & ~a.flag);
}

const char* attribute_text(const ChannelAttribute& a, const ChannelEntry& c)
{
    return attribute_set(a, c) ? a.on : a.off;
}

bool attribute_shown(const ChannelAttribute& a, const Personality& p, const ChannelEntry& c)
{
    bool qj = p.k7_not_qj[c.k7_table ? 1 : 0] == 0;
    switch (a.shown) {
    case ShownFor::QJ_TABLE:
        return qj;
    case ShownFor::OTHER_TABLE:
        return !qj;
    default:
        return true;
    }
}

int toggle_width(const ChannelAttribute& a)
{
    size_t on = std::strlen(a.on), off = std::strlen(a.off);
    return static_cast<int>(on > off ? on : off);
}

const char* toggle_texts(const ChannelAttribute& a)
{
    // Each text is built on first use and kept, so the returned pointer outlives the call.
    static std::string texts[CHANNEL_ATTRIBUTE_COUNT];
    std::string& t = texts[a.id];
    if (t.empty()) {
        size_t width = static_cast<size_t>(toggle_width(a));
        std::string on = a.on, off = a.off;
        t = on.append(width - on.size(), ' ') + "/" + off.append(width - off.size(), ' ');
    }
    return t.c_str();
}

bool setting_set(const Setting& s, const Personality& p)
{
    return s.flag ? (p.*s.field & s.flag) != 0 : p.*s.field != 0;
}

const char* setting_text(const Setting& s, const Personality& p)
{
    return setting_set(s, p) ? s.on : s.off;
}
