// The click area tells its listener of presses and releases, the close
// button its clients; the SVG box keeps its file, colour pairs (or their
// replacing colours alone) and data, and its listeners hear the mouse.
#include "tests/model/model_test_support.h"
#include "ui/windows/clickboxes.h"

#include "kiv_sched.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace modeltest;

// Drives three boxes without a view: each is made in a patcher from its class name, its mouse
// handlers are looked up by name and called directly, and what it sends out is collected as
// strings. The listener borrows a pointer to a vector on the test's stack, so the strings stand in
// the order of the calls. The click area reaches it through an attribute, the SVG box and the
// close button through an attachment. A box's class initialiser runs before a box of that class is
// made. The pulse test has no listener; it steps the global scheduler by hand and samples the
// opacity.
struct Heard {
    t_object ob;
    std::vector<std::string> *what;
};

void heard_click(Heard *x, t_object *, t_object *, t_pt *, long modifiers)
{
    x->what->push_back("click " + std::to_string(modifiers));
}

void heard_release(Heard *x, t_object *, t_object *, t_pt *, long modifiers)
{
    x->what->push_back("release " + std::to_string(modifiers));
}

// Keeps each notice's name with no filter, so whatever a box sends while this object is attached
// ends up in the compared list.
void heard_notify(Heard *x, t_symbol *, t_symbol *msg, t_object *, void *)
{
    x->what->push_back(msg->name);
}

t_kivclass *heard_class()
{
    // Built on the first call and kept for later ones. The class is not registered by name; the
    // listener is allocated straight from this pointer.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("clickboxes_listener", nullptr, nullptr, sizeof(Heard), nullptr, 0, 0);
        class_addmethod(k, as_method(heard_click), "clickscreen_mousedown", A_CANT, 0);
        class_addmethod(k, as_method(heard_release), "clickscreen_mouseup", A_CANT, 0);
        class_addmethod(k, as_method(heard_notify), "notify", A_CANT, 0);
        return k;
    }();
    return c;
}

// What a view does on a mouse event: calls the box's method with the point.
void mouse(t_object *box, const char *msg, long modifiers)
{
    using fn = void (*)(t_object *, t_object *, t_pt, long);
    auto m = reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(box, gensym(msg))));
    // In a helper the assertion returns from the helper only: a missing handler is reported and
    // not called, and the test itself goes on.
    ASSERT_NE(m, nullptr) << msg;
    m(box, nullptr, t_pt{3, 4}, modifiers);
}

t_object *make_box(t_jpatcher *p, const char *classname)
{
    t_dictionary *d = dictionary_new();
    t_atom av[2];
    atom_setobj(av, &p->ob);
    atom_setobj(av + 1, d);
    auto *x = static_cast<t_object *>(object_new_typed(gensym("box"), gensym(classname), 2, av));
    // The dictionary is freed here whether or not a box came back, and a null result goes to the
    // caller, which asserts on it.
    object_free(d);
    return x;
}

TEST(ClickBoxes, TheClickAreaAndTheSvgBoxTellTheirListeners)
{
    start_model();
    clickscreen_initclass();
    svgcolor_initclass();
    t_jpatcher *p = new_patcher();
    std::vector<std::string> what;
    auto *listener = static_cast<Heard *>(object_alloc(heard_class()));
    listener->what = &what;

    t_object *click = make_box(p, "clickscreen");
    ASSERT_NE(click, nullptr);
    mouse(click, "mousedown", 0);
    EXPECT_TRUE(what.empty()) << "no listener yet";
    object_attr_setobj(click, gensym("listener"), &listener->ob);
    // Modifier value 2 goes in through both handlers and must come back in the strings, "click 2"
    // and "release 2".
    mouse(click, "mousedown", 2);
    mouse(click, "mouseup", 2);
    EXPECT_EQ(what, (std::vector<std::string>{"click 2", "release 2"}));

    what.clear();
    t_object *svg = make_box(p, "svgcolor");
    ASSERT_NE(svg, nullptr);
    object_attr_setsym(svg, gensym("filename"), gensym("close.svg"));
    object_attr_setsym(svg, gensym("dataname"), gensym("row"));
    object_attr_setlong(svg, gensym("dataindex"), 5);
    // Steps of 1/8 from 0 to 0.875 are exact in float as well as double, so the comparisons hold
    // whichever of the two the box stores.
    t_atom pair[8];
    for (int i = 0; i < 8; ++i)
        atom_setfloat(pair + i, i / 8.0);
    object_attr_setvalueof(svg, gensym("remap_mouseover"), 8, pair);
    EXPECT_EQ(object_attr_getsym(svg, gensym("filename")), gensym("close.svg"));
    EXPECT_EQ(object_attr_getlong(svg, gensym("dataindex")), 5);
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(svg, gensym("remap_mouseover"), &ac, &av);
    ASSERT_EQ(ac, 8);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 7), 7 / 8.0);
    sysmem_freeptr(av);
    // A pair is eight numbers; fewer are refused and change nothing.
    console_rows();
    object_attr_setvalueof(svg, gensym("remap_mouseover"), 3, pair);
    EXPECT_TRUE(posted(console_rows(), "remap_mouseover requires 8 arguments", POST_LEVEL_ERROR));
    // Both are reset before each query, because av still points at the memory just freed.
    ac = 0;
    av = nullptr;
    object_attr_getvalueof(svg, gensym("remap_mouseover"), &ac, &av);
    ASSERT_EQ(ac, 8);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 7), 7 / 8.0);
    sysmem_freeptr(av);
    object_attr_setvalueof(svg, gensym("remap_mousedown"), 8, pair);
    ac = 0;
    av = nullptr;
    object_attr_getvalueof(svg, gensym("remap_mousedown"), &ac, &av);
    ASSERT_EQ(ac, 8);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 1 / 8.0);
    sysmem_freeptr(av);
    // A theme colour linked to "off_remap" or "mouseover_remap" replaces
    // only the second colour of that pair.
    for (const char *replacement : {"off_remap", "mouseover_remap"}) {
        SCOPED_TRACE(replacement);
        // Only "off_remap" starts with "of" and picks "remap_off"; "mouseover_remap" picks
        // "remap_mouseover".
        const char *pairname =
            replacement[0] == 'o' && replacement[1] == 'f' ? "remap_off" : "remap_mouseover";
        // The whole pair is written again first, so the values before the replacement are known: 0
        // to 0.375 in the first colour, 0.5 to 0.875 in the second. None of the second four is
        // 0.25, so finding 0.25 there proves a change.
        object_attr_setvalueof(svg, gensym(pairname), 8, pair);
        t_atom colour[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(colour + i, 0.25);
        object_attr_setvalueof(svg, gensym(replacement), 4, colour);
        ac = 0;
        av = nullptr;
        object_attr_getvalueof(svg, gensym(pairname), &ac, &av);
        ASSERT_EQ(ac, 8);
        EXPECT_DOUBLE_EQ(atom_getfloat(av + 3), 3 / 8.0) << "the drawing's colour stays";
        for (int i = 4; i < 8; ++i)
            EXPECT_DOUBLE_EQ(atom_getfloat(av + i), 0.25);
        sysmem_freeptr(av);
    }
    // Attached only now, so the attribute changes above leave nothing in the list.
    object_attach_byptr_register(&listener->ob, svg, gensym("nobox"));
    // A release after a drag is no click.
    for (const char *m :
         {"mouseenter", "mousedown", "mouseup", "mousedown", "mousedrag", "mouseup", "mouseleave"})
        mouse(svg, m, 0);
    // Seven events give five notices: the drag itself sends none, and neither does the release
    // that follows it.
    EXPECT_EQ(what,
              (std::vector<std::string>{"mouseenter", "mousedown", "mouseup", "mousedown", "mouseleave"}));
    object_detach_byptr(&listener->ob, svg);

    what.clear();
    closebutton_initclass();
    t_object *close = make_box(p, "closebutton");
    ASSERT_NE(close, nullptr);
    object_attach_byptr_register(&listener->ob, close, gensym("nobox"));
    mouse(close, "mousedown", 0);
    EXPECT_EQ(what, std::vector<std::string>{"mousedown"});
    object_detach_byptr(&listener->ob, close);
    object_free(close);

    // The click area was given the listener as its attribute, so it is freed before the listener;
    // the patcher goes after the boxes made in it.
    object_free(click);
    object_free(svg);
    object_free(listener);
    free_patcher(p);
}

// "pulsate" 1 makes the drawing pulse (its opacity keeps changing, as the
// lesson player's play button does), 0 makes it steady again.
TEST(ClickBoxes, AnSvgBoxPulsesWhileAskedTo)
{
    start_model();
    svgcolor_initclass();
    t_jpatcher *p = new_patcher();
    t_object *svg = make_box(p, "svgcolor");
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svgcolor_opacity(svg), 1.0);
    object_method(svg, gensym("pulsate"), 1L);
    std::vector<double> seen;
    t_scheduler *s = scheduler_getglobal();
    double now = 0;
    // The scheduler is shared, so the steps count from its present time and not from zero.
    scheduler_gettime(s, &now);
    for (int i = 1; i <= 12; i++) {
        scheduler_run(s, now + 60.0 * i);
        seen.push_back(svgcolor_opacity(svg));
    }
    // After sorting, the front is the dimmest sample and the back the brightest, so the checks
    // don't depend on where in the pulse the twelve samples fall. With a dimmest of 0.5, the
    // brightest must be above 0.6.
    std::sort(seen.begin(), seen.end());
    EXPECT_LT(seen.front(), 0.9) << "it fades";
    EXPECT_GT(seen.back() - seen.front(), 0.1) << "and comes back: it pulses, not a steady dim";
    object_method(svg, gensym("pulsate"), 0L);
    // Full opacity is back at once, with no further scheduler run.
    EXPECT_EQ(svgcolor_opacity(svg), 1.0);
    object_free(svg);
    free_patcher(p);
}

} // namespace
