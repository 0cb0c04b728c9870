// User gestures: the span of one continuous user action (a press on a box,
// its drag and its release). Code that runs many times inside it, such as
// an object changing a value while the mouse drags, subscribes to be called
// once when it ends. Gestures belong to the thread that opened them; the
// user-interface thread is the only one that does.
#include "kiv_jpatcher_api.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"

namespace
{
// Per thread, so that another thread never joins the interface's gesture.
thread_local t_usergesture *t_current = nullptr;

t_atom_long call_subscriber(void *entry, void *)
{
    auto *e = static_cast<t_usergesture_subscriber *>(entry);
    if (e->fn)
        e->fn(e->arg);
    return 0;
}
} // namespace

extern "C" {

t_usergesture *usergesture_begin(t_atom_ulong id)
{
    auto *g = static_cast<t_usergesture *>(sysmem_newptrclear(sizeof(t_usergesture)));
    if (g)
        g->id = id;
    t_current = g;
    return g;
}

void usergesture_end(void)
{
    t_usergesture *g = t_current;
    if (!g)
        return;
    // A subscriber may look at the gesture or begin another: this one is
    // no longer current while they run.
    t_current = nullptr;
    if (t_linklist *subs = g->subscribers) {
        linklist_funall(subs, call_subscriber, nullptr);
        object_free(subs);
    }
    sysmem_freeptr(g);
}

t_usergesture *usergesture_get(void)
{
    return t_current;
}

void usergesture_set(t_usergesture *gesture)
{
    t_current = gesture;
}

long usergesture_isopen(t_atom_ulong id)
{
    return t_current && t_current->id == id ? 1 : 0;
}

t_atom_long usergesture_subscribercompare(void *entry, void *key)
{
    const auto *a = static_cast<const t_usergesture_subscriber *>(entry);
    const auto *b = static_cast<const t_usergesture_subscriber *>(key);
    return a && b && a->fn == b->fn && a->arg == b->arg ? 1 : 0;
}

long usergesture_add_subscriber_unique(t_usergesture *gesture, const t_usergesture_subscriber *entry)
{
    if (!gesture || !entry)
        return 0;
    if (!gesture->subscribers) {
        t_linklist *l = linklist_new();
        if (!l)
            return 0;
        linklist_flags(l, CONTAINER_FLAG_MEMORY);
        gesture->subscribers = l;
    }
    void *found = nullptr;
    if (linklist_findfirst(gesture->subscribers, &found, usergesture_subscribercompare,
                           const_cast<t_usergesture_subscriber *>(entry)) >= 0)
        return 0;
    auto *copy = static_cast<t_usergesture_subscriber *>(sysmem_newptr(sizeof(t_usergesture_subscriber)));
    if (!copy)
        return 0;
    *copy = *entry;
    if (linklist_append(gesture->subscribers, copy) < 0) {
        sysmem_freeptr(copy);
        return 0;
    }
    return 1;
}

long usergesture_add_tarn_undo_subscriber(void (*fn)(void *arg), void *arg)
{
    const t_usergesture_subscriber e = {fn, arg};
    return usergesture_add_subscriber_unique(t_current, &e);
}

} // extern "C"
