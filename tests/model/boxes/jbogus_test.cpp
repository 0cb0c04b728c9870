// Placeholders and assist strings: the placeholder box of a missing
// user-interface class keeps every key of its dictionary as a saved
// attribute; assist strings from a held object's own method or from the
// box's description, scripting name and declared types; the fitting text
// box that writes a placeholder's label.
#include "model/patcher/patcher_seams.h"
#include "tests/model/objbox_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using objbox::held;

class Placeholder : public objbox::PatcherFixture
{
};

TEST_F(Placeholder, AMissingInterfaceClassKeepsEveryKeyOfItsDictionary)
{
    t_dictionary *d = objbox::boxdict("juibogus", nullptr,
                                      "@id obj-9 @parameter_enable 1 @bgcolor 0.2 0.3 0.4 1. "
                                      "@realclass mywidget @mystery 3");
    t_object *box = make(d, "juibogus");
    ASSERT_NE(box, nullptr);
    auto *x = reinterpret_cast<t_juibogus *>(box);
    EXPECT_EQ(x->realclass, gensym("mywidget"));
    // A user-interface box is its own held object, and that stays true when its class is missing.
    EXPECT_EQ(held(box), box);
    // The dictionary gives no rectangle, so this width is the placeholder's default.
    EXPECT_EQ(x->b.patching_rect.width, 100);
    EXPECT_EQ(jbox_get_id(box), gensym("obj-9"));
    for (const char *key : {"parameter_enable", "bgcolor", "mystery"}) {
        ASSERT_NE(object_attr_get(box, gensym(key)), nullptr) << key;
        // Keys the box made an attribute for are marked to be written back.
        if (object_attr_attr_get(box, gensym(key), gensym("bogus"))) {
            EXPECT_EQ(object_attr_attr_getlong(box, gensym(key), gensym("save")), 1) << key;
        }
    }
    // No class declares mystery, so this attribute must be one the placeholder made, which the
    // bogus mark tells. In the loop above the mark is a condition, since a key such as bgcolor may
    // already have an attribute of another origin.
    EXPECT_EQ(object_attr_attr_getlong(box, gensym("mystery"), gensym("bogus")), 1);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(box, gensym("bgcolor"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    // Index 1 is the second of the four colour numbers, so this also shows that their order was
    // kept.
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 0.3);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getlong(box, gensym("mystery")), 3);
    // The placeholder keeps its own copy of the dictionary.
    ASSERT_NE(x->dict, nullptr);
    EXPECT_TRUE(dictionary_hasentry(x->dict, gensym("parameter_enable")));
    t_symbol *name = nullptr;
    // The name comes back through the pointer and is the missing class's, not juibogus.
    object_method(box, gensym("postname"), &name);
    EXPECT_EQ(name, gensym("mywidget"));
    // Outlets are numbered from 0, and asking for number 3 also fills in the ones before it, hence
    // the count of 4.
    EXPECT_NE(jbogus_makeoutlet(box, 3), nullptr);
    EXPECT_EQ(jbox_numoutlets(box), 4);
}

TEST_F(Placeholder, NoDictionaryMakesNoPlaceholderBox)
{
    EXPECT_EQ(juibogus_new(gensym("juibogus"), 0, nullptr), nullptr);
    EXPECT_EQ(jbogus_makeinlet(nullptr, 0), nullptr);
}

TEST_F(Placeholder, AssistStringsFromTheBoxAlone)
{
    t_object *box = newobj("nosuchthing");
    ASSERT_NE(box, nullptr);
    // The outlet has to exist before the next line, which writes to what outlet_nth returns
    // without a check.
    ASSERT_NE(jbogus_makeoutlet(box, 0), nullptr);
    outlet_nth(held(box), 0)->o_type = gensym("signal");
    // The description is added to this one box as an attribute of its own. It must be there before
    // object_attr_setsym can give it a value.
    object_addattr(box, attribute_new("description", gensym("symbol"), 0, nullptr, nullptr));
    object_attr_setsym(box, gensym("description"), gensym("gate"));
    reinterpret_cast<t_jbox *>(box)->varname = gensym("g1");
    char text[ASSIST_STRING_MAX];
    // Starts at a value that is neither 0 nor 1, so the check below shows that the call wrote it.
    char hot = 9;
    // Kind 2 asks about outlets and kind 1 about inlets. The number passed counts from 0 and the
    // text from 1, so outlet 0 reads as outlet 1. The text is put together from the description,
    // the scripting name in brackets, the outlet and its declared type.
    assist_getstring(box, 2, 0, text, &hot);
    EXPECT_STREQ(text, "gate (g1) outlet 1 (signal)");
    EXPECT_EQ(hot, 0);
    // An outlet that does not exist has an empty type part.
    assist_getstring(box, 2, 2, text, &hot);
    EXPECT_STREQ(text, "gate (g1) outlet 3 ");
    // An unknown kind, and below it a null box, must empty the buffer. It still holds the previous
    // text, so a call that wrote nothing would fail here.
    assist_getstring(box, 5, 0, text, &hot);
    EXPECT_STREQ(text, "");
    assist_getstring(nullptr, 1, 0, text, &hot);
    EXPECT_STREQ(text, "");
}

// A held object with an assist method of its own.
struct t_helper {
    t_object ob;
};
// Writes the number as it is received, from 0, so a text that came from here can be told from the
// box's own, which counts from 1.
void helper_assist(t_helper *, t_object *, long kind, long n, char *s)
{
    std::snprintf(s, 512, "%s %ld", kind == 1 ? "in" : "out", n);
}
// Marks inlet 1 alone, so a hot value of 1 in the test can be traced back to this method.
void helper_inletinfo(t_helper *, t_object *, long n, char *hot)
{
    *hot = n == 1 ? 1 : 0;
}
// Finds its class under the box name space, so the class must be registered there before a box of
// this name is made.
void *helper_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_helper *>(object_alloc(class_findbyname(gensym("box"), gensym("objboxhelper"))));
    if (x) {
        inlet_new(x, nullptr);
        outlet_new(x, nullptr);
    }
    return x;
}

TEST_F(Placeholder, AssistStringsFromTheHeldObjectWithTheDescriptionAhead)
{
    // The initialiser of a static runs once per process, so the class is not registered a second
    // time when the test is repeated.
    static bool done = [] {
        t_kivclass *c = class_new("objboxhelper", as_method(helper_new), nullptr, long(sizeof(t_helper)),
                                  nullptr, A_GIMME, 0);
        class_addmethod(c, as_method(helper_assist), "assist", A_CANT, 0);
        class_addmethod(c, as_method(helper_inletinfo), "inletinfo", A_CANT, 0);
        class_register(gensym("box"), c);
        return true;
    }();
    (void)done;
    t_object *box = newobj("objboxhelper");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(objbox::held_class(box), "objboxhelper");
    char text[ASSIST_STRING_MAX];
    char hot = 0;
    // The box's description (its class's name) leads the held object's text.
    assist_getstring(box, 1, 1, text, &hot);
    // The held object's own assist text follows a colon, and its inlet number is passed through
    // unchanged.
    EXPECT_STREQ(text, "objboxhelper: in 1");
    EXPECT_EQ(hot, 1);
    object_addattr(box, attribute_new("description", gensym("symbol"), 0, nullptr, nullptr));
    // A description set on the box takes the place of the class's name in front of the text.
    object_attr_setsym(box, gensym("description"), gensym("adder"));
    assist_getstring(box, 2, 0, text, &hot);
    EXPECT_STREQ(text, "adder: out 0");
}

// A drawing layer that measures text as 0.5 x size wide per byte and 1.2 x
// size high, and records what is drawn.
double g_drawn_size = 0;
std::string g_drawn_text;
t_kiv_err measure(t_symbol *, double size, long, long, const char *text, double *w, double *h)
{
    *w = 0.5 * size * double(std::strlen(text));
    *h = 1.2 * size;
    return 0;
}
void draw(t_jgraphics *, t_symbol *, double size, long, long, const char *text, const t_rect *,
          const t_jrgba *, long, long)
{
    g_drawn_size = size;
    g_drawn_text = text;
}

TEST(TextBox, DrawsAtTheLargestSizeThatFits)
{
    static t_patcher_paint_services paint{};
    paint.text_measure = measure;
    paint.text_draw = draw;
    patcher_paint_services_set(&paint);
    // The context is only a non-null pointer of the right type. The two functions above never look
    // at it, so any address will do.
    auto *g = reinterpret_cast<t_jgraphics *>(&paint);
    const t_jrgba grey{0.4, 0.4, 0.4, 1};
    // 20 high less the inset leaves 18: 14 points is the largest below it.
    const t_rect r{0, 0, 200, 20};
    g_drawn_size = 0;
    // 14 points measures 16.8 high. 15 would measure 1.2 * 15 = 18, which is not below the 18
    // left, and the width of 200 does not limit either.
    jgraphics_textbox(g, "(mywidget)", &r, &grey, 9, nullptr, 0.1, 10, 24, 0, 1);
    EXPECT_EQ(g_drawn_size, 14);
    EXPECT_EQ(g_drawn_text, "(mywidget)");
    // Too narrow even at the smallest size: nothing is drawn.
    const t_rect narrow{0, 0, 30, 20};
    // Reset so that a size left from the first call cannot pass for a drawing made by the second.
    g_drawn_size = 0;
    // At 10 points the ten bytes are 50 wide, more than the whole 30.
    jgraphics_textbox(g, "(mywidget)", &narrow, &grey, 9, nullptr, 0.1, 10, 24, 0, 1);
    EXPECT_EQ(g_drawn_size, 0);
    // Later tests in the process must not find these functions still installed.
    patcher_paint_services_set(nullptr);
}

} // namespace

namespace
{

// A drawing layer that records what is painted.
struct t_paintlog {
    // One line of text per painting call, in the order made. The tests compare by index, so they
    // check the order as well as the content.
    std::vector<std::string> calls;
} g_paint;

// Two decimals hide rounding in the colour values, so colours can be compared as text.
std::string colour_text(const t_jrgba *c)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f %.2f", c->red, c->green, c->blue, c->alpha);
    return buf;
}
std::string rect_text(const t_rect *r)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g %g %g %g", r->x, r->y, r->width, r->height);
    return buf;
}
t_jgraphics *fake_context(t_object *)
{
    return reinterpret_cast<t_jgraphics *>(&g_paint);
}
void fake_fill(t_jgraphics *, const t_rect *r, const t_jrgba *c)
{
    g_paint.calls.push_back("fill " + rect_text(r) + " / " + colour_text(c));
}
void fake_stroke(t_jgraphics *, const t_rect *r, const t_jrgba *c, double)
{
    g_paint.calls.push_back("stroke " + rect_text(r) + " / " + colour_text(c));
}
// The alpha is cut to its first three characters, not rounded: 0.600000 becomes 0.6.
void fake_diagonal(t_jgraphics *, double spacing, const t_rect *r, const t_jrgba *c)
{
    g_paint.calls.push_back("diagonal " + std::to_string(int(spacing)) + " " + rect_text(r) + " / alpha " +
                            std::to_string(c->alpha).substr(0, 3));
}
void fake_text(t_jgraphics *, t_symbol *, double size, long, long weight, const char *text, const t_rect *,
               const t_jrgba *c, long justification, long)
{
    g_paint.calls.push_back("text " + std::string(text) + " size " + std::to_string(int(size)) + " weight " +
                            std::to_string(weight) + " just " + std::to_string(justification) + " / " +
                            colour_text(c));
}

class Painting : public objbox::PatcherFixture
{
  protected:
    void SetUp() override
    {
        PatcherFixture::SetUp();
        // Static, so that its address is still valid when SetUp has returned and the test body
        // paints.
        static t_patcher_paint_services s{};
        s.view_get_jgraphics = fake_context;
        s.fill_rect = fake_fill;
        s.stroke_rect = fake_stroke;
        s.diagonal_line_fill = fake_diagonal;
        s.text_measure = measure;
        s.text_draw = fake_text;
        patcher_paint_services_set(&s);
        g_paint.calls.clear();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the drawing functions go first, then the patcher
        // that the base class made.
        patcher_paint_services_set(nullptr);
        PatcherFixture::TearDown();
    }
};

TEST_F(Painting, APlaceholderBoxIsHatchedAndLabelledWithItsClass)
{
    t_object *box = make(objbox::boxdict("juibogus", nullptr, "@realclass mywidget"), "juibogus");
    ASSERT_NE(box, nullptr);
    // Written straight into the field, past the size rules. A height of 20 gives the label the
    // same 14 points as in the text box test.
    reinterpret_cast<t_jbox *>(box)->patching_rect.height = 20;
    // The view may be null because fake_context ignores it and answers with the log.
    object_method(box, gensym("paint"), nullptr);
    ASSERT_EQ(g_paint.calls.size(), 3u);
    // Border, then hatching, then label: the name has to come last to lie on top of the lines.
    EXPECT_EQ(g_paint.calls[0], "stroke 0 0 100 20 / 0.80 0.80 0.80 1.00");
    EXPECT_EQ(g_paint.calls[1], "diagonal 5 0 0 100 20 / alpha 0.6");
    EXPECT_EQ(g_paint.calls[2], "text (mywidget) size 14 weight 1 just 9 / 0.40 0.40 0.40 1.00");
}

TEST_F(Painting, AnObjectBoxFillsItsBackgroundAndBandsAPlaceholderInTheErrorColour)
{
    t_object *good = newobj("+ 1", "@bgcolor 0.1 0.2 0.3 1. @color 0.5 0.5 0.5 1.");
    ASSERT_NE(good, nullptr);
    object_method(good, gensym("paint"), nullptr);
    ASSERT_EQ(g_paint.calls.size(), 3u);
    EXPECT_EQ(g_paint.calls[0], "fill 0 0 100 22 / 0.10 0.20 0.30 1.00");
    // Only the geometry of the bands is compared, by cutting the text off at the slash. They are 4
    // high at the top and bottom of a box 22 high, so the lower one starts at 22 - 4 = 18.
    EXPECT_EQ(g_paint.calls[1].substr(0, 16), "fill 0 0 100 4 /");
    EXPECT_EQ(g_paint.calls[2].substr(0, 17), "fill 0 18 100 4 /");

    g_paint.calls.clear();
    t_object *bad = newobj("nosuchthing", "@bgcolor 0.1 0.2 0.3 1.");
    ASSERT_NE(bad, nullptr);
    object_method(bad, gensym("paint"), nullptr);
    ASSERT_EQ(g_paint.calls.size(), 3u);
    // The box was given the same bgcolor as the good one, and a placeholder must not paint with
    // it.
    EXPECT_NE(g_paint.calls[0], "fill 0 0 100 22 / 0.10 0.20 0.30 1.00");
    // Background and bands take the one error colour.
    EXPECT_EQ(g_paint.calls[0].substr(g_paint.calls[0].find('/')),
              g_paint.calls[1].substr(g_paint.calls[1].find('/')));
}

} // namespace
