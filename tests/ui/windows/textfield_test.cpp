// The box text field: a text box made once the class is registered has one,
// its text is the box's text, the layout grows with the text and wraps at
// the width, a box sized to its text keeps to the limits, and the widest
// text on screen follows the view's visible canvas.
#include "support/graphics_fixtures.h"
#include "tests/model/objbox_fixture.h"

#include "kiv_jtextfield.h"
#include "kiv_style.h"
#include "ui/windows/textfield_internal.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::JuceGraphicsEnvironment);

class TextField : public objbox::PatcherFixture
{
  protected:
    void SetUp() override
    {
        // Styles come up before the box classes, as in the program, so that
        // the boxes' fonts resolve through the style chain.
        style_initclass();
        textfield_initclass();
        patcher_textfield_services_set(kiv::patcherTextfieldServices());
        objbox::PatcherFixture::SetUp();
    }
    void TearDown() override
    {
        objbox::PatcherFixture::TearDown();
        patcher_textfield_services_set(nullptr);
    }
};

TEST_F(TextField, ABoxHasOneHoldingItsText)
{
    t_object *box = newobj("+ 1");
    ASSERT_NE(box, nullptr);
    t_object *tf = jbox_get_textfield(box);
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(object_classname(tf), gensym("textfield"));
    EXPECT_EQ(textfield_get_owner(tf), box);
    EXPECT_STREQ(static_cast<const char *>(object_method(tf, gensym("getptr"))), "+ 1");
    char *text = nullptr;
    long size = 0;
    object_method(tf, gensym("gettextptr"), &text, &size);
    EXPECT_STREQ(text, "+ 1");
    EXPECT_EQ(size, 3);
    // The object box's own settings reach its text field.
    EXPECT_EQ(textfield_get_editonclick(tf), 0);
    EXPECT_EQ(textfield_get_autofixwidth(tf), 1);
    textfield_settext(tf, "trigger b b");
    EXPECT_STREQ(static_cast<const char *>(object_method(tf, gensym("getptr"))), "trigger b b");
    textfield_settext(tf, nullptr);
    EXPECT_STREQ(static_cast<const char *>(object_method(tf, gensym("getptr"))), "");
    t_jrgba c = {1, 0, 0, 1};
    EXPECT_EQ(textfield_set_textcolor(tf, &c), 0);
    t_jrgba back = {0, 0, 0, 0};
    EXPECT_EQ(textfield_get_textcolor(tf, &back), 0);
    EXPECT_DOUBLE_EQ(back.red, 1);
}

TEST_F(TextField, LayoutGrowsWithTheTextAndWrapsAtTheWidth)
{
    t_object *box = newobj("print");
    ASSERT_NE(box, nullptr);
    t_object *tf = jbox_get_textfield(box);
    ASSERT_NE(tf, nullptr);
    double w1 = 0, h1 = 0, mw = 0, mh = 0;
    long lines = 0;
    ASSERT_EQ(textfield_getlayoutinfo(tf, 0, &w1, &h1, &lines, &mw, &mh), 0);
    EXPECT_GT(w1, 0);
    EXPECT_EQ(lines, 1);
    EXPECT_DOUBLE_EQ(mh, h1); // one line is the smallest height

    textfield_settext(tf, "a much longer text of several words that will wrap");
    double w2 = 0, h2 = 0;
    ASSERT_EQ(textfield_getlayoutinfo(tf, 0, &w2, &h2, &lines, &mw, &mh), 0);
    EXPECT_GT(w2, w1);
    EXPECT_EQ(lines, 1);
    EXPECT_LT(mw, w2); // the widest word is narrower than the line
    double w3 = 0, h3 = 0;
    ASSERT_EQ(textfield_getlayoutinfo(tf, 80, &w3, &h3, &lines, &mw, &mh), 0);
    EXPECT_GT(lines, 2);
    EXPECT_LE(w3, 80);
    EXPECT_GT(h3, 2 * h1 - 1);

    EXPECT_EQ(textfield_getlayoutinfo(nullptr, 0, &w1, &h1, &lines, &mw, &mh), -1);
    EXPECT_EQ(textfield_getlayoutinfo(box, 0, &w1, &h1, &lines, &mw, &mh), -1); // not a text field
}

// A text field keeps its last measures; each thing they depend on, changed,
// gives the measures of the text as it is now, and changed back, the first.
TEST_F(TextField, MeasuresFollowWhatTheyDependOn)
{
    t_object *box = newobj("iiiii iiiii iiiii");
    ASSERT_NE(box, nullptr);
    t_object *tf = jbox_get_textfield(box);
    ASSERT_NE(tf, nullptr);
    struct M {
        double w = 0, h = 0, mw = 0, mh = 0;
        long lines = 0;
    };
    const auto at = [&](double wrap) {
        M m;
        EXPECT_EQ(textfield_getlayoutinfo(tf, wrap, &m.w, &m.h, &m.lines, &m.mw, &m.mh), 0);
        return m;
    };
    const M one = at(0), narrow = at(40), wide = at(70);
    EXPECT_EQ(one.lines, 1);
    EXPECT_GT(narrow.lines, wide.lines);
    // A third width, then the first two again.
    EXPECT_GT(at(30).lines, 2);
    EXPECT_EQ(at(40).lines, narrow.lines);
    EXPECT_DOUBLE_EQ(at(0).w, one.w);

    // The margins.
    double margins[4] = {10, 0, 10, 0};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, margins);
    const M margined = at(0);
    double none[4] = {0, 0, 0, 0};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, none);
    EXPECT_DOUBLE_EQ(margined.w - at(0).w, 20);

    // The text, written in place through its pointer: as long, but wider.
    const M thin = at(0);
    char *text = nullptr;
    long size = 0;
    object_method(tf, gensym("gettextptr"), &text, &size);
    ASSERT_EQ(size, 17);
    for (long i = 0; i < size; i++)
        if (text[i] == 'i')
            text[i] = 'W';
    EXPECT_GT(at(0).w, thin.w * 2);
    EXPECT_GT(at(0).mw, thin.mw * 2);

    // Wrapping switched off keeps one line at any width.
    object_attr_setchar(tf, gensym("wordwrap"), 0);
    EXPECT_EQ(at(40).lines, 1);
    object_attr_setchar(tf, gensym("wordwrap"), 1);
    EXPECT_GT(at(40).lines, 1);
}

// A box's font comes through its style chain, and its text field keeps
// what the chain answered: each way the chain can change (the box's own
// value, the patcher's, a named style's value, the style the box names,
// the global default, a value made inherited again) gives the box the
// measures of a box that went through the same steps unmeasured, and
// undone, those it had.
TEST_F(TextField, MeasuresFollowEveryChangeOfTheFontThroughTheStyleChain)
{
    t_symbol *const fontsize = gensym("fontsize");
    t_style *big = style_new(gensym("tf_big"));
    ASSERT_NE(big, nullptr);
    t_atom nine;
    atom_setfloat(&nine, 9);
    style_setvalueof(big, fontsize, nullptr, 1, &nine);
    inheritab_setflag(&big->ob, fontsize, 1, 1, 0);
    style_store(nullptr, gensym("tf_big"), big);
    const auto set_big = [&](double size) {
        t_atom a;
        atom_setfloat(&a, size);
        style_setvalueof(big, fontsize, nullptr, 1, &a);
    };
    const auto set_default = [&](double size) {
        t_atom a;
        atom_setfloat(&a, size);
        style_setdefaultvalue(fontsize, 1, &a);
    };
    struct Route {
        const char *what;
        // Readies the box (untimed by the change), changes the font, undoes.
        std::function<void(t_object *)> ready, change, undo;
    };
    const std::vector<Route> routes = {
        {"the box's own size", [](t_object *) {}, [&](t_object *b) { object_attr_setfloat(b, fontsize, 30); },
         [&](t_object *b) { object_attr_setinherited(b, fontsize, 1, 1); }},
        {"the patcher's size", [](t_object *) {},
         [&](t_object *) { object_attr_setfloat(patcher_, fontsize, 30); },
         [&](t_object *) { object_attr_setinherited(patcher_, fontsize, 1, 1); }},
        {"the named style's value",
         [](t_object *b) { object_attr_setsym(b, gensym("style"), gensym("tf_big")); },
         [&](t_object *) { set_big(30); }, [&](t_object *) { set_big(9); }},
        {"the style the box names", [](t_object *) {},
         [](t_object *b) { object_attr_setsym(b, gensym("style"), gensym("tf_big")); },
         [](t_object *b) { object_attr_setsym(b, gensym("style"), gensym("")); }},
        {"the global default", [](t_object *) {}, [&](t_object *) { set_default(30); },
         [&](t_object *) { style_resetdefault(); }},
        {"a local value made inherited", [&](t_object *b) { object_attr_setfloat(b, fontsize, 30); },
         [&](t_object *b) { object_attr_setinherited(b, fontsize, 1, 1); },
         [&](t_object *b) { object_attr_setfloat(b, fontsize, 30); }},
    };
    struct M {
        double w = 0, h = 0;
    };
    const auto at = [](t_object *box) {
        M m;
        double mw = 0, mh = 0;
        long lines = 0;
        EXPECT_EQ(textfield_getlayoutinfo(jbox_get_textfield(box), 0, &m.w, &m.h, &lines, &mw, &mh), 0);
        return m;
    };
    for (const Route &r : routes) {
        SCOPED_TRACE(r.what);
        t_object *box = newobj("WWW WWW");
        ASSERT_NE(box, nullptr);
        r.ready(box);
        const M before = at(box);
        r.change(box);
        const M changed = at(box);
        // The same steps, with nothing measured before the change.
        t_object *fresh = newobj("WWW WWW");
        ASSERT_NE(fresh, nullptr);
        r.ready(fresh);
        r.change(fresh);
        const M truth = at(fresh);
        EXPECT_NE(changed.h, before.h);
        EXPECT_DOUBLE_EQ(changed.w, truth.w);
        EXPECT_DOUBLE_EQ(changed.h, truth.h);
        r.undo(box);
        EXPECT_DOUBLE_EQ(at(box).w, before.w);
        EXPECT_DOUBLE_EQ(at(box).h, before.h);
    }
    style_remove(nullptr, gensym("tf_big"), 0);
}

TEST_F(TextField, ABoxSizedToItsTextKeepsToTheLimits)
{
    t_object *box = newobj("print a much longer text of several words that will wrap");
    ASSERT_NE(box, nullptr);
    t_object *tf = jbox_get_textfield(box);
    t_symbol *rect = gensym("patching_rect");
    textfield_sizeboxtofittext(tf, rect, 20, 1000);
    t_rect wide;
    ASSERT_EQ(jbox_get_rect_for_sym(box, rect, &wide), 0);
    EXPECT_GT(wide.width, 100);
    EXPECT_EQ(wide.x, 30); // stays where it was

    textfield_sizeboxtofittext(tf, rect, 20, 90);
    t_rect capped;
    ASSERT_EQ(jbox_get_rect_for_sym(box, rect, &capped), 0);
    EXPECT_DOUBLE_EQ(capped.width, 90);
    EXPECT_GT(capped.height, wide.height); // wrapped onto more lines

    textfield_settext(tf, "x");
    textfield_sizeboxtofittext(tf, rect, 60, 90);
    ASSERT_EQ(jbox_get_rect_for_sym(box, rect, &capped), 0);
    EXPECT_DOUBLE_EQ(capped.width, 60);
}

// A view whose visible canvas is 300 wide from x 50.
struct View {
    t_object ob;
};
void view_visible(View *, t_rect *r)
{
    *r = {50, 0, 300, 200};
}

TEST_F(TextField, TheWidestTextOnScreenFollowsTheVisibleCanvas)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kvtextfieldtestview", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(view_visible)),
                        "getvisiblecanvasrect", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_object *view = static_cast<t_object *>(object_alloc(c));
    t_object *box = newobj("+ 1"); // at x 30
    EXPECT_DOUBLE_EQ(jbox_maxonscreenwidth_forview(box, view), 320);
    EXPECT_DOUBLE_EQ(jbox_maxonscreenwidth_forview(box, nullptr), 600);
    object_free(view);
}

} // namespace
