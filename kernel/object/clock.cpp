#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kiv_eventcontext.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

// The sorted list of a scheduler is what callers see; its index finds where
// a clock goes and which clocks it goes between, so that setting, unsetting
// and firing cost the same however many clocks are pending. Entries are kept
// in small sorted blocks, ordered by due time and, for equal times, by a
// number counting the settings, which keeps clocks due together in the order
// they were set. What a step needs of a block (where it starts and ends, its
// first key) lies in arrays of their own, so that finding the block touches
// no block, and the lines of the one block found are asked for at once.
// Brings the link of a clock's record, or all of the record (which spans
// two cache lines), towards the cache before it is written: with many
// pending clocks the neighbour a setting links and the clocks a run fires
// next lie anywhere in memory.
inline void clock_prefetch_link(const t_clock *c)
{
    __builtin_prefetch(&c->c_next, 1);
}
inline void clock_prefetch(const t_clock *c)
{
    __builtin_prefetch(c, 1);
    __builtin_prefetch(reinterpret_cast<const char *>(c) + 64, 1);
    __builtin_prefetch(reinterpret_cast<const char *>(c) + 111, 1);
}

struct _clockindex {
    struct Entry {
        double time;
        uint64_t seq;
        t_clock *clock;
    };
    static constexpr int k_block = 64;
    static constexpr int k_fire_ahead = 8;
    struct Block {
        Entry e[k_block];
    };
    struct Ref {
        Block *b;
        int32_t lo, hi; // entries in b->e[lo, hi)
    };
    // The clocks a new entry goes between (null: none).
    struct Around {
        t_clock *prev, *next;
    };

    t_clock **head;
    bool active = false; // indexed: every clock of the list has an entry
    long count = 0;      // clocks in the list
    uint64_t nextseq = 1;
    Block *spare = nullptr; // the last block emptied, for the next one needed
    // The first key of each block, searched without touching the blocks;
    // the numbers are looked at only for equal times.
    std::vector<double> ftimes;
    std::vector<uint64_t> fseqs;
    std::vector<Ref> refs;

    static bool before(double t1, uint64_t s1, double t2, uint64_t s2)
    {
        return t1 < t2 || (t1 == t2 && s1 < s2);
    }

    explicit _clockindex(t_clock **h) : head(h) {}
    ~_clockindex()
    {
        clear();
        delete spare;
    }
    _clockindex(const _clockindex &) = delete;
    _clockindex &operator=(const _clockindex &) = delete;

    void clear()
    {
        for (const Ref &r : refs)
            delete r.b;
        refs.clear();
        ftimes.clear();
        fseqs.clear();
    }

    // The block a key belongs in: the last whose first key is not after it
    // (the first block for a key before all). The search compares times
    // alone, without branches; equal first times then step back by number.
    size_t block_of(double t, uint64_t seq) const
    {
        const double *times = ftimes.data();
        size_t base = 0, n = ftimes.size();
        while (n > 1) {
            const size_t half = n / 2;
            base = times[base + half] <= t ? base + half : base;
            n -= half;
        }
        while (base > 0 && times[base] == t && fseqs[base] > seq)
            --base;
        return base;
    }

    Block *take_block()
    {
        Block *b = spare ? spare : new Block;
        spare = nullptr;
        return b;
    }

    void give_block(Block *b)
    {
        if (spare)
            delete b;
        else
            spare = b;
    }

    static void prefetch_entries(const Ref &r)
    {
        const char *p = reinterpret_cast<const char *>(r.b->e + r.lo);
        const char *end = reinterpret_cast<const char *>(r.b->e + r.hi);
        for (; p < end; p += 64)
            __builtin_prefetch(p, 1);
    }

    void refirst(size_t bi)
    {
        const Entry &f = refs[bi].b->e[refs[bi].lo];
        ftimes[bi] = f.time;
        fseqs[bi] = f.seq;
    }

    t_clock *last_before(size_t bi) const
    {
        return bi ? refs[bi - 1].b->e[refs[bi - 1].hi - 1].clock : nullptr;
    }

    t_clock *first_after(size_t bi) const
    {
        return bi + 1 < refs.size() ? refs[bi + 1].b->e[refs[bi + 1].lo].clock : nullptr;
    }

    // Adds c at its key; answers the clocks it now goes between.
    Around insert(t_clock *c, double t, uint64_t seq)
    {
        if (refs.empty()) {
            refs.push_back(Ref{take_block(), 0, 0});
            ftimes.push_back(t);
            fseqs.push_back(seq);
        }
        size_t bi = block_of(t, seq);
        prefetch_entries(refs[bi]);
        if (refs[bi].hi - refs[bi].lo == k_block) {
            // Full: the upper half moves to a new block after it.
            Ref &r = refs[bi];
            Block *n = take_block();
            constexpr int half = k_block / 2;
            std::memcpy(n->e, r.b->e + r.lo + half, sizeof(Entry) * half);
            r.hi = r.lo + half;
            refs.insert(refs.begin() + long(bi) + 1, Ref{n, 0, half});
            ftimes.insert(ftimes.begin() + long(bi) + 1, n->e[0].time);
            fseqs.insert(fseqs.begin() + long(bi) + 1, n->e[0].seq);
            if (!before(t, seq, n->e[0].time, n->e[0].seq))
                ++bi;
        }
        Ref &r = refs[bi];
        Entry *e = r.b->e;
        if (r.hi == k_block) {
            std::memmove(e, e + r.lo, sizeof(Entry) * size_t(r.hi - r.lo));
            r.hi -= r.lo;
            r.lo = 0;
        }
        int lo = r.lo, hi = r.hi; // the first entry after the key
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (before(t, seq, e[mid].time, e[mid].seq))
                hi = mid;
            else
                lo = mid + 1;
        }
        const int pos = lo;
        Around a{pos > r.lo ? e[pos - 1].clock : last_before(bi),
                 pos < r.hi ? e[pos].clock : first_after(bi)};
        if (a.prev)
            clock_prefetch_link(a.prev);
        std::memmove(e + pos + 1, e + pos, sizeof(Entry) * size_t(r.hi - pos));
        e[pos] = Entry{t, seq, c};
        ++r.hi;
        if (pos == r.lo)
            refirst(bi);
        return a;
    }

    // Takes out the entry at pos of block bi; answers the clock before it.
    t_clock *erase_at(size_t bi, int pos)
    {
        Ref &r = refs[bi];
        Entry *e = r.b->e;
        const bool first = pos == r.lo;
        t_clock *prev = first ? last_before(bi) : e[pos - 1].clock;
        if (first) {
            // The first clock leaves as it fires: the clocks a run fires
            // next are on their way meanwhile.
            if (bi == 0) {
                if (pos + k_fire_ahead < r.hi)
                    clock_prefetch(e[pos + k_fire_ahead].clock);
                else if (refs.size() > 1 && refs[1].lo + (pos + k_fire_ahead - r.hi) < refs[1].hi)
                    clock_prefetch(refs[1].b->e[refs[1].lo + (pos + k_fire_ahead - r.hi)].clock);
            }
            ++r.lo;
        } else {
            std::memmove(e + pos, e + pos + 1, sizeof(Entry) * size_t(r.hi - pos - 1));
            --r.hi;
        }
        if (r.lo == r.hi) {
            give_block(r.b);
            refs.erase(refs.begin() + long(bi));
            ftimes.erase(ftimes.begin() + long(bi));
            fseqs.erase(fseqs.begin() + long(bi));
        } else if (first) {
            refirst(bi);
        }
        return prev;
    }

    // Takes out the entry of a key; found answers whether it was there.
    t_clock *erase(double t, uint64_t seq, bool *found)
    {
        *found = false;
        if (refs.empty())
            return nullptr;
        // The first entry (a clock that fires) needs no search.
        if (refs[0].b->e[refs[0].lo].seq == seq) {
            *found = true;
            return erase_at(0, refs[0].lo);
        }
        const size_t bi = block_of(t, seq);
        const Ref &r = refs[bi];
        const Entry *e = r.b->e;
        prefetch_entries(r);
        int lo = r.lo, hi = r.hi;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (before(e[mid].time, e[mid].seq, t, seq))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == r.hi || e[lo].seq != seq)
            return nullptr;
        *found = true;
        return erase_at(bi, lo);
    }
};

namespace
{

t_messlist *s_clock_list = nullptr;

// The record behind every clock: the public part, then what a scheduler's
// list keeps of it: its key in the list's index.
struct t_clockrec {
    t_clock c;
    t_clockindex *list; // the scheduler list it is in (null: unset, or in another kind of list)
    double itime;       // its key in that list's index; iseq 0: not indexed
    uint64_t iseq;
};

inline t_clockrec *rec(t_clock *c)
{
    return reinterpret_cast<t_clockrec *>(c);
}

// A list longer than this is indexed until it empties; a shorter one is
// walked, which costs no more than a search.
constexpr long k_walk_before_index = 16;

// Takes c out of its list's index, if it is in one; answers whether it was,
// and the clock before it.
inline bool index_drop(t_clockrec *r, t_clock **prev)
{
    bool found = false;
    if (r->iseq) {
        *prev = r->list->erase(r->itime, r->iseq, &found);
        r->iseq = 0;
    }
    return found;
}

// What a scheduler's list x keeps of a clock that has just left it (x null:
// another kind of list, which keeps nothing). The last clock leaving puts
// the index to rest.
inline void left_list(t_clockrec *r, t_clockindex *x)
{
    if (x) {
        --x->count;
        if (!*x->head) {
            x->count = 0;
            if (x->active) {
                x->clear();
                x->active = false;
            }
        }
    }
    r->list = nullptr;
    r->iseq = 0;
}

// The index of the list that o owns, made on first use (null without memory).
inline t_clockindex *owner_index(t_scheduler *o)
{
    auto *r = reinterpret_cast<t_schedrec *>(o);
    if (__builtin_expect(r->index != nullptr, 1))
        return r->index;
    return scheduler_clockindex_locked(o);
}

// Clocks of schedulers other than the global one. When such a scheduler is
// freed its clocks become clocks of the global scheduler, so that a clock
// never keeps a pointer to a freed scheduler.
std::mutex s_foreign_lock;
std::unordered_set<t_clock *> &foreign()
{
    static auto *s_set = new std::unordered_set<t_clock *>;
    return *s_set;
}

// The poll region of the clock's scheduler guards the step between a poll
// taking a clock and running it; whoever frees or re-routes a clock waits
// for that step to finish, so a taken clock is never freed under the poll.
struct RegionGuard {
    t_critical region;
    explicit RegionGuard(t_clock *c) : region(scheduler_get_timer_critical(clock_scheduler(c)))
    {
        critical_enter(region);
    }
    ~RegionGuard() { critical_exit(region); }
};

} // namespace

void clock_classinit()
{
    t_symbol *name = gensym("clock");
    c_setup(nullptr, name, 0, name);
    c_new(name, kiv_fn<method>(clock_dofree), sizeof(t_clockrec), 1, 0);
    c_install(&s_clock_list);
    gensym("clock_setowner")->thing = kiv_fn<t_object *>(clock_setowner);
}

t_scheduler *clock_scheduler(t_clock *c)
{
    t_scheduler *s = c ? c->c_sched : nullptr;
    return s ? s : sched_global();
}

void clock_forget_scheduler(t_scheduler *s)
{
    std::lock_guard<std::mutex> guard(s_foreign_lock);
    for (auto it = foreign().begin(); it != foreign().end();) {
        if ((*it)->c_sched == s) {
            (*it)->c_sched = nullptr;
            it = foreign().erase(it);
        } else {
            ++it;
        }
    }
}

t_clockindex *clockindex_new(t_clock **head)
{
    return new (std::nothrow) t_clockindex(head);
}

void clockindex_free(t_clockindex *x)
{
    delete x;
}

void clockindex_rebuild_locked(t_clockindex *x)
{
    if (!x)
        return;
    x->clear();
    x->count = 0;
    for (t_clock *c = *x->head; c; c = c->c_next) {
        t_clockrec *r = rec(c);
        r->list = x;
        r->iseq = 0;
        ++x->count;
        if (x->active) {
            // In list order every key goes last.
            r->itime = c->c_time;
            r->iseq = x->nextseq++;
            x->insert(c, r->itime, r->iseq);
        }
    }
}

bool clock_unlink_locked(t_clock *c)
{
    t_clock **head = sched_load(c->c_slot);
    if (!head)
        return false;
    t_clockrec *r = rec(c);
    t_clockindex *x = r->list && r->list->head == head ? r->list : nullptr;
    t_clock *prev = nullptr;
    // An indexed list knows the clock before; a short one, or any other
    // kind of list, is walked.
    if (!(x && index_drop(r, &prev))) {
        prev = nullptr;
        t_clock *p = *head;
        while (p && p != c) {
            prev = p;
            p = p->c_next;
        }
        if (!p)
            return false;
    }
    t_clock *next = c->c_next;
    if (prev)
        prev->c_next = next;
    else
        sched_store(*head, next);
    c->c_next = nullptr;
    left_list(r, x);
    return true;
}

t_clock *clock_pop_locked(t_clock **head)
{
    t_clock *c = *head;
    if (!c)
        return nullptr;
    t_clockrec *r = rec(c);
    t_clockindex *x = r->list && r->list->head == head ? r->list : nullptr;
    t_clock *prev = nullptr;
    if (x)
        index_drop(r, &prev);
    sched_store(*head, c->c_next, std::memory_order_release);
    c->c_next = nullptr;
    sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
    left_list(r, x);
    return c;
}

void clock_run_taken(t_clock *c)
{
    if (t_qelem *q = sched_load(c->c_qelem)) {
        qelem_set(q);
        return;
    }
    eventcontext_run_clock(c);
}

thread_local constinit t_scheduler *g_sched_owned = nullptr;

struct t_clockrequest {
    t_clockrequest *next;
    t_clock *clock;
    double time, offset;
    bool set;
};

namespace
{

// Puts c at its due time in the list of o, which the caller holds.
// Takes c out of the list it is in, if any; the caller holds that list.
[[gnu::always_inline]] inline bool unlink_held(t_clock *c)
{
    if (!sched_load(c->c_slot))
        return false;
    clock_unlink_locked(c);
    sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
    return true;
}

[[gnu::always_inline]] inline void link_held(t_scheduler *o, t_clock *c, double time, double offset)
{
    unlink_held(c);
    t_clock **head = &o->s_clocks;
    t_clockindex *x = owner_index(o);
    if (x && x->head != head)
        x = nullptr;
    const bool wasempty = *head == nullptr;
    const double firstdue = wasempty ? 0.0 : (*head)->c_time;
    double due = time + offset;
    // A due time that is not a number would compare false with every other:
    // it would stop every walk and, first in the list, keep the clocks
    // behind it from ever being due. It counts as due at once.
    if (due != due)
        due = -HUGE_VAL;
    t_clockrec *r = rec(c);
    t_clock *prev = nullptr, *next = nullptr;
    if (x && x->active) {
        r->itime = due;
        r->iseq = x->nextseq++;
        const t_clockindex::Around a = x->insert(c, due, r->iseq);
        prev = a.prev;
        next = a.next;
    } else {
        // A short list (or one without an index, for want of memory) is
        // walked.
        for (t_clock *p = *head; p && p->c_time <= due; p = p->c_next)
            prev = p;
        next = prev ? prev->c_next : *head;
    }
    // Runs look at the first clock without the mutex: its times are
    // written before it is linked.
    sched_store(c->c_reqtime, time);
    c->c_time = due;
    sched_store(c->c_slot, head);
    c->c_next = next;
    if (prev)
        prev->c_next = c;
    else
        sched_store(*head, c, std::memory_order_release);
    if (x) {
        r->list = x;
        if (++x->count > k_walk_before_index && !x->active) {
            x->active = true;
            clockindex_rebuild_locked(x);
        }
    }
    // The timer sleeps until the first clock is due: it must recompute its
    // wait when the first clock changes. An empty list counts as a change
    // even for a clock due at 0.
    if (o == sched_global() && (wasempty || (*head)->c_time != firstdue))
        systimer_signal();
}

[[gnu::always_inline]] inline void apply_held(t_scheduler *o, t_clock *c, bool set, double time,
                                              double offset)
{
    if (set)
        link_held(o, c, time, offset);
    else
        clock_unset_nolock(c);
}

// A request can wait only for a clock that is unset or in the list itself:
// one in a list of another kind is taken out of it at once.
inline bool may_wait(t_clock *c, t_scheduler *o)
{
    t_clock **slot = sched_load(c->c_slot);
    return !slot || slot == &o->s_clocks;
}

// Leaves the request for the run that has the list of o (or whoever changes
// the list next), which carries out the waiting requests before it looks
// at the list; false without memory for it.
bool post_request(t_scheduler *o, t_clock *c, bool set, double time, double offset)
{
    std::atomic_ref<t_clockrequest *> inbox(sched_inbox(o));
    auto *q = new (std::nothrow) t_clockrequest{inbox.load(std::memory_order_relaxed), c, time, offset, set};
    if (!q)
        return false;
    while (!inbox.compare_exchange_weak(q->next, q, std::memory_order_release, std::memory_order_relaxed)) {
    }
    // A callback already handed to the main thread is cancelled now, not
    // when the request is carried out: the main thread may serve it first.
    if (!set)
        if (t_qelem *e = sched_load(c->c_qelem))
            qelem_unset(e);
    return true;
}

[[gnu::always_inline]] inline void drain_waiting(t_scheduler *o)
{
    if (sched_load(sched_inbox(o), std::memory_order_acquire))
        sched_list_drain(o);
}

// Sets (or unsets) c, a clock of s. A list is changed under its mutex, or
// in place by the thread of the run that has it (a list other than the
// global one). Another thread that finds such a run going on leaves a
// request for it rather than waiting; a request that comes as the run ends
// is carried out by the next to change the list, before its own change.
void change(t_scheduler *s, t_clock *c, bool set, double time, double offset)
{
    for (;;) {
        t_scheduler *o = sched_list_owner(s);
        if (!o)
            return;
        if (o == g_sched_owned) {
            drain_waiting(o);
            apply_held(o, c, set, time, offset);
            return;
        }
        sched_mutex_lock(o->s_mutex);
        if (sched_list_owner(s) != o) {
            sched_mutex_unlock(o->s_mutex);
            continue;
        }
        // Only a list of its own is ever run without the mutex.
        auto *sr = reinterpret_cast<t_schedrec *>(o);
        const bool ownlist = o != sched_global();
        if (ownlist)
            sched_store(sr->changing, 1, std::memory_order_seq_cst);
        if (!sched_load(sr->running, std::memory_order_seq_cst)) {
            drain_waiting(o);
            apply_held(o, c, set, time, offset);
            if (ownlist)
                sched_store(sr->changing, 0, std::memory_order_release);
            sched_mutex_unlock(o->s_mutex);
            return;
        }
        sched_store(sr->changing, 0, std::memory_order_release);
        const bool posted = may_wait(c, o) && post_request(o, c, set, time, offset);
        sched_mutex_unlock(o->s_mutex);
        if (posted)
            return;
        // Without memory for a request, or for a clock in a list of another
        // kind (taken out of it at once), the run is waited for.
        const t_listhold held = sched_list_hold(s);
        if (held.owner)
            apply_held(held.owner, c, set, time, offset);
        sched_list_release(held);
        return;
    }
}

} // namespace

void sched_list_drain(t_scheduler *o)
{
    t_clockrequest *h =
        std::atomic_ref<t_clockrequest *>(sched_inbox(o)).exchange(nullptr, std::memory_order_acquire);
    t_clockrequest *fifo = nullptr;
    while (h) {
        t_clockrequest *n = h->next;
        h->next = fifo;
        fifo = h;
        h = n;
    }
    while (fifo) {
        t_clockrequest *q = fifo;
        fifo = q->next;
        // A clock whose scheduler has been chained to the global one since
        // goes to the list that applies now.
        if (sched_list_owner(clock_scheduler(q->clock)) == o)
            apply_held(o, q->clock, q->set, q->time, q->offset);
        else if (q->set)
            clock_fset2(q->clock, q->time, q->offset);
        else
            clock_unset(q->clock);
        delete q;
    }
}

t_listhold sched_list_hold(t_scheduler *s)
{
    for (;;) {
        t_scheduler *o = sched_list_owner(s);
        if (!o)
            return {nullptr, 0};
        if (o == g_sched_owned) {
            drain_waiting(o);
            return {o, 0};
        }
        // Another list's run is waited for: it changes the list without
        // the mutex.
        const bool global = o == sched_global();
        if (!global)
            critical_enter(o->s_critical);
        sched_mutex_lock(o->s_mutex);
        if (sched_list_owner(s) == o) {
            drain_waiting(o);
            return {o, global ? 1 : 2};
        }
        sched_mutex_unlock(o->s_mutex);
        if (!global)
            critical_exit(o->s_critical);
    }
}

void sched_list_release(t_listhold h)
{
    if (h.how)
        sched_mutex_unlock(h.owner->s_mutex);
    if (h.how == 2)
        critical_exit(h.owner->s_critical);
}

bool clock_unset_now(t_clock *c)
{
    const t_listhold held = sched_list_hold(clock_scheduler(c));
    const bool was = unlink_held(c);
    sched_list_release(held);
    return was;
}

extern "C" {

t_clock *clock_new_withscheduler(void *owner, method fn, t_scheduler *s)
{
    sched_classes_init();
    auto *c = static_cast<t_clock *>(c_newobject(s_clock_list));
    if (!c)
        return nullptr;
    c->c_next = nullptr;
    c->c_owner = owner;
    c->c_fun = fn;
    c->c_slot = nullptr;
    c->c_time = c->c_reqtime = 0.0;
    c->c_sched = s;
    c->c_purgeowner = nullptr;
    c->c_qelem = nullptr;
    rec(c)->list = nullptr;
    rec(c)->itime = 0.0;
    rec(c)->iseq = 0;
    if (s && s != scheduler_global_or_null()) {
        std::lock_guard<std::mutex> guard(s_foreign_lock);
        foreign().insert(c);
    }
    if (obj_islive(owner))
        clock_setowner(c, static_cast<t_object *>(owner));
    return c;
}

t_clock *clock_new(void *owner, method fn)
{
    return clock_new_withscheduler(owner, fn, scheduler_fromobject(static_cast<t_object *>(owner)));
}

void clock_setowner(t_clock *c, t_object *owner)
{
    if (!c)
        return;
    c->c_purgeowner = owner;
    if (obj_islive(owner))
        object_obex_needsschedpurge_set(owner, 1);
}

void clock_free(t_clock *c)
{
    if (c)
        object_free(c);
}

void clock_dofree(t_clock *c)
{
    if (!c)
        return;
    RegionGuard guard(c);
    clock_unset_now(c);
    if (t_qelem *q = sched_load(c->c_qelem)) {
        sched_store(c->c_qelem, static_cast<t_qelem *>(nullptr));
        qelem_free(q);
    }
    if (c->c_sched && c->c_sched != scheduler_global_or_null()) {
        std::lock_guard<std::mutex> lock(s_foreign_lock);
        foreign().erase(c);
    }
}

void clock_fset2(t_clock *c, double time, double offset)
{
    if (!c)
        return;
    t_scheduler *s = c->c_sched ? c->c_sched : sched_global();
    if (!s)
        return;
    // The common case, a clock set again by a callback of its list's run,
    // in place.
    if (s == g_sched_owned && !sched_load(s->s_chained)) {
        drain_waiting(s);
        link_held(s, c, time, offset);
        return;
    }
    change(s, c, true, time, offset);
}

void clock_fset(t_clock *c, double time)
{
    clock_fset2(c, time, 0.0);
}

void clock_insert(t_clock *c, double time)
{
    clock_fset2(c, time, 0.0);
}

void clock_set(t_clock *c, t_atom_long time)
{
    clock_fset2(c, static_cast<double>(time), 0.0);
}

void clock_fdelay2(t_clock *c, double delay, double offset)
{
    if (!c)
        return;
    t_scheduler *s = c->c_sched ? c->c_sched : sched_global();
    if (!s)
        return;
    // The commonest delay of all, a clock set again by a callback of its
    // own list's run driven by a plug-in interface: the run's time, and the
    // list in place.
    if (s == g_sched_owned && !sched_load(s->s_chained) && s->s_pluginterface &&
        sched_load(s->s_audiotime) == 0.0 && sched_load(s->s_time) != 0.0 && sched_global()) {
        drain_waiting(s);
        link_held(s, c, delay + sched_load(s->s_time), offset);
        return;
    }
    double now = 0.0;
    // The common reading (a scheduler run by its owner's plug-in interface,
    // outside an audio thread's own time) is a field read.
    t_scheduler *t = sched_list_owner(s);
    t_scheduler *g = sched_global();
    if (s->s_pluginterface && t && g && sched_load(t->s_audiotime) == 0.0 && sched_load(s->s_time) != 0.0)
        now = sched_load(t->s_time);
    else
        scheduler_gettime(s, &now);
    clock_fset2(c, delay + now, offset);
}

void clock_fdelay(t_clock *c, double delay)
{
    clock_fdelay2(c, delay, 0.0);
}

void clock_delay(t_clock *c, t_atom_long delay)
{
    clock_fdelay2(c, static_cast<double>(delay < 0 ? 0 : delay), 0.0);
}

void clock_unset(t_clock *c)
{
    t_scheduler *s = clock_scheduler(c);
    if (c && s)
        change(s, c, false, 0.0, 0.0);
}

void clock_unset_nolock(t_clock *c)
{
    if (!c)
        return;
    unlink_held(c);
    // A callback already handed to the main thread is cancelled as well:
    // after unsetting, nothing of the clock runs.
    if (t_qelem *q = sched_load(c->c_qelem))
        qelem_unset(q);
}

long clock_isset_nolock(t_clock *c)
{
    return (c && sched_load(c->c_slot)) ? 1 : 0;
}

void clock_set_mainthread(t_clock *c, long on)
{
    if (!c)
        return;
    RegionGuard guard(c);
    t_qelem *q = sched_load(c->c_qelem);
    if (on && !q) {
        sched_store(c->c_qelem, qelem_new(c, kiv_fn<method>(clock_doexecute)));
    } else if (!on && q) {
        sched_store(c->c_qelem, static_cast<t_qelem *>(nullptr));
        qelem_free(q);
    }
}

void clock_getftime(double *out)
{
    if (!out)
        return;
    if (!scheduler_global_or_null()) {
        *out = sched_load(g_sched_over.time);
        return;
    }
    scheduler_gettime(scheduler_get(), out);
}

double clock_returntime(void)
{
    double t = 0.0;
    clock_getftime(&t);
    return t;
}

void clock_getftime_nocache(double *out)
{
    if (!out)
        return;
    if (!scheduler_global_or_null()) {
        *out = sched_load(g_sched_over.time);
        return;
    }
    scheduler_gettime_nocache(scheduler_get(), out);
}

void object_getftime(void *object, double *out)
{
    if (!out)
        return;
    if (!scheduler_global_or_null()) {
        *out = sched_load(g_sched_over.time);
        return;
    }
    scheduler_gettime(scheduler_fromobject(static_cast<t_object *>(object)), out);
}

void clock_execute(t_clock *c)
{
    if (!c)
        return;
    clock_run_taken(c);
}

void clock_doexecute(t_clock *c)
{
    if (!c)
        return;
    if (t_eventcontext *ctx = eventcontext_get(); ctx && ctx->object == reinterpret_cast<t_object *>(c))
        ctx->object = static_cast<t_object *>(c->c_owner);
    if (c->c_fun)
        kiv_fn<void (*)(void *)>(c->c_fun)(c->c_owner);
}

} // extern "C"
