// The flat box accessors: rectangles through the attribute layer (so that
// the size rules and notifications run), flags and symbols, the hint and
// annotation texts, the obsolete hint tracking, and the box colour.
#include "tests/model/jbox_test_support.h"

using namespace jboxtest;

namespace
{

class BoxAccessors : public BoxFixture
{
};

// The smallest object that can stand in for a view: an object header, which must come first, and
// the mode that chooses the rectangle.
struct PresentingView {
    t_object ob;
    char presentation;
};
t_kivclass *view_class()
{
    // Built and registered on the first call and then kept, since the class has to outlive the
    // objects made from it.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("jboxtest_view", nullptr, nullptr, sizeof(PresentingView), nullptr, 0);
        class_addattr(k, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(PresentingView, presentation)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(BoxAccessors, RectForViewFollowsTheViewsMode)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 1 2 30 40 @presentation 1 @presentation_rect 5 6 70 80");
    auto *v = static_cast<PresentingView *>(object_alloc(view_class()));
    t_rect r;
    // Without a view the patching rectangle is used, even though this box is in presentation too.
    ASSERT_EQ(jbox_get_rect_for_view(b, nullptr, &r), 0);
    EXPECT_TRUE(rect_is(r, 1, 2, 30, 40));
    v->presentation = 1;
    ASSERT_EQ(jbox_get_rect_for_view(b, &v->ob, &r), 0);
    EXPECT_TRUE(rect_is(r, 5, 6, 70, 80));
    const t_rect moved = {9, 9, 90, 90};
    // Writing follows the same choice as reading: the presentation rectangle moves and the
    // patching one keeps its values.
    EXPECT_EQ(jbox_set_rect_for_view(b, &v->ob, &moved), 0);
    EXPECT_TRUE(rect_is(jbox_cast(b)->presentation_rect, 9, 9, 90, 90));
    EXPECT_TRUE(rect_is(jbox_cast(b)->patching_rect, 1, 2, 30, 40));
    object_free(v);
}

TEST_F(BoxAccessors, RectanglesPositionsAndSizes)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 1 2 30 40");
    const t_rect r = {10, 20, 50, 60};
    // With no view and no name given, both rectangles are set, although the box was not put into
    // presentation.
    EXPECT_EQ(jbox_set_rect(b, &r), 0);
    EXPECT_TRUE(rect_is(jbox_cast(b)->presentation_rect, 10, 20, 50, 60));
    EXPECT_TRUE(rect_is(jbox_cast(b)->patching_rect, 10, 20, 50, 60));
    const t_pt pt = {3, 4};
    EXPECT_EQ(jbox_set_patching_position(b, &pt), 0);
    t_pt got = {0, 0};
    EXPECT_EQ(jbox_get_patching_position(b, &got), 0);
    EXPECT_EQ(got.x, 3);
    EXPECT_EQ(got.y, 4);
    const t_size size = {5, 70};
    // The width of 5 is below the smallest allowed and is raised to 10, while the height of 70
    // passes. The position set before stays, so the whole rectangle reads 3 4 10 70 below.
    EXPECT_EQ(jbox_set_patching_size(b, &size), 0);
    t_size s = {0, 0};
    EXPECT_EQ(jbox_get_patching_size(b, &s), 0);
    EXPECT_EQ(s.width, 10); // the minimum
    EXPECT_EQ(s.height, 70);
    t_rect out;
    ASSERT_EQ(jbox_get_patching_rect(b, &out), 0);
    EXPECT_TRUE(rect_is(out, 3, 4, 10, 70));
    // A missing output and a missing box are both answered with -1 and not followed.
    EXPECT_EQ(jbox_get_patching_rect(b, nullptr), -1);
    EXPECT_EQ(jbox_set_patching_rect(nullptr, &r), -1);
    // An attribute the box lacks: the output stays as it was.
    t_rect keep = {7, 7, 7, 7};
    EXPECT_NE(jbox_get_rect_for_sym(b, sym("no_such_rect"), &keep), 0);
    EXPECT_TRUE(rect_is(keep, 7, 7, 7, 7));
}

TEST_F(BoxAccessors, FlagsSymbolsAndObjects)
{
    t_jpatcher *p = patcher();
    t_object *a = make(p, "@id first @patching_rect 0 0 20 20");
    t_object *b = make(p, "@id second @patching_rect 0 0 20 20 @varname bee");
    EXPECT_EQ(jbox_get_patcher(b), &p->ob);
    EXPECT_EQ(jbox_get_object(b), b);
    EXPECT_EQ(jbox_get_kivclass(b), sym("jboxtestui"));
    EXPECT_EQ(jbox_get_varname(b), sym("bee"));
    EXPECT_EQ(jbox_set_varname(b, sym("wasp")), 0);
    EXPECT_EQ(jbox_get_varname(b), sym("wasp"));
    EXPECT_EQ(jbox_get_id(a), sym("first"));
    // A new box goes in at the front of the patcher's list, so the later one, b, comes before a,
    // and a ends the list.
    EXPECT_EQ(jbox_get_nextobject(b), a); // b was linked in behind a
    EXPECT_EQ(jbox_get_prevobject(a), b);
    EXPECT_EQ(jbox_get_nextobject(a), nullptr);
    EXPECT_EQ(jbox_get_drawfirstin(a), 1);
    EXPECT_EQ(jbox_get_textfield(a), nullptr);
    // A flag's name with its getter and setter, so that one loop can put all four through the same
    // steps: clear at first, set, then read back.
    struct Flag {
        const char *name;
        char (*get)(t_object *);
        t_kiv_err (*set)(t_object *, char);
    };
    const Flag flags[] = {{"hidden", jbox_get_hidden, jbox_set_hidden},
                          {"background", jbox_get_background, jbox_set_background},
                          {"ignoreclick", jbox_get_ignoreclick, jbox_set_ignoreclick},
                          {"mousedragdelta", jbox_get_mousedragdelta, jbox_set_mousedragdelta}};
    for (const Flag &f : flags) {
        EXPECT_EQ(f.get(a), 0) << f.name;
        EXPECT_EQ(f.set(a, 1), 0) << f.name;
        EXPECT_EQ(f.get(a), 1) << f.name;
    }
    // The loop set hidden once, and the patcher heard of it once.
    EXPECT_EQ(count_heard(a, "hidden"), 1);
    // The getters accept a null box and answer with 0 or null.
    EXPECT_EQ(jbox_get_hidden(nullptr), 0);
    EXPECT_EQ(jbox_get_fontname(nullptr), nullptr);
}

TEST_F(BoxAccessors, HintAndAnnotationTextsAreNeverNull)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 20 20");
    EXPECT_STREQ(jbox_get_hintstring(b), "");
    EXPECT_STREQ(jbox_get_annotation(b), "");
    jbox_set_hintstring(b, "press me");
    EXPECT_STREQ(jbox_get_hintstring(b), "press me");
    // The hint is held as a symbol. This getter returns the symbol itself and jbox_get_hintstring
    // its characters.
    EXPECT_EQ(jbox_get_hint(b), sym("press me"));
    jbox_set_annotation(b, "notes");
    EXPECT_STREQ(jbox_get_annotation(b), "notes");
    // The setter and the attribute reach the same value, so text set by one can be read through
    // the other.
    EXPECT_EQ(object_attr_getsym(b, sym("annotation")), sym("notes"));
    // Null clears the hint, and the getter then gives an empty string again, so callers need no
    // null check.
    jbox_set_hintstring(b, nullptr);
    EXPECT_STREQ(jbox_get_hintstring(b), "");
}

TEST_F(BoxAccessors, HintTrackingIsObsolete)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 20 20");
    // Reading the rows also takes them away, so this call drops whatever was posted earlier. The
    // check for an empty console further down depends on it too.
    console_rows();
    EXPECT_EQ(jbox_get_hinttrack(b), 0);
    EXPECT_TRUE(posted(console_rows(), "jbox_get_hintrack: no longer supported", 1));
    // Turning tracking off asks for the state it already has, so it succeeds without a message.
    // Turning it on is refused and posted.
    EXPECT_EQ(jbox_set_hinttrack(b, 0), 0);
    EXPECT_TRUE(console_rows().empty());
    EXPECT_EQ(jbox_set_hinttrack(b, 1), -1);
    EXPECT_TRUE(posted(console_rows(), "jbox_set_hintrack: no longer supported", 1));
}

TEST_F(BoxAccessors, ColourByPaletteNumbersAndTheLegacyMessage)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 20 20");
    struct Row {
        const char *set;
        bool legacy;
        double r, g, bl, a;
    };
    // The same text can mean different things in the two ways in. 20 set as an attribute ends with
    // all four channels at 1, while the legacy message takes it as a palette number. The legacy
    // message also reads 255 0 0 as a range up to 255, giving red 1, but leaves 0.5 0.5 0.5 as it
    // is. Three numbers get an alpha of 1.
    const Row rows[] = {
        {"20", false, 1, 1, 1, 1},
        {"1 0 0", false, 1, 0, 0, 1},
        {"0.5 0.5 0.5 0.25", false, 0.5, 0.5, 0.5, 0.25},
        {"255 0 0", true, 1, 0, 0, 1},
        {"0.5 0.5 0.5", true, 0.5, 0.5, 0.5, 1},
        {"20", true, 1, 138 / 255.0, 215 / 255.0, 1},
    };
    for (const Row &r : rows) {
        if (r.legacy) {
            t_atom *av = nullptr;
            long ac = 0;
            atom_setparse(&ac, &av, r.set);
            object_method_typed(b, sym("color"), ac, av, nullptr);
            sysmem_freeptr(av);
        } else {
            EXPECT_EQ(object_attr_setparse(b, sym("color"), r.set), 0) << r.set;
        }
        // -1 is no colour value, so a channel the getter did not fill would show.
        t_jrgba c = {-1, -1, -1, -1};
        ASSERT_EQ(jbox_get_color(b, &c), 0);
        EXPECT_DOUBLE_EQ(c.red, r.r) << r.set;
        EXPECT_DOUBLE_EQ(c.green, r.g) << r.set;
        EXPECT_DOUBLE_EQ(c.blue, r.bl) << r.set;
        EXPECT_DOUBLE_EQ(c.alpha, r.a) << r.set;
    }
    // Two numbers are neither a palette entry nor a colour and are refused, without a
    // notification.
    EXPECT_NE(object_attr_setparse(b, sym("color"), "1 0"), 0);
    const t_jrgba green = {0, 1, 0, 1};
    EXPECT_EQ(jbox_set_color(b, &green), 0);
    // Six rows and the green set directly make 7, so the refused value was not announced.
    EXPECT_EQ(count_heard(b, "color"), 7);
}

TEST_F(BoxAccessors, UnderstandingPrototypeNameAndDragTarget)
{
    t_jpatcher *p = patcher();
    t_object *b = make(p, "@patching_rect 0 0 20 20");
    EXPECT_EQ(jbox_get_understanding(b, sym("boxdump")), 1);
    EXPECT_EQ(jbox_get_understanding(b, sym("nosuchmessage")), 0);
    // Emptied first, so that the check after the next call shows that storing a prototype name
    // tells the patcher nothing.
    heard().clear();
    jbox_set_prototypename(b, sym("blue"));
    EXPECT_EQ(jbox_cast(b)->prototypename, sym("blue"));
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(jbox_get_dragtarget(b, 0), b);
    EXPECT_EQ(jbox_get_autocompletion(b), nullptr);
}

} // namespace
