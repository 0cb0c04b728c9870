// The search drawer's parts without a display: without a script runtime the
// program's own server starts once and reports the port it listens on, its
// handler takes only a "port"
// message with a number, the page's "openvekref" kinds map to their class
// namespaces, and the panel leaves the editing commands to the page.
#include "support/frame_fixtures.h"

#include "kiv_jbox.h"
#include "patcher/frame/sidebarsearch.h"

#include <gtest/gtest.h>

namespace
{

TEST(SidebarSearch, WithoutTheScriptRuntimeTheProgramsOwnServerReportsItsPort)
{
    t_object *server = sidebarsearchserver_getinstance();
    ASSERT_TRUE(server);
    EXPECT_EQ(sidebarsearchserver_getinstance(), server) << "one server for the program";
    sidebarsearchserver_start();
    const t_atom_long port = object_attr_getlong(server, gensym("port"));
    EXPECT_NE(port, 8080) << "the program's server reported no port";
    EXPECT_GT(port, 0);
    sidebarsearchserver_start();
    EXPECT_EQ(object_attr_getlong(server, gensym("port")), port) << "a running server is left alone";

    // The server's handler, as the script's left outlet reaches it.
    t_object *handler =
        static_cast<t_object *>(object_new_typed(gensym("box"), gensym("searchserverhandler"), 0, nullptr));
    ASSERT_TRUE(handler);
    object_method(handler, gensym("setowner"), server);
    struct Case {
        const char *message;
        t_atom_long value;
        bool number;
        t_atom_long port;
    } cases[] = {
        {"port", 9001, true, 9001},
        {"status", 5, true, 9001}, // anything else is ignored
        {"port", 0, false, 9001},  // a port that is no number
        {"port", 8080, true, 8080},
    };
    for (const Case &c : cases) {
        t_atom a;
        if (c.number)
            atom_setlong(&a, c.value);
        else
            atom_setsym(&a, gensym("soon"));
        object_method_typed(handler, gensym(c.message), 1, &a, nullptr);
        EXPECT_EQ(object_attr_getlong(server, gensym("port")), c.port) << c.message << " " << c.value;
    }
    object_free(handler);
}

TEST(SidebarSearch, TheVekReferenceKindsNameTheirNamespaces)
{
    EXPECT_EQ(sidebarsearch::vekNamespace(gensym("vekobject_dsp")), gensym("dsp.vek"));
    EXPECT_EQ(sidebarsearch::vekNamespace(gensym("vekobject_vzt")), gensym("vzt.vek"));
    EXPECT_EQ(sidebarsearch::vekNamespace(gensym("box")), gensym("box")) << "any other kind as it is";
}

TEST(SidebarSearch, ThePanelLeavesTheEditingCommandsToThePage)
{
    t_object *view = sidebarsearch_create_and_make_view(nullptr);
    ASSERT_TRUE(view);
    t_object *panel = object_attr_getobj(view, gensym("owner"));
    ASSERT_TRUE(panel);
    for (const char *c : {"selectall", "cut", "copy", "paste", "clr", "undo", "redo"}) {
        long decided = 0;
        object_method(panel, gensym("updatecommand"), gensym(c), &decided);
        EXPECT_EQ(decided, 0) << c;
    }
    long decided = 0;
    object_method(panel, gensym("updatecommand"), gensym("save"), &decided);
    EXPECT_EQ(decided, 1) << "every other command is decided: off";
    object_method(panel, gensym("close"));
}

} // namespace

int main(int argc, char **argv)
{
    return kivtest::frame_test_main(argc, argv);
}
