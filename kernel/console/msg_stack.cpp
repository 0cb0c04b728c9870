/*
 * Keeps a stack of records of the sends under way on a thread and can hold the program at one of
 * them. While tracing is on and nobody reads the stack, sends exist only as delivery frames;
 * msg_stack_sync turns those without a record into nodes, oldest first, before the stack is read.
 * The outlets reach this code through k_debugger, which pushes a node, sets its target and pops
 * it. A breakpoint or a step makes message_debug_outlet_target enter msg_stack_traceloop, whose
 * nested application loop runs until msg_debug_step ends it. msg_stack_init has to come first, as
 * no stack or node can be made without its classes.
 */
#include "kernel/console/msg_stack.h"

#include "kernel/console/reveal.h"
#include "kernel/object/delivery_seams.h"
#include "kernel/object/outlets.h"
#include "kernel/object/sched_seams.h"
#include "kernel/seams/seam_table.h"
#include "kiv.h"
#include "kiv_sched.h"
#include "kiv_systime.h"
#include "kiv_threads.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

// Set through set_tracing so that the delivery side hears of it; writing it directly would leave
// the sends with their kept answer.
char g_kiv_trace = 0;
char g_msg_debug_stepping = 0;
char g_msg_debug_intraceloop = 0;
char g_msg_debug_ignorebreaks = 0;
char g_msg_debug_wantabort = 0;
char g_msg_debug_autostep = 0;
// In milliseconds, like systime_ms: 2000 waits two seconds at each stop before stepping on.
t_atom_long g_msg_debug_autostepinterval = 2000;
t_atom_long g_msg_debug_nextsteptime = 0;
char g_kiv_tracewait = 0;
char g_msg_debug_haswindow = 0;

// What the sends' kept answer of tracing_mode depends on changes only here,
// each change telling the kernel that kept answers are stale.
void msg_debug_setstepping(char on)
{
    g_msg_debug_stepping = on;
    delivery_seams_tracechanged();
}

void msg_debug_setwantabort(char request)
{
    // tracing_mode looks at bit 0 only, and a request with that bit set makes it ask for full
    // records.
    g_msg_debug_wantabort = request;
    delivery_seams_tracechanged();
}

namespace
{

// Limits the copy in the record: a message of 300 atoms is recorded with its first 256, while the
// message itself is delivered untouched.
constexpr long k_mostatoms = 256;
// Nodes kept for reuse past this are freed: a deep recursion once does not
// hold its memory for the rest of the run.
constexpr t_atom_long k_mostspare = 64;
// Room a node's arguments start with, so that a reused node takes most
// messages without growing.
constexpr long k_firstcap = 8;

t_kivclass *s_stack_class = nullptr;
t_kivclass *s_node_class = nullptr;
t_kivclass *s_stats_class = nullptr;
t_kivclass *s_kivdebug_class = nullptr; // the outside statistics class: never known here
t_sysqelem *s_poll = nullptr;
void (*s_redraw)(void) = nullptr;
void (*s_switched)(long on) = nullptr;
// A step asked for while the stop was being set up (windows redrawing may
// run the user's clicks) ends the stop as soon as the nested loop would
// begin, instead of being lost.
bool s_inrun = false, s_steprequested = false;

// Thread -> stack; each stack is its thread's alone, so only the table
// itself needs the lock.
std::mutex s_tablelock;
std::unordered_map<void *, t_msg_stack *> *s_table = nullptr;
// Caches the calling thread's own stack, so that a send reaches it without taking s_tablelock.
thread_local t_msg_stack *t_current = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

bool is_inlet(void *x)
{
    return x && inlet_isinlet(x);
}

// An inlet stands for the object that owns it, so that nodes name real objects and can be compared
// with an outlet's owner. Null stays null.
t_object *owner_of(void *receiver)
{
    if (is_inlet(receiver))
        return static_cast<t_inlet *>(receiver)->i_owner;
    return static_cast<t_object *>(receiver);
}

// With no client this costs a single test, which matters because it runs at the push, target and
// pop of every recorded send.
void notify_clients(t_msg_stack *x)
{
    if (x && x->clients > 0)
        object_notify(&x->ob, sym("modified"), nullptr);
}

// ---------------------------------------------------------------- node attributes

long answer(long *ac, t_atom **av, t_atom a)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return -4;
    **av = a;
    *ac = 1;
    return 0;
}

long answer_sym(long *ac, t_atom **av, t_symbol *s)
{
    t_atom a;
    atom_setsym(&a, s ? s : sym("<none>"));
    return answer(ac, av, a);
}

long node_classsym(t_msg_stack_node *x, void *, long *ac, t_atom **av)
{
    return answer_sym(ac, av, x->receiver ? object_classname(x->receiver) : nullptr);
}

long node_senderclasssym(t_msg_stack_node *x, void *, long *ac, t_atom **av)
{
    return answer_sym(ac, av, x->sender ? object_classname(x->sender) : nullptr);
}

long node_messagesym(t_msg_stack_node *x, void *, long *ac, t_atom **av)
{
    return answer_sym(ac, av, x->selector);
}

long node_arguments(t_msg_stack_node *x, void *, long *ac, t_atom **av)
{
    if (x->argc <= 0)
        return answer_sym(ac, av, nullptr);
    char alloc = 0;
    if (atom_alloc_array(long(x->argc), ac, av, &alloc) != 0)
        return -4;
    // The lesser of the two counts bounds the copy, so it neither overruns the room in av nor
    // reads past the node's arguments.
    const long n = std::min<long>(*ac, long(x->argc));
    std::memcpy(*av, x->argv, size_t(n) * sizeof(t_atom));
    *ac = n;
    return 0;
}

// Tries the object's "#P" entry first and falls back to the "patcher" attribute; the result is
// null when neither gives one.
t_object *patcher_of(t_object *o)
{
    t_object *p = nullptr;
    if (!o)
        return nullptr;
    if (object_obex_lookup(o, sym("#P"), &p) == 0 && p)
        return p;
    return object_attr_getobj(o, sym("patcher"));
}

long node_patchersym(t_msg_stack_node *x, void *, long *ac, t_atom **av)
{
    t_object *p = patcher_of(x->receiver);
    return answer_sym(ac, av, p ? object_attr_getsym(p, sym("name")) : nullptr);
}

long node_breakpoint(t_msg_stack_node *x, void *, long *ac, t_atom **av)
{
    if (!x->breakpoint)
        return answer_sym(ac, av, sym(""));
    t_atom a;
    atom_setlong(&a, x->breakpoint);
    return answer(ac, av, a);
}

// Runs when a node is freed for good. Nodes put on the spare list skip it and keep their argument
// room for the next message.
void node_free(t_msg_stack_node *x)
{
    if (x->argv)
        sysmem_freeptr(x->argv);
    x->argv = nullptr;
    x->argcap = 0;
}

// Counts from x towards newer nodes, so it gives the whole depth only when asked of the base node.
t_atom_long node_getsize(t_msg_stack_node *x)
{
    t_atom_long n = 0;
    for (t_msg_stack_node *n1 = x; n1; n1 = n1->next)
        ++n;
    return n;
}

// Index 0 is x itself and higher ones are newer sends. An index past the newest gives null.
t_msg_stack_node *node_getindex(t_msg_stack_node *x, t_atom_long n)
{
    t_msg_stack_node *at = x;
    for (; at && n > 0; --n)
        at = at->next;
    return at;
}

t_object *node_getsrc(t_msg_stack_node *x)
{
    return x->sender;
}

t_object *node_getdst(t_msg_stack_node *x)
{
    return x->receiver;
}

t_msg_stack_node *stack_getbase(t_msg_stack *x)
{
    // msg_stack_sync works on the calling thread's frames only, so syncing is of no use when
    // another thread's stack is being read.
    if (x == t_current)
        msg_stack_sync();
    return x->base;
}

t_msg_stack_node *stack_gettop(t_msg_stack *x)
{
    if (x == t_current)
        msg_stack_sync();
    return x->top;
}

void stack_addclient(t_msg_stack *x)
{
    // A client reads the stack as it stands: the owner's frames get records.
    if (x == t_current)
        msg_stack_sync();
    ++x->clients;
    // The client count is one of the things tracing_mode looks at: with the first client the sends
    // have to switch from frames to full records.
    delivery_seams_tracechanged();
}

void stack_removeclient(t_msg_stack *x)
{
    // Stops at zero, as a negative count would not be balanced by the next addclient.
    if (x->clients > 0) {
        --x->clients;
        delivery_seams_tracechanged();
    }
}

void stack_free(t_msg_stack *x)
{
    // Popping moves nodes to the spare list or frees them, so the spare list is emptied second and
    // the mutex, which a pop may still lock, goes last.
    while (x->top)
        msg_stack_pop(x);
    while (t_msg_stack_node *n = x->spare) {
        x->spare = n->previous;
        object_free(n);
    }
    x->nspare = 0;
    if (x->mutex)
        systhread_mutex_free(x->mutex);
    x->mutex = nullptr;
}

// The null setter is what makes the attribute read-only.
void add_readonly(t_kivclass *c, const char *name, const char *type, method get, const char *label)
{
    class_addattr(c, attribute_new(name, sym(type), 0, get, nullptr));
    class_attr_addattr_format(c, name, "label", sym("symbol"), 0, "s", sym(label));
}

void make_classes()
{
    s_node_class =
        class_new("msg_stack_node", nullptr, M(node_free), sizeof(t_msg_stack_node), nullptr, 0, 0);
    add_readonly(s_node_class, "classsym", "symbol", M(node_classsym), "\"Target Class\"");
    add_readonly(s_node_class, "messagesym", "symbol", M(node_messagesym), "\"Message Name\"");
    add_readonly(s_node_class, "arguments", "atom", M(node_arguments), "\"Message Arguments\"");
    add_readonly(s_node_class, "patchersym", "symbol", M(node_patchersym), "\"Patcher Name\"");
    add_readonly(s_node_class, "breakpoint", "atom", M(node_breakpoint), "\"Watchpoint Number\"");
    add_readonly(s_node_class, "senderclasssym", "symbol", M(node_senderclasssym), "\"Sender Class\"");
    class_addmethod(s_node_class, M(node_getsize), "getsize", A_CANT, 0);
    class_addmethod(s_node_class, M(node_getindex), "getindex", A_CANT, 0);
    class_addmethod(s_node_class, M(node_getsrc), "getsrc", A_CANT, 0);
    class_addmethod(s_node_class, M(node_getdst), "getdst", A_CANT, 0);
    class_register(sym("nobox"), s_node_class);

    s_stack_class = class_new("msg_stack", nullptr, M(stack_free), sizeof(t_msg_stack), nullptr, 0, 0);
    class_addmethod(s_stack_class, M(stack_getbase), "getstackbase", A_CANT, 0);
    class_addmethod(s_stack_class, M(stack_gettop), "getstacktop", A_CANT, 0);
    class_addmethod(s_stack_class, M(stack_addclient), "addclient", A_CANT, 0);
    class_addmethod(s_stack_class, M(stack_removeclient), "removeclient", A_CANT, 0);
    class_register(sym("nobox"), s_stack_class);

    // A record of a class and a message for outside statistics; nothing
    // here makes one.
    struct t_stats {
        t_object ob;
        t_symbol *classname, *selector;
        t_atom_long argc;
        t_atom argv[4];
    };
    s_stats_class = class_new("msg_stack_stats", nullptr, nullptr, sizeof(t_stats), nullptr, 0, 0);
    class_register(sym("nobox"), s_stats_class);
}

// ---------------------------------------------------------------- the outlets' side

// Asked at every traced send; a thread's answer does not change. Constant
// initialised, so that reading it needs no guard of a first use.
constinit thread_local signed char t_ismain = -1;

// -1 means not asked yet; the first call on a thread stores 0 or 1 and later calls only read it.
bool main_thread()
{
    if (__builtin_expect(t_ismain < 0, 0))
        t_ismain = systhread_ismainthread() != 0 ? 1 : 0;
    return t_ismain != 0;
}

t_msg_stack *stack_get(void);

// While nothing looks at the stack, sends are kept as frames only; whatever
// may look (a stop, a step, an abort, an attached client) asks for records
// of every send, and those already under way are recorded first so that the
// stack keeps their order.
long tracing_mode()
{
    if (!g_kiv_trace || !main_thread())
        return DELIVERY_TRACE_NONE;
    // Any one of these asks for full records. The last test concerns this thread's own stack,
    // which may not exist yet.
    if (g_msg_debug_intraceloop || (g_msg_debug_wantabort & 1) || g_msg_debug_stepping ||
        (t_current && t_current->clients > 0)) {
        // Frames already under way must be recorded before the next send pushes its node, or older
        // sends would land above newer ones.
        msg_stack_sync();
        return DELIVERY_TRACE_FULL;
    }
    return DELIVERY_TRACE_FRAMES;
}

// Filled by position, so the entries must stay in the order of the fields of t_delivery_debugger.
// The lambdas capture nothing, which lets them convert to plain function pointers.
const t_delivery_debugger k_debugger = {
    // Recorded on the main thread (the scheduler runs there while the
    // debugger holds overdrive).
    tracing_mode,
    []() -> long { return g_msg_debug_intraceloop; },
    []() -> t_atom_long { return g_msg_debug_wantabort; },
    []() { msg_debug_setwantabort(0); },
    []() -> void * { return stack_get(); },
    [](void *s) -> t_object * {
        auto *x = static_cast<t_msg_stack *>(s);
        return x && x->top ? x->top->sender : nullptr;
    },
    [](void *s, t_outlet *o, t_symbol *sel, long argc, t_atom *argv) {
        message_debug_push_outlet(static_cast<t_msg_stack *>(s), o, sel, argc, argv);
    },
    [](void *s, long, t_dll *c) { message_debug_outlet_target(static_cast<t_msg_stack *>(s), nullptr, c); },
    [](void *s, t_outlet *o) { message_debug_pop_outlet(static_cast<t_msg_stack *>(s), o); },
    [](void *s) -> long {
        // Pops one node and answers 1, or 0 on an empty stack. Unlike message_debug_pop_outlet it
        // tells no clients and does not end stepping.
        auto *x = static_cast<t_msg_stack *>(s);
        if (!x || !x->top)
            return 0;
        msg_stack_pop(x);
        return 1;
    },
    msg_stack_sync,
};

void set_tracing(bool on)
{
    g_kiv_trace = on ? 1 : 0;
    delivery_seams_settracing(on ? 1 : 0); // tells of the change too
}

void set_intraceloop(char on)
{
    g_msg_debug_intraceloop = on;
    delivery_seams_tracechanged();
}

// Does nothing when no object is bound to "kiv". The lock taken when tracing starts is matched by
// one unlock when it ends, in trace_enable or in message_debug_pop_outlet.
void overdrive(bool lock)
{
    if (t_object *kiv = sym("kiv")->thing)
        object_method(kiv, sym(lock ? "lockoverdrive" : "unlockoverdrive"), nullptr);
}

void poll_fn(void *stack, void *)
{
    msg_debug_pollautostep(static_cast<t_msg_stack *>(stack));
}

// Highlights the cord of the top node; the cord, or null.
t_object *hilite(t_msg_stack_node *n)
{
    // Without a patcher or a sender there is no cord to look for.
    t_object *patcher = n ? patcher_of(n->receiver) : nullptr;
    if (!patcher || !n->sender)
        return nullptr;
    auto *cord = static_cast<t_object *>(object_method(patcher, sym("linefromobjects"), n->sender,
                                                       reinterpret_cast<void *>(intptr_t(n->outletnum)),
                                                       n->receiver, reinterpret_cast<void *>(n->inletnum)));
    if (!cord)
        return nullptr;
    object_reveal(n->sender, 1);
    object_method(cord, sym("pulsate"), reinterpret_cast<void *>(1));
    // A cord with a wiretap hands its id to the node, which is where the "breakpoint" attribute
    // gets its number.
    if (t_object *probe = object_attr_getobj(cord, sym("wiretap")))
        n->breakpoint = object_attr_getlong(probe, sym("id"));
    return cord;
}

} // namespace

void msg_stack_init(void)
{
    // The classes and the table are made together and once, so a repeated call only renews the
    // bindings below.
    if (!s_node_class) {
        make_classes();
        s_table = new std::unordered_map<void *, t_msg_stack *>();
    }
    // The symbol holds the address of a function and not an object: whoever fetches it must cast
    // it back to the signature of msg_stack_current before calling.
    sym("__MSG_STACK_CURRENT__")->thing =
        reinterpret_cast<t_object *>(reinterpret_cast<void *>(&msg_stack_current));
    delivery_seams_setdebugger(&k_debugger);
    // The scheduler leaves the main thread alone while a stop holds it.
    seam_table_join<t_schedseam_shell>(
        [](t_schedseam_shell &s) { s.intraceloop = []() -> long { return g_msg_debug_intraceloop; }; });
}

namespace
{

// The calling thread's stack as it stands, made on first use.
t_msg_stack *stack_get(void)
{
    if (t_current)
        return t_current;
    // The classes are missing until msg_stack_init has run. Stopping here also protects the table
    // access below, since s_table is made along with them.
    if (!s_stack_class)
        return nullptr;
    auto *x = static_cast<t_msg_stack *>(object_alloc(s_stack_class));
    if (!x)
        return nullptr;
    x->thread = reinterpret_cast<void *>(systhread_self());
    x->clients = 0;
    x->base = x->top = nullptr;
    x->spare = nullptr;
    x->nspare = 0;
    x->mutex = nullptr;
    systhread_mutex_new(&x->mutex, 0);
    {
        std::lock_guard<std::mutex> g(s_tablelock);
        (*s_table)[x->thread] = x;
    }
    // Registered once all fields are set, because from then on the stack can be found by name.
    object_register_unique(sym("stack"), symbol_unique(), &x->ob);
    t_current = x;
    return x;
}

} // namespace

t_msg_stack *msg_stack_current(void)
{
    // Whoever asks for the stack reads it: it shows every send under way.
    msg_stack_sync();
    return stack_get();
}

namespace
{

// Only a client attached to the stack may read it from another thread; the
// owner thread alone otherwise pushes, pops and reads it.
struct t_stack_guard {
    t_msg_stack *x;
    // Remembers whether the lock was taken, so the destructor unlocks exactly when the constructor
    // locked, even if the client count changes in between.
    bool locked;
    explicit t_stack_guard(t_msg_stack *s) : x(s), locked(s->clients > 0)
    {
        if (locked)
            systhread_mutex_lock(x->mutex);
    }
    ~t_stack_guard()
    {
        if (locked)
            systhread_mutex_unlock(x->mutex);
    }
    // A copy would unlock the same mutex a second time.
    t_stack_guard(const t_stack_guard &) = delete;
    t_stack_guard &operator=(const t_stack_guard &) = delete;
};

// Spares are chained through previous, the last one released being taken first. A reused node
// still has its old field values, which msg_stack_push overwrites, and its argument room, which is
// kept.
t_msg_stack_node *node_take(t_msg_stack *x)
{
    if (t_msg_stack_node *n = x->spare) {
        x->spare = n->previous;
        --x->nspare;
        return n;
    }
    auto *n = static_cast<t_msg_stack_node *>(object_alloc(s_node_class));
    if (n) {
        // node_setargs reads argcap and frees argv, so both must have values before a new node is
        // used.
        n->argv = nullptr;
        n->argcap = 0;
    }
    return n;
}

// Copies the arguments into the node's own room, growing it when short.
void node_setargs(t_msg_stack_node *n, long argc, const t_atom *argv)
{
    // A negative count becomes 0. A count without arguments is also recorded as 0, so readers need
    // not test argv.
    n->argc = std::clamp<long>(argc, 0, k_mostatoms);
    if (n->argc <= 0 || !argv) {
        n->argc = 0;
        return;
    }
    if (n->argc > n->argcap) {
        // A first message of 3 atoms gets room for 8, so the next ones up to 8 need no allocation;
        // one of 20 gets exactly 20.
        const long cap = std::max<long>(long(n->argc), k_firstcap);
        auto *room = static_cast<t_atom *>(sysmem_newptr(long(cap * long(sizeof(t_atom)))));
        // On failure the node keeps its old room and capacity and is recorded without arguments;
        // the send itself goes on.
        if (!room) {
            n->argc = 0;
            return;
        }
        if (n->argv)
            sysmem_freeptr(n->argv);
        n->argv = room;
        n->argcap = cap;
    }
    std::memcpy(n->argv, argv, size_t(n->argc) * sizeof(t_atom));
}

void node_release(t_msg_stack *x, t_msg_stack_node *n)
{
    // A named node may be held by a client under its name: it goes for good.
    if (n->registered || x->nspare >= k_mostspare) {
        object_free(n);
        return;
    }
    // When 100 unnamed nested sends unwind, 64 nodes end up here and the other 36 are freed.
    n->next = nullptr;
    n->previous = x->spare;
    x->spare = n;
    ++x->nspare;
}

} // namespace

// Returns null, with the stack unchanged, when there is no stack, no class or no memory. The node
// belongs to the stack until msg_stack_pop.
t_msg_stack_node *msg_stack_push(t_msg_stack *x, t_object *receiver, t_symbol *s, long argc, t_atom *argv)
{
    if (!x || !s_node_class)
        return nullptr;
    t_msg_stack_node *n = node_take(x);
    if (!n)
        return nullptr;
    n->previous = n->next = nullptr;
    n->selector = s;
    node_setargs(n, argc, argv);
    n->sender = nullptr;
    n->receiver = owner_of(receiver);
    n->outletnum = 0;
    n->inletnum = 0;
    n->breakpoint = 0;
    n->registered = 0;
    // Names are given only while a client is attached, as naming each node would burden every
    // send. The registered mark later keeps node_release from reusing the node under that name.
    if (x->clients > 0) {
        object_register_unique(sym("stack"), symbol_unique(), &n->ob);
        n->registered = 1;
    }
    // The node is complete before the guard is taken, so a client on another thread sees it either
    // fully linked or not at all.
    t_stack_guard g(x);
    n->previous = x->top;
    if (x->top)
        x->top->next = n;
    else
        x->base = n;
    x->top = n;
    return n;
}

void msg_stack_pop(t_msg_stack *x)
{
    if (!x)
        return;
    t_msg_stack_node *n;
    {
        t_stack_guard g(x);
        n = x->top;
        if (n) {
            x->top = n->previous;
            if (x->top)
                x->top->next = nullptr;
            // True only for the last node, which is base and top at once; both are then null and
            // the stack is empty.
            if (x->base == n)
                x->base = nullptr;
        }
    }
    // Done after the guard is gone, so that a node is not freed while the stack's mutex is held.
    if (n)
        node_release(x, n);
}

void msg_stack_sync(void)
{
    t_delivery_frame *newest = delivery_frames_newest();
    // A recorded frame has only recorded frames below it, so one look at the newest settles the
    // usual case.
    if (!newest || newest->recorded)
        return;
    t_msg_stack *x = stack_get();
    if (!x)
        return;
    // The frames without a record are the newest ones: record them oldest first.
    std::vector<t_delivery_frame *> fresh;
    // With A recorded and B and C newer, this collects C and B, and the loop below pushes B and
    // then C, so C ends on top.
    for (t_delivery_frame *f = newest; f && !f->recorded; f = f->older)
        fresh.push_back(f);
    for (auto f = fresh.rbegin(); f != fresh.rend(); ++f) {
        message_debug_push_outlet(x, (*f)->outlet, (*f)->selector, (*f)->argc, (*f)->argv);
        // A frame whose send has already reached a connection gets that receiver here, since the
        // push leaves it null.
        if (x->top && (*f)->target)
            x->top->receiver = owner_of((*f)->target->d_x1);
        (*f)->recorded = 1;
    }
}

long msg_stack_contains_object(t_object *o)
{
    // Has to come before t_current is read, as syncing may make this thread's stack.
    msg_stack_sync();
    t_msg_stack *x = t_current;
    if (!o || !x || !x->base)
        return 0;
    // The sender is compared for the oldest send only; for the newer ones the receiver is what
    // counts.
    if (x->base->sender == o || x->base->receiver == o)
        return 1;
    for (t_msg_stack_node *n = x->base; n; n = n->next)
        if (n->receiver == o)
            return 1;
    return 0;
}

long msg_stack_objectcount(void)
{
    msg_stack_sync();
    t_msg_stack *x = t_current;
    long n = 0;
    for (t_msg_stack_node *at = x ? x->base : nullptr; at; at = at->next)
        ++n;
    return n;
}

// Counts from the owner's first outlet, which is 0, so the third gives 2. An outlet that is null
// or not in the list also gives 0.
long outlet_ordinal(t_outlet *o)
{
    t_object *owner = o ? o->o_owner : nullptr;
    if (!owner)
        return 0;
    long i = 0;
    for (t_outlet *at = outlet_nth(owner, 0); at; at = at->o_next, ++i)
        if (at == o)
            return i;
    return 0;
}

void message_debug_push_outlet(t_msg_stack *x, t_outlet *o, t_symbol *s, long argc, t_atom *argv)
{
    if (t_msg_stack_node *n = msg_stack_push(x, nullptr, s, argc, argv)) {
        // The receiver is not known yet when a send starts; message_debug_outlet_target fills it
        // in for each connection in turn.
        n->receiver = nullptr;
        n->sender = o ? o->o_owner : nullptr;
        n->outletnum = int16_t(outlet_ordinal(o));
        notify_clients(x);
    }
}

void message_debug_outlet_target(t_msg_stack *x, t_outlet *, t_dll *connection)
{
    if (!x)
        return;
    {
        // The guard ends with this block. A stop may follow and last as long as the user likes,
        // and clients must be able to read the stack meanwhile.
        t_stack_guard g(x);
        t_msg_stack_node *top = x->top;
        if (top && connection)
            top->receiver = owner_of(connection->d_x1);
    }
    notify_clients(x);
    // g_msg_debug_ignorebreaks silences the breakpoints of cords but not stepping, which
    // msg_debug_autocontinue turns off separately.
    const bool breaks =
        connection && (connection->d_flags & DLL_FLAG_BREAKPOINT) && !g_msg_debug_ignorebreaks;
    if (breaks || g_msg_debug_stepping == 1)
        msg_stack_traceloop(x);
    notify_clients(x);
}

void message_debug_pop_outlet(t_msg_stack *x, t_outlet *)
{
    msg_stack_pop(x);
    notify_clients(x);
    // An empty stack means that the outermost send is over, so a step or an abort must not carry
    // over into the next event.
    if (x && !x->top) {
        msg_debug_setstepping(0);
        msg_debug_setwantabort(0);
        // Finishes what trace_enable(0) put off during a stop: msg_debug_autocontinue let the
        // sends run out, and only now is tracing switched off, overdrive unlocked and the switch
        // reported.
        if (g_msg_debug_ignorebreaks && g_kiv_trace) {
            set_tracing(false);
            g_msg_debug_ignorebreaks = 0;
            wiretap_redraw();
            overdrive(false);
            if (s_switched)
                s_switched(0);
        }
    }
}

// Returns only when the stop is over, so the send that led here waits inside this call. Without a
// debugger to show, or without the application object, it returns at once and the send goes on.
void msg_stack_traceloop(t_msg_stack *x)
{
    if (!x || (!(g_kiv_target_flags & 1) && !g_msg_debug_haswindow))
        return;
    t_object *app = sym("kivapplication")->thing;
    if (!app)
        return;
    auto *poll =
        static_cast<t_sysqelem *>(object_new(sym("nobox"), sym("sysqelem"), x, M(poll_fn), nullptr, nullptr));
    s_poll = poll;
    if (poll)
        sysqelem_set(poll);
    // Cleared before the debugger window is shown, so that a step clicked while it opens counts
    // for this stop and one left from an earlier stop does not.
    s_steprequested = false;
    if (t_object *kiv = sym("kiv")->thing) {
        t_atom a[2];
        atom_setlong(a, 0);
        atom_setlong(a + 1, 1);
        object_method_typed(kiv, sym("showdebugger"), 2, a, nullptr);
    }
    // A stop at a breakpoint also turns stepping on, so after one step the next target stops
    // again, until msg_debug_autocontinue turns it off.
    msg_debug_setstepping(1);
    set_intraceloop(1);
    notify_clients(x);
    // Runs the system queue once before the nested loop begins, which lets the poll element set
    // above have its first turn.
    sysqelem_dequeue();
    t_object *cord = hilite(x->top);
    // The wait is counted from this stop: at 10000 ms with the default interval the step falls due
    // after 12000 ms.
    if (g_msg_debug_autostep)
        g_msg_debug_nextsteptime = t_atom_long(systime_ms()) + g_msg_debug_autostepinterval;
    s_inrun = true;
    // Blocks in a nested run of the application until msg_debug_step sends it "quit". A step that
    // came during the setup skips the run altogether.
    if (!s_steprequested)
        object_method(app, sym("run"));
    s_inrun = false;
    s_steprequested = false;
    // When the application itself is quitting, the remaining sends are aborted instead of stopping
    // again, and the cord is left as it is.
    if (object_method(app, sym("isquitting"))) {
        msg_debug_setstepping(0);
        msg_debug_setwantabort(1);
    } else if (cord) {
        object_method(cord, sym("pulsate"), nullptr);
    }
    set_intraceloop(0);
    // Cleared before the element is freed, because msg_debug_pollautostep sets whatever s_poll
    // points to.
    s_poll = nullptr;
    if (poll)
        object_free(poll);
    notify_clients(x);
    // The scheduler kept off the main thread during the stop through the intraceloop seam, so it
    // is prompted to catch up now.
    sched_triggerscheddequeue();
}

void trace_enable(short on)
{
    // Compares as true or false, so any nonzero value equals on, and asking for the present state
    // does not lock overdrive again.
    if ((on != 0) == (g_kiv_trace != 0))
        return;
    if (on)
        overdrive(true);
    g_kiv_tracewait = 0;
    // During a stop, sends are still on the stack, so tracing is not cut off here: the program is
    // let run on and message_debug_pop_outlet switches tracing off when the stack is empty.
    if (!on && g_msg_debug_intraceloop && g_msg_debug_stepping) {
        msg_debug_autocontinue();
        return;
    }
    set_tracing(on != 0);
    if (s_switched)
        s_switched(on ? 1 : 0);
    wiretap_redraw();
    if (!on)
        overdrive(false);
}

void msg_debug_step(void)
{
    if (!g_msg_debug_intraceloop || s_steprequested)
        return;
    // Also blocks a second step in the same stop, so that "quit" is sent once. If the nested loop
    // has not begun, the mark alone is enough to end the stop.
    s_steprequested = true;
    if (!s_inrun)
        return;
    if (t_object *app = sym("kivapplication")->thing)
        object_method(app, sym("quit"), nullptr);
}

void msg_debug_autocontinue(void)
{
    if (!g_msg_debug_stepping || !g_msg_debug_intraceloop)
        return;
    // Both changes come before the step, because the sends that resume look at them to decide
    // whether to stop again.
    msg_debug_setstepping(0);
    g_msg_debug_ignorebreaks = 1;
    msg_debug_step();
}

long msg_debug_canstep(void)
{
    return g_msg_debug_intraceloop && g_msg_debug_stepping ? 1 : 0;
}

long msg_debug_canpause(void)
{
    return g_kiv_trace && t_current && t_current->top ? 1 : 0;
}

void msg_debug_pollautostep(t_msg_stack *)
{
    // The time must be past the mark: with a mark of 12000 nothing happens at 12000, and the step
    // comes on the first pass after it.
    if (g_msg_debug_autostep && t_atom_long(systime_ms()) > g_msg_debug_nextsteptime)
        msg_debug_step();
    // Set again only while something steps by itself, so that a pass of
    // the system queue does not keep coming back to it.
    if (s_poll && g_msg_debug_intraceloop && g_msg_debug_autostep)
        sysqelem_set(s_poll);
}

long kivdebug_isenabled(void)
{
    return 0;
}

t_kiv_err kivdebug_setatoms(t_symbol *, long, t_atom *)
{
    if (!s_kivdebug_class)
        return -1;
    return -1;
}

t_kiv_err kivdebug_setformat(t_symbol *, const char *, ...)
{
    return 0;
}

t_object *kivdebug_makeinstance(void)
{
    return nullptr;
}

void wiretap_redraw(void)
{
    // The hook is optional, so tracing can be switched before one is installed.
    if (s_redraw)
        s_redraw();
}

void msg_stack_set_redraw(void (*fn)(void))
{
    // Holds a single function: a later call replaces the earlier one, and null turns the redraw
    // off.
    s_redraw = fn;
}

void msg_stack_set_switched(void (*fn)(long on))
{
    // Called with 1 or 0 once tracing has been switched, from trace_enable or, after a stop that
    // was told to run on, from message_debug_pop_outlet.
    s_switched = fn;
}
