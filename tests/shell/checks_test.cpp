#include <gtest/gtest.h>

#include <string>

#include "shell/checks.h"

namespace {

struct Case {
    const char* text;
    const char* message;   // nullptr = valid
};

void expect_table(const char* (*check)(const std::string&), const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char* got = check(cases[i].text);
        if (cases[i].message == nullptr)
            EXPECT_EQ(got, nullptr) << "'" << cases[i].text << "' refused with " << got;
        else
            EXPECT_STREQ(got ? got : "(valid)", cases[i].message) << "'" << cases[i].text << "'";
    }
}

}  // namespace

TEST(PathCheck, Messages)
{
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
        // The last period lies before the last separator: negative name length.
        {"/OLD.DIR/UNIT", "Must specify a file name"},
        // A separator after a period.
        {"/OLD.DIR/UNIT.QVR", "Invalid path specified."},
        {"/RADIO//UNIT.QVR", "Invalid path specified."},
        {"1:/UNIT.QVR", "Invalid drive specified."},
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

TEST(NameCheck, Messages)
{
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
    const Case cases[] = {
        {"/", nullptr},
        {"/RADIO/NEW/UNITS", nullptr},
        {"radio", nullptr},
        {"C:/RADIO", nullptr},
        {"/very_long_parent_name/SHORT", nullptr},
        {"", "Must specify a directory"},
        {"/NEWDIRECTORY", "Directory name invalid, too many chars."},
        {"/RADIO/DATA.OLD", "Multiple periods not allowed"},
        {"/RADIO/../X", "Multiple periods not allowed"},
        {"/RADIO//X", "Invalid path specified."},
        {"1:/RADIO", "Invalid drive specified."},
        {"/RA:DIO", "Invalid drive specified."},
        {"/MY DIR", "Invalid characters in file name."},
        {"C:\\RADIO", "Invalid characters in file name."},
    };
    expect_table(directory_problem, cases, std::size(cases));
}

TEST(ExtensionCheck, Messages)
{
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

TEST(Paths, Building)
{
    EXPECT_EQ(make_path("/RADIO", "UNIT1", "QVR"), "/RADIO/UNIT1.QVR");
    EXPECT_EQ(make_path("/RADIO/", "UNIT1", "QVR"), "/RADIO/UNIT1.QVR");
    EXPECT_EQ(make_path("/", "UNIT1", "QVR"), "/UNIT1.QVR");
    // An empty extension names the bare file.
    EXPECT_EQ(make_path("/RADIO", "UNIT1", ""), "/RADIO/UNIT1");
    // An empty name is passed on unchanged; the caller reports the missing file.
    EXPECT_EQ(make_path("/RADIO", "", "QVR"), "/RADIO/.QVR");

    EXPECT_EQ(make_tracking_path("/opt/qvr", "ALPHA", "TRK"), "/opt/qvr/ALPHA.TRK");
    EXPECT_EQ(make_tracking_path("/opt/qvr/", "ALPHA", "TRK"), "/opt/qvr/ALPHA.TRK");
    EXPECT_EQ(make_tracking_path("/", "ALPHA", "TRK"), "");
    EXPECT_EQ(make_tracking_path("", "ALPHA", "TRK"), "");
}
