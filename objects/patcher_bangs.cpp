// loadbang, closebang, savebang and freebang: bang at an event of their
// patcher. Also the loadbang queue, which holds patchers made while loading
// is suspended or outside a file load until they may hear "loadbang".
#include "objects/objects.h"
#include "objects/objects_seams.h"

#include "kiv_preferences.h"

namespace
{
int16_t s_noloadbangdisable = 0;
} // namespace

void noloadbangdisable_set(int16_t value)
{
    s_noloadbangdisable = value;
}

int16_t noloadbangdisable_get(void)
{
    return s_noloadbangdisable;
}

namespace objects
{
namespace
{

struct t_patcherbang {
    t_object ob;
    void *outlet;
};

t_kivclass *s_loadbang_class;
t_kivclass *s_closebang_class;
t_kivclass *s_savebang_class;
t_kivclass *s_freebang_class;

void bang_out(t_patcherbang *x)
{
    outlet_bang(x->outlet);
}

// Command and Shift held while a patcher loads silence its loadbang boxes,
// unless the user (the preference) or a text file of messages ("setoption
// noloadbangdisable 1") turned that off.
void loadbang_loadbang(t_patcherbang *x)
{
    const long held = objects_modifiers();
    const char *keep = preferences_optionswitch("noloadbangdisable");
    if ((held & 256) && (held & 512) && !(keep && *keep) && !noloadbangdisable_get())
        return;
    bang_out(x);
}

template <t_kivclass **Class> void *patcherbang_new()
{
    auto *x = static_cast<t_patcherbang *>(object_alloc(*Class));
    if (x)
        x->outlet = bangout(x);
    return x;
}

template <const char *const *Text> void patcherbang_assist(t_patcherbang *, void *, long m, long a, char *s)
{
    if ((m == ASSIST_INLET || m == ASSIST_OUTLET) && a == 0)
        assist_printf(s, "%s", *Text);
}

const char *const k_loadbang_text = " Outputs bang When Patcher Window is Loaded";
const char *const k_closebang_text = " Sends bang When Patcher Window Is Closed";
const char *const k_savebang_text = " Sends bang When Patcher Is Saved";
const char *const k_freebang_text = " Sends bang When Patcher Is Freed";

template <t_kivclass **Class, const char *const *Text>
t_kivclass *make_class(const char *name, const char *trigger, bool public_trigger)
{
    t_kivclass *c =
        class_new(name, fn(patcherbang_new<Class>), nullptr, long(sizeof(t_patcherbang)), nullptr, 0);
    if (public_trigger)
        class_addmethod(c, fn(bang_out), trigger, 0);
    else if (trigger)
        class_addmethod(c, fn(bang_out), trigger, A_CANT, 0);
    class_addmethod(c, fn(bang_out), "bang", 0);
    class_addmethod(c, fn(bang_out), "dblclick", A_CANT, 0);
    class_addmethod(c, fn(patcherbang_assist<Text>), "assist", A_CANT, 0);
    *Class = register_box(c);
    return c;
}

// ---------------------------------------------------------------- the queue

// A stack kept in the patchers themselves through "setnextloadbang" and
// "getnextloadbang"; main thread only.
t_object *s_head;
bool s_dequeuing;

t_object *next_of(t_object *p)
{
    t_object *next = nullptr;
    object_method(p, gensym("getnextloadbang"), &next);
    return next;
}

void set_next(t_object *p, t_object *next)
{
    object_method(p, gensym("setnextloadbang"), next);
}

void send_loadbang(t_object *p, void *)
{
    object_method(p, gensym("loadbang"));
}

void dequeue_and_send(t_object *p, void *)
{
    loadbang_deleteobject(p);
    send_loadbang(p, nullptr);
}

} // namespace

void loadbang_initclass()
{
    t_kivclass *c = make_class<&s_loadbang_class, &k_loadbang_text>("loadbang", nullptr, false);
    class_addmethod(c, fn(loadbang_loadbang), "loadbang", 0);
}

void closebang_initclass()
{
    make_class<&s_closebang_class, &k_closebang_text>("closebang", "closebang", true);
}

void savebang_initclass()
{
    make_class<&s_savebang_class, &k_savebang_text>("savebang", "savebang", false);
}

void freebang_initclass()
{
    make_class<&s_freebang_class, &k_freebang_text>("freebang", "freebang", false);
}

} // namespace objects

using namespace objects;

void loadbang_queueobject(t_object *patcher)
{
    if (!patcher)
        return;
    set_next(patcher, s_head);
    s_head = patcher;
}

void loadbang_clearqueue(void)
{
    if (s_dequeuing)
        return;
    if (g_kiv_debug)
        post("loadbang_clearqueue");
    s_head = nullptr; // stale next pointers are overwritten when queued again
}

void loadbang_deleteobject(t_object *x)
{
    t_object *prev = nullptr;
    for (t_object *p = s_head; p; prev = p, p = next_of(p)) {
        if (p != x)
            continue;
        t_object *next = next_of(p);
        if (prev)
            set_next(prev, next);
        else
            s_head = next;
        return;
    }
}

void loadbang_patcher(t_object *patcher)
{
    if (!patcher)
        return;
    objects_parameter_loadbang(patcher);
    objects_walk_postorder(patcher, send_loadbang, nullptr);
}

long loadbang_dequeue(void)
{
    if (s_dequeuing)
        return 0;
    s_dequeuing = true;
    while (t_object *head = s_head) {
        eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_LOADBANG, nullptr, head);
        objects_parameter_loadbang(head);
        objects_walk_postorder(head, dequeue_and_send, nullptr);
        // A walk that did not reach the head (it left the tree) must still end the round.
        if (s_head == head)
            loadbang_deleteobject(head);
        eventcontext_end();
    }
    s_dequeuing = false;
    return 0;
}
