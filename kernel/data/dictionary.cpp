// The dictionary: entries found through a hash table and kept in insertion
// order in a list, guarded by one recursive mutex that read-only
// dictionaries skip. Replacing a key's value keeps its place, so documents
// written from a dictionary list their keys in the order they were first
// stored. Strings read from JSON stay string objects until a converting
// getter reads them, so that loading a document interns only what is used.
#include "kiv_atomarray.h"
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_binbuf.h"
#include "kiv_class.h"
#include "kiv_dictionary.h"
#include "kiv_dispatch.h"
#include "kiv_json.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_string.h"
#include "kiv_symbols.h"

#include "kernel/data/data_classes.h"
#include "kernel/data/data_seams.h"
#include "kernel/data/dictionary_internal.h"
#include "kernel/data/hashtab_internal.h"
#include "kernel/data/json_reader_internal.h"
#include "kernel/data/linklist_internal.h"
#include "kernel/object/memory_group.h"
#include "kernel/object/object_internal.h"
#include "kernel/object/seams.h"
#include "kernel/object/threads_internal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{

// Filled in by dictionary_initclass under s_init_lock before s_dictionary_class is set, so code
// that has seen the class can read these symbols without the lock.
struct DictSyms {
    t_symbol *nobox;
    t_symbol *prototype;
    t_symbol *hashtab_entry_new;
    t_symbol *attr_offset_array;
};

// Set once under the set-up lock; read by every constructor without it.
std::atomic<t_kivclass *> s_dictionary_class{nullptr};
std::atomic<t_kivclass *> s_entry_class{nullptr};
// Read and written under s_init_lock. It stays false while class_register fails, so a later call
// of dictionary_initclass tries the registration again.
bool s_dictionary_registered = false;
DictSyms s_syms = {};
std::mutex s_init_lock;

// Either bit marks a value that belongs to someone else. dictionary_entry_freevalue then leaves it
// alone, and clone_into copies the pointer instead of cloning the object.
constexpr t_atom_ulong s_refbits = DICTIONARY_ENTRY_FLAG_REF | DICTIONARY_ENTRY_FLAG_DATA;

// The dictionary's mutex for the length of a scope, when the dictionary
// locks at all. Dictionaries made unlocked get their mutex when first needed.
class Lock
{
  public:
    // The choice made here is kept in d_, so the destructor undoes just what was taken, even if
    // dictionary_readonly changes d->locking while the scope is open. A null or unlocked
    // dictionary leaves d_ null and the scope does nothing.
    explicit Lock(t_dictionary *d) : d_(d && d->locking ? d : nullptr)
    {
        if (d_)
            take(d_);
    }
    ~Lock()
    {
        if (d_)
            systhread_mutex_unlock(d_->mutex);
    }
    // A copied Lock would unlock the same mutex a second time when it goes out of scope.
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

    // Both branches must leave the mutex held, because the matching unlock follows in the
    // destructor or in dictionary_transaction_unlock. The second one creates the mutex and takes
    // it in one call.
    static void take(t_dictionary *d)
    {
        if (d->mutex)
            systhread_mutex_lock(d->mutex);
        else
            systhread_mutex_newlock(&d->mutex, SYSTHREAD_MUTEX_RECURSIVE);
    }

  private:
    t_dictionary *d_;
};

// The table's values are the entries themselves, cast to t_object. Callers hold the dictionary's
// Lock, and the result is good only while they do, since another thread could otherwise delete the
// entry.
inline t_dictionary_entry *find(t_dictionary *d, t_symbol *key)
{
    t_object *value = nullptr;
    if (hashtab_lookup(d->entries, key, &value) != 0)
        return nullptr;
    return reinterpret_cast<t_dictionary_entry *>(value);
}

inline void set_nothing(t_atom *a)
{
    a->type = A_NOTHING;
    a->value.w_long = 0;
}

// A value flagged MEMORY is freed by the dictionary too, but as a plain block through
// sysmem_freeptr, so it does not count as an object that may be converted in place.
inline bool owns(t_atom_ulong flags)
{
    return !(flags & s_refbits) && !(flags & DICTIONARY_ENTRY_FLAG_MEMORY);
}

// A stored string read through a converting getter becomes the symbol of its
// text in the entry itself. A string the dictionary only references is left
// to its owner: the caller gets the symbol all the same.
void convert_entry(t_dictionary_entry *e, t_atom *out)
{
    if (atomisstring(&e->value)) {
        // For an owned string "foo" the entry itself turns into the symbol foo, so a getter can
        // change what is stored and later reads find a symbol. For a referenced string the entry
        // keeps the string, and the symbol goes only into the caller's atom.
        if (owns(e->flags)) {
            string_toatom(&e->value);
        } else if (out) {
            *out = e->value;
            atom_setsym(out, atom_getsym(&e->value));
            return;
        }
    }
    if (out)
        *out = e->value;
}

// Converts the strings among atoms that belong to the dictionary.
void convert_atoms(t_atom_long ac, t_atom *av)
{
    for (t_atom_long i = 0; i < ac; i++)
        if (atomisstring(&av[i]))
            string_toatom(&av[i]);
}

// The atoms of an entry in place: an atom array's own, else the entry's one.
void entry_atoms(t_dictionary_entry *e, long convert, long *ac, t_atom **av)
{
    // The pointers handed out lead into the array or the entry and nothing is copied, so they last
    // only until the entry is changed. An empty array gives a count of 0, while a plain value such
    // as the long 5 gives a count of 1 and the address of the entry's own atom.
    if (e->value.type == A_OBJ && data_isatomarray(e->value.value.w_obj)) {
        auto *a = reinterpret_cast<t_atomarray *>(e->value.value.w_obj);
        // Strings of an array that does not own its objects belong to
        // someone else: they stay as they are.
        if (convert && (a->flags & ATOMARRAY_FLAG_FREECHILDREN) && owns(e->flags))
            convert_atoms(a->ac, a->av);
        *ac = long(a->ac);
        *av = a->av;
        return;
    }
    // With no atom to fill, a string that is merely referenced stays a string object here, so
    // callers that asked for conversion can still meet one.
    if (convert)
        convert_entry(e, nullptr);
    *ac = 1;
    *av = &e->value;
}

// An entry the dictionary makes is one block: the entry, its hash-table
// entry and both list nodes side by side, each part freed by whichever path
// frees it, the block going with the last. Where the records are placed is
// all that changes: every one keeps its layout.
constexpr long k_group_entry = k_sysmem_group_head + k_sysmem_part_header;
constexpr long k_group_hashentry = k_group_entry + long(sizeof(t_dictionary_entry)) + k_sysmem_part_header;
// From here on the two list nodes follow without a part header of their own. That is why
// store_grouped computes their addresses directly and passes their offsets to hashtab_store_placed
// and linklist_append_placed.
constexpr long k_group_slotnode = k_group_hashentry + long(sizeof(t_hashtab_entry));
constexpr long k_group_ordernode = k_group_slotnode + long(sizeof(t_linklist_node));
constexpr long k_group_bytes = k_group_ordernode + long(sizeof(t_linklist_node));
// The entry, the hash-table entry and the two nodes. store_grouped adds one for a slot list and
// one more for its lock, and the total has to match the parts that get released, or the block
// would go too early or stay behind.
constexpr uint32_t k_group_parts = 4;
// The entry that opens a slot of the table brings the slot's list along in
// its block, behind the other parts.
constexpr long k_group_slotlist = k_group_bytes + k_sysmem_part_header;
constexpr long k_group_bytes_withlist = k_group_slotlist + long(sizeof(t_linklist));
// A slot list that locks has its mutex in the block as well.
constexpr long k_group_slotlock = k_group_bytes_withlist + k_sysmem_part_header;
constexpr long k_group_bytes_withlock = k_group_slotlock + k_systhread_mutex_bytes;
// These checks cover offsets from the start of the block, so they say something about addresses
// only as long as sysmem_group_new returns a block aligned at least as strictly as the records.
static_assert(k_group_slotlist % alignof(t_linklist) == 0 && k_group_slotlock % 8 == 0,
              "the slot list and its lock are aligned for their records");
static_assert(k_group_entry % alignof(t_dictionary_entry) == 0 &&
                  k_group_hashentry % alignof(t_hashtab_entry) == 0 &&
                  k_group_slotnode % alignof(t_linklist_node) == 0,
              "every part is aligned for its record");

// Only plain classes (no extension table of their own, no box or parameter
// roles) can have their instances placed; otherwise entries are made apart.
bool placeable(const t_kivclass *c)
{
    // A null class counts as not placeable. store_grouped relies on this: it leaves lc null when
    // the slot already has a list, and withlist then comes out false.
    return c && !c->tiny && c->obexoffset <= 0 && !(c->flags & (CLASS_FLAG_BOX | CLASS_FLAG_PARAMETER));
}

// The header of an object placed at mem, as object_alloc writes it.
void place_object(t_kivclass *c, void *mem, size_t size)
{
    // The memset clears the whole record behind the object header, so this must run before any
    // field of the record is set. The size passed is that of the full record, header included.
    auto *x = static_cast<t_object *>(mem);
    x->messlist = c->messlist + 1;
    x->magic = KIV_OBJECT_MAGIC;
    x->inlets = nullptr;
    x->outlets = nullptr;
    std::memset(x + 1, 0, size - sizeof(t_object));
}

// Stores a new entry for key, which the dictionary does not hold yet. 1
// when it was made as one block, 0 when the classes need entries made apart,
// -1 when there was no memory (nothing was stored).
int store_grouped(t_dictionary *d, t_symbol *key, const t_atom *value, t_atom_ulong flags)
{
    // The caller holds the dictionary's lock and knows that the key is absent, as no search is
    // made here. The value's atom is copied as it is. When -1 is returned, the block goes without
    // the entry's free method being run, so an object in the value still belongs to the caller.
    t_kivclass *ec = s_entry_class.load(std::memory_order_acquire);
    t_kivclass *hc = hashtab_entry_class_made();
    if (!placeable(ec) || !placeable(hc) || !d->entries || !d->entries->slots || !d->order)
        return 0;
    t_hashtab *table = d->entries;
    // This has to pick the same slot as the table does for its lookups. With 101 slots, a symbol
    // at address 4101 goes to slot 4101 % 101 = 61; a table of one slot skips the division. The
    // reference lets the assignment further down install a new list straight into the table.
    t_linklist *&slot = table->slots[table->slotcount == 1 ? 0 : uintptr_t(key) % uintptr_t(table->slotcount)];
    t_kivclass *lc = slot ? nullptr : linklist_class_made();
    const bool withlist = placeable(lc);
    // The new list must follow the table's mode: a table that is not read-only has slot lists that
    // lock, so the mutex comes along in the block.
    const bool withlock = withlist && !table->readonly;
    const long bytes = withlock ? k_group_bytes_withlock : withlist ? k_group_bytes_withlist : k_group_bytes;
    // For example, a key that opens a slot in a locking table needs 4 + 1 + 1 = 6 parts and
    // k_group_bytes_withlock bytes, while a key whose slot already has a list needs 4 parts and
    // k_group_bytes.
    void *g = sysmem_group_new(bytes, k_group_parts + (withlist ? 1 : 0) + (withlock ? 1 : 0));
    if (!g)
        return -1;
    if (withlist) {
        // The offset constants point at the records, whereas sysmem_group_part wants the place of
        // the part header in front, hence the subtraction here and in the calls below.
        auto *list = static_cast<t_linklist *>(
            sysmem_group_part(g, k_group_slotlist - k_sysmem_part_header, long(sizeof(t_linklist))));
        place_object(lc, list, sizeof(t_linklist));
        if (withlock) {
            void *room = sysmem_group_part(g, k_group_slotlock - k_sysmem_part_header, k_systhread_mutex_bytes);
            linklist_init_placed_locked(list, systhread_mutex_place(room));
        } else if (!linklist_init_placed(list, table->readonly)) {
            sysmem_group_free(g); // nothing refers to any part yet
            return -1;
        }
        // Installed before the entry is stored, so that the table finds a list in the slot. From
        // this point the list belongs to the table, and a later failure may no longer free the
        // whole block.
        slot = list;
    }
    auto *e = static_cast<t_dictionary_entry *>(
        sysmem_group_part(g, k_group_entry - k_sysmem_part_header, long(sizeof(t_dictionary_entry))));
    auto *he = static_cast<t_hashtab_entry *>(
        sysmem_group_part(g, k_group_hashentry - k_sysmem_part_header, long(sizeof(t_hashtab_entry))));
    auto *slotnode = reinterpret_cast<t_linklist_node *>(static_cast<char *>(g) + k_group_slotnode);
    auto *ordernode = reinterpret_cast<t_linklist_node *>(static_cast<char *>(g) + k_group_ordernode);
    place_object(ec, e, sizeof(t_dictionary_entry));
    e->key = key;
    e->value = *value;
    e->flags = flags;
    place_object(hc, he, sizeof(t_hashtab_entry));
    he->key = key;
    he->value = reinterpret_cast<t_object *>(e);
    // The order list owns the entries; the hash table only finds them.
    he->flags = CONTAINER_FLAG_REF;
    if (hashtab_store_placed(d->entries, he, slotnode, k_group_slotnode) != 0) {
        // With the list in the table, the block must outlive this failure. Of 6 parts, 4 are
        // released below and 2 remain for the list and its lock, so the memory goes when the table
        // lets go of those.
        if (!withlist) {
            sysmem_group_free(g); // nothing refers to any part yet
            return -1;
        }
        // The table holds the new slot list (and its lock): only the entry's
        // own parts go.
        for (uint32_t i = 0; i < k_group_parts; i++)
            sysmem_group_release(g);
        return -1;
    }
    // The step that can fail comes first: the order list is touched only after the table has taken
    // the entry, so the failure path above has nothing to undo in it.
    linklist_append_placed(d->order, ordernode, e, k_group_ordernode);
    return 1;
}

// Replaces the value of a key in place or adds a new entry at the end of the order. On success the
// dictionary owns the value as far as flags say; on an error the caller still owns it and has to
// free it. The append, copy and clone functions all end up here.
t_kiv_err store(t_dictionary *d, t_symbol *key, const t_atom *value, t_atom_ulong flags)
{
    bool replaced = false;
    bool silent = false;
    {
        Lock lock(d);
        t_dictionary_entry *e = find(d, key);
        if (e) {
            // Storing the object the entry holds already must not free it.
            if (!(value->type == A_OBJ && e->value.type == A_OBJ &&
                  value->value.w_obj == e->value.value.w_obj))
                dictionary_entry_freevalue(e);
            // The old value was freed according to the entry's old flags, so these may be
            // overwritten only now. If the entry held a referenced object and flags became 0
            // first, dictionary_entry_freevalue would free an object that belongs to someone else.
            e->value = *value;
            e->flags = flags;
            replaced = true;
            silent = (hashtab_getkeyflags(d->entries, key) & CONTAINER_FLAG_SILENT) != 0;
        } else if (const int grouped = store_grouped(d, key, value, flags); grouped != 0) {
            // A result of 1 means stored and finished, a negative one means out of memory, and 0
            // leads to the branch below, which makes the entry and its nodes as separate
            // allocations.
            if (grouped < 0)
                return KIV_ERR_GENERIC;
        } else {
            e = dictionary_entry_new(key, value);
            if (!e)
                return KIV_ERR_GENERIC;
            // dictionary_entry_new sets the flags to 0, which means owned, so the caller's flags
            // have to be put in afterwards.
            e->flags = flags;
            // The order list owns the entries; the hash table only finds them.
            t_kiv_err err = hashtab_storeflags(d->entries, key, reinterpret_cast<t_object *>(e),
                                               CONTAINER_FLAG_REF | HASHTAB_FLAG_NOSEARCH);
            // The table stores nothing, and says so by no result, when it
            // cannot make the key's slot list.
            if (err == 0 && !d->entries->slots[uintptr_t(key) % uintptr_t(d->entries->slotcount)])
                err = KIV_ERR_GENERIC;
            // Table and order list must hold the same entries. If the append fails, the key is
            // taken out of the table again before the entry is freed, or a lookup would find a
            // dangling pointer.
            if (err == 0 && linklist_append(d->order, e) < 0) {
                hashtab_chuckkey(d->entries, key);
                err = KIV_ERR_GENERIC;
            }
            if (err) {
                // Not stored: the value stays with the caller.
                set_nothing(&e->value);
                // Freeing an entry also frees an object it owns, by way of dictionary_entry_free.
                // The value was set to A_NOTHING just before so that the caller's object survives
                // this.
                object_free(e);
                return err;
            }
        }
    }
    // Sent after the Lock above has ended, so this function does not hold the mutex while the
    // listeners run. The silent flag was read under the lock for that reason. A new key sends
    // nothing from here.
    if (replaced && !silent)
        object_notify(reinterpret_cast<t_object *>(d->entries), s_syms.hashtab_entry_new, key);
    return KIV_ERR_NONE;
}

// Stores one entry of src into dst by the clone rule.
t_kiv_err clone_into(t_dictionary *dst, t_dictionary_entry *e, const char *who)
{
    // The clone rule has three cases. Plain atoms are copied, referenced objects are shared with
    // the same flags, and owned objects are cloned so that the two dictionaries never free the
    // same one.
    if (e->value.type != A_OBJ)
        return store(dst, e->key, &e->value, 0);
    if (e->flags & s_refbits)
        return store(dst, e->key, &e->value, e->flags);
    t_object *o = e->value.value.w_obj;
    t_object *clone = o ? object_clone(o) : nullptr;
    // An object that cannot be cloned does not drop its key: the copy gets the key with a null
    // object, which dictionary_entry_freevalue passes over, and the console names the key and the
    // class.
    if (!clone)
        cpost("%s: non-clonable entity for key %s; class is %s\n", who, e->key ? e->key->name : "",
              o ? object_classname(o)->name : "<NULL>");
    t_atom a;
    atom_setobj(&a, clone);
    t_kiv_err err = store(dst, e->key, &a, 0);
    if (err && clone)
        object_free(clone);
    return err;
}

struct CopyWalk {
    t_dictionary *dst;
    const char *who;
    bool unique;
};

// The result of clone_into is not looked at, so an entry that could not be stored is left out and
// the walk goes on. The copying functions therefore report no error for it.
t_atom_long copy_cb(t_dictionary_entry *e, CopyWalk *w)
{
    // With unique set, a key that dst already has wins over the one in src, and nothing is cloned
    // for it.
    if (w->unique && dictionary_hasentry(w->dst, e->key))
        return 0;
    clone_into(w->dst, e, w->who);
    return 0;
}

// Locks only src. The callers lock dst beforehand and keep it for the whole walk, so other threads
// do not see a locking dst half filled.
void copy_all(t_dictionary *src, t_dictionary *dst, const char *who, bool unique)
{
    CopyWalk w = {dst, who, unique};
    Lock lock(src);
    linklist_funall(src->order, data_fn<t_linklist_fn>(copy_cb), &w);
}

// Puts the containers of d into the mode its locking flag says.
void apply_locking(t_dictionary *d)
{
    // The readonly flag of the containers is the opposite of locking. This has to be called
    // whenever d gets other containers, since those bring their own mode with them.
    hashtab_readonly(d->entries, d->locking ? 0 : 1);
    linklist_readonly(d->order, d->locking ? 0 : 1);
}

// The format passed in must take a string, a long and a string in that order. It serves the post
// branch only; the console branch has its own text, which ends in a newline.
void dump_line(long toconsole, const char *fmt, const char *a, long b, const char *c)
{
    if (toconsole)
        cpost("key: %s, type %ld, value %.2048s\n", a, b, c);
    else
        post(fmt, a, b, c);
}

void dump_text(long toconsole, const char *text)
{
    if (toconsole)
        cpost("%s\n", text);
    else
        post("%s", text);
}

void dump_dictionary(t_dictionary *d, long recurse, long toconsole);

void dump_atomarray(t_atomarray *a, long toconsole)
{
    // 64 bytes are enough for any count: 14 characters before the number, at most 20 for a 64-bit
    // long and 7 after it make 41 and the closing zero.
    char line[64];
    std::snprintf(line, sizeof(line), "-> atomarray (%ld items)", long(a->ac));
    dump_text(toconsole, line);
    for (t_atom_long i = 0; i < a->ac; i++) {
        if (toconsole)
            cpost("%ld: %.2048s\n", long(i), atom_string(&a->av[i]));
        else
            post("%ld: %.2048s", long(i), atom_string(&a->av[i]));
        // Dictionaries inside an array are written out in full, with recursion on. An array
        // directly inside an array shows just as the text of its atom.
        if (a->av[i].type == A_OBJ && data_isdictionary(a->av[i].value.w_obj)) {
            dump_text(toconsole, "--begin--");
            dump_dictionary(reinterpret_cast<t_dictionary *>(a->av[i].value.w_obj), 1, toconsole);
            dump_text(toconsole, "--end--");
        }
    }
}

struct DumpWalk {
    long recurse;
    long toconsole;
};

// Without recurse an entry gives one line whatever it holds. With it, nested dictionaries and
// arrays follow between the lines of their parent, and everything below them is dumped recursively
// as well.
t_atom_long dump_cb(t_dictionary_entry *e, DumpWalk *w)
{
    dump_line(w->toconsole, "key: %s, type %ld, value %.2048s", e->key ? e->key->name : "",
              long(e->value.type), atom_string(&e->value));
    if (!w->recurse || e->value.type != A_OBJ)
        return 0;
    t_object *o = e->value.value.w_obj;
    if (data_isdictionary(o)) {
        dump_text(w->toconsole, "--begin--");
        dump_dictionary(reinterpret_cast<t_dictionary *>(o), 1, w->toconsole);
        dump_text(w->toconsole, "--end--");
    } else if (data_isatomarray(o)) {
        dump_atomarray(reinterpret_cast<t_atomarray *>(o), w->toconsole);
    }
    return 0;
}

void dump_dictionary(t_dictionary *d, long recurse, long toconsole)
{
    DumpWalk w = {recurse, toconsole};
    Lock lock(d);
    linklist_funall(d->order, data_fn<t_linklist_fn>(dump_cb), &w);
}

// The limit is the number of pointers that fit into keys. keys_cb stops storing there, so the
// array cannot be overrun even if the walk met more entries than were counted.
struct KeysWalk {
    t_symbol **keys;
    long count;
    long limit;
};

t_atom_long keys_cb(t_dictionary_entry *e, KeysWalk *w)
{
    if (w->count < w->limit)
        w->keys[w->count++] = e->key;
    return 0;
}

// Static texts, so that dictionary_getstring can hand out a pointer that stays good after it
// returns.
const char *const s_dollar_texts[] = {"$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9"};

// Tables of at most this many slots are made in the dictionary's block.
constexpr t_atom_long k_group_maxslots = 4096;

// The dictionary, its hash table with the slot array, and its order list in
// one block; a read dictionary of one slot gets that slot's list there too,
// as its first entry would make it, and a locking one its mutex and its
// order list's lock. Each record is freed on its own as
// before (a cleared dictionary frees its old containers, a read one may
// hand them to another), the block going with the last. Null when the
// classes need the records made apart or there is no memory.
t_dictionary *make_grouped(t_atom_long slots, bool locking)
{
    t_kivclass *dc = s_dictionary_class.load(std::memory_order_acquire);
    t_kivclass *hc = hashtab_class_made();
    t_kivclass *lc = linklist_class_made();
    // place_object writes a fixed header and knows nothing of the inheritance slot, so while that
    // is set the dictionary is left to object_alloc.
    if (!placeable(dc) || !placeable(hc) || !placeable(lc) || objseam_inheritance_slot_get())
        return nullptr;
    if (slots <= 0)
        slots = HASHTAB_DEFAULT_SLOTS;
    // The slot count is kept odd: 100 becomes 101, and 1 stays 1. Since this happens before the
    // size check, a request for 4096 becomes 4097 and is turned down, which makes 4095 the largest
    // table placed in the block.
    if ((slots & 1) == 0)
        ++slots; // as the table itself would make it
    if (slots > k_group_maxslots)
        return nullptr;
    // The list of a one-slot table will be needed by the first key anyway. This is limited to
    // unlocked dictionaries, because such a list needs no mutex.
    const bool slotlist = slots == 1 && !locking;
    constexpr long h = k_sysmem_part_header;
    const long off_d = k_sysmem_group_head + h;
    const long off_h = off_d + long(sizeof(t_dictionary)) + h;
    const long off_o = off_h + long(sizeof(t_hashtab)) + h;
    const long off_s = off_o + long(sizeof(t_linklist)) + h;
    // The slot list and the first of the two locks share this offset. They cannot collide, since
    // slotlist requires an unlocked dictionary and the locks are made only for a locking one.
    const long off_l = off_s + long(slots) * long(sizeof(t_linklist *)) + h;
    // A locking dictionary's mutex and its order list's lock come along too.
    const long off_ol = off_s + long(slots) * long(sizeof(t_linklist *)) + h;
    const long off_dm = off_ol + k_systhread_mutex_bytes + h;
    const long bytes = slotlist  ? off_l + long(sizeof(t_linklist))
                       : locking ? off_dm + k_systhread_mutex_bytes
                                 : off_s + long(slots * sizeof(t_linklist *));
    // Four parts are there in each case: dictionary, table, order list and slot array. The slot
    // list makes five, the two locks make six. The number must match the parts handed out below,
    // as the block goes with the last of them.
    void *g = sysmem_group_new(bytes, slotlist || locking ? (locking ? 6 : 5) : 4);
    if (!g)
        return nullptr;
    auto part = [g](long offset, size_t size) { return sysmem_group_part(g, offset - h, long(size)); };
    auto *d = static_cast<t_dictionary *>(part(off_d, sizeof(t_dictionary)));
    auto *table = static_cast<t_hashtab *>(part(off_h, sizeof(t_hashtab)));
    auto *order = static_cast<t_linklist *>(part(off_o, sizeof(t_linklist)));
    auto **slotarray = static_cast<t_linklist **>(part(off_s, size_t(slots) * sizeof(t_linklist *)));
    place_object(dc, d, sizeof(t_dictionary));
    place_object(hc, table, sizeof(t_hashtab));
    place_object(lc, order, sizeof(t_linklist));
    hashtab_init_placed(table, slots, slotarray);
    d->entries = table;
    d->order = order;
    d->mutex = nullptr;
    d->locking = locking ? 1 : 0;
    bool ok = true;
    if (locking)
        linklist_init_placed_locked(order, systhread_mutex_place(part(off_ol, k_systhread_mutex_bytes)));
    else
        ok = linklist_init_placed(order, 1);
    if (slotlist) {
        auto *list = static_cast<t_linklist *>(part(off_l, sizeof(t_linklist)));
        place_object(lc, list, sizeof(t_linklist));
        linklist_init_placed(list, 1); // no lock to make
        slotarray[0] = list;
    }
    if (!locking) {
        // The lists the table makes later are unlocked by this flag; until
        // the reader has filled the dictionary nobody can listen to it, so
        // the table is silent meanwhile.
        table->readonly = 1;
        // dictionary_finish_unlocked clears this flag once the dictionary has been filled.
        hashtab_flags(table, CONTAINER_FLAG_SILENT);
    } else {
        // The dictionary's own mutex has to be recursive, as its functions nest:
        // dictionary_copyatoms, for one, calls dictionary_getatoms_ext on the same dictionary
        // while it holds the lock.
        d->mutex = systhread_mutex_place(part(off_dm, k_systhread_mutex_bytes), true);
    }
    if (!ok) {
        object_free(d); // every part is wired: the usual frees release them all
        return nullptr;
    }
    return d;
}

t_dictionary *make_dictionary(long slots, bool locking)
{
    if (!s_dictionary_class)
        dictionary_initclass();
    if (!s_dictionary_class)
        return nullptr;
    // A null result does not tell whether the classes or the memory stood in the way, so in both
    // cases the records are tried again as separate allocations.
    if (t_dictionary *grouped = make_grouped(slots, locking))
        return grouped;
    auto *d = static_cast<t_dictionary *>(object_alloc(s_dictionary_class));
    if (!d)
        return nullptr;
    // mutex and locking are set before anything here can fail, because dictionary_free reads both
    // when a half-made dictionary is given up below. It accepts null containers as well.
    d->mutex = nullptr;
    d->locking = locking ? 1 : 0;
    d->entries = hashtab_new(slots);
    if (d->entries && !locking) {
        // A new table has no slot lists yet: the flag alone makes the lists
        // it will make unlocked. Until the reader has filled the dictionary
        // nobody can listen to it, so the table is silent meanwhile.
        d->entries->readonly = 1;
        hashtab_flags(d->entries, CONTAINER_FLAG_SILENT);
    }
    d->order = locking ? linklist_new() : linklist_new_readonly(1);
    if (locking && systhread_mutex_new(&d->mutex, SYSTHREAD_MUTEX_RECURSIVE) != 0)
        d->mutex = nullptr;
    if (!d->entries || !d->order || (locking && !d->mutex)) {
        object_free(d);
        return nullptr;
    }
    return d;
}

// 1 when key holds a value that passes test (read under the lock), else 0,
// also for a null dictionary.
template <class Test> long entry_passes(t_dictionary *d, t_symbol *key, Test test)
{
    if (!d)
        return 0;
    Lock lock(d);
    t_dictionary_entry *e = find(d, key);
    return e && test(e->value) ? 1 : 0;
}

} // namespace

bool data_placeable(const t_kivclass *c)
{
    return placeable(c) && !objseam_inheritance_slot_get();
}

void data_place_object(t_kivclass *c, void *mem, size_t size)
{
    place_object(c, mem, size);
}

void *data_new_with_block(t_kivclass *c, size_t size, long bytes, void **data)
{
    // The object and its data block become two parts of one group, so they can be freed separately
    // and in either order. When null is returned, *data has not been touched and the caller has to
    // allocate both by itself.
    if (!placeable(c) || objseam_inheritance_slot_get())
        return nullptr;
    constexpr long k_object = k_sysmem_group_head + k_sysmem_part_header;
    // The object's size is rounded up to a multiple of 8 so that the header behind it starts at an
    // aligned offset: a size of 20 gives (20 + 7) & ~7 = 24.
    const long data_at = k_object + long((size + 7) & ~size_t(7)) + k_sysmem_part_header;
    void *g = sysmem_group_new(data_at + bytes, 2);
    if (!g)
        return nullptr;
    void *x = sysmem_group_part(g, k_object - k_sysmem_part_header, long(size));
    *data = sysmem_group_part(g, data_at - k_sysmem_part_header, bytes);
    place_object(c, x, size);
    return x;
}

// For readers that fill a dictionary before anyone else can see it. Call
// dictionary_finish_unlocked after filling; that ends the silence but leaves locking off until
// dictionary_readonly turns it on.
t_dictionary *dictionary_new_unlocked(long slots)
{
    return make_dictionary(slots, false);
}

void dictionary_finish_unlocked(t_dictionary *d)
{
    if (d && d->entries)
        hashtab_flags(d->entries, 0);
}

// The first of two stages for looking ahead at a key about to be stored: it finds the slot's
// address and asks the processor to load it, without reading the slot. The address leads into the
// table's own array, so it goes stale when dictionary_clear or a clone replaces the table. No lock
// is taken.
t_linklist *const *dictionary_prefetch_slot(const t_dictionary *d, const t_symbol *key)
{
    const t_hashtab *table = d ? d->entries : nullptr;
    if (!table || !table->slots)
        return nullptr;
    t_linklist *const *slot =
        &table->slots[table->slotcount == 1 ? 0 : uintptr_t(key) % uintptr_t(table->slotcount)];
    __builtin_prefetch(slot);
    return slot;
}

void dictionary_prefetch_list(t_linklist *const *slot, int step)
{
    // Reading the slot is quick only if dictionary_prefetch_slot was called a while before. In the
    // same way step 1 loads the list's tail pointer, and a later call with another step follows
    // that pointer and loads the tail node for writing, where an append links the next one.
    const t_linklist *list = slot ? *slot : nullptr;
    if (!list)
        return;
    if (step == 1)
        __builtin_prefetch(&list->tail);
    else if (list->tail)
        __builtin_prefetch(&list->tail->next, 1);
}

// Stores with flags 0, so an object in the value belongs to the dictionary after success. After an
// error it is still the caller's.
t_kiv_err dictionary_store_owned(t_dictionary *d, t_symbol *key, const t_atom *value)
{
    if (!d || !key || !value)
        return KIV_ERR_GENERIC;
    return store(d, key, value, 0);
}

// For callers that know the key is absent. store_grouped does not look for an earlier entry, so a
// key that may already be there has to go through dictionary_store_owned instead.
t_kiv_err dictionary_store_new_owned(t_dictionary *d, t_symbol *key, const t_atom *value)
{
    if (!d || !key || !value)
        return KIV_ERR_GENERIC;
    {
        Lock lock(d);
        if (const int grouped = store_grouped(d, key, value, 0); grouped != 0)
            return grouped > 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    }
    // Reached when the classes do not allow placed entries. store does search for the key and then
    // makes the entry from separate allocations.
    return store(d, key, value, 0);
}

extern "C" {

void dictionary_initclass(void)
{
    // Held until the function returns, so two threads that make the first dictionary at the same
    // time cannot both create the classes. The mutex is not recursive.
    std::lock_guard<std::mutex> guard(s_init_lock);
    if (!s_dictionary_class) {
        s_syms.nobox = gensym("nobox");
        s_syms.prototype = gensym("prototype");
        s_syms.hashtab_entry_new = gensym("hashtab_entry_new");
        s_syms.attr_offset_array = gensym("attr_offset_array");
        for (const char *name :
             {"atomarray", "dictionary", "dictionary_instances", "getatoms", "copyatoms", "getptr", "string"})
            gensym(name);

        t_kivclass *c = class_new("dictionary", data_method(dictionary_new), data_method(dictionary_free),
                                  long(sizeof(t_dictionary)), nullptr, A_CANT, 0);
        t_kivclass *ec = class_new("dictionary_entry", data_method(dictionary_entry_new),
                                   data_method(dictionary_entry_free), long(sizeof(t_dictionary_entry)),
                                   nullptr, A_CANT, 0);
        // Both class pointers stay null in this case. make_dictionary and dictionary_entry_new
        // test them again after the call and return null.
        if (!c || !ec)
            return;
        // Freeing either lets go of what it owns and nothing else.
        c->flags |= k_class_flag_plaindata;
        ec->flags |= k_class_flag_plaindata;
        auto add = [](t_kivclass *cls, auto fn, const char *name) {
            class_addmethod(cls, data_method(fn), name, A_CANT, 0);
        };
        add(c, dictionary_appendlong, "appendlong");
        add(c, dictionary_appendfloat, "appendfloat");
        add(c, dictionary_appendsym, "appendsym");
        add(c, dictionary_appendatom, "appendatom");
        add(c, dictionary_appendattribute, "appendattribute");
        add(c, dictionary_appendatoms, "appendatoms");
        add(c, dictionary_appendatomarray, "appendatomarray");
        add(c, dictionary_appenddictionary, "appenddictionary");
        add(c, dictionary_getlong, "getlong");
        add(c, dictionary_getfloat, "getfloat");
        add(c, dictionary_getsym, "getsym");
        add(c, dictionary_getatom, "getatom");
        add(c, dictionary_getattribute, "getattribute");
        add(c, dictionary_getatoms, "getatoms");
        add(c, dictionary_copyatoms, "copyatoms");
        add(c, dictionary_getatomarray, "getatomarray");
        add(c, dictionary_getdictionary, "getdictionary");
        add(c, dictionary_get_ex, "get_ex");
        add(c, dictionary_getentrycount, "getentrycount");
        add(c, dictionary_getkeys, "getkeys");
        add(c, dictionary_getkeys_ordered, "getorderedkeys");
        add(c, dictionary_freekeys, "freekeys");
        add(c, dictionary_deleteentry, "deleteentry");
        add(c, dictionary_clear, "clear");
        add(c, dictionary_funall, "funall");
        add(c, dictionary_clone, "object_clone");
        add(c, dictionary_clone, "newcopy");
        add(c, dictionary_copyunique, "copyunique");
        add(c, dictionary_readonly, "readonly");
        add(c, dictionary_serializeblob, "serializeblob");
        add(c, dictionary_deserializeblob, "deserializeblob");
        add(ec, dictionary_entry_getkey, "getkey");
        add(ec, dictionary_entry_getvalue, "getvalue");
        add(ec, dictionary_entry_getvalues, "getvalues");
        // The entry class is published first. Constructors test s_dictionary_class without the
        // lock, so whoever finds that one set can count on the entry class and the symbols being
        // there too.
        s_entry_class = ec;
        s_dictionary_class = c;
    }
    // Dictionaries are read and written as JSON by readers and writers that
    // other layers make by class name.
    jsonreader_initclass();
    // s_init_lock is still held during these two calls, so neither may lead back into
    // dictionary_initclass, which would wait for itself.
    jsonwriter_initclass();
    // Registration waits for the namespaces, should a dictionary be made
    // before the object system is up.
    if (!s_dictionary_registered)
        s_dictionary_registered = class_register(s_syms.nobox, s_dictionary_class) == 0 &&
                                  class_register(s_syms.nobox, s_entry_class) == 0;
}

// ---------------------------------------------------------------- lifetime

t_dictionary *dictionary_new(void)
{
    return make_dictionary(0, true);
}

t_dictionary *dictionary_new_hashsize(long slots)
{
    return make_dictionary(slots, true);
}

// Called through object_free by way of the class. The order matters: the table goes first because
// it only refers to the entries, then freeing the order list frees the entries and the values they
// own.
void dictionary_free(t_dictionary *d)
{
    if (!d)
        return;
    {
        Lock lock(d);
        if (d->entries)
            hashtab_chuck(d->entries);
        d->entries = nullptr;
        if (d->order)
            object_free(d->order);
        d->order = nullptr;
    }
    // Done after the scope above has released the mutex, since a mutex must not be freed while it
    // is held.
    if (d->mutex)
        systhread_mutex_free(d->mutex);
    d->mutex = nullptr;
}

// The atom is copied as it is, without cloning, and flags 0 make the entry the owner of an object
// in it. A null value gives an entry of type A_NOTHING.
t_dictionary_entry *dictionary_entry_new(t_symbol *key, const t_atom *value)
{
    if (!s_entry_class)
        dictionary_initclass();
    if (!s_entry_class)
        return nullptr;
    auto *e = static_cast<t_dictionary_entry *>(object_alloc(s_entry_class));
    if (!e)
        return nullptr;
    e->key = key;
    if (value)
        e->value = *value;
    else
        set_nothing(&e->value);
    e->flags = 0;
    return e;
}

void dictionary_entry_free(t_dictionary_entry *entry)
{
    dictionary_entry_freevalue(entry);
}

// Frees what the entry owns and sets the pointer to null, so that a second call, as when the entry
// itself is freed later, finds nothing to do. Referenced objects keep their pointer and are left
// to their owner.
void dictionary_entry_freevalue(t_dictionary_entry *entry)
{
    if (!entry || entry->value.type != A_OBJ || !entry->value.value.w_obj)
        return;
    if (entry->flags & s_refbits)
        return;
    if (entry->flags & DICTIONARY_ENTRY_FLAG_MEMORY)
        sysmem_freeptr(entry->value.value.w_obj);
    else
        object_free(entry->value.value.w_obj);
    entry->value.value.w_obj = nullptr;
}

// Switches the locking off or on; it does not keep anyone from storing. The mutex is kept for when
// locking comes back. The switch is made without the lock, so no other thread should be using the
// dictionary at that moment.
t_kiv_err dictionary_readonly(t_dictionary *d, long readonly)
{
    if (!d)
        return KIV_ERR_GENERIC;
    d->locking = readonly ? 0 : 1;
    apply_locking(d);
    return KIV_ERR_NONE;
}

// One dictionary of default values per class, made on first use and kept with the class, so
// callers must not free it. dictionary_getattribute falls back on it for keys that its own
// dictionary lacks.
t_dictionary *dictionary_prototypefromclass(t_kivclass *c)
{
    if (!c)
        return nullptr;
    auto *d = static_cast<t_dictionary *>(class_extra_lookup(c, s_syms.prototype));
    if (d)
        return d;
    d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    if (class_extra_store(c, s_syms.prototype, reinterpret_cast<t_object *>(d)) != 0) {
        object_free(d);
        return nullptr;
    }
    return d;
}

// Takes the mutex even when the dictionary does not lock, making it if needed. In that mode the
// other functions skip the mutex, so a transaction then holds off other transactions only. Each
// successful lock needs one unlock.
t_kiv_err dictionary_transaction_lock(t_dictionary *d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    Lock::take(d);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_transaction_unlock(t_dictionary *d)
{
    if (!d || !d->mutex)
        return KIV_ERR_GENERIC;
    systhread_mutex_unlock(d->mutex);
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- storing

t_kiv_err dictionary_appendatom_flags(t_dictionary *d, t_symbol *key, const t_atom *value, t_atom_long flags)
{
    if (!d || !key || !value)
        return KIV_ERR_GENERIC;
    // Work goes on in a local copy, so replacing the object with its clone does not change the
    // caller's atom.
    t_atom a = *value;
    t_atom_ulong f = t_atom_ulong(flags);
    t_object *clone = nullptr;
    // The flags are compared as a whole, so CLONE combined with another flag is stored as given
    // and nothing is cloned.
    if (f == DICTIONARY_ENTRY_FLAG_CLONE && a.type == A_OBJ && a.value.w_obj) {
        clone = object_clone(a.value.w_obj);
        if (clone) {
            a.value.w_obj = clone;
        } else {
            cpost("dictionary_appendatom_flags: non-clonable object; class is %s\n",
                  object_classname(a.value.w_obj)->name);
            // An object that cannot be cloned is stored by reference. It then remains the caller's
            // and has to live as long as the entry does.
            f = DICTIONARY_ENTRY_FLAG_REF;
        }
    }
    t_kiv_err err = store(d, key, &a, f);
    // Only the clone made here is freed. The object that the caller passed in stays with the
    // caller after an error.
    if (err && clone)
        object_free(clone);
    return err;
}

t_kiv_err dictionary_appendatom(t_dictionary *d, t_symbol *key, const t_atom *value)
{
    return dictionary_appendatom_flags(d, key, value, 0);
}

t_kiv_err dictionary_appendlong(t_dictionary *d, t_symbol *key, t_atom_long value)
{
    t_atom a;
    atom_setlong(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

t_kiv_err dictionary_appendfloat(t_dictionary *d, t_symbol *key, double value)
{
    t_atom a;
    atom_setfloat(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

t_kiv_err dictionary_appendsym(t_dictionary *d, t_symbol *key, t_symbol *value)
{
    t_atom a;
    atom_setsym(&a, value);
    return dictionary_appendatom_flags(d, key, &a, 0);
}

// On success the dictionary owns the object and frees it when the key is deleted or gets another
// value. After an error the caller must free it, as dictionary_appendstring does.
t_kiv_err dictionary_appendobject(t_dictionary *d, t_symbol *key, t_object *value)
{
    return dictionary_appendobject_flags(d, key, value, 0);
}

t_kiv_err dictionary_appendobject_flags(t_dictionary *d, t_symbol *key, t_object *value, t_atom_long flags)
{
    t_atom a;
    atom_setobj(&a, value);
    return dictionary_appendatom_flags(d, key, &a, flags);
}

// The text is stored as a string object and interned only when a converting getter such as
// dictionary_getsym reads it. A null text is stored as an empty string.
t_kiv_err dictionary_appendstring(t_dictionary *d, t_symbol *key, const char *text)
{
    if (!d || !key)
        return KIV_ERR_GENERIC;
    t_string *s = string_new(text ? text : "");
    if (!s)
        return KIV_ERR_GENERIC;
    t_kiv_err err = dictionary_appendobject_flags(d, key, reinterpret_cast<t_object *>(s), 0);
    if (err)
        object_free(s);
    return err;
}

t_kiv_err dictionary_appendatomarray(t_dictionary *d, t_symbol *key, t_object *value)
{
    if (!data_isatomarray(value))
        return KIV_ERR_GENERIC;
    return dictionary_appendobject_flags(d, key, value, 0);
}

t_kiv_err dictionary_appenddictionary(t_dictionary *d, t_symbol *key, t_object *value)
{
    if (!data_isdictionary(value))
        return KIV_ERR_GENERIC;
    return dictionary_appendobject_flags(d, key, value, 0);
}

t_kiv_err dictionary_appendatoms(t_dictionary *d, t_symbol *key, long ac, t_atom *av)
{
    return dictionary_appendatoms_flags(d, key, ac, av, 0);
}

// Wraps the atoms in a new array, which the dictionary owns whatever the flags are. The flags
// decide about the objects inside: with REF or DATA they stay the caller's, with CLONE they are
// cloned first, and otherwise the array takes them over. A count of 0 stores an empty array.
t_kiv_err dictionary_appendatoms_flags(t_dictionary *d, t_symbol *key, long ac, t_atom *av, t_atom_long flags)
{
    if (!d || !key || ac < 0 || (ac > 0 && !av))
        return KIV_ERR_GENERIC;
    bool cloning = t_atom_ulong(flags) == DICTIONARY_ENTRY_FLAG_CLONE;
    long n = 0;
    t_atom *copy = nullptr;
    if (cloning && ac > 0 && cloneatoms(ac, av, &n, &copy) != 0)
        return KIV_ERR_GENERIC;
    t_atomarray *a = cloning ? atomarray_new(n, copy) : atomarray_new(ac, av);
    // An array can come back without its atoms, so its size is checked as well before it counts as
    // made.
    bool made = a && atomarray_getsize(a) == (cloning ? n : ac);
    if (made && !(t_atom_ulong(flags) & s_refbits))
        atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    t_kiv_err err = made ? dictionary_appendatomarray(d, key, reinterpret_cast<t_object *>(a))
                         : t_kiv_err(KIV_ERR_GENERIC);
    // Undoing must not free the caller's objects. Without cloning the array is told to leave its
    // children alone before it is freed; with cloning the children go along with it.
    if (err) {
        if (a) {
            // The caller keeps what it passed; clones made here go.
            atomarray_flags(a, cloning ? ATOMARRAY_FLAG_FREECHILDREN : 0);
            object_free(a);
        } else if (cloning) {
            // There is no array to free the clones, so they are freed one by one. An atom that
            // still holds the same pointer as the caller's was not cloned and is passed over.
            for (long i = 0; i < n; i++)
                if (copy[i].type == A_OBJ && copy[i].value.w_obj && copy[i].value.w_obj != av[i].value.w_obj)
                    object_free(copy[i].value.w_obj);
        }
    }
    // The array made its own copy of the atoms, so this buffer goes after success as well as after
    // an error.
    if (copy)
        sysmem_freeptr(copy);
    return err;
}

t_kiv_err dictionary_appendbinbuf(t_dictionary *d, t_symbol *key, void *binbuf)
{
    if (!d || !key || !binbuf)
        return KIV_ERR_GENERIC;
    auto *b = static_cast<t_binbuf *>(binbuf);
    t_atom_long n = binbuf_countatoms(b);
    if (n <= 0)
        return KIV_ERR_GENERIC;
    auto *av = static_cast<t_atom *>(sysmem_newptr(long(n * t_atom_long(sizeof(t_atom)))));
    if (!av)
        return KIV_ERR_OUT_OF_MEM;
    // The two indexes are the read position that binbuf_getatom carries from call to call. Reading
    // stops at the first failure, and the atoms read so far are stored, so got may be less than n.
    long typeindex = 0, valueindex = 0, got = 0;
    while (got < n && binbuf_getatom(b, &typeindex, &valueindex, &av[got]) == 0)
        got++;
    t_kiv_err err = got ? dictionary_appendatoms_flags(d, key, got, av, 0) : t_kiv_err(KIV_ERR_GENERIC);
    sysmem_freeptr(av);
    return err;
}

t_kiv_err dictionary_appendattribute(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj)
{
    return dictionary_appendattribute_frozen(d, key, attrname, 0, obj);
}

t_kiv_err dictionary_appendattribute_frozen(t_dictionary *d, t_symbol *key, t_symbol *attrname, long frozen,
                                            t_object *obj)
{
    if (!d || !key || !attrname || !obj)
        return KIV_ERR_GENERIC;
    t_object *attr = object_attr_get(obj, attrname);
    if (!attr)
        return KIV_ERR_GENERIC;
    long ac = 0;
    t_atom *av = nullptr;
    t_kiv_err err = frozen ? dataseam_frozen_getvalueof(obj, attrname, frozen, &ac, &av)
                           : object_attr_getvalueof(obj, attrname, &ac, &av);
    if (err == 0 && ac >= 1 && av) {
        // An attribute of class attr_offset_array is stored as an array even with a single value,
        // so its form does not depend on its length. Objects are cloned, because those in av are
        // not the dictionary's to keep.
        if (ac > 1 || object_classname(attr) == s_syms.attr_offset_array)
            dictionary_appendatoms_flags(d, key, ac, av, DICTIONARY_ENTRY_FLAG_CLONE);
        else
            dictionary_appendatom_flags(d, key, av, DICTIONARY_ENTRY_FLAG_CLONE);
    }
    // A getter may hand back an array with a count of 0.
    if (av)
        sysmem_freeptr(av);
    return err;
}

// ---------------------------------------------------------------- getting

t_kiv_err dictionary_getatom(t_dictionary *d, t_symbol *key, t_atom *value)
{
    // A read that may write: an owned string is turned into a symbol in the entry, which is one
    // more reason for the lock. An object returned in the atom still belongs to the dictionary.
    if (!d || !value)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    t_dictionary_entry *e = find(d, key);
    if (!e)
        return KIV_ERR_GENERIC;
    convert_entry(e, value);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_getlong(t_dictionary *d, t_symbol *key, t_atom_long *value)
{
    t_atom a;
    // After an error *value is as it was, so a caller can preset it or use dictionary_getdeflong.
    if (!value || dictionary_getatom(d, key, &a) != 0)
        return KIV_ERR_GENERIC;
    *value = atom_getlong(&a);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_getfloat(t_dictionary *d, t_symbol *key, double *value)
{
    t_atom a;
    if (!value || dictionary_getatom(d, key, &a) != 0)
        return KIV_ERR_GENERIC;
    *value = atom_getfloat(&a);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_getsym(t_dictionary *d, t_symbol *key, t_symbol **value)
{
    t_atom a;
    if (!value || dictionary_getatom(d, key, &a) != 0)
        return KIV_ERR_GENERIC;
    // A value of another type gives an error and the empty symbol, whereas a missing key leaves
    // *value untouched.
    if (a.type != A_SYM) {
        *value = ps_;
        return KIV_ERR_GENERIC;
    }
    *value = a.value.w_sym;
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_getobject(t_dictionary *d, t_symbol *key, t_object **value)
{
    if (!value)
        return KIV_ERR_GENERIC;
    *value = nullptr;
    if (!d)
        return KIV_ERR_GENERIC;
    // The object is lent, not copied: it stays good until its key is deleted or gets another
    // value, and the lock no longer protects it after the return.
    Lock lock(d);
    t_dictionary_entry *e = find(d, key);
    if (!e || e->value.type != A_OBJ)
        return KIV_ERR_GENERIC;
    *value = e->value.value.w_obj;
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_getatomarray(t_dictionary *d, t_symbol *key, t_object **value)
{
    t_kiv_err err = dictionary_getobject(d, key, value);
    if (err)
        return err;
    // An object of another class is still left in *value along with the error, so callers must go
    // by the result and not by the pointer.
    return data_isatomarray(*value) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

t_kiv_err dictionary_getdictionary(t_dictionary *d, t_symbol *key, t_object **value)
{
    if (!d || !value)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    t_dictionary_entry *e = find(d, key);
    if (!e || e->value.type != A_OBJ)
        return KIV_ERR_GENERIC;
    *value = e->value.value.w_obj;
    return data_isdictionary(*value) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

// The atoms stay the dictionary's own: the caller must not free them, and they last only until the
// entry changes. dictionary_copyatoms gives a copy for longer use.
t_kiv_err dictionary_getatoms(t_dictionary *d, t_symbol *key, long *ac, t_atom **av)
{
    return dictionary_getatoms_ext(d, key, 1, ac, av);
}

t_kiv_err dictionary_getatoms_ext(t_dictionary *d, t_symbol *key, long convert, long *ac, t_atom **av)
{
    if (!d || !key || !ac || !av)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    t_dictionary_entry *e = find(d, key);
    if (!e)
        return KIV_ERR_GENERIC;
    entry_atoms(e, convert, ac, av);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_copyatoms(t_dictionary *d, t_symbol *key, long *ac, t_atom **av)
{
    if (!d || !key || !ac || !av)
        return KIV_ERR_GENERIC;
    // Held over both the lookup and the copy, so the atoms cannot change or vanish in between. The
    // lock taken inside dictionary_getatoms_ext nests in this one.
    Lock lock(d);
    long n = 0;
    t_atom *src = nullptr;
    if (dictionary_getatoms_ext(d, key, 1, &n, &src) != 0)
        return KIV_ERR_GENERIC;
    return copyatoms(n, src, ac, av);
}

t_kiv_err dictionary_getstring(t_dictionary *d, t_symbol *key, const char **value)
{
    if (!d || !value)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    t_dictionary_entry *e = find(d, key);
    if (!e)
        return KIV_ERR_GENERIC;
    // Nothing is converted here. For a string object the pointer leads into its text and lasts
    // only as long as the stored string, while the name of a symbol outlasts the entry.
    const t_atom &a = e->value;
    switch (a.type) {
    case A_SYM:
        *value = a.value.w_sym ? a.value.w_sym->name : "";
        break;
    case A_OBJ:
        if (data_isstring(a.value.w_obj)) {
            const char *s = string_getptr(reinterpret_cast<t_string *>(a.value.w_obj));
            *value = s ? s : "";
        } else {
            *value = "";
        }
        break;
    case A_SEMI:
        *value = ";";
        break;
    case A_COMMA:
        *value = ",";
        break;
    // An argument number from 0 to 9 picks its own text, so 3 gives "$3". A number outside that
    // range gives "$0".
    case A_DOLLAR:
        *value = s_dollar_texts[a.value.w_long >= 0 && a.value.w_long <= 9 ? a.value.w_long : 0];
        break;
    // The text is built in a local buffer and then interned, because the pointer returned has to
    // outlive the buffer. A symbol named 1foo gives "$1foo".
    case A_DOLLSYM: {
        char buf[2048];
        std::snprintf(buf, sizeof(buf), "$%s",
                      a.value.w_sym && a.value.w_sym->name ? a.value.w_sym->name : "");
        t_symbol *s = gensym(buf);
        *value = s ? s->name : "";
        break;
    }
    // Numbers and the remaining types count as found but have no text here: an entry holding the
    // long 5 gives "" and no error.
    default:
        *value = "";
        break;
    }
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_getattribute(t_dictionary *d, t_symbol *key, t_symbol *attrname, t_object *obj)
{
    if (!obj)
        return KIV_ERR_GENERIC;
    long ac = 0;
    t_atom *av = nullptr;
    // The object's dictionary comes first, and the prototype of its class serves only when that is
    // null or lacks the key. In both cases the atoms are set while they still lie in the
    // dictionary, without a copy.
    if (d && dictionary_getatoms(d, key, &ac, &av) == 0)
        return object_attr_setvalueof(obj, attrname, ac, av);
    t_dictionary *proto = dictionary_prototypefromclass(object_class(obj));
    if (!proto || dictionary_getatoms(proto, key, &ac, &av) != 0)
        return KIV_ERR_GENERIC;
    return object_attr_setvalueof(obj, attrname, ac, av);
}

// The error is returned even though the default was filled in, so a caller can tell a stored value
// from a default. The other getters with a default do the same.
t_kiv_err dictionary_getdeflong(t_dictionary *d, t_symbol *key, t_atom_long *value, t_atom_long def)
{
    t_kiv_err err = dictionary_getlong(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

t_kiv_err dictionary_getdeffloat(t_dictionary *d, t_symbol *key, double *value, double def)
{
    t_kiv_err err = dictionary_getfloat(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

t_kiv_err dictionary_getdefsym(t_dictionary *d, t_symbol *key, t_symbol **value, t_symbol *def)
{
    t_kiv_err err = dictionary_getsym(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

t_kiv_err dictionary_getdefatom(t_dictionary *d, t_symbol *key, t_atom *value, t_atom *def)
{
    t_kiv_err err = dictionary_getatom(d, key, value);
    if (err && value && def)
        *value = *def;
    return err;
}

t_kiv_err dictionary_getdefstring(t_dictionary *d, t_symbol *key, const char **value, char *def)
{
    t_kiv_err err = dictionary_getstring(d, key, value);
    if (err && value)
        *value = def;
    return err;
}

t_kiv_err dictionary_getdefatoms(t_dictionary *d, t_symbol *key, long *ac, t_atom **av, t_atom *def)
{
    t_kiv_err err = dictionary_getatoms(d, key, ac, av);
    // Only the atom pointer falls back to the default; the count is left alone. The caller
    // therefore has to set *ac to the number of default atoms before the call.
    if (err && av)
        *av = def;
    return err;
}

t_kiv_err dictionary_copydefatoms(t_dictionary *d, t_symbol *key, long *ac, t_atom **av, t_atom *def)
{
    return dictionary_getdefatoms(d, key, ac, av, def);
}

// Tells the present form of the value without converting it. For an owned string the answer is 1
// until a converting getter has read the key and 0 from then on, because the entry then holds a
// symbol.
long dictionary_entryisstring(t_dictionary *d, t_symbol *key)
{
    return entry_passes(d, key, [](const t_atom &v) { return atomisstring(&v); });
}

long dictionary_entryisatomarray(t_dictionary *d, t_symbol *key)
{
    return entry_passes(d, key,
                        [](const t_atom &v) { return v.type == A_OBJ && data_isatomarray(v.value.w_obj); });
}

long dictionary_entryisdictionary(t_dictionary *d, t_symbol *key)
{
    return entry_passes(d, key,
                        [](const t_atom &v) { return v.type == A_OBJ && data_isdictionary(v.value.w_obj); });
}

long dictionary_hasentry(t_dictionary *d, t_symbol *key)
{
    if (!d)
        return 0;
    Lock lock(d);
    return find(d, key) ? 1 : 0;
}

t_kiv_err dictionary_get_ex(t_dictionary *d, t_symbol *path, long *ac, t_atom **av, char *errtext)
{
    if (!d || !path || !path->name || !ac || !av)
        return KIV_ERR_GENERIC;
    // Names are cut to 160 characters to keep messages short, and the caller's buffer must hold
    // DICTIONARY_GET_EX_ERRSIZE bytes. A null errtext means that no message is wanted.
    auto report = [errtext](const char *fmt, long index, const char *name) {
        if (errtext)
            std::snprintf(errtext, DICTIONARY_GET_EX_ERRSIZE, fmt, index, name);
    };
    // The path is cut up in a local copy, since a symbol's name must not be changed. Beyond 2048
    // characters the rest of a path is dropped.
    char buf[2049];
    std::snprintf(buf, sizeof(buf), "%s", path->name);
    t_dictionary *current = d;
    char *component = buf;
    // Each part before a "::" must lead to a dictionary. In "a[2]::b::c[0]" the first round takes
    // element 2 of a, the second takes b, and "c[0]" is left for the code after the loop.
    for (char *sep = std::strstr(component, "::"); sep; sep = std::strstr(component, "::")) {
        *sep = 0;
        char *open = std::strrchr(component, '[');
        char *close = std::strrchr(component, ']');
        size_t len = std::strlen(component);
        long index = -1;
        // The index counts only if the bracket closes the part: in "a[2]" the ] is at position 3
        // of length 4, so 2 is read. A part without a valid index, or with a negative one as in
        // "a[-1]", is looked up whole as a key.
        if (open && close && close > open && close == component + len - 1)
            index = std::atol(open + 1);
        if (index >= 0) {
            *open = 0;
            long n = 0;
            t_atom *atoms = nullptr;
            // A missing key is treated like an empty array, so it is reported as an index out of
            // range.
            if (dictionary_getatoms(current, gensym(component), &n, &atoms) != 0)
                n = 0;
            if (index >= n) {
                report("index %ld out of range for dictionary named %.160s", index, component);
                return KIV_ERR_GENERIC;
            }
            t_object *o = atoms[index].type == A_OBJ ? atoms[index].value.w_obj : nullptr;
            if (!data_isdictionary(o)) {
                report("index %ld for dictionary named %.160s is not itself a dictionary", index, component);
                return KIV_ERR_GENERIC;
            }
            current = reinterpret_cast<t_dictionary *>(o);
        } else {
            t_object *o = nullptr;
            if (dictionary_getdictionary(current, gensym(component), &o) != 0) {
                if (errtext)
                    std::snprintf(errtext, DICTIONARY_GET_EX_ERRSIZE,
                                  "no dictionary named %.160s, cannot get value", component);
                return KIV_ERR_GENERIC;
            }
            current = reinterpret_cast<t_dictionary *>(o);
        }
        component = sep + 2;
    }

    long index = -1;
    bool indexed = false;
    size_t len = std::strlen(component);
    if (len && component[len - 1] == ']') {
        char *open = std::strchr(component, '[');
        if (open) {
            // atol reads up to the closing bracket and gives 0 when there is no number, so "c[x]"
            // means the first element.
            index = std::atol(open + 1);
            *open = 0;
            indexed = true;
        }
    }
    long n = 0;
    t_atom *atoms = nullptr;
    // To notice a missing last key, callers have to preset the outputs. An index out of range, in
    // contrast, sets the count to 0 and the pointer to null, also without an error.
    if (dictionary_getatoms(current, gensym(component), &n, &atoms) != 0)
        return KIV_ERR_NONE; // an absent key leaves the outputs alone
    if (!indexed) {
        *ac = n;
        *av = atoms;
    } else if (index >= 0 && index < n) {
        *ac = 1;
        *av = atoms + index;
    } else {
        *ac = 0;
        *av = nullptr;
    }
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- keys and walks

t_atom_long dictionary_getentrycount(t_dictionary *d)
{
    if (!d)
        return 0;
    Lock lock(d);
    return linklist_getsize(d->order);
}

// The keys come in the order of the hash table, which need not be that of storing;
// dictionary_getkeys_ordered gives the latter. The array is the caller's and goes back through
// dictionary_freekeys.
t_kiv_err dictionary_getkeys(t_dictionary *d, long *count, t_symbol ***keys)
{
    if (!d || !count || !keys)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    t_atom_long n = 0;
    t_symbol **k = nullptr;
    t_kiv_err err = hashtab_getkeys(d->entries, &n, &k);
    *count = long(n);
    *keys = n ? k : nullptr;
    return err;
}

t_kiv_err dictionary_getkeys_ordered(t_dictionary *d, long *count, t_symbol ***keys)
{
    if (!d || !count || !keys)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    long n = long(linklist_getsize(d->order));
    *count = 0;
    *keys = nullptr;
    // An empty dictionary is a success with a count of 0 and a null array, so callers must look at
    // the count before using the keys.
    if (!n)
        return KIV_ERR_NONE;
    auto **k = static_cast<t_symbol **>(sysmem_newptr(long(n * long(sizeof(t_symbol *)))));
    if (!k)
        return KIV_ERR_GENERIC;
    KeysWalk w = {k, 0, n};
    linklist_funall(d->order, data_fn<t_linklist_fn>(keys_cb), &w);
    *count = w.count;
    *keys = k;
    return KIV_ERR_NONE;
}

void dictionary_freekeys(t_dictionary *d, long count, t_symbol **keys)
{
    (void)d;
    (void)count;
    if (keys)
        sysmem_freeptr(keys);
}

t_symbol *dictionary_getorderedkey(t_dictionary *d, long index)
{
    if (!d || index < 0)
        return nullptr;
    Lock lock(d);
    auto *e = static_cast<t_dictionary_entry *>(linklist_getindex(d->order, index));
    return e ? e->key : nullptr;
}

// fn gets an entry and arg, in the way copy_cb and dump_cb do. It runs with the dictionary locked,
// so it may read the same dictionary on this thread, but other threads have to wait until the walk
// is over.
void dictionary_funall(t_dictionary *d, method fn, void *arg)
{
    if (!d || !fn)
        return;
    Lock lock(d);
    linklist_funall(d->order, data_fn<t_linklist_fn>(fn), arg);
}

t_symbol *dictionary_entry_getkey(t_dictionary_entry *entry)
{
    return entry ? entry->key : nullptr;
}

// Gives the value as it is stored, so a string stays an object, while dictionary_entry_getvalues
// converts it. Neither of them locks; they are meant for use while the entry is protected, as
// inside dictionary_funall.
void dictionary_entry_getvalue(t_dictionary_entry *entry, t_atom *value)
{
    if (entry && value)
        *value = entry->value;
}

void dictionary_entry_getvalues(t_dictionary_entry *entry, long *ac, t_atom **av)
{
    if (entry && ac && av)
        entry_atoms(entry, 1, ac, av);
}

// ---------------------------------------------------------------- removing

t_kiv_err dictionary_deleteentry(t_dictionary *d, t_symbol *key)
{
    if (!d)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    t_dictionary_entry *e = find(d, key);
    if (!e)
        return KIV_ERR_GENERIC;
    // The entry was looked up beforehand because the table is what leads to it. It leaves the
    // table first, and removing it from the order list, its owner, then frees it together with its
    // value.
    hashtab_chuckkey(d->entries, key);
    linklist_deleteobject(d->order, e);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_chuckentry(t_dictionary *d, t_symbol *key)
{
    if (!d)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    t_dictionary_entry *e = find(d, key);
    if (!e)
        return KIV_ERR_GENERIC;
    // Overwriting the value with a number keeps the object in it alive when the entry is freed.
    // From then on it is the caller's, who must have fetched its pointer before this call.
    atom_setlong(&e->value, 0);
    hashtab_chuckkey(d->entries, key);
    linklist_deleteobject(d->order, e);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_clear(t_dictionary *d)
{
    if (!d)
        return KIV_ERR_GENERIC;
    Lock lock(d);
    // The new containers are made before the old ones are touched, so running out of memory leaves
    // the dictionary as it was. The table returns to the default number of slots.
    t_hashtab *entries = hashtab_new(0);
    t_linklist *order = d->locking ? linklist_new() : linklist_new_readonly(1);
    if (!entries || !order) {
        if (entries)
            object_free(entries);
        if (order)
            object_free(order);
        return KIV_ERR_OUT_OF_MEM;
    }
    hashtab_chuck(d->entries);
    object_free(d->order);
    d->entries = entries;
    d->order = order;
    apply_locking(d);
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- copying

t_dictionary *dictionary_clone(t_dictionary *d)
{
    if (!d)
        return nullptr;
    // The copy locks even if d does not. It is unknown to other threads until it is returned, so
    // locking d first and the copy second cannot block anyone.
    t_dictionary *copy = dictionary_new();
    if (!copy)
        return nullptr;
    Lock lock(d);
    if (dictionary_clone_to_existing(d, copy) != 0) {
        object_free(copy);
        return nullptr;
    }
    return copy;
}

t_kiv_err dictionary_clone_to_existing(t_dictionary *src, t_dictionary *dst)
{
    // A dictionary cannot be cloned into itself, since clearing the target would empty the source
    // before it is read.
    if (!src || !dst || src == dst)
        return KIV_ERR_GENERIC;
    Lock lock(dst);
    t_kiv_err err = dictionary_clear(dst);
    if (err)
        return err;
    // The target takes over the slot count of the source so that its keys spread over as many
    // slots. The table was emptied just above, so it can be swapped without moving entries. If the
    // new one cannot be made, the default table stays.
    if (src->entries && dst->entries && src->entries->slotcount != dst->entries->slotcount) {
        t_hashtab *sized = hashtab_new(src->entries->slotcount);
        if (sized) {
            hashtab_chuck(dst->entries);
            dst->entries = sized;
            apply_locking(dst);
        }
    }
    copy_all(src, dst, "dictionary_clone_cb", false);
    return KIV_ERR_NONE;
}

// Adds to what dst has instead of clearing it. With a 1, b 2 in dst and b 3, c 4 in src, the
// result is a 1, b 3, c 4, where b keeps its place; dictionary_copyunique would leave b at 2.
t_kiv_err dictionary_copy_to_existing(t_dictionary *src, t_dictionary *dst)
{
    if (!src || !dst || src == dst)
        return KIV_ERR_GENERIC;
    Lock lock(dst);
    copy_all(src, dst, "dictionary_clone_cb", false);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_merge_to_existing(t_dictionary *src, t_dictionary *dst)
{
    return dictionary_copy_to_existing(src, dst);
}

// The target comes first here, unlike in the other copying functions. A null or identical
// dictionary counts as nothing to copy, not as an error.
t_kiv_err dictionary_copyunique(t_dictionary *dst, t_dictionary *src)
{
    if (!src || !dst || src == dst)
        return KIV_ERR_NONE;
    Lock lock(dst);
    copy_all(src, dst, "dictionary_copyunique_cb", true);
    return KIV_ERR_NONE;
}

t_kiv_err dictionary_copyentries(t_dictionary *src, t_dictionary *dst, t_symbol **keys)
{
    if (!src || !dst || !keys || src == dst)
        return KIV_ERR_NONE;
    Lock dlock(dst);
    Lock slock(src);
    // The array of keys must end with a null pointer. Keys that src lacks are skipped, and those
    // that dst has already get the new value.
    for (t_symbol **k = keys; *k; k++) {
        t_dictionary_entry *e = find(src, *k);
        if (e)
            clone_into(dst, e, "dictionary_clone_cb");
    }
    return KIV_ERR_NONE;
}

// ---------------------------------------------------------------- text

t_kiv_err dictionary_serializeblob(t_dictionary *d, t_handle *handle)
{
    if (!d || !handle)
        return KIV_ERR_GENERIC;
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer)
        return KIV_ERR_OUT_OF_MEM;
    t_kiv_err err = jsonwriter_writedictionary(writer, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(writer, &h);
    // Detaching the output keeps the text alive when the writer is freed, so the handle passes to
    // the caller. It is handed over even when writing failed.
    jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    *handle = h;
    return err;
}

t_kiv_err dictionary_deserializeblob(t_dictionary *d, long length, const char *text)
{
    (void)length;
    // The length is not used, so the text has to end with a zero byte.
    if (!d || !text)
        return KIV_ERR_GENERIC;
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return KIV_ERR_OUT_OF_MEM;
    t_atom result;
    set_nothing(&result);
    t_kiv_err err = jsonreader_parse(reader, text, &result);
    object_free(reader);
    // Text that holds something other than an object or array, such as a single number, leaves d
    // as it was and gives no error of its own.
    if (err || result.type != A_OBJ || !result.value.w_obj)
        return err;
    t_object *parsed = result.value.w_obj;
    if (data_isdictionary(parsed)) {
        auto *p = reinterpret_cast<t_dictionary *>(parsed);
        // The contents are exchanged rather than copied: d takes over the containers just read,
        // and its old ones go into the parsed dictionary. They are freed with it below, after this
        // lock has ended.
        Lock lock(d);
        t_hashtab *entries = d->entries;
        t_linklist *order = d->order;
        d->entries = p->entries;
        d->order = p->order;
        p->entries = entries;
        p->order = order;
        // The containers read come unlocked; they take d's mode.
        apply_locking(d);
    }
    object_free(parsed);
    return err;
}

t_kiv_err dictionary_dump(t_dictionary *d, long recurse, long toconsole)
{
    if (!d)
        return KIV_ERR_GENERIC;
    dump_dictionary(d, recurse, toconsole);
    return KIV_ERR_NONE;
}

long dictionary_replaceargs(t_dictionary *d, t_symbol *key, long argc, t_atom *argv, char prefix, long flag,
                            long *outc, t_atom **outv)
{
    if (!d || !key || !outc || !outv)
        return 0;
    Lock lock(d);
    // Read without conversion, so that strings are still string objects when the arguments are put
    // in. The pointer leads to the stored atoms themselves, which the loop below changes in place
    // under the lock.
    long n = 0;
    t_atom *stored = nullptr;
    if (dictionary_getatoms_ext(d, key, 0, &n, &stored) != 0)
        return 0;
    long cn = 0;
    t_atom *copy = nullptr;
    if (copyatoms(n, stored, &cn, &copy) != 0)
        return 0;
    // A replacement counts as a change unless the old value was a symbol with the same text as the
    // new one. An old symbol foo that becomes foo again does not count, while an old number does.
    bool changed = false;
    for (long i = 0; i < n && i < cn; i++) {
        if (!atom_replacearg(&stored[i], argc, argv, prefix, char(flag), 1))
            continue;
        if (copy[i].type == A_OBJ && copy[i].value.w_obj) {
            // The string that was stored now lives only in the copy.
            if (atomisstring(&copy[i]))
                string_toatom(&copy[i]);
        }
        const char *now = atomisstring(&stored[i])
                              ? string_getptr(reinterpret_cast<t_string *>(stored[i].value.w_obj))
                              : atom_string(&stored[i]);
        if (!(copy[i].type == A_SYM && copy[i].value.w_sym && now &&
              std::strcmp(now, copy[i].value.w_sym->name) == 0))
            changed = true;
    }
    // The entry needs no restoring then, so the copy is dropped and the caller gets nothing to
    // free.
    if (!changed) {
        if (copy)
            sysmem_freeptr(copy);
        *outc = 0;
        *outv = nullptr;
        return 0;
    }
    // The caller receives the atoms as they were before the replacement, with strings given as
    // symbols. A string left in the copy at this point was not replaced and still belongs to the
    // entry, so it is only read here and not freed. The array itself is the caller's to free.
    for (long i = 0; i < cn; i++)
        if (atomisstring(&copy[i]))
            atom_setsym(&copy[i], atom_getsym(&copy[i]));
    *outc = cn;
    *outv = copy;
    return 1;
}

} // extern "C"
