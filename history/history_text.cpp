/*
 * Turns event times, radios, outcomes and file names into display text, and a typed local date
 * back into milliseconds since the epoch. Both time formatters share format_time, and the one-line
 * listing is built from the time, radio and file helpers, with shown_utf8 applied last. An empty
 * fingerprint, unit or file name shows as "-", so its column stays filled.
 */
#include "history/history_text.h"

#include "common/text.h"

#include <cstdio>
#include <ctime>

namespace {

std::string format_time(int64_t ms, bool utc, const char* format)
{
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    if (!(utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts)))
        return "?";
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

}  // namespace

std::string history_local_time(int64_t ms)
{
    return format_time(ms, false, "%Y-%m-%d %H:%M:%S");
}

std::string history_utc_time(int64_t ms)
{
    return format_time(ms, true, "%Y-%m-%dT%H:%M:%SZ");
}

bool history_parse_date(const std::string& text, int64_t& ms)
{
    std::tm parts{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char sep = 0, rest = 0;
    // n tells the forms apart: 3 is a bare date, 6 a date with a time. The final %c only catches
    // trailing text, so "2026-12-24x" gives 4 and "2026-12-24 22:41x" gives 7, and both are
    // refused.
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%c", &year, &month, &day, &sep,
                        &hour, &minute, &rest);
    bool whole = (n == 3) || (n == 6 && (sep == ' ' || sep == 'T'));
    if (!whole || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59)
        return false;
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    std::time_t t = std::mktime(&parts);
    // mktime normalises an impossible date instead of failing: 2026-02-30 becomes March 2, and the
    // changed day gives it away. ms is not written on failure.
    if (t == static_cast<std::time_t>(-1) || parts.tm_mday != day)
        return false;
    ms = static_cast<int64_t>(t) * 1000;
    return true;
}

std::string history_radio_text(const std::string& fingerprint, const std::string& label)
{
    if (fingerprint.empty())
        return "-";
    return label.empty() ? fingerprint : fingerprint + " (" + label + ")";
}

std::string history_outcome_text(const HistoryEvent& event)
{
    std::string name = outcome_name(event.outcome);
    return event.message.empty() ? name : name + ": " + event.message;
}

namespace {

// A file as the listing's column shows it: a long path by its end.
std::string file_column(const std::string& file)
{
    constexpr size_t WIDTH = 32;
    if (file.empty())
        return "-";
    return file.size() <= WIDTH ? file : "..." + file.substr(file.size() - (WIDTH - 3));
}

}  // namespace

std::string history_event_line(const HistoryEntry& h)
{
    const HistoryEvent& e = h.event;
    std::string radio = history_radio_text(e.fingerprint, h.label);
    // The arrow appears only for a fingerprint that changed; an empty or equal new one adds
    // nothing.
    if (!e.new_fingerprint.empty() && e.new_fingerprint != e.fingerprint)
        radio += " -> " + history_radio_text(e.new_fingerprint, h.new_label);
    char line[512];
    // A line longer than 511 bytes is cut here, so a very long label costs the outcome at the end
    // first.
    std::snprintf(line, sizeof line, "%5lld  %s  %-5s %-14s %-6s  %-12s  %s  %s",
                  static_cast<long long>(h.id), history_local_time(e.started_ms).c_str(),
                  e.program.c_str(), e.mode.c_str(), e.unit.empty() ? "-" : e.unit.c_str(),
                  file_column(e.file_name).c_str(),
                  radio.c_str(), outcome_name(e.outcome));
    return shown_utf8(line);
}
