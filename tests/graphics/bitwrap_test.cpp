// Filtered resampling: identities, copies, constant images, clamping, and
// the bitmaps refused.
#include "kiv_bitwrap.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs bitwrap_interp on small bitmaps held in memory and compares the result bytes or the return
// code. Bitmap owns the pixels and carries the descriptor that bitwrap takes, and pattern() fills
// one with values that differ between neighbouring pixels. The descriptor points into the vector,
// so a Bitmap may be moved but a copy would still describe the pixels of its source. The filter
// tables are state shared by the tests: the fixture builds them once, and the last test drops them
// and builds them again.
struct Bitmap {
    std::vector<unsigned char> bytes;
    t_bitwrap_map map{};
    Bitmap(int w, int h)
    {
        bytes.assign((size_t)w * h * 4, 0);
        map = {bytes.data(), w, h, w * 4, 4, 8, 0, 0};
    }
    unsigned char *at(int x, int y) { return bytes.data() + ((size_t)y * map.width + x) * 4; }
};

// Bytes wrap at 256: x 1, y 2, k 3 gives 37 + 182 + 159 = 378, stored as 122.
Bitmap pattern(int w, int h)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 4; k++)
                b.at(x, y)[k] = (unsigned char)((x * 37 + y * 91 + k * 53) % 256);
    return b;
}

class Bitwrap : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { bitwrap_init(); }
};

TEST_F(Bitwrap, TablesAndFilters)
{
    double support = -1;
    double *table = nullptr;
    bitwrap_filter_support(bitwrap_lanczos3_filter, &support, &table);
    EXPECT_EQ(support, 3);
    EXPECT_EQ(table, bitwrap_lanczos3_kernel);
    // The tables hold 16384 steps per unit of distance, so entry 32768 is distance 2, where the
    // Mitchell filter ends.
    EXPECT_NEAR(bitwrap_mitchell_kernel[32768], 0, 1e-12);
    EXPECT_NEAR(bitwrap_mitchell_kernel[0], 8.0 / 9.0, 1e-12);
    EXPECT_EQ(bitwrap_box_kernel[8192], 1); // 0.5 is inside the box
    support = 7;
    bitwrap_filter_support([](double) { return 0.0; }, &support, &table);
    EXPECT_EQ(support, 7); // not one of the seven
    EXPECT_EQ(bitwrap_filter_default(), bitwrap_mitchell_filter);
    // The bell's outer part is (1.5 - t)² / 2, so at 1 it gives 0.25 / 2.
    EXPECT_EQ(bitwrap_bell_filter(1), 0.125);
    EXPECT_EQ(bitwrap_filter_filter(0.5), 0.5);
    EXPECT_NEAR(bitwrap_bspline_filter(1), 1.0 / 6.0, 1e-12);
}

TEST_F(Bitwrap, SameSizeWithTheTriangleIsTheIdentity)
{
    // At equal size each pixel lies at distance 0 from its source, weight 1, and its neighbours at
    // distance 1, weight 0.
    Bitmap src = pattern(7, 5), dst(7, 5);
    ASSERT_EQ(bitwrap_interp(&src.map, &dst.map, bitwrap_triangle_filter, 0), 0);
    EXPECT_EQ(dst.bytes, src.bytes);
}

TEST_F(Bitwrap, BoxToTwiceMinusOneCopiesEvenColumns)
{
    // 11 is 2 * 6 - 1, so the end columns coincide and column 2x falls exactly on source column x.
    Bitmap src = pattern(6, 3), dst(11, 3);
    ASSERT_EQ(bitwrap_interp(&src.map, &dst.map, bitwrap_box_filter, 0), 0);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 6; x++)
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(dst.at(2 * x, y)[k], src.at(x, y)[k]) << x << "," << y;
}

TEST_F(Bitwrap, ConstantImagesStayConstantAndLobesClamp)
{
    for (t_bitwrap_filter f : {bitwrap_box_filter, bitwrap_triangle_filter, bitwrap_bell_filter,
                               bitwrap_bspline_filter, bitwrap_filter_filter, bitwrap_mitchell_filter}) {
        Bitmap src(5, 5), dst(13, 9);
        std::fill(src.bytes.begin(), src.bytes.end(), 200);
        ASSERT_EQ(bitwrap_interp(&src.map, &dst.map, f, 0), 0);
        for (unsigned char b : dst.bytes)
            ASSERT_EQ(b, 200);
    }
    // A hard edge overshoots with the Mitchell and Lanczos lobes: clamped.
    Bitmap src(6, 4), dst(23, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 3; x < 6; x++)
            for (int k = 0; k < 4; k++)
                src.at(x, y)[k] = 255;
    ASSERT_EQ(bitwrap_interp(&src.map, &dst.map, bitwrap_lanczos3_filter, 0), 0);
    EXPECT_EQ(dst.at(22, 0)[0], 255);
    EXPECT_EQ(dst.at(0, 0)[0], 0);
    // Shrinking and enlarging tiny sources stays inside them.
    Bitmap one = pattern(1, 2), big(9, 9), small(1, 1);
    EXPECT_EQ(bitwrap_interp(&one.map, &big.map, bitwrap_mitchell_filter, 0), 0);
    EXPECT_EQ(bitwrap_interp(&big.map, &small.map, bitwrap_lanczos3_filter, 0), 0);
}

TEST_F(Bitwrap, RefusedBitmaps)
{
    Bitmap src = pattern(4, 4), dst(8, 8);
    const std::vector<unsigned char> before = dst.bytes;
    // A copied descriptor still points at the pixels of src; just the one field differs.
    t_bitwrap_map three = src.map;
    three.bytesperpixel = 3;
    EXPECT_EQ(bitwrap_interp(&three, &dst.map, bitwrap_box_filter, 0), -1);
    t_bitwrap_map bits = src.map;
    bits.bitspercomponent = 16;
    EXPECT_EQ(bitwrap_interp(&bits, &dst.map, bitwrap_box_filter, 0), -1);
    EXPECT_EQ(bitwrap_interp(&src.map, &dst.map, nullptr, 0), -1);
    EXPECT_EQ(bitwrap_interp(&src.map, &dst.map, [](double) { return 1.0; }, -1), -1); // no support
    EXPECT_EQ(dst.bytes, before);
    // A destination of size 0 draws nothing.
    t_bitwrap_map empty = dst.map;
    empty.width = 0;
    EXPECT_EQ(bitwrap_interp(&src.map, &empty, bitwrap_box_filter, 0), 0);
    EXPECT_EQ(dst.bytes, before);
    // The seven need their tables.
    bitwrap_quit();
    EXPECT_EQ(bitwrap_interp(&src.map, &dst.map, bitwrap_box_filter, 0), -1);
    // Tests that run later rely on the fixture's single bitwrap_init, so the tables must be back
    // before this one ends.
    bitwrap_init();
    EXPECT_EQ(bitwrap_wrap_gworld(), 1);
}
} // namespace
