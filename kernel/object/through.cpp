// Through channels: the main channel of a name, its peers per scheduler, and
// the copies that carry a message to peers of other schedulers.
#include "kiv_through.h"

#include "kernel/seams/seam_table.h"

#include "kernel/object/object_internal.h"
#include "kernel/object/through_internal.h"
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"
#include "kiv_threads.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{

template <class F> method as_method(F f)
{
    return kiv_fn<method>(f);
}

// Symbols are interned by gensym, so the code compares selectors and class names with these by
// pointer and not by text.
struct Syms {
    t_symbol *bang, *int_, *float_, *list, *handlesend, *S, *B, *through, *receive, *send, *value, *dblclick,
        *patcher, *fulltitle, *nobox;
};
// The table is built on the first call and not at load time. Initialization of a function-local
// static is thread-safe, so two threads may arrive here together.
const Syms &syms()
{
    static const Syms s{gensym("bang"),       gensym("int"),       gensym("float"), gensym("list"),
                        gensym("handlesend"), gensym("#S"),        gensym("#B"),    gensym("through"),
                        gensym("receive"),    gensym("send"),      gensym("value"), gensym("dblclick"),
                        gensym("patcher"),    gensym("fulltitle"), gensym("nobox")};
    return s;
}

// Each class is set up once. If class creation fails inside the call_once, its pointer stays null
// and no later call tries again, so users of the pointers test them first.
std::once_flag s_class_once, s_data_once;
t_kivclass *s_through_class = nullptr;
t_kivclass *s_data_class = nullptr;
// Binding a name's main channel is check-then-set on the name's slot.
std::mutex s_bind_lock;
// Made with the first peer of a channel.
std::mutex s_peerslock_lock;

t_seam_table<t_throughseam_ui> s_ui;
// Set with release in through_ui_initclass and read with acquire in the double-click method, which
// may run on another thread.
std::atomic<bool> s_ui_dblclick{false};

// ---------------------------------------------------------------- message copies

// A message as queued for the peers of other schedulers, shared by
// reference count: the sender holds one reference while it fans out and
// each queue that takes it holds one.
struct t_sendit_data {
    // The object header has to come first, since the struct is allocated, retained and freed as an
    // object.
    t_object ob;
    t_symbol *sel;
    long count;
    t_atom *atoms;
    t_through_completionfn fn;
    void *arg;
    void *obex;
};

// Runs when the last reference goes, on whichever thread drops it. The completion is called after
// the atoms are gone, so it can rely on nothing but its own argument.
void data_free(t_sendit_data *x)
{
    if (x->atoms)
        sysmem_freeptr(x->atoms);
    x->atoms = nullptr;
    if (x->fn)
        x->fn(x->arg);
    x->fn = nullptr;
}

// Makes a copy that outlives the caller's argv. On failure it returns null without having run the
// completion, which leaves that duty with the sender.
t_sendit_data *data_new(t_symbol *sel, long argc, t_atom *argv, t_through_completionfn fn, void *arg)
{
    std::call_once(s_data_once, [] {
        s_data_class = class_new("through_sendit_data", nullptr, as_method(data_free), sizeof(t_sendit_data),
                                 nullptr, 0);
        // The table at allocation: the reference count lives there.
        class_obexoffset_set(s_data_class, offsetof(t_sendit_data, obex));
    });
    if (!s_data_class)
        return nullptr;
    auto *x = static_cast<t_sendit_data *>(object_alloc(s_data_class));
    if (!x)
        return nullptr;
    x->sel = sel;
    x->count = 0;
    x->atoms = nullptr;
    // A message without arguments, such as a bang, keeps a null atoms pointer and a count of 0.
    if (argc > 0 && argv) {
        x->atoms = static_cast<t_atom *>(sysmem_newptr(argc * static_cast<long>(sizeof(t_atom))));
        if (!x->atoms) {
            object_free(x);
            return nullptr;
        }
        std::memcpy(x->atoms, argv, static_cast<size_t>(argc) * sizeof(t_atom));
        x->count = argc;
    }
    // Set last: a copy that could not be made runs no completion.
    x->fn = fn;
    x->arg = arg;
    return x;
}

// ---------------------------------------------------------------- helpers

t_outlet *outlet_of(t_through *x)
{
    return static_cast<t_outlet *>(outlet_nth(x, 0));
}

// Returns the count after the change: fetch_add gives the old value, so going from 1 with a delta
// of -1 yields 0. Callers use that result to decide who was last, so a separate read afterwards
// would not do.
int32_t users_add(t_through *x, int32_t delta)
{
    return std::atomic_ref<int32_t>(x->users).fetch_add(delta, std::memory_order_acq_rel) + delta;
}

double time_of(t_scheduler *s)
{
    double t = 0;
    scheduler_gettime(s, &t);
    return t;
}

// A null scheduler counts as not chained.
bool chained(t_scheduler *s)
{
    return s && std::atomic_ref<t_atom_long>(s->s_chained).load(std::memory_order_acquire) != 0;
}

// The state of one send, kept on the sender's stack and passed by reference to each offer, so that
// all the queues share one copy. The argv is borrowed and stays valid only for the length of the
// send.
struct Send {
    t_scheduler *source;
    long flags;
    t_symbol *sel;
    long argc;
    t_atom *argv;
    t_through_completionfn fn;
    void *arg;
    t_sendit_data *copy; // made on first need
    bool failed;         // a copy that could not be made
};

// Hands the message to one channel, either at once or through that channel's pending queue. A
// queued message goes out later, when the channel's clock calls through_sendpending.
void offer(t_through *x, Send &m)
{
    t_scheduler *S = m.source, *D = x->scheduler;
    // Direct delivery applies when both sides share a scheduler, when either has none, or when
    // both are chained. With a source A and peers on A and B, the main channel (no scheduler) and
    // peer A get it at once, and peer B is queued unless A and B are both chained.
    if (S == D || !S || !D || (chained(S) && chained(D))) {
        through_sendit(x, m.sel, m.argc, m.argv);
        return;
    }
    // With this flag a peer that would need queueing is passed over; no copy is made for it.
    if (m.flags & THROUGH_FLAG_IMMEDIATE_ONLY)
        return;
    // The copy is made for the first queue that needs it and reused for the rest. A failure is
    // remembered so that the remaining peers do not each try the allocation again.
    if (!m.copy && !m.failed) {
        m.copy = data_new(m.sel, m.argc, m.argv, m.fn, m.arg);
        m.failed = !m.copy;
    }
    if (!m.copy)
        return;
    // The reference is taken before the append: once the copy is in the list, the receiving
    // scheduler may take the list and release it at any moment.
    object_retain(&m.copy->ob);
    critical_enter(x->pendingregion);
    // through_sendpending takes the whole list away and leaves null, so the next message to be
    // queued starts a new one.
    if (!x->pending)
        x->pending = linklist_new();
    if (!x->pending || linklist_append(x->pending, m.copy) < 0) {
        // The region is left before the release, so that no release work runs while it is held.
        critical_exit(x->pendingregion);
        object_free(m.copy); // the reference this queue would have held
        return;
    }
    critical_exit(x->pendingregion);
    // Schedulers keep their own time. With the source at 1000 and the destination at 990, the
    // message waits 10 so that it falls at the same logical time; if the destination is already
    // ahead, the delay is clamped to 0.
    const double delay = time_of(S) - time_of(D);
    clock_fdelay(x->clock, delay < 0 ? 0 : delay);
}

// ---------------------------------------------------------------- the listing of a double-click

void dblclick_nothing(t_through *x);

// Lists the boxes that use this channel in a popup and shows the one picked. It does nothing
// unless a UI table with a box walker has been set.
void through_ui_dblclick(t_through *x)
{
    const t_throughseam_ui *ui = s_ui.get();
    if (!x || !ui || !ui->each_box)
        return;
    const Syms &ss = syms();
    struct Search {
        t_through *channel;
        const t_throughseam_ui *ui;
        std::vector<std::pair<t_object *, t_object *>> found; // box, object
    } search{x, ui, {}};
    ui->each_box(
        [](t_object *box, void *arg) -> t_atom_long {
            auto *s = static_cast<Search *>(arg);
            // Caps the listing; from then on the callback returns 1 instead of 0.
            if (static_cast<long>(s->found.size()) >= THROUGH_LISTING_MAX)
                return 1;
            if (s->ui->isnewex && !s->ui->isnewex(box))
                return 0;
            t_object *obj = s->ui->box_object ? s->ui->box_object(box) : nullptr;
            if (!obj || obj == box || object_isnogood(obj))
                return 0;
            t_symbol *cls = object_classname(obj);
            const Syms &y = syms();
            // This test must come before the cast below, because the layout it reads, with the
            // channel right after the header, is assumed for these three classes only.
            if (cls != y.receive && cls != y.send && cls != y.value)
                return 0;
            // The channel is the first field after the object header.
            if (*reinterpret_cast<t_through **>(obj + 1) != s->channel)
                return 0;
            s->found.push_back({box, obj});
            return 0;
        },
        &search);
    if (search.found.empty())
        return;
    std::vector<std::string> texts;
    for (auto &[box, obj] : search.found) {
        t_symbol *title = nullptr;
        if (t_object *patcher = object_attr_getobj(box, ss.patcher))
            title = object_attr_getsym(patcher, ss.fulltitle);
        // snprintf cuts longer text to fit and still terminates it. A receive on foo in a patcher
        // titled Main reads "receive foo (Main)".
        char line[1024];
        std::snprintf(line, sizeof line, "%s %s (%s)", object_classname(obj)->name, x->name->name,
                      title ? title->name : "");
        texts.push_back(line);
    }
    // The pointers are collected only after texts is complete, since growing that vector could
    // move its strings and leave earlier pointers dangling.
    std::vector<const char *> items;
    for (const std::string &t : texts)
        items.push_back(t.c_str());
    // The choice counts from 1, so 2 picks the entry at index 1. Without a popup the result is 0,
    // which ends the call like any value out of range.
    const long chosen = ui->popup ? ui->popup(items.data(), static_cast<long>(items.size())) : 0;
    if (chosen < 1 || chosen > static_cast<long>(search.found.size()))
        return;
    t_object *obj = search.found[static_cast<size_t>(chosen - 1)].second;
    t_object *box = nullptr;
    // The box stored with the object is preferred; the one met during the walk serves only when
    // there is none.
    object_obex_lookup(obj, ss.B, &box);
    if (!box)
        box = search.found[static_cast<size_t>(chosen - 1)].first;
    if (ui->show)
        ui->show(box);
}

// The class's "dblclick": nothing until the listing is switched on.
void dblclick_nothing(t_through *x)
{
    if (s_ui_dblclick.load(std::memory_order_acquire))
        through_ui_dblclick(x);
}

void *through_new_method(void)
{
    return nullptr; // channels are made by through_new and through_alloc only
}

// Also cleans up a channel that through_alloc could not finish, which is why each part is tested
// for null before its release.
void through_free(t_through *x)
{
    // The clock goes first, as its callback uses the pending list and region that are released
    // further down.
    if (x->clock) {
        object_free(x->clock);
        x->clock = nullptr;
    }
    if (x->valuecount && x->value)
        sysmem_freeptr(x->value);
    x->value = nullptr;
    x->valuecount = 0;
    // Peers carry the same name as their main channel but are not bound to it, so the comparison
    // keeps the freeing of a peer from unbinding the main channel.
    if (x->name && x->name->thing == &x->ob)
        x->name->thing = nullptr;
    if (x->peers) {
        // Taking the write lock waits for walkers still reading the list; after the pointer is
        // cleared, the list can be dropped outside the lock.
        if (x->peerslock)
            systhread_rwlock_wrlock(x->peerslock);
        t_linklist *peers = x->peers;
        x->peers = nullptr;
        if (x->peerslock)
            systhread_rwlock_wrunlock(x->peerslock);
        linklist_chuck(peers); // the peers themselves are not freed here
    }
    if (x->peerslock) {
        systhread_rwlock_free(x->peerslock);
        x->peerslock = nullptr;
    }
    if (x->pending) {
        object_free(x->pending); // releases the copies still queued
        x->pending = nullptr;
    }
    if (x->pendingregion) {
        critical_free(x->pendingregion);
        x->pendingregion = nullptr;
    }
}

} // namespace

void throughseam_set_ui(const t_throughseam_ui *s)
{
    s_ui.set(s);
}

extern "C" {

void through_initclass(void)
{
    std::call_once(s_class_once, [] {
        const Syms &ss = syms();
        t_kivclass *c = class_new("through", as_method(through_new_method), as_method(through_free),
                                  sizeof(t_through), nullptr, A_CANT, 0);
        if (!c)
            return;
        class_addmethod(c, as_method(through_bang), "bang", 0);
        class_addmethod(c, as_method(through_int), "int", A_LONG, 0);
        class_addmethod(c, as_method(through_float), "float", A_FLOAT, 0);
        class_addmethod(c, as_method(through_list), "list", A_GIMME, 0);
        class_addmethod(c, as_method(through_anything), "anything", A_GIMME, 0);
        class_addmethod(c, as_method(dblclick_nothing), "dblclick", A_CANT, 0);
        class_register(ss.nobox, c);
        // Published last, so a non-null pointer means the class has its methods and is registered.
        s_through_class = c;
    });
}

void through_ui_initclass(void)
{
    // Looks in the same name space the class was registered in, so the listing is switched on only
    // if through_initclass has already succeeded.
    if (class_getifloaded(syms().nobox, syms().through))
        s_ui_dblclick.store(true, std::memory_order_release);
}

// Returns a channel with a user count of 0 and no binding to its name. The caller adds the first
// user, and through_new also does the binding; a null scheduler makes a main channel.
t_through *through_alloc(t_scheduler *s, t_symbol *name)
{
    through_initclass();
    if (!s_through_class)
        return nullptr;
    auto *x = static_cast<t_through *>(object_alloc(s_through_class));
    if (!x)
        return nullptr;
    outlet_new(x, nullptr);
    x->users = 0;
    x->name = name;
    x->value = nullptr;
    x->valuecount = 0;
    x->scheduler = s;
    x->peers = nullptr;
    x->peerslock = nullptr;
    // Not owned: the clock lands on that scheduler.
    object_obex_store(x, syms().S, s ? &s->s_ob : nullptr);
    // Made after the scheduler has been stored on the object, because the clock takes its
    // scheduler from there.
    x->clock = clock_new(x, as_method(through_sendpending));
    x->pending = linklist_new();
    critical_new(&x->pendingregion);
    if (!x->clock || !x->pending || !x->pendingregion) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Returns the main channel of a name, made on first use, and counts the caller as a user. Each
// successful call needs one through_detach.
t_through *through_new(t_symbol *name)
{
    if (!name)
        return nullptr;
    through_initclass();
    // Held from the lookup to the count, so a through_detach on another thread cannot let the
    // channel go in between.
    std::lock_guard<std::mutex> guard(s_bind_lock);
    t_object *held = name->thing;
    // The name may be bound to an object of another class. That binding is left alone and the call
    // fails.
    if (held && object_classname(held) != syms().through) {
        error("%s: already exists", name->name);
        return nullptr;
    }
    auto *x = reinterpret_cast<t_through *>(held);
    if (!x) {
        x = through_alloc(nullptr, name);
        if (!x)
            return nullptr;
        name->thing = &x->ob;
    }
    users_add(x, 1);
    return x;
}

void through_detach(t_through *x)
{
    if (!x)
        return;
    // The name is let go under the binding lock, so that a through_new
    // meanwhile makes a new channel instead of taking this one; the freeing
    // itself (which waits for the scheduler's region) happens outside it.
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(s_bind_lock);
        // With two holders the first detach brings the count from 2 to 1 and changes nothing else;
        // the second reaches 0, unbinds the name and frees the channel.
        last = users_add(x, -1) <= 0;
        if (last && x->name && x->name->thing == &x->ob)
            x->name->thing = nullptr;
    }
    if (last)
        object_free(x);
}

// Returns null both when the channel has had no peers yet and when none belongs to this scheduler.
// Nodes marked in the list are skipped.
t_through *through_findpeer(t_through *x, t_scheduler *s)
{
    if (!x || !x->peers || !x->peerslock)
        return nullptr;
    t_through *found = nullptr;
    systhread_rwlock_rdlock(x->peerslock);
    for (t_linklist_node *n = x->peers->head; n; n = n->next) {
        auto *p = static_cast<t_through *>(n->element);
        if (p && !n->marked && p->scheduler == s) {
            found = p;
            break;
        }
    }
    systhread_rwlock_rdunlock(x->peerslock);
    return found;
}

// Attaches a receiver to the main channel, or with a scheduler to that scheduler's peer, made on
// demand. A return of -1 means the peers lock was busy and nothing was attached, so the call can
// be repeated; 0 covers success and also the failures reported with an error.
long through_add(t_through *x, t_scheduler *s, void *receiver)
{
    if (!x) {
        error("through_add: peer is NULL!");
        return 0;
    }
    t_through *target = x;
    if (s) {
        t_through *peer = through_findpeer(x, s);
        if (!peer) {
            peer = through_alloc(s, x->name);
            if (!peer) {
                error("through_add: peer is NULL!");
                return 0;
            }
            {
                // Keeps two threads from both making the lock and the list for the same channel.
                std::lock_guard<std::mutex> guard(s_peerslock_lock);
                if (!x->peerslock)
                    systhread_rwlock_new(&x->peerslock, SYSTHREAD_RWLOCK_LITE);
                if (!x->peers) {
                    x->peers = linklist_new();
                    linklist_flags(x->peers, CONTAINER_FLAG_REF);
                    // The peers lock guards it.
                    linklist_readonly(x->peers, 1);
                }
            }
            if (!x->peerslock || !x->peers) {
                object_free(peer);
                error("through_add: peer is NULL!");
                return 0;
            }
            // Called on the main thread while other threads may be walking
            // the peers: rather than wait, give up and let the caller retry.
            if (systhread_rwlock_trywrlock(x->peerslock) != 0) {
                // The new peer has not been in the list yet, so nobody else can hold it and it can
                // be dropped at once.
                object_free(peer);
                return -1;
            }
            linklist_append(x->peers, peer);
            systhread_rwlock_wrunlock(x->peerslock);
        }
        // A peer's count is the number of its receivers; through_rm takes one off for each and
        // frees the peer at 0. Receivers on the main channel are not counted here.
        users_add(peer, 1);
        target = peer;
    }
    outlet_add(outlet_of(target), receiver);
    return 0;
}

// Must be given the same scheduler as the matching through_add, since that selects the outlet the
// receiver is removed from.
void through_rm(t_through *x, t_scheduler *s, void *receiver)
{
    if (!x)
        return;
    if (!s) {
        outlet_rm(outlet_of(x), receiver);
        return;
    }
    t_through *peer = through_findpeer(x, s);
    if (!peer)
        return;
    outlet_rm(outlet_of(peer), receiver);
    if (users_add(peer, -1) > 0)
        return;
    // Senders walk the peers under the read lock, so the write lock waits until they are done.
    // Once the peer is out of the list, later sends no longer find it and it can be freed.
    systhread_rwlock_wrlock(x->peerslock);
    linklist_chuckobject(x->peers, peer);
    systhread_rwlock_wrunlock(x->peerslock);
    object_free(peer);
}

// Offers the message to the main channel, then to each peer, then to the handler. The completion
// runs exactly once on each path: at once for a null channel or selector, at the end when no copy
// exists, otherwise with the last release of the copy.
void through_scheduler_sendit_extended(t_through *x, t_scheduler *s, t_object *handler, long flags,
                                       t_symbol *sel, long argc, t_atom *argv, t_through_completionfn fn,
                                       void *arg)
{
    if (!x || !sel) {
        if (fn)
            fn(arg);
        return;
    }
    // On the main thread the source is null whatever scheduler was passed, so offer delivers
    // directly to all peers.
    Send m{systhread_ismainthread() ? nullptr : s, flags, sel, argc, argv, fn, arg, nullptr, false};
    offer(x, m);
    if (x->peers && x->peerslock) {
        // The read lock keeps peers from being removed and freed during the walk.
        systhread_rwlock_rdlock(x->peerslock);
        for (t_linklist_node *n = x->peers->head; n; n = n->next)
            if (n->element && !n->marked)
                offer(static_cast<t_through *>(n->element), m);
        systhread_rwlock_rdunlock(x->peerslock);
    }
    if (handler)
        object_method(handler, syms().handlesend, x->name, sel, argc, argv);
    // With two queues holding the copy the count is 3 here and drops to 2, so the completion waits
    // until both queues have been delivered or freed.
    if (m.copy)
        object_free(m.copy); // the sender's reference: the last one runs the completion
    else if (fn)
        fn(arg);
}

void through_scheduler_sendit(t_through *x, t_scheduler *s, t_object *handler, long flags, t_symbol *sel,
                              long argc, t_atom *argv)
{
    through_scheduler_sendit_extended(x, s, handler, flags, sel, argc, argv, nullptr, nullptr);
}

void through_scheduler_bang(t_through *x, t_scheduler *s, t_object *handler, long flags)
{
    through_scheduler_sendit(x, s, handler, flags, syms().bang, 0, nullptr);
}

void through_scheduler_int(t_through *x, t_scheduler *s, t_object *handler, long flags, t_atom_long n)
{
    // An atom on the stack is enough, since a queued message takes its own copy before the call
    // returns.
    t_atom a;
    atom_setlong(&a, n);
    through_scheduler_sendit(x, s, handler, flags, syms().int_, 1, &a);
}

void through_scheduler_float(t_through *x, t_scheduler *s, t_object *handler, long flags, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    through_scheduler_sendit(x, s, handler, flags, syms().float_, 1, &a);
}

// The symbol argument is ignored; the selector sent is list in every case.
void through_scheduler_list(t_through *x, t_scheduler *s, t_object *handler, long flags, t_symbol *,
                            long argc, t_atom *argv)
{
    through_scheduler_sendit(x, s, handler, flags, syms().list, argc, argv);
}

void through_scheduler_anything(t_through *x, t_scheduler *s, t_object *handler, long flags, t_symbol *sel,
                                long argc, t_atom *argv)
{
    through_scheduler_sendit(x, s, handler, flags, sel, argc, argv);
}

// This and the four methods after it are the message entry points of the class. They take the
// current scheduler as the source, use no handler, and pass flags of 0, so peers elsewhere are
// queued and not skipped.
void through_bang(t_through *x)
{
    through_scheduler_bang(x, scheduler_get(), nullptr, 0);
}

void through_int(t_through *x, t_atom_long n)
{
    through_scheduler_int(x, scheduler_get(), nullptr, 0, n);
}

void through_float(t_through *x, double f)
{
    through_scheduler_float(x, scheduler_get(), nullptr, 0, f);
}

void through_list(t_through *x, t_symbol *s, long argc, t_atom *argv)
{
    through_scheduler_list(x, scheduler_get(), nullptr, 0, s, argc, argv);
}

void through_anything(t_through *x, t_symbol *s, long argc, t_atom *argv)
{
    through_scheduler_anything(x, scheduler_get(), nullptr, 0, s, argc, argv);
}

// The last step of both routes, direct and queued: it sends the message out of this one channel's
// outlet and does not go on to the peers.
void through_sendit(t_through *x, t_symbol *sel, long argc, t_atom *argv)
{
    t_outlet *o = x ? outlet_of(x) : nullptr;
    // An outlet without connections ends the call early, before any selector is compared.
    if (!o || !std::atomic_ref<t_dll *>(o->o_connections).load(std::memory_order_acquire))
        return;
    const Syms &ss = syms();
    // The outlet calls take a short count. A list of 40000 atoms is cut to 32767; a plain cast
    // would turn it into -25536.
    const short ac = static_cast<short>(argc > 32767 ? 32767 : argc);
    if (sel == ss.bang)
        outlet_bang(o);
    else if (sel == ss.int_)
        outlet_int(o, ac > 0 ? atom_getlong(argv) : 0);
    else if (sel == ss.float_)
        outlet_float(o, ac > 0 ? atom_getfloat(argv) : 0.0);
    else if (sel == ss.list)
        outlet_list(o, sel, ac, argv);
    else
        outlet_anything(o, sel, ac, argv);
}

// The clock's callback. It takes the whole queue in one step, so if three messages were queued
// before it fires, one call delivers all three in order, and a further call with nothing new finds
// null and returns.
void through_sendpending(t_through *x)
{
    if (!x)
        return;
    critical_enter(x->pendingregion);
    t_linklist *taken = x->pending;
    x->pending = nullptr;
    critical_exit(x->pendingregion);
    if (!taken)
        return;
    // Delivered outside the region, so that a receiver may send on the
    // channel again.
    for (t_linklist_node *n = taken->head; n; n = n->next) {
        auto *copy = static_cast<t_sendit_data *>(n->element);
        if (copy && !n->marked)
            through_sendit(x, copy->sel, copy->count, copy->atoms);
    }
    // Completions may run here, for copies that no other queue or sender still holds.
    object_free(taken); // releases this queue's references
}

// Replaces the value storage with room for n atoms. Old contents are not carried over and the new
// atoms are not filled in here; n of 0 or less just drops the value.
void through_newdata(t_through *x, t_atom_long n)
{
    if (!x)
        return;
    if (x->valuecount && x->value)
        sysmem_freeptr(x->value);
    x->value = nullptr;
    x->valuecount = 0;
    if (n <= 0)
        return;
    x->value =
        static_cast<t_atom *>(sysmem_newptr(static_cast<long>(n * static_cast<t_atom_long>(sizeof(t_atom)))));
    // The count is set only once the memory exists, so a count above 0 implies a value pointer.
    if (x->value)
        x->valuecount = n;
}

void through_dblclick(t_through *x)
{
    // Goes through the class's message instead of calling the listing directly, so the switch in
    // that method still applies.
    if (x)
        object_method(x, syms().dblclick);
}

} // extern "C"
