/*
 * Builds file paths and decides whether typed names, paths, folders and extensions are acceptable.
 * The *_problem functions hold the rules and return a message or nullptr without showing anything.
 * The check_* functions call them, show the message and turn the result into 1 or 0. Folders are
 * held only to what Linux allows, while the last part of a path must also fit the short name
 * rules.
 */
#include "ui/checks.h"

#include <climits>
#include <cstring>

#include "ui/form_parts.h"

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
    return i == 1 && drive_letter(text[0]);
}

}  // namespace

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

std::string make_tracking_path(const std::string& dir, const std::string& name,
                               const std::string& ext)
{
    // At least two characters also means that out.back() below has a character to read.
    if (dir.size() < 2)
        return "";
    std::string out = dir;
    if (out.back() != '/')
        out += '/';
    return out + name + "." + ext;
}

namespace {

// The folders of a path are Linux folders: any name Linux allows. Refused
// only what Linux refuses: an empty component ("//"), a NUL byte, a
// component longer than NAME_MAX or a path longer than PATH_MAX.
bool linux_path_ok(const std::string& path)
{
    // PATH_MAX counts the ending NUL, so a path of exactly that size is already too long; NAME_MAX
    // does not count it, hence the different comparisons.
    if (path.size() >= PATH_MAX || path.find('\0') != std::string::npos ||
        path.find("//") != std::string::npos)
        return false;
    size_t start = 0;
    // Measures each component that ends in a slash. A leading slash gives a component of length 0,
    // which passes; the piece after the last slash is left to the return below.
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        if (slash - start > NAME_MAX)
            return false;
    return path.size() - start <= NAME_MAX;
}

}  // namespace

std::string path_shown(const std::string& path, size_t width)
{
    if (path.size() <= width)
        return path;
    // There is no room for the dots and a character of the path, so only its end is shown.
    if (width <= 3)
        return path.substr(path.size() - width);
    // For width 8, "/home/radio" has 11 characters: the last 5 are kept, giving "...radio", again
    // 8 wide.
    return "..." + path.substr(path.size() - (width - 3));
}

// The name rules (8 characters, one period, the allowed characters, device
// names) apply to the file name after the last "/"; the folders above it
// only have to be a path Linux allows.
const char* path_problem(const std::string& path)
{
    if (path.empty())
        return MSG_NO_FILE_NAME;
    size_t slash = path.rfind('/');
    size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(name_start);
    // The last period divides the name, and ext_length includes that period. "RADIO.QVR" gives 5
    // and 4, so the limit of 4 below means a period and three characters.
    size_t period = name.rfind('.');
    size_t name_length = period == std::string::npos ? name.size() : period;
    size_t ext_length = name.size() - name_length;
    // Lengths are tested before characters, so a name that is both too long and badly spelled is
    // reported as too long.
    if (name_length > 8)
        return MSG_NAME_TOO_LONG;
    if (name_length < 1)
        return MSG_NO_FILE_NAME;
    if (ext_length > 4)
        return MSG_EXT_TOO_LONG;
    if (!linux_path_ok(path))
        return MSG_BAD_PATH;

    bool period_seen = false;
    // Starts at the name, since the folders may hold characters refused here, such as blanks.
    for (size_t i = name_start; i < path.size(); ++i) {
        char c = path[i];
        if (is_alnum(c) || c == '-' || c == '_')
            continue;
        if (c == '.') {
            if (period_seen)
                return MSG_TWO_PERIODS;
            period_seen = true;
        } else if (c == ':') {
            // The index counts from the start of the whole path, not of the name: "C:NAME" passes,
            // "dir/C:NAME" is refused.
            if (!colon_allowed(path, i))
                return MSG_BAD_DRIVE;
        } else {
            return MSG_BAD_CHARS;
        }
    }
    static const char* const devices[] = {"CON.", "PRN.", "COM1.", "COM2.",
                                          "LPT1.", "LPT2.", "AUX."};
    for (const char* d : devices)
        if (name.find(d) != std::string::npos)
            return MSG_BAD_NAME;
    return nullptr;
}

const char* name_problem(const std::string& name)
{
    if (name.empty())
        return "Must specify file name";
    std::string up;
    // The comparison below is exact, so the upper-case copy is what makes "con" refused like
    // "CON". "CON1" is no match and passes.
    for (char c : name)
        up += upper(c);
    static const char* const devices[] = {"CON", "PRN", "COM1", "COM2", "LPT1", "LPT2", "AUX"};
    for (const char* d : devices)
        if (up == d)
            return MSG_BAD_NAME;
    // Looser than path_problem: slashes, colons and several periods are accepted at any place, and
    // no length is tested.
    for (char c : up)
        if (!is_alnum(c) && !std::strchr("-./:_", c))
            return MSG_BAD_NAME;
    return nullptr;
}

const char* new_file_problem(const std::string& name, const std::string& ext)
{
    // Must come first: path_problem would take the text before a slash for folders and accept it.
    if (name.find('/') != std::string::npos)
        return MSG_BAD_CHARS;
    // A period typed in the name counts as well: "A.B" with "QVR" becomes "A.B.QVR", which is
    // refused for its second period.
    return path_problem(ext.empty() ? name : name + "." + ext);
}

// A folder typed in Change Directory: any path Linux allows.
const char* directory_problem(const std::string& path)
{
    if (path.empty())
        return "Must specify a directory";
    if (!linux_path_ok(path))
        return MSG_BAD_PATH;
    return nullptr;
}

const char* extension_problem(const std::string& ext)
{
    // The extension is given without its period, so a period is refused too. An empty extension
    // passes, and the length is not tested.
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
