// A point on the patcher's grid; the boxes that understand a message.
#include "tests/model/model_test_support.h"

namespace
{
class Queries : public modeltest::DocumentsTest
{
};
} // namespace

TEST_F(Queries, PointsSnapToTheNearestGridLineAndMessagesFilterTheBoxes)
{
    t_object *p = keep(modeltest::open_file(modeltest::examples() / "arithmetic.kivpat"));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_set_gridsize(p, 15, 10), 0);
    struct Case {
        double x, y, wantx, wanty;
    };
    // With steps of 15 across and 10 down, the halfway points are 7.5 and 5, so 7.4 drops to 0 and
    // 7.6 rises to 15. The -8 lies 7 from -15 but 8 from 0, so negative values also go to the
    // nearest line.
    for (const Case c :
         {Case{7.4, 4.9, 0, 0}, Case{7.6, 5.1, 15, 10}, Case{-8, 26, -15, 30}, Case{30, 30, 30, 30}}) {
        double x = c.x, y = c.y;
        jpatcher_snappointtogrid(p, &x, &y);
        EXPECT_EQ(x, c.wantx) << c.x;
        EXPECT_EQ(y, c.wanty) << c.y;
    }
    // A null y pointer is allowed; 22 is 7 from 15 and 8 from 30.
    double only = 22;
    jpatcher_snappointtogrid(p, &only, nullptr);
    EXPECT_EQ(only, 15);

    long count = 0;
    t_atom *boxes = nullptr;
    ASSERT_EQ(jpatcher_getboxes(p, &count, &boxes), 0);
    ASSERT_GT(count, 2);
    std::vector<t_atom> all(boxes, boxes + count);
    // On entry n is the length of the array, on return the number of boxes left. The filter works
    // in place, so the second query needs a fresh copy and a reset n.
    t_atom_long n = count;
    jpatcher_understands(p, gensym("no_such_message_here"), &n, all.data());
    EXPECT_EQ(n, 0);
    // The print box takes no "set"; the adder does.
    n = count;
    std::vector<t_atom> some(boxes, boxes + count);
    jpatcher_understands(p, gensym("set"), &n, some.data());
    EXPECT_GT(n, 0);
    EXPECT_LT(n, count);
    // The boxes that pass are packed at the front, so only the first n entries count.
    for (long i = 0; i < n; ++i)
        EXPECT_NE(zgetfn(jbox_get_object(static_cast<t_object *>(atom_getobj(&some[i]))), gensym("set")),
                  nullptr);
    sysmem_freeptr(boxes);
}
