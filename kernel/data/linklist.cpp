// The kernel's linked list. Walks release the lock around every callback, so
// the chain may change under a walk's feet; what keeps that safe is that a
// node the walk may still step onto is never freed while walks are running:
// it is only marked, and the last walk to end sweeps the marked nodes.
#include "kiv_linklist.h"

#include "kernel/data/linklist_internal.h"
#include "kernel/object/object_internal.h"

#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_random.h"
#include "kiv_threads.h"

#include "kernel/object/memory_group.h"

#include <atomic>
#include <cstdarg>

namespace
{

// Methods of every signature go into message lists as the generic type;
// casting through void(*)() says that this is deliberate.
template <typename F> method as_method(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_linklist_class = nullptr;

// Node flag value of a node that linklist_prune is visiting: a callback that
// removes it only marks it, so prune can still look at it afterwards.
constexpr t_atom_long k_pinned = 2;

constexpr t_atom_ulong k_keep_bits = CONTAINER_FLAG_REF | CONTAINER_FLAG_DATA;

// A node placed inside a group block by its container carries this bit and,
// in the high word, its distance from the group's start; callers only ever
// see and set the ownership bits.
constexpr t_atom_ulong k_node_placed = t_atom_ulong(1) << 30;
constexpr t_atom_ulong k_node_place_bits = k_node_placed | (t_atom_ulong(0xFFFFFFFF) << 32);

inline t_atom_ulong own_bits(const t_linklist_node *n)
{
    return n->flags & ~k_node_place_bits;
}

// --------------------------------------------------------------- atomics
// The walk counter, the count and the cursor are read without the lock (or
// with only the read side), so every access goes through atomic_ref.

inline int32_t walking(const t_linklist *x)
{
    return std::atomic_ref<int32_t>(const_cast<t_linklist *>(x)->walking).load(std::memory_order_acquire);
}

inline void walking_add(t_linklist *x, int32_t d)
{
    std::atomic_ref<int32_t>(x->walking).fetch_add(d, std::memory_order_acq_rel);
}

inline t_atom_long count_get(const t_linklist *x)
{
    return std::atomic_ref<t_atom_long>(const_cast<t_linklist *>(x)->count).load(std::memory_order_relaxed);
}

inline void count_set(t_linklist *x, t_atom_long n)
{
    std::atomic_ref<t_atom_long>(x->count).store(n, std::memory_order_relaxed);
}

inline void count_add(t_linklist *x, t_atom_long d)
{
    count_set(x, count_get(x) + d);
}

inline t_linklist_node *cursor_get(t_linklist *x)
{
    return std::atomic_ref<t_linklist_node *>(x->cursor).load(std::memory_order_relaxed);
}

inline void cursor_set(t_linklist *x, t_linklist_node *n)
{
    std::atomic_ref<t_linklist_node *>(x->cursor).store(n, std::memory_order_relaxed);
}

// Walks holding only the read side of a read/write lock may run side by side,
// and each of them writes the visited node.
inline t_linklist_node *current_get(t_linklist *x)
{
    return std::atomic_ref<t_linklist_node *>(x->current).load(std::memory_order_relaxed);
}

inline void current_set(t_linklist *x, t_linklist_node *n)
{
    std::atomic_ref<t_linklist_node *>(x->current).store(n, std::memory_order_relaxed);
}

// --------------------------------------------------------------- locking

enum class Held { none, mutex, read, write };

// The lock a reader or writer of x takes now: none without a lock object or
// while a mutex-locked list is read-only.
Held lock_kind(const t_linklist *x, bool write)
{
    if (!x->lock)
        return Held::none;
    if (x->locktype == LINKLIST_LOCK_MUTEX)
        return x->readonly ? Held::none : Held::mutex;
    if (x->locktype == LINKLIST_LOCK_RWLOCK)
        return write ? Held::write : Held::read;
    return Held::none;
}

Held take_lock(t_linklist *x, bool write)
{
    void *lock = x->lock;
    Held h = lock_kind(x, write);
    switch (h) {
    case Held::none:
        break;
    case Held::mutex:
        systhread_mutex_lock(lock);
        break;
    case Held::read:
        systhread_rwlock_rdlock(lock);
        break;
    case Held::write:
        systhread_rwlock_wrlock(lock);
        break;
    }
    return h;
}

void give_lock(void *lock, Held h)
{
    switch (h) {
    case Held::none:
        break;
    case Held::mutex:
        systhread_mutex_unlock(lock);
        break;
    case Held::read:
        systhread_rwlock_rdunlock(lock);
        break;
    case Held::write:
        systhread_rwlock_wrunlock(lock);
        break;
    }
}

// Releases exactly the lock it took, even when the read-only switch or the
// lock object changes while it is held.
class ListLock
{
  public:
    ListLock(t_linklist *x, bool write) : m_x(x), m_write(write) { lock(); }
    ~ListLock() { unlock(); }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

    void lock()
    {
        if (!m_locked) {
            m_lock = m_x->lock;
            m_held = take_lock(m_x, m_write);
            m_locked = true;
        }
    }
    void unlock()
    {
        if (m_locked) {
            give_lock(m_lock, m_held);
            m_locked = false;
        }
    }

  private:
    t_linklist *m_x;
    bool m_write;
    bool m_locked = false;
    void *m_lock = nullptr;
    Held m_held = Held::none;
};

// --------------------------------------------------------------- chain

t_linklist_node *node_new(void *o)
{
    auto *n = static_cast<t_linklist_node *>(sysmem_newptr(sizeof(t_linklist_node)));
    if (n) {
        n->element = o;
        n->next = nullptr;
        n->prev = nullptr;
        n->flags = 0;
        n->marked = 0;
    }
    return n;
}

// Links n in front of `before` (at the tail for null) and counts it.
void link_before(t_linklist *x, t_linklist_node *n, t_linklist_node *before)
{
    if (!before) {
        n->prev = x->tail;
        n->next = nullptr;
        if (x->tail)
            x->tail->next = n;
        else
            x->head = n;
        x->tail = n;
    } else {
        n->next = before;
        n->prev = before->prev;
        if (before->prev)
            before->prev->next = n;
        else
            x->head = n;
        before->prev = n;
    }
    count_add(x, 1);
}

void link_after(t_linklist *x, t_linklist_node *n, t_linklist_node *after)
{
    link_before(x, n, after ? after->next : x->head);
}

// Takes n out of the chain without freeing anything.
void unlink_node(t_linklist *x, t_linklist_node *n)
{
    if (n->prev)
        n->prev->next = n->next;
    else
        x->head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        x->tail = n->prev;
    n->next = nullptr;
    n->prev = nullptr;
    if (cursor_get(x) == n)
        cursor_set(x, nullptr);
    if (current_get(x) == n)
        current_set(x, nullptr);
    count_add(x, -1);
}

t_linklist_node *node_at(t_linklist *x, t_atom_long index)
{
    if (index < 0)
        return nullptr;
    t_linklist_node *n = x->head;
    for (; n && index > 0; --index)
        n = n->next;
    return n;
}

// First node holding o, the cursor node tried first.
t_linklist_node *node_of(t_linklist *x, void *o)
{
    t_linklist_node *c = cursor_get(x);
    if (c && c->element == o && c->marked != 1)
        return c;
    for (t_linklist_node *n = x->head; n; n = n->next)
        if (n->element == o && n->marked != 1)
            return n;
    return nullptr;
}

// A node may leave the chain at once when no walk can be standing on its
// neighbours' links: no walk at all, or the only walk is visiting this very
// node (it took its next link before the callback). With walks nested or on
// other threads the node is deferred to the sweep.
bool can_unlink(t_linklist *x, t_linklist_node *n)
{
    const int32_t w = walking(x);
    return w == 0 || (w == 1 && n == current_get(x) && n->marked == 0);
}

// An element taken off a node, to be released once the lock is let go.
struct Released {
    void *element = nullptr;
    bool memory = false;
    t_linklist_node *node = nullptr;
};

// The ownership rules: a reference or plain data stays; otherwise a memory
// block or an object is freed.
void take_element(t_linklist *x, t_linklist_node *n, bool keep, Released &r)
{
    if (n->element && !keep && !((x->flags | n->flags) & k_keep_bits)) {
        r.element = n->element;
        r.memory = (x->flags & CONTAINER_FLAG_MEMORY) != 0;
    }
    n->element = nullptr;
}

// Under the write lock: releases the node's element into r and either
// unlinks the node (handing it to r) or marks it for the sweep.
bool detach(t_linklist *x, t_linklist_node *n, bool keep, Released &r)
{
    if (cursor_get(x) == n)
        cursor_set(x, nullptr);
    take_element(x, n, keep, r);
    if (can_unlink(x, n)) {
        unlink_node(x, n);
        r.node = n;
        return true;
    }
    n->marked = 1;
    x->pending = 1;
    return false;
}

void free_node(t_linklist_node *n)
{
    if (n->flags & k_node_placed)
        sysmem_group_release(reinterpret_cast<char *>(n) - (n->flags >> 32));
    else
        sysmem_freeptr(n);
}

void finish(Released &r)
{
    if (r.element) {
        if (r.memory)
            sysmem_freeptr(r.element);
        else
            freeobject(static_cast<t_object *>(r.element));
        r.element = nullptr;
    }
    if (r.node) {
        free_node(r.node);
        r.node = nullptr;
    }
}

void free_chain(t_linklist_node *n)
{
    while (n) {
        t_linklist_node *next = n->next;
        free_node(n);
        n = next;
    }
}

// Removal by a node found under the same lock; -1 when it was only marked
// or was released already.
t_atom_long remove_locked(t_linklist *x, ListLock &lk, t_linklist_node *n, bool keep)
{
    if (n->marked == 1)
        return -1;
    Released r;
    const bool gone = detach(x, n, keep, r);
    const t_atom_long left = count_get(x);
    lk.unlock();
    finish(r);
    return gone ? left : -1;
}

t_atom_long remove_index(t_linklist *x, t_atom_long index, bool keep)
{
    if (!x)
        return -1;
    ListLock lk(x, true);
    t_linklist_node *n = node_at(x, index);
    if (!n)
        return -1;
    return remove_locked(x, lk, n, keep) < 0 ? -1 : index;
}

t_kiv_err remove_object(t_linklist *x, void *o, bool keep)
{
    if (!x || !o)
        return -1;
    ListLock lk(x, true);
    t_linklist_node *n = nullptr;
    for (t_linklist_node *m = x->head; m; m = m->next)
        if (m->element == o) {
            n = m;
            break;
        }
    if (!n)
        return -1;
    remove_locked(x, lk, n, keep);
    return 0;
}

// --------------------------------------------------------------- walks

template <typename Visit> t_atom_long walk(t_linklist *x, Visit visit, bool stop_on_nonzero)
{
    t_atom_long stopped = 0;
    {
        ListLock lk(x, false);
        t_linklist_node *saved = current_get(x);
        walking_add(x, 1);
        for (t_linklist_node *n = x->head; n;) {
            current_set(x, n);
            t_linklist_node *next = n->next;
            void *e = n->element;
            if (e) {
                lk.unlock();
                const t_atom_long r = visit(e);
                lk.lock();
                if (stop_on_nonzero && r) {
                    stopped = 1;
                    break;
                }
            }
            n = next;
        }
        current_set(x, saved);
    }
    walking_add(x, -1);
    linklist_sweep(x);
    return stopped;
}

// Every field of a new list; false when its lock cannot be made.
bool init_fields(t_linklist *x, t_atom_long locktype, t_atom_long readonly)
{
    x->count = 0;
    x->head = nullptr;
    x->tail = nullptr;
    x->readonly = readonly;
    x->lock = nullptr;
    x->cursor = nullptr;
    x->flags = 0;
    current_set(x, nullptr);
    x->walking = 0;
    x->pending = 0;
    x->locktype = locktype;
    x->limbo = nullptr;
    if (!readonly && (locktype == LINKLIST_LOCK_MUTEX || locktype == LINKLIST_LOCK_RWLOCK)) {
        linklist_lock_new(x);
        if (!x->lock) // an unguarded list would look fine until two threads meet
            return false;
    }
    return true;
}

t_linklist *make(t_atom_long locktype, t_atom_long readonly)
{
    if (!s_linklist_class)
        linklist_initclass();
    if (!s_linklist_class)
        return nullptr;
    auto *x = static_cast<t_linklist *>(object_alloc(s_linklist_class));
    if (!x)
        return nullptr;
    // The class does not zero its instances.
    if (!init_fields(x, locktype, readonly)) {
        freeobject(reinterpret_cast<t_object *>(x));
        return nullptr;
    }
    return x;
}

void *send(void *e, void *s, void *const p[8])
{
    return object_method(e, static_cast<t_symbol *>(s), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

} // namespace

// ------------------------------------------------------------------- lifetime

t_linklist *linklist_new(void)
{
    return make(LINKLIST_LOCK_MUTEX, 0);
}

t_linklist *linklist_new_locktype(t_atom_long type)
{
    return make(type, 0);
}

t_linklist *linklist_new_readonly(t_atom_long readonly)
{
    return make(LINKLIST_LOCK_MUTEX, readonly);
}

t_kivclass *linklist_class_made()
{
    if (!s_linklist_class)
        linklist_initclass();
    return s_linklist_class;
}

bool linklist_init_placed(t_linklist *x, t_atom_long readonly)
{
    return init_fields(x, LINKLIST_LOCK_MUTEX, readonly);
}

void linklist_init_placed_unlocked(t_linklist *x)
{
    init_fields(x, LINKLIST_LOCK_NONE, 0); // makes no lock, so it cannot fail
}

void linklist_init_placed_locked(t_linklist *x, t_systhread_mutex lock)
{
    init_fields(x, LINKLIST_LOCK_MUTEX, 1); // read-only makes no lock
    x->readonly = 0;
    x->lock = lock;
}

void linklist_lock_new(t_linklist *x)
{
    if (!x || x->lock)
        return;
    if (x->locktype == LINKLIST_LOCK_MUTEX) {
        t_systhread_mutex m = nullptr;
        if (systhread_mutex_new(&m, SYSTHREAD_MUTEX_NORMAL) == 0)
            x->lock = m;
    } else if (x->locktype == LINKLIST_LOCK_RWLOCK) {
        t_systhread_rwlock l = nullptr;
        if (systhread_rwlock_new(&l, SYSTHREAD_RWLOCK_NORMAL) == 0)
            x->lock = l;
    }
}

void linklist_free(t_linklist *x)
{
    if (!x)
        return;
    linklist_clear(x);
    // A clear from inside a walk may have left nodes for a sweep that will
    // never come now.
    free_chain(x->limbo);
    x->limbo = nullptr;
    if (x->lock) {
        if (x->locktype == LINKLIST_LOCK_MUTEX)
            systhread_mutex_free(x->lock);
        else if (x->locktype == LINKLIST_LOCK_RWLOCK)
            systhread_rwlock_free(x->lock);
        x->lock = nullptr;
    }
}

void linklist_chuck(t_linklist *x)
{
    if (!x)
        return;
    {
        ListLock lk(x, true);
        free_chain(x->head);
        free_chain(x->limbo);
        x->limbo = nullptr;
        cursor_set(x, nullptr);
        current_set(x, nullptr);
        count_set(x, 0);
        x->head = nullptr;
        x->tail = nullptr;
    }
    freeobject(reinterpret_cast<t_object *>(x));
}

void linklist_readonly(t_linklist *x, t_atom_long readonly)
{
    if (!x)
        return;
    {
        ListLock lk(x, true);
        x->readonly = readonly;
    }
    if (!x->readonly && !x->lock)
        linklist_lock_new(x);
}

void linklist_flags(t_linklist *x, t_atom_ulong flags)
{
    if (!x)
        return;
    ListLock lk(x, true);
    x->flags = flags;
}

t_atom_ulong linklist_getflags(t_linklist *x)
{
    if (!x)
        return 0;
    ListLock lk(x, false);
    return x->flags;
}

t_kiv_err linklist_objptrflags(t_linklist *x, void *o, t_atom_ulong flags)
{
    if (!x)
        return 0;
    ListLock lk(x, true);
    if (t_linklist_node *n = node_of(x, o))
        n->flags = (n->flags & k_node_place_bits) | (flags & k_keep_bits);
    return 0;
}

t_atom_ulong linklist_getobjptrflags(t_linklist *x, void *o)
{
    if (!x)
        return 0;
    ListLock lk(x, false);
    t_linklist_node *n = node_of(x, o);
    return n ? own_bits(n) : 0;
}

t_atom_long linklist_isiterating(t_linklist *x)
{
    return x ? walking(x) : 0;
}

void linklist_lock_read(t_linklist *x)
{
    if (x)
        take_lock(x, false);
}

void linklist_unlock_read(t_linklist *x)
{
    if (x)
        give_lock(x->lock, lock_kind(x, false));
}

void linklist_lock_write(t_linklist *x)
{
    if (x)
        take_lock(x, true);
}

void linklist_unlock_write(t_linklist *x)
{
    if (x)
        give_lock(x->lock, lock_kind(x, true));
}

// ------------------------------------------------------------------- adding

t_atom_long linklist_append_nolock(t_linklist *x, void *o)
{
    if (!x)
        return -1;
    t_linklist_node *n = node_new(o);
    if (!n)
        return -1;
    link_before(x, n, nullptr);
    return count_get(x);
}

t_linklist_node *linklist_insertptr_nolock(t_linklist *x, void *o, t_linklist_node *node)
{
    if (!x)
        return nullptr;
    t_linklist_node *n = node_new(o);
    if (n)
        link_before(x, n, node);
    return n;
}

t_atom_long linklist_append_placed(t_linklist *x, t_linklist_node *n, void *o, long offset)
{
    if (!x || !n)
        return -1;
    n->element = o;
    n->next = nullptr;
    n->prev = nullptr;
    n->flags = k_node_placed | (t_atom_ulong(offset) << 32);
    n->marked = 0;
    ListLock lk(x, true);
    link_before(x, n, nullptr);
    return count_get(x);
}

t_atom_long linklist_append(t_linklist *x, void *o)
{
    if (!x)
        return -1;
    ListLock lk(x, true);
    return linklist_append_nolock(x, o);
}

void linklist_append_unique(t_linklist *x, void *o)
{
    if (!x)
        return;
    ListLock lk(x, true);
    t_linklist_node *c = cursor_get(x);
    if (c && c->element == o && c->marked != 1)
        return;
    if (o && node_of(x, o))
        return;
    linklist_append_nolock(x, o);
}

t_atom_long linklist_insertindex(t_linklist *x, void *o, t_atom_long index)
{
    if (!x)
        return -1;
    ListLock lk(x, true);
    t_linklist_node *n = node_new(o);
    if (!n)
        return -1;
    if (!x->head) {
        link_before(x, n, nullptr);
        return 0;
    }
    t_atom_long i = 0;
    for (t_linklist_node *m = x->head; m; m = m->next, ++i) {
        if (i >= index) {
            link_before(x, n, m);
            return i;
        }
    }
    const t_atom_long at = count_get(x);
    link_before(x, n, nullptr);
    return at;
}

t_atom_long linklist_insert_sorted(t_linklist *x, void *o, t_linklist_cmpfn fn)
{
    if (!x || !fn)
        return -1;
    ListLock lk(x, true);
    t_linklist_node *n = node_new(o);
    if (!n)
        return -1;
    t_atom_long i = 0;
    for (t_linklist_node *m = x->head; m; m = m->next, ++i) {
        if (m->element && fn(o, m->element)) {
            link_before(x, n, m);
            return i;
        }
    }
    const t_atom_long at = count_get(x);
    link_before(x, n, nullptr);
    return at;
}

t_linklist_node *linklist_insertafterobjptr(t_linklist *x, void *o, void *after)
{
    if (!x || !after)
        return nullptr;
    ListLock lk(x, true);
    t_linklist_node *target = node_of(x, after);
    if (!target)
        return nullptr;
    t_linklist_node *n = node_new(o);
    if (n)
        link_after(x, n, target);
    return n;
}

t_linklist_node *linklist_insertbeforeobjptr(t_linklist *x, void *o, void *before)
{
    if (!x || !before)
        return nullptr;
    ListLock lk(x, true);
    t_linklist_node *target = node_of(x, before);
    if (!target)
        return nullptr;
    return linklist_insertptr_nolock(x, o, target);
}

// ------------------------------------------------------------------- removing

t_atom_long linklist_deleteindex(t_linklist *x, t_atom_long index)
{
    return remove_index(x, index, false);
}

t_atom_long linklist_chuckindex(t_linklist *x, t_atom_long index)
{
    return remove_index(x, index, true);
}

t_kiv_err linklist_chuckunique(t_linklist *x, void *o)
{
    if (!x || !o)
        return -1;
    ListLock lk(x, true);
    // Searched from both ends and both ways from the cursor, which is left
    // beside the removed node: a run of removals in either order (a paste's
    // boxes going again) then finds each element at once.
    t_linklist_node *n = nullptr;
    t_linklist_node *c = cursor_get(x);
    t_linklist_node *f = c, *b = c ? c->prev : nullptr;
    for (t_linklist_node *h = x->head, *t = x->tail; h && t; h = h->next, t = t->prev) {
        if (f && f->element == o) {
            n = f;
            break;
        }
        if (b && b->element == o) {
            n = b;
            break;
        }
        if (h && h->element == o) {
            n = h;
            break;
        }
        if (t && t->element == o) {
            n = t;
            break;
        }
        if (h == t || h->next == t)
            break; // the ends met: every node was looked at
        f = f ? f->next : nullptr;
        b = b ? b->prev : nullptr;
    }
    if (!n)
        return -1;
    cursor_set(x, n->next ? n->next : n->prev);
    remove_locked(x, lk, n, true);
    return 0;
}

t_linklist_node *linklist_append_node(t_linklist *x, void *o)
{
    if (!x)
        return nullptr;
    ListLock lk(x, true);
    t_linklist_node *n = node_new(o);
    if (n)
        link_before(x, n, nullptr);
    return n;
}

t_kiv_err linklist_chucknode(t_linklist *x, t_linklist_node *n)
{
    if (!x || !n)
        return -1;
    ListLock lk(x, true);
    if (n->marked == 1)
        return -1;
    remove_locked(x, lk, n, true);
    return 0;
}

t_kiv_err linklist_deleteobject(t_linklist *x, void *o)
{
    return remove_object(x, o, false);
}

t_kiv_err linklist_chuckobject(t_linklist *x, void *o)
{
    return remove_object(x, o, true);
}

void linklist_clear(t_linklist *x)
{
    if (!x)
        return;
    ListLock lk(x, true);
    if (walking(x) == 0) {
        // Take the whole chain and release it after unlocking, so that an
        // element's free function may use the list.
        t_linklist_node *chain = x->head;
        const t_atom_ulong flags = x->flags;
        x->head = nullptr;
        x->tail = nullptr;
        cursor_set(x, nullptr);
        current_set(x, nullptr);
        count_set(x, 0);
        lk.unlock();
        while (chain) {
            t_linklist_node *next = chain->next;
            if (chain->element && !((flags | chain->flags) & k_keep_bits)) {
                if (flags & CONTAINER_FLAG_MEMORY)
                    sysmem_freeptr(chain->element);
                else
                    freeobject(static_cast<t_object *>(chain->element));
            }
            free_node(chain);
            chain = next;
        }
        return;
    }
    // During a walk every element goes at once; the nodes that a walk may
    // still step through stay linked to each other off the list until the
    // sweep, so the walk finds nothing further and nothing is lost.
    for (t_linklist_node *n = x->head; n;) {
        t_linklist_node *next = n->next;
        if (n->marked != 1) {
            Released r;
            detach(x, n, false, r);
            finish(r);
        }
        n = next;
    }
    if (x->head) {
        x->tail->next = x->limbo;
        if (x->limbo)
            x->limbo->prev = x->tail;
        x->limbo = x->head;
        x->pending = 1;
    }
    x->head = nullptr;
    x->tail = nullptr;
    cursor_set(x, nullptr);
    current_set(x, nullptr);
    count_set(x, 0);
}

void linklist_prune(t_linklist *x, t_linklist_fn fn, void *arg, t_atom_long flags)
{
    if (!x || !fn)
        return;
    const bool keep = (flags & 1) != 0;
    {
        ListLock lk(x, true);
        t_linklist_node *saved = current_get(x);
        walking_add(x, 1);
        for (t_linklist_node *n = x->head; n;) {
            current_set(x, n);
            t_linklist_node *next = n->next;
            void *e = n->element;
            if (e && n->marked == 0) {
                n->marked = k_pinned;
                lk.unlock();
                const t_atom_long r = fn(e, arg);
                lk.lock();
                if (n->marked == k_pinned) { // not removed by the callback
                    n->marked = 0;
                    if (r) {
                        current_set(x, n);
                        Released rel;
                        detach(x, n, keep, rel);
                        lk.unlock();
                        finish(rel);
                        lk.lock();
                    }
                }
            }
            n = next;
        }
        current_set(x, saved);
    }
    walking_add(x, -1);
    linklist_sweep(x);
}

t_atom_long linklist_removenode_nolock(t_linklist *x, t_linklist_node *node)
{
    if (!x || !node || count_get(x) == 0 || node->marked == 1)
        return -1;
    Released r;
    const bool gone = detach(x, node, false, r);
    finish(r);
    return gone ? count_get(x) : -1;
}

t_atom_long linklist_removenode(t_linklist *x, t_linklist_node *node)
{
    if (!x || !node)
        return -1;
    ListLock lk(x, true);
    if (count_get(x) == 0)
        return -1;
    return remove_locked(x, lk, node, false);
}

t_atom_long linklist_deleteptr(t_linklist *x, t_linklist_node *node)
{
    if (!x || !node)
        return -1;
    ListLock lk(x, true);
    return remove_locked(x, lk, node, false);
}

t_atom_long linklist_chuckptr(t_linklist *x, t_linklist_node *node)
{
    if (!x || !node)
        return -1;
    ListLock lk(x, true);
    return remove_locked(x, lk, node, true);
}

void linklistelem_free(t_linklist *x, t_linklist_node *node)
{
    if (!x || !node)
        return;
    if (cursor_get(x) == node)
        cursor_set(x, nullptr);
    Released r;
    take_element(x, node, false, r);
    if (can_unlink(x, node)) {
        r.node = node;
    } else {
        node->marked = 1;
        x->pending = 1;
    }
    finish(r);
}

void linklist_sweep(t_linklist *x)
{
    if (!x)
        return;
    ListLock lk(x, true);
    if (!x->pending || walking(x) != 0)
        return;
    x->pending = 0;
    for (t_linklist_node *n = x->head; n;) {
        t_linklist_node *next = n->next;
        if (n->marked == 1) {
            unlink_node(x, n);
            free_node(n);
        }
        n = next;
    }
    free_chain(x->limbo);
    x->limbo = nullptr;
}

// ------------------------------------------------------------------- reading

t_atom_long linklist_getsize(t_linklist *x)
{
    return x ? count_get(x) : 0;
}

void *linklist_getindex(t_linklist *x, t_atom_long index)
{
    if (!x)
        return nullptr;
    ListLock lk(x, false);
    t_linklist_node *n = node_at(x, index);
    return n ? n->element : nullptr;
}

t_atom_long linklist_objptr2index(t_linklist *x, void *o)
{
    if (!x || !o)
        return -1;
    ListLock lk(x, false);
    t_atom_long i = 0;
    for (t_linklist_node *n = x->head; n; n = n->next, ++i)
        if (n->element == o)
            return i;
    return -1;
}

t_linklist_node *linklist_objptr2nodeptr(t_linklist *x, void *o)
{
    if (!x)
        return nullptr;
    ListLock lk(x, false);
    return node_of(x, o);
}

t_atom_long linklist_findfirst(t_linklist *x, void **out, t_linklist_fn fn, void *arg)
{
    if (out)
        *out = nullptr;
    if (!x || !fn)
        return -1;
    ListLock lk(x, false);
    t_atom_long i = 0;
    for (t_linklist_node *n = x->head; n; n = n->next, ++i) {
        if (n->element && fn(n->element, arg)) {
            if (out)
                *out = n->element;
            return i;
        }
    }
    return -1;
}

t_atom_long linklist_findfirst_hashkey(t_linklist *x, void **out, void *key)
{
    if (out)
        *out = nullptr;
    if (!x)
        return -1;
    ListLock lk(x, false);
    t_atom_long i = 0;
    for (t_linklist_node *n = x->head; n; n = n->next, ++i) {
        // The key is the first word behind the object header.
        auto *e = static_cast<t_object *>(n->element);
        if (e && *reinterpret_cast<void **>(e + 1) == key) {
            if (out)
                *out = e;
            return i;
        }
    }
    return -1;
}

void linklist_findall(t_linklist *x, t_linklist **out, t_linklist_fn fn, void *arg)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x || !fn)
        return;
    ListLock lk(x, false);
    for (t_linklist_node *n = x->head; n; n = n->next) {
        if (n->element && fn(n->element, arg)) {
            if (!*out && !(*out = linklist_new()))
                return;
            linklist_append(*out, n->element);
        }
    }
}

t_atom_long linklist_match(void *a, void *b)
{
    return a == b;
}

t_atom_long linklist_issorted(t_linklist *x, t_linklist_cmpfn fn)
{
    if (!x || !fn)
        return 1;
    ListLock lk(x, false);
    for (t_linklist_node *n = x->head; n && n->next; n = n->next)
        if (!fn(n->element, n->next->element))
            return 0;
    return 1;
}

t_atom_long linklist_makearray(t_linklist *x, void **array, t_atom_long limit)
{
    if (!x || !array)
        return -1;
    ListLock lk(x, false);
    if (!x->head)
        return -1;
    t_atom_long i = 0;
    for (t_linklist_node *n = x->head; n && i < limit; n = n->next)
        array[i++] = n->element;
    return i;
}

t_atom_long linklist_makeatomarray(t_linklist *x, t_atom_long limit, t_atom *atoms)
{
    if (!x || !atoms)
        return -1;
    ListLock lk(x, false);
    if (!x->head)
        return -1;
    t_atom_long i = 0;
    for (t_linklist_node *n = x->head; n && i < limit; n = n->next, ++i) {
        atoms[i].type = A_OBJ;
        atoms[i].value.w_obj = static_cast<t_object *>(n->element);
    }
    return i;
}

namespace
{

// Steps from o's node to the neighbour, over nodes waiting for the sweep.
t_kiv_err step(t_linklist *x, void *o, void **out, bool forward)
{
    if (out)
        *out = nullptr;
    if (!x || !o || !out)
        return 0;
    ListLock lk(x, false);
    t_linklist_node *n = node_of(x, o);
    if (!n)
        return 0;
    do
        n = forward ? n->next : n->prev;
    while (n && n->marked == 1);
    if (n) {
        *out = n->element;
        cursor_set(x, n);
    }
    return 0;
}

} // namespace

t_kiv_err linklist_prev(t_linklist *x, void *o, void **out)
{
    return step(x, o, out, false);
}

t_kiv_err linklist_next(t_linklist *x, void *o, void **out)
{
    return step(x, o, out, true);
}

t_kiv_err linklist_last(t_linklist *x, void **out)
{
    if (out)
        *out = nullptr;
    if (!x || !out)
        return 0;
    ListLock lk(x, false);
    t_linklist_node *n = x->tail;
    while (n && n->marked == 1)
        n = n->prev;
    if (n) {
        *out = n->element;
        cursor_set(x, n);
    }
    return 0;
}

t_atom_long linklist_funindex(t_linklist *x, t_atom_long index, t_linklist_fn fn, void *arg)
{
    if (!x || !fn)
        return 0;
    void *e = linklist_getindex(x, index);
    return e ? fn(e, arg) : 0;
}

t_kiv_err linklist_substitute(t_linklist *x, void *old, void *newo)
{
    if (!x)
        return -1;
    ListLock lk(x, true);
    t_linklist_node *n = node_of(x, old);
    if (!n)
        return -1;
    n->element = newo;
    return 0;
}

// ------------------------------------------------------------------- reordering

void linklist_reverse(t_linklist *x)
{
    if (!x)
        return;
    ListLock lk(x, true);
    for (t_linklist_node *n = x->head; n;) {
        t_linklist_node *next = n->next;
        n->next = n->prev;
        n->prev = next;
        n = next;
    }
    t_linklist_node *h = x->head;
    x->head = x->tail;
    x->tail = h;
}

void linklist_rotate(t_linklist *x, t_atom_long n)
{
    if (!x)
        return;
    ListLock lk(x, true);
    const t_atom_long count = count_get(x);
    if (count < 2 || n == 0 || !x->head)
        return;
    // Moving the tail to the head count times gives the same list again.
    t_atom_long steps = n % count;
    if (steps < 0)
        steps += count; // -k head-to-tail moves equal count-k tail-to-head moves
    if (steps == 0)
        return;
    // The new head is the node `steps` places from the tail.
    t_linklist_node *newhead = x->tail;
    for (t_atom_long i = 1; i < steps; ++i)
        newhead = newhead->prev;
    t_linklist_node *newtail = newhead->prev;
    x->tail->next = x->head;
    x->head->prev = x->tail;
    newtail->next = nullptr;
    newhead->prev = nullptr;
    x->head = newhead;
    x->tail = newtail;
}

t_kiv_err linklist_swap(t_linklist *x, t_atom_long a, t_atom_long b)
{
    if (!x)
        return -1;
    ListLock lk(x, true);
    t_linklist_node *na = node_at(x, a);
    t_linklist_node *nb = node_at(x, b);
    if (!na || !nb)
        return -1;
    // The node flags say how to release the element, so they travel with it.
    std::swap(na->element, nb->element);
    const t_atom_ulong fa = own_bits(na), fb = own_bits(nb);
    na->flags = (na->flags & k_node_place_bits) | fb;
    nb->flags = (nb->flags & k_node_place_bits) | fa;
    return 0;
}

void linklist_shuffle(t_linklist *x)
{
    if (!x)
        return;
    const t_atom_long count = count_get(x);
    for (t_atom_long i = 0; i < count; ++i)
        linklist_swap(x, i, static_cast<t_atom_long>(static_cast<uint32_t>(rerand())) % count);
}

t_kiv_err linklist_reorder(t_linklist *x, void *const *order, t_atom_long n)
{
    if (!x || (n > 0 && !order))
        return -1;
    ListLock lk(x, true);
    if (walking(x) != 0 || x->pending || x->limbo || count_get(x) != n)
        return -1;
    // The elements move between the nodes, which stay where they are: every
    // node must own its element alike, and none may wait for a sweep.
    t_atom_long seen = 0;
    for (t_linklist_node *node = x->head; node; node = node->next, ++seen)
        if (node->marked || !node->element || node->flags != x->head->flags)
            return -1;
    if (seen != n)
        return -1;
    t_atom_long i = 0;
    for (t_linklist_node *node = x->head; node; node = node->next)
        node->element = order[i++];
    return 0;
}

void linklist_sort(t_linklist *x, t_linklist_cmpfn fn)
{
    if (!x || !fn)
        return;
    ListLock lk(x, true);
    if (!x->head || count_get(x) == 0)
        return;
    // Bottom-up merge of runs of 1, 2, 4, ... nodes. Taking from the left
    // run whenever fn allows keeps equal elements in their order.
    for (t_atom_long run = 1;; run *= 2) {
        t_linklist_node *p = x->head;
        x->head = nullptr;
        x->tail = nullptr;
        t_atom_long merges = 0;
        while (p) {
            ++merges;
            t_linklist_node *q = p;
            t_atom_long psize = 0;
            for (t_atom_long i = 0; i < run && q; ++i) {
                ++psize;
                q = q->next;
            }
            t_atom_long qsize = run;
            while (psize > 0 || (qsize > 0 && q)) {
                t_linklist_node *e;
                if (psize > 0 && (qsize == 0 || !q || fn(p->element, q->element))) {
                    e = p;
                    p = p->next;
                    --psize;
                } else {
                    e = q;
                    q = q->next;
                    --qsize;
                }
                e->prev = x->tail;
                if (x->tail)
                    x->tail->next = e;
                else
                    x->head = e;
                x->tail = e;
            }
            p = q;
        }
        x->tail->next = nullptr;
        if (merges <= 1)
            break;
    }
}

namespace
{

t_linklist_node *move(t_linklist *x, void *o, void *target, bool after)
{
    if (!x)
        return nullptr;
    ListLock lk(x, true);
    t_linklist_node *n = node_of(x, o);
    t_linklist_node *t = n ? node_of(x, target) : nullptr;
    if (!n || !t)
        return nullptr;
    if (n == t || o == target)
        return n;
    // Relinking keeps the node, so the count stays.
    const t_atom_long count = count_get(x);
    t_linklist_node *c = cursor_get(x);
    t_linklist_node *cur = current_get(x);
    unlink_node(x, n);
    if (after)
        link_after(x, n, t);
    else
        link_before(x, n, t);
    count_set(x, count);
    cursor_set(x, c);
    current_set(x, cur);
    return n;
}

} // namespace

t_linklist_node *linklist_moveafterobjptr(t_linklist *x, void *o, void *after)
{
    return move(x, o, after, true);
}

t_linklist_node *linklist_movebeforeobjptr(t_linklist *x, void *o, void *before)
{
    return move(x, o, before, false);
}

// ------------------------------------------------------------------- walks

t_atom_long linklist_funall_imp(t_linklist *x, t_linklist_fn fn, void *arg, t_atom_long stop)
{
    if (!x || !fn)
        return 0;
    return walk(
        x, [&](void *e) { return fn(e, arg); }, stop != 0);
}

void linklist_peekall(t_linklist *x, void (*fn)(void *element, void *arg), void *arg)
{
    if (!x || !fn)
        return;
    ListLock lk(x, false);
    for (t_linklist_node *n = x->head; n; n = n->next)
        if (n->element)
            fn(n->element, arg);
}

t_atom_long linklist_funall(t_linklist *x, t_linklist_fn fn, void *arg)
{
    linklist_funall_imp(x, fn, arg, 0);
    return 0;
}

t_atom_long linklist_funall_break(t_linklist *x, t_linklist_fn fn, void *arg)
{
    return linklist_funall_imp(x, fn, arg, 1);
}

void linklist_methodall_imp(void *xv, void *s, void *p1, void *p2, void *p3, void *p4, void *p5, void *p6,
                            void *p7, void *p8)
{
    auto *x = static_cast<t_linklist *>(xv);
    if (!x || !s)
        return;
    void *const p[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    walk(
        x,
        [&](void *e) -> t_atom_long {
            // Read at every element: a callback may change the flags.
            if (!(linklist_getflags(x) & (CONTAINER_FLAG_DATA | CONTAINER_FLAG_MEMORY)))
                send(e, s, p);
            return 0;
        },
        false);
}

void(linklist_methodall)(t_linklist *x, t_symbol *s, ...)
{
    void *p[8];
    va_list ap;
    va_start(ap, s);
    for (auto &v : p)
        v = va_arg(ap, void *);
    va_end(ap);
    linklist_methodall_imp(x, s, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

void *linklist_methodindex_imp(void *xv, void *i, void *s, void *p1, void *p2, void *p3, void *p4, void *p5,
                               void *p6, void *p7, void *p8)
{
    auto *x = static_cast<t_linklist *>(xv);
    if (!x || !s || (linklist_getflags(x) & (CONTAINER_FLAG_DATA | CONTAINER_FLAG_MEMORY)))
        return nullptr;
    void *e = linklist_getindex(x, reinterpret_cast<t_atom_long>(i));
    if (!e)
        return nullptr;
    void *const p[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    return send(e, s, p);
}

void *(linklist_methodindex)(t_linklist *x, t_atom_long index, t_symbol *s, ...)
{
    void *p[8];
    va_list ap;
    va_start(ap, s);
    for (auto &v : p)
        v = va_arg(ap, void *);
    va_end(ap);
    return linklist_methodindex_imp(x, reinterpret_cast<void *>(index), s, p[0], p[1], p[2], p[3], p[4], p[5],
                                    p[6], p[7]);
}

// ------------------------------------------------------------------- class

t_kivclass *linklist_class()
{
    return s_linklist_class;
}

void linklist_initclass(void)
{
    if (s_linklist_class)
        return;
    t_kivclass *c = class_new("linklist", as_method(linklist_new), as_method(linklist_free),
                              sizeof(t_linklist), nullptr, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_NOZERO; // every constructor sets every field
    // Freeing one lets go of the values it owns and nothing else.
    c->flags |= k_class_flag_plaindata;
    s_linklist_class = c;

    struct Entry {
        const char *name;
        method fun;
    };
    const Entry entries[] = {
        {"chuck", as_method(linklist_chuck)},
        {"chuckindex", as_method(linklist_chuckindex)},
        {"getsize", as_method(linklist_getsize)},
        {"getindex", as_method(linklist_getindex)},
        {"objptr2index", as_method(linklist_objptr2index)},
        {"append", as_method(linklist_append)},
        {"insert", as_method(linklist_insertindex)},
        {"delete", as_method(linklist_deleteindex)},
        {"clear", as_method(linklist_clear)},
        {"makearray", as_method(linklist_makearray)},
        {"reverse", as_method(linklist_reverse)},
        {"rotate", as_method(linklist_rotate)},
        {"shuffle", as_method(linklist_shuffle)},
        {"swap", as_method(linklist_swap)},
        {"findfirst", as_method(linklist_findfirst)},
        {"findall", as_method(linklist_findall)},
        {"methodall", as_method(linklist_methodall_imp)},
        {"methodindex", as_method(linklist_methodindex_imp)},
        {"sort", as_method(linklist_sort)},
        {"funall", as_method(linklist_funall)},
        {"funallsafe", as_method(linklist_funall)},
        {"funall_break", as_method(linklist_funall_break)},
        {"funindex", as_method(linklist_funindex)},
        {"substitute", as_method(linklist_substitute)},
        {"prev", as_method(linklist_prev)},
        {"next", as_method(linklist_next)},
        {"last", as_method(linklist_last)},
        {"readonly", as_method(linklist_readonly)},
        {"flags", as_method(linklist_flags)},
        {"getflags", as_method(linklist_getflags)},
        {"objptrflags", as_method(linklist_objptrflags)},
        {"getobjptrflags", as_method(linklist_getobjptrflags)},
        {"isiterating", as_method(linklist_isiterating)},
    };
    for (const Entry &e : entries)
        class_addmethod(c, e.fun, e.name, A_CANT, 0);
}
