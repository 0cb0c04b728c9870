// Watchpoints on real cords: the debugger's probe object is made when the
// cord is plugged, updated in place, and taken out of the debugger when the
// cord is deleted while it is shown.
#include "tests/model/edits_fixture.h"

#include "model/periphery/jpatchline_probes.h"

namespace
{
using namespace editstest;

struct Probe {
    t_object ob;
    t_atom_long id;
    t_atom_long flags;
};

int s_made = 0, s_removed = 0;

t_kivclass *probe_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kvtestprobe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addattr(k, attr_offset_new("id", gensym("long"), 0, nullptr, nullptr, offsetof(Probe, id)));
        class_addattr(k, attr_offset_new("flags", gensym("long"), 0, nullptr, nullptr, offsetof(Probe, flags)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

const t_probe_services k_debugger = {
    .wiretap_new = [](t_outlet *, t_object *, t_object *, void *, t_object *, t_object *, t_atom_long,
                      t_atom_long flags) -> t_object * {
        auto *w = static_cast<Probe *>(object_alloc(probe_class()));
        w->id = 40 + ++s_made; // the debugger assigns its own id
        w->flags = flags;
        return &w->ob;
    },
    .wiretap_remove = [](t_object *) { s_removed++; },
};

class Watchpoints : public EditsFixture
{
};

TEST_F(Watchpoints, AProbeIsMadeOnAPluggedCordAndGoesWithIt)
{
    probe_services_set(&k_debugger);
    paste(patcherjson({boxjson("A"), boxjson("B", 10, 100)}, {linejson("A", 0, "B", 0)}));
    auto *cord = reinterpret_cast<t_jpatchline *>(jpatcher_get_firstline(p()));
    ASSERT_NE(cord, nullptr);
    s_made = s_removed = 0;
    jpatchline_addwiretap(cord, 7, 1);
    ASSERT_NE(cord->wiretap, nullptr);
    EXPECT_EQ(s_made, 1);
    EXPECT_EQ(cord->watchpoint_id, 41);
    // Updating keeps the one probe and sets its flags.
    jpatchline_addwiretap(cord, 41, 3);
    EXPECT_EQ(s_made, 1);
    EXPECT_EQ(reinterpret_cast<Probe *>(cord->wiretap)->flags, 3);
    jpatchline_disablewiretap(cord);
    EXPECT_EQ(cord->watchpoint_flags, 0);
    // Deleting the cord while its probe is shown takes the probe out of the debugger.
    object_free(cord);
    EXPECT_EQ(s_removed, 1);
    probe_services_set(nullptr);
}

} // namespace
