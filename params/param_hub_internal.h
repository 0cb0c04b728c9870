// What the hub's files share: its record and its two gathered views.
#pragma once

#include "params/param_hub.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace params
{

// A table keyed by address, its entries side by side in one block: the
// hub's name indexes and attachments are rebuilt and asked for every
// parameter at each gather, and a node per entry made that a cold line per
// parameter (and an allocation and a free) once thousands were registered.
template <class K, class V> class t_ptrmap
{
    struct t_slot {
        K *key = nullptr;
        V value{};
    };
    std::vector<t_slot> slots;
    size_t used = 0;

    size_t home(const K *k) const
    {
        auto h = uint64_t(reinterpret_cast<uintptr_t>(k));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return size_t(h) & (slots.size() - 1);
    }
    size_t slot_of(const K *k) const
    {
        if (slots.empty() || !k)
            return size_t(-1);
        for (size_t i = home(k);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i].key == k)
                return i;
            if (!slots[i].key)
                return size_t(-1);
        }
    }
    void grow()
    {
        std::vector<t_slot> old(slots.empty() ? 16 : slots.size() * 2);
        old.swap(slots);
        used = 0;
        for (const t_slot &s : old)
            if (s.key)
                set(s.key, s.value);
    }

  public:
    V *find(const K *k)
    {
        const size_t i = slot_of(k);
        return i == size_t(-1) ? nullptr : &slots[i].value;
    }
    bool contains(const K *k) const { return slot_of(k) != size_t(-1); }
    // True when the key is new.
    bool set(K *k, V v)
    {
        if (!k)
            return false;
        if ((used + 1) * 4 > slots.size() * 3)
            grow();
        size_t i = home(k);
        for (; slots[i].key; i = (i + 1) & (slots.size() - 1))
            if (slots[i].key == k) {
                slots[i].value = v;
                return false;
            }
        slots[i].key = k;
        slots[i].value = v;
        ++used;
        return true;
    }
    bool erase(const K *k)
    {
        size_t i = slot_of(k);
        if (i == size_t(-1))
            return false;
        const size_t mask = slots.size() - 1;
        slots[i] = t_slot{};
        --used;
        // The entries after it that would no longer be found move back.
        for (size_t j = (i + 1) & mask; slots[j].key; j = (j + 1) & mask) {
            const size_t h = home(slots[j].key);
            const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (stays)
                continue;
            slots[i] = slots[j];
            slots[j] = t_slot{};
            i = j;
        }
        return true;
    }
    // Keeps the block for the next filling.
    void clear()
    {
        if (used)
            std::fill(slots.begin(), slots.end(), t_slot{});
        used = 0;
    }
    void reserve(size_t n)
    {
        while (n * 4 > slots.size() * 3)
            grow();
    }
    size_t size() const { return used; }
    template <class F> void each(F f) const
    {
        for (const t_slot &s : slots)
            if (s.key)
                f(s.key, s.value);
    }
};

// One gathered view of the parameters.
struct t_hub_data {
    // A deque: a parameter added at its loadbang goes before the others of
    // its order, mostly at the front, which a vector paid for by moving the
    // whole list.
    std::deque<t_param_object *> list;
    // The list's parameters by long name, and each one's name there: adding
    // a parameter looks for one of the same name, which a scan of the list
    // made quadratic in the parameters a patcher registers at its loadbang.
    // Made from the list when first needed after a gather (named false till
    // then), as a gather would have made it: most gathers are never followed
    // by a change of their list.
    t_ptrmap<t_symbol, t_param_object *> byname;
    t_ptrmap<t_param_object, t_symbol *> nameof;
    bool named = true;
    // False once a parameter took the place of another with a different
    // order: the list may then be out of order, and an insertion point is
    // looked for from the front.
    bool inorder = true;
    std::vector<t_param_object *> indexed;
    t_atom_long count = -1; // indexed parameters; -1 while not gathered
    // The host's remote objects in the order they get their indexes.
    std::vector<t_object *> remotes;
    t_atom_long remotecount = -1;
    bool attached = false;
};

// What a gather sorts on, for one parameter: its order, the first sixteen
// bytes of its long name, in an order that agrees with strcmp's, and the
// name they came from.
struct t_hub_namehead {
    t_param_object *p;
    t_symbol *name;
    const char *text;
    uint64_t head, tail;
    t_atom_long order;
    // Whether it is indexed, and whether it is a placeholder to be freed.
    char indexed, bogus;
};

struct t_hub_state {
    t_hub_data a, b;
    t_hub_data *current = nullptr;
    // The keys of the last gather's values, in the order the table handed
    // them: the next gather finds most of them where they were and reads no
    // name text for those.
    std::vector<t_hub_namehead> heads;
    // That gather's sorted order: for each place of its list, the place of
    // the value it lists; and whether two of them compared equal.
    std::vector<uint32_t> sorted;
    bool sorted_tied = false;
    // The records' write count when the keys were read: while it stands,
    // the keys are the records' own. And what that gather found in sorted
    // order: whether each is indexed, and whether any is a placeholder.
    uint64_t heads_writes = ~uint64_t(0);
    std::vector<char> sorted_indexed;
    bool sorted_bogus = false;
    // What the last swap wrote: the list it indexed, its count, the indexed
    // parameters, and the write count then. A swap of the same list while
    // the count stands finds every index as it would write it.
    std::deque<t_param_object *> swapped_list;
    std::vector<t_param_object *> swapped_indexed;
    t_atom_long swapped_count = -1;
    uint64_t swap_writes = ~uint64_t(0);
    // The texts handed out by the enumeration queries, replaced on each call.
    std::vector<const char *> enumnames, enumicons;
    float samplerate = 0;
    double mspersample = 0;
    // The "parameters" dictionary of the loaded document, entries leaving it
    // as boxes claim them.
    t_dictionary *cached = nullptr;
    std::unordered_set<t_symbol *> claimed;
    // The restore bracket: values collected while it is open, and the same
    // table while endrestore applies it. open/applying tell the states apart.
    std::vector<std::pair<t_symbol *, t_atomarray *>> restore, inrestore;
    bool open = false, applying = false, restored_once = false;
    // The parameters and remotes the hub is attached to, and whether every
    // parameter of the current view's list is among them (false from any
    // detach until the next attach of a view).
    t_ptrmap<t_param_object, char> attached;
    bool list_attached = false;
    std::unordered_set<t_object *> attached_remotes;
    // The parameters endrestore has reached while it applies.
    std::unordered_set<t_param_object *> reached;
    // Parameters waiting for their tick: the pending array takes new ones,
    // the other is being ticked. Guarded by touchedlock, which the host's
    // thread takes as well.
    struct t_touched {
        std::vector<std::pair<t_param_object *, char>> entries;
        std::unordered_set<t_param_object *> in;
    } touched[2];
    int pending = 0;
    std::recursive_mutex touchedlock;
    // The block the last getblob handed out, and the bytes setblob kept
    // during an open restore.
    char *blobcopy = nullptr;
    std::string restoreblob;
    bool have_restoreblob = false;
    bool in_setblob = false;
};

struct t_param_hub {
    t_object ob;
    t_object *owner;
    t_object *window;
    t_hub_state *st;
    t_object *pluginterface;
    t_object *device;
    t_param_object *selected;
    char owner_freed;
    char created_outside_load;
    char visible_changed;
    t_qelem *valuechanged;
    t_qelem *blobchanged;
    // Frees the hubs of subpatchers that are no hub holders, once, after a
    // creation outside a load.
    t_qelem *highlander;
    uint32_t devicestate;
};

// The record the hub hands with param_modify.
struct t_param_modify {
    t_param_object *param;
    t_symbol *attr;
    void *data;
};

// The values of a table, in its own order; none for a null table. Room is
// made for `expect` values, or for as many as the table counts when 0.
std::vector<t_object *> hashtab_values(t_hashtab *t, size_t expect = 0);
// Indexed: a working Float, Int or Enum parameter with visibility 0.
bool indexable(const t_param_object *p);
// Gathers and swaps when the hub has no gathered view.
void ensure_gathered(t_param_hub *x);
// Registers the query, focus and device-state messages.
void hub_queries_init(t_kivclass *c);
// Registers the saving and restoring messages; frees what they keep.
void hub_save_init(t_kivclass *c);
void hub_save_free(t_param_hub *x);
// Gathers and swaps.
void hub_gather_and_swap(t_param_hub *x);
// Collects values under the name in the open restore.
void hub_restore_store(t_param_hub *x, t_symbol *name, long ac, t_atom *av);
// Registers the automation messages; drops a parameter from the touched
// arrays (before it goes).
void hub_automation_init(t_kivclass *c);
// The blob: its dictionary of stored values, applying one, the messages.
t_dictionary *hub_getblob_dictionary(t_param_hub *x);
long hub_setblob_dictionary(t_param_hub *x, t_dictionary *d);
void hub_blob_init(t_kivclass *c);
void hub_blob_free(t_param_hub *x);
// File references: the dictionary of the values dictionary, and the
// messages; whether the host is decoding the parameter's file.
t_dictionary *hub_getfileref_dictionary(t_param_hub *x);
long hub_setfileref_dictionary(t_param_hub *x, t_dictionary *d);
void hub_fileref_init(t_kivclass *c);
bool fileref_in_decode(t_param_object *p);
// Dictionaries as JSON text the caller frees (-1 unless *out is null), and
// JSON text as a dictionary the caller frees (null when it is none).
long hub_dictionary_tojson(t_dictionary *d, char **out);
t_dictionary *hub_json_todictionary(const char *text);
// The remotes: gathered into a view, indexed when it becomes current,
// forgotten when they go; the messages.
void hub_gather_remotes(t_param_hub *x, t_hub_data &v);
void hub_index_remotes(t_param_hub *x, t_hub_data &v);
bool hub_forget_remote(t_param_hub *x, t_object *remote);
void hub_remotes_init(t_kivclass *c);
// Tells the device, once per main-thread pass, that a value in its blob
// changed.
void hub_blob_changed(t_param_hub *x, t_param_object *p);
// Whether the parameter's value travels in the blob.
bool stored_in_blob(const t_param_object *p);
void hub_untouch(t_param_hub *x, t_param_object *p);

} // namespace params
