// The started program under a display, driven through the X server: the
// side drawer's Search tab shows the search page, which the program reads
// with the port of its search server. A stand-in for the script runtime's
// `node.script` (which this program does not have) answers the server's
// start with a port: two windows' drawers start the server once and their
// pages get the same port, and a new port the script reports reaches both
// pages at once.
#include "support/sidebar_search.h"
#include "support/started_program.h"

#include "kiv_jbox.h"
#include "kiv_obex.h"
#include "kiv_outlets.h"
#include "patcher/frame/sidebarsearch.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using kivtest::address_of;
using kivtest::Searching;
using kivtest::web_of;

// The script object as far as the program uses it: "running", "autostart"
// and "args", and "script start ..." answered on its left outlet with
// "port" and the port it listens on.
struct FakeScript {
    t_object ob;
    t_atom_long running, autostart;
    long argcount;
    t_atom args[4];
    void *out0, *out1;
};

long s_starts = 0;
t_atom_long s_port = 9123;
FakeScript *s_script = nullptr;

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void fake_script_message(FakeScript *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || atom_getsym(argv) != gensym("start"))
        return;
    s_starts++;
    x->running = 1;
    t_atom a;
    atom_setlong(&a, s_port);
    outlet_anything(x->out0, gensym("port"), 1, &a);
}

void *fake_script_new(t_symbol *, long, t_atom *);
t_kivclass *s_fakeclass = nullptr;

void *fake_script_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<FakeScript *>(object_alloc(s_fakeclass));
    x->running = x->autostart = 0;
    x->argcount = 0;
    x->out1 = outlet_new(x, nullptr);
    x->out0 = outlet_new(x, nullptr);
    s_script = x;
    return x;
}

void register_fake_script()
{
    if (s_fakeclass)
        return;
    t_kivclass *c = class_new("node.script", as_method(fake_script_new), nullptr, long(sizeof(FakeScript)),
                              nullptr, A_GIMME, 0);
    class_addmethod(c, as_method(fake_script_message), "script", A_GIMME, 0);
    class_addattr(c, attr_offset_new("running", gensym("long"), 0, nullptr, nullptr,
                                     long(offsetof(FakeScript, running))));
    class_addattr(c, attr_offset_new("autostart", gensym("long"), 0, nullptr, nullptr,
                                     long(offsetof(FakeScript, autostart))));
    class_addattr(c, attr_offset_array_new("args", gensym("atom"), 4, 0, nullptr, nullptr,
                                           long(offsetof(FakeScript, argcount)),
                                           long(offsetof(FakeScript, args))));
    class_register(gensym("box"), c);
    s_fakeclass = c;
}

TEST(SidebarSearchStory, TwoDrawersStartTheServerOnceAndTheirPagesShareItsPort)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under scripts/with-display.sh";
    register_fake_script();
    Searching a("kiv_sidebar_search_a");
    ASSERT_TRUE(a.ok()) << "the first window did not show";
    PatcherComponent *first = a.openSearch();
    ASSERT_TRUE(first) << "the Search tab shows the search page";
    EXPECT_EQ(s_starts, 1) << "the first page starts the server";
    ASSERT_TRUE(s_script);
    EXPECT_EQ(s_script->autostart, 1);
    ASSERT_EQ(s_script->argcount, 4);
    EXPECT_EQ(atom_getlong(s_script->args + 1), 8080) << "started with the port it had";
    EXPECT_EQ(atom_getsym(s_script->args + 2), gensym("--from-kiv"));
    t_object *web1 = web_of(first);
    ASSERT_TRUE(web1) << "the page is a web box";
    EXPECT_NE(address_of(web1).find("vlusearch.client.html#port=9123"), std::string::npos)
        << address_of(web1);
    EXPECT_EQ(object_attr_getlong(sidebarsearchserver_getinstance(), gensym("port")), 9123);
    t_object *webbox = nullptr;
    object_obex_lookup(web1, gensym("#B"), &webbox);
    ASSERT_TRUE(webbox);
    EXPECT_TRUE(kivtest::pump_until([&] { return !jbox_get_hidden(webbox); }, 15000))
        << "the page shows once it has loaded";
    kivtest::pump(500);
    // The page is the web helper's own window: the whole screen shows it.
    kivtest::save_screen(".first");

    Searching b("kiv_sidebar_search_b");
    ASSERT_TRUE(b.ok()) << "the second window did not show";
    PatcherComponent *second = b.openSearch();
    ASSERT_TRUE(second);
    t_object *web2 = web_of(second);
    ASSERT_TRUE(web2 && web2 != web1) << "a page of its own";
    EXPECT_EQ(s_starts, 1) << "a running server is left alone";
    EXPECT_EQ(address_of(web2), address_of(web1)) << "the same port";

    // The script moves to another port: both pages hear it at once.
    ASSERT_TRUE(s_script);
    t_atom p;
    atom_setlong(&p, 9200);
    outlet_anything(s_script->out0, gensym("port"), 1, &p);
    EXPECT_EQ(object_attr_getlong(sidebarsearchserver_getinstance(), gensym("port")), 9200);
    // The pages are read again on the next pass of the message loop.
    EXPECT_TRUE(kivtest::pump_until([&] {
        return address_of(web1).find("#port=9200") != std::string::npos &&
               address_of(web2).find("#port=9200") != std::string::npos;
    })) << address_of(web1)
        << " " << address_of(web2);
    kivtest::pump(300);
    kivtest::save_screenshot(*b.window, ".second");
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kivtest::StartedProgram);
    return RUN_ALL_TESTS();
}
