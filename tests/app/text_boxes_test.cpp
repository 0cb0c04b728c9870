// The comment, message and text button boxes in the started program,
// headless: a click on a text button bangs the message box its cord leads
// to, whose parts after a semicolon reach the receivers they name and whose
// first part leaves its outlet; the About window's button is wired to its
// hidden message so, and a comment keeps the text it was given.
#include "support/started_program.h"

#include "app/sysabout.h"
#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "model/document/jpatcher_paste.h"
#include "model/document/patcher_load.h"
#include "model/patcher/jpatcher_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const auto *s_env = ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Records every message it gets as text.
struct Heard {
    t_object ob;
    std::vector<std::string> *what;
};

void heard_anything(Heard *x, t_symbol *s, long ac, t_atom *av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; i++)
        line += " " + std::to_string(long(atom_getlong(av + i)));
    x->what->push_back(line);
}

t_kivclass *heard_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("textboxes_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(heard_anything)), "anything",
                        A_GIMME, 0);
        return k;
    }();
    return c;
}

// What a view does with a press and release at a point of the box.
void click(t_object *box, t_pt at)
{
    using fn = void (*)(t_object *, t_object *, t_pt, long);
    for (const char *msg : {"mousedown", "mouseup"}) {
        auto m = reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(box, sym(msg))));
        ASSERT_NE(m, nullptr) << msg;
        m(box, nullptr, at, 0);
    }
}

std::string text_of(t_object *box)
{
    long size = 0;
    char *text = nullptr;
    object_method(jbox_get_textfield(box), sym("gettextptr"), &text, &size);
    return text ? text : "";
}

TEST(TextBoxes, AClickedButtonBangsItsMessageWhichReachesTheNamedReceivers)
{
    const std::string doc =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0, 0, 300, 200 ], \"boxes\" : [ "
        "{ \"box\" : { \"kivclass\" : \"textbutton\", \"varname\" : \"tb\", \"id\" : \"obj-1\", "
        "\"patching_rect\" : [ 10, 10, 80, 20 ], \"text\" : \"Go\" } }, "
        "{ \"box\" : { \"kivclass\" : \"message\", \"varname\" : \"mm\", \"id\" : \"obj-2\", "
        "\"patching_rect\" : [ 10, 50, 160, 22 ], \"text\" : \"first 1; textboxes_a hello 2 3; textboxes_b "
        "bye\" } }, "
        "{ \"box\" : { \"kivclass\" : \"comment\", \"varname\" : \"cc\", \"id\" : \"obj-3\", "
        "\"patching_rect\" : [ 10, 90, 160, 22 ], \"text\" : \"a note\" } } ], "
        "\"lines\" : [ { \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ \"obj-2\", 0 ] "
        "} } ] } }";
    t_object *p = jpatcher_load_frombuffer("texts.kivpat", 0, doc.c_str(), long(doc.size()), 0, nullptr);
    ASSERT_TRUE(p);
    t_object *tb = jpatcher_getnamedbox_ex(p, sym("tb"), nullptr);
    t_object *mm = jpatcher_getnamedbox_ex(p, sym("mm"), nullptr);
    t_object *cc = jpatcher_getnamedbox_ex(p, sym("cc"), nullptr);
    ASSERT_TRUE(tb && mm && cc);
    EXPECT_TRUE(jpatcher_get_firstline(p)) << "the button's cord to the message";
    EXPECT_EQ(text_of(cc), "a note");

    std::vector<std::string> a, b;
    auto *ha = static_cast<Heard *>(object_alloc(heard_class()));
    auto *hb = static_cast<Heard *>(object_alloc(heard_class()));
    ha->what = &a;
    hb->what = &b;
    sym("textboxes_a")->thing = &ha->ob;
    sym("textboxes_b")->thing = &hb->ob;

    // A release outside the button is no click.
    using fn = void (*)(t_object *, t_object *, t_pt, long);
    reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(tb, sym("mousedown"))))(tb, nullptr, {5, 5}, 0);
    reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(tb, sym("mouseup"))))(tb, nullptr, {500, 5}, 0);
    EXPECT_TRUE(a.empty() && b.empty());

    click(tb, {5, 5});
    EXPECT_EQ(a, std::vector<std::string>{"hello 2 3"});
    EXPECT_EQ(b, std::vector<std::string>{"bye"});
    // A click on the message itself sends it too.
    click(mm, {5, 5});
    EXPECT_EQ(b.size(), 2u);

    sym("textboxes_a")->thing = nullptr;
    sym("textboxes_b")->thing = nullptr;
    object_free(&ha->ob);
    object_free(&hb->ob);
    object_free(p);
}

TEST(TextBoxes, TheAboutWindowsButtonLeadsToItsHiddenMessage)
{
    t_object *p = sysabout_show();
    ASSERT_TRUE(p);
    t_object *tb = jpatcher_getnamedbox_ex(p, sym("about_tb"), nullptr);
    t_object *mm = jpatcher_getnamedbox_ex(p, sym("about_mm"), nullptr);
    ASSERT_TRUE(tb && mm) << "the About window's button and message are boxes of their own classes";
    EXPECT_EQ(text_of(mm), ";kiv copysupportinfotoclipboard");
    t_object *line = jpatcher_get_firstline(p);
    ASSERT_TRUE(line) << "connected by the window's script";
    EXPECT_EQ(jpatchline_get_box1(line), tb);
    EXPECT_EQ(jpatchline_get_box2(line), mm);
}

} // namespace
