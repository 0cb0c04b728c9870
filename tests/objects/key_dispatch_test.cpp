// Key presses and releases from the canvases: what listeners of the global
// event notifier hear, what the key and keyup objects send, and which key
// commands may run in a class namespace.
#include "kiv_keydispatch.h"
#include "tests/objects/objects_test_support.h"

#include <array>

using objtest::Box;
using objtest::Lines;

namespace
{

struct t_heard {
    t_object ob;
};
std::vector<std::string> s_heard;

void heard_notify(t_heard *, t_symbol *, t_symbol *msg, void *, void *data)
{
    const long *v = static_cast<const long *>(data);
    s_heard.push_back(std::string(msg->name) + " " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
                      std::to_string(v[2]) + " " + std::to_string(v[3]));
}

// A listener on the event notifier, as a patcher's event watcher is.
class KeyDispatch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        internals_initclass();
        ASSERT_EQ(global_eventnotifier_init(), 1);
        static t_kivclass *c = [] {
            t_kivclass *k = class_new("keytest_listener", nullptr, nullptr, long(sizeof(t_heard)), nullptr, 0);
            class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(heard_notify)), "notify", A_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        listener = static_cast<t_object *>(object_alloc(c));
        notifier = gensym("##eventnotifier##")->thing;
        object_attach_byptr_register(listener, notifier, gensym("nobox"));
        s_heard.clear();
    }
    void TearDown() override
    {
        object_detach_byptr(listener, notifier);
        object_free(listener);
    }
    t_object *listener = nullptr;
    t_object *notifier = nullptr;
};

TEST_F(KeyDispatch, ListenersHearEveryKeyAndTheAnswerSaysWhetherAKeyObjectTookIt)
{
    // No key object in any patcher: heard, but nobody took it.
    EXPECT_EQ(kiv_unicodekeydown('a', 38, 0, 65), 0);
    EXPECT_EQ(kiv_unicodekeyup('a', 38, 0, 65), 0);
    EXPECT_EQ(s_heard, (Lines{"key 97 38 0 65", "keyup 97 38 0 65"}));
    s_heard.clear();
    Box key("key"), up("keyup");
    ASSERT_TRUE(key && up);
    // Auto-repeat (0x200): listeners hear it, the key objects send nothing.
    EXPECT_EQ(kiv_unicodekeydown('a', 38, 0x200, 65), 1);
    // Flag bit 0: only the listeners.
    EXPECT_EQ(kiv_unicodekeydown_flags('b', 56, 0, 66, 1), 1);
    EXPECT_TRUE(key.take().empty());
    EXPECT_EQ(s_heard, (Lines{"key 97 38 512 65", "key 98 56 0 66"}));
    // Without a key code (-1) the key-code outlet stays silent; without a
    // character the key outlet does.
    EXPECT_EQ(kiv_unicodekeydown('c', -1, 0, 67), 1);
    EXPECT_EQ(key.take(), (Lines{"3: int 67", "2: int 0", "0: int 99"}));
    EXPECT_EQ(kiv_unicodekeyup(0, 12, 0, 7), 1);
    EXPECT_EQ(up.take(), (Lines{"3: int 7", "2: int 0", "1: int 12"}));
    EXPECT_TRUE(key.take().empty()) << "a release reaches only the keyup objects";
}

TEST_F(KeyDispatch, ModifiersLeaveInTheClassicFlagValues)
{
    Box key("key");
    ASSERT_TRUE(key);
    const std::array<std::pair<long, long>, 7> cases{{
        {1, 0x100},                            // command (Ctrl)
        {2, 0x200},                            // shift
        {0x100, 0x400},                        // caps lock
        {8, 0x800},                            // option (Alt)
        {4, 0x1000},                           // control (Super)
        {1 | 2 | 4 | 8 | 0x100, 0x1F00},       // all of them
        {16 | 32 | 64 | 128, 0},               // mouse buttons and the rest are dropped
    }};
    for (const auto &[in, out] : cases) {
        kiv_unicodekeydown('k', 40, in, 75);
        const Lines got = key.take();
        ASSERT_EQ(got.size(), 4u) << in;
        EXPECT_EQ(got[1], "2: int " + std::to_string(out)) << in;
    }
}

// A command record as "definecommand" builds it: argument count, 0, the
// action, its arguments.
t_object *record(const char *action, const char *arg = nullptr)
{
    t_atom av[4];
    atom_setlong(av, arg ? 1 : 0);
    atom_setlong(av + 1, 0);
    atom_setsym(av + 2, gensym(action));
    if (arg)
        atom_setsym(av + 3, gensym(arg));
    return reinterpret_cast<t_object *>(atomarray_new(arg ? 4 : 3, av));
}

TEST(KeyCommands, RunInAContextWhenTheActionOrTheNamespaceAllowsIt)
{
    internals_initclass();
    struct Case {
        const char *action, *arg, *context;
        long enabled;
    };
    const Case cases[] = {
        {"keycommandmenu", nullptr, "dsp.vek", 1},
        {"zoomkey", nullptr, "vzt.vek", 1},
        {"newobject", nullptr, "box", 1},
        {"newobject", nullptr, "dsp.vek", 0},
        {"insertobj", "key", "box", 1},
        {"insertobj", "key", "nobox", 0},          // no class "key" there
        {"insertobj", "closebang", "dsp.vek", 0}, // nothing of that name in the namespace
        {"insertobj", nullptr, "dsp.vek", 0},
    };
    for (const Case &c : cases) {
        t_object *r = record(c.action, c.arg);
        EXPECT_EQ(interface_keycommand_enabled(r, gensym(c.context)), c.enabled)
            << c.action << " " << (c.arg ? c.arg : "") << " in " << c.context;
        object_free(r);
    }
    EXPECT_EQ(interface_keycommand_enabled(nullptr, gensym("box")), 0);
}

} // namespace
