// thispatcher: passes every message it receives to the patcher that holds
// it, on the main thread. While the patcher handles one, its replies find
// the asking object's outlets through thispatcher_getoutlet1/2.
#include "objects/objects.h"

namespace objects
{
namespace
{

// Forwards messages to the enclosing patcher and lets the patcher's code find the outlets for its
// replies. thispatcher_anything queues each message with one of two defer calls; pass later runs
// it with s_current pointing at the sender, which is what the two getoutlet functions read. The
// symbol #Q is bound to the newest object from its creation until an end message or its release,
// and the save format addresses its messages through that binding. Tab switching and saving talk
// to the patcher directly, without pass.
struct t_thispatcher {
    t_object ob;
    t_object *patcher;
    void *out1; // replies to window queries
    void *out2; // the patcher's path name
    long savewindow;
};

t_kivclass *s_thispatcher_class;
// Set only while pass is running, and separate for each thread, so code on another thread sees
// null here.
thread_local t_thispatcher *s_current = nullptr;

t_symbol *sQ()
{
    return gensym("#Q");
}

void *thispatcher_new()
{
    auto *x = static_cast<t_thispatcher *>(object_alloc(s_thispatcher_class));
    if (!x)
        return nullptr;
    // Reads the patcher bound to #P at this moment, so that binding must be in place before the
    // object is made.
    x->patcher = gensym("#P")->thing;
    // out2 is made first because each new outlet goes to the left of the earlier ones; out1 ends
    // up leftmost.
    x->out2 = outlet_new(x, nullptr);
    x->out1 = outlet_new(x, nullptr);
    x->savewindow = 0;
    // Messages addressed to #Q now reach this object, replacing any earlier binding.
    sQ()->thing = &x->ob;
    return x;
}

void thispatcher_free(t_thispatcher *x)
{
    // Both shared pointers are cleared only if they name this object; a newer object may already
    // own #Q, and its binding must survive.
    if (sQ()->thing == &x->ob)
        sQ()->thing = nullptr;
    if (s_current == x)
        s_current = nullptr;
}

// On the main thread: this object answers for the patcher while it handles
// the message; nested passes restore the one before.
void pass(t_thispatcher *x, t_symbol *s, short argc, t_atom *argv)
{
    // Checked here and not when the message was queued, because the patcher may have gone away in
    // the meantime.
    if (!x->patcher || object_isnogood(x->patcher))
        return;
    t_thispatcher *previous = s_current;
    s_current = x;
    // The patcher receives bgcolor under the name locked_bgcolor; other selectors pass unchanged.
    t_symbol *sel = s == gensym("bgcolor") ? gensym("locked_bgcolor") : s;
    typedmess(x->patcher, sel, argc, argv);
    s_current = previous;
}

void thispatcher_anything(t_thispatcher *x, t_symbol *s, long argc, t_atom *argv)
{
    if (!s)
        return;
    // These messages take the low-priority queue. A window message does so only when #Q no longer
    // names this object; between creation and end it goes by defer_medium with the rest.
    const bool low = s == gensym("wclose") || s == gensym("replace") || s == gensym("patcher") ||
                     (s == gensym("window") && sQ()->thing != &x->ob);
    if (low)
        defer_low(x, fn(pass), s, short(argc), argv);
    else
        defer_medium(x, fn(pass), s, short(argc), argv);
}

void thispatcher_end(t_thispatcher *)
{
    // Ends the loading phase: later window messages from this object are deferred low.
    sQ()->thing = nullptr;
}

void thispatcher_savewindow(t_thispatcher *x, t_atom_long n)
{
    x->savewindow = n != 0;
}

// Finds the patcher that holds the tabs, asks it for a tab by index or by name, and shows that
// tab's first view. Other argument types do nothing.
void thispatcher_setactivetab(t_thispatcher *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || !argv || !x->patcher)
        return;
    t_object *container = x->patcher;
    t_object *parent = nullptr;
    object_method(x->patcher, gensym("getparent"), &parent);
    // A showontab value of 2 climbs the parent chain to the topmost patcher; otherwise the direct
    // parent is used, or the patcher itself if it has none.
    if (object_attr_getlong(x->patcher, gensym("showontab")) == 2) {
        for (t_object *up = parent; up;) {
            container = up;
            t_object *next = nullptr;
            object_method(up, gensym("getparent"), &next);
            up = next;
        }
    } else if (parent) {
        container = parent;
    }
    t_object *tab = nullptr;
    if (argv[0].type == A_LONG)
        tab = static_cast<t_object *>(object_method(container, gensym("gettabpatcherbyindex"),
                                                    reinterpret_cast<void *>(argv[0].value.w_long)));
    else if (argv[0].type == A_SYM)
        tab = static_cast<t_object *>(
            object_method(container, gensym("gettabpatcherbyname"), argv[0].value.w_sym));
    else
        return;
    if (tab)
        if (t_object *view = object_attr_getobj(tab, gensym("firstview")))
            object_method(view, gensym("showtab"));
}

// The old message-based format: the object, then its window messages.
void thispatcher_save(t_thispatcher *x, t_binbuf *bb)
{
    if (!bb)
        return;
    // The order matters on reading back: the object must be created first, which binds #Q, before
    // the messages sent to #Q can reach it, and end must come last because it removes the binding.
    binbuf_vinsert(bb, const_cast<char *>("ss"), gensym("#N"), gensym("thispatcher"));
    if (x->savewindow) {
        if (x->patcher)
            object_method(x->patcher, gensym("savewindow"), bb, sQ());
        // Restores the flag itself on load, so that a later save writes the window again.
        binbuf_vinsert(bb, const_cast<char *>("ssl"), sQ(), gensym("savewindow"), 1L);
    }
    binbuf_vinsert(bb, const_cast<char *>("ss"), sQ(), gensym("end"));
}

void thispatcher_assist(t_thispatcher *, void *, long m, long a, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, " Messages (write,dispose,etc.) to Send to Patcher");
    else if (a == 0)
        assist_printf(s, " Output From window info Messages");
    else
        assist_printf(s, " Pathname If patcher Is a File");
}

} // namespace

void thispatcher_initclass()
{
    t_kivclass *c = class_new("thispatcher", fn(thispatcher_new), fn(thispatcher_free),
                              long(sizeof(t_thispatcher)), nullptr, 0);
    class_addmethod(c, fn(thispatcher_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(thispatcher_end), "end", 0);
    class_addmethod(c, fn(thispatcher_savewindow), "savewindow", A_LONG, 0);
    class_addmethod(c, fn(thispatcher_setactivetab), "setactivetab", A_GIMME, 0);
    class_addmethod(c, fn(thispatcher_save), "save", A_CANT, 0);
    class_addmethod(c, fn(thispatcher_assist), "assist", A_CANT, 0);
    s_thispatcher_class = register_box(c);
}

} // namespace objects

using namespace objects;

// Null unless the calling thread is inside pass, so callers must test the result.
void *thispatcher_getoutlet1(void)
{
    return s_current ? s_current->out1 : nullptr;
}

void *thispatcher_getoutlet2(void)
{
    return s_current ? s_current->out2 : nullptr;
}
