#include "kernel/object/object_internal.h"
#include "kernel/object/sched_internal.h"
#include "kiv_eventcontext.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

// The sorted list of a scheduler is what callers see; its index finds where
// a clock goes and which clock comes before it, so that setting, unsetting
// and firing cost the same however many clocks are pending. Entries are kept
// in small sorted blocks, ordered by due time and, for equal times, by a
// number counting the settings, which keeps clocks due together in the order
// they were set.
// Brings a clock's record (two cache lines) towards the cache before it is
// written: with many pending clocks, the neighbours a setting links and the
// clocks a run fires next lie anywhere in memory.
inline void clock_prefetch(const t_clock *c)
{
    __builtin_prefetch(c, 1);
    __builtin_prefetch(reinterpret_cast<const char *>(c) + 64, 1);
}

struct _clockindex {
    struct Entry {
        double time;
        uint64_t seq;
        t_clock *clock;
    };
    static constexpr int k_block = 64;
    static constexpr int k_fire_ahead = 6;
    struct Block {
        int lo = 0, hi = 0; // entries in e[lo, hi)
        Entry e[k_block];
    };
    struct Key {
        double time;
        uint64_t seq;
    };

    t_clock **head;
    bool active = false; // indexed: every clock of the list has an entry
    uint64_t nextseq = 1;
    Block *spare = nullptr; // the last block emptied, for the next one needed
    std::vector<Block *> blocks;
    std::vector<Key> firsts; // the first key of each block, searched without touching the blocks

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
        for (Block *b : blocks)
            delete b;
        blocks.clear();
        firsts.clear();
    }

    // The block a key belongs in: the last whose first key is not after it.
    size_t block_of(double t, uint64_t seq) const
    {
        size_t lo = 0, hi = firsts.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (before(t, seq, firsts[mid].time, firsts[mid].seq))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo ? lo - 1 : 0;
    }

    Block *take_block()
    {
        Block *b = spare ? spare : new Block;
        spare = nullptr;
        b->lo = b->hi = 0;
        return b;
    }

    void give_block(Block *b)
    {
        if (spare)
            delete b;
        else
            spare = b;
    }

    // With many blocks a block found is seldom in the cache, and a search
    // in it would wait for each line in turn: all its lines are asked for
    // at once.
    static void prefetch_block(const Block *b)
    {
        const char *p = reinterpret_cast<const char *>(b->e + b->lo);
        const char *end = reinterpret_cast<const char *>(b->e + b->hi);
        for (; p < end; p += 64)
            __builtin_prefetch(p);
    }

    void refirst(size_t bi)
    {
        const Entry &f = blocks[bi]->e[blocks[bi]->lo];
        firsts[bi] = Key{f.time, f.seq};
    }

    // Adds c at its due time; answers the clock it now follows (null: it is
    // the first).
    t_clock *insert(t_clock *c, double t, uint64_t seq)
    {
        if (blocks.empty()) {
            blocks.push_back(take_block());
            firsts.push_back(Key{t, seq});
        }
        size_t bi = block_of(t, seq);
        Block *b = blocks[bi];
        prefetch_block(b);
        if (b->hi - b->lo == k_block) {
            // Full: the upper half moves to a new block after it.
            Block *n = take_block();
            const int half = k_block / 2;
            std::memcpy(n->e, b->e + b->lo + half, sizeof(Entry) * half);
            n->hi = half;
            b->hi = b->lo + half;
            blocks.insert(blocks.begin() + long(bi) + 1, n);
            firsts.insert(firsts.begin() + long(bi) + 1, Key{n->e[0].time, n->e[0].seq});
            if (!before(t, seq, n->e[0].time, n->e[0].seq)) {
                ++bi;
                b = n;
            }
        }
        if (b->hi == k_block) {
            std::memmove(b->e, b->e + b->lo, sizeof(Entry) * size_t(b->hi - b->lo));
            b->hi -= b->lo;
            b->lo = 0;
        }
        int lo = b->lo, hi = b->hi; // the first entry after the key
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (before(t, seq, b->e[mid].time, b->e[mid].seq))
                hi = mid;
            else
                lo = mid + 1;
        }
        const int pos = lo;
        // The clocks it goes between are written next: their loads overlap.
        if (pos < b->hi)
            clock_prefetch(b->e[pos].clock);
        else if (bi + 1 < blocks.size())
            clock_prefetch(blocks[bi + 1]->e[blocks[bi + 1]->lo].clock);
        if (pos > b->lo)
            clock_prefetch(b->e[pos - 1].clock);
        std::memmove(b->e + pos + 1, b->e + pos, sizeof(Entry) * size_t(b->hi - pos));
        b->e[pos] = Entry{t, seq, c};
        ++b->hi;
        if (pos == b->lo)
            refirst(bi);
        if (pos > b->lo)
            return b->e[pos - 1].clock;
        if (bi > 0)
            return blocks[bi - 1]->e[blocks[bi - 1]->hi - 1].clock;
        return nullptr;
    }

    void erase_at(size_t bi, int pos)
    {
        Block *b = blocks[bi];
        const bool first = pos == b->lo;
        if (first) {
            // The first clock leaves as it fires: the clocks a run fires
            // next are on their way meanwhile.
            if (bi == 0 && pos + k_fire_ahead < b->hi)
                clock_prefetch(b->e[pos + k_fire_ahead].clock);
            ++b->lo;
        } else {
            std::memmove(b->e + pos, b->e + pos + 1, sizeof(Entry) * size_t(b->hi - pos - 1));
            --b->hi;
        }
        if (b->lo == b->hi) {
            give_block(b);
            blocks.erase(blocks.begin() + long(bi));
            firsts.erase(firsts.begin() + long(bi));
        } else if (first) {
            refirst(bi);
        }
    }

    bool erase(double t, uint64_t seq)
    {
        if (blocks.empty())
            return false;
        const size_t bi = block_of(t, seq);
        Block *b = blocks[bi];
        if (bi != 0)
            prefetch_block(b);
        int lo = b->lo, hi = b->hi;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (before(b->e[mid].time, b->e[mid].seq, t, seq))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == b->hi || b->e[lo].seq != seq)
            return false;
        erase_at(bi, lo);
        return true;
    }
};

namespace
{

t_messlist *s_clock_list = nullptr;

// The record behind every clock: the public part, then what a scheduler's
// list keeps of it: the clock it follows and its key in the list's index.
struct t_clockrec {
    t_clock c;
    t_clock *prev;
    t_clockindex *list; // the scheduler list it is in (null: unset, or in another kind of list)
    double itime;       // its key in that list's index; iseq 0: not indexed
    uint64_t iseq;
};

inline t_clockrec *rec(t_clock *c)
{
    return reinterpret_cast<t_clockrec *>(c);
}

// A list whose walks grow longer than this is indexed until it empties.
constexpr int k_walk_before_index = 16;

// Takes c out of its list's index, if it is in one.
inline void index_drop(t_clockrec *r)
{
    if (r->iseq) {
        r->list->erase(r->itime, r->iseq);
        r->iseq = 0;
    }
}

// The last clock of a list left: its index goes idle.
inline void list_emptied(t_clockindex *x)
{
    if (x->active && !*x->head) {
        x->clear();
        x->active = false;
    }
}

// What a scheduler's list x kept of a clock that has just left it from
// between prev and next (x null: another kind of list, which keeps nothing).
inline void left_list(t_clockrec *r, t_clockindex *x, t_clock *prev, t_clock *next)
{
    if (x) {
        if (next)
            rec(next)->prev = prev;
        index_drop(r);
        list_emptied(x);
    }
    r->prev = nullptr;
    r->list = nullptr;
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
    return s ? s : scheduler_global_or_null();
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
    t_clock *prev = nullptr;
    for (t_clock *c = *x->head; c; prev = c, c = c->c_next) {
        t_clockrec *r = rec(c);
        r->prev = prev;
        r->list = x;
        r->iseq = 0;
        if (x->active && c->c_time == c->c_time) {
            // In list order every key goes last (a time that is not a number
            // stays out: such clocks are only ever first).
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
    if (x) {
        // A scheduler's list keeps every clock's predecessor.
        prev = r->prev;
    } else {
        // Any other list is walked; its links are not looked after here.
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
    left_list(r, x, prev, next);
    return true;
}

t_clock *clock_pop_locked(t_clock **head)
{
    t_clock *c = *head;
    if (!c)
        return nullptr;
    t_clock *next = c->c_next;
    sched_store(*head, next);
    c->c_next = nullptr;
    sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
    left_list(rec(c), rec(c)->list, nullptr, next);
    return c;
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
    rec(c)->prev = nullptr;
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
    clock_unset(c);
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
    t_scheduler *s = clock_scheduler(c);
    if (!c || !s)
        return;
    t_scheduler *o = scheduler_lock_owner(s);
    if (!o)
        return;
    if (sched_load(c->c_slot)) {
        clock_unlink_locked(c);
        sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
    }
    t_clock **head = &o->s_clocks;
    t_clockindex *x = scheduler_clockindex_locked(o);
    if (x && x->head != head)
        x = nullptr;
    const bool wasempty = *head == nullptr;
    const double firstdue = wasempty ? 0.0 : (*head)->c_time;
    const double due = time + offset;
    t_clockrec *r = rec(c);
    t_clock *prev = nullptr;
    bool walked_far = false;
    if (x && x->active && due == due) {
        r->itime = due;
        r->iseq = x->nextseq++;
        prev = x->insert(c, due, r->iseq);
    } else {
        // A short list (or one without an index: no memory for it, or a due
        // time that is not a number) is walked.
        int steps = 0;
        for (t_clock *p = *head; p && p->c_time <= due; p = p->c_next, ++steps)
            prev = p;
        walked_far = steps > k_walk_before_index;
    }
    t_clock *next = prev ? prev->c_next : *head;
    c->c_next = next;
    if (prev)
        prev->c_next = c;
    else
        sched_store(*head, c);
    if (x) {
        r->prev = prev;
        r->list = x;
        if (next)
            rec(next)->prev = c;
    }
    sched_store(c->c_reqtime, time); // runs look at the first clock's without the mutex
    c->c_time = due;
    sched_store(c->c_slot, head);
    if (x && walked_far && !x->active) {
        x->active = true;
        clockindex_rebuild_locked(x);
    }
    // The timer sleeps until the first clock is due: it must recompute its
    // wait when the first clock changes. An empty list counts as a change
    // even for a clock due at 0.
    if ((s == scheduler_global_or_null() || sched_load(s->s_chained)) && *head &&
        (wasempty || (*head)->c_time != firstdue))
        systimer_signal();
    systhread_mutex_unlock(o->s_mutex);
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
    t_scheduler *s = clock_scheduler(c);
    if (!c || !s)
        return;
    double now = 0.0;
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
    if (!c || !s)
        return;
    t_systhread_mutex m = scheduler_lock_clocks(s);
    clock_unset_nolock(c);
    systhread_mutex_unlock(m);
}

void clock_unset_nolock(t_clock *c)
{
    if (!c)
        return;
    if (sched_load(c->c_slot)) {
        clock_unlink_locked(c);
        sched_store(c->c_slot, static_cast<t_clock **>(nullptr));
    }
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
    if (t_qelem *q = sched_load(c->c_qelem)) {
        qelem_set(q);
        return;
    }
    eventcontext_begin(EVENTCONTEXT_CLASS_SCHEDULER, EVENTCONTEXT_VARIANT_NONE, nullptr,
                       static_cast<t_object *>(c->c_owner));
    if (c->c_fun)
        kiv_fn<void (*)(void *)>(c->c_fun)(c->c_owner);
    eventcontext_end();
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
