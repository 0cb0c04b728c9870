// The hub of a hub holder as far as registration needs it: it owns the
// holder's name tables and answers the hub messages that parameters send
// with what a hub that has gathered nothing and keeps no saved values
// answers. The gathering, indexing, saving and automation hub replaces it.

#include "params/param_object.h"

namespace
{
struct t_param_hub {
    t_object ob;
    t_object *patcher;
};

t_kivclass *s_class = nullptr;

template <typename F> method fn(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void *hub_new(t_object *patcher)
{
    if (!patcher || !s_class)
        return nullptr;
    auto *x = static_cast<t_param_hub *>(object_alloc(s_class));
    if (x)
        x->patcher = patcher;
    return x;
}

void hub_free(t_param_hub *x)
{
    params::tables_free(x->patcher);
}

// No saved values for any box path: registration proceeds on its own names.
void *hub_nothing(t_param_hub *, ...)
{
    return nullptr;
}

} // namespace

namespace params
{
void hub_init()
{
    t_kivclass *c =
        class_new("param_hub", fn(hub_new), fn(hub_free), long(sizeof(t_param_hub)), nullptr, A_CANT, 0);
    for (const char *m : {"getscheduler", "getcachedvalsforboxpath", "has_gathered", "substitute_curdata",
                          "update_values_for_param", "isrestoring", "getdevicestate", "wantsfocus"})
        class_addmethod(c, fn(hub_nothing), m, A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}
} // namespace params
