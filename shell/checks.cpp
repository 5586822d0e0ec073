/*
 * Decides whether a typed path, name, directory or extension may be used, by DOS-like rules of
 * eight-character names, short extensions and reserved device names. The functions ending in
 * _problem only judge: they return a message text, or null when the text is accepted. The check
 * functions hand their text to one of them, show the message if there is one, and return 1 for
 * accepted and 0 for refused. The two make functions join the parts of a path without judging
 * them.
 */
#include "shell/checks.h"

#include <cstring>

#include "shell/shell_forms.h"

namespace {

bool is_alnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool drive_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

const char* const MSG_NO_FILE_NAME = "Must specify a file name";
const char* const MSG_NAME_TOO_LONG = "File name invalid, too many chars.";
const char* const MSG_EXT_TOO_LONG = "Extension invalid, too many chars.";
const char* const MSG_TWO_PERIODS = "Multiple periods not allowed";
const char* const MSG_BAD_DRIVE = "Invalid drive specified.";
const char* const MSG_BAD_PATH = "Invalid path specified.";
const char* const MSG_BAD_CHARS = "Invalid characters in file name.";
const char* const MSG_BAD_NAME = "Invalid file name.";

// ":" is only allowed as the second character, after a drive letter.
bool colon_allowed(const std::string& text, size_t i)
{
    // The test for i == 1 comes first, so text[0] is read only when the text has a character
    // before the colon.
    return i == 1 && drive_letter(text[0]);
}

}  // namespace

// Adds a slash only when dir lacks one and a period only when there is an extension: "/PERS",
// "RADIO1" and "QVR" give "/PERS/RADIO1.QVR". An empty dir becomes "/", so the result then starts
// at the root.
std::string make_path(const std::string& dir, const std::string& name, const std::string& ext)
{
    std::string out = dir;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    if (!ext.empty())
        out += "." + ext;
    return out;
}

// A dir of fewer than two characters, "/" included, gives an empty path. Otherwise the period is
// added even when ext is empty.
std::string make_tracking_path(const std::string& dir, const std::string& name,
                               const std::string& ext)
{
    if (dir.size() < 2)
        return "";
    std::string out = dir;
    if (out.back() != '/')
        out += '/';
    return out + name + "." + ext;
}

const char* path_problem(const std::string& path)
{
    if (path.empty())
        return MSG_NO_FILE_NAME;
    size_t slash = path.rfind('/');
    // The positions are signed because a last period inside a folder name makes name_length
    // negative: "/A.B/NAME" gives 2 - 5 = -3, which the test for less than 1 catches.
    long name_start = slash == std::string::npos ? 0 : static_cast<long>(slash) + 1;
    size_t period = path.rfind('.');
    long ext_start = period == std::string::npos ? static_cast<long>(path.size())
                                                 : static_cast<long>(period);
    long name_length = ext_start - name_start;
    // The extension's length counts its period, so 4 allows three characters. In "PERS/RADIO1.QVR"
    // the name starts at 5 and the period is at 11, so the lengths are 6 and 4.
    long ext_length = static_cast<long>(path.size()) - ext_start;
    if (name_length > 8)
        return MSG_NAME_TOO_LONG;
    if (name_length < 1)
        return MSG_NO_FILE_NAME;
    if (ext_length > 4)
        return MSG_EXT_TOO_LONG;

    bool period_seen = false;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (is_alnum(c) || c == '-' || c == '_')
            continue;
        if (c == '.') {
            if (period_seen)
                return MSG_TWO_PERIODS;
            period_seen = true;
        } else if (c == ':') {
            if (!colon_allowed(path, i))
                return MSG_BAD_DRIVE;
        } else if (c == '/') {
            // A period before a slash belongs to a folder name, which this check refuses, as it
            // does two slashes in a row.
            if (period_seen || (i + 1 < path.size() && path[i + 1] == '/'))
                return MSG_BAD_PATH;
        } else {
            return MSG_BAD_CHARS;
        }
    }
    static const char* const devices[] = {"CON.", "PRN.", "COM1.", "COM2.",
                                          "LPT1.", "LPT2.", "AUX."};
    // The period is part of the match: "COM1.QVR" is refused, "COM10.QVR" is not.
    for (const char* d : devices)
        if (path.find(d) != std::string::npos)
            return MSG_BAD_NAME;
    return nullptr;
}

const char* name_problem(const std::string& name)
{
    if (name.empty())
        return "Must specify file name";
    std::string up;
    for (char c : name)
        up += upper(c);
    static const char* const devices[] = {"CON", "PRN", "COM1", "COM2", "LPT1", "LPT2", "AUX"};
    // Here the whole name must equal a device name, in either case of letters.
    for (const char* d : devices)
        if (up == d)
            return MSG_BAD_NAME;
    for (char c : up)
        if (!is_alnum(c) && !std::strchr("-./:_", c))
            return MSG_BAD_NAME;
    return nullptr;
}

const char* new_file_problem(const std::string& name, const std::string& ext)
{
    // path_problem accepts folders, so a slash has to be refused first. A period in the name is
    // caught there as the second one: "A.B" with "QVR" becomes "A.B.QVR".
    if (name.find('/') != std::string::npos)
        return MSG_BAD_CHARS;
    return path_problem(ext.empty() ? name : name + "." + ext);
}

const char* directory_problem(const std::string& path)
{
    if (path.empty())
        return "Must specify a directory";
    size_t slash = path.rfind('/');
    // Only the last folder is held to eight characters; a path that ends in a slash has a last
    // part of length 0 and passes.
    size_t last = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    if (last > 8)
        return "Directory name invalid, too many chars.";
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (is_alnum(c) || c == '-' || c == '_')
            continue;
        if (c == '.')
            return MSG_TWO_PERIODS;
        if (c == ':') {
            if (!colon_allowed(path, i))
                return MSG_BAD_DRIVE;
        } else if (c == '/') {
            if (i + 1 < path.size() && path[i + 1] == '/')
                return MSG_BAD_PATH;
        } else {
            return MSG_BAD_CHARS;
        }
    }
    return nullptr;
}

const char* extension_problem(const std::string& ext)
{
    // An empty extension passes, and the length is not judged here.
    for (char c : ext)
        if (!is_alnum(c))
            return "Invalid extension specified.";
    return nullptr;
}

namespace {

int shown_in_box(const char* problem)
{
    if (!problem)
        return 1;
    message_box(MESSAGE_ATTR, problem, BOX_WAIT, nullptr);
    return 0;
}

}  // namespace

int check_path(const std::string& path)
{
    return shown_in_box(path_problem(path));
}

int check_tracking_path(const std::string& path)
{
    // Same rules as check_path, but the message goes through direct_message_box.
    const char* problem = path_problem(path);
    if (!problem)
        return 1;
    direct_message_box(1, problem, nullptr);
    return 0;
}

int check_name(const std::string& name)
{
    return shown_in_box(name_problem(name));
}

int check_directory(const std::string& path)
{
    return shown_in_box(directory_problem(path));
}

int check_extension(const std::string& ext)
{
    return shown_in_box(extension_problem(ext));
}
