// The legacy box colour palette, its preference file, and the fixed palette.
#include "../files/files_test_support.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

// Exercises the changeable box colours, their preference file and the fixed palette through the
// kernel's C calls, reading entries back with the same call a client would use. The changeable
// table outlives each test, and the tests do not put back what they set, so a later check should
// rest only on entries it has set itself or that cannot change.
t_rgbcolor entry(long i)
{
    t_rgbcolor c{1, 1, 1};
    box_getcolor(nullptr, i, &c);
    return c;
}

bool same(const t_rgbcolor &a, const t_rgbcolor &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(BoxColours, OnlyEntriesOneToFifteenChange)
{
    const t_rgbcolor red{0xFF00, 0, 0};
    struct {
        long index;
        bool changes;
    } cases[] = {{0, false}, {16, false}, {-1, false}, {1, true}, {15, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        // Only 0 to 15 can be read for comparison; for 16 and -1 the call merely has to return.
        t_rgbcolor before = c.index >= 0 && c.index <= 15 ? entry(c.index) : t_rgbcolor{};
        boxcolor_setcolor(c.index, &red, 0);
        if (c.index >= 0 && c.index <= 15) {
            EXPECT_EQ(same(entry(c.index), red), c.changes || same(before, red));
        }
    }
    // Entries 1 and 15 are both red now, and the lookup gives the lower index.
    EXPECT_EQ(boxcolor_rgb2index(&red), 1);
    const t_rgbcolor factory5{0xFFFF, 0xE3D6, 0x170A};
    EXPECT_EQ(boxcolor_rgb2index(&factory5), 5);
    const t_rgbcolor nowhere{1, 2, 3};
    EXPECT_EQ(boxcolor_rgb2index(&nowhere), -1);
}

TEST(BoxColours, SavedAndReadBack)
{
    const t_rgbcolor mine{0x1234, 0xABCD, 0x00FF};
    boxcolor_setcolor(3, &mine, 1);
    int16_t path = 0;
    ASSERT_EQ(preferences_path(nullptr, 0, &path), 0);
    char abs[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(path, "kivboxcolors.txt", abs), 0);
    // One message per entry, each ended by a semicolon.
    std::istringstream text(kivtest::read_file(abs));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line, ';');) {
        // For a blank tail the search finds nothing and the whole line is erased, so the text
        // after the last semicolon is not counted.
        line.erase(0, line.find_first_not_of(" \r\n"));
        if (!line.empty())
            lines.push_back(line + ";");
    }
    ASSERT_EQ(lines.size(), 16u);
    // The file holds the high byte of each component: 0xAAAA gives 170, 0x1234 gives 18, 0xABCD
    // gives 171 and 0x00FF gives 0.
    EXPECT_EQ(lines[0], "kiv boxcolor 0 170 170 170 0;");
    EXPECT_EQ(lines[3], "kiv boxcolor 3 18 171 0 0;");

    // Reading the file at start-up restores the entry with low bytes 0.
    const t_rgbcolor factory3{0xCCCC, 0x8CCC, 0x8CCC};
    // The final 0 keeps this change out of the file; otherwise the reading below would find the
    // factory colour instead of the saved one.
    boxcolor_setcolor(3, &factory3, 0);
    boxcolor_init();
    EXPECT_TRUE(same(entry(3), t_rgbcolor{0x1200, 0xAB00, 0x0000}));

    // A file's entries for 0 and past 15 are refused; the others are kept.
    kivtest::write_file(abs, "kiv boxcolor 0 1 2 3 0;\rkiv boxcolor 16 1 2 3 0;\rkiv boxcolor 7 1 2 3 0;\r");
    boxcolor_init();
    EXPECT_TRUE(same(entry(0), t_rgbcolor{0xAAAA, 0xAAAA, 0xAAAA}));
    EXPECT_TRUE(same(entry(7), t_rgbcolor{0x0100, 0x0200, 0x0300}));
    // The new file has no line for entry 3, so reading a file lays its entries over the table
    // without resetting the rest.
    EXPECT_TRUE(same(entry(3), t_rgbcolor{0x1200, 0xAB00, 0x0000}));
}

TEST(BoxColours, FixedPalette)
{
    struct {
        long index;
        t_rgbcolor want;
    } cases[] = {
        {0, {0xFFFF, 0xFFFF, 0xFFFF}}, {1, {0, 0, 0}}, {33, {0xDDDD, 0, 0}}, {47, {0x5EB3, 0xCDDD, 0xCDDD}}};
    for (const auto &c : cases) {
        t_rgbcolor got{};
        palette_getcolor(nullptr, c.index, &got);
        EXPECT_TRUE(same(got, c.want)) << c.index;
    }
}

} // namespace
