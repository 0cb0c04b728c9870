// The palette pop-up's icon grid without a display: rows come out even for
// a large category, a small one is a single row in the narrowest window.
#include <gtest/gtest.h>

#include "patcher/frame/palettepopup.h"

namespace
{

TEST(PalettePopup, TheGridKeepsItsRowsEvenAndASmallPageInOneRow)
{
    struct Case {
        long icons, columns, rows;
        double width;
    } cases[] = {
        {20, 17, 2, 560}, // 3 in the last row: the full width stays
        {30, 15, 2, 496}, // 13 in the last row: two rows of 15
        {5, 5, 1, 240},   // one row, the narrowest window
        {17, 17, 1, 560}, // exactly one full row
        {46, 16, 3, 528}, // 12 in the last row: 17 - 5 / 3
        {0, 1, 1, 240},   // an empty page still has its row
    };
    for (const Case &c : cases) {
        long columns = 0, rows = 0;
        palettepopup::grid(c.icons, columns, rows);
        EXPECT_EQ(columns, c.columns) << c.icons;
        EXPECT_EQ(rows, c.rows) << c.icons;
        EXPECT_EQ(palettepopup::width(columns), c.width) << c.icons;
    }
}

} // namespace
