// Remote-object proxies against this process's own server on its local
// socket: the main thread waits for each response while it serves the very
// request, as it does when a peer calls back. Created, called, read, set,
// freed and detached proxies; the path sync adding a folder a peer asks for.
#include "app/kivremote.h"
#include "app/kivremoteclient.h"
#include "app/kivserver.h"
#include "kiv.h"
#include "kiv_atomarray.h"
#include "kiv_attributes.h"
#include "kiv_locate.h"

#include <juce_core/juce_core.h>

#include "support/socket_turn.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace
{

// Lets functions of differing signatures be passed as `method`; the argument types named at
// class_new and class_addmethod must then match them, as the compiler no longer checks.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct t_target {
    t_object ob;
    t_atom_long level;
};
t_kivclass *s_target = nullptr;
// Counts living targets. The server runs in this same process, so a test sees directly whether a
// remote call created or freed the peer object.
int s_alive = 0;

void *target_new(void)
{
    ++s_alive;
    return object_alloc(s_target);
}
void target_free(t_target *)
{
    --s_alive;
}
// Answers through `rv`, as A_GIMMEBACK methods do, while the return value is only the error code.
// Without arguments it answers 0 and leaves argv unread.
t_atom_long target_twice(t_target *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    atom_setlong(rv, argc ? 2 * atom_getlong(argv) : 0);
    return 0;
}

const char *k_url = "kft64_8110_LS";

class RemoteClient : public ::testing::Test
{
  protected:
    // Runs once before the tests of this fixture, as the classes outlive each test's server. The
    // target gets its method and attribute before it is registered, and is opened to peers last.
    static void SetUpTestSuite()
    {
        remotekivpathsync_initclass();
        s_target =
            class_new("kvremoteclienttarget", M(target_new), M(target_free), sizeof(t_target), nullptr, 0);
        class_addmethod(s_target, M(target_twice), "twice", A_GIMMEBACK, 0);
        // With no getter or setter given, the attribute is read and written straight at the offset
        // of `level`.
        class_addattr(s_target, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                                static_cast<long>(offsetof(t_target, level))));
        class_register(gensym("nobox"), s_target);
        kivserver_openclass(s_target);
    }
    void SetUp() override
    {
        // Taken before the server starts and given up in TearDown only after it has stopped, so
        // the server never runs without it.
        turn = std::make_unique<kivtest::SocketTurn>();
        kivserver_startinstance(0, nullptr);
        for (int i = 0; i < 5; ++i)
            sched_dequeue();
    }
    void TearDown() override
    {
        kivserver_stopinstance();
        turn.reset();
    }
    std::unique_ptr<kivtest::SocketTurn> turn;
};

TEST_F(RemoteClient, ProxiesMakeCallSetReadAndFreePeerObjects)
{
    // Later counts are relative to this one, because the test ends with one target still alive,
    // the one its detached proxy left behind.
    const int before = s_alive;
    t_object *p = remote_object_new_typed(k_url, gensym("nobox"), gensym("kvremoteclienttarget"), 0, nullptr,
                                          0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_GT(remoteobject_getid(p), 0);
    EXPECT_EQ(s_alive, before + 1);

    t_atom a;
    atom_setlong(&a, 21);
    t_atom rv;
    EXPECT_EQ(remote_object_method_typed(p, gensym("twice"), 1, &a, &rv, 0, nullptr), 0);
    EXPECT_EQ(atom_getlong(&rv), 42);
    atom_setlong(&a, 5);
    EXPECT_EQ(remote_object_attr_setvalueof(p, gensym("level"), 1, &a, 0, nullptr), 0);
    long ac = 0;
    // Null and zero on entry ask for the values to be allocated; the test then frees them.
    t_atom *av = nullptr;
    EXPECT_EQ(remote_object_attr_getvalueof(p, gensym("level"), &ac, &av, 0, nullptr), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 5);
    sysmem_freeptr(av);
    // The proxy is still attached here, so the -1 comes from the unknown method name and not from
    // a lost connection.
    EXPECT_EQ(remote_object_method_typed(p, gensym("nosuchmethod"), 0, nullptr, &rv, 0, nullptr), -1);

    object_free(p);
    EXPECT_EQ(s_alive, before) << "freeing the proxy frees the peer object";

    t_object *kept = remote_object_new_typed(k_url, gensym("nobox"), gensym("kvremoteclienttarget"), 0,
                                             nullptr, 0, nullptr);
    ASSERT_NE(kept, nullptr);
    object_method(kept, gensym("detach"));
    EXPECT_EQ(remote_object_method_typed(kept, gensym("twice"), 1, &a, &rv, 0, nullptr), -1)
        << "a detached proxy holds nothing";
    object_free(kept);
    EXPECT_EQ(s_alive, before + 1) << "a detached proxy leaves the peer object alone";

    // Three ways to fail, each giving null and no half-made proxy: an unknown class, a name bound
    // to nothing, and an address where nobody listens.
    EXPECT_EQ(remote_object_new_typed(k_url, gensym("nobox"), gensym("nosuchclass"), 0, nullptr, 0, nullptr),
              nullptr);
    EXPECT_EQ(remote_object_get(k_url, gensym("nothing bound here"), 0, nullptr), nullptr);
    EXPECT_EQ(remote_object_get("kivtest_nobody_listens", gensym("x"), 0, nullptr), nullptr);
}

TEST_F(RemoteClient, PathSyncAddsWhatThePeerAsks)
{
    auto *sync = static_cast<t_object *>(object_new(gensym("nobox"), gensym("remotekivpathsync")));
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(gensym("##remotekivpathsync_instance##")->thing, sync);
    // The name under which a peer finds this object: looked up through the server below, it yields
    // a proxy for `sync` itself.
    t_symbol *local = object_attr_getsym(sync, gensym("localobjid"));
    ASSERT_NE(local, nullptr);

    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("kivpathsync_" + juce::String(juce::Time::currentTimeMillis()));
    ASSERT_TRUE(folder.createDirectory());
    t_object *peer = remote_object_get(k_url, local, 0, nullptr);
    ASSERT_NE(peer, nullptr);
    t_atom args[2];
    atom_setsym(args, gensym(folder.getFullPathName().toRawUTF8()));
    atom_setlong(args + 1, 0);
    EXPECT_EQ(remote_object_method_typed(peer, gensym("addpath"), 2, args, nullptr, 0, nullptr), 0);

    t_atom rv;
    // Set beforehand so that a call that leaves `rv` untouched fails the A_OBJ check below,
    // instead of having a random value taken for a list.
    rv.type = A_NOTHING;
    ASSERT_EQ(object_method_typed(sync, gensym("getallpaths"), 0, nullptr, &rv), 0);
    bool found = false;
    if (atom_gettype(&rv) == A_OBJ) {
        auto *list = static_cast<t_atomarray *>(atom_getobj(&rv));
        long n = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(list, &n, &av);
        // The list is walked in pairs, with the path first in each; a last atom without a partner
        // is passed over, so 5 atoms give the indexes 0 and 2. Only the folder's own name is
        // compared, as the full path may be spelled differently.
        for (long i = 0; i + 1 < n; i += 2)
            found = found || std::string(atom_getsym(av + i)->name).find(folder.getFileName().toRawUTF8()) !=
                                 std::string::npos;
        object_free(list);
    }
    EXPECT_TRUE(found) << "the folder the peer added is in the search list";
    EXPECT_EQ(remote_object_method_typed(peer, gensym("removepath"), 1, args, nullptr, 0, nullptr), 0);
    // Detached first, so that freeing the proxy leaves `sync` alone: it lives in this process and
    // is freed by its own call just after.
    object_method(peer, gensym("detach"));
    object_free(peer);
    object_free(sync);
    // Freeing the object must also clear its global name, or later lookups would find a dangling
    // pointer.
    EXPECT_EQ(gensym("##remotekivpathsync_instance##")->thing, nullptr);
    folder.deleteRecursively();
}

} // namespace
