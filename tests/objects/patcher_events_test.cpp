// The boxes that answer events of their patcher or of the program: the bang
// objects, the loadbang queue, key and keyup, and the opened listeners.
#include "kiv_keydispatch.h"
#include "objects/objects_seams.h"
#include "tests/objects/objects_test_support.h"

using objtest::Box;
using objtest::Lines;

namespace
{

TEST(PatcherBangs, TriggersAndRetrigger)
{
    for (const char *cls : {"closebang", "savebang", "freebang", "loadbang"}) {
        Box b(cls);
        ASSERT_TRUE(b) << cls;
        object_method(b.get(), gensym(cls));
        object_method(b.get(), gensym("dblclick"));
        b.send(0, "bang");
        EXPECT_EQ(b.take(), (Lines{"0: bang", "0: bang", "0: bang"})) << cls;
    }
    // Only closebang takes its trigger through a patch cord.
    Box close("closebang"), save("savebang");
    close.send(0, "closebang");
    save.send(0, "savebang");
    EXPECT_EQ(close.take(), (Lines{"0: bang"}));
    EXPECT_TRUE(save.take().empty());
    EXPECT_EQ(save.assist(objects::ASSIST_OUTLET, 0), " Sends bang When Patcher Is Saved");
}

long s_held;
long held()
{
    return s_held;
}

TEST(PatcherBangs, CommandAndShiftSilenceLoadbang)
{
    static const t_objects_input_services input = {held};
    objects_input_services_set(&input);
    Box b("loadbang");
    s_held = 256 | 512;
    object_method(b.get(), gensym("loadbang"));
    EXPECT_TRUE(b.take().empty());
    b.send(0, "bang"); // a bang always goes through
    s_held = 512;
    object_method(b.get(), gensym("loadbang"));
    EXPECT_EQ(b.take(), (Lines{"0: bang", "0: bang"}));
    s_held = 0;
    objects_input_services_set(nullptr);
}

// A stand-in patcher that keeps its queue link and logs its loadbangs.
struct t_fakepatcher {
    t_object ob;
    t_object *next;
    int id;
    std::vector<int> *heard;
};

void fake_getnext(t_fakepatcher *x, t_object **out)
{
    *out = x->next;
}
void fake_setnext(t_fakepatcher *x, t_object *next)
{
    x->next = next;
}
void fake_loadbang(t_fakepatcher *x)
{
    x->heard->push_back(x->id);
}

t_kivclass *fake_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("objtest_patcher", nullptr, nullptr, long(sizeof(t_fakepatcher)), nullptr, 0);
        class_addmethod(k, as_method(fake_getnext), "getnextloadbang", A_CANT, 0);
        class_addmethod(k, as_method(fake_setnext), "setnextloadbang", A_CANT, 0);
        class_addmethod(k, as_method(fake_loadbang), "loadbang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(LoadbangQueue, DequeuesNewestFirstAndForgetsDeletedPatchers)
{
    internals_initclass();
    std::vector<int> heard;
    t_object *p[3];
    for (int i = 0; i < 3; ++i) {
        auto *x = static_cast<t_fakepatcher *>(object_alloc(fake_class()));
        x->id = i + 1;
        x->heard = &heard;
        p[i] = &x->ob;
        loadbang_queueobject(p[i]);
    }
    loadbang_deleteobject(p[1]); // freed while queued
    loadbang_dequeue();
    EXPECT_EQ(heard, (std::vector<int>{3, 1}));
    heard.clear();
    loadbang_dequeue(); // the queue is empty now
    loadbang_queueobject(p[0]);
    loadbang_clearqueue();
    loadbang_dequeue();
    EXPECT_TRUE(heard.empty());
    loadbang_patcher(p[2]); // without subpatchers: the patcher itself
    EXPECT_EQ(heard, (std::vector<int>{3}));
    for (t_object *o : p)
        object_free(o);
}

TEST(KeyObjects, EveryInstanceReportsAndFreeingOneLeavesTheOther)
{
    auto a = std::make_unique<Box>("key");
    Box b("key"), up("keyup");
    ASSERT_TRUE(*a && b && up);
    EXPECT_EQ(inlet_count(b.get()), 0);
    EXPECT_EQ(kiv_unicodekeydown('a', 38, 2 | 8, 65), 1); // shift and option
    const Lines press{"3: int 65", "2: int 2560", "1: int 38", "0: int 97"};
    EXPECT_EQ(a->take(), press);
    EXPECT_EQ(b.take(), press);
    EXPECT_TRUE(up.take().empty());
    a.reset();
    kiv_unicodekeyup(0, -1, 0, 7);       // no code, no character
    kiv_unicodekeydown('x', 1, 0x200, 2); // auto-repeated: not for the key objects
    EXPECT_EQ(up.take(), (Lines{"3: int 7", "2: int 0"}));
    EXPECT_TRUE(b.take().empty());
    EXPECT_EQ(b.assist(objects::ASSIST_OUTLET, 2), "Modifier Keys of Key Pressed");
}

TEST(Opened, ListenersFilterByTypeAndReportTheNewestFile)
{
    internals_initclass();
    // No listener yet: opening a file makes the hidden one for every type.
    const t_atom_long text_type = 0x54455854, json_type = 0x4a534f4e; // "TEXT", "JSON"
    EXPECT_EQ(opened_load("first.txt", 0, text_type), 1);
    auto *text = static_cast<t_object *>(opened_new(gensym("TEXT"), gensym("")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(opened_load("a.kivpat", 0, json_type), 1); // the hidden listener takes every type
    std::vector<std::string> log;
    auto *l = static_cast<objtest::t_listener *>(object_alloc(objtest::listener_class()));
    l->index = 0;
    l->log = &log;
    for (t_atom_long i = 0; i < outlet_count(text); ++i)
        outlet_add(outlet_nth(text, i), l);
    object_method(text, gensym("bang"));
    EXPECT_EQ(log, (Lines{"0: symbol JSON", "0: symbol a.kivpat", "0: symbol "}));
    object_free(text);
    object_free(l);
}

} // namespace
