// The bar of squares: squares added, replaced and capped, values read back,
// colours from the values or a state supplier, and the mouse told to the
// bar's clients.
#include "tests/model/model_test_support.h"
#include "tests/ui/windows/box_mouse_support.h"
#include "ui/windows/clickboxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace modeltest;

using boxtest::mouse_at;

t_object *new_bar(t_jpatcher *p)
{
    t_dictionary *d = dictionary_new();
    t_atom av[2];
    atom_setobj(av, &p->ob);
    atom_setobj(av + 1, d);
    auto *bar = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("rectbar"), 2, av));
    object_free(d);
    return bar;
}

void mouse(t_object *bar, const char *msg, double x)
{
    mouse_at(bar, msg, x, 2);
}

t_atom_long value_of(t_object *bar, const char *name)
{
    t_atom_long v = -99;
    object_method(bar, gensym("getvalue"), gensym(name), &v);
    return v;
}

void addrect(t_object *bar, const char *name, double start, double end, long value)
{
    t_atom av[4];
    atom_setsym(av, gensym(name));
    atom_setfloat(av + 1, start);
    atom_setfloat(av + 2, end);
    atom_setlong(av + 3, value);
    object_method_typed(bar, gensym("addrect"), 4, av, nullptr);
}

TEST(RectBar, SquaresHoldValuesAndTheMouseIsToldToClients)
{
    start_model();
    rectbar_initclass();
    t_jpatcher *p = new_patcher();
    t_object *bar = new_bar(p);
    ASSERT_NE(bar, nullptr);

    addrect(bar, "one", 0, 10, 1);
    addrect(bar, "two", 10, 20, 2);
    addrect(bar, "one", 0, 12, -1); // a new extent, the value kept
    EXPECT_EQ(value_of(bar, "one"), 1);
    t_atom set[2];
    atom_setsym(set, gensym("two"));
    atom_setlong(set + 1, 5);
    object_method_typed(bar, gensym("set"), 2, set, nullptr);
    EXPECT_EQ(value_of(bar, "two"), 5);
    EXPECT_EQ(value_of(bar, "absent"), 0);
    for (int i = 0; i < 60; ++i)
        addrect(bar, ("extra" + std::to_string(i)).c_str(), 20 + i, 21 + i, 1);
    EXPECT_EQ(value_of(bar, "extra46"), 1);
    EXPECT_EQ(value_of(bar, "extra47"), 0) << "49 squares at most";

    std::vector<std::string> heard;
    boxtest::Listener *client = boxtest::listen_to(bar, &heard);
    mouse(bar, "mouseenter", 5);
    mouse(bar, "mousemove", 6);  // the same square: nothing new
    mouse(bar, "mousemove", 15); // the next one
    EXPECT_EQ(object_attr_getlong(bar, gensym("mouseover")), 1);
    mouse(bar, "mouseup", 15); // a click, and the square's state toggled (5 to 0)
    EXPECT_EQ(value_of(bar, "two"), 0);
    mouse(bar, "mouseup", 500); // past every square: no click, and no notice of the hover leaving
    EXPECT_EQ(object_attr_getlong(bar, gensym("mouseover")), -1);
    mouse(bar, "mouseleave", 0); // nothing was hovered any more
    EXPECT_EQ(heard, (std::vector<std::string>{"rectbar_track", "rectbar_track", "rectbar_click",
                                               "rectbar_modified"}));
    object_detach_byptr(&client->ob, bar);

    object_free(bar);
    object_free(client);
    free_patcher(p);
}

// Toggling, the hit test's strict edges and the expanded square, removing
// and clearing.
TEST(RectBar, ClicksToggleStatesAndSquaresAreRemovedInPlace)
{
    start_model();
    rectbar_initclass();
    t_jpatcher *p = new_patcher();
    t_object *bar = new_bar(p);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(object_attr_getlong(bar, gensym("normalheight")), 5);
    EXPECT_EQ(object_attr_getlong(bar, gensym("toggle")), 1);
    addrect(bar, "a", 0, 10, 3);
    addrect(bar, "b", 10, 20, 0);
    addrect(bar, "c", 20, 30, 1);

    const auto click = [&](double x, double y) {
        mouse_at(bar, "mousedown", x, y);
        mouse_at(bar, "mouseup", x, y);
    };
    click(5, 2);
    EXPECT_EQ(value_of(bar, "a"), 0) << "3 toggles to 0";
    click(5, 2);
    EXPECT_EQ(value_of(bar, "a"), 1) << "and 0 to 1";
    click(10, 2); // on the edge between two squares: neither
    EXPECT_EQ(value_of(bar, "a"), 1);
    EXPECT_EQ(value_of(bar, "b"), 0);
    // Below the strip only the hovered square, standing expanded, is hit.
    mouse_at(bar, "mouseleave", 0, 0);
    mouse_at(bar, "mousemove", 15, 20);
    EXPECT_EQ(object_attr_getlong(bar, gensym("mouseover")), -1);
    mouse_at(bar, "mousemove", 15, 2);
    mouse_at(bar, "mousemove", 15, 20);
    EXPECT_EQ(object_attr_getlong(bar, gensym("mouseover")), 1);
    object_attr_setlong(bar, gensym("toggle"), 0);
    click(15, 20);
    EXPECT_EQ(value_of(bar, "b"), 0) << "no toggling with toggle off";

    t_atom name;
    atom_setsym(&name, gensym("a"));
    object_method_typed(bar, gensym("removerect"), 1, &name, nullptr);
    EXPECT_EQ(value_of(bar, "a"), 0);
    EXPECT_EQ(value_of(bar, "c"), 1) << "the later square moved down, its state kept";
    addrect(bar, "c", 40, 50, -1); // an existing name keeps its place
    object_method(bar, gensym("clear"));
    EXPECT_EQ(value_of(bar, "c"), 0);
    object_free(bar);
    free_patcher(p);
}

} // namespace
