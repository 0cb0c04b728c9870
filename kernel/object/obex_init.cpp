// Object-system start-up: the kernel's own classes in a fixed order. Each
// step may rely on the classes of the steps before it, and objects allocated
// before the last step get no extension table.
#include "kiv_obex.h"

#include "kernel/data/coll_min.h"
#include "kernel/data/hashtab_internal.h"
#include "kernel/data/linklist_internal.h"
#include "kernel/data/yaml_class.h"
#include "kernel/object/object_internal.h"
#include "kernel/object/outlets.h"
#include "kernel/object/registry_internal.h"
#include "kiv_atomarray.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_depgraph.h"
#include "kiv_dictionary.h"
#include "kiv_dictobj.h"
#include "kiv_dispatch.h"
#include "kiv_globalsym.h"
#include "kiv_inherit.h"
#include "kiv_hashtab.h"
#include "kiv_linklist.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_quickmap.h"
#include "kiv_post.h"
#include "kiv_random.h"
#include "kiv_sched.h"
#include "kiv_registry.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include <atomic>
#include <ctime>

namespace
{

// 0 not begun, 1 under way, 2 complete.
std::atomic<long> s_state{0};

// Registers a class set up before the namespaces existed.
void register_early(const char *name, t_kivclass *c)
{
    if (c)
        class_register(objsyms().nobox, c);
    else
        error("obex_init: class %s was not set up", name);
}

} // namespace

long obex_bootstrap_state(void)
{
    return s_state.load(std::memory_order_acquire);
}

void obex_bootstrap_set(long state)
{
    s_state.store(state, std::memory_order_release);
}

t_kiv_err obex_init(void)
{
    long expected = 0;
    if (!s_state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return KIV_ERR_NONE;

    // 1. Random numbers: seeded from the clock, one number drawn.
    rand_setseed(static_cast<int32_t>(std::time(nullptr)));
    rerand();

    // 2. The shared message-list entries.
    g_mess_nonmethod.sym = gensym("nonmethod");
    g_mess_nonmethod.fun = kiv_fn<method>(method_false);
    g_mess_free.sym = gensym("free");
    g_mess_free.fun = kiv_fn<method>(object_free);
    g_mess_attr_getdump.sym = gensym("g_mess_attr_getdump");
    g_mess_attr_getdump.fun = kiv_fn<method>(object_attr_getdump);
    g_mess_attr_getdump.type[0] = A_GIMME;
    g_mess_attr_setvalueof.sym = gensym("g_mess_attr_setvalueof");
    g_mess_attr_setvalueof.fun = kiv_fn<method>(object_attr_setvalueof);
    g_mess_attr_setvalueof.type[0] = A_GIMME;

    // 3. The kernel's named symbols.
    for (const char *name : {"default", "defaultname", "object_clone", "methods", "stdargs", "all", "time",
                             "#S", "stylenames", "parentstyle", "##fresh_#B##"})
        gensym(name);
    objsyms();

    // 4. Lists and hash tables.
    linklist_initclass();
    hashtab_initclass();

    // 5. The class namespaces.
    if (class_namespaces_init() != 0) {
        error("couldn't make class namespace");
        return KIV_ERR_GENERIC;
    }

    // 6. The container classes, made before there was anywhere to register them.
    register_early("linklist", linklist_class());
    register_early("hashtab", hashtab_class());
    register_early("hashtab_entry", hashtab_entry_class());

    // 7. and 8. The registry mutex and namespace table, the pointer map and
    // the free map.
    if (reg_object_init() != 0)
        return KIV_ERR_GENERIC; // reg_object_init has posted why

    // 9. The kernel classes, in this order.
    method_object_initclass();
    obex_container_initclass();
    dll_initclass();
    atomarray_init();
    attr_init();
    scheduler_init();
    reg_object_initclasses();
    outlet_cache_init();
    object_reference_initclass();
    string_initclass();
    dictionary_initclass();
    yaml_initclass();
    coll_initclass();
    dictobj_initclass();
    // [the test classes "obex_tester" and "obex_tester_subclass", the
    //  file-object class "obfile", the quick map, the symobject class and the
    //  dependency multigraph go here, in that order, as each one exists.]
    obex_tester_initclass();
    quickmap_initclass();
    symobject_initclass();
    multigraph_init();

    // 10. Complete: objects allocated from now on get their extension table.
    obex_bootstrap_set(2);
    return KIV_ERR_NONE;
}
