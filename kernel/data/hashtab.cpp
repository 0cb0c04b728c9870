// The kernel's hash table: a fixed odd number of slots, each a linked list of
// entry objects. Keys are hashed by their own value, so interned symbols cost
// one division and no text hashing. The table has no lock of its own: every
// slot list locks itself.
#include "kiv_hashtab.h"

#include "kernel/data/hashtab_internal.h"
#include "kernel/data/linklist_internal.h"
#include "kernel/object/object_internal.h"

#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace
{

// Methods of every signature go into message lists as the generic type;
// casting through void(*)() says that this is deliberate.
template <typename F> method as_method(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_hashtab_class = nullptr;
t_kivclass *s_entry_class = nullptr;
t_symbol *s_sym_forward = nullptr;
t_symbol *s_sym_objfun = nullptr;
t_symbol *s_sym_entry_new = nullptr;
t_symbol *s_sym_entry_free = nullptr;
t_symbol *s_sym_free = nullptr;

constexpr t_atom_long k_ref_bits = CONTAINER_FLAG_REF | CONTAINER_FLAG_DATA;
constexpr t_atom_long k_nomessage_bits = CONTAINER_FLAG_DATA | CONTAINER_FLAG_MEMORY;
// Set on a table only while hashtab_chuck frees it: its entries then let go
// of their values instead of releasing them, with no walk of their own.
constexpr t_atom_long k_chucking = 0x40000000;
// Set by hashtab_new, whose slot block has one word past the last slot for
// the key index below. Tables placed by their owner have no such word.
constexpr t_atom_long k_index_word = 0x08000000;
// Set once the index is in that word: the tables that never need one, the
// many small ones, look at nothing beyond their own header and slot.
constexpr t_atom_long k_indexed = 0x04000000;
constexpr t_atom_long k_private_bits = k_index_word | k_indexed;
// A slot list longer than this makes the table index its keys: a table made
// with too few slots for what it came to hold would otherwise walk ever
// longer lists on every lookup, store and delete.
constexpr t_atom_long k_long_slot = 8;

// Clients attached to the table hear of its entries through the registry.
void notify(t_hashtab *x, t_symbol *msg, void *data)
{
    object_notify(reinterpret_cast<t_object *>(x), msg, data);
}

// Only a block carrying the object magic is freed or messaged as an object.
// Addresses in the never-mapped first page are numbers, not blocks.
bool is_object(const void *v)
{
    const auto u = reinterpret_cast<uintptr_t>(v);
    if (u < 4096 || (u % alignof(void *)) != 0)
        return false;
    return static_cast<const t_object *>(v)->magic == KIV_OBJECT_MAGIC;
}

inline t_atom_long slot_of(const t_hashtab *x, const void *key)
{
    // Small read dictionaries have one slot: no division to find it.
    if (x->slotcount == 1)
        return 0;
    return static_cast<t_atom_long>(reinterpret_cast<uintptr_t>(key) % static_cast<uint64_t>(x->slotcount));
}

// ------------------------------------------------------------------- key index
//
// The slot lists stay what the table is: they keep the entries, their order
// and every walk. A table whose slot lists grew long also keeps an index
// from each key to its first entry and that entry's node, so that finding a
// key costs the same at any size and removing one needs no search of its
// list. The index has a lock of its own (none for a read-only table) and is
// never held while a value is freed or a client is told: those may use the
// table. While it is not valid, everything goes by the slot lists alone.

struct IndexCell {
    t_symbol *key;
    t_hashtab_entry *entry; // null: a free cell
    t_linklist_node *node;
    size_t at; // the entry's place among the kept values
};

struct KeyIndex {
    std::mutex lock;
    IndexCell *cells = nullptr;
    size_t mask = 0; // cell count - 1, a power of two less one
    int shift = 64;  // 64 - log2 of the cell count
    size_t used = 0;
    bool valid = false;
    // A key was stored again without a search: removing its first entry
    // then looks for the next one in its slot list.
    bool dups = false;
    // A table asked to (hashtab_keep_values) also keeps each key's value
    // side by side, in no set order, for callers that want every value but
    // not the slot lists' order: reading them walks one block instead of
    // every slot list, its nodes and entries. They are trusted only while
    // each key has one entry and every change of an entry went through the
    // index; a store that skipped the search leaves them to be made again
    // from the slot lists, and a key held twice leaves them unused.
    bool keep = false;
    bool kept_ok = false;
    std::vector<t_object *> values;
    std::vector<t_symbol *> keys; // each value's key, to find its cell
};

inline KeyIndex *index_of(const t_hashtab *x)
{
    if (!(__atomic_load_n(&x->flags, __ATOMIC_ACQUIRE) & k_indexed) || !x->slots)
        return nullptr;
    return reinterpret_cast<KeyIndex *>(__atomic_load_n(&x->slots[x->slotcount], __ATOMIC_ACQUIRE));
}

class IndexGuard
{
  public:
    IndexGuard(const t_hashtab *x, KeyIndex *ix) : m_lock(x->readonly ? nullptr : &ix->lock)
    {
        if (m_lock)
            m_lock->lock();
    }
    ~IndexGuard()
    {
        if (m_lock)
            m_lock->unlock();
    }
    IndexGuard(const IndexGuard &) = delete;
    IndexGuard &operator=(const IndexGuard &) = delete;

  private:
    std::mutex *m_lock;
};

inline size_t cell_home(const KeyIndex *ix, const t_symbol *key)
{
    // Pointer keys share their low bits: the product's high bits spread them.
    return static_cast<size_t>((reinterpret_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> ix->shift);
}

IndexCell *cell_find(KeyIndex *ix, const t_symbol *key)
{
    for (size_t i = cell_home(ix, key);; i = (i + 1) & ix->mask) {
        IndexCell &c = ix->cells[i];
        if (!c.entry)
            return nullptr;
        if (c.key == key)
            return &c;
    }
}

bool cells_make(KeyIndex *ix, size_t count)
{
    auto *cells = new (std::nothrow) IndexCell[count];
    if (!cells)
        return false;
    std::memset(static_cast<void *>(cells), 0, count * sizeof(IndexCell));
    IndexCell *old = ix->cells;
    const size_t oldcount = old ? ix->mask + 1 : 0;
    ix->cells = cells;
    ix->mask = count - 1;
    ix->shift = 64 - __builtin_ctzll(count);
    ix->used = 0;
    for (size_t i = 0; i < oldcount; ++i) {
        if (!old[i].entry)
            continue;
        size_t j = cell_home(ix, old[i].key);
        while (cells[j].entry)
            j = (j + 1) & ix->mask;
        cells[j] = old[i];
        ++ix->used;
    }
    delete[] old;
    return true;
}

// Adds the key's first entry; a key already there stays as it is. False
// when the index cannot grow (the caller then gives it up).
bool cell_add(KeyIndex *ix, t_symbol *key, t_hashtab_entry *e, t_linklist_node *n)
{
    if ((ix->used + 1) * 2 > ix->mask + 1 && !cells_make(ix, (ix->mask + 1) * 2))
        return false;
    size_t i = cell_home(ix, key);
    for (; ix->cells[i].entry; i = (i + 1) & ix->mask) {
        if (ix->cells[i].key == key) {
            ix->dups = true;
            ix->kept_ok = false;
            return true;
        }
    }
    size_t at = 0;
    if (ix->kept_ok) {
        at = ix->values.size();
        try {
            ix->values.push_back(e->value);
            ix->keys.push_back(key);
        } catch (const std::bad_alloc &) {
            ix->kept_ok = false;
        }
    }
    ix->cells[i] = {key, e, n, at};
    ++ix->used;
    return true;
}

// The kept value of a cell about to go: the last one takes its place.
void kept_drop(KeyIndex *ix, const IndexCell *c)
{
    if (!ix->kept_ok)
        return;
    const size_t at = c->at;
    const size_t last = ix->values.size() - 1;
    if (ix->values.empty() || at > last) {
        ix->kept_ok = false;
        return;
    }
    if (at != last) {
        IndexCell *moved = cell_find(ix, ix->keys[last]);
        if (!moved || moved->at != last) {
            ix->kept_ok = false;
            return;
        }
        ix->values[at] = ix->values[last];
        ix->keys[at] = ix->keys[last];
        moved->at = at;
    }
    ix->values.pop_back();
    ix->keys.pop_back();
}

// Takes a cell out, moving later cells of its run back so that no search
// stops short of them.
void cell_remove(KeyIndex *ix, IndexCell *c)
{
    size_t hole = static_cast<size_t>(c - ix->cells);
    for (size_t i = (hole + 1) & ix->mask; ix->cells[i].entry; i = (i + 1) & ix->mask) {
        const size_t home = cell_home(ix, ix->cells[i].key);
        // The cell may fill the hole when its home is not in (hole, i].
        if (((i - home) & ix->mask) >= ((i - hole) & ix->mask)) {
            ix->cells[hole] = ix->cells[i];
            hole = i;
        }
    }
    ix->cells[hole] = {nullptr, nullptr, nullptr, 0};
    --ix->used;
}

// The first live node of the list whose entry has key, other than skip.
t_linklist_node *first_node(t_linklist *list, const t_symbol *key, const t_hashtab_entry *skip)
{
    if (!list)
        return nullptr;
    for (t_linklist_node *n = list->head; n; n = n->next) {
        auto *e = static_cast<t_hashtab_entry *>(n->element);
        if (e && n->marked != 1 && e != skip && e->key == key)
            return n;
    }
    return nullptr;
}

// Fills the index from the slot lists, in slot and storing order, so that
// each key maps to the entry a search of its list finds first. Called with
// the index locked (or not yet seen by anyone).
bool index_fill(t_hashtab *x, KeyIndex *ix)
{
    std::memset(static_cast<void *>(ix->cells), 0, (ix->mask + 1) * sizeof(IndexCell));
    ix->used = 0;
    ix->dups = false;
    ix->values.clear();
    ix->keys.clear();
    ix->kept_ok = ix->keep;
    for (t_atom_long i = 0; i < x->slotcount; ++i) {
        t_linklist *list = x->slots[i];
        if (!list)
            continue;
        bool ok = true;
        linklist_lock_read(list);
        for (t_linklist_node *n = list->head; n && ok; n = n->next) {
            auto *e = static_cast<t_hashtab_entry *>(n->element);
            if (e && n->marked != 1)
                ok = cell_add(ix, e->key, e, n);
        }
        linklist_unlock_read(list);
        if (!ok)
            return false;
    }
    return true;
}

void index_build(t_hashtab *x)
{
    auto *ix = new (std::nothrow) KeyIndex;
    if (!ix)
        return;
    size_t count = 64;
    while (count < static_cast<size_t>(hashtab_getsize(x)) * 4)
        count *= 2;
    if (!cells_make(ix, count) || !index_fill(x, ix)) {
        delete[] ix->cells;
        delete ix;
        return;
    }
    ix->valid = true;
    __atomic_store_n(&x->slots[x->slotcount], reinterpret_cast<t_linklist *>(ix), __ATOMIC_RELEASE);
    __atomic_fetch_or(&x->flags, k_indexed, __ATOMIC_RELEASE);
}

// A store appended to a slot list of this length: a long one starts the
// index of a table that can have one.
inline void index_consider(t_hashtab *x, t_linklist *list)
{
    if ((x->flags & k_private_bits) == k_index_word && list->count > k_long_slot)
        index_build(x);
}

// Records a new entry on its node in a table that has a valid index.
void index_note(t_hashtab *x, KeyIndex *ix, t_hashtab_entry *e, t_linklist_node *n)
{
    IndexGuard g(x, ix);
    if (ix->valid && !cell_add(ix, e->key, e, n))
        ix->valid = false;
}

// Takes the entry out of the index before its removal from its list, and
// answers its node (null when the index does not hold it: the list is then
// searched). When the key was stored again, its next entry takes its place.
t_linklist_node *index_forget(t_hashtab *x, t_linklist *list, t_symbol *key, t_hashtab_entry *e)
{
    KeyIndex *ix = index_of(x);
    if (!ix)
        return nullptr;
    IndexGuard g(x, ix);
    if (!ix->valid)
        return nullptr;
    IndexCell *c = cell_find(ix, key);
    if (!c || c->entry != e)
        return nullptr;
    t_linklist_node *node = c->node;
    kept_drop(ix, c);
    cell_remove(ix, c);
    if (ix->dups) {
        linklist_lock_read(list);
        t_linklist_node *next = first_node(list, key, e);
        linklist_unlock_read(list);
        if (next && !cell_add(ix, key, static_cast<t_hashtab_entry *>(next->element), next))
            ix->valid = false;
    }
    return node;
}

void index_free(t_hashtab *x)
{
    if (!(x->flags & k_index_word) || !x->slots)
        return;
    auto *ix = reinterpret_cast<KeyIndex *>(x->slots[x->slotcount]);
    if (!ix)
        return;
    x->flags &= ~k_indexed;
    x->slots[x->slotcount] = nullptr;
    delete[] ix->cells;
    delete ix;
}

// Sets the index aside while the slot lists are emptied (they alone are
// searched meanwhile), and answers it for index_resume.
KeyIndex *index_suspend(t_hashtab *x)
{
    KeyIndex *ix = index_of(x);
    if (ix) {
        IndexGuard g(x, ix);
        ix->valid = false;
    }
    return ix;
}

void index_resume(t_hashtab *x, KeyIndex *ix)
{
    if (!ix)
        return;
    IndexGuard g(x, ix);
    ix->valid = index_fill(x, ix);
}

// The entry's value was written where it lies: its kept copy follows.
void kept_set(t_hashtab *x, t_hashtab_entry *e)
{
    KeyIndex *ix = index_of(x);
    if (!ix)
        return;
    IndexGuard g(x, ix);
    if (!ix->valid || !ix->kept_ok)
        return;
    IndexCell *c = cell_find(ix, e->key);
    if (c && c->entry == e && c->at < ix->values.size())
        ix->values[c->at] = e->value;
    else
        ix->kept_ok = false;
}

// A store that skips the search: the kept values are made again before
// they are next read.
void kept_stale(t_hashtab *x)
{
    if (KeyIndex *ix = index_of(x)) {
        IndexGuard g(x, ix);
        ix->kept_ok = false;
    }
}

t_hashtab_entry *find(t_hashtab *x, t_symbol *key, t_linklist **list_out = nullptr)
{
    if (!x || !x->slots)
        return nullptr;
    if (KeyIndex *ix = index_of(x)) {
        IndexGuard g(x, ix);
        if (ix->valid) {
            if (list_out)
                *list_out = x->slots[slot_of(x, key)];
            IndexCell *c = cell_find(ix, key);
            return c ? c->entry : nullptr;
        }
    }
    t_linklist *list = x->slots[slot_of(x, key)];
    if (list_out)
        *list_out = list;
    if (!list)
        return nullptr;
    // A list that takes no lock (read-only, or without a lock object) is
    // searched here, as the list would search it.
    if (!list->lock || (list->locktype == LINKLIST_LOCK_MUTEX && list->readonly)) {
        for (t_linklist_node *n = list->head; n; n = n->next) {
            auto *e = static_cast<t_hashtab_entry *>(n->element);
            if (e && e->key == key)
                return e;
        }
        return nullptr;
    }
    void *e = nullptr;
    linklist_findfirst_hashkey(list, &e, key);
    return static_cast<t_hashtab_entry *>(e);
}

// Removes the entry found for key from its slot list, which frees it. The
// index answers its node; else (or when a client told of the removal took
// the entry out already) the list is searched for it, which only compares.
void remove_entry(t_hashtab *x, t_linklist *list, t_symbol *key, t_hashtab_entry *e)
{
    if (t_linklist_node *node = index_forget(x, list, key, e))
        linklist_deleteptr(list, node);
    else
        linklist_deleteobject(list, e);
}

void release_replaced(t_hashtab *x, t_hashtab_entry *e, t_object *incoming)
{
    const t_atom_long flags = x->flags | e->flags;
    // Storing the value the key already holds must not free what is kept.
    if ((flags & k_ref_bits) || !e->value || e->value == incoming)
        return;
    if (flags & CONTAINER_FLAG_MEMORY)
        sysmem_freeptr(e->value);
    else if (is_object(e->value))
        object_free(e->value);
}

t_kiv_err store(t_hashtab *x, t_symbol *key, t_object *value, t_atom_long flags, bool safe)
{
    if (!x || !x->slots)
        return -1;
    const t_atom_long slot = slot_of(x, key);
    const t_atom_long stored = flags & ~static_cast<t_atom_long>(HASHTAB_FLAG_NOSEARCH);
    t_linklist *list = x->slots[slot];
    t_hashtab_entry *e = nullptr;
    KeyIndex *ix = index_of(x);
    if (ix) {
        IndexGuard g(x, ix);
        if (!ix->valid)
            ix = nullptr;
        else if (!(flags & HASHTAB_FLAG_NOSEARCH))
            if (IndexCell *c = cell_find(ix, key))
                e = c->entry;
    }
    if (!list) {
        list = linklist_new_readonly(x->readonly);
        if (!list)
            return -1; // nothing was stored: the caller keeps the value
        x->slots[slot] = list;
    } else if (!ix && !(flags & HASHTAB_FLAG_NOSEARCH)) {
        void *found = nullptr;
        linklist_findfirst_hashkey(list, &found, key);
        e = static_cast<t_hashtab_entry *>(found);
    }
    if (e) {
        if (!safe) {
            release_replaced(x, e, value);
            e->flags = stored;
        }
        e->value = value;
        kept_set(x, e);
    } else {
        e = hashtab_entry_new(key, value);
        if (!e)
            return -1;
        e->flags = stored;
        e->parent = x;
        t_linklist_node *node = nullptr;
        if (ix) {
            // The node is the index's way back to the entry.
            linklist_lock_write(list);
            if (linklist_append_nolock(list, e) >= 0)
                node = list->tail;
            linklist_unlock_write(list);
        } else if (linklist_append(list, e) >= 0) {
            node = list->tail;
            index_consider(x, list);
        }
        if (!node) {
            e->value = nullptr;
            freeobject(reinterpret_cast<t_object *>(e));
            return -1;
        }
        if (ix)
            index_note(x, ix, e, node);
        if (flags & HASHTAB_FLAG_NOSEARCH)
            kept_stale(x);
    }
    if (!((x->flags | e->flags) & CONTAINER_FLAG_SILENT))
        notify(x, s_sym_entry_new, key);
    return 0;
}

} // namespace

t_kiv_err hashtab_store_placed(t_hashtab *x, t_hashtab_entry *e, t_linklist_node *n, long offset)
{
    if (!x || !x->slots || !e)
        return -1;
    const t_atom_long slot = slot_of(x, e->key);
    t_linklist *list = x->slots[slot];
    if (!list) {
        list = linklist_new_readonly(x->readonly);
        if (!list)
            return -1;
        x->slots[slot] = list;
    }
    e->parent = x;
    if (linklist_append_placed(list, n, e, offset) < 0)
        return -1;
    if (KeyIndex *ix = index_of(x)) {
        index_note(x, ix, e, n);
        kept_stale(x);
    } else {
        index_consider(x, list);
    }
    if (!((x->flags | e->flags) & CONTAINER_FLAG_SILENT))
        notify(x, s_sym_entry_new, e->key);
    return 0;
}

bool hashtab_keep_values(t_hashtab *x)
{
    if (!x || !x->slots || !(x->flags & k_index_word))
        return false;
    if (!index_of(x))
        index_build(x);
    KeyIndex *ix = index_of(x);
    if (!ix)
        return false;
    IndexGuard g(x, ix);
    if (!ix->keep) {
        ix->keep = true;
        if (ix->valid)
            ix->valid = index_fill(x, ix);
    }
    return true;
}

namespace
{
// Every value of the table walked in slot order, null ones left out.
void walk_values(t_hashtab *x, std::vector<t_object *> &out)
{
    for (t_atom_long i = 0; i < x->slotcount; ++i) {
        t_linklist *list = x->slots[i];
        if (!list)
            continue;
        linklist_lock_read(list);
        for (t_linklist_node *n = list->head; n; n = n->next) {
            auto *e = static_cast<t_hashtab_entry *>(n->element);
            if (e && n->marked != 1 && e->value)
                out.push_back(e->value);
        }
        linklist_unlock_read(list);
    }
}

// The kept values hold what the slot lists hold, counted alike.
bool kept_agree(t_hashtab *x, const KeyIndex *ix)
{
    std::vector<t_object *> walked, kept;
    walk_values(x, walked);
    for (t_object *v : ix->values)
        if (v)
            kept.push_back(v);
    std::sort(walked.begin(), walked.end());
    std::sort(kept.begin(), kept.end());
    return walked == kept;
}
} // namespace

bool hashtab_kept_values(t_hashtab *x, std::vector<t_object *> &out)
{
    out.clear();
    KeyIndex *ix = x && x->slots ? index_of(x) : nullptr;
    if (!ix)
        return false;
    IndexGuard g(x, ix);
    if (!ix->valid || !ix->keep || (!ix->kept_ok && ix->dups))
        return false;
    if (!ix->kept_ok)
        ix->valid = index_fill(x, ix);
    if (!ix->valid || !ix->kept_ok)
        return false;
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A value written into an entry behind the table's back (through
    // lookupentry or a walk's callback) would leave its kept copy behind.
    if (!kept_agree(x, ix)) {
        std::fprintf(stderr, "hashtab %p: kept values differ from its slot lists\n", static_cast<void *>(x));
        std::abort();
    }
#endif
    out.reserve(ix->values.size());
    for (t_object *v : ix->values)
        if (v)
            out.push_back(v);
    return true;
}

bool hashtab_kept_values_agree(t_hashtab *x)
{
    KeyIndex *ix = x && x->slots ? index_of(x) : nullptr;
    if (!ix)
        return true;
    IndexGuard g(x, ix);
    return !ix->valid || !ix->kept_ok || kept_agree(x, ix);
}

t_kivclass *hashtab_class_made()
{
    if (!s_hashtab_class)
        hashtab_initclass();
    return s_hashtab_class;
}

void hashtab_init_placed(t_hashtab *x, t_atom_long slotcount, t_linklist **slots)
{
    x->slotcount = slotcount;
    x->slots = slots;
    for (t_atom_long i = 0; i < slotcount; ++i)
        slots[i] = nullptr;
    x->readonly = 0;
    x->flags = 0;
    x->extension = nullptr;
}

t_kivclass *hashtab_entry_class_made()
{
    if (!s_entry_class)
        hashtab_initclass();
    return s_entry_class;
}

namespace
{

// The entries of every slot in slot order, without touching the entries.
template <typename Each> bool each_entry_snapshot(t_hashtab *x, Each each)
{
    const t_atom_long size = hashtab_getsize(x);
    if (size <= 0)
        return true;
    auto **scratch = static_cast<void **>(sysmem_newptr(size * static_cast<long>(sizeof(void *))));
    if (!scratch)
        return false;
    for (t_atom_long i = 0; i < x->slotcount; ++i) {
        t_linklist *list = x->slots[i];
        if (!list)
            continue;
        const t_atom_long n = linklist_makearray(list, scratch, size);
        for (t_atom_long j = 0; j < n; ++j)
            if (scratch[j] && !each(static_cast<t_hashtab_entry *>(scratch[j])))
                goto done;
    }
done:
    sysmem_freeptr(scratch);
    return true;
}

t_linklist *collect(t_hashtab *x, t_linklist *list, bool entries)
{
    if (!x || !x->slots || hashtab_getsize(x) == 0)
        return list;
    t_linklist *out = list ? list : linklist_new();
    if (!out)
        return nullptr;
    each_entry_snapshot(x, [&](t_hashtab_entry *e) {
        linklist_append(out, entries ? static_cast<void *>(e) : static_cast<void *>(e->value));
        return true;
    });
    return out;
}

} // namespace

// ------------------------------------------------------------------- lifetime

t_hashtab *hashtab_new(t_atom_long slotcount)
{
    if (!s_hashtab_class)
        hashtab_initclass();
    if (!s_hashtab_class)
        return nullptr;
    if (slotcount <= 0)
        slotcount = HASHTAB_DEFAULT_SLOTS;
    if ((slotcount & 1) == 0)
        ++slotcount; // odd counts spread pointer keys, whose low bits are zero
    auto *x = static_cast<t_hashtab *>(object_alloc(s_hashtab_class));
    if (!x)
        return nullptr;
    // The class does not zero its instances.
    x->slotcount = slotcount;
    x->slots = nullptr;
    x->readonly = 0;
    x->flags = 0;
    x->extension = nullptr;
    // One word past the slots holds the key index, once the table has one.
    if (slotcount >= LONG_MAX / static_cast<t_atom_long>(sizeof(t_linklist *)) ||
        !(x->slots = static_cast<t_linklist **>(sysmem_newptrclear(
              static_cast<long>((slotcount + 1) * static_cast<t_atom_long>(sizeof(t_linklist *))))))) {
        x->flags = CONTAINER_FLAG_SILENT; // a table nobody saw: nothing to announce
        freeobject(reinterpret_cast<t_object *>(x));
        return nullptr;
    }
    x->flags = k_index_word;
    return x;
}

void hashtab_free(t_hashtab *x)
{
    if (!x)
        return;
    if (x->slots) {
        index_suspend(x);
        for (t_atom_long i = 0; i < x->slotcount; ++i) {
            if (x->slots[i]) {
                freeobject(reinterpret_cast<t_object *>(x->slots[i]));
                x->slots[i] = nullptr;
            }
        }
        index_free(x);
        sysmem_freeptr(x->slots);
        x->slots = nullptr;
    }
    if (!(x->flags & CONTAINER_FLAG_SILENT))
        notify(x, s_sym_free, nullptr);
}

t_kiv_err hashtab_chuck(t_hashtab *x)
{
    if (!x)
        return -1;
    // A slot that someone is stepping through right now has its values
    // unhooked at once, so that the walk sees them gone; every other entry
    // lets go of its value as the table frees it, saving a pass over them.
    if (x->slots) {
        for (t_atom_long i = 0; i < x->slotcount; ++i) {
            t_linklist *list = x->slots[i];
            if (list && linklist_isiterating(list))
                linklist_funall(list, reinterpret_cast<t_linklist_fn>(hashtab_entry_null), nullptr);
        }
    }
    if (!(x->flags & CONTAINER_FLAG_SILENT))
        notify(x, s_sym_free, nullptr);
    x->flags |= k_chucking;
    object_free(x);
    return -1;
}

t_kiv_err hashtab_clear(t_hashtab *x)
{
    if (!x)
        return -1;
    if (x->slots) {
        KeyIndex *ix = index_suspend(x);
        for (t_atom_long i = 0; i < x->slotcount; ++i) {
            t_linklist *list = x->slots[i];
            if (!list)
                continue;
            if (linklist_isiterating(list)) {
                // A walk (perhaps the caller's own) is stepping through this
                // list: empty it and let the walk end on it.
                linklist_clear(list);
            } else {
                x->slots[i] = nullptr;
                freeobject(reinterpret_cast<t_object *>(list));
            }
        }
        // A value's free function may have stored again.
        index_resume(x, ix);
    }
    if (!(x->flags & CONTAINER_FLAG_SILENT))
        notify(x, s_sym_free, nullptr);
    return -1;
}

t_kiv_err hashtab_readonly(t_hashtab *x, t_atom_long readonly)
{
    if (!x)
        return -1;
    x->readonly = readonly;
    if (x->slots)
        for (t_atom_long i = 0; i < x->slotcount; ++i)
            if (x->slots[i])
                linklist_readonly(x->slots[i], readonly);
    return 0;
}

t_kiv_err hashtab_flags(t_hashtab *x, t_atom_long flags)
{
    if (!x)
        return -1;
    x->flags = (flags & ~k_private_bits) | (x->flags & k_private_bits);
    return 0;
}

t_atom_long hashtab_getflags(t_hashtab *x)
{
    return x ? x->flags & ~k_private_bits : 0;
}

// ------------------------------------------------------------------- storing

t_kiv_err hashtab_storeflags(t_hashtab *x, t_symbol *key, t_object *value, t_atom_long flags)
{
    return store(x, key, value, flags, false);
}

t_kiv_err hashtab_store(t_hashtab *x, t_symbol *key, t_object *value)
{
    return store(x, key, value, 0, false);
}

t_kiv_err hashtab_storelong(t_hashtab *x, t_symbol *key, t_atom_long value)
{
    return store(x, key, reinterpret_cast<t_object *>(value), CONTAINER_FLAG_DATA, false);
}

t_kiv_err hashtab_storesym(t_hashtab *x, t_symbol *key, t_symbol *value)
{
    return store(x, key, reinterpret_cast<t_object *>(value), CONTAINER_FLAG_DATA, false);
}

t_kiv_err hashtab_store_safe(t_hashtab *x, t_symbol *key, t_object *value)
{
    return store(x, key, value, 0, true);
}

t_kiv_err hashtab_keyflags(t_hashtab *x, t_symbol *key, t_atom_long flags)
{
    t_hashtab_entry *e = find(x, key);
    if (!e)
        return -1;
    // The entry's own flags keep its value from being freed. Marking its node
    // in the slot list as well would keep the entry object itself from ever
    // being freed, on delete and on freeing the table alike.
    e->flags = flags;
    return 0;
}

// ------------------------------------------------------------------- looking up

t_kiv_err hashtab_lookupentry(t_hashtab *x, t_symbol *key, t_hashtab_entry **entry)
{
    if (!entry)
        return -1;
    *entry = find(x, key);
    return *entry ? 0 : -1;
}

t_kiv_err hashtab_lookup(t_hashtab *x, t_symbol *key, t_object **value)
{
    if (!value)
        return -1;
    t_hashtab_entry *e = find(x, key);
    *value = e ? e->value : nullptr;
    return e ? 0 : -1;
}

t_kiv_err hashtab_lookuplong(t_hashtab *x, t_symbol *key, t_atom_long *value)
{
    if (!value)
        return -1;
    t_hashtab_entry *e = find(x, key);
    *value = e ? reinterpret_cast<t_atom_long>(e->value) : 0;
    return e ? 0 : -1;
}

t_kiv_err hashtab_lookupsym(t_hashtab *x, t_symbol *key, t_symbol **value)
{
    if (!value)
        return -1;
    t_hashtab_entry *e = find(x, key);
    *value = e ? reinterpret_cast<t_symbol *>(e->value) : nullptr;
    return e ? 0 : -1;
}

t_kiv_err hashtab_lookupflags(t_hashtab *x, t_symbol *key, t_object **value, t_atom_long *flags)
{
    if (value)
        *value = nullptr;
    if (flags)
        *flags = 0;
    if (!value || !flags)
        return -1;
    t_hashtab_entry *e = find(x, key);
    if (!e)
        return -1;
    *value = e->value;
    *flags = e->flags;
    return 0;
}

t_atom_long hashtab_getkeyflags(t_hashtab *x, t_symbol *key)
{
    t_hashtab_entry *e = find(x, key);
    return e ? e->flags : 0;
}

t_atom_long hashtab_getsize(t_hashtab *x)
{
    if (!x || !x->slots)
        return 0;
    // Each slot list's count read as linklist_getsize reads it, without a
    // call for each of the many empty or short slots.
    t_atom_long n = 0;
    for (t_atom_long i = 0; i < x->slotcount; ++i)
        if (t_linklist *list = x->slots[i])
            n += std::atomic_ref<t_atom_long>(list->count).load(std::memory_order_relaxed);
    return n;
}

// ------------------------------------------------------------------- removing

t_kiv_err hashtab_delete(t_hashtab *x, t_symbol *key)
{
    t_linklist *list = nullptr;
    t_hashtab_entry *e = find(x, key, &list);
    if (!e)
        return -1;
    const t_atom_long flags = x->flags | e->flags;
    if (flags & k_ref_bits) {
        e->value = nullptr;
        kept_set(x, e);
    }
    if (!(flags & CONTAINER_FLAG_SILENT))
        notify(x, s_sym_entry_free, key);
    remove_entry(x, list, key, e);
    return 0;
}

t_kiv_err hashtab_chuckkey(t_hashtab *x, t_symbol *key)
{
    t_linklist *list = nullptr;
    t_hashtab_entry *e = find(x, key, &list);
    if (!e)
        return -1;
    if (!((x->flags | e->flags) & CONTAINER_FLAG_SILENT))
        notify(x, s_sym_entry_free, key);
    e->value = nullptr;
    kept_set(x, e);
    remove_entry(x, list, key, e);
    return 0;
}

// ------------------------------------------------------------------- walking

void hashtab_funall(t_hashtab *x, t_hashtab_fn fn, void *arg)
{
    if (!x || !x->slots || !fn)
        return;
    // The slot array is read afresh for each slot: a callback may clear.
    for (t_atom_long i = 0; i < x->slotcount && x->slots; ++i)
        if (t_linklist *list = x->slots[i])
            linklist_funall(list, reinterpret_cast<t_linklist_fn>(fn), arg);
}

void hashtab_funall_sorted(t_hashtab *x, t_hashtab_fn fn, void *arg, t_linklist_cmpfn cmp)
{
    if (!x || !fn || !cmp)
        return;
    t_linklist *sorted = hashtab_entriestolinklist(x, nullptr);
    if (!sorted)
        return;
    linklist_sort(sorted, cmp);
    const t_atom_long n = linklist_getsize(sorted);
    struct Item {
        t_hashtab_entry *entry;
        t_symbol *key;
    };
    auto *items = static_cast<Item *>(sysmem_newptr(n * static_cast<long>(sizeof(Item))));
    auto **entries = static_cast<void **>(sysmem_newptr(n * static_cast<long>(sizeof(void *))));
    t_atom_long count = 0;
    if (items && entries) {
        count = linklist_makearray(sorted, entries, n);
        for (t_atom_long i = 0; i < count; ++i) {
            items[i].entry = static_cast<t_hashtab_entry *>(entries[i]);
            items[i].key = items[i].entry->key;
        }
    }
    linklist_chuck(sorted);
    sysmem_freeptr(entries);
    // A callback may delete entries that are still to come: each one is
    // looked for again in its slot (by address, never touching it) first.
    for (t_atom_long i = 0; i < count; ++i) {
        if (!x->slots)
            break;
        t_linklist *list = x->slots[slot_of(x, items[i].key)];
        if (list && linklist_objptr2index(list, items[i].entry) >= 0)
            fn(items[i].entry, arg);
    }
    sysmem_freeptr(items);
}

void hashtab_methodall_imp(void *xv, void *s, void *p1, void *p2, void *p3, void *p4, void *p5, void *p6,
                           void *p7)
{
    auto *x = static_cast<t_hashtab *>(xv);
    if (!x || !x->slots || !s)
        return;
    for (t_atom_long i = 0; i < x->slotcount && x->slots; ++i)
        if (t_linklist *list = x->slots[i])
            linklist_methodall_imp(list, s_sym_forward, s, p1, p2, p3, p4, p5, p6, p7);
}

void(hashtab_methodall)(t_hashtab *x, t_symbol *s, ...)
{
    void *p[7];
    va_list ap;
    va_start(ap, s);
    for (auto &v : p)
        v = va_arg(ap, void *);
    va_end(ap);
    hashtab_methodall_imp(x, s, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
}

void hashtab_objfunall(t_hashtab *x, t_hashtab_valuefn fn, void *arg)
{
    if (!x || !x->slots || !fn)
        return;
    for (t_atom_long i = 0; i < x->slotcount && x->slots; ++i)
        if (t_linklist *list = x->slots[i])
            linklist_methodall_imp(list, s_sym_objfun, reinterpret_cast<void *>(fn), arg, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
}

t_kiv_err hashtab_findfirst(t_hashtab *x, void **value, t_hashtab_valuefn fn, void *arg)
{
    if (!value)
        return -1;
    *value = nullptr;
    if (!x || !x->slots || !fn)
        return -1;
    void *pair[2] = {reinterpret_cast<void *>(fn), arg};
    for (t_atom_long i = 0; i < x->slotcount; ++i) {
        t_linklist *list = x->slots[i];
        if (!linklist_getsize(list))
            continue;
        void *found = nullptr;
        if (linklist_findfirst(list, &found, reinterpret_cast<t_linklist_fn>(hashtab_cmpfn), pair) >= 0) {
            *value = static_cast<t_hashtab_entry *>(found)->value;
            return 0;
        }
    }
    return -1;
}

t_kiv_err hashtab_getkeys(t_hashtab *x, t_atom_long *count, t_symbol ***keys)
{
    if (!count || !keys)
        return -1;
    const t_atom_long size = hashtab_getsize(x);
    if (size == 0) {
        *count = 0;
        *keys = nullptr;
        return x ? 0 : -1;
    }
    t_symbol **out;
    t_atom_long limit;
    bool allocated = false;
    if (*count > 0 && *keys) {
        out = *keys;
        limit = *count;
    } else {
        out = static_cast<t_symbol **>(sysmem_newptr(size * static_cast<long>(sizeof(t_symbol *))));
        if (!out) {
            *count = 0;
            *keys = nullptr;
            return -4;
        }
        limit = size;
        allocated = true;
    }
    t_atom_long written = 0;
    const bool ok = each_entry_snapshot(x, [&](t_hashtab_entry *e) {
        if (written >= limit)
            return false;
        out[written++] = e->key;
        return true;
    });
    if (!ok && allocated) {
        sysmem_freeptr(out);
        *count = 0;
        *keys = nullptr;
        return -4;
    }
    *keys = out;
    *count = written;
    return ok ? 0 : -4;
}

t_linklist *hashtab_tolinklist(t_hashtab *x, t_linklist *list)
{
    return collect(x, list, false);
}

t_linklist *hashtab_entriestolinklist(t_hashtab *x, t_linklist *list)
{
    return collect(x, list, true);
}

void hashtab_print(t_hashtab *x)
{
    if (!x || !x->slots)
        return;
    t_atom_long total = 0, used = 0, most = 0;
    for (t_atom_long i = 0; i < x->slotcount; ++i) {
        if (!x->slots[i])
            continue;
        const t_atom_long n = linklist_getsize(x->slots[i]);
        post("slot[%d] contains %d entries", static_cast<int>(i), static_cast<int>(n));
        total += n;
        ++used;
        if (n > most)
            most = n;
    }
    post("total size is %d entries", static_cast<int>(total));
    post("using %d out of %d slots", static_cast<int>(used), static_cast<int>(x->slotcount));
    post("average entries per non-empty slot is %f", static_cast<double>(total) / static_cast<double>(used));
    post("maximum entries in a slot is %d", static_cast<int>(most));
}

// ------------------------------------------------------------------- entries

t_hashtab_entry *hashtab_entry_new(t_symbol *key, t_object *value)
{
    if (!s_entry_class)
        hashtab_initclass();
    if (!s_entry_class)
        return nullptr;
    auto *e = static_cast<t_hashtab_entry *>(object_alloc(s_entry_class));
    if (!e)
        return nullptr;
    e->key = key;
    e->value = value;
    e->flags = 0;
    e->parent = nullptr;
    return e;
}

void hashtab_entry_free(t_hashtab_entry *x)
{
    if (!x)
        return;
    const t_atom_long flags = x->flags | (x->parent ? x->parent->flags : 0);
    if (x->parent && (x->parent->flags & k_chucking))
        x->value = nullptr; // the table was chucked: the value stays with its owner
    if (x->value) {
        if (flags & CONTAINER_FLAG_MEMORY)
            sysmem_freeptr(x->value);
        else if (!(flags & k_ref_bits) && is_object(x->value))
            freeobject(x->value);
    }
    x->value = nullptr;
    x->flags = 0;
    x->parent = nullptr;
}

void *hashtab_entry_forward(t_hashtab_entry *x, t_symbol *s, void *p1, void *p2, void *p3, void *p4, void *p5,
                            void *p6, void *p7)
{
    if (!x || !s)
        return nullptr;
    const t_atom_long flags = x->flags | (x->parent ? x->parent->flags : 0);
    if ((flags & k_nomessage_bits) || !is_object(x->value))
        return nullptr;
    return object_method(x->value, s, p1, p2, p3, p4, p5, p6, p7, nullptr);
}

void hashtab_entry_objfun(t_hashtab_entry *x, t_hashtab_valuefn fn, void *arg)
{
    if (!x || !fn)
        return;
    // Numbers and symbols stored as plain data are never read as blocks.
    const t_atom_long flags = x->flags | (x->parent ? x->parent->flags : 0);
    if (!(flags & k_nomessage_bits) && is_object(x->value))
        fn(x->value, arg);
}

t_atom_long hashtab_entry_null(t_hashtab_entry *x, void *)
{
    if (x) {
        x->value = nullptr;
        if (x->parent)
            kept_set(x->parent, x);
    }
    return 0;
}

t_atom_long hashtab_cmpfn(t_hashtab_entry *x, void **pair)
{
    if (!x || !pair)
        return 0;
    return reinterpret_cast<t_hashtab_valuefn>(pair[0])(x->value, pair[1]);
}

// ------------------------------------------------------------------- classes

t_kivclass *hashtab_class()
{
    return s_hashtab_class;
}

t_kivclass *hashtab_entry_class()
{
    return s_entry_class;
}

void hashtab_initclass(void)
{
    if (s_hashtab_class)
        return;
    s_sym_forward = gensym("forward");
    s_sym_objfun = gensym("objfun");
    s_sym_entry_new = gensym("hashtab_entry_new");
    s_sym_entry_free = gensym("hashtab_entry_free");
    s_sym_free = gensym("hashtab_free");

    // Both records exist before any method is added: adding methods may
    // already make tables, and tables make entries.
    t_kivclass *c = class_new("hashtab", as_method(hashtab_new), as_method(hashtab_free), sizeof(t_hashtab),
                              nullptr, A_CANT, 0);
    t_kivclass *ec = class_new("hashtab_entry", as_method(hashtab_entry_new), as_method(hashtab_entry_free),
                               sizeof(t_hashtab_entry), nullptr, A_CANT, 0);
    if (!c || !ec)
        return;
    c->flags |= CLASS_FLAG_NOZERO; // the constructors set every field
    ec->flags |= CLASS_FLAG_NOZERO;
    // Freeing either lets go of what it owns and nothing else; a table with
    // clients has an extension table and is freed the whole way.
    c->flags |= k_class_flag_plaindata;
    ec->flags |= k_class_flag_plaindata;
    s_hashtab_class = c;
    s_entry_class = ec;

    struct Entry {
        const char *name;
        method fun;
    };
    const Entry entries[] = {
        {"class_hashtab", as_method(method_true)},
        {"store", as_method(hashtab_store)},
        {"lookup", as_method(hashtab_lookup)},
        {"delete", as_method(hashtab_delete)},
        {"clear", as_method(hashtab_clear)},
        {"chuckkey", as_method(hashtab_chuckkey)},
        {"chuck", as_method(hashtab_chuck)},
        {"getsize", as_method(hashtab_getsize)},
        {"print", as_method(hashtab_print)},
        {"findfirst", as_method(hashtab_findfirst)},
        {"methodall", as_method(hashtab_methodall_imp)},
        {"funall", as_method(hashtab_funall)},
        {"funall_sorted", as_method(hashtab_funall_sorted)},
        {"objfunall", as_method(hashtab_objfunall)},
        {"getkeys", as_method(hashtab_getkeys)},
        {"readonly", as_method(hashtab_readonly)},
        {"flags", as_method(hashtab_flags)},
        {"getflags", as_method(hashtab_getflags)},
        {"storeflags", as_method(hashtab_storeflags)},
        {"lookupflags", as_method(hashtab_lookupflags)},
        {"lookupentry", as_method(hashtab_lookupentry)},
        {"keyflags", as_method(hashtab_keyflags)},
        {"getkeyflags", as_method(hashtab_getkeyflags)},
        {"tolinklist", as_method(hashtab_tolinklist)},
    };
    for (const Entry &e : entries)
        class_addmethod(c, e.fun, e.name, A_CANT, 0);
    class_addmethod(ec, as_method(hashtab_entry_forward), "forward", A_CANT, 0);
    class_addmethod(ec, as_method(hashtab_entry_objfun), "objfun", A_CANT, 0);
}
