/*
 * Runs the checks on typed paths, names, folders and extensions against tables of input and
 * expected message, then tests how paths are shortened and joined. A check returns nullptr for
 * valid input or the text of the refusal. Checks that take one string share a table runner; the
 * one for new files takes a name and an extension and has its own loop. The checks differ in
 * strictness, so the same text can pass one and fail another.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ui/checks.h"

namespace {

struct Case {
    const char* text;
    const char* message;   // nullptr = valid
};

// The table is passed as a pointer, so n must be its true length; callers use std::size. The check
// must return text that is still valid after the call, because only the pointer is kept.
void expect_table(const char* (*check)(const std::string&), const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char* got = check(cases[i].text);
        // The streamed text is evaluated only when the expectation fails, which here means got is
        // not null. In the other branch "(valid)" replaces a null result, so a failure report
        // shows that the input was accepted.
        if (cases[i].message == nullptr)
            EXPECT_EQ(got, nullptr) << "'" << cases[i].text << "' refused with " << got;
        else
            EXPECT_STREQ(got ? got : "(valid)", cases[i].message) << "'" << cases[i].text << "'";
    }
}

}  // namespace

TEST(PathCheck, Messages)
{
    // UNIT123456 has ten characters and is refused while UNIT12 passes; the extension QVRX fails
    // at four. FALCON is refused although it only ends in CON, so the device name need not be the
    // whole name. A file name with nothing before its period counts as missing, just like an empty
    // path.
    const Case cases[] = {
        {"/RADIO/UNIT12.QVR", nullptr},
        {"c:/unit.qvr", nullptr},
        {"C:/RADIO/UNIT12.QVR", nullptr},
        {"UNIT", nullptr},
        {"/RADIO/UNIT123456.QVR", "File name invalid, too many chars."},
        {"/RADIO/UNIT.QVRX", "Extension invalid, too many chars."},
        {"", "Must specify a file name"},
        {"/RADIO/.QVR", "Must specify a file name"},
        {"/RADIO/", "Must specify a file name"},
        {"/RADIO//UNIT.QVR", "Invalid path specified."},
        {"C:/A:B.QVR", "Invalid drive specified."},
        {"/RADIO/FALCON.QVR", "Invalid file name."},
        {"/RADIO/AUX.QVR", "Invalid file name."},
        {"/RADIO/LPT2.QVR", "Invalid file name."},
        {"/radio/falcon.qvr", nullptr},   // device names only in upper case
        {"/RADIO/MY UNIT.QVR", "Invalid characters in file name."},
        {"/RADIO/UN*T.QVR", "Invalid characters in file name."},
        // The backslash is an ordinary character here.
        {"A\\B.QVR", "Invalid characters in file name."},
        {"/RADIO/A.B.C", "Multiple periods not allowed"},
        // Checks run in order: the length of the name comes before the characters.
        {"/RADIO/BAD NAME12.QVR", "File name invalid, too many chars."},
    };
    expect_table(path_problem, cases, std::size(cases));
}

TEST(PathCheck, FoldersAreLinuxFolders)
{
    // The rows keep only c_str() pointers, so both strings must be declared before the table and
    // outlive it. This folder name is one character over NAME_MAX.
    const std::string long_component = "/" + std::string(NAME_MAX + 1, 'd') + "/UNIT.QVR";
    const std::string long_path = "/" + std::string(PATH_MAX, 'd') + "/UNIT.QVR";
    // Only the part after the last slash is held to the file name rules: CON.d passes as a folder,
    // while CON.QVR is refused as a file. Folders are refused for an empty component or for excess
    // length.
    const Case cases[] = {
        // Periods, several periods, spaces, non-ASCII letters, colons and
        // device-like names in folders are ordinary.
        {"/home/j.smith/qvr-1.0/UNIT1.QVR", nullptr},
        {"/opt/qvr-1.0/ALPHA.TRK", nullptr},
        {"/srv/customer 1.0.2/fleet/UNIT.QVR", nullptr},
        {"/home/j\xc3\xb6rg/UNIT.QVR", nullptr},
        {"/OLD.DIR/UNIT", nullptr},
        {"/OLD.DIR/UNIT.QVR", nullptr},
        {"1:/UNIT.QVR", nullptr},
        {"/etc/CON.d/UNIT.QVR", nullptr},
        // The name rules still hold for the file name after the folders.
        {"/home/j.smith/A.B.C", "Multiple periods not allowed"},
        {"/home/j.smith/MY UNIT.QVR", "Invalid characters in file name."},
        {"/home/j.smith/", "Must specify a file name"},
        {"/home/j.smith/CON.QVR", "Invalid file name."},
        {"/home/j.smith/UNIT123456.QVR", "File name invalid, too many chars."},
        // What Linux refuses.
        {"/home//j.smith/UNIT.QVR", "Invalid path specified."},
        {long_component.c_str(), "Invalid path specified."},
        {long_path.c_str(), "Invalid path specified."},
    };
    expect_table(path_problem, cases, std::size(cases));
}

TEST(NameCheck, Messages)
{
    // Device names are matched here without regard to case, so lpt1 and Aux fail, whereas the path
    // check accepts falcon.qvr. Bad characters and device names share one message, and a period in
    // the name is accepted.
    const Case cases[] = {
        {"UNIT1", nullptr},
        {"LPT3", nullptr},
        {"A-B_C.D", nullptr},
        {"C:/X", nullptr},
        {"", "Must specify file name"},
        {"lpt1", "Invalid file name."},
        {"CON", "Invalid file name."},
        {"Aux", "Invalid file name."},
        {"MY UNIT", "Invalid file name."},
        {"UN*T", "Invalid file name."},
        {"A\\B", "Invalid file name."},
    };
    expect_table(name_problem, cases, std::size(cases));
}

TEST(NewFileCheck, Messages)
{
    struct NewFileCase {
        const char* name;
        const char* ext;
        const char* message;   // nullptr = valid
    };
    // The extension comes separately, so one period in the name is already one too many: BAD.NAME
    // would become BAD.NAME.QVR. "../UNIT" has two periods but gets the character message, so that
    // check comes first. UNIT12345 fails at nine characters.
    const NewFileCase cases[] = {
        {"UNIT1", "QVR", nullptr},
        {"UNIT1", "", nullptr},
        {"A-B_C", "QVR", nullptr},
        {"", "QVR", "Must specify a file name"},
        {"", "", "Must specify a file name"},
        {"BAD.NAME", "QVR", "Multiple periods not allowed"},
        {"MY UNIT", "QVR", "Invalid characters in file name."},
        {"../UNIT", "QVR", "Invalid characters in file name."},
        {"SUB/UNIT", "QVR", "Invalid characters in file name."},
        {"CON", "QVR", "Invalid file name."},
        {"UNIT12345", "QVR", "File name invalid, too many chars."},
    };
    // Same comparison as expect_table, repeated because this check takes two arguments.
    for (const NewFileCase& c : cases) {
        const char* got = new_file_problem(c.name, c.ext);
        if (c.message == nullptr)
            EXPECT_EQ(got, nullptr) << "'" << c.name << "' refused with " << got;
        else
            EXPECT_STREQ(got ? got : "(valid)", c.message) << "'" << c.name << "'";
    }
}

TEST(DirectoryCheck, Messages)
{
    const std::string long_component = "/" + std::string(NAME_MAX + 1, 'd');
    const std::string long_path(PATH_MAX, 'd');
    // Folders have no eight-character limit, and spaces, "..", backslashes and non-ASCII letters
    // pass. What fails is an empty string, an empty component or excess length; long_path has no
    // slash, so the limits hold for relative names too.
    const Case cases[] = {
        {"/", nullptr},
        {"/RADIO/NEW/UNITS", nullptr},
        {"radio", nullptr},
        {"C:/RADIO", nullptr},
        {"/very_long_parent_name/NEWDIRECTORY", nullptr},
        {"/home/j.smith/qvr-1.0", nullptr},
        {"/RADIO/DATA.OLD", nullptr},
        {"/RADIO/../X", nullptr},
        {"/MY DIR/caf\xc3\xa9", nullptr},
        {"1:/RADIO", nullptr},
        {"C:\\RADIO", nullptr},
        {"", "Must specify a directory"},
        {"/RADIO//X", "Invalid path specified."},
        {long_component.c_str(), "Invalid path specified."},
        {long_path.c_str(), "Invalid path specified."},
    };
    expect_table(directory_problem, cases, std::size(cases));
}

TEST(ExtensionCheck, Messages)
{
    // Letters of either case and digits pass, and an empty extension is valid. A period is
    // refused, since the extension is given without it.
    const Case cases[] = {
        {"QVR", nullptr},
        {"", nullptr},
        {"q1", nullptr},
        {"Q-R", "Invalid extension specified."},
        {"Q R", "Invalid extension specified."},
        {".", "Invalid extension specified."},
    };
    expect_table(extension_problem, cases, std::size(cases));
}

TEST(Paths, ShownByTheirEnd)
{
    // A path is left alone up to and including the given width, as the 27-character string shows.
    EXPECT_EQ(path_shown("/home/qvr", 27), "/home/qvr");
    EXPECT_EQ(path_shown(std::string(27, 'x'), 27), std::string(27, 'x'));
    // The 35 characters are cut to the last 19, and the three dots bring the result to exactly 22,
    // so the dots count towards the width.
    EXPECT_EQ(path_shown("/srv/shop/radios/customer-1.0/fleet", 22), ".../customer-1.0/fleet");
}

TEST(Paths, Building)
{
    // One slash ends up between folder and name whether or not the folder already ends in one, and
    // the root does not turn into "//UNIT1.QVR".
    EXPECT_EQ(make_path("/RADIO", "UNIT1", "QVR"), "/RADIO/UNIT1.QVR");
    EXPECT_EQ(make_path("/RADIO/", "UNIT1", "QVR"), "/RADIO/UNIT1.QVR");
    EXPECT_EQ(make_path("/", "UNIT1", "QVR"), "/UNIT1.QVR");
    // An empty extension names the bare file.
    EXPECT_EQ(make_path("/RADIO", "UNIT1", ""), "/RADIO/UNIT1");
    // An empty name is passed on unchanged; the caller reports the missing file.
    EXPECT_EQ(make_path("/RADIO", "", "QVR"), "/RADIO/.QVR");

    EXPECT_EQ(make_tracking_path("/opt/qvr", "ALPHA", "TRK"), "/opt/qvr/ALPHA.TRK");
    EXPECT_EQ(make_tracking_path("/opt/qvr/", "ALPHA", "TRK"), "/opt/qvr/ALPHA.TRK");
    // Unlike make_path, the root folder gives an empty path here, the same as no folder at all.
    EXPECT_EQ(make_tracking_path("/", "ALPHA", "TRK"), "");
    EXPECT_EQ(make_tracking_path("", "ALPHA", "TRK"), "");
}
