/*
 * Keeps a stack of records for each thread that tell which event it is handling, linked through
 * previous with the innermost in t_current. Beginning an event takes a record from the thread's
 * spare, then the shared pool, then the heap, and pushes it; ending pops it and gives it back by
 * the same rules. Begin and end must therefore pair up on one thread, as the clock path does
 * around a clock's function. The reporter box reads the top record whenever a message reaches it
 * and sends it out as six atoms, asking the patcher seam for file and project names.
 */
#include "kiv_eventcontext.h"

#include "kernel/seams/seam_table.h"

#include "kernel/object/eventcontext_internal.h"
#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kernel/object/seams.h"
#include "kiv_class.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace
{

// The pool is a plain array so that "is this record pooled" is an address
// test; each record's in-use word is the only thing threads contend for.
t_eventcontext s_pool[EVENTCONTEXT_POOLSIZE];
// Shared by all threads, so serials number events across the program. Relaxed order is enough
// because only the uniqueness of the number matters, not the order of other memory around it.
std::atomic<uint32_t> s_serial{0};

// Each thread's current context. A thread-local slot is the cheapest
// thread-specific storage there is, and is made on first use by itself.
thread_local t_eventcontext *t_current = nullptr;

t_seam_table<t_evseam_patcher> s_patcherseam;

// The record a thread ended last, kept taken for its next event: the common
// event (one clock firing after another) then takes no record from the
// pool. Given back to the pool when the thread ends.
struct Spare {
    // Either null or a pool record whose in-use word is still 1, so no other thread can claim it.
    // Heap records are never put here, which is why the destructor need only clear the word.
    t_eventcontext *record = nullptr;
    ~Spare()
    {
        if (record)
            __atomic_store_n(&record->inuse, 0, __ATOMIC_RELEASE);
    }
};
thread_local Spare t_spare;

bool in_pool(const t_eventcontext *c)
{
    return c >= s_pool && c < s_pool + EVENTCONTEXT_POOLSIZE;
}

int32_t *inuse_word(t_eventcontext *c)
{
    return &c->inuse;
}

void objseam_purge(t_object *x)
{
    eventcontext_purge(x);
}

const t_objseam_eventcontext s_objseam = {objseam_purge};

struct EventcontextSeamInstaller {
    // The constructor of this static object installs the purge hook during static initialisation,
    // without a call from any startup function.
    EventcontextSeamInstaller() { objseam_set_eventcontext(&s_objseam); }
} s_installer;

} // namespace

void eventcontext_setpatcherseam(const t_evseam_patcher *s)
{
    s_patcherseam.set(s);
}

// The end of the current event, shared by eventcontext_end and the clock
// path.
[[gnu::always_inline]] static inline void end_current()
{
    t_eventcontext *c = t_current;
    if (!c) {
        t_current = nullptr;
        return;
    }
    // Popped before the record is given back, so t_current never points at a record that another
    // event could be using.
    t_current = c->previous;
    if (__builtin_expect(!t_spare.record && in_pool(c), 1)) {
        // eventcontext_purge walks only the open contexts and would not reach a spare record, so
        // the object pointer is dropped here before it can go stale.
        c->object = nullptr;
        c->previous = nullptr;
        t_spare.record = c;
        return;
    }
    // Reached by heap records, and by pool records when the spare slot is full. With two nested
    // events, the inner record becomes the spare and the outer one goes back to the pool here.
    eventcontext_free(c);
}

// Leaves previous and the in-use word alone: linking the record is the caller's part, and the
// record must already belong to this thread.
[[gnu::always_inline]] static inline void fill_record(t_eventcontext *c, t_atom_long kind,
                                                      t_atom_long variant, void *source, t_object *object)
{
    c->kind = kind;
    c->variant = variant;
    c->source = source;
    c->object = object;
    // The counter is 32 bits wide and wraps; the record keeps it sign-extended.
    const uint32_t n = s_serial.fetch_add(1, std::memory_order_relaxed) + 1;
    // After serial 2147483647 the next is -2147483648, so a later event can have a smaller serial
    // than an earlier one.
    c->serial = static_cast<t_atom_long>(static_cast<int32_t>(n));
}

// The record the thread's last event ended with is reused as it is: the
// common event (one clock firing after another) touches no pool word.
[[gnu::always_inline]] static inline t_eventcontext *begin_current(t_atom_long kind, t_atom_long variant,
                                                                   void *source, t_object *object)
{
    t_eventcontext *c = t_spare.record;
    if (__builtin_expect(c != nullptr, 1)) {
        t_spare.record = nullptr;
        fill_record(c, kind, variant, source, object);
    } else if (!(c = eventcontext_new(kind, variant, source, object))) {
        return nullptr;
    }
    c->previous = t_current;
    t_current = c;
    return c;
}

extern "C" {

// Makes the whole pool claimable, so it must run while no thread holds a context. The spare is
// simply forgotten, since the loop clears its in-use word with the others.
void eventcontext_startup(void)
{
    t_spare.record = nullptr;
    for (auto &c : s_pool) {
        __atomic_store_n(inuse_word(&c), 0, __ATOMIC_RELAXED);
        c.kind = c.variant = c.serial = 0;
        c.source = nullptr;
        c.object = nullptr;
        c.previous = nullptr;
    }
}

// Hands out a filled record without making it current; eventcontext_begin or eventcontext_set does
// that. Null is returned only when the pool is full and the heap allocation fails too.
t_eventcontext *eventcontext_new(t_atom_long kind, t_atom_long variant, void *source, t_object *object)
{
    t_eventcontext *c = std::exchange(t_spare.record, nullptr);
    for (auto &p : s_pool) {
        if (c)
            break;
        // Set afresh for each record, because a failed exchange overwrites it with the value it
        // found.
        int32_t expected = 0;
        // The plain load passes over taken records without writing to them; the exchange then
        // decides between threads that both saw 0. Its acquire pairs with the release that freed
        // the record, so the last owner's writes are finished before this one starts.
        if (__atomic_load_n(inuse_word(&p), __ATOMIC_RELAXED) == 0 &&
            __atomic_compare_exchange_n(inuse_word(&p), &expected, 1, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED))
            c = &p;
    }
    if (!c) {
        c = static_cast<t_eventcontext *>(sysmem_newptrclear(sizeof(t_eventcontext)));
        if (!c)
            return nullptr;
    }
    fill_record(c, kind, variant, source, object);
    c->previous = nullptr;
    return c;
}

// Does not unlink the record, so it must already be off every thread's stack. The address tells a
// pool record from a heap one, and a pool record goes to the calling thread's spare slot first.
void eventcontext_free(t_eventcontext *c)
{
    if (!c)
        return;
    if (in_pool(c)) {
        c->object = nullptr;
        c->previous = nullptr;
        if (!t_spare.record)
            t_spare.record = c;
        else
            __atomic_store_n(inuse_word(c), 0, __ATOMIC_RELEASE);
    } else {
        sysmem_freeptr(c);
    }
}

t_eventcontext *eventcontext_begin(t_atom_long kind, t_atom_long variant, void *source, t_object *object)
{
    return begin_current(kind, variant, source, object);
}

void eventcontext_end(void)
{
    end_current();
}

t_eventcontext *eventcontext_get(void)
{
    return t_current;
}

// Swaps the top of the stack without linking the two contexts. The caller keeps the returned
// pointer and sets it again afterwards to restore the stack.
t_eventcontext *eventcontext_set(t_eventcontext *context)
{
    t_eventcontext *old = t_current;
    t_current = context;
    return old;
}

void eventcontext_purge(t_object *object)
{
    if (!object)
        return;
    // Several nested events can name the same object, so the walk goes to the end. The records
    // stay linked with a null object, which keeps begin and end balanced.
    for (t_eventcontext *c = t_current; c; c = c->previous)
        if (c->object == object)
            c->object = nullptr;
}

} // extern "C"

// Here, beside the thread's records, so that opening and closing the
// context of every clock fired costs no calls.
void eventcontext_run_clock(t_clock *c)
{
    begin_current(EVENTCONTEXT_CLASS_SCHEDULER, EVENTCONTEXT_VARIANT_NONE, nullptr,
                  static_cast<t_object *>(c->c_owner));
    // A clock without a function still opens and closes its context. Nothing reads c after the
    // call, so this function does not need the clock to outlive its own callback.
    if (c->c_fun)
        kiv_fn<void (*)(void *)>(c->c_fun)(c->c_owner);
    end_current();
}

extern "C" {

const char *eventcontext_kindname(t_atom_long kind)
{
    // Indexed by the kind's value, so the order must follow the numbering of the kinds: 4 gives
    // "class_scheduler", while -1 and 9 fall outside the nine names and give "class_other".
    static const char *const k_names[] = {"class_unknown", "class_startup",   "class_ui",
                                          "class_queue",   "class_scheduler", "class_sysqueue",
                                          "class_audio",   "class_midi",      "class_loading"};
    if (kind >= 0 && kind < static_cast<t_atom_long>(sizeof k_names / sizeof k_names[0]))
        return k_names[kind];
    return "class_other";
}

const char *eventcontext_variantname(t_atom_long variant)
{
    switch (variant) {
    case EVENTCONTEXT_VARIANT_NONE:
        return "variant_none";
    case EVENTCONTEXT_VARIANT_COMMAND:
        return "variant_command";
    case EVENTCONTEXT_VARIANT_MOUSE:
        return "variant_mouse";
    case EVENTCONTEXT_VARIANT_KEYBOARD:
        return "variant_keyboard";
    case EVENTCONTEXT_VARIANT_ENTERTEXT:
        return "variant_entertext";
    case EVENTCONTEXT_VARIANT_PAINT:
        return "variant_paint";
    case EVENTCONTEXT_VARIANT_WINDOW:
        return "variant_window";
    case EVENTCONTEXT_VARIANT_CONSTRUCTION:
        return "variant_construction";
    case EVENTCONTEXT_VARIANT_LOADBANG:
        return "variant_loadbang";
    case EVENTCONTEXT_VARIANT_KIVTILDE:
        return "variant_kivtilde";
    case EVENTCONTEXT_VARIANT_OKVD:
        return "variant_okvd";
    default:
        return "variant_other";
    }
}

} // extern "C"

// ---------------------------------------------------------------- the event reporter

namespace
{

struct t_eventreporter {
    t_object ob;
    t_outlet *out;
};

t_kivclass *s_reporter_class = nullptr;

void set_sym(t_atom *a, const char *text)
{
    a->type = A_SYM;
    a->value.w_sym = gensym(text);
}

void set_sym(t_atom *a, t_symbol *s)
{
    a->type = A_SYM;
    a->value.w_sym = s;
}

bool empty(t_symbol *s)
{
    return !s || !s->name || !*s->name;
}

void *eventreporter_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_eventreporter *>(object_alloc(s_reporter_class));
    if (x)
        x->out = outlet_new(x, nullptr);
    return x;
}

// The message and its arguments are ignored; any message triggers a report. The six atoms are
// kind, variant, source, object class, file and project.
void eventreporter_anything(t_eventreporter *x, t_symbol *, long, t_atom *)
{
    t_atom av[6];
    t_eventcontext *c = eventcontext_get();
    if (!c) {
        post("no event context");
        set_sym(av + 0, "<none>");
        set_sym(av + 1, "<none>");
        // Slot 2 is a number here too, so receivers find the same atom types with or without a
        // context.
        av[2].type = A_LONG;
        av[2].value.w_long = 0;
        for (int i = 3; i < 6; ++i)
            set_sym(av + i, "<none>");
        outlet_anything(x->out, gensym("event"), 6, av);
        return;
    }
    set_sym(av + 0, eventcontext_kindname(c->kind));
    set_sym(av + 1, eventcontext_variantname(c->variant));
    av[2].type = A_LONG;
    // The source goes out as its address in number form and is never followed.
    av[2].value.w_long = static_cast<t_atom_long>(reinterpret_cast<intptr_t>(c->source));
    for (int i = 3; i < 6; ++i)
        set_sym(av + i, "<none>");
    t_object *o = c->object;
    if (o && obj_islive(o)) {
        set_sym(av + 3, object_classname(o));
        const t_evseam_patcher *seam = s_patcherseam.get();
        t_object *top = (seam && seam->toppatcher) ? seam->toppatcher(o) : nullptr;
        if (top) {
            t_symbol *file = seam->filename ? seam->filename(top) : nullptr;
            set_sym(av + 4, empty(file) ? gensym("patcher_untitled") : file);
            t_symbol *project = seam->projectname ? seam->projectname(top) : nullptr;
            set_sym(av + 5, empty(project) ? gensym("project_untitled") : project);
        } else if (object_classname(o) == gensym("project")) {
            t_symbol *project = (seam && seam->projectname) ? seam->projectname(o) : nullptr;
            set_sym(av + 5, empty(project) ? gensym("project_untitled") : project);
        }
    }
    outlet_anything(x->out, gensym("event"), 6, av);
}

void eventreporter_bang(t_eventreporter *x)
{
    eventreporter_anything(x, ps_bang, 0, nullptr);
}

} // namespace

extern "C" void eventreporter_init(void)
{
    if (s_reporter_class)
        return;
    t_kivclass *c = class_new("eventreporter", kiv_fn<method>(eventreporter_new), nullptr,
                              sizeof(t_eventreporter), nullptr, A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kiv_fn<method>(eventreporter_anything), "anything", A_GIMME, 0);
    class_addmethod(c, kiv_fn<method>(eventreporter_bang), "bang", 0);
    class_register(gensym("box"), c);
    s_reporter_class = c;
}
