// Drag descriptions: the text form that travels with a toolkit drag names a
// description only while it exists, the items' roles and texts, the drop
// actions a receiver offers, and the boxes a drop makes as one undoable
// step.
#include "support/drag_source.h"
#include "tests/model/edits_fixture.h"
#include "model/undo/jpatcher_editops.h"

#include "kiv_jdrag.h"
#include "kiv_undo.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace editstest;

// A dragged thing: a name and a drag role.
using Source = kivtest::t_drag_source;
constexpr auto new_source = &kivtest::new_drag_source;

// A receiver that records each drop action it hears.
struct Receiver {
    t_object ob;
};
t_kivclass *s_receiver = nullptr;
std::vector<std::string> s_heard;

void receiver_drop(Receiver *, t_jdrag *drag, t_atom_long index, t_object *, t_symbol *extra)
{
    s_heard.push_back(std::string(jdrag_getitemstring(drag, index, 1, 0)) + "|" +
                      (extra ? extra->name : "-"));
}

Receiver *new_receiver()
{
    if (!s_receiver) {
        s_receiver = class_new("kvdragtestreceiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(s_receiver, as_method(receiver_drop), "drop_it", A_CANT, 0);
        class_register(gensym("nobox"), s_receiver);
    }
    return static_cast<Receiver *>(object_alloc(s_receiver));
}

TEST(JDrag, TextFormNamesTheSharedDescriptionOnly)
{
    t_jdrag *d = jdrag_new();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jdrag_new(), d); // one shared description
    const std::string text = jdrag_tostring(d);
    EXPECT_EQ(jdrag_fromstring(text.c_str(), 0), d);

    // Texts that are not a live description are refused, including the
    // address of an object that is not one.
    t_object *other = reinterpret_cast<t_object *>(new_source("x", "file"));
    char addr[32];
    std::snprintf(addr, sizeof addr, "%p", static_cast<void *>(other));
    for (const char *bad : std::vector<const char *>{"", "0x0", "hello", "0xdeadbeef", addr, "(nil)"})
        EXPECT_EQ(jdrag_fromstring(bad, 0), nullptr) << bad;
    EXPECT_EQ(jdrag_fromstring(nullptr, 0), nullptr);
    object_free(other);

    object_free(d);
    EXPECT_EQ(jdrag_fromstring(text.c_str(), 0), nullptr); // freed: no longer names it
    EXPECT_NE(jdrag_new(), nullptr);                       // and a new one is made
}

TEST(JDrag, ItemsRolesAndTexts)
{
    Source *a = new_source("/tmp/My Patch.json", "patcher");
    Source *b = new_source("other.json", "patcher");
    t_jdrag *d = jdrag_new();
    EXPECT_EQ(jdrag_matchdragrole(d, gensym("patcher"), 0), 0); // no items: no role
    jdrag_addsource(d, &a->ob, 0);
    jdrag_addsource(d, &b->ob, 0);
    EXPECT_EQ(jdrag_itemcount(d), 2);
    EXPECT_EQ(jdrag_getobject(d, 1), &b->ob);
    EXPECT_EQ(jdrag_getobject(d, 2), nullptr);
    EXPECT_EQ(jdrag_matchdragrole(d, gensym("patcher"), 0), 1);
    EXPECT_EQ(object_method(d, gensym("matchdragrole"), gensym("patcher"), nullptr),
              reinterpret_cast<void *>(1));
    b->dragrole = gensym("helpfile");
    EXPECT_EQ(jdrag_matchdragrole(d, gensym("patcher"), 0), 0); // every item must have it

    EXPECT_STREQ(jdrag_getitemstring(d, 0, 0, 0), "/tmp/My Patch.json");
    EXPECT_STREQ(jdrag_getitemstring(d, 0, 1, 0), "\"/tmp/My Patch.json\"");
    EXPECT_STREQ(jdrag_getitemstring(d, 1, 1, 0), "other.json");
    EXPECT_STREQ(jdrag_getitemstring(d, 7, 1, 0), "");
    EXPECT_EQ(jdrag_getitemsymbol(d, 1), gensym("other.json"));

    long n = 0;
    t_atom *names = nullptr;
    ASSERT_EQ(jdrag_attribute_getnames(d, &n, &names), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getsym(names), gensym("dragrole"));
    sysmem_freeptr(names);

    // A new drag starts empty.
    d = jdrag_new();
    EXPECT_EQ(jdrag_itemcount(d), 0);
    EXPECT_EQ(jdrag_actioncount(d), 0);
    EXPECT_EQ(jdrag_attribute_getnames(d, &n, &names), -1);
    object_free(a);
    object_free(b);
}

TEST(JDrag, DropRunsTheFirstActionOncePerItemOrOnce)
{
    Source *a = new_source("a b", "file");
    Source *b = new_source("c", "file");
    Receiver *r = new_receiver();
    t_jdrag *d = jdrag_new();
    jdrag_addsource(d, &a->ob, 0);
    jdrag_addsource(d, &b->ob, 0);
    EXPECT_EQ(jdrag_process_drop(d, nullptr, nullptr, gensym("dropaction"), 5, 6, 0), 0); // no action

    jdrag_add_iterated(d, &r->ob, gensym("drop_it"), "Open", gensym("extra"));
    jdrag_add(d, &r->ob, gensym("drop_it"), "Other", 0);
    EXPECT_EQ(jdrag_actioncount(d), 2);
    EXPECT_STREQ(jdrag_getactionlabel(d, 1), "Other");
    s_heard.clear();
    // Option is not held: the first action, once per item.
    EXPECT_EQ(jdrag_process_drop(d, nullptr, nullptr, gensym("dropaction"), 5, 6, 0), 1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"\"a b\"|extra", "c|extra"}));
    long x = 0, y = 0;
    jdrag_getlocation(d, 0, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // Without a receiver of its own an action goes to the target.
    jdrag_clearactions(d);
    jdrag_add(d, nullptr, gensym("drop_it"), "To target", 0);
    s_heard.clear();
    EXPECT_EQ(jdrag_process_drop(d, &r->ob, nullptr, gensym("dropaction"), 0, 0, 0), 1);
    EXPECT_EQ(s_heard, (std::vector<std::string>{"\"a b\"|-"}));
    object_free(a);
    object_free(b);
    object_free(r);
}

class JDragBoxes : public EditsFixture
{
  protected:
    static void SetUpTestSuite()
    {
        EditsFixture::SetUpTestSuite();
        undomanager_initclass();
        jpatchercontroller_initclass();
        jpatchercontroller_editops_init();
    }
    void SetUp() override
    {
        EditsFixture::SetUp();
        if (!m_patcher->controller) {
            m_patcher->controller = reinterpret_cast<t_object *>(jpatchercontroller_new(p()));
            m_own = true;
        }
        c = reinterpret_cast<t_jpatchercontroller *>(m_patcher->controller);
    }
    void TearDown() override
    {
        if (m_own) {
            object_free(m_patcher->controller);
            m_patcher->controller = nullptr;
        }
        EditsFixture::TearDown();
    }
    t_jpatchercontroller *c = nullptr;
    bool m_own = false;
};


} // namespace
