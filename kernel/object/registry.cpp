// The registry of named objects: per-namespace name tables of registration
// records, the pointer map, the free map, reference counting through the
// extension table's side record, and the pool of unique names.
#include "kernel/object/registry_internal.h"

#include "kernel/seams/seam_table.h"

#include "kernel/object/attributes_internal.h"
#include "kernel/object/object_internal.h"
#include "kiv.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

// Keeps named objects in two levels: a namespace symbol leads to a hash table, and that table
// leads from a name to a record with the object and its registration count. The record, namespace
// and name are also noted in the object's side record, which gives the way back from object to
// name. object_register adds an entry or shares an existing one, and object_unregister counts it
// down and finally removes it. reg_object_init and reg_object_initclasses must both have run
// before anything can be registered. Generated names come from symbol_unique and return to a pool
// when their registration ends.
long g_kiv_debug = 0;
t_systhread_mutex _reg_object_mutex = nullptr;

namespace
{

constexpr long k_big_namespace_slots = 10007;
constexpr long k_medium_namespace_slots = 1999;
constexpr long k_namespace_slots = 257;
constexpr long k_pointer_map_slots = 3499;
constexpr long k_unique_pool_slots = 10007;
// Reuse starts only when the pool holds more than this many names. With 10000 entries
// symbol_unique still makes a fresh name; with 10001 it takes one out of the pool, so a released
// name rests a long while before it means another object.
constexpr long k_unique_pool_reuse = 10000;
constexpr size_t k_singlesym_size = 2048;
constexpr size_t k_unique_base_size = 256;

// Namespace symbol to name table. Null until reg_object_init has run, which the lookups test for,
// so an early lookup finds nothing instead of failing.
t_hashtab *s_namespaces;
// Keyed by object address, with a reg_object_pmap as value. An entry is stored when a registration
// is made and deleted in remove_registration.
t_hashtab *s_pointer_map;
// Addresses marked through object_infree. object_register refuses an object found here, just as it
// refuses one marked in the freeing slots.
t_hashtab *s_free_map;
// Named before the free map is made, so that freeobject's marks, which
// look at it for every freed object, need not ask for the name each time.
t_symbol *s_hashtab_entry_name;
// Made by the first release_unique. The pointer is atomic so that symbol_unique can see without a
// lock that there is no pool yet; the entries themselves are touched only under
// _unique_symbol_lock.
std::atomic<t_dictionary *> s_unique_pool{nullptr};
std::atomic<int64_t> _object_uid{0};
t_systhread_mutex _unique_symbol_lock = nullptr;
// First use of a namespace makes its table outside the registry mutex; this
// keeps two threads from making two.
std::mutex s_nametable_create;

t_kivclass *s_reg_object_class;
t_kivclass *s_reg_object_pmap_class;

struct Syms {
    t_symbol *box, *nobox, *glimra, *dictionary, *free, *newcopy, *empty, *hashtab_entry;
};

// The symbols are made on the first call, not during static initialization, and C++ guarantees
// that concurrent first callers wait for one initialization. Names can then be compared as
// pointers.
const Syms &syms()
{
    static const Syms s = {gensym("box"),  gensym("nobox"),   gensym("glimra"), gensym("dictionary"),
                           gensym("free"), gensym("newcopy"), gensym(""),       gensym("hashtab_entry")};
    return s;
}

// Lets the hash tables use a bare address as key. The result is no symbol: nothing may read a name
// through it.
t_symbol *addr_key(const void *p)
{
    return reinterpret_cast<t_symbol *>(const_cast<void *>(p));
}

// Objects freeobject is freeing now, across all threads. Nesting keeps this
// to a few entries, and every freed object is marked and unmarked, so the
// marks live in a row of slots taken and given back without a lock; only
// the slots below the highest ever taken are searched. Should all the slots
// be taken, further marks wait in a locked list.
constexpr size_t k_freeing_slots = 64;
// Null means the slot is free. A slot is claimed by compare-exchange from null and given back by
// storing null.
std::atomic<const void *> s_freeing_slots[k_freeing_slots];
// One past the highest slot ever taken. It rises and is not lowered when slots are given back, so
// searches may pass over empty slots below it but miss no occupied one.
std::atomic<size_t> s_freeing_top{0};
std::mutex s_freeing_lock;
std::vector<const void *> s_freeing_overflow;
// Tracks the length of the overflow list, so that is_freeing can skip the lock in the usual case
// of an empty list.
std::atomic<size_t> s_freeing_overflow_count{0};

// True while a freeobject call somewhere holds a mark on obj. The lock-free slots are searched
// first; the locked list is looked at only when its count says it has entries.
bool is_freeing(const void *obj)
{
    const size_t top = s_freeing_top.load(std::memory_order_seq_cst);
    for (size_t i = 0; i < top; i++)
        if (s_freeing_slots[i].load(std::memory_order_seq_cst) == obj)
            return true;
    if (s_freeing_overflow_count.load(std::memory_order_seq_cst) == 0)
        return false;
    std::lock_guard<std::mutex> lock(s_freeing_lock);
    return std::find(s_freeing_overflow.begin(), s_freeing_overflow.end(), obj) != s_freeing_overflow.end();
}

// The slots this thread took, innermost last: a nested free gives back the
// slot it took most recently, so the common case finds it at once.
constexpr size_t k_freeing_own = 64;
// Each byte is a slot index from 0 to 63, or 64 for a mark that went to the overflow list.
// constinit rules out run-time initialization of these thread-locals.
constinit thread_local unsigned char t_freeing_own[k_freeing_own];
constinit thread_local size_t t_freeing_depth = 0;

// Marks obj as being freed. Each call needs a matching freeing_remove on the same thread, since
// both move this thread's depth counter.
[[gnu::noinline]] void freeing_add(const void *obj)
{
    // The slot after this thread's innermost one is usually free: one
    // thread freeing nested objects fills the row from the bottom.
    const size_t hint =
        t_freeing_depth ? size_t(t_freeing_own[(t_freeing_depth - 1) % k_freeing_own]) + 1 : 0;
    // (an overflowed mark's "none" wraps round to the bottom)
    for (size_t n = 0; n < k_freeing_slots; n++) {
        // The search wraps, so every slot is tried once. If this thread's innermost mark is in
        // slot 3, the order is 4, 5 and so on to 63, then 0 to 3.
        const size_t i = (hint + n) % k_freeing_slots;
        const void *empty = nullptr;
        // The cheap load passes over taken slots; the compare-exchange then decides between
        // threads that saw the same free slot. The loser moves on to the next one.
        if (s_freeing_slots[i].load(std::memory_order_relaxed) == nullptr &&
            s_freeing_slots[i].compare_exchange_strong(empty, obj, std::memory_order_seq_cst)) {
            size_t top = s_freeing_top.load(std::memory_order_seq_cst);
            // Raises the top to cover slot i without ever lowering it. A failed exchange reloads
            // top: for slot 5 and a top of 3 it tries to store 6, but if another thread has stored
            // 9 meanwhile, the loop ends.
            while (top <= i && !s_freeing_top.compare_exchange_weak(top, i + 1, std::memory_order_seq_cst)) {
            }
            if (t_freeing_depth < k_freeing_own)
                t_freeing_own[t_freeing_depth] = static_cast<unsigned char>(i);
            // Counted even when the depth is past the end of t_freeing_own. Without that, the
            // matching removals would pop the entries of outer marks.
            t_freeing_depth++;
            return;
        }
    }
    if (t_freeing_depth < k_freeing_own)
        t_freeing_own[t_freeing_depth] = static_cast<unsigned char>(k_freeing_slots); // none
    t_freeing_depth++;
    std::lock_guard<std::mutex> lock(s_freeing_lock);
    s_freeing_overflow.push_back(obj);
    s_freeing_overflow_count.fetch_add(1, std::memory_order_seq_cst);
}

// Takes back one mark in up to three steps: the slot this thread noted last, then all slots from
// the top down, then the overflow list. The later steps serve marks that overflowed, lie deeper
// than the 64 noted ones, or are removed out of order.
[[gnu::noinline]] void freeing_remove(const void *obj)
{
    if (t_freeing_depth > 0) {
        t_freeing_depth--;
        if (t_freeing_depth < k_freeing_own) {
            const size_t i = t_freeing_own[t_freeing_depth];
            // The slot is cleared only if it still holds obj. When marks are not removed innermost
            // first, the noted slot belongs to another object and must stay.
            if (i < k_freeing_slots && s_freeing_slots[i].load(std::memory_order_relaxed) == obj) {
                s_freeing_slots[i].store(nullptr, std::memory_order_seq_cst);
                return;
            }
        }
    }
    const size_t top = s_freeing_top.load(std::memory_order_seq_cst);
    for (size_t i = top; i-- > 0;)
        if (s_freeing_slots[i].load(std::memory_order_relaxed) == obj) {
            s_freeing_slots[i].store(nullptr, std::memory_order_seq_cst);
            return;
        }
    std::lock_guard<std::mutex> lock(s_freeing_lock);
    // Searched from the newest end, so if an object was marked more than once, one mark goes and
    // the others remain.
    for (size_t i = s_freeing_overflow.size(); i-- > 0;)
        if (s_freeing_overflow[i] == obj) {
            s_freeing_overflow.erase(s_freeing_overflow.begin() + static_cast<std::ptrdiff_t>(i));
            s_freeing_overflow_count.fetch_sub(1, std::memory_order_seq_cst);
            return;
        }
}

long namespace_slots(t_symbol *ns)
{
    const Syms &s = syms();
    if (ns == s.box || ns == s.nobox)
        return k_big_namespace_slots;
    if (ns == s.glimra || ns == s.dictionary)
        return k_medium_namespace_slots;
    return k_namespace_slots;
}

bool begins_with_obj(t_symbol *s)
{
    return s && s->name && std::strncmp(s->name, "obj:", 4) == 0;
}

// Always gives a symbol while gensym does, so object_register can compare two classes by pointer.
// A null object and a class without a name both count as the empty symbol.
t_symbol *class_name_or_empty(t_object *x)
{
    t_kivclass *c = x ? object_class(x) : nullptr;
    return c && c->name ? c->name : syms().empty;
}

// Takes no lock. A record whose count has reached zero is still returned while its clients hear
// "free", so a caller about to share the record must check refcount, as object_register does.
t_reg_object *record_in(t_hashtab *table, t_symbol *name)
{
    t_object *rec = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &rec) != 0)
        return nullptr;
    return reinterpret_cast<t_reg_object *>(rec);
}

// ---------------------------------------------------------------- record classes

t_reg_object *reg_object_new(t_symbol *name, t_object *obj)
{
    auto *x = static_cast<t_reg_object *>(object_alloc(s_reg_object_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->object = obj;
    // The count stands for the registration being made; object_register adds one for each further
    // registration of the same name.
    x->refcount = 1;
    x->clients = nullptr;
    return x;
}

// Runs when hashtab_delete frees the record, at which point remove_registration's caller already
// holds the registry mutex; locking again works because that mutex is recursive.
void reg_object_free(t_reg_object *x)
{
    RegLock lock;
    if (x->clients) {
        t_hashtab *clients = x->clients;
        x->clients = nullptr;
        hashtab_chuck(clients);
    }
}

t_reg_object_pmap *reg_object_pmap_new(t_object *obj, t_symbol *name_space, t_symbol *name)
{
    auto *x = static_cast<t_reg_object_pmap *>(object_alloc(s_reg_object_pmap_class));
    if (!x)
        return nullptr;
    x->object = obj;
    x->name_space = name_space;
    x->name = name;
    return x;
}

// ---------------------------------------------------------------- unique names

void release_unique(t_symbol *name)
{
    // The pool is created and changed under this lock. newlock receives the address of the mutex,
    // which starts as null.
    systhread_mutex_newlock(&_unique_symbol_lock, 0);
    t_dictionary *pool = s_unique_pool.load(std::memory_order_acquire);
    // Created here on first use. The release store pairs with the acquire load in symbol_unique,
    // so a thread that sees the pointer also sees a finished dictionary.
    if (!pool) {
        pool = dictionary_new_hashsize(k_unique_pool_slots);
        s_unique_pool.store(pool, std::memory_order_release);
    }
    bool already = false;
    if (pool) {
        if (dictionary_hasentry(pool, name))
            already = true;
        else
            dictionary_appendsym(pool, name, name);
    }
    systhread_mutex_unlock(_unique_symbol_lock);
    if (already) {
        if (g_kiv_debug)
            post("object_unregister: unique sym %s is already in the unique pool", name->name);
    } else if (g_kiv_debug) {
        post("object_unregister: slating unique sym %s for reuse", name->name);
    }
}

// The full removal of a registration whose count reached zero, once its
// clients have heard "free"; the registry mutex is held.
void remove_registration(t_object *obj, t_obex_side *side, t_hashtab *table, t_reg_object *rec)
{
    // Taken out of the record first, because the record is gone by the time the name is needed for
    // release_unique.
    t_symbol *name = rec->name;
    // Tells each attached client to drop obj from its servers, so that no client keeps a reference
    // to an object no longer registered.
    if ((reg_side_flags(side) & OBEX_FLAG_ATTACHED) && rec->clients) {
        hashtab_funall(
            rec->clients,
            [](t_hashtab_entry *e, void *server) -> t_atom_long {
                if (e && e->value)
                    reg_client_remove_server(e->value, static_cast<t_object *>(server));
                return 0;
            },
            obj);
    }
    // The side record is cleared before the table entry goes, since regentry points at the record
    // that the deletion frees. The name enters the pool last: released earlier, it could be handed
    // out again while still in the table.
    reg_side_flags_clear(side, OBEX_FLAG_REGISTERED | OBEX_FLAG_ATTACHED);
    side->regentry = nullptr;
    side->regnamespace = nullptr;
    side->regname = nullptr;
    if (s_pointer_map)
        hashtab_delete(s_pointer_map, addr_key(obj));
    hashtab_delete(table, name); // frees the record
    if (symbol_is_unique(name))
        release_unique(name);
}

} // namespace

// ---------------------------------------------------------------- internals shared with attachment

t_hashtab *reg_object_nametable(t_symbol *name_space)
{
    // Returns the table of a namespace and makes it on first use. A null or unnamed namespace, or
    // a call before reg_object_init, gives null.
    if (!name_space || !name_space->name || !*name_space->name || !s_namespaces)
        return nullptr;
    t_object *table = nullptr;
    if (hashtab_lookup(s_namespaces, name_space, &table) == 0 && table)
        return reinterpret_cast<t_hashtab *>(table);
    std::lock_guard<std::mutex> guard(s_nametable_create);
    // Looked up again under the lock, because another thread may have stored a table since the
    // first lookup. Without this, its table would be replaced along with the names in it.
    if (hashtab_lookup(s_namespaces, name_space, &table) == 0 && table)
        return reinterpret_cast<t_hashtab *>(table);
    t_hashtab *made = hashtab_new(namespace_slots(name_space));
    if (!made)
        return nullptr;
    // Flags are set before the table is stored, since other threads can find it from then on.
    hashtab_flags(made, CONTAINER_FLAG_SILENT);
    hashtab_store(s_namespaces, name_space, reinterpret_cast<t_object *>(made));
    return made;
}

t_reg_object *reg_object_record(t_symbol *name_space, t_symbol *name)
{
    if (!name || name == syms().empty)
        return nullptr;
    // Accepts both a plain name and the single-symbol form. "obj:foo:bar" asked for in namespace
    // foo becomes "bar"; asked for in another namespace it gives null. If the text does not split,
    // it is looked up unchanged.
    if (begins_with_obj(name)) {
        t_symbol *ns = nullptr, *part = nullptr;
        if (reg_object_singlesym_split(name, &ns, &part) == 0) {
            if (ns != name_space)
                return nullptr;
            name = part;
        }
    }
    return record_in(reg_object_nametable(name_space), name);
}

long reg_object_init(void)
{
    if (s_namespaces)
        return 0;
    // The mutex must be recursive: object_register holds it while calling object_unregister, which
    // locks it again.
    if (!_reg_object_mutex)
        systhread_mutex_new(&_reg_object_mutex, 2); // recursive
    s_namespaces = hashtab_new(0);
    if (!_reg_object_mutex || !s_namespaces) {
        error("couldn't make registered object namespace");
        return -1;
    }
    hashtab_flags(s_namespaces, CONTAINER_FLAG_SILENT);
    s_pointer_map = hashtab_new(k_pointer_map_slots);
    hashtab_flags(s_pointer_map, CONTAINER_FLAG_SILENT);
    s_hashtab_entry_name = syms().hashtab_entry;
    s_free_map = hashtab_new(0);
    hashtab_flags(s_free_map, CONTAINER_FLAG_SILENT);
    return 0;
}

void reg_object_initclasses(void)
{
    if (s_reg_object_class)
        return;
    t_kivclass *c = class_new("reg_object", as_method(reg_object_new), as_method(reg_object_free),
                              sizeof(t_reg_object), nullptr, A_CANT, 0);
    class_addattr(c, attr_offset_new("refcount", gensym("long"), attrflag_nouserget | attrflag_nouserset,
                                     nullptr, nullptr, offsetof(t_reg_object, refcount)));
    class_register(syms().nobox, c);
    s_reg_object_class = c;

    c = class_new("reg_object_pmap", as_method(reg_object_pmap_new), nullptr, sizeof(t_reg_object_pmap),
                  nullptr, A_CANT, 0);
    class_register(syms().nobox, c);
    s_reg_object_pmap_class = c;

    reg_subscription_initclasses();
}

// ---------------------------------------------------------------- registering

t_object *object_register(t_symbol *name_space, t_symbol *name, t_object *obj)
{
    // The caller must go on with the returned pointer, not the one passed in: on a name clash obj
    // may be freed and the object already under that name returned, and in another case a copy of
    // obj is registered.
    if (!obj)
        return nullptr;
    if (!object_obex_enforce(obj))
        cpost("trying to register object, but no obex pointer\n");
    // The empty name is a request to end the registration, while a null name below asks for a
    // generated one.
    if (name == syms().empty) {
        object_unregister(obj);
        return obj;
    }
    if (!name)
        name = symbol_unique();
    if (!name_space)
        name_space = syms().nobox;
    if (g_kiv_debug)
        post("registering: %s in %p", name->name, static_cast<void *>(name_space));
    // Refused because lookups read this prefix as namespace plus name. obj comes back unchanged
    // and unregistered under that name.
    if (begins_with_obj(name)) {
        error("object_register: trying to register object using single symbol registered object syntax %s",
              name->name);
        return obj;
    }
    t_hashtab *table = reg_object_nametable(name_space);
    if (!table)
        return nullptr;
    t_object *dummy = nullptr;
    // An object on its way out must not get a new registration, which would outlive it.
    if (is_freeing(obj) || (s_free_map && hashtab_lookup(s_free_map, addr_key(obj), &dummy) == 0))
        return nullptr;

    t_object *result = nullptr;
    bool fresh = false;
    {
        RegLock lock;
        // Becomes true when obj has another name that other holders still use. With a record count
        // of 1, unregistering ends the old name and obj itself moves to the new one; with 3, the
        // count drops to 2 and obj has to stay.
        bool held_elsewhere = false;
        t_obex_side *side = reg_side(obj);
        if (side && (reg_side_flags(side) & OBEX_FLAG_REGISTERED) && side->regnamespace) {
            t_hashtab *current = reg_object_nametable(side->regnamespace);
            // The side record has room for one namespace and one name, so an object cannot stand
            // in two namespaces at once.
            if (current != table) {
                error("object_register: object already registered in %s, cannot reregister in %s",
                      side->regnamespace->name, name_space->name);
                return nullptr;
            }
            if (auto *rec = static_cast<t_reg_object *>(side->regentry)) {
                // Registering again under the same name adds one to the object's count and one to
                // the record's, which object_release_canfree later takes off together.
                if (rec->name == name) {
                    object_retain(obj);
                    rec->refcount++;
                    return obj;
                }
                held_elsewhere = object_unregister(obj) != 0;
            }
        }

        t_reg_object *found = record_in(table, name);
        if (found && found->refcount <= 0) {
            // The object there is being unregistered: its clients are hearing
            // "free" outside the mutex. The name goes to obj now.
            if (t_obex_side *ending = reg_side(found->object))
                remove_registration(found->object, ending, table, found);
            found = nullptr;
        }
        if (found) {
            // A name is shared only between objects of the same class. On a mismatch obj is given
            // up to freeobject and the caller gets null.
            if (class_name_or_empty(obj) != class_name_or_empty(found->object)) {
                freeobject(obj);
                return nullptr;
            }
            if (found->object == obj) {
                object_retain(obj);
                found->refcount++;
                return obj;
            }
            // The existing object wins and obj is given up, unless obj is still registered under
            // its old name and so belongs to others too.
            if (!held_elsewhere)
                freeobject(obj);
            object_retain(found->object);
            found->refcount++;
            return found->object;
        }

        if (held_elsewhere) {
            // obj stays known under its old name; the new name gets a copy
            obj = static_cast<t_object *>(object_method(obj, syms().newcopy));
            if (!obj)
                return nullptr;
            if (!object_obex_enforce(obj))
                cpost("trying to register object, but no obex pointer\n");
            side = reg_side(obj);
        } else {
            side = reg_side(obj);
        }
        t_reg_object *rec = reg_object_new(name, obj);
        if (!rec)
            return obj;
        // The extension table's side record may be missing, for example for a tiny class without
        // room for it. The name then still leads to the object, but the way back from object to
        // name does not exist.
        if (side)
            side->regentry = rec;
        else
            error("reg_object_new: no mobex for %s", name->name);
        hashtab_store(table, name, reinterpret_cast<t_object *>(rec));
        if (side) {
            side->regnamespace = name_space;
            side->regname = name;
            reg_side_flags_set(side, OBEX_FLAG_REGISTERED);
        }
        t_reg_object_pmap *pmap = reg_object_pmap_new(obj, name_space, name);
        if (pmap)
            hashtab_store(s_pointer_map, addr_key(obj), reinterpret_cast<t_object *>(pmap));
        else
            error("object_register: could not create pointer map object for %s", name->name);
        result = obj;
        fresh = true;
    }
    // Subscribers hear only of new registrations, not of a raised count, and after this function's
    // lock is released, so that what they do in response does not run under it.
    if (fresh)
        reg_subscriptions_registered(name_space, name, result);
    return result;
}

t_symbol *object_register_unique(t_symbol *name_space, t_symbol *name, t_object *obj)
{
    if (!name_space || !name || !obj || !name->name)
        return nullptr;
    t_hashtab *table = reg_object_nametable(name_space);
    if (!table)
        return nullptr;
    t_symbol *candidate = name;
    // room behind the base for "[", the largest counter and "]"
    char base[k_unique_base_size - 24];
    // A free name is used as it is. If "foo[3]" is taken, the base is "foo" and the loop tries
    // "foo[1]", "foo[2]" and so on until a name has no record.
    long counter = 0;
    while (record_in(table, candidate)) {
        if (!counter) {
            // the base is the name up to its first "[", cut to fit
            const char *bracket = std::strchr(name->name, '[');
            size_t length = bracket ? static_cast<size_t>(bracket - name->name) : std::strlen(name->name);
            // The base keeps at most 231 characters. With brackets and a counter of up to 19
            // digits that makes 252 plus the terminator, which fits the 256 bytes of text, so the
            // counter is not cut off.
            length = std::min(length, sizeof(base) - 1);
            std::memcpy(base, name->name, length);
            base[length] = 0;
        }
        counter++;
        char text[k_unique_base_size];
        std::snprintf(text, sizeof(text), "%s[%ld]", base, counter);
        candidate = gensym(text);
    }
    object_register(name_space, candidate, obj);
    return candidate;
}

// Returns -1 while the name still has other registrations, and 0 otherwise, also when obj was not
// registered at all.
long object_unregister(t_object *obj)
{
    t_obex_side *side = reg_side(obj);
    bool may_free = !side || __atomic_load_n(&side->refcount, __ATOMIC_ACQUIRE) <= 0;
    if (!side)
        return 0;
    const t_atom_ulong flags = reg_side_flags(side);
    t_hashtab *table = (flags & OBEX_FLAG_REGISTERED) ? reg_object_nametable(side->regnamespace) : nullptr;
    if (table && side->regname) {
        t_symbol *name = side->regname;
        bool ending = false;
        {
            RegLock lock;
            if (t_reg_object *rec = record_in(table, name)) {
                // The last registration takes the record from 1 to 0 and leaves the object's own
                // count alone. Otherwise object_release_canfree lowers the object's count and, if
                // that stays above zero, the record's too, for example both from 3 to 2.
                if (rec->refcount < 2) {
                    rec->refcount--;
                    may_free = true;
                } else {
                    may_free = object_release_canfree(obj) != 0;
                }
                if (g_kiv_debug)
                    post("unregistering: %s in %p. ref count now %d", rec->name->name,
                         static_cast<void *>(side->regnamespace), static_cast<int>(rec->refcount));
                if (rec->refcount > 0)
                    return -1;
                ending = true;
            }
        }
        if (ending) {
            // Clients hear "free" while the registration still stands, so
            // that they can still ask it who is going away; but outside the
            // registry mutex. What they do then (free their own objects,
            // stop clocks inside a scheduler's timer region, end other
            // registrations) takes other locks, and a box's free holds its
            // timer region while it unregisters: under the mutex, the two
            // orders would meet and two threads could wait on each other.
            object_notify(obj, syms().free, nullptr);
            RegLock lock;
            // Looked up afresh, because the record may have gone while the clients were hearing
            // "free": object_register hands an ending name to a new object. The test on
            // rec->object keeps that newer registration in place.
            if (t_reg_object *rec = record_in(table, name); rec && rec->object == obj)
                remove_registration(obj, side, table, rec);
            return 0;
        }
    }
    // Reached when no registration was found. An object with the autostimulate flag still
    // announces "free" here, provided its count does not show remaining holders.
    if (may_free && (reg_side_flags(side) & OBEX_FLAG_AUTOSTIMULATE))
        object_notify(obj, syms().free, nullptr);
    return 0;
}

// ---------------------------------------------------------------- lookup

t_object *object_findregistered(t_symbol *name_space, t_symbol *name)
{
    if (!name || name == syms().empty)
        return nullptr;
    if (begins_with_obj(name)) {
        t_symbol *ns = nullptr, *part = nullptr;
        if (reg_object_singlesym_split(name, &ns, &part) == 0) {
            if (ns != name_space) {
                error(
                    "object_findregistered: looking for single sym registered object %s in namespace:%s, but "
                    "found in %s",
                    name->name, name_space && name_space->name ? name_space->name : "", ns->name);
                return nullptr;
            }
            name = part;
        }
    }
    // The object is returned without being retained and without a lock, so the caller gets no
    // claim on its lifetime.
    t_reg_object *rec = record_in(reg_object_nametable(name_space), name);
    return rec ? rec->object : nullptr;
}

long object_findregisteredbyptr(t_symbol **name_space, t_symbol **name, t_object *obj)
{
    if (!name || !obj)
        return -1;
    // Answers from the side record, not from the pointer map. For an unregistered object with a
    // side record, the outputs are set to null and the result is -1.
    t_obex_side *side = reg_side(obj);
    if (!side)
        return -1;
    if (name_space)
        *name_space = side->regnamespace;
    *name = side->regname;
    return (*name && (!name_space || *name_space)) ? 0 : -1;
}

long object_register_getnames(t_symbol *name_space, long *count, t_symbol ***names)
{
    if (!name_space || name_space == syms().empty || !count || !names)
        return -1;
    t_hashtab *table = reg_object_nametable(name_space);
    if (!table)
        return -1;
    // Starts at zero so that count is defined even if hashtab_getkeys leaves it alone. A namespace
    // not used before gets an empty table here and so counts as a success.
    t_atom_long n = 0;
    *names = nullptr;
    hashtab_getkeys(table, &n, names);
    *count = n;
    return 0;
}

// Only looks, unlike reg_object_nametable: an unknown namespace gives null and no table is made.
t_hashtab *reg_object_namespace_lookup(t_symbol *name_space)
{
    if (!name_space || !s_namespaces)
        return nullptr;
    t_object *table = nullptr;
    hashtab_lookup(s_namespaces, name_space, &table);
    return reinterpret_cast<t_hashtab *>(table);
}

// ---------------------------------------------------------------- unique names

t_symbol *symbol_unique(void)
{
    if (s_unique_pool.load(std::memory_order_acquire)) {
        systhread_mutex_newlock(&_unique_symbol_lock, 0);
        t_symbol *reused = nullptr;
        t_dictionary *pool = s_unique_pool.load(std::memory_order_acquire);
        if (pool && dictionary_getentrycount(pool) > k_unique_pool_reuse) {
            reused = dictionary_getorderedkey(pool, 0);
            // The name leaves the pool before the lock is released, so two threads cannot be given
            // the same one.
            if (reused)
                dictionary_deleteentry(pool, reused);
        }
        systhread_mutex_unlock(_unique_symbol_lock);
        if (reused) {
            if (g_kiv_debug)
                post("symbol_unique: reusing %s", reused->name);
            return reused;
        }
    }
    const int64_t uid = ++_object_uid;
    // "u", three random digits, then the count in at least six digits: made
    // by hand, since every box asks for one.
    char text[64];
    // With a random part of 7 and a count of 42 the name is "u007000042". The count alone keeps
    // fresh names apart; the random digits may repeat.
    const int r = static_cast<int>(rerand() % 1000);
    char *p = text;
    *p++ = 'u';
    if (r < 0) {
        std::snprintf(text, sizeof(text), "u%03d%06lld", r, static_cast<long long>(uid));
        return gensym(text);
    }
    *p++ = char('0' + r / 100);
    *p++ = char('0' + r / 10 % 10);
    *p++ = char('0' + r % 10);
    if (uid < 0) {
        std::snprintf(p, sizeof(text) - 4, "%06lld", static_cast<long long>(uid));
        return gensym(text);
    }
    char digits[24];
    int n = 0;
    // Collects digits lowest first, at least six, and the next loop writes them reversed: 42 gives
    // 2, 4, 0, 0, 0, 0 and then "000042". A count of 1000000 or more takes seven digits or more.
    for (uint64_t v = uint64_t(uid); v || n < 6; v /= 10)
        digits[n++] = char('0' + v % 10);
    while (n)
        *p++ = digits[--n];
    *p = 0;
    return gensym(text);
}

// Judges by form alone: "u" and exactly nine digits. Any name of that shape passes, whoever made
// it, and a generated name with a longer count does not, so it is not pooled.
long symbol_is_unique(t_symbol *s)
{
    if (!s || !s->name || s->name[0] != 'u')
        return 0;
    // A shorter name stops the loop at its terminator, which is below '0', so nothing past the end
    // is read and index 10 is looked at only after nine digits.
    for (int i = 1; i <= 9; i++)
        if (s->name[i] < '0' || s->name[i] > '9')
            return 0;
    return s->name[10] == 0;
}

t_symbol *reg_object_singlesym(t_symbol *name_space, t_symbol *name)
{
    t_reg_object *rec = record_in(reg_object_nametable(name_space), name);
    // Gives the single-symbol form only for a name that is registered now, which also means that
    // name_space and name are not null below.
    if (!rec || !rec->object)
        return nullptr;
    char text[k_singlesym_size];
    const int n = std::snprintf(text, sizeof(text), "obj:%s:%s", name_space->name, name->name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(text))
        return nullptr; // a cut name would name something else
    return gensym(text);
}

long reg_object_singlesym_split(t_symbol *s, t_symbol **name_space, t_symbol **name)
{
    if (!s || !name_space || !name)
        return -1;
    *name_space = nullptr;
    *name = nullptr;
    // Both outputs are null from here on unless the split succeeds, so callers cannot pick up half
    // a result.
    if (!begins_with_obj(s))
        return -1;
    const char *ns_text = s->name + 4;
    // The first colon after the prefix ends the namespace, so the name itself may contain colons:
    // "obj:box:a:b" gives "box" and "a:b".
    const char *colon = std::strchr(ns_text, ':');
    if (!colon)
        return -1;
    const size_t ns_length = static_cast<size_t>(colon - ns_text);
    const char *name_text = colon + 1;
    if (ns_length >= k_singlesym_size || std::strlen(name_text) >= k_singlesym_size)
        return -1;
    char ns_buf[k_singlesym_size];
    std::memcpy(ns_buf, ns_text, ns_length);
    ns_buf[ns_length] = 0;
    t_symbol *ns = gensym(ns_buf);
    t_symbol *nm = gensym(name_text);
    // Good form is not enough: the split succeeds only if the name is registered. Callers such as
    // object_findregistered then treat the whole text as an ordinary name.
    t_reg_object *rec = record_in(reg_object_nametable(ns), nm);
    if (!rec || !rec->object)
        return -1;
    *name_space = ns;
    *name = nm;
    return 0;
}

// ---------------------------------------------------------------- reference counting

long object_retain(t_object *obj)
{
    // Enforcing first creates the extension table if the object has none, as the count is kept in
    // its side record. Objects that cannot have one give -1 and are not counted.
    if (!obj || !object_obex_enforce(obj))
        return -1;
    t_obex_side *side = reg_side(obj);
    if (!side)
        return -1;
    __atomic_add_fetch(&side->refcount, 1, __ATOMIC_ACQ_REL);
    return 0;
}

long object_release(t_object *obj)
{
    if (obj)
        freeobject(obj);
    return 0;
}

void *object_obex_enforce(t_object *obj)
{
    if (!obj)
        return nullptr;
    if (t_hashtab *table = object_obex_get(obj))
        return table;
    t_kivclass *c = object_class(obj);
    // A tiny class with no obex offset has no place for the extension table, so none is created
    // and callers get null.
    if (!c || (c->tiny && c->obexoffset == 0))
        return nullptr;
    return object_obex_create(obj);
}

long object_release_canfree(t_object *obj)
{
    t_obex_side *side = reg_side(obj);
    if (!side)
        return 1;
    // Held over both decrements, so that the object's count and its record's count change
    // together. Going from 3 to 2 returns 0; going from 1 to 0 returns 1 and leaves the record to
    // object_unregister.
    RegLock lock;
    if (__atomic_sub_fetch(&side->refcount, 1, __ATOMIC_ACQ_REL) > 0) {
        object_decrement_registered(obj);
        return 0;
    }
    return 1;
}

// The marks themselves stay out of line: most freed objects are hash-table
// entries, which leave here at once.
void registry_freeing_mark(t_object *obj, bool on)
{
    // obj is live: freeobject checked it.
    if (!s_free_map || obj_classof(obj)->name == s_hashtab_entry_name)
        return;
    if (on)
        freeing_add(obj);
    else
        freeing_remove(obj);
}

long object_infree(t_object *obj, long flag)
{
    if (!s_free_map)
        return -1;
    if (object_classname(obj) == syms().hashtab_entry)
        return 0;
    // The map is used as a set: only the key matters, and the value 1 is no object, hence the data
    // flag.
    if (flag)
        return hashtab_storeflags(s_free_map, addr_key(obj), reinterpret_cast<t_object *>(1),
                                  CONTAINER_FLAG_DATA);
    return hashtab_delete(s_free_map, addr_key(obj));
}

long object_decrement_registered(t_object *obj)
{
    t_obex_side *side = reg_side(obj);
    if (!side || !(reg_side_flags(side) & OBEX_FLAG_REGISTERED) || !side->regnamespace || !side->regname)
        return 0;
    t_hashtab *table = reg_object_nametable(side->regnamespace);
    if (!table)
        return 0;
    RegLock lock;
    if (t_reg_object *rec = record_in(table, side->regname)) {
        // Stops at 1. The last registration is taken off by object_unregister, which must also
        // notify the clients and remove the entry.
        if (rec->refcount >= 2)
            rec->refcount--;
        if (g_kiv_debug)
            post("decrementing: %s in %p. ref count now %d", rec->name->name,
                 static_cast<void *>(side->regnamespace), static_cast<int>(rec->refcount));
    }
    return 0;
}

void regseam_add_shutdown(const t_regseam_shutdown *s)
{
    if (!t_seam_list<t_regseam_shutdown>::add(s))
        cpost("obex_shutdown: no room for another shutdown service\n");
}

void obex_shutdown(void)
{
    // Until the application shell and the parameter system add their
    // services, neither has anything running that needs stopping. The
    // background tasks stop first: one may still use a parameter.
    using list = t_seam_list<t_regseam_shutdown>;
    // Two full passes, not one: every service's background tasks are stopped before any service
    // frees its parameters. Either function pointer may be null when a service has nothing to do
    // for that pass.
    list::each([](const t_regseam_shutdown &s) {
        if (s.backgroundtask_terminate)
            s.backgroundtask_terminate();
    });
    list::each([](const t_regseam_shutdown &s) {
        if (s.parameter_free)
            s.parameter_free();
    });
}
