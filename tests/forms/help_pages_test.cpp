// The help viewer's pages without a screen: how a text is cut into lines and
// where the paging keys lead.
#include <gtest/gtest.h>

#include "screen/help_pages.h"

namespace {

std::vector<std::string> page(HelpPages& pages)
{
    std::vector<std::string> lines;
    help_layout_page(pages, &lines);
    return lines;
}

TEST(HelpPages, LinesEndAtALineFeedOrWhenFullAndShowOnlyPlainCharacters)
{
    // Three lines of five cells: a line feed ends the first, the second is cut
    // when full, control and non-ASCII bytes show as blanks, and the zero
    // bytes after the file's end as blanks too.
    HelpPages pages;
    help_pages_open(pages, std::string("ab\ncdefghi\tj\xE9k"), 14, 4, 5);
    EXPECT_EQ(page(pages), (std::vector<std::string>{"ab   ", "cdefg", "hi j ", "k    "}));
    // A file longer on disk than its length: what lies beyond shows as blanks.
    help_pages_open(pages, "abcdefgh", 3, 1, 5);
    EXPECT_EQ(page(pages), (std::vector<std::string>{"abc  "}));
}

TEST(HelpPages, PagingKeysMoveByWholePagesAndRefuseAtTheEnds)
{
    // Seven lines of text, two a page.
    HelpPages pages;
    help_pages_open(pages, "1\n22\n333\n4444\n5\n66\n7\n", 22, 2, 6);
    struct Step {
        HelpKey key;
        const char* message;   // nullptr: the page moved
        const char* first_line;
    };
    const Step steps[] = {
        {HelpKey::page_up, "Cannot page up", "1"},
        {HelpKey::home, "Start of help reached.", "1"},
        {HelpKey::page_down, nullptr, "333"},
        {HelpKey::page_down, nullptr, "5"},
        {HelpKey::page_up, nullptr, "333"},
        {HelpKey::end, nullptr, "7"},
        {HelpKey::page_down, "Cannot page down", "7"},
        {HelpKey::end, "End of help reached.", "7"},
        {HelpKey::page_up, nullptr, "5"},
        {HelpKey::up, "Cannot cursor up", "5"},
        {HelpKey::down, "Cannot cursor down", "5"},
        {HelpKey::home, nullptr, "1"},
    };
    for (const Step& s : steps) {
        HelpKeyResult result = help_key(pages, s.key);
        EXPECT_FALSE(result.leave);
        EXPECT_STREQ(result.message ? result.message : "", s.message ? s.message : "");
        std::string first = page(pages)[0];
        EXPECT_EQ(first.substr(0, first.find(' ')), s.first_line);
    }
    EXPECT_TRUE(help_key(pages, HelpKey::other).beep);
    EXPECT_TRUE(help_key(pages, HelpKey::leave).leave);
}

}  // namespace
