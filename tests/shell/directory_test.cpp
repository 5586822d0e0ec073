/*
 * Checks how the names of a folder are cut into screen pages of 70. A page is known by the
 * position of its first entry: personality pages count from 1 and share one name with the page
 * before, tracking pages count from 0 and share none. Some tests ask for a page by position from a
 * fresh listing; others send page moves through a DirectoryPage, which keeps its listing and
 * position from one move to the next. Files are written before the listing is taken, except where
 * a listing that has gone stale is the point.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/name_grid.h"
#include "platform/platform.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Lists the folder anew on every call, so the pages of two calls join up as long as the folder
// does not change between them. max must stay within the 70 elements of slots.
std::vector<std::string> page_names(const std::string& pattern, int first, int max = 70)
{
    NameSlot slots[70];
    int n = directory_page(slots, first, max, list_directory_entries(pattern));
    return std::vector<std::string>(slots, slots + n);
}

// One key's page turn of the directory screen: the names it shows.
std::vector<std::string> turn_page(DirectoryPage& p, PageMove move)
{
    // The slots belong to this call; p carries the position and listing on to the next one.
    // p.count, read after the move, says how many slots hold a name.
    NameSlot slots[NAME_PAGE_SIZE];
    turn_directory_page(p, move, slots);
    return std::vector<std::string>(slots, slots + p.count);
}

}  // namespace

class DirectoryTest : public TempDirTest {
protected:
    void make_units(int n)
    {
        for (int i = 0; i < n; ++i)
            write_sized("U" + std::to_string(i) + ".QVR", 1288);
    }
    std::string pattern() { return name_pattern(dir_, "QVR"); }
};

TEST(PagePositions, PersonalityPagesOverlapByOne)
{
    // The arguments are the current first position, the names now shown, the page size and the
    // move. A full page steps by 70 - 1: 1 + 69 = 70, then 70 + 69 = 139.
    EXPECT_EQ(personality_page_first(1, 70, 70, PAGE_DOWN), 70);
    EXPECT_EQ(personality_page_first(70, 70, 70, PAGE_DOWN), 139);
    EXPECT_EQ(personality_page_first(70, 69, 70, PAGE_DOWN), 70);   // short page: no move
    EXPECT_EQ(personality_page_first(139, 70, 70, PAGE_UP), 70);
    // Going up ignores how few names are shown: 70 - 69 = 1. The result never drops below 1, even
    // from position 0.
    EXPECT_EQ(personality_page_first(70, 1, 70, PAGE_UP), 1);
    EXPECT_EQ(personality_page_first(1, 70, 70, PAGE_UP), 1);
    EXPECT_EQ(personality_page_first(0, 0, 70, PAGE_UP), 1);     // the first listing
    EXPECT_EQ(personality_page_first(70, 70, 70, PAGE_STAY), 70);
}

TEST(PagePositions, TrackingPagesDoNotOverlap)
{
    int first = 0;
    // Here the second argument is the total, and first is changed in place. Of 140 names the pages
    // start at 0 and 70; a start at 140 would show nothing, so the move is refused and first
    // stays.
    EXPECT_TRUE(tracking_page_first(first, 140, 70, PAGE_DOWN));
    EXPECT_EQ(first, 70);
    EXPECT_FALSE(tracking_page_first(first, 140, 70, PAGE_DOWN));
    EXPECT_EQ(first, 70);
    EXPECT_TRUE(tracking_page_first(first, 140, 70, PAGE_UP));
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(tracking_page_first(first, 140, 70, PAGE_UP));
    // With 70 names a second page would be empty; with 71 it holds one name, so the move succeeds.
    // PAGE_STAY also returns true and leaves first alone.
    EXPECT_FALSE(tracking_page_first(first, 70, 70, PAGE_DOWN));
    EXPECT_TRUE(tracking_page_first(first, 71, 70, PAGE_DOWN));
    EXPECT_TRUE(tracking_page_first(first, 71, 70, PAGE_STAY));
    EXPECT_EQ(first, 70);
}

TEST_F(DirectoryTest, SeventyFilesGiveAFullPageThenTheLastOneAgain)
{
    make_units(70);
    auto page1 = page_names(pattern(), 1);
    ASSERT_EQ(page1.size(), 70u);
    EXPECT_EQ(std::set<std::string>(page1.begin(), page1.end()).size(), 70u);
    // Position 70 is the last name of page one, so this page holds that name and nothing else.
    auto page2 = page_names(pattern(), 70);
    ASSERT_EQ(page2.size(), 1u);
    EXPECT_EQ(page2[0], page1[69]);
}

TEST_F(DirectoryTest, PagesCoverEveryName)
{
    make_units(139);
    std::set<std::string> seen;
    auto p1 = page_names(pattern(), 1);
    auto p2 = page_names(pattern(), 70);
    // The pages hold positions 1-70, 70-139 and 139 alone: when the last page is exactly full, one
    // more step still shows its last name by itself.
    auto p3 = page_names(pattern(), 139);
    EXPECT_EQ(p1.size(), 70u);
    EXPECT_EQ(p2.size(), 70u);
    EXPECT_EQ(p3.size(), 1u);
    EXPECT_EQ(p2.front(), p1.back());
    EXPECT_EQ(p3.front(), p2.back());
    seen.insert(p1.begin(), p1.end());
    seen.insert(p2.begin(), p2.end());
    EXPECT_EQ(seen.size(), 139u);
}

// Past the 32,767th position and back, as PgDn and PgUp page: every name
// once, in the folder's order, and the pages joined where they overlap.
TEST_F(DirectoryTest, ThirtyThreeThousandFilesPagedToTheLastAndBack)
{
    constexpr int FILES = 33000;
    for (int i = 0; i < FILES; ++i) {
        // Empty files will do, since only the names are compared.
        int fd = ::open((dir_ + "/F" + std::to_string(i) + ".QVR").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    DirectoryPage p;
    p.pattern = pattern();
    p.entries = list_directory_entries(p.pattern);
    std::vector<std::string> listed;
    // Cut at the period as the slots show them. F32999 is still under eight characters, so no name
    // is shortened.
    for (const DirEntry& e : p.entries)
        listed.push_back(e.name.substr(0, e.name.find('.')));
    ASSERT_EQ(listed.size(), static_cast<size_t>(FILES));

    std::vector<std::string> page = turn_page(p, PAGE_UP);   // the first listing
    std::vector<std::string> down = page;
    for (;;) {
        // A move down from a short page leaves p.first as it was, which ends the loop; page then
        // still holds the last page reached.
        int before = p.first;
        std::vector<std::string> next = turn_page(p, PAGE_DOWN);
        if (p.first == before)
            break;
        ASSERT_EQ(next.front(), page.back()) << "page at " << p.first;
        down.insert(down.end(), next.begin() + 1, next.end());
        page = next;
    }
    // 1 + 478 * 69 = 32983, so the last page shows positions 32983 to 33000, 18 names.
    EXPECT_EQ(p.first, 1 + 478 * 69);   // the last page, its last name the folder's last
    EXPECT_EQ(down, listed);

    // Collected from the last page to the first, so the pages have to be joined in reverse
    // afterwards.
    std::vector<std::vector<std::string>> up_pages = {page};
    while (p.first > 1) {
        std::vector<std::string> next = turn_page(p, PAGE_UP);
        ASSERT_EQ(next.back(), up_pages.back().front()) << "page at " << p.first;
        up_pages.push_back(next);
    }
    std::vector<std::string> up = up_pages.back();
    // Starts at the next to last element, as the last one already began the list, and drops the
    // first name of each page, which repeats the last name of the page before it.
    for (size_t i = up_pages.size() - 1; i-- > 0;)
        up.insert(up.end(), up_pages[i].begin() + 1, up_pages[i].end());
    EXPECT_EQ(up, listed);
}

// Pages come from the listing; a page key that cannot move lists the folder
// again.
TEST_F(DirectoryTest, AKeyWithNoPageToGoToListsTheFolderAgain)
{
    make_units(139);
    DirectoryPage p;
    p.pattern = pattern();
    p.entries = list_directory_entries(p.pattern);
    EXPECT_EQ(turn_page(p, PAGE_UP).size(), 70u);
    write_sized("LATE1.QVR", 1288);
    EXPECT_EQ(turn_page(p, PAGE_DOWN).size(), 70u);   // from the listing: 139 files
    EXPECT_EQ(turn_page(p, PAGE_DOWN).size(), 1u);
    // The key lists the folder again, now 140 files with LATE1, and positions 139 and 140 fill the
    // page.
    EXPECT_EQ(turn_page(p, PAGE_DOWN).size(), 2u) << "PgDn on the short last page";
    EXPECT_EQ(p.first, 139);
    write_sized("LATE2.QVR", 1288);
    EXPECT_EQ(turn_page(p, PAGE_UP).size(), 70u);
    EXPECT_EQ(turn_page(p, PAGE_UP).size(), 70u);
    EXPECT_EQ(p.entries.size(), 140u) << "PgUp that moved: the listing as it was";
    EXPECT_EQ(turn_page(p, PAGE_UP).size(), 70u);
    EXPECT_EQ(p.entries.size(), 141u) << "PgUp on the first page";
}

TEST_F(DirectoryTest, NamesWithoutExtensionMatchingIgnoringCase)
{
    write_sized("unit1.qvr", 10);
    // VERYLONGNAME below is cut to the eight characters of a slot, and the folder SUB.QVR is
    // listed like a file.
    write_sized("UNIT2.QVR", 10);
    write_sized("OTHER.TXT", 10);
    write_sized("VERYLONGNAME.QVR", 10);
    ASSERT_EQ(::mkdir((dir_ + "/SUB.QVR").c_str(), 0755), 0);
    auto names = page_names(pattern(), 1);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"unit1", "UNIT2", "VERYLONG", "SUB"}));
}

TEST_F(DirectoryTest, DotFileCountsButIsNotShown)
{
    write_sized(".HIDDEN.QVR", 1288);
    make_units(5);
    // The directory's own order decides the positions; the hidden entry
    // holds one of them.
    std::vector<DirEntry> order;
    ASSERT_TRUE(directory_list(dir_, "*.QVR", order));
    ASSERT_EQ(order.size(), 6u);
    // If the hidden entry is third, a page from 3 starts with the fourth entry. Position 7 lies
    // past all six entries and gives an empty page.
    for (int first = 1; first <= 7; ++first) {
        std::vector<std::string> expected;
        for (size_t i = static_cast<size_t>(first - 1); i < order.size(); ++i)
            if (!order[i].hidden)
                expected.push_back(order[i].name.substr(0, order[i].name.find('.')));
        EXPECT_EQ(page_names(pattern(), first), expected) << "from position " << first;
    }
}

TEST_F(DirectoryTest, MaximumAndPositionBelowOne)
{
    make_units(5);
    EXPECT_EQ(page_names(pattern(), 1, 3).size(), 3u);
    // A position below 1 counts as 1, so all five names come back.
    EXPECT_EQ(page_names(pattern(), -4).size(), 5u);
    EXPECT_EQ(page_names(pattern(), 6).size(), 0u);
}

TEST_F(DirectoryTest, EmptyExtensionListsNamesWithoutPeriod)
{
    write_sized("PLAIN", 1288);
    write_sized("UNIT.QVR", 1288);
    auto names = page_names(name_pattern(dir_, ""), 1);
    // The pattern ends in a bare period, which matches names that have none.
    EXPECT_EQ(names, (std::vector<std::string>{"PLAIN"}));
}

TEST_F(DirectoryTest, MissingDirectoryGivesEmptyPage)
{
    EXPECT_EQ(page_names(name_pattern(dir_ + "/NOPE", "QVR"), 1).size(), 0u);
    EXPECT_TRUE(collect_sorted_names(name_pattern(dir_ + "/NOPE", "TRK")).empty());
}

TEST_F(DirectoryTest, TrackingNamesSortedFilesOnly)
{
    write_sized("MIKE.TRK", 70);
    write_sized("ALPHA.TRK", 70);
    write_sized("ZULU.TRK", 70);
    // Both spellings match the extension, and the byte order of the names decides: 'A' is 0x41,
    // 'a' is 0x61. Unlike the personality pages, this list leaves out folders.
    write_sized("alpha.trk", 70);   // lower case sorts after upper case
    write_sized("NOTE.TXT", 70);
    write_sized(".SECRET.TRK", 70);
    ASSERT_EQ(::mkdir((dir_ + "/DIR.TRK").c_str(), 0755), 0);
    EXPECT_EQ(collect_sorted_names(name_pattern(dir_, "TRK")),
              (std::vector<std::string>{"ALPHA", "MIKE", "ZULU", "alpha"}));
}

TEST(NamePattern, Building)
{
    EXPECT_EQ(name_pattern("/RADIO", "QVR"), "/RADIO/*.QVR");
    // The root already ends in a slash, so no second one is added.
    EXPECT_EQ(name_pattern("/", "QVR"), "/*.QVR");
    EXPECT_EQ(name_pattern("/RADIO", ""), "/RADIO/*.");
}
