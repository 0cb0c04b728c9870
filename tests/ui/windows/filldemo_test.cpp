// The fill demo box: the angle places the handles, points need four
// numbers, and dragging an end handle or the midpoint in edit mode changes
// the box's own fill and is told to its clients.
#include "model/document/jpatcher_paste.h"
#include "tests/model/model_test_support.h"
#include "tests/ui/windows/box_mouse_support.h"
#include "ui/windows/filldemo.h"

#include "kiv_fill.h"
#include "kiv_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace modeltest;

void mouse(t_object *box, const char *msg, double x, double y)
{
    boxtest::mouse_at(box, msg, x, y);
}

// The count and pointer start empty, so the attribute getter allocates the atoms, and this helper
// must free them after copying. An attribute that gives no values yields an empty vector, so a
// caller that indexes the result relies on the box having points.
std::vector<double> floats(t_object *box, const char *name)
{
    long n = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(box, gensym(name), &n, &av);
    std::vector<double> out;
    for (long i = 0; i < n; i++)
        out.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return out;
}

class FillDemo : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        start_model();
        style_initclass();
        filldemo_initclass();
        // The patcher comes before the box because the box is made inside it, and the classes are
        // initialised before either.
        p = new_patcher();
        // As the colour pop-up makes its gradient editor.
        box = newobject_sprintf(&p->ob, "@kivclass filldemo @patching_rect %.2f %.2f %.2f %.2f @editmode 1", 0.0,
                                0.0, 200.0, 100.0);
    }
    void TearDown() override { free_patcher(p); }
    t_jpatcher *p = nullptr;
    t_object *box = nullptr;
};

TEST_F(FillDemo, TheAnglePlacesTheHandlesAndPointsNeedFourNumbers)
{
    ASSERT_NE(box, nullptr);
    // Points are fractions of the box, x1 y1 x2 y2, with y growing downward. Angle 0 runs left to
    // right at half height, 90 runs from the bottom (0.95) up to the top (0.05), and 180 is angle
    // 0 with its ends swapped.
    for (const auto &[angle, points] : std::vector<std::pair<double, std::vector<double>>>{
             {0, {0.05, 0.5, 0.95, 0.5}}, {90, {0.5, 0.95, 0.5, 0.05}}, {180, {0.95, 0.5, 0.05, 0.5}}}) {
        object_attr_setfloat(box, gensym("angle"), angle);
        const std::vector<double> got = floats(box, "points");
        ASSERT_EQ(got.size(), 4u);
        for (size_t i = 0; i < 4; i++)
            EXPECT_NEAR(got[i], points[i], 1e-9) << angle << " " << i;
        EXPECT_NEAR(object_attr_getfloat(box, gensym("angle")), angle, 1e-9);
    }
    t_atom three[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(three + i, 0.25);
    // The last loop turn left the angle at 180, so the first x is 0.95. Had the short list been
    // taken, it would read 0.25.
    object_attr_setvalueof(box, gensym("points"), 3, three);
    EXPECT_NEAR(floats(box, "points")[0], 0.95, 1e-9) << "three numbers are ignored";
}

TEST_F(FillDemo, DraggingAHandleSetsTheBoxsOwnFill)
{
    ASSERT_NE(box, nullptr);
    std::vector<std::string> heard;
    boxtest::Listener *client = boxtest::listen_to(box, &heard);
    object_attr_setfloat(box, gensym("angle"), 0); // handles at (10, 50) and (190, 50)

    // The handle is at (190, 50). The press lands one pixel off in each direction and still takes
    // hold of it.
    mouse(box, "mousedown", 191, 49); // the end handle
    mouse(box, "mousedrag", 150, 30);
    // The release moves the handle too: the end comes from (100, 20), not from the drag's (150,
    // 30). In the 200 by 100 box that is 100/200 = 0.5 and 20/100 = 0.2. Drag and release
    // therefore each report a fill change.
    mouse(box, "mouseup", 100, 20);
    t_fillspec spec;
    ASSERT_EQ(object_attr_getfillspec(box, gensym("bgcolor"), &spec), 0);
    EXPECT_TRUE(spec.haspoints);
    EXPECT_NEAR(spec.pt2_x, 0.5, 1e-9);
    EXPECT_NEAR(spec.pt2_y, 0.2, 1e-9);
    EXPECT_NEAR(spec.pt1_x, 0.05, 1e-9) << "the other end stays";
    EXPECT_EQ(heard, (std::vector<std::string>{"drag_start", "fill_dictionary_changed", "fill_dictionary_changed",
                                               "drag_end"}));

    // The midpoint: on the line from (10, 50) to (100, 20), a quarter of the way.
    heard.clear();
    object_attr_setfloat(box, gensym("proportion"), 0.5);
    // At proportion 0.5 the midpoint is at ((10 + 100) / 2, (50 + 20) / 2) = (55, 35), where this
    // press lands. The release at x 32.5 gives (32.5 - 10) / 90 = 0.25.
    mouse(box, "mousedown", 55, 35);
    mouse(box, "mouseup", 32.5, 42.5);
    EXPECT_NEAR(object_attr_getfloat(box, gensym("proportion")), 0.25, 1e-9);
    ASSERT_EQ(object_attr_getfillspec(box, gensym("bgcolor"), &spec), 0);
    EXPECT_NEAR(spec.proportion, 0.25, 1e-6);

    // Away from every handle, and out of edit mode, nothing moves.
    heard.clear();
    mouse(box, "mousedown", 150, 90);
    mouse(box, "mouseup", 10, 10);
    object_attr_setlong(box, gensym("editmode"), 0);
    // This press is exactly on the start handle, so only the edit mode setting keeps it from
    // moving.
    mouse(box, "mousedown", 10, 50);
    mouse(box, "mouseup", 0, 0);
    EXPECT_NEAR(floats(box, "points")[0], 0.05, 1e-9);
    EXPECT_EQ(heard, (std::vector<std::string>{"drag_start", "drag_end"}));
    // The box lives until TearDown, so the client detaches before it is freed; otherwise the box
    // would still hold a freed listener.
    object_detach_byptr(&client->ob, box);
    object_free(client);
}

} // namespace
