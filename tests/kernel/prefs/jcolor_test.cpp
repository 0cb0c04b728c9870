// Interface colours, colour themes loaded and saved, bound attributes and
// the themecolor box.
#include "../files/files_test_support.h"
#include "support/kernel_fixtures.h"
#include "tests/support/atom_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace
{

using kivtest::folder_id;
using kivtest::fresh_folder;
using kivtest::read_file;
using kivtest::write_file;

// The components start at -1, outside the valid range, so an unknown id shows up as a mismatch
// instead of passing for black. The return code is ignored for that reason.
t_jrgba colour(const char *id)
{
    t_jrgba c{-1, -1, -1, -1};
    jcolor_getcolor(gensym(id), &c, nullptr);
    return c;
}

// The tolerance is narrower than half an 8-bit step, about 0.002, so values rounded to 255 levels
// would generally not pass as exact.
void expect_rgba(const t_jrgba &c, double r, double g, double b, double a)
{
    EXPECT_NEAR(c.red, r, 1e-3);
    EXPECT_NEAR(c.green, g, 1e-3);
    EXPECT_NEAR(c.blue, b, 1e-3);
    EXPECT_NEAR(c.alpha, a, 1e-3);
}

// Gives each test the style and colour classes and a fresh folder. The tests write files through
// the path and hand the folder id to the theme functions. Set-up runs once per test, so both class
// initialisers have to bear repeated calls.
class Themes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        style_initclass();
        jcolor_initclass();
        dir_ = fresh_folder("themes");
        id_ = folder_id(dir_);
        // A fatal failure in SetUp keeps the test body from running with an unusable folder id.
        ASSERT_NE(id_, 0);
    }
    std::string dir_;
    int16_t id_ = 0;
};

// Integers are divided by 255 and floats are taken as they are, decided atom by atom: L(1) gives
// 1/255 while F(1) gives 1. Fewer than three atoms give opaque black, three get alpha 1, and atoms
// after the fourth are ignored.
TEST(InterfaceColours, NumbersBecomeColours)
{
    struct {
        std::vector<t_atom> atoms;
        t_jrgba want;
    } cases[] = {
        {{}, {0, 0, 0, 1}},
        {{F(0.5), F(0.5)}, {0, 0, 0, 1}},
        {{F(0.5), F(0.25), F(1)}, {0.5, 0.25, 1, 1}},
        {{L(255), L(128), L(0), L(255)}, {1, 128 / 255., 0, 1}},
        {{F(1), L(0), F(0.5), F(0.5), L(9)}, {1, 0, 0.5, 0.5}},
        {{L(1), F(1), L(1), F(1)}, {1 / 255., 1, 1 / 255., 1}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.atoms.size());
        t_jrgba got;
        // An empty list is passed as a null pointer with count 0, which must be accepted.
        jcolor_atoms2color((long)c.atoms.size(), c.atoms.empty() ? nullptr : c.atoms.data(), &got);
        expect_rgba(got, c.want.red, c.want.green, c.want.blue, c.want.alpha);
    }
}

TEST(InterfaceColours, AColourWithoutOffVariantKeepsItsOffArgumentAlone)
{
    jcolor_initclass();
    t_jrgba on{1, 0, 0, 1};
    // The null second colour creates the entry without an off variant.
    jcolor_new(gensym("test_single"), &on, nullptr, 0, nullptr, nullptr);
    t_jrgba off{0.5, 0.5, 0.5, 0.5};
    t_jrgba newoff{0, 1, 0, 1};
    // Setting the off colour reports success but stores nothing, and reading it back also succeeds
    // without touching the argument. That is why off is filled with 0.5 beforehand. An unknown id,
    // by contrast, gives a nonzero result both ways.
    EXPECT_EQ(jcolor_setcolor(gensym("test_single"), nullptr, &newoff), 0);
    EXPECT_EQ(jcolor_getcolor(gensym("test_single"), nullptr, &off), 0);
    expect_rgba(off, 0.5, 0.5, 0.5, 0.5);
    EXPECT_NE(jcolor_getcolor(gensym("no_such_colour"), &on, nullptr), 0);
    EXPECT_NE(jcolor_setcolor(gensym("no_such_colour"), &on, nullptr), 0);
}

// The ids stand out of alphabetical order so that sorting on save can be seen, and label comes
// before category for the same reason. One entry has no id, and mid_short has too few numbers and
// so becomes opaque black.
const char *const k_theme = R"({
  "colors": [
    {"id": "zeta_fill", "oncolor": [255, 128, 0, 255], "offcolor": [0.1, 0.2, 0.3, 1.0], "flags": 4,
     "label": "Zeta Fill", "category": "Patcher"},
    {"id": "alpha_text", "oncolor": [0.2, 0.4, 0.6]},
    {"oncolor": [1, 1, 1, 1]},
    {"id": "mid_short", "oncolor": [0.5]}
  ],
  "styledefaults": {"elementcolor": [0.1, 0.1, 0.1, 1.0]}
})";

TEST_F(Themes, LoadedAndSaved)
{
    write_file(dir_ + "/mine.kivtheme", k_theme);
    EXPECT_EQ(jcolor_loadtheme("mine.kivtheme", id_, 2), 0);
    expect_rgba(colour("zeta_fill"), 1, 128 / 255., 0, 1);
    expect_rgba(colour("alpha_text"), 0.2, 0.4, 0.6, 1);
    expect_rgba(colour("mid_short"), 0, 0, 0, 1);
    t_jrgba off{};
    jcolor_getcolor(gensym("zeta_fill"), nullptr, &off);
    expect_rgba(off, 0.1, 0.2, 0.3, 1);
    t_atom e[4];
    // The call takes the address of a pointer to the atoms, so the local array is offered through
    // ep, with n giving its room.
    t_atom *ep = e;
    long n = 4;
    ASSERT_EQ(style_getvalueof(style_getglobal(), gensym("elementcolor"), gensym("elementcolor"),
                               gensym("default"), &n, &ep, nullptr),
              0);
    // The value comes from the styledefaults part of the theme, which shows that loading reached
    // the global style as well as the colours.
    EXPECT_DOUBLE_EQ(atom_getfloat(e), 0.1);

    ASSERT_EQ(jcolor_savetheme("saved.kivtheme", id_, 2), 0);
    std::string text = read_file(dir_ + "/saved.kivtheme");
    size_t a = text.find("\"alpha_text\""), m = text.find("\"mid_short\""), z = text.find("\"zeta_fill\"");
    // Both positions are used as substr offsets further down, where npos would throw. The middle
    // one needs no such check, because being less than z already proves that it was found.
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(z, std::string::npos);
    EXPECT_LT(a, m);
    EXPECT_LT(m, z);
    // The theme gave zeta_fill flags of 4, but saving leaves them out.
    EXPECT_EQ(text.find("\"flags\""), std::string::npos);
    EXPECT_NE(text.find("\"styledefaults\""), std::string::npos);
    // Keys in their order; the off colour only where there is one.
    std::string zeta = text.substr(z, text.find('}', z) - z);
    // The excerpt runs from the id to the next closing brace, which ends the entry because no
    // objects are nested inside it. The searches therefore cannot match keys of a neighbouring
    // colour.
    size_t on = zeta.find("oncolor"), of = zeta.find("offcolor"), cat = zeta.find("category"),
           lab = zeta.find("label");
    EXPECT_LT(on, of);
    EXPECT_LT(of, cat);
    EXPECT_LT(cat, lab);
    std::string alpha = text.substr(a, text.find('}', a) - a);
    EXPECT_EQ(alpha.find("offcolor"), std::string::npos);

    // Reading the saved file gives the same colours.
    t_jrgba before = colour("zeta_fill");
    t_jrgba other{0, 0, 0, 0};
    // Overwrites the colour first, since otherwise a reload that did nothing would pass too.
    jcolor_setcolor(gensym("zeta_fill"), &other, nullptr);
    EXPECT_EQ(jcolor_loadtheme("saved.kivtheme", id_, 0), 0);
    t_jrgba after = colour("zeta_fill");
    expect_rgba(after, before.red, before.green, before.blue, before.alpha);
}

TEST_F(Themes, WhatLoadingReports)
{
    write_file(dir_ + "/colours-only.kivtheme",
               R"({"colors": [{"id": "only_colour", "oncolor": [0.0, 1.0, 0.0]}]})");
    // Colours are applied, but without style defaults flag 2 reports nonzero.
    EXPECT_NE(jcolor_loadtheme("colours-only.kivtheme", id_, 2), 0);
    expect_rgba(colour("only_colour"), 0, 1, 0, 1);
    EXPECT_EQ(jcolor_loadtheme("colours-only.kivtheme", id_, 0), 0);

    // The JSON breaks off in the middle of a colour that would have turned only_colour red. The
    // final check finds it still green, so a failed load changes nothing.
    write_file(dir_ + "/broken.kivtheme", R"({"colors": [{"id": "only_colour", "oncolor": [1, 0)");
    EXPECT_NE(jcolor_loadtheme("broken.kivtheme", id_, 0), 0);
    EXPECT_NE(jcolor_loadtheme("missing.kivtheme", id_, 0), 0);
    expect_rgba(colour("only_colour"), 0, 1, 0, 1);
}

TEST_F(Themes, StartUpListsThemesAndDefinesThePreference)
{
    std::filesystem::create_directories(dir_ + "/themes");
    write_file(dir_ + "/themes/default.kivtheme",
               R"({"colors": [{"id": "toolbar_background_active", "oncolor": [0.3, 0.3, 0.3, 1.0]}]})");
    write_file(dir_ + "/themes/dusk.kivtheme",
               R"({"colors": [{"id": "toolbar_background_active", "oncolor": [0.9, 0.1, 0.1, 1.0]}]})");
    write_file(dir_ + "/themes/notes.txt", "not a theme");
    // Looks in the themes folder below the given one and applies default.kivtheme, hence the 0.3
    // grey.
    jcolor_initthemes(id_);
    expect_rgba(colour("toolbar_background_active"), 0.3, 0.3, 0.3, 1);
    long n = 0;
    t_symbol **names = nullptr;
    ASSERT_EQ(jcolor_getthemes(&n, &names), 0);
    // Names come without their extension, and notes.txt is left out. The caller frees the array
    // itself but not the symbols in it.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(names[0], gensym("default"));
    EXPECT_EQ(names[1], gensym("dusk"));
    sysmem_freeptr(names);
    EXPECT_EQ(preferences_getsym("colortheme"), gensym("default"));
    // Choosing a theme alone changes no colour.
    preferences_setsym("colortheme", gensym("dusk"));
    EXPECT_EQ(preferences_getsym("colortheme"), gensym("dusk"));
    expect_rgba(colour("toolbar_background_active"), 0.3, 0.3, 0.3, 1);
}

// An owner of one colour attribute, bound to an interface colour.
struct Painted {
    t_object ob;
    // Four doubles, matching the type, count and offset with which the attribute is declared
    // below.
    double fill[4];
};

TEST(InterfaceColours, BoundAttributesFollowTheColour)
{
    jcolor_initclass();
    // A static initialiser runs once per process, so the class is not registered again if the test
    // is repeated.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("paintedthing", nullptr, nullptr, (long)sizeof(Painted), nullptr, 0, 0);
        class_addattr(k, attr_offset_array_new("fill", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               (long)offsetof(Painted, fill)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_jrgba on{0.1, 0.2, 0.3, 1};
    jcolor_new(gensym("test_bound"), &on, nullptr, 0, nullptr, nullptr);
    auto *x = static_cast<Painted *>(object_alloc(c));
    jcolor_linkcolor(&x->ob, gensym("test_bound"), gensym("fill"));
    // Linking copies the current colour into the attribute at once, before a change is made.
    EXPECT_DOUBLE_EQ(x->fill[2], 0.3);
    t_jrgba next{0.7, 0.6, 0.5, 1};
    jcolor_setcolor(gensym("test_bound"), &next, nullptr);
    EXPECT_DOUBLE_EQ(x->fill[0], 0.7);
    object_free(x);
    // The freed owner no longer listens.
    jcolor_setcolor(gensym("test_bound"), &on, nullptr);
}

// Logs what reaches it: "bang" or "list a b c d".
struct Listener {
    t_object ob;
    // Belongs to the test and is shared by its listeners, so entries keep their order across
    // outlets.
    std::vector<std::string> *log;
};

void listener_bang(Listener *x)
{
    x->log->push_back("bang");
}

void listener_list(Listener *x, t_symbol *, long ac, t_atom *av)
{
    std::string s = "list";
    for (long i = 0; i < ac; i++) {
        char buf[32];
        // The %g format drops trailing zeros, which gives the short forms expected below, such as
        // "list 0.5 0.25 0 1".
        snprintf(buf, sizeof buf, " %g", (double)atom_getfloat(av + i));
        s += buf;
    }
    x->log->push_back(s);
}

TEST_F(Themes, ThemecolorBox)
{
    jcolor_initthemes(id_); // registers the box
    static t_kivclass *lc = [] {
        t_kivclass *k =
            class_new("themecolorlistener", nullptr, nullptr, (long)sizeof(Listener), nullptr, 0, 0);
        class_addmethod(k, as_method(listener_bang), "bang", 0);
        class_addmethod(k, as_method(listener_list), "list", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    t_jrgba on{0.5, 0.25, 0, 1};
    jcolor_new(gensym("toolbar_background_active"), &on, nullptr, 0, nullptr, nullptr);
    jcolor_new(gensym("test_box_colour"), &on, nullptr, 0, nullptr, nullptr);

    std::vector<std::string> log;
    std::vector<Listener *> listeners;
    // Puts one listener on each outlet, as the test checks what is sent and in which order, not
    // where. The log is set before the listener is connected, so a message cannot arrive without
    // one.
    auto listen = [&](t_object *box) {
        for (t_atom_long i = 0; i < outlet_count(box); i++) {
            auto *l = static_cast<Listener *>(object_alloc(lc));
            l->log = &log;
            outlet_add(outlet_nth(box, i), l);
            listeners.push_back(l);
        }
    };
    auto *unnamed =
        static_cast<t_object *>(object_new_typed(gensym("box"), gensym("themecolor"), 0, nullptr));
    ASSERT_NE(unnamed, nullptr);
    listen(unnamed);
    // A box without an argument follows this colour. A change is announced by a bang alone, and
    // the values are sent on request.
    jcolor_setcolor(gensym("toolbar_background_active"), &on, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"bang"});
    log.clear();
    object_free(unnamed);

    t_atom arg;
    atom_setsym(&arg, gensym("test_box_colour"));
    auto *named = static_cast<t_object *>(object_new_typed(gensym("box"), gensym("themecolor"), 1, &arg));
    listen(named);
    // A bang to the box asks for the current colour, which comes out as a list of red, green, blue
    // and alpha.
    object_method(named, gensym("bang"));
    EXPECT_EQ(log, std::vector<std::string>{"list 0.5 0.25 0 1"});
    log.clear();
    t_atom four[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(four + i, 1);
    // A list sets the box's own colour. The change notice comes out first and the new values after
    // it, so the log holds the bang before the list.
    object_method_typed(named, gensym("list"), 4, four, nullptr);
    expect_rgba(colour("test_box_colour"), 1, 1, 1, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"bang", "list 1 1 1 1"}));
    log.clear();
    // Another colour's id as the selector, with too few numbers: nothing.
    object_method_typed(named, gensym("toolbar_background_active"), 2, four, nullptr);
    expect_rgba(colour("toolbar_background_active"), 0.5, 0.25, 0, 1);
    object_free(named);
    // Freed after both boxes, so that no outlet is left pointing at a freed listener.
    for (Listener *l : listeners)
        object_free(l);
}

} // namespace
