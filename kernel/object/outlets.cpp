// Outlets: the sending end of a patch cord, and message delivery.
//
// Every send runs on the calling thread and returns after all receivers have
// run, depth first. The send path takes no lock, allocates nothing and, below
// the outermost send of a thread, writes nothing: a nested send reads the
// thread's record and compares a stack address, and every delivery reads the
// overflow gate. Probing, tracing and overflow handling take the general
// frame, which the outermost send opens for the sends nested in it; a traced
// send that the debugger keeps only as a frame takes a walk of its own that
// does little more than link that frame.
#include "kernel/object/outlets.h"

#include "kernel/object/delivery_seams.h"
#include "kernel/object/dispatch_memo.h"
#include "kernel/object/threads_internal.h"
#include "kiv.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

char g_outlet_cache = 0;

namespace
{

using t_bangfn = void (*)(void *);
using t_intfn = void (*)(void *, t_atom_long);
using t_floatfn = void (*)(void *, double);
using t_gimmefn = void (*)(void *, t_symbol *, long, t_atom *);
using t_checkinfn = t_atom_long (*)(void *, t_symbol *);
using t_userconnectfn = void (*)(void *, t_outlet *);

constexpr const char *k_overflow_text =
    "stack overflow -- outlets are disabled until this message is cleared";
constexpr int k_substmess_maxpairs = 60;

t_kivclass *s_outlet_class;
t_kivclass *s_dll_class;
t_kivclass *s_listener_class;
std::once_flag s_syms_once;
std::once_flag s_outlet_once;
std::once_flag s_dll_once;
std::once_flag s_listener_once;
std::once_flag s_cache_once;

// Guards every outlet's recorded message.
t_systhread_mutex s_outlet_lock;

// Nonzero while any thread unwinds from an overflow or any top-level patcher
// has its outlets disabled. While it is 0 senders skip the overflow checks.
std::atomic<int32_t> s_outlet_insideoverflow{0};

t_symbol *s_sym_checkin;
t_symbol *s_sym_setdata;
t_symbol *s_sym_userconnect;
t_symbol *s_sym_freelines;
t_symbol *s_sym_patcher;
t_symbol *s_sym_box;
t_symbol *s_sym_jpatcher;
t_symbol *s_sym_errordismissed;
t_symbol *s_sym_nobox;

// The per-thread send record. A thread's first send fixes the stack limit.
//
// Instead of counting the depth of nested sends (a write on every send), the
// record keeps the frame of the outermost send in progress: a send is the
// outermost one when it finds none, and only it writes the record.
//
// The outermost send also decides, once, whether the sends nested in it may
// take the lean path: not while probing or tracing is on or an overflow is
// anywhere in progress (then nested sends see the limit at the top of the
// address space and take the general frame, or the traced walk while tracing
// is all that closed the lean path). A thread that reaches the
// stack limit switches its nested sends to the general frame at once.
//
// Connections removed while a send is in progress on the thread are not
// freed at once: they are unlinked, marked (no receiver) and kept on the
// pending list until the outermost send ends. A walk that holds such a record
// as its next one skips it and follows its next link, which stays valid, so
// receivers may cut any connection of a sending outlet, their own included,
// without the walk reading freed memory or passing over a live receiver.
struct t_outlet_threadrec {
    char *stacklimit = nullptr;
    char *outermost = nullptr;
    // The stack limit while an outermost send is in progress and the lean path
    // is open, else the top of the address space: nested sends test all
    // three conditions with one compare.
    uintptr_t nestedlimit = UINTPTR_MAX;
    t_object *overflowowner = nullptr;
    t_atom_long overflow = 0;
    t_dll *pending = nullptr;           // linked through d_prev
    t_delivery_frame *frames = nullptr; // traced sends in progress, newest first
    // The debugger's last answer that made no record, while the trace epoch
    // it was given under is current.
    unsigned traceepoch = 0;
    long tracemode = 0;
};

// The kernel is linked into the executable, so the thread's record sits at a
// fixed offset from the thread pointer: reading it is one load.
constinit thread_local t_outlet_threadrec s_outlet_thread __attribute__((tls_model("initial-exec")));

struct t_outlet_error_listener {
    t_object l_ob;
    void *l_patcher;
    t_object *l_owner;
    t_qelem *l_qelem;
};

void outlet_syms_make()
{
    s_sym_checkin = gensym("checkin");
    s_sym_setdata = gensym("setdata");
    s_sym_userconnect = gensym("userconnect");
    s_sym_freelines = gensym("freelinesconnectedto");
    s_sym_patcher = gensym("#P");
    s_sym_box = gensym("#B");
    s_sym_jpatcher = gensym("jpatcher");
    s_sym_errordismissed = gensym("errordismissed");
    s_sym_nobox = gensym("nobox");
}

void outlet_syms_init()
{
    std::call_once(s_syms_once, outlet_syms_make);
}

void outlet_makeclass()
{
    outlet_syms_init();
    s_outlet_class = delivery_class_new("outlet", delivery_method(outlet_free), sizeof(t_outlet),
                                        {{delivery_method(outlet_bang), "bang"},
                                         {delivery_method(outlet_int), "int", A_LONG},
                                         {delivery_method(outlet_float), "float", A_FLOAT},
                                         {delivery_method(outlet_list), "list", A_GIMME},
                                         {delivery_method(outlet_anything), "anything", A_GIMME}});
}

t_kivclass *outlet_class()
{
    std::call_once(s_outlet_once, outlet_makeclass);
    return s_outlet_class;
}

// ---------------------------------------------------------------- thread record

[[gnu::noinline, gnu::cold]] void outlet_thread_setup(t_outlet_threadrec &t)
{
    auto *base = static_cast<char *>(systhread_getstackbase());
    // A zero limit marks a record that is not set up yet.
    t.stacklimit = base ? base : reinterpret_cast<char *>(1);
}

[[gnu::noinline, gnu::cold]] void outlet_free_pending(t_outlet_threadrec &t)
{
    while (t_dll *r = t.pending) {
        t.pending = r->d_prev;
        // Already unlinked: clear the links so that freeing touches nothing.
        r->d_next = r->d_prev = nullptr;
        object_free(r);
    }
}

[[gnu::cold]] bool outlet_silenced(const t_outlet_threadrec &t, t_object *owner)
{
    return t.overflow || (owner && object_patcher_outletsdisabled(owner));
}

[[gnu::noinline, gnu::cold]] void outlet_overflow_end(t_outlet_threadrec &t)
{
    t_object *owner = t.overflowowner;
    t.overflowowner = nullptr;
    object_patcher_disableoutlets(owner);
    t.overflow = 0;
    s_outlet_insideoverflow.fetch_sub(1, std::memory_order_acq_rel);
}

[[gnu::noinline, gnu::cold]] void outlet_overflow_begin(t_outlet_threadrec &t, t_object *owner)
{
    t.overflowowner = owner;
    t.overflow = 1;
    t.nestedlimit = UINTPTR_MAX;
    s_outlet_insideoverflow.fetch_add(1, std::memory_order_acq_rel);
}

[[gnu::noinline, gnu::cold]] void outlet_outermost_end(t_outlet_threadrec &t)
{
    t.outermost = nullptr;
    t.nestedlimit = UINTPTR_MAX;
    if (t.overflow)
        outlet_overflow_end(t);
    if (t.pending)
        outlet_free_pending(t);
}

// Leaving a send; `frame` is the send's own frame. True when it was the
// outermost send of the thread.
inline bool outlet_leave(t_outlet_threadrec &t, char *frame, t_object *owner, t_atom_long proxynum)
{
    if (__builtin_expect(proxynum != 0, 0))
        proxy_exitoutlet_formaster(owner, proxynum);
    if (__builtin_expect(t.outermost == frame, 0)) {
        outlet_outermost_end(t);
        return true;
    }
    return false;
}

inline bool outlet_overflow_gate()
{
    return __builtin_expect(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0, 0);
}

// Probing, tracing or an overflow somewhere: every send of the thread takes
// the general frame until its outermost send ends.
inline bool outlet_slowmode()
{
    // One test of the three words together: no branch between them.
    return (int(g_outlet_cache != 0) | int(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0) |
            int(g_delivery_tracing.load(std::memory_order_relaxed) != 0)) != 0;
}

// ---------------------------------------------------------------- monitors

void dll_notify(t_dll *r, t_symbol *s, long argc, t_atom *argv)
{
    t_object *monitor = nullptr;
    if (object_obex_lookup(r, ps_monitor, &monitor) == 0 && monitor)
        object_method(monitor, ps_monitor, s, reinterpret_cast<void *>(argc), argv);
}

// ---------------------------------------------------------------- the send frame

// Where the calling send's frame is; reading the register costs no frame
// set-up of its own.
inline uintptr_t outlet_stackpointer()
{
#if defined(__x86_64__)
    uintptr_t sp;
    asm volatile("mov %%rsp, %0" : "=r"(sp));
    return sp;
#else
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
}

enum t_walkflags { WALK_TARGETS = 1 };

// A proxy owner's send must hide the inlet number one of its proxies
// announces, which the general frame does; while no proxy delivers on the
// thread there is nothing to hide and the send may take the lean way.
inline bool outlet_proxyhiding(const t_outlet *x)
{
    return (x->o_flags & OUTLET_FLAG_PROXYOWNER) && g_proxy_activeproxy;
}

// Visits the connections from the newest to the oldest. deliver(r) makes one
// delivery. Records cut during the walk stay readable until the outermost
// send ends (see the thread record) and are passed over.
// A traced send (frame set) tells the debugger of each receiver once it holds
// a record of the send; a send kept only as a frame is recorded when it
// reaches a connection that breaks.
template <typename Deliver>
inline void outlet_walk(t_outlet *x, t_outlet_threadrec &t, t_object *owner, const t_delivery_debugger *dbg,
                        t_delivery_frame *frame, Deliver &deliver)
{
    for (t_dll *r = x->o_connections; r; r = r->d_next) {
        if (__builtin_expect(r->d_x1 == nullptr, 0))
            continue; // cut during this walk
        if (__builtin_expect(frame != nullptr, 0)) {
            frame->target = r;
            if (frame->recorded || (r->d_flags & DLL_FLAG_BREAKPOINT)) {
                if (!frame->recorded)
                    dbg->record_frames();
                dbg->outlet_target(dbg->stack_current(), 0, r);
                if (dbg->abortrequest() & 1)
                    break;
            }
        }
        deliver(r);
        if (outlet_overflow_gate() && outlet_silenced(t, owner))
            break;
    }
}

// Not yet asked of the debugger: the general frame asks.
constexpr long k_trace_unasked = -1;

// How the debugger traces this thread's send: its kept answer while nothing
// it depends on has changed, else its answer now. A full answer is never
// kept, as giving it records the sends already under way.
inline long outlet_tracemode(t_outlet_threadrec &t, const t_delivery_debugger *dbg)
{
    const unsigned epoch = g_delivery_traceepoch.load(std::memory_order_acquire);
    if (__builtin_expect(t.traceepoch == epoch, 1))
        return t.tracemode;
    const long mode = dbg->tracing();
    if (mode != DELIVERY_TRACE_FULL) {
        t.traceepoch = epoch;
        t.tracemode = mode;
    }
    return mode;
}

// The general frame of every sender: guards, proxy state, depth, tracing, the
// stack limit and the walk. 1 when the connections were walked. A caller that
// has asked the debugger already passes its answer (and the debugger), so
// that it is asked once a send.
template <typename Deliver>
inline t_atom_long outlet_sendgeneral(t_outlet *x, t_symbol *tracesel, long argc, t_atom *argv, int walkflags,
                                      Deliver &deliver, const t_delivery_debugger *dbg = nullptr,
                                      long mode = k_trace_unasked)
{
    t_outlet_threadrec &t = s_outlet_thread;
    t_object *owner = x->o_owner;
    if (outlet_overflow_gate() && outlet_silenced(t, owner))
        return 0;

    t_atom_long proxynum = 0;
    if (__builtin_expect(x->o_flags & OUTLET_FLAG_PROXYOWNER, 0))
        proxynum = proxy_enteroutlet_formaster(owner);
    char *frame = static_cast<char *>(__builtin_frame_address(0));
    if (__builtin_expect(t.outermost == nullptr, 0)) {
        t.outermost = frame;
        if (__builtin_expect(t.stacklimit == nullptr, 0))
            outlet_thread_setup(t);
        t.nestedlimit = outlet_slowmode() ? UINTPTR_MAX : reinterpret_cast<uintptr_t>(t.stacklimit);
    }

    t_delivery_frame traced;
    t_delivery_frame *tracing = nullptr;
    if (mode == k_trace_unasked) {
        mode = DELIVERY_TRACE_NONE;
        if (__builtin_expect(g_delivery_tracing.load(std::memory_order_relaxed) != 0, 0) &&
            (dbg = delivery_debugger()) != nullptr)
            mode = outlet_tracemode(t, dbg);
    }
    if (__builtin_expect(mode != DELIVERY_TRACE_NONE, 0)) {
        if (mode == DELIVERY_TRACE_FULL) {
            void *stack = dbg->stack_current();
            if (dbg->intraceloop() || (dbg->abortrequest() & 1)) {
                const bool top = outlet_leave(t, frame, owner, proxynum);
                if (dbg->abortrequest() == 1) {
                    if (top)
                        dbg->clearabort();
                    if (dbg->stack_topsource(stack) == owner)
                        dbg->pop_outlet(stack, x);
                }
                return 0;
            }
            dbg->push_outlet(stack, x, tracesel, argc, argv);
        }
        traced = {t.frames, x, tracesel, argc, argv, nullptr, mode == DELIVERY_TRACE_FULL ? 1 : 0};
        t.frames = tracing = &traced;
    }

    t_atom_long result;
    if (frame > t.stacklimit) {
        outlet_walk(x, t, owner, dbg, (walkflags & WALK_TARGETS) ? tracing : nullptr, deliver);
        result = 1;
    } else {
        if (tracing) {
            void *stack = dbg->stack_current();
            while (dbg->pop(stack)) {
            }
            for (t_delivery_frame *f = tracing; f; f = f->older)
                f->recorded = 0;
        }
        outlet_overflow_begin(t, owner);
        result = 0;
    }
    if (__builtin_expect(tracing != nullptr, 0)) {
        t.frames = tracing->older;
        if (tracing->recorded)
            dbg->pop_outlet(dbg->stack_current(), x);
    }
    outlet_leave(t, frame, owner, proxynum);
    return result;
}

// While the tracing switch is on and nothing but tracing asks for the general
// frame (no probe, no overflow anywhere, no proxies, the stack far from its
// limit), a send that the debugger keeps only as a frame needs no more than
// that frame, in the send's own stack frame and linked to the thread's
// newest, and the walk that marks each receiver on it. The send becomes the
// outermost one when it finds none; the sends nested in it come here too,
// as the lean path stays closed to them while the switch is on.
// False when the general frame must run instead; when the debugger was asked
// (it records this send as it happens), dbg and mode hold its answer.
template <typename Deliver>
[[gnu::always_inline]] inline bool outlet_framesend(t_outlet *x, t_symbol *tracesel, long argc, t_atom *argv,
                                                    int walkflags, Deliver &deliver,
                                                    const t_delivery_debugger *&dbg, long &mode)
{
    t_outlet_threadrec &t = s_outlet_thread;
    const uintptr_t sp = outlet_stackpointer();
    if ((int(g_outlet_cache != 0) | int(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0) |
         int(g_delivery_tracing.load(std::memory_order_relaxed) == 0) |
         int((x->o_flags & OUTLET_FLAG_PROXYOWNER) != 0) | int(t.stacklimit == nullptr) |
         int(sp <= reinterpret_cast<uintptr_t>(t.stacklimit))) != 0)
        return false;
    dbg = delivery_debugger();
    mode = dbg ? outlet_tracemode(t, dbg) : long(DELIVERY_TRACE_NONE);
    if (__builtin_expect(mode == DELIVERY_TRACE_FULL, 0))
        return false;

    char *const outermost = t.outermost ? nullptr : reinterpret_cast<char *>(sp);
    if (__builtin_expect(outermost != nullptr, 0))
        t.outermost = outermost; // no nested frame lies at this address
    t_delivery_frame traced;
    t_delivery_frame *tracing = nullptr;
    if (__builtin_expect(mode != DELIVERY_TRACE_NONE, 1)) {
        traced = {t.frames, x, tracesel, argc, argv, nullptr, 0};
        t.frames = tracing = &traced;
    }
    // A single cord without a breakpoint, the usual case, needs neither the
    // debugger (nothing is recorded before its delivery) nor the gate after.
    t_dll *only = x->o_connections;
    if (tracing && (walkflags & WALK_TARGETS) && only && !only->d_next && only->d_x1 &&
        !(only->d_flags & DLL_FLAG_BREAKPOINT)) {
        traced.target = only;
        deliver(only);
    } else {
        outlet_walk(x, t, x->o_owner, dbg, (walkflags & WALK_TARGETS) ? tracing : nullptr, deliver);
    }
    if (tracing) {
        t.frames = traced.older;
        if (traced.recorded)
            dbg->pop_outlet(dbg->stack_current(), x);
    }
    if (__builtin_expect(outermost != nullptr, 0))
        outlet_outermost_end(t);
    return true;
}

// A send: the frame-only traced walk when it will do, else the general frame.
// A caller that tried the first already passes what the debugger answered.
template <typename Deliver>
inline t_atom_long outlet_send(t_outlet *x, t_symbol *tracesel, long argc, t_atom *argv, int walkflags,
                               Deliver &&deliver, const t_delivery_debugger *dbg = nullptr,
                               long mode = k_trace_unasked)
{
    if (mode == k_trace_unasked && outlet_framesend(x, tracesel, argc, argv, walkflags, deliver, dbg, mode))
        return 1;
    return outlet_sendgeneral(x, tracesel, argc, argv, walkflags, deliver, dbg, mode);
}

unsigned char outlet_kindof(t_symbol *type)
{
    if (!type)
        return 0;
    if (type == ps_bang)
        return OUTLET_KIND_BANG;
    if (type == ps_int)
        return OUTLET_KIND_INT;
    if (type == ps_float)
        return OUTLET_KIND_FLOAT;
    return 0;
}

// Gives the outlet another type (substitution), with its kind bits.
void outlet_settype(t_outlet *x, t_symbol *type)
{
    x->o_type = type;
    x->o_flags = static_cast<unsigned char>((x->o_flags & ~OUTLET_KIND_MASK) | outlet_kindof(type));
}

inline bool outlet_sendable(const t_outlet *x)
{
    return x && !(x->o_flags & OUTLET_FLAG_DISABLED);
}

// ---------------------------------------------------------------- recording for probes

void outlet_cache_free_atoms(t_outlet *x)
{
    if (x->o_cacheatoms) {
        sysmem_freeptr(x->o_cacheatoms);
        x->o_cacheatoms = nullptr;
    }
}

[[gnu::noinline]] void outlet_record(t_outlet *x, t_symbol *s, long argc, const t_atom *argv)
{
    if (!x->o_connections)
        return;
    t_atom probe[OUTLET_CACHE_MAXATOMS];
    long n = std::min<long>(argc, OUTLET_CACHE_MAXATOMS);
    systhread_mutex_newlock(&s_outlet_lock, SYSTHREAD_MUTEX_NORMAL);
    x->o_deliverycount++;
    x->o_cachesel = s;
    if (argc > OUTLET_CACHE_MAXATOMS)
        x->o_flags |= OUTLET_FLAG_CUT;
    else
        x->o_flags &= ~OUTLET_FLAG_CUT;
    if (n == 0) {
        x->o_cacheatom.type = A_NOTHING;
        outlet_cache_free_atoms(x);
        x->o_cachecount = 0;
    } else if (n == 1) {
        x->o_cacheatom = argv[0];
        outlet_cache_free_atoms(x);
        x->o_cachecount = 1;
    } else {
        const long bytes = n * static_cast<long>(sizeof(t_atom));
        t_atom *a = x->o_cacheatoms;
        if (!a)
            a = static_cast<t_atom *>(sysmem_newptr(bytes));
        else if (x->o_cachecount != n) {
            auto *grown = static_cast<t_atom *>(sysmem_resizeptr(a, bytes));
            if (!grown)
                sysmem_freeptr(a);
            a = grown;
        }
        x->o_cacheatoms = a;
        if (a) {
            std::memcpy(a, argv, static_cast<size_t>(bytes));
            x->o_cachecount = n;
        } else {
            x->o_cachecount = 0;
        }
    }
    struct _jpatchline *cord = x->o_probecord;
    if (cord && n)
        std::memcpy(probe, argv, static_cast<size_t>(n) * sizeof(t_atom));
    systhread_mutex_unlock(s_outlet_lock);
    if (cord && s)
        object_method(cord, s_sym_setdata, s, reinterpret_cast<void *>(n), probe);
}

// ---------------------------------------------------------------- deliveries

// Untyped bang, int and float: the receiver's method under exactly that
// selector, else "doesn't understand".
//
// A walk over a fan keeps the last answer of its own: receivers of a fan are
// mostly of one class, and the same class with its message list unchanged
// has the same method, as the thread's memo holds too (an answer is kept only
// when the thread's memo holds it, so both keep the same cases).
struct t_walkmemo {
    const t_kivclass *c = nullptr;
    const t_messlist *list = nullptr;
    t_atom_long count = 0;
    t_messlist *entry = nullptr;
};

t_messlist *outlet_exact(void *receiver, t_symbol *s, t_walkmemo *w)
{
    auto *o = static_cast<t_object *>(receiver);
    t_messlist *m = dispatch_mess(o, s);
    if (!m || m->sym != s)
        return nullptr;
    if (w && o->messlist) {
        t_kivclass *c = obj_classof(o);
        const t_lookupmemo &kept = dispatch_memo_slot(c, s);
        if (c && kept.c == c && kept.sel == s && kept.entry == m && kept.list == c->messlist &&
            kept.count == c->count)
            *w = {c, c->messlist, c->count, m};
    }
    return m;
}

// The method the walk's record or the thread's memo holds for the receiver's
// class, else null (then the full lookup runs).
[[gnu::always_inline]] inline t_messlist *outlet_memohit(void *receiver, t_symbol *s, t_walkmemo *w)
{
    auto *o = static_cast<t_object *>(receiver);
    if (!o->messlist)
        return nullptr;
    const t_kivclass *c = obj_classof(o);
    if (!c || (c->flags & CLASS_FLAG_OBJECTMETHODS))
        return nullptr;
    if (w && c == w->c && c->messlist == w->list && c->count == w->count && w->entry->sym == s)
        return w->entry;
    const t_lookupmemo &m = dispatch_memo_slot(c, s);
    if (m.c == c && m.sel == s && m.list == c->messlist && m.count == c->count && m.entry->sym == s) {
        if (w)
            *w = {c, c->messlist, c->count, m.entry};
        return m.entry;
    }
    return nullptr;
}

// rx is the record's receiver, passed by a caller that has it already. The
// usual case (a method the memo holds, no monitor) is made in place in each
// walk, so that a fan of receivers costs no call of its own per receiver;
// the rest is a call of its own.
// What a monitor on the record is told: the message and its value.
inline void deliver_notify(t_dll *r)
{
    dll_notify(r, ps_bang, 0, nullptr);
}

inline void deliver_notify(t_dll *r, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    dll_notify(r, ps_int, 1, &a);
}

inline void deliver_notify(t_dll *r, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    dll_notify(r, ps_float, 1, &a);
}

// The selector of a bang (no value), an int (a t_atom_long) or a float (a
// double): the value's type picks the message, and the method's shape is
// void (*)(void *, V...).
template <typename... V> inline t_symbol *deliver_selector()
{
    static_assert(sizeof...(V) == 0 || (sizeof...(V) == 1 &&
                                        ((std::is_same_v<V, t_atom_long> || std::is_same_v<V, double>)&&...)),
                  "a bang, an int or a float");
    if constexpr (sizeof...(V) == 0)
        return ps_bang;
    else if constexpr ((std::is_same_v<V, double> && ...))
        return ps_float;
    else
        return ps_int;
}

template <typename... V> using t_deliverfn = void (*)(void *, V...);

[[gnu::noinline]] void deliver_full(t_dll *r, void *rx, t_walkmemo *w, auto... v)
{
    t_symbol *const s = deliver_selector<decltype(v)...>();
    if (!rx)
        return; // cut during this send
    if (t_messlist *m = outlet_exact(rx, s, w)) {
        if (r->d_flags & DLL_FLAG_MONITOR)
            deliver_notify(r, v...);
        delivery_fn<t_deliverfn<decltype(v)...>>(m->fun)(rx, v...);
    } else {
        nomess(rx, s);
    }
}

[[gnu::always_inline]] inline void deliver_untyped(t_dll *r, void *rx, t_walkmemo *w, auto... v)
{
    t_messlist *m = rx ? outlet_memohit(rx, deliver_selector<decltype(v)...>(), w) : nullptr;
    if (__builtin_expect(m && !(r->d_flags & DLL_FLAG_MONITOR), 1))
        delivery_fn<t_deliverfn<decltype(v)...>>(m->fun)(rx, v...);
    else
        deliver_full(r, rx, w, v...);
}

void deliver_anything(t_dll *r, t_symbol *s, long argc, t_atom *argv, long strict)
{
    if (!r->d_x1)
        return; // cut during this send
    t_messlist *m = typedmess_lookup(static_cast<t_object *>(r->d_x1), s, strict);
    if (!m)
        return;
    if (r->d_flags & DLL_FLAG_MONITOR)
        dll_notify(r, s, argc, argv);
    typedmess_fun(static_cast<t_object *>(r->d_x1), m, s, static_cast<short>(argc), argv);
}

// Atom counts arrive as 16-bit numbers; a negative count or a missing array
// carries no atoms.
inline bool outlet_badatoms(short argc, const t_atom *argv)
{
    return argc < 0 || (argc > 0 && !argv);
}

// ---------------------------------------------------------------- connections

void outlet_publish_head(t_outlet *x, t_dll *head)
{
    // Senders on other threads read the head without a lock: the record must
    // be complete before it becomes reachable.
    std::atomic_ref<t_dll *>(x->o_connections).store(head, std::memory_order_release);
}

// Keeps the receiver of an outlet's only connection in the outlet, so that a
// send of a single cord passes it on without waiting to read the record
// first: along a chain of sends that read is what each hop waits for. A send
// uses it only while it matches the record, so a list changed without
// telling (reordered or swapped) costs speed, never a wrong receiver.
void outlet_refresh_sole(t_outlet *x)
{
    t_dll *head = x->o_connections;
    void *sole = head && !head->d_next ? head->d_x1 : nullptr;
    std::atomic_ref<void *>(x->o_sole).store(sole, std::memory_order_relaxed);
}

const char *outlet_receiver_classname(void *receiver)
{
    if (inlet_isinlet(receiver))
        return object_classname(static_cast<t_inlet *>(receiver)->i_owner)->name;
    return object_classname(receiver)->name;
}

// The check of outlet_add (warn) and outlet_canadd (silent): 0 accepts.
t_atom_long outlet_check(t_outlet *x, void *receiver, bool warn)
{
    if (!receiver)
        return 1;
    if (!delivery_isobject(receiver)) {
        if (warn)
            error("bad receiver");
        return 1;
    }
    for (t_dll *r = x->o_connections; r; r = r->d_next) {
        if (r->d_x1 == receiver) {
            if (warn)
                object_warn(static_cast<t_object *>(receiver), "outlet_add: already in table");
            return 1;
        }
    }
    t_symbol *type = x->o_type;
    if (!type)
        return 0;
    if (method checkin = zgetfn(static_cast<t_object *>(receiver), s_sym_checkin)) {
        if (delivery_fn<t_checkinfn>(checkin)(receiver, type) == 0)
            return 0;
        if (warn) {
            object_error(x->o_owner, "can't connect (%s) to (%s)", object_classname(x->o_owner)->name,
                         outlet_receiver_classname(receiver));
            object_error(x->o_owner, "(doesn't match \"%s\")", type->name);
        }
        return 1;
    }
    auto *obj = static_cast<t_object *>(receiver);
    if (zgetfn(obj, type) || zgetfn(obj, ps_anything))
        return 0;
    if (type == ps_list || type == ps_float || type == ps_int)
        return (zgetfn(obj, ps_int) || zgetfn(obj, ps_float)) ? 0 : 1;
    return 1;
}

// The region inside which the outlet's connections change: the one inside
// which the owner's scheduler runs its clocks, so that no clock of it walks
// a list while it changes.
t_critical outlet_connection_region(t_outlet *x)
{
    return scheduler_get_timer_critical(scheduler_fromobject(x->o_owner));
}

// Takes a record out of its outlet's list. While a send is in progress on
// this thread a walk may still hold it: it is kept, marked, until the
// outermost send ends.
void outlet_unlink(t_outlet *x, t_dll *r)
{
    if (x->o_connections == r)
        outlet_publish_head(x, r->d_next);
    t_outlet_threadrec &t = s_outlet_thread;
    if (!t.outermost) {
        object_free(r); // dll_free unlinks it from its neighbours
        outlet_refresh_sole(x);
        return;
    }
    if (r->d_prev)
        r->d_prev->d_next = r->d_next;
    if (r->d_next)
        r->d_next->d_prev = r->d_prev;
    r->d_x1 = nullptr;
    r->d_x2 = nullptr;
    r->d_prev = t.pending;
    t.pending = r;
    outlet_refresh_sole(x);
}

t_dll *outlet_find(t_outlet *x, void *receiver)
{
    for (t_dll *r = x->o_connections; r; r = r->d_next)
        if (r->d_x1 == receiver)
            return r;
    return nullptr;
}

// ---------------------------------------------------------------- outlet error listener

void listener_show(t_outlet_error_listener *x)
{
    delivery_patcher_error_obtrusive_owner(x->l_patcher, x->l_owner, k_overflow_text,
                                           reinterpret_cast<t_object *>(x), nullptr);
}

void listener_dismissed(t_outlet_error_listener *x)
{
    object_free(x);
}

void outlet_error_listener_free(t_outlet_error_listener *x)
{
    delivery_patcher_set_outletsdisabled(x->l_patcher, 0);
    s_outlet_insideoverflow.fetch_sub(1, std::memory_order_acq_rel);
    qelem_free(x->l_qelem);
    x->l_qelem = nullptr;
}

void listener_makeclass()
{
    outlet_syms_init();
    t_kivclass *c = class_new("outlet_error_listener", nullptr, delivery_method(outlet_error_listener_free),
                              sizeof(t_outlet_error_listener), nullptr, 0);
    if (!c)
        return;
    // Patchers may tell the listener with a typed or an untyped message; it
    // reads no arguments either way.
    class_addmethod(c, delivery_method(listener_dismissed), "errordismissed", A_GIMME, 0);
    class_register(s_sym_nobox, c);
    s_listener_class = c;
}

t_outlet_error_listener *outlet_error_listener_new(t_object *owner, void *patcher)
{
    std::call_once(s_listener_once, listener_makeclass);
    if (!s_listener_class)
        return nullptr;
    auto *x = static_cast<t_outlet_error_listener *>(object_alloc(s_listener_class));
    if (!x)
        return nullptr;
    x->l_patcher = patcher;
    x->l_owner = owner;
    // The message is shown from the main thread, whichever thread overflowed.
    x->l_qelem = qelem_new(x, delivery_method(listener_show));
    qelem_set(x->l_qelem);
    return x;
}

} // namespace

// ---------------------------------------------------------------- helpers shared with inlets

t_atom_long delivery_trunc(double f)
{
    if (std::isnan(f))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<t_atom_long>::min());
    constexpr double hi = 9223372036854775807.0; // rounds up to 2^63
    if (f <= lo)
        return std::numeric_limits<t_atom_long>::min();
    if (f >= hi)
        return std::numeric_limits<t_atom_long>::max();
    return static_cast<t_atom_long>(f);
}

t_kivclass *delivery_class_new(const char *name, method freefn, long size,
                               std::initializer_list<t_delivery_methoddecl> methods)
{
    outlet_syms_init();
    t_kivclass *c = class_new(name, nullptr, freefn, size, nullptr, 0);
    if (!c)
        return nullptr;
    c->tiny = 1;
    c->flags |= CLASS_FLAG_NOATTRIBUTES;
    for (const t_delivery_methoddecl &m : methods)
        class_addmethod(c, m.fn, m.name, m.type1, m.type2, 0);
    class_register(s_sym_nobox, c);
    return c;
}

bool delivery_ownerok(void *owner, const char *kind)
{
    if (!owner || (delivery_isobject(owner) && !delivery_classof(owner)->tiny))
        return true;
    bug("%s_new: %s: object has no %s list", kind, object_classname(owner)->name, kind);
    return false;
}

void delivery_freelines(t_object *owner, void *end)
{
    outlet_syms_init();
    t_object *patcher = nullptr, *box = nullptr;
    object_obex_lookup(owner, s_sym_patcher, &patcher);
    object_obex_lookup(owner, s_sym_box, &box);
    if (patcher && box)
        object_method(patcher, s_sym_freelines, box, nullptr, end);
}

bool outlet_isoutlet(const void *x)
{
    return delivery_isobject(x) && s_outlet_class && delivery_classof(x) == s_outlet_class;
}

// ---------------------------------------------------------------- connection records

void dll_initclass(void)
{
    std::call_once(s_dll_once, [] {
        t_kivclass *c =
            class_new("dll", delivery_method(dll_new), delivery_method(dll_free), sizeof(t_dll), nullptr, 0);
        if (c)
            c->flags |= CLASS_FLAG_NOATTRIBUTES;
        s_dll_class = c;
    });
}

t_dll *dll_new(void)
{
    dll_initclass();
    if (!s_dll_class)
        return nullptr;
    auto *x = static_cast<t_dll *>(object_alloc(s_dll_class));
    if (!x)
        return nullptr;
    x->d_next = x->d_prev = nullptr;
    x->d_x1 = x->d_x2 = nullptr;
    x->d_flags = 0;
    return x;
}

void dll_free(t_dll *x)
{
    if (x->d_prev)
        x->d_prev->d_next = x->d_next;
    if (x->d_next)
        x->d_next->d_prev = x->d_prev;
    x->d_next = x->d_prev = nullptr;
}

// ---------------------------------------------------------------- creating and removing

namespace
{
t_outlet *outlet_make(void *owner, t_symbol *type)
{
    t_kivclass *c = outlet_class();
    if (!c)
        return nullptr;
    if (!delivery_ownerok(owner, "outlet"))
        return nullptr;
    auto *x = static_cast<t_outlet *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->o_connections = nullptr;
    x->o_owner = static_cast<t_object *>(owner);
    x->o_type = type;
    x->o_feedinlet = nullptr;
    x->o_next = nullptr;
    x->o_cachesel = nullptr;
    x->o_cacheatom.type = A_NOTHING;
    x->o_cacheatom.value.w_long = 0;
    x->o_cachecount = 0;
    x->o_cacheatoms = nullptr;
    x->o_probecord = nullptr;
    x->o_deliverycount = 0;
    x->o_sole = nullptr;
    // Outlets of proxy owners hide the announced inlet while they send; the
    // mark saves every send the trip to the owner's class.
    x->o_flags = outlet_kindof(type);
    if (owner && (delivery_classof(owner)->flags & CLASS_FLAG_PROXYOWNER))
        x->o_flags |= OUTLET_FLAG_PROXYOWNER;
    return x;
}

t_outlet **outlet_listhead(void *owner)
{
    return reinterpret_cast<t_outlet **>(&static_cast<t_object *>(owner)->outlets);
}
} // namespace

void outlet_markproxyowner(void *owner)
{
    if (!delivery_isobject(owner) || delivery_classof(owner)->tiny)
        return;
    for (t_outlet *o = *outlet_listhead(owner); o; o = o->o_next)
        o->o_flags |= OUTLET_FLAG_PROXYOWNER;
}

t_outlet *c_outlet_new(void *owner, t_symbol *type)
{
    t_outlet *x = outlet_make(owner, type);
    if (x && owner) {
        t_outlet **head = outlet_listhead(owner);
        x->o_next = *head;
        *head = x;
    }
    return x;
}

t_outlet *outlet_new(void *owner, const char *type)
{
    return c_outlet_new(owner, type ? gensym(type) : nullptr);
}

t_outlet *bangout(void *owner)
{
    return c_outlet_new(owner, ps_bang);
}
t_outlet *intout(void *owner)
{
    return c_outlet_new(owner, ps_int);
}
t_outlet *floatout(void *owner)
{
    return c_outlet_new(owner, ps_float);
}
t_outlet *listout(void *owner)
{
    return c_outlet_new(owner, ps_list);
}

t_outlet *outlet_append(void *owner, t_symbol *, t_symbol *type)
{
    t_outlet *x = outlet_make(owner, type);
    if (x && owner) {
        t_outlet **p = outlet_listhead(owner);
        while (*p)
            p = &(*p)->o_next;
        *p = x;
    }
    return x;
}

t_outlet *outlet_insert_after(void *owner, t_symbol *name, t_symbol *type, t_outlet *prev)
{
    if (!prev)
        return c_outlet_new(owner, type);
    (void)name;
    t_outlet *x = outlet_make(owner, type);
    if (x && owner) {
        x->o_next = prev->o_next;
        prev->o_next = x;
    }
    return x;
}

void outlet_delete(t_outlet *x)
{
    if (!outlet_isoutlet(x))
        return;
    if (t_object *owner = x->o_owner)
        delivery_freelines(owner, x);
    object_free(x);
}

void outlet_free(t_outlet *x)
{
    while (t_dll *r = x->o_connections) {
        outlet_rm(x, r->d_x1);
        if (x->o_connections == r) // not removable: never loop for ever
            break;
    }
    if (t_object *owner = x->o_owner)
        if (!delivery_unlink(outlet_listhead(owner), x, &t_outlet::o_next))
            bug("outlet: %s: didn't find it", object_classname(owner)->name);
    outlet_cache_free_atoms(x);
}

// ---------------------------------------------------------------- connecting

t_atom_long outlet_add(void *o, void *receiver)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!outlet_isoutlet(x)) {
        bug("chainapply");
        return 1;
    }
    t_critical region = outlet_connection_region(x);
    critical_enter(region);
    if (outlet_check(x, receiver, true)) {
        critical_exit(region);
        return 1;
    }
    t_dll *r = dll_new();
    if (!r) {
        critical_exit(region);
        return 1;
    }
    r->d_x1 = receiver;
    r->d_x2 =
        x->o_type ? reinterpret_cast<void *>(egetfn(static_cast<t_object *>(receiver), x->o_type)) : nullptr;
    r->d_flags = 0;
    r->d_next = x->o_connections;
    if (r->d_next)
        r->d_next->d_prev = r;
    outlet_publish_head(x, r);
    outlet_refresh_sole(x);
    if (inlet_isinlet(receiver))
        inlet_notify(static_cast<t_inlet *>(receiver), x, r);
    critical_exit(region);
    return 0;
}

t_atom_long outlet_canadd(void *o, void *receiver)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!outlet_isoutlet(x)) {
        bug("chainapply");
        return 0;
    }
    return outlet_check(x, receiver, false) ? 0 : 1;
}

void outlet_rm(void *o, void *receiver)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!outlet_isoutlet(x)) {
        bug("chainapply");
        return;
    }
    t_critical region = outlet_connection_region(x);
    critical_enter(region);
    t_dll *r = outlet_find(x, receiver);
    if (!r) {
        bug("outlet_rm: wasn't in table");
        critical_exit(region);
        return;
    }
    if (inlet_isinlet(receiver))
        inlet_notify(static_cast<t_inlet *>(receiver), x, nullptr);
    outlet_unlink(x, r);
    critical_exit(region);
}

void outlet_notify(t_outlet *x)
{
    if (!x)
        return;
    if (t_inlet *in = x->o_feedinlet) {
        for (t_dll *b = in->i_connections; b; b = b->d_next) {
            auto *o = static_cast<t_outlet *>(b->d_x2);
            if (!outlet_isoutlet(o))
                continue;
            if (o->o_feedinlet) {
                outlet_notify(o);
            } else if (o->o_owner) {
                if (method fn = zgetfn(o->o_owner, s_sym_userconnect))
                    delivery_fn<t_userconnectfn>(fn)(o->o_owner, o);
            }
        }
        return;
    }
    if (x->o_owner)
        if (method fn = zgetfn(x->o_owner, s_sym_userconnect))
            delivery_fn<t_userconnectfn>(fn)(x->o_owner, x);
}

// ---------------------------------------------------------------- senders

namespace
{

// The typed deliveries: the method kept in the record, unless the record is
// monitored or kept none.
[[gnu::noinline]] void deliver_record(t_dll *r, auto... v)
{
    if (!r->d_x1)
        return; // cut during this send
    auto fn = delivery_fn<t_deliverfn<decltype(v)...>>(r->d_x2);
    if (r->d_flags & DLL_FLAG_MONITOR)
        deliver_notify(r, v...);
    if (fn)
        fn(r->d_x1, v...);
    else
        deliver_untyped(r, r->d_x1, nullptr, v...);
}

inline void deliver_typed(t_dll *r, void *rx, auto... v)
{
    auto fn = delivery_fn<t_deliverfn<decltype(v)...>>(r->d_x2);
    if (__builtin_expect(fn && !(r->d_flags & DLL_FLAG_MONITOR), 1))
        fn(rx, v...);
    else
        deliver_record(r, v...);
}

inline void deliver_list(t_dll *r, short argc, t_atom *argv)
{
    if (!r->d_x1)
        return; // cut during this send
    if (__builtin_expect(r->d_flags & DLL_FLAG_MONITOR, 0))
        dll_notify(r, ps_list, argc, argv);
    stdlist(r->d_x1, ps_list, argc, argv);
}

// a == b, compared where the compiler cannot see it: told they are equal, it
// would pass the record's receiver instead of the outlet's copy, and the next
// hop would wait for the record to be read again.
inline bool outlet_samereceiver(void *a, void *b)
{
#if defined(__x86_64__)
    bool same;
    asm("cmp %2, %1" : "=@ccz"(same) : "r"(a), "r"(b));
    return same;
#else
    return a == b;
#endif
}

// The walk of the lean path below. Records cut during the send are passed
// over by the deliveries themselves (a cut record has neither receiver nor
// method), which saves the typed deliveries a test.
template <typename Deliver> [[gnu::always_inline]] inline void outlet_fastwalk(t_outlet *x, Deliver &deliver)
{
    t_object *owner = x->o_owner;
    // Two receivers a turn: on a fan the jump back is a good part of the
    // cost of a receiver.
    for (t_dll *r = x->o_connections; r;) {
        deliver(r);
        if (outlet_overflow_gate() && outlet_silenced(s_outlet_thread, owner))
            break;
        if (!(r = r->d_next))
            break;
        deliver(r);
        if (outlet_overflow_gate() && outlet_silenced(s_outlet_thread, owner))
            break;
        r = r->d_next;
    }
}

// The lean path of a send that finds no other send in progress on its
// thread: it marks the thread, walks and does the clean-up of the outermost
// send. False when the general frame must run instead (first send of the
// thread, or the stack near its limit).
template <typename Deliver>
[[gnu::always_inline]] inline bool outlet_fastsend_outermost(t_outlet *x, Deliver deliver)
{
    t_outlet_threadrec &t = s_outlet_thread;
    const uintptr_t sp = outlet_stackpointer();
    if (outlet_proxyhiding(x) || t.outermost || !t.stacklimit ||
        sp <= reinterpret_cast<uintptr_t>(t.stacklimit) || outlet_slowmode())
        return false;
    t.outermost = reinterpret_cast<char *>(sp); // no nested frame lies at this address
    t.nestedlimit = reinterpret_cast<uintptr_t>(t.stacklimit);
    outlet_fastwalk(x, deliver);
    if (__builtin_expect(t.overflow || t.pending, 0)) {
        outlet_outermost_end(t);
    } else {
        t.outermost = nullptr;
        t.nestedlimit = UINTPTR_MAX;
    }
    return true;
}

enum t_fastresult { FAST_SENT, FAST_GENERAL, FAST_OUTERMOST };

// The lean path once the outlet's flags are known to allow it.
template <typename Deliver> inline t_fastresult outlet_fastsend_nested(t_outlet *x, Deliver &deliver)
{
    // Above the limit only while an outermost send is in progress.
    if (__builtin_expect(outlet_stackpointer() <= s_outlet_thread.nestedlimit, 0))
        return FAST_OUTERMOST;
    outlet_fastwalk(x, deliver);
    return FAST_SENT;
}

// The lean typed path of a nested send: a single connection (the usual
// cord) leaves nothing to walk or gate after its delivery, so the send keeps
// nothing across the call; more connections are walked by a call of its own.
// A record put in during a delivery goes first and is not part of this walk.
template <typename Deliver, typename Walk>
[[gnu::always_inline]] inline t_fastresult outlet_typedsend_nested(t_outlet *x, Deliver deliver, Walk walk)
{
    if (__builtin_expect(outlet_stackpointer() <= s_outlet_thread.nestedlimit, 0))
        return FAST_OUTERMOST;
    t_dll *only = x->o_connections;
    void *sole = std::atomic_ref<void *>(x->o_sole).load(std::memory_order_relaxed);
    if (__builtin_expect(only && !only->d_next, 1)) {
        if (__builtin_expect(outlet_samereceiver(only->d_x1, sole), 1)) {
            deliver(only, sole);
        } else {
            deliver(only, only->d_x1);
        }
    } else if (only) {
        walk(x);
    }
    return FAST_SENT;
}

[[gnu::noinline]] void outlet_bang_walk(t_outlet *x)
{
    auto deliver = [](t_dll *r) { deliver_typed(r, r->d_x1); };
    outlet_fastwalk(x, deliver);
}

[[gnu::noinline]] void outlet_int_walk(t_outlet *x, t_atom_long n)
{
    auto deliver = [n](t_dll *r) { deliver_typed(r, r->d_x1, n); };
    outlet_fastwalk(x, deliver);
}

[[gnu::noinline]] void outlet_float_walk(t_outlet *x, double f)
{
    auto deliver = [f](t_dll *r) { deliver_typed(r, r->d_x1, f); };
    outlet_fastwalk(x, deliver);
}

// The common case, without the general frame: nothing to record or trace, no
// overflow anywhere, an owner without proxies and the stack far from its
// limit. A send nested inside another on its thread then writes nothing to
// the thread's record. Anything else is answered before a delivery is made:
// FAST_OUTERMOST when no send is in progress on the thread (or the stack is
// near its limit), FAST_GENERAL for the general frame.
template <typename Deliver> inline t_fastresult outlet_fastsend(t_outlet *x, Deliver &&deliver)
{
    if (__builtin_expect(outlet_proxyhiding(x), 0))
        return FAST_GENERAL;
    return outlet_fastsend_nested(x, deliver);
}

[[gnu::noinline]] t_atom_long outlet_bang_general(t_outlet *x, const t_delivery_debugger *dbg = nullptr,
                                                  long mode = k_trace_unasked)
{
    if (g_outlet_cache)
        outlet_record(x, ps_bang, 0, nullptr);
    if (x->o_type == ps_bang)
        return outlet_send(
            x, ps_bang, 0, nullptr, WALK_TARGETS, [](t_dll *r) { deliver_typed(r, r->d_x1); }, dbg, mode);
    return outlet_send(
        x, ps_bang, 0, nullptr, WALK_TARGETS, [](t_dll *r) { deliver_untyped(r, r->d_x1, nullptr); }, dbg,
        mode);
}

[[gnu::noinline]] t_atom_long outlet_int_general(t_outlet *x, t_atom_long n,
                                                 const t_delivery_debugger *dbg = nullptr,
                                                 long mode = k_trace_unasked)
{
    t_atom a;
    atom_setlong(&a, n);
    if (g_outlet_cache)
        outlet_record(x, ps_int, 1, &a);
    if (x->o_type == ps_int)
        return outlet_send(
            x, ps_int, 1, &a, WALK_TARGETS, [n](t_dll *r) { deliver_typed(r, r->d_x1, n); }, dbg, mode);
    return outlet_send(
        x, ps_int, 1, &a, WALK_TARGETS, [n](t_dll *r) { deliver_untyped(r, r->d_x1, nullptr, n); }, dbg,
        mode);
}

[[gnu::noinline]] t_atom_long outlet_float_general(t_outlet *x, double f,
                                                   const t_delivery_debugger *dbg = nullptr,
                                                   long mode = k_trace_unasked)
{
    t_atom a;
    atom_setfloat(&a, f);
    if (g_outlet_cache)
        outlet_record(x, ps_float, 1, &a);
    if (x->o_type == ps_float)
        return outlet_send(
            x, ps_float, 1, &a, WALK_TARGETS, [f](t_dll *r) { deliver_typed(r, r->d_x1, f); }, dbg, mode);
    return outlet_send(
        x, ps_float, 1, &a, WALK_TARGETS, [f](t_dll *r) { deliver_untyped(r, r->d_x1, nullptr, f); }, dbg,
        mode);
}

[[gnu::noinline]] t_atom_long outlet_list_general(t_outlet *x, t_symbol *s, short argc, t_atom *argv)
{
    if (g_outlet_cache)
        outlet_record(x, ps_list, argc, argv);
    return outlet_send(x, s ? s : ps_list, argc, argv, WALK_TARGETS,
                       [argc, argv](t_dll *r) { deliver_list(r, argc, argv); });
}

[[gnu::noinline]] t_atom_long outlet_anything_general(t_outlet *x, t_symbol *s, short argc, t_atom *argv)
{
    if (g_outlet_cache)
        outlet_record(x, s, argc, argv);
    return outlet_send(x, s, argc, argv, WALK_TARGETS,
                       [s, argc, argv](t_dll *r) { deliver_anything(r, s, argc, argv, 0); });
}

// Each typed sender tries the lean path, then (as a call of its own, so that
// the lean path keeps few registers) the lean outermost path, then (as a call
// of its own again, so that the outermost send of every message sets up no
// frame for what it does not use) the framed single cord, then the traced
// walk, then the general frame, told what the debugger answered if it was
// asked. A typed send's argument is made an atom only there, for its frame.
// A send nested in another that did not take the lean path: the thread's
// outermost send closed it (tracing, probing, an overflow) or the stack is
// near its limit. The lean outermost path is no use then, and trying it
// would cost a traced send the set-up of a frame for the walk.
inline bool outlet_nestedclosed()
{
    return __builtin_expect(s_outlet_thread.outermost != nullptr, 0);
}

// The end of a framed send that the debugger came to record while it ran.
[[gnu::noinline, gnu::cold]] void outlet_framed_pop(t_outlet *x)
{
    if (const t_delivery_debugger *dbg = delivery_debugger())
        dbg->pop_outlet(dbg->stack_current(), x);
}

template <typename Deliver, typename General>
[[gnu::always_inline]] inline t_atom_long outlet_typed_traced(t_outlet *x, t_symbol *s, long argc,
                                                              t_atom *argv, Deliver deliver, General general)
{
    const t_delivery_debugger *dbg = nullptr;
    long mode = k_trace_unasked;
    if (outlet_framesend(x, s, argc, argv, WALK_TARGETS, deliver, dbg, mode))
        return 1;
    return general(dbg, mode);
}

[[gnu::noinline]] t_atom_long outlet_bang_traced(t_outlet *x)
{
    return outlet_typed_traced(
        x, ps_bang, 0, nullptr, [](t_dll *r) { deliver_typed(r, r->d_x1); },
        [x](const t_delivery_debugger *dbg, long mode) { return outlet_bang_general(x, dbg, mode); });
}

[[gnu::noinline]] t_atom_long outlet_int_traced(t_outlet *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return outlet_typed_traced(
        x, ps_int, 1, &a, [n](t_dll *r) { deliver_typed(r, r->d_x1, n); },
        [x, n](const t_delivery_debugger *dbg, long mode) { return outlet_int_general(x, n, dbg, mode); });
}

[[gnu::noinline]] t_atom_long outlet_float_traced(t_outlet *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    return outlet_typed_traced(
        x, ps_float, 1, &a, [f](t_dll *r) { deliver_typed(r, r->d_x1, f); },
        [x, f](const t_delivery_debugger *dbg, long mode) { return outlet_float_general(x, f, dbg, mode); });
}

// A typed send while tracing is all that closes the lean path and the
// debugger's kept answer still holds: its frame (when the debugger keeps
// frames) and its single cord without a breakpoint, with no more asked or
// kept than that. Nested is a send inside another on its thread; else the
// send finds none and becomes the outermost one. Anything else goes on to
// the traced walk.
template <bool Nested, typename Deliver, typename Traced>
[[gnu::always_inline]] inline t_atom_long outlet_typed_framed(t_outlet *x, t_symbol *s, long argc,
                                                              t_atom *argv, Deliver deliver, Traced traced)
{
    t_outlet_threadrec &t = s_outlet_thread;
    const uintptr_t sp = outlet_stackpointer();
    t_dll *only = x->o_connections;
    // The switch and the debugger move the epoch when they change, so a kept
    // answer under the current epoch also says that both are there and that
    // the thread's record is set up. Each test is all but always passed:
    // branches cost fewer instructions here than folding them into one.
    if (__builtin_expect(g_outlet_cache != 0, 0) ||
        __builtin_expect(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0, 0) ||
        __builtin_expect(t.traceepoch != g_delivery_traceepoch.load(std::memory_order_acquire), 0) ||
        __builtin_expect(sp <= reinterpret_cast<uintptr_t>(t.stacklimit), 0))
        return traced();
    if (!only)
        return 1; // nothing to deliver, and nothing can look at the frame meanwhile
    if (__builtin_expect(only->d_next != nullptr, 0) || __builtin_expect(only->d_x1 == nullptr, 0) ||
        __builtin_expect((only->d_flags & DLL_FLAG_BREAKPOINT) != 0, 0))
        return traced();
    if (!Nested)
        t.outermost = reinterpret_cast<char *>(sp); // no nested frame lies at this address
    if (t.tracemode == DELIVERY_TRACE_NONE) {
        deliver(only);
    } else {
        t_delivery_frame frame = {t.frames, x, s, argc, argv, only, 0};
        t.frames = &frame;
        deliver(only);
        t.frames = frame.older;
        if (__builtin_expect(frame.recorded != 0, 0))
            outlet_framed_pop(x);
    }
    if (!Nested) {
        if (__builtin_expect(t.overflow || t.pending, 0))
            outlet_outermost_end(t);
        else
            t.outermost = nullptr;
    }
    return 1;
}

template <bool Nested> [[gnu::noinline]] t_atom_long outlet_bang_framed(t_outlet *x)
{
    return outlet_typed_framed<Nested>(
        x, ps_bang, 0, nullptr, [](t_dll *r) { deliver_typed(r, r->d_x1); },
        [x] { return outlet_bang_traced(x); });
}

template <bool Nested> [[gnu::noinline]] t_atom_long outlet_int_framed(t_outlet *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return outlet_typed_framed<Nested>(
        x, ps_int, 1, &a, [n](t_dll *r) { deliver_typed(r, r->d_x1, n); },
        [x, n] { return outlet_int_traced(x, n); });
}

template <bool Nested> [[gnu::noinline]] t_atom_long outlet_float_framed(t_outlet *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    return outlet_typed_framed<Nested>(
        x, ps_float, 1, &a, [f](t_dll *r) { deliver_typed(r, r->d_x1, f); },
        [x, f] { return outlet_float_traced(x, f); });
}

[[gnu::noinline]] t_atom_long outlet_bang_outer(t_outlet *x)
{
    if (outlet_fastsend_outermost(x, [](t_dll *r) { deliver_typed(r, r->d_x1); }))
        return 1;
    return outlet_bang_framed<false>(x);
}

[[gnu::noinline]] t_atom_long outlet_int_outer(t_outlet *x, t_atom_long n)
{
    if (outlet_fastsend_outermost(x, [n](t_dll *r) { deliver_typed(r, r->d_x1, n); }))
        return 1;
    return outlet_int_framed<false>(x, n);
}

[[gnu::noinline]] t_atom_long outlet_float_outer(t_outlet *x, double f)
{
    if (outlet_fastsend_outermost(x, [f](t_dll *r) { deliver_typed(r, r->d_x1, f); }))
        return 1;
    return outlet_float_framed<false>(x, f);
}

// Untyped bang, int and float sends and lists and selector messages, kept
// apart from the typed ones so that each path keeps only its own registers.
[[gnu::noinline]] t_atom_long outlet_bang_untyped(t_outlet *x)
{
    t_walkmemo w;
    auto deliver = [&w](t_dll *r) { deliver_untyped(r, r->d_x1, &w); };
    if (outlet_fastsend(x, deliver) == FAST_SENT || outlet_fastsend_outermost(x, deliver))
        return 1;
    return outlet_bang_general(x);
}

[[gnu::noinline]] t_atom_long outlet_int_untyped(t_outlet *x, t_atom_long n)
{
    t_walkmemo w;
    auto deliver = [n, &w](t_dll *r) { deliver_untyped(r, r->d_x1, &w, n); };
    if (outlet_fastsend(x, deliver) == FAST_SENT || outlet_fastsend_outermost(x, deliver))
        return 1;
    return outlet_int_general(x, n);
}

[[gnu::noinline]] t_atom_long outlet_float_untyped(t_outlet *x, double f)
{
    t_walkmemo w;
    auto deliver = [f, &w](t_dll *r) { deliver_untyped(r, r->d_x1, &w, f); };
    if (outlet_fastsend(x, deliver) == FAST_SENT || outlet_fastsend_outermost(x, deliver))
        return 1;
    return outlet_float_general(x, f);
}

// The single cord of an untyped bang, int or float send, in a call of its own
// that keeps no more than the lean typed path does; anything else goes on to
// the untyped sender, whose answer is the send's (0 where it finds the stack
// limit).
template <typename Single, typename Rest>
[[gnu::always_inline]] inline t_atom_long outlet_untyped_cord(t_outlet *x, Single single, Rest rest)
{
    t_atom_long answer = 1;
    if (!(x->o_flags & OUTLET_FLAG_PROXYOWNER) &&
        outlet_typedsend_nested(x, single, [&rest, &answer](t_outlet *w) { answer = rest(w); }) == FAST_SENT)
        return answer;
    return rest(x);
}

[[gnu::noinline]] t_atom_long outlet_bang_cord(t_outlet *x)
{
    return outlet_untyped_cord(
        x, [](t_dll *r, void *rx) { deliver_untyped(r, rx, nullptr); },
        [](t_outlet *w) { return outlet_bang_untyped(w); });
}

[[gnu::noinline]] t_atom_long outlet_int_cord(t_outlet *x, t_atom_long n)
{
    return outlet_untyped_cord(
        x, [n](t_dll *r, void *rx) { deliver_untyped(r, rx, nullptr, n); },
        [n](t_outlet *w) { return outlet_int_untyped(w, n); });
}

[[gnu::noinline]] t_atom_long outlet_float_cord(t_outlet *x, double f)
{
    return outlet_untyped_cord(
        x, [f](t_dll *r, void *rx) { deliver_untyped(r, rx, nullptr, f); },
        [f](t_outlet *w) { return outlet_float_untyped(w, f); });
}

} // namespace

t_atom_long outlet_bang(void *o)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return 0;
    // Typed "bang", enabled, no proxies: the lean path.
    if (__builtin_expect((x->o_flags & OUTLET_LEAN_MASK) == OUTLET_KIND_BANG, 1)) {
        if (outlet_typedsend_nested(
                x, [](t_dll *r, void *rx) { deliver_typed(r, rx); },
                [](t_outlet *w) { outlet_bang_walk(w); }) == FAST_SENT)
            return 1;
        return outlet_nestedclosed() ? outlet_bang_framed<true>(x) : outlet_bang_outer(x);
    }
    if (x->o_flags & OUTLET_FLAG_DISABLED)
        return 0;
    if (x->o_type != ps_bang)
        return outlet_bang_cord(x);
    return outlet_bang_general(x);
}

t_atom_long outlet_int(void *o, t_atom_long n)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return 0;
    // Typed "int", enabled, no proxies: the lean path.
    if (__builtin_expect((x->o_flags & OUTLET_LEAN_MASK) == OUTLET_KIND_INT, 1)) {
        if (outlet_typedsend_nested(
                x, [n](t_dll *r, void *rx) { deliver_typed(r, rx, n); },
                [n](t_outlet *w) { outlet_int_walk(w, n); }) == FAST_SENT)
            return 1;
        return outlet_nestedclosed() ? outlet_int_framed<true>(x, n) : outlet_int_outer(x, n);
    }
    if (x->o_flags & OUTLET_FLAG_DISABLED)
        return 0;
    if (x->o_type != ps_int)
        return outlet_int_cord(x, n);
    return outlet_int_general(x, n);
}

t_atom_long outlet_float(void *o, double f)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return 0;
    // Typed "float", enabled, no proxies: the lean path.
    if (__builtin_expect((x->o_flags & OUTLET_LEAN_MASK) == OUTLET_KIND_FLOAT, 1)) {
        if (outlet_typedsend_nested(
                x, [f](t_dll *r, void *rx) { deliver_typed(r, rx, f); },
                [f](t_outlet *w) { outlet_float_walk(w, f); }) == FAST_SENT)
            return 1;
        return outlet_nestedclosed() ? outlet_float_framed<true>(x, f) : outlet_float_outer(x, f);
    }
    if (x->o_flags & OUTLET_FLAG_DISABLED)
        return 0;
    if (x->o_type != ps_float)
        return outlet_float_cord(x, f);
    return outlet_float_general(x, f);
}

t_atom_long outlet_list(void *o, t_symbol *s, short argc, t_atom *argv)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!outlet_sendable(x) || outlet_badatoms(argc, argv))
        return 0;
    auto deliver = [argc, argv](t_dll *r) { deliver_list(r, argc, argv); };
    if (outlet_fastsend(x, deliver) == FAST_SENT || outlet_fastsend_outermost(x, deliver))
        return 1;
    return outlet_list_general(x, s, argc, argv);
}

t_atom_long outlet_anything(void *o, t_symbol *s, short argc, t_atom *argv)
{
    if (s == ps_list)
        return outlet_list(o, s, argc, argv);
    auto *x = static_cast<t_outlet *>(o);
    if (!outlet_sendable(x) || !s || outlet_badatoms(argc, argv))
        return 0;
    auto deliver = [s, argc, argv](t_dll *r) { deliver_anything(r, s, argc, argv, 0); };
    if (outlet_fastsend(x, deliver) == FAST_SENT || outlet_fastsend_outermost(x, deliver))
        return 1;
    return outlet_anything_general(x, s, argc, argv);
}

t_atom_long outlet_anything_exact(void *o, t_symbol *s, short argc, t_atom *argv)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!outlet_sendable(x) || !s || outlet_badatoms(argc, argv))
        return 0;
    return outlet_send(x, s, argc, argv, WALK_TARGETS,
                       [s, argc, argv](t_dll *r) { deliver_anything(r, s, argc, argv, 1); });
}

t_atom_long outlet_atoms(void *x, short argc, t_atom *argv)
{
    if (argc <= 0 || !argv)
        return 0;
    // The answer is that of the send made: 1 when connections were walked, 0
    // when nothing was sent; the type code for an atom that cannot be sent.
    const short type = argv[0].type;
    if (argc == 1) {
        switch (type) {
        case A_LONG:
            return outlet_int(x, argv[0].value.w_long);
        case A_FLOAT:
            return outlet_float(x, argv[0].value.w_float);
        case A_SYM:
            return outlet_anything(x, argv[0].value.w_sym, 0, nullptr);
        default:
            return type;
        }
    }
    switch (type) {
    case A_LONG:
    case A_FLOAT:
        return outlet_list(x, ps_list, argc, argv);
    case A_SYM:
        return outlet_anything(x, argv[0].value.w_sym, static_cast<short>(argc - 1), argv + 1);
    default:
        return type;
    }
}

// ---------------------------------------------------------------- substitution

void substmess(void *target, t_outlet *stop, t_outlet *subst, t_symbol *s, short argc, t_atom *argv)
{
    struct t_saved {
        t_outlet *outlet;
        t_dll *connections;
        t_symbol *type;
    } saved[k_substmess_maxpairs];
    int n = 0;
    if (delivery_isobject(target) && !delivery_classof(target)->tiny) {
        auto *t = static_cast<t_outlet *>(static_cast<t_object *>(target)->outlets);
        // Pairs beyond the saved ones keep their own connections.
        while (t && subst && n < k_substmess_maxpairs) {
            saved[n++] = {t, t->o_connections, t->o_type};
            t->o_connections = subst->o_connections;
            outlet_refresh_sole(t);
            outlet_settype(t, subst->o_type);
            subst = subst->o_next;
            if (!subst || subst == stop)
                break;
            t = t->o_next;
        }
    }
    typedmess(static_cast<t_object *>(target), s, argc, argv);
    for (int i = 0; i < n; ++i) {
        saved[i].outlet->o_connections = saved[i].connections;
        outlet_refresh_sole(saved[i].outlet);
        outlet_settype(saved[i].outlet, saved[i].type);
    }
}

namespace
{
// A connection through an inlet reaches the inlet's owner, unless only
// leftmost inlets may be reached.
t_atom_long substmess_connections(void *o, t_outlet *subst, t_symbol *s, short argc, t_atom *argv,
                                  bool leftmost_only)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!outlet_sendable(x) || outlet_badatoms(argc, argv))
        return 0;
    return outlet_send(x, s, argc, argv, WALK_TARGETS, [x, subst, s, argc, argv, leftmost_only](t_dll *r) {
        void *target = r->d_x1;
        if (inlet_isinlet(target)) {
            target = static_cast<t_inlet *>(target)->i_owner;
            if (leftmost_only || !delivery_isobject(target)) {
                object_error(x->o_owner, "grab: can only connect to leftmost inlet");
                return;
            }
        }
        substmess(target, x, subst, s, argc, argv);
    });
}
} // namespace

t_atom_long outlet_substmess(void *o, t_outlet *subst, t_symbol *s, short argc, t_atom *argv)
{
    return substmess_connections(o, subst, s, argc, argv, false);
}

t_atom_long outlet_substmess_leftmost(void *o, t_outlet *subst, t_symbol *s, short argc, t_atom *argv)
{
    return substmess_connections(o, subst, s, argc, argv, true);
}

t_atom_long outlet_fanmess(void *o, t_outlet *subst, t_symbol *s, short argc, t_atom *argv)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!outlet_sendable(x) || outlet_badatoms(argc, argv))
        return 0;
    return outlet_send(x, s, argc, argv, 0, [subst, s, argc, argv](t_dll *r) {
        if (outlet_isoutlet(r->d_x1))
            outlet_substmess(r->d_x1, subst, s, argc, argv);
    });
}

void outlet_msg(void *o, t_symbol *classname, t_symbol *sel, void *a, void *b)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return;
    for (t_dll *r = x->o_connections; r;) {
        t_dll *next = r->d_next;
        if (inlet_isinlet(r->d_x1)) {
            t_object *owner = static_cast<t_inlet *>(r->d_x1)->i_owner;
            if (owner && object_classname_compare(owner, classname))
                object_method(owner, sel, a, b);
        }
        r = next;
    }
}

// ---------------------------------------------------------------- queries

t_atom_long outlet_count(void *owner)
{
    if (!owner)
        return 0;
    t_atom_long n = 0;
    for (t_outlet *o = *outlet_listhead(owner); o; o = o->o_next)
        ++n;
    return n;
}

t_outlet *outlet_nth(void *owner, t_atom_long index)
{
    if (!owner || index < 0)
        return nullptr;
    t_outlet *o = *outlet_listhead(owner);
    while (o && index--)
        o = o->o_next;
    return o;
}

t_atom_long outlet_connected(void *o, void *object)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x || !object)
        return 0;
    for (t_dll *r = x->o_connections; r; r = r->d_next) {
        if (r->d_x1 == object)
            return 1;
        if (inlet_isinlet(r->d_x1) && static_cast<t_inlet *>(r->d_x1)->i_owner == object)
            return 1;
    }
    return 0;
}

void *outlet_get(void *o)
{
    auto *x = static_cast<t_outlet *>(o);
    return (x && x->o_connections) ? x->o_connections->d_x1 : nullptr;
}

t_atom_long outlet_getorder(void *o, void *receiver)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return -1;
    t_atom_long i = 0;
    for (t_dll *r = x->o_connections; r; r = r->d_next, ++i)
        if (r->d_x1 == receiver)
            return i;
    return -1;
}

t_atom_long outlet_hasmultipleconnections(void *o)
{
    auto *x = static_cast<t_outlet *>(o);
    return (x && x->o_connections && x->o_connections->d_next) ? 1 : 0;
}

void outlet_enable(void *o, short on)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return;
    if (on)
        x->o_flags &= ~OUTLET_FLAG_DISABLED;
    else
        x->o_flags |= OUTLET_FLAG_DISABLED;
}

// ---------------------------------------------------------------- monitors

void outlet_addmonitor(void *o, void *monitor, void *receiver, t_symbol *name, t_atom_ulong flags)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x || !name)
        return;
    t_dll *r = outlet_find(x, receiver);
    if (!r)
        return;
    r->d_flags = flags;
    object_obex_chuck(r, name);
    // The monitor belongs to whoever made it: the record only refers to it.
    object_obex_storeflags(r, name, static_cast<t_object *>(monitor), 1);
}

void outlet_removemonitor(void *o, void *receiver, t_symbol *name, t_atom_ulong flags)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return;
    t_dll *r = outlet_find(x, receiver);
    if (!r)
        return;
    r->d_flags &= ~flags;
    if (name)
        object_obex_chuck(r, name);
}

// ---------------------------------------------------------------- recorded message

void outlet_cache_init(void)
{
    std::call_once(s_cache_once, [] {
        if (!s_outlet_lock)
            systhread_mutex_new(&s_outlet_lock, SYSTHREAD_MUTEX_NORMAL);
        systhread_setthreadendhook(outlet_thread_destroy);
    });
}

t_atom_long outlet_cache_getdata(void *o, t_symbol **sel, t_atom_long *count, t_atom **argv,
                                 t_atom_ulong *deliverycount)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return 0;
    if (!sel || !count || !argv)
        return x->o_flags & OUTLET_FLAG_CUT;
    systhread_mutex_newlock(&s_outlet_lock, SYSTHREAD_MUTEX_NORMAL);
    *sel = x->o_cachesel;
    const t_atom *src = (x->o_cachecount == 1) ? &x->o_cacheatom : x->o_cacheatoms;
    t_atom_long have = src ? x->o_cachecount : 0;
    if (*count > 0 && *argv) {
        t_atom_long n = std::min(*count, have);
        if (n)
            std::memcpy(*argv, src, static_cast<size_t>(n) * sizeof(t_atom));
        *count = n;
    } else {
        *argv = nullptr;
        *count = 0;
        if (have) {
            *argv = static_cast<t_atom *>(sysmem_newptr(static_cast<long>(have * sizeof(t_atom))));
            if (*argv) {
                std::memcpy(*argv, src, static_cast<size_t>(have) * sizeof(t_atom));
                *count = have;
            }
        }
    }
    if (deliverycount)
        *deliverycount = x->o_deliverycount;
    t_atom_long cut = x->o_flags & OUTLET_FLAG_CUT;
    systhread_mutex_unlock(s_outlet_lock);
    return cut;
}

void outlet_cache_clear(void *o)
{
    auto *x = static_cast<t_outlet *>(o);
    if (!x)
        return;
    systhread_mutex_newlock(&s_outlet_lock, SYSTHREAD_MUTEX_NORMAL);
    outlet_cache_free_atoms(x);
    x->o_cacheatom.type = A_NOTHING;
    x->o_cachecount = 0;
    x->o_cachesel = nullptr;
    systhread_mutex_unlock(s_outlet_lock);
}

// ---------------------------------------------------------------- default methods

void stdlist(void *o, t_symbol *s, short argc, t_atom *argv)
{
    auto *x = static_cast<t_object *>(o);
    if (argc <= 0 || !argv || !delivery_isobject(x))
        return;
    if (delivery_classof(x)->tiny) {
        delivery_fn<t_gimmefn>(getfn(x, ps_list))(x, s, argc, argv);
        return;
    }
    // The receiver is known live here; its "list" entry comes from the
    // lookup memo while its class's message list is unchanged.
    const t_messlist *entry = dispatch_mess(x, ps_list);
    if (method fn = entry ? entry->fun : nullptr) {
        delivery_fn<t_gimmefn>(fn)(x, s, argc, argv);
        return;
    }
    // No list method: spread right to left, the first atom last.
    auto *in = static_cast<t_inlet *>(x->inlets);
    if (in && !inlet_isinlet(in))
        in = nullptr; // the extension-table placeholder is not an inlet
    for (short i = 1; i < argc && in; ++i, in = in->i_next) {
        if (argv[i].type == A_LONG)
            inlet_int(in, argv[i].value.w_long);
        else if (argv[i].type == A_FLOAT)
            inlet_float(in, argv[i].value.w_float);
    }
    if (argv[0].type == A_LONG)
        delivery_fn<t_intfn>(getfn(x, ps_int))(x, argv[0].value.w_long);
    else if (argv[0].type == A_FLOAT)
        delivery_fn<t_floatfn>(getfn(x, ps_float))(x, argv[0].value.w_float);
}

void stdfloat(void *o, double f)
{
    auto *x = static_cast<t_object *>(o);
    delivery_fn<t_intfn>(egetfn(x, ps_int))(x, delivery_trunc(f));
}

void nomess(void *o, t_symbol *s)
{
    auto *x = static_cast<t_object *>(o);
    if (delivery_isobject(x)) {
        if (s)
            object_error(x, "doesn't understand \"%s\"", s->name);
        else
            object_error(x, "bad message");
    } else {
        error("bad receiver");
    }
}

// ---------------------------------------------------------------- top-level patchers and overflow

void *object_top_patcher(void *o)
{
    auto *x = static_cast<t_object *>(o);
    if (!delivery_isobject(x))
        return nullptr;
    outlet_syms_init();
    t_object *patcher = nullptr;
    if (!delivery_classof(x)->tiny)
        object_obex_lookup(x, s_sym_patcher, &patcher);
    if (!patcher && object_classname(x) == s_sym_jpatcher)
        patcher = x;
    return patcher ? delivery_patcher_toppatcher(patcher) : nullptr;
}

void *object_top_patcher_with_fallback(void *o)
{
    if (void *top = object_top_patcher(o))
        return top;
    auto *x = static_cast<t_object *>(o);
    if (!delivery_isobject(x) || delivery_classof(x)->tiny)
        return nullptr;
    auto *out = static_cast<t_outlet *>(x->outlets);
    if (!out || !out->o_connections)
        return nullptr;
    void *r = out->o_connections->d_x1;
    if (inlet_isinlet(r))
        r = static_cast<t_inlet *>(r)->i_owner;
    else if (outlet_isoutlet(r))
        r = static_cast<t_outlet *>(r)->o_owner;
    return r ? object_top_patcher(r) : nullptr;
}

t_atom_long object_patcher_outletsdisabled(void *x)
{
    void *top = object_top_patcher_with_fallback(x);
    return top ? (delivery_patcher_get_outletsdisabled(top) ? 1 : 0) : 0;
}

void object_patcher_disableoutlets(void *o)
{
    auto *x = static_cast<t_object *>(o);
    void *top = object_top_patcher_with_fallback(x);
    if (!top || delivery_patcher_get_outletsdisabled(top))
        return;
    delivery_patcher_set_outletsdisabled(top, 1);
    s_outlet_insideoverflow.fetch_add(1, std::memory_order_acq_rel);
    if (!outlet_error_listener_new(x, top)) {
        // Without a listener nobody could ever enable the outlets again.
        delivery_patcher_set_outletsdisabled(top, 0);
        s_outlet_insideoverflow.fetch_sub(1, std::memory_order_acq_rel);
        object_error(x, "%s", k_overflow_text);
    }
}

void outlet_thread_destroy(void)
{
    // The record is the thread's own storage: ending it means starting over
    // with a fresh stack limit on the next send.
    t_outlet_threadrec &t = s_outlet_thread;
    outlet_free_pending(t);
    t = t_outlet_threadrec{};
}

t_delivery_frame *delivery_frames_newest(void)
{
    return s_outlet_thread.frames;
}
