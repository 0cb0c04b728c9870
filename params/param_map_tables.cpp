// The mapping table of a top-level patcher: which source drives which
// parameter, with range, curve and modes; stored and removed directly or
// as undoable steps of the patcher's editing controller, kept up to date
// when a parameter is freed, renamed or given a new range, and the
// learning mode the patcher views show.
#include "params/param_map.h"

#include "kernel/seams/seam_table.h"
#include "model/editing/snapshot_edits.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/patcher_seams.h"
#include "objects/objects_seams.h"
#include "params/param_api.h"
#include "params/param_object.h"

#include "kiv_dictionary.h"
#include "kiv_linklist.h"
#include "kiv_registry.h"
#include "kiv_undo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace
{

// gensym gives equal texts the same pointer, which is why symbols are compared with == and used as
// map keys by address throughout the table.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// The cast drops the function's real type, so nothing checks that a handler's parameters match
// what its caller passes; keep both sides in step by hand.
template <class F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The gap between 1 and the next larger double, used as an absolute tolerance when ranges and
// exponents are compared.
constexpr double k_epsilon = 2.220446049250313e-16;

// The mappings of one source type: records in the order they were stored,
// by parameter, and the parameters each source drives.
struct TypeEntry {
    t_symbol *type = nullptr;
    // Holds each stored record once and so stands for ownership: map_free and a reload free the
    // records through this vector, while the two indexes below merely point at them.
    std::vector<t_parameter_mapinfo *> order;
    // One record per parameter within a type; store_imp removes the earlier one before it inserts,
    // so a lookup by parameter has a single answer.
    std::unordered_map<t_symbol *, t_parameter_mapinfo *> byparam;
    // One source may drive several parameters, hence a vector. remove_imp erases a source whose
    // vector becomes empty, and an empty bysource in turn is its signal to drop the whole type.
    std::unordered_map<t_symbol *, std::vector<t_parameter_mapinfo *>> bysource;
};

} // namespace

// The memory comes from object_alloc and no C++ constructor runs on it, so members that need
// construction are held by pointer, made in map_new and deleted in map_free. The object header
// must stay first: the table is cast to and from t_object.
struct _parameter_map {
    t_object ob;
    t_object *patcher;
    // A list: the lookup cache points into an entry, which must not move
    // when another type comes or goes.
    std::list<TypeEntry> *types;
    // Guards the type list, the indexes and the contents of the stored records. It is not
    // recursive: a thread that holds it must not lock it again, which is why store_imp and
    // remove_imp take a `lock` argument.
    std::shared_mutex *lock;
    // Set after changes to the table; map_qfn then refreshes windows and views outside the code
    // that made the change.
    t_qelem *qelem;
    // Nonzero while learning is on; mappingsource then names the source type being learned and is
    // null otherwise.
    char mapping;
    t_symbol *mappingsource;
    // The parameter last given the learning focus, asked when no view
    // answers (a patcher without a window).
    t_symbol *focus;
    // Made and freed with the table and handed out as it is by parameter_map_outgoing; the table's
    // read-write lock is not taken for it here.
    t_hashtab *outgoing;
    // One-entry lookup cache: the last source looked up or stored. Readers
    // under the shared lock (MIDI on the scheduler's thread, keys on the
    // main thread) take cachelock to read or change its three fields as one.
    std::mutex *cachelock;
    t_symbol *cachetype;
    t_symbol *cachename;
    // Points at a vector inside bysource. An unordered_map keeps its elements in place when it
    // grows, so the pointer stays good until that source's element, or its type entry, is erased.
    // Null means nothing is cached.
    const std::vector<t_parameter_mapinfo *> *cachedict;
};

namespace
{

t_kivclass *s_map_class = nullptr;

// The list of all tables, in registration order.
std::shared_mutex s_all_lock;
// Exists only while at least one table does: map_new makes it on demand and the last map_free
// deletes it. Read or change it under s_all_lock.
std::vector<t_parameter_map *> *s_all_maps = nullptr;

// A linear search, as there is one entry per source type. With `make` it changes the list, so the
// caller must then hold the write lock; without it the shared lock is enough.
TypeEntry *type_entry(t_parameter_map *x, t_symbol *type, bool make)
{
    for (TypeEntry &t : *x->types)
        if (t.type == type)
            return &t;
    if (!make)
        return nullptr;
    x->types->push_back(TypeEntry{});
    x->types->back().type = type;
    return &x->types->back();
}

// Does not take cachelock itself. Its callers either hold the write lock, which keeps readers out,
// or are still building the table.
void clear_cache(t_parameter_map *x)
{
    x->cachetype = x->cachename = nullptr;
    x->cachedict = nullptr;
}

// A flat copy: the symbols are shared, not duplicated. The caller owns the result and releases it
// with parameter_mapinfo_free; a null input gives a zeroed record.
t_parameter_mapinfo *copy_of(const t_parameter_mapinfo *r)
{
    auto *c = static_cast<t_parameter_mapinfo *>(sysmem_newptrclear(long(sizeof(t_parameter_mapinfo))));
    if (c && r)
        *c = *r;
    return c;
}

// A full-strength linear mapping: range 0 to 1, exponent 1, active. Steps, flags and the relative,
// trigger and pickup modes stay 0 from the cleared allocation.
t_parameter_mapinfo *defaults()
{
    auto *r = static_cast<t_parameter_mapinfo *>(sysmem_newptrclear(long(sizeof(t_parameter_mapinfo))));
    if (!r)
        return nullptr;
    r->min = 0;
    r->max = 1;
    r->exponent = 1;
    r->active = 1;
    return r;
}

t_object *param_of(t_parameter_map *x, t_symbol *name)
{
    return name ? object_parameter_get_param_object(x->patcher, name) : nullptr;
}

// Attaches the table to the parameter object or detaches it, so that map_notify hears of its
// freeing, renaming and range changes. The object is looked up by name now, so a name without a
// parameter is passed over silently.
void listen_to(t_parameter_map *x, t_symbol *name, bool on)
{
    t_object *p = param_of(x, name);
    if (!p)
        return;
    if (on)
        object_attach_byptr_register(&x->ob, p, sym("nobox"));
    else
        object_detach_byptr(&x->ob, p);
}

// Removes the mapping of record's type and parameter. Under the write lock
// when `lock`.
long remove_imp(t_parameter_map *x, const t_parameter_mapinfo *record, bool lock)
{
    // Deferred, so that callers already holding the write lock can pass false; locking it a second
    // time on the same thread would be undefined.
    std::unique_lock<std::shared_mutex> guard(*x->lock, std::defer_lock);
    if (lock)
        guard.lock();
    TypeEntry *t = type_entry(x, record->srctype, false);
    if (!t)
        return -1;
    // Only srctype and dstname select the mapping, so a key record with just these two filled in
    // is enough, as remove_all_of uses.
    auto found = t->byparam.find(record->dstname);
    if (found == t->byparam.end())
        return -1;
    t_parameter_mapinfo *stored = found->second;
    // Kept apart from the record because both names are still needed after the indexes have let go
    // of it, and the caller's srcname may be null or differ from the stored one.
    t_symbol *source = stored->srcname, *param = stored->dstname;
    t->byparam.erase(found);
    t->order.erase(std::remove(t->order.begin(), t->order.end(), stored), t->order.end());
    long result = 0;
    // byparam and bysource must agree. When the record is missing from its source's vector the
    // disagreement is posted and -1 returned, but the record is still taken out of the other two
    // containers and freed.
    auto src = t->bysource.find(source);
    if (src == t->bysource.end() ||
        std::find(src->second.begin(), src->second.end(), stored) == src->second.end()) {
        cpost("parameter_map: error deleting REF %s -> %s (%s)\n", source->name, param->name,
              record->srctype->name);
        result = -1;
    } else {
        auto &v = src->second;
        v.erase(std::remove(v.begin(), v.end(), stored), v.end());
        if (v.empty())
            t->bysource.erase(src);
    }
    // The vector just changed may be the cached one, and may have been erased with its source. The
    // type is not compared: clearing the cache for a namesake of another type costs one extra
    // lookup, whereas a stale pointer would be read after its vector is gone.
    if (x->cachename == record->srcname || x->cachename == source)
        clear_cache(x);
    if (result == 0) {
        listen_to(x, param, false);
        // The entry is dropped when its last source goes, so `t` must not be used after this. The
        // list node is found by address because remove_if passes entries, not iterators.
        if (t->bysource.empty())
            x->types->remove_if([t](const TypeEntry &e) { return &e == t; });
    }
    sysmem_freeptr(stored);
    return result;
}

// Stores a copy of the record, replacing the parameter's mapping of that
// type. Under the write lock when `lock`.
long store_imp(t_parameter_map *x, const t_parameter_mapinfo *record, bool lock)
{
    if (!record || !parameter_map_global_verify_srctype(record->srctype) || !record->srcname ||
        !record->dstname)
        return -1;
    std::unique_lock<std::shared_mutex> guard(*x->lock, std::defer_lock);
    if (lock)
        guard.lock();
    // Replacing is a remove followed by an append, so a mapping stored again moves to the end of
    // the type's order.
    if (TypeEntry *t = type_entry(x, record->srctype, false); t && t->byparam.count(record->dstname))
        remove_imp(x, record, false);
    // Looked up afresh, since remove_imp deletes the type's entry when the replaced mapping was
    // its last one.
    TypeEntry *t = type_entry(x, record->srctype, true);
    // The table keeps its own copy; the record passed in still belongs to the caller, who frees it
    // whatever the result.
    t_parameter_mapinfo *mine = copy_of(record);
    if (!mine)
        return -1;
    mine->patcher = x->patcher;
    t->order.push_back(mine);
    t->byparam[mine->dstname] = mine;
    // Creates the vector if the source is new. The reference also goes into the cache below, so
    // the source just learned is found without a search.
    auto &v = t->bysource[mine->srcname];
    v.push_back(mine);
    qelem_set(x->qelem);
    x->cachetype = mine->srctype;
    x->cachename = mine->srcname;
    x->cachedict = &v;
    listen_to(x, mine->dstname, true);
    return 0;
}

// Calls f for the views of the patchers that jpatcher_traverse visits from the table's patcher. A
// plain function pointer cannot capture, so f travels through the data argument; the walk ends
// before this returns, so pointing at a local is enough.
void each_view(t_parameter_map *x, const std::function<void(t_object *view)> &f)
{
    struct Walk {
        const std::function<void(t_object *)> *f;
    } w{&f};
    jpatcher_traverse(
        x->patcher,
        [](t_object *p, void *data) -> long {
            auto *w = static_cast<Walk *>(data);
            for (t_object *v = jpatcher_get_firstview(p); v; v = patcherview_get_nextview(v))
                (*w->f)(v);
            return 0;
        },
        &w, nullptr);
}

void map_qfn(t_parameter_map *x)
{
    // MIDI mappings (a document's, a loaded file's) hear the inputs even
    // when no MIDI box and no learning has opened them.
    bool midi = false;
    {
        // The lock covers just this check and is released before ports, windows and views are
        // called: map_updatewindow, for one, locks the table itself.
        std::shared_lock<std::shared_mutex> guard(*x->lock);
        const TypeEntry *t = type_entry(x, sym("midi"), false);
        midi = t && !t->order.empty();
    }
    if (midi)
        objects_midi_openports(nullptr);
    object_notify(&x->ob, sym("updatewindow"), nullptr);
    each_view(x, [](t_object *v) { object_method(v, sym("repaintlearningfocusbox")); });
}

t_jpatchercontroller *controller(t_parameter_map *x)
{
    return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x->patcher));
}

// The tolerance is absolute. 0.1 + 0.2 and 0.3 differ by about 5.6e-17 and count as equal, while
// from 2 upward neighbouring doubles are at least 4.4e-16 apart, so there only identical values
// pass.
bool same(double a, double b)
{
    return std::fabs(a - b) <= k_epsilon;
}

// Removes every mapping of the long name, of every type.
void remove_all_of(t_parameter_map *x, t_symbol *name)
{
    std::unique_lock<std::shared_mutex> guard(*x->lock);
    // The types are gathered first because remove_imp may erase the entry the loop over the list
    // is standing on.
    std::vector<t_symbol *> types;
    for (TypeEntry &t : *x->types)
        if (t.byparam.count(name))
            types.push_back(t.type);
    for (t_symbol *type : types) {
        t_parameter_mapinfo key{};
        key.srctype = type;
        key.dstname = name;
        remove_imp(x, &key, false);
    }
    if (!types.empty())
        qelem_set(x->qelem);
}

t_symbol *longname_of(t_object *param)
{
    return object_attr_getsym(param, sym("parameter_longname"));
}

// Hears three kinds of news: a source event carried in data from whichever object sends it, and
// from param_object senders their freeing, attribute changes and renames. Other senders and
// messages are ignored. The write lock is taken inside the branches that need it, after the
// sender's attributes have been read.
t_kiv_err map_notify(t_parameter_map *x, t_symbol *, t_symbol *msg, t_object *sender, void *data)
{
    if (msg == sym("event") && data) {
        parameter_map_event(x, static_cast<t_parameter_map_sourceevent *>(data));
        return 0;
    }
    if (!sender || object_classname(sender) != sym("param_object"))
        return 0;
    // While the whole patcher is being freed its parameters go one by one. Their mappings are left
    // alone then, and only the attachment is undone.
    if (x->patcher && zgetfn(x->patcher, sym("getfreed")) && object_method(x->patcher, sym("getfreed"))) {
        object_detach_byptr(&x->ob, sender);
        return 0;
    }
    t_symbol *name = longname_of(sender);
    if (msg == sym("free")) {
        // A parameter going away with this value at 3 may already have been replaced under the
        // same long name. If the name now leads to another object, the mappings stay and the table
        // listens to that object instead; otherwise they are removed as for an ordinary free.
        if (object_attr_getlong(sender, sym("parameter_bogus")) == 3) {
            t_object *successor = param_of(x, name);
            if (successor && successor != sender) {
                object_detach_byptr(&x->ob, sender);
                object_attach_byptr_register(&x->ob, successor, sym("nobox"));
                return 0;
            }
        }
        object_detach_byptr(&x->ob, sender);
        if (name)
            remove_all_of(x, name);
        return 0;
    }
    if (msg == sym("attr_modified") && data) {
        t_symbol *attr =
            static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), sym("getname")));
        if (attr == sym("parameter_bogus")) {
            const long bogus = long(object_attr_getlong(sender, sym("parameter_bogus")));
            // Any value but 0 and 3 takes the parameter's mappings away at once. With 3 they stay,
            // and the free branch above decides about them.
            if (bogus != 0 && bogus != 3) {
                object_detach_byptr(&x->ob, sender);
                if (name)
                    remove_all_of(x, name);
            }
        } else if (attr == sym("parameter_range")) {
            const double lo = object_attr_getfloat(sender, sym("parameter_mmin"));
            const double hi = object_attr_getfloat(sender, sym("parameter_mmax"));
            bool changed = false;
            std::unique_lock<std::shared_mutex> guard(*x->lock);
            for (TypeEntry &t : *x->types) {
                auto found = t.byparam.find(name);
                if (found == t.byparam.end())
                    continue;
                t_parameter_mapinfo *r = found->second;
                // A mapping may run backwards, with max below min. It is compared by its lower and
                // upper ends, and written back in the same direction.
                const bool inverted = r->max < r->min;
                const double low = inverted ? r->max : r->min, high = inverted ? r->min : r->max;
                // A range that still fits is kept; one that sticks out is replaced whole, not
                // clipped. With a new parameter range of 0 to 127, a mapping of 20 to 100 stays,
                // 10 to 200 becomes 0 to 127, and the inverted 200 to 10 becomes 127 to 0.
                if (lo > low || high > hi) {
                    r->min = inverted ? hi : lo;
                    r->max = inverted ? lo : hi;
                    changed = true;
                }
            }
            if (changed)
                qelem_set(x->qelem);
        }
        return 0;
    }
    if (msg == sym("rename")) {
        // The message carries the old name; `name`, read from the sender above, is already the new
        // one.
        t_symbol *old = static_cast<t_symbol *>(data);
        if (!old || !*old->name || !name)
            return 0;
        std::unique_lock<std::shared_mutex> guard(*x->lock);
        // Copies by value, since remove_imp frees the stored records. Collecting them first also
        // keeps the loop off a list that removing and storing may change.
        std::vector<t_parameter_mapinfo> moved;
        for (TypeEntry &t : *x->types)
            if (auto found = t.byparam.find(old); found != t.byparam.end())
                moved.push_back(*found->second);
        for (t_parameter_mapinfo &r : moved) {
            // Removal must come before the name changes, because the copy still serves as the key
            // to the old entry. Storing it under the new name then replaces a mapping of the same
            // type already held there.
            remove_imp(x, &r, false);
            r.dstname = name;
            store_imp(x, &r, false);
        }
        if (!moved.empty())
            qelem_set(x->qelem);
    }
    return 0;
}

// Refills a window from scratch: cleared first, then given the rows type by type in stored order.
// An empty table leaves it cleared.
void map_updatewindow(t_parameter_map *x, t_object *window)
{
    if (!window)
        return;
    object_method(window, sym("clear"));
    // Held until the window has taken its rows, because they are the table's own records and a
    // writer could free them meanwhile. The window must not change the table from within
    // addsomerows, or it would wait for this very lock.
    std::shared_lock<std::shared_mutex> guard(*x->lock);
    std::vector<t_parameter_mapinfo *> all;
    for (TypeEntry &t : *x->types)
        all.insert(all.end(), t.order.begin(), t.order.end());
    if (all.empty())
        return;
    t_linklist *rows = linklist_new();
    // The list carries plain pointers to records that the table goes on using, so freeing the list
    // must not free them.
    linklist_flags(rows, CONTAINER_FLAG_DATA);
    for (t_parameter_mapinfo *r : all)
        linklist_append(rows, reinterpret_cast<t_object *>(r));
    object_method(window, sym("addsomerows"), rows);
    object_free(rows);
}

void map_free(t_parameter_map *x)
{
    {
        // The table leaves the global list before its members go, so a walk that starts later
        // cannot pick up a half-freed table.
        std::unique_lock<std::shared_mutex> guard(s_all_lock);
        if (s_all_maps) {
            s_all_maps->erase(std::remove(s_all_maps->begin(), s_all_maps->end(), x), s_all_maps->end());
            if (s_all_maps->empty()) {
                delete s_all_maps;
                s_all_maps = nullptr;
            }
        }
    }
    // Going through order reaches each record once; freeing through byparam or bysource as well
    // would free them twice.
    for (TypeEntry &t : *x->types)
        for (t_parameter_mapinfo *r : t.order)
            sysmem_freeptr(r);
    delete x->types;
    delete x->lock;
    delete x->cachelock;
    if (x->qelem)
        qelem_free(x->qelem);
    if (x->outgoing)
        object_free(x->outgoing);
}

// Can be called repeatedly: start-up calls it, and so does map_new, so a table can be made before
// parameter_map_tables_init has run.
void make_class()
{
    if (s_map_class)
        return;
    s_map_class =
        class_new("_parameter_map", nullptr, fn(map_free), long(sizeof(t_parameter_map)), nullptr, 0);
    class_addmethod(s_map_class, fn(map_notify), "notify", A_CANT, 0);
    class_addmethod(s_map_class, fn(map_updatewindow), "updatewindow", A_CANT, 0);
    class_register(sym("nobox"), s_map_class);
}

t_parameter_map *map_new(t_object *patcher)
{
    make_class();
    auto *x = static_cast<t_parameter_map *>(object_alloc(s_map_class));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->types = new std::list<TypeEntry>();
    x->lock = new std::shared_mutex();
    x->cachelock = new std::mutex();
    x->qelem = qelem_new(x, fn(map_qfn));
    x->outgoing = hashtab_new(0);
    clear_cache(x);
    // Registered last, when all members exist, because foreach_table may hand the table to a
    // source as soon as it is in the list.
    std::unique_lock<std::shared_mutex> guard(s_all_lock);
    if (!s_all_maps)
        s_all_maps = new std::vector<t_parameter_map *>();
    s_all_maps->push_back(x);
    return x;
}

// ---------------------------------------------------------------- tables for the sources

void foreach_table(void (*f)(t_object *, void *), void *arg)
{
    // Works on a copy taken under the lock and calls f after releasing it, so f may reach code
    // that locks the list, such as the making of a table. Tables added during the walk are not
    // visited.
    std::vector<t_parameter_map *> now;
    {
        std::shared_lock<std::shared_mutex> guard(s_all_lock);
        if (s_all_maps)
            now = *s_all_maps;
    }
    for (t_parameter_map *t : now)
        f(&t->ob, arg);
}

// The cast relies on `ob` being the first member; foreach_table hands out the address of that
// member.
void table_event(t_object *table, t_parameter_map_sourceevent *e)
{
    parameter_map_event(reinterpret_cast<t_parameter_map *>(table), e);
}

// A record removed through the editing controller (an undoable step).
long controller_delete(t_parameter_map *x, const t_parameter_mapinfo *r, long apply)
{
    t_jpatchercontroller *c = controller(x);
    // The full form is needed here: the entries that read such a dictionary back take the type and
    // the parameter from its srctype and dstname keys.
    t_dictionary *d = parameter_mapinfo_todictionary(r, 1);
    if (!c || !d) {
        if (d)
            object_free(d);
        return -1;
    }
    const long result = long(jpatchercontroller_mapping_delete(c, d, apply));
    object_free(d);
    return result;
}

// Second half of parameter_map_docreate off the main thread. The table has already changed by
// then, so the controller is called with 0 where the direct route passes 1.
void create_deferred_transaction(t_parameter_map *x, t_symbol *, short, t_atom *argv)
{
    // The atom hands over ownership of the dictionary, so it is freed at the end even when there
    // is no controller to record the steps.
    auto *d = static_cast<t_dictionary *>(atom_getobj(argv));
    if (!d)
        return;
    t_jpatchercontroller *c = controller(x);
    t_dictionary *create = nullptr, *del = nullptr;
    dictionary_getdictionary(d, sym("create"), reinterpret_cast<t_object **>(&create));
    dictionary_getdictionary(d, sym("delete"), reinterpret_cast<t_object **>(&del));
    if (c) {
        // A replacement is two steps, a delete and a create, which the wrapper joins into one; a
        // plain new mapping needs none.
        const bool wrap = del && create;
        if (wrap)
            jpatchercontroller_wrapper_begin(c, sym("mapping_create_wrapper"));
        long r = 0;
        if (del)
            r = long(jpatchercontroller_mapping_delete(c, del, 0));
        if (create)
            r = long(jpatchercontroller_mapping_create(c, create, 0));
        if (wrap)
            jpatchercontroller_wrapper_end(c, r != 0);
    }
    object_free(d);
}

t_parameter_map *table_of(t_object *patcher, long create)
{
    return parameter_map_frompatcher(patcher, create);
}

} // namespace

// ---------------------------------------------------------------- records

void parameter_mapinfo_free(t_parameter_mapinfo *record)
{
    if (record)
        sysmem_freeptr(record);
}

// Reads both forms that parameter_mapinfo_todictionary writes. With type and parameter given, as
// in a document where they are the enclosing keys, the dictionary need not name them; with nulls
// it must. A missing source, type or parameter gives null. The caller frees the record.
t_parameter_mapinfo *parameter_mapinfo_fromdictionary(t_dictionary *d, t_symbol *type, t_symbol *parameter)
{
    if (!d)
        return nullptr;
    t_symbol *srcname = nullptr;
    if (dictionary_getsym(d, sym("srcname"), &srcname) != 0 || !srcname)
        return nullptr;
    if (!type && (dictionary_getsym(d, sym("srctype"), &type) != 0 || !type))
        return nullptr;
    if (!parameter && (dictionary_getsym(d, sym("dstname"), &parameter) != 0 || !parameter))
        return nullptr;
    // Starting from the defaults matters because the writer leaves out values that equal them: an
    // absent scale must mean 1 and an absent active must mean on.
    t_parameter_mapinfo *r = defaults();
    if (!r)
        return nullptr;
    r->srctype = type;
    r->srcname = srcname;
    r->dstname = parameter;
    double f = 0;
    t_atom_long l = 0;
    if (dictionary_getfloat(d, sym("min"), &f) == 0)
        r->min = f;
    if (dictionary_getfloat(d, sym("max"), &f) == 0)
        r->max = f;
    if (dictionary_getfloat(d, sym("scale"), &f) == 0)
        r->exponent = f;
    // Steps are written as a float, so they are read as one and cut back to an integer: 4.0 gives
    // 4, and 3.7 would give 3.
    if (dictionary_getfloat(d, sym("steps"), &f) == 0)
        r->steps = int64_t(f);
    if (dictionary_getlong(d, sym("flags"), &l) == 0)
        r->flags = t_parameter_map_flags(l);
    // Reduced to 0 or 1 before narrowing; a value such as 256 would otherwise turn into 0 in an
    // 8-bit char.
    if (dictionary_getlong(d, sym("active"), &l) == 0)
        r->active = char(l != 0);
    if (dictionary_getlong(d, sym("relative"), &l) == 0)
        r->relative = int32_t(l);
    // Older documents name the trigger mode "toggle".
    if (dictionary_getlong(d, sym("trigger"), &l) == 0 || dictionary_getlong(d, sym("toggle"), &l) == 0)
        r->trigger = int32_t(l);
    if (dictionary_getlong(d, sym("pickup"), &l) == 0)
        r->pickup = int32_t(l);
    return r;
}

// With `full` the result names its type and parameter and stands alone; without it they are
// expected to be the keys it is stored under. Null symbols are written as empty ones. The caller
// owns the dictionary.
t_dictionary *parameter_mapinfo_todictionary(const t_parameter_mapinfo *r, long full)
{
    if (!r)
        return nullptr;
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    if (full)
        dictionary_appendsym(d, sym("srctype"), r->srctype ? r->srctype : sym(""));
    dictionary_appendsym(d, sym("srcname"), r->srcname ? r->srcname : sym(""));
    if (full)
        dictionary_appendsym(d, sym("dstname"), r->dstname ? r->dstname : sym(""));
    dictionary_appendfloat(d, sym("min"), r->min);
    dictionary_appendfloat(d, sym("max"), r->max);
    // Values at their defaults are left out from here on. An active, linear mapping from 0 to 1
    // with no modes comes out in the short form as srcname, min and max alone.
    if (std::fabs(r->exponent - 1) > k_epsilon)
        dictionary_appendfloat(d, sym("scale"), r->exponent);
    if (r->steps)
        dictionary_appendfloat(d, sym("steps"), double(r->steps));
    if (r->flags)
        dictionary_appendlong(d, sym("flags"), r->flags);
    if (!r->active)
        dictionary_appendlong(d, sym("active"), 0);
    if (r->relative)
        dictionary_appendlong(d, sym("relative"), r->relative);
    if (r->trigger)
        dictionary_appendlong(d, sym("trigger"), r->trigger);
    if (r->pickup)
        dictionary_appendlong(d, sym("pickup"), r->pickup);
    return d;
}

// ---------------------------------------------------------------- the table

t_parameter_map *parameter_map_frompatcher(t_object *patcher, long create)
{
    // One table serves the whole hierarchy: a subpatcher is first resolved to its top-level
    // patcher, so a mapping made anywhere below lands in the same place.
    t_object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    if (!top)
        return nullptr;
    // Asked at every value a parameter takes (the automation's ticks): the
    // key is made once.
    static t_symbol *const s_key = gensym("##parameter_maps##");
    t_object *found = nullptr;
    if (object_obex_lookup(top, s_key, &found) == 0 && found)
        return reinterpret_cast<t_parameter_map *>(found);
    // Queries pass 0 and take null to mean no mappings, so asking about a patcher does not give it
    // a table.
    if (!create)
        return nullptr;
    t_parameter_map *x = map_new(top);
    if (x)
        object_obex_store(top, s_key, &x->ob);
    return x;
}

t_object *parameter_map_initpatcher(t_object *patcher)
{
    t_parameter_map *x = parameter_map_frompatcher(patcher, 1);
    return x ? &x->ob : nullptr;
}

// Null both without a table and while learning is off, so callers need no separate check of the
// mode.
t_symbol *parameter_map_learningtype(t_parameter_map *table)
{
    return table && table->mapping ? table->mappingsource : nullptr;
}

t_symbol *parameter_map_learningparameter(t_parameter_map *table)
{
    return table && table->mapping ? table->focus : nullptr;
}

t_hashtab *parameter_map_outgoing(t_parameter_map *table)
{
    return table ? table->outgoing : nullptr;
}

t_object *parameter_map_getpatcher(t_parameter_map *table)
{
    return table ? table->patcher : nullptr;
}

// For callers that use parameter_map_lookup_dst or parameter_map_getsrcdict, neither of which
// locks the table. Pair each call with 1 with a call with 0 on the same thread, and do not call
// functions that lock the table in between.
void parameter_map_readlock(t_parameter_map *table, long lock)
{
    if (!table)
        return;
    if (lock)
        table->lock->lock_shared();
    else
        table->lock->unlock_shared();
}

// Takes no lock: the caller holds the shared or the write lock for as long as it reads the result,
// which is the stored record itself and not a copy.
t_parameter_mapinfo *parameter_map_lookup_dst(t_parameter_map *table, t_symbol *type, t_symbol *parameter)
{
    TypeEntry *t = table ? type_entry(table, type, false) : nullptr;
    if (!t)
        return nullptr;
    auto found = t->byparam.find(parameter);
    return found != t->byparam.end() ? found->second : nullptr;
}

// The caller must hold the table's lock, as the vector returned is the live one. Repeated values
// from one source, such as a turning knob, are answered from the cache without touching the maps.
const std::vector<t_parameter_mapinfo *> *parameter_map_getsrcdict(t_parameter_map *table, t_symbol *type,
                                                                   t_symbol *name)
{
    if (!table)
        return nullptr;
    // Needed although the caller already holds the shared lock: several readers may be here
    // together, and without it one could see a type from one lookup with the vector of another.
    std::lock_guard<std::mutex> guard(*table->cachelock);
    if (table->cachedict && table->cachetype == type && table->cachename == name)
        return table->cachedict;
    TypeEntry *t = type_entry(table, type, false);
    if (!t)
        return nullptr;
    // find rather than [], which would insert an empty vector under a lock meant for reading. A
    // miss returns null and leaves the cache as it was.
    auto found = t->bysource.find(name);
    if (found == t->bysource.end())
        return nullptr;
    table->cachetype = type;
    table->cachename = name;
    table->cachedict = &found->second;
    return table->cachedict;
}

// Returns a null-terminated array, or null when there is nothing to list. The caller frees the
// array but not the records in it, which still belong to the table. The type symbol "all" gathers
// every type.
t_parameter_mapinfo **parameter_map_getmaps(t_parameter_map *table, t_symbol *type)
{
    if (!table || !type)
        return nullptr;
    std::shared_lock<std::shared_mutex> guard(*table->lock);
    std::vector<t_parameter_mapinfo *> all;
    for (TypeEntry &t : *table->types)
        if (type == sym("all") || t.type == type)
            all.insert(all.end(), t.order.begin(), t.order.end());
    if (all.empty())
        return nullptr;
    // One slot more than there are records, zeroed by the allocation, forms the end mark: three
    // mappings give four slots. parameter_map_deletemaps walks its list up to such a mark.
    auto **out = static_cast<t_parameter_mapinfo **>(
        sysmem_newptrclear(long(sizeof(t_parameter_mapinfo *) * (all.size() + 1))));
    std::copy(all.begin(), all.end(), out);
    return out;
}

// Stores the record as given, replacing the parameter's mapping of the same type. On the main
// thread the editing controller makes the change as an undoable step; elsewhere the table changes
// at once and the step follows later. The record stays the caller's.
long parameter_map_docreate(t_parameter_map *x, t_parameter_mapinfo *record)
{
    if (!x || !record)
        return -1;
    // A copy, because the lock ends with the block below and the stored record is freed once the
    // mapping is deleted.
    t_parameter_mapinfo *old = nullptr;
    {
        std::shared_lock<std::shared_mutex> guard(*x->lock);
        if (t_parameter_mapinfo *r = parameter_map_lookup_dst(x, record->srctype, record->dstname))
            old = copy_of(r);
    }
    if (systhread_ismainthread()) {
        t_jpatchercontroller *c = controller(x);
        t_dictionary *d = parameter_mapinfo_todictionary(record, 1);
        if (!c || !d) {
            if (d)
                object_free(d);
            parameter_mapinfo_free(old);
            return -1;
        }
        long result = 0;
        // Deleting the old mapping and creating the new one are wrapped as one step. The create is
        // skipped if the delete fails, and the wrapper is told of a failure by its second
        // argument.
        if (old) {
            jpatchercontroller_wrapper_begin(c, sym("mapping_create_wrapper"));
            result = controller_delete(x, old, 1);
            if (result == 0)
                result = long(jpatchercontroller_mapping_create(c, d, 1));
            jpatchercontroller_wrapper_end(c, result != 0);
        } else {
            result = long(jpatchercontroller_mapping_create(c, d, 1));
        }
        object_free(d);
        parameter_mapinfo_free(old);
        qelem_set(x->qelem);
        return result;
    }
    // Off the main thread (learning from the timer thread): stored at once,
    // its undo step recorded later on the main thread.
    t_dictionary *steps = dictionary_new();
    dictionary_appenddictionary(steps, sym("create"),
                                reinterpret_cast<t_object *>(parameter_mapinfo_todictionary(record, 1)));
    if (old) {
        dictionary_appenddictionary(steps, sym("delete"),
                                    reinterpret_cast<t_object *>(parameter_mapinfo_todictionary(old, 1)));
        remove_imp(x, old, true);
    }
    const long result = store_imp(x, record, true);
    parameter_mapinfo_free(old);
    qelem_set(x->qelem);
    t_atom a;
    atom_setobj(&a, steps);
    // Passes ownership of `steps` to create_deferred_transaction, which frees it; it must not be
    // touched here afterwards.
    defer_low(x, fn(create_deferred_transaction), nullptr, 1, &a);
    return result;
}

// For a newly learned mapping. Only the type, source, parameter and flags are taken from the
// record; the range is the parameter's own and the rest defaults. For a parameter running from 0
// to 127, a record saying 0.2 to 0.4 is stored as 0 to 127 with exponent 1.
long parameter_map_create(t_parameter_map *x, t_parameter_mapinfo *record)
{
    if (!x || !record || !parameter_map_global_verify_srctype(record->srctype) || !record->srcname ||
        record->srcname == sym("") || !record->dstname || record->dstname == sym(""))
        return -1;
    if (!parameter_api_verify_paramname(x->patcher, record->dstname))
        return -1;
    t_parameter_api_info info{};
    if (parameter_api_getinfo(x->patcher, record->dstname, &info) != 0)
        return -1;
    t_parameter_mapinfo *r = defaults();
    r->patcher = x->patcher;
    r->srctype = record->srctype;
    r->srcname = record->srcname;
    r->dstname = record->dstname;
    r->flags = record->flags;
    r->min = info.mmin;
    r->max = info.mmax;
    const long result = parameter_map_docreate(x, r);
    parameter_mapinfo_free(r);
    return result;
}

// Removes a mapping as an undoable step. A caller deleting several passes refresh 0 and sets the
// qelem itself once at the end.
long parameter_map_delete(t_parameter_map *x, t_parameter_mapinfo *record, long refresh)
{
    if (!x || !record || !parameter_map_global_verify_srctype(record->srctype))
        return -1;
    const long result = controller_delete(x, record, 1);
    if (refresh && result == 0)
        qelem_set(x->qelem);
    return result;
}

// ---------------------------------------------------------------- controller entries

long parameter_map_docreate_direct(t_object *patcher, t_dictionary *d)
{
    // No table is made for the purpose: without one the entry fails with -1. This is the end of
    // the controller's path, so the table is changed directly and no further step is recorded.
    t_parameter_map *x = table_of(patcher, 0);
    t_parameter_mapinfo *r = parameter_mapinfo_fromdictionary(d, nullptr, nullptr);
    const long result = x && r ? store_imp(x, r, true) : -1;
    parameter_mapinfo_free(r);
    if (x)
        qelem_set(x->qelem);
    return result;
}

long parameter_map_dodelete_direct(t_object *patcher, t_dictionary *d)
{
    t_parameter_map *x = table_of(patcher, 0);
    // The record serves just as a key, yet the dictionary must also name a source, since
    // parameter_mapinfo_fromdictionary refuses one without srcname.
    t_parameter_mapinfo *r = parameter_mapinfo_fromdictionary(d, nullptr, nullptr);
    const long result = x && r ? remove_imp(x, r, true) : -1;
    parameter_mapinfo_free(r);
    if (x)
        qelem_set(x->qelem);
    return result;
}

// Changes a stored mapping in place: the old dictionary selects it, the new one supplies the
// values. The indexes are not rebuilt, so both must name the same type, source and parameter, a
// condition parameter_map_updatemap checks before it asks for the step.
long parameter_map_doupdate_direct(t_object *patcher, t_dictionary *olddict, t_dictionary *newdict)
{
    t_parameter_map *x = table_of(patcher, 0);
    t_symbol *type = nullptr, *param = nullptr;
    if (!x || !olddict || dictionary_getsym(olddict, sym("srctype"), &type) != 0 ||
        dictionary_getsym(olddict, sym("dstname"), &param) != 0)
        return -1;
    t_parameter_mapinfo *incoming = parameter_mapinfo_fromdictionary(newdict, nullptr, nullptr);
    if (!incoming)
        return -1;
    t_parameter_api_info info{};
    // Asked before the write lock is taken, since a query that led to map_notify would try to lock
    // the table again on this thread.
    const bool hasinfo = parameter_api_getinfo(x->patcher, param, &info) == 0;
    {
        std::unique_lock<std::shared_mutex> guard(*x->lock);
        t_parameter_mapinfo *stored = parameter_map_lookup_dst(x, type, param);
        if (!stored) {
            parameter_mapinfo_free(incoming);
            return -1;
        }
        const bool rangesame = same(stored->min, incoming->min) && same(stored->max, incoming->max);
        // A record read from a dictionary has no patcher, so the stored one is saved across the
        // assignment.
        t_object *owner = stored->patcher;
        *stored = *incoming;
        stored->patcher = owner;
        // Only a changed range is fitted to the parameter's limits. Here the ends are clipped one
        // by one: with limits 0 to 127, 10 to 200 becomes 10 to 127 and the inverted 200 to 10
        // becomes 127 to 10.
        if (!rangesame && hasinfo) {
            // Put in order first, because std::clamp requires its lower bound not to exceed the
            // upper one.
            const double lo = std::min(info.mmin, info.mmax), hi = std::max(info.mmin, info.mmax);
            stored->min = std::clamp(stored->min, lo, hi);
            stored->max = std::clamp(stored->max, lo, hi);
        }
    }
    parameter_mapinfo_free(incoming);
    qelem_set(x->qelem);
    return 0;
}

// ---------------------------------------------------------------- document form

void parameter_map_doappendtodictionary(t_parameter_map *x, t_dictionary *d)
{
    if (!x || !d)
        return;
    std::shared_lock<std::shared_mutex> guard(*x->lock);
    if (x->types->empty())
        return;
    t_dictionary *all = dictionary_new();
    for (TypeEntry &t : *x->types) {
        if (t.order.empty())
            continue;
        t_dictionary *one = dictionary_new();
        for (t_parameter_mapinfo *r : t.order)
            dictionary_appenddictionary(one, r->dstname,
                                        reinterpret_cast<t_object *>(parameter_mapinfo_todictionary(r, 0)));
        dictionary_appenddictionary(all, t.type, reinterpret_cast<t_object *>(one));
    }
    dictionary_appenddictionary(d, sym("parameter_map"), reinterpret_cast<t_object *>(all));
}

// Replaces the whole table with the document's mappings. Without a parameter_map key it returns -1
// and leaves the table as it was; an empty one clears it. With `existingonly`, mappings whose
// parameter has no box are left out.
long parameter_map_dofromdictionary_direct(t_parameter_map *x, t_dictionary *d, long existingonly)
{
    t_dictionary *all = nullptr;
    if (!x || !d ||
        dictionary_getdictionary(d, sym("parameter_map"), reinterpret_cast<t_object **>(&all)) != 0 || !all)
        return -1;
    // Which parameters have a box is asked before the lock: the hub's
    // queries may reach the table's notifications.
    struct Item {
        t_parameter_mapinfo *record;
    };
    std::vector<Item> items;
    long ntypes = 0;
    t_symbol **types = nullptr;
    dictionary_getkeys_ordered(all, &ntypes, &types);
    for (long i = 0; i < ntypes; i++) {
        t_dictionary *one = nullptr;
        // Unknown source types and malformed entries are skipped singly, so one bad entry does not
        // cost the rest of the document.
        if (!parameter_map_global_verify_srctype(types[i]) ||
            dictionary_getdictionary(all, types[i], reinterpret_cast<t_object **>(&one)) != 0 || !one)
            continue;
        long nparams = 0;
        t_symbol **params = nullptr;
        dictionary_getkeys_ordered(one, &nparams, &params);
        for (long k = 0; k < nparams; k++) {
            t_dictionary *rd = nullptr;
            if (dictionary_getdictionary(one, params[k], reinterpret_cast<t_object **>(&rd)) != 0 || !rd)
                continue;
            if (existingonly && !parameter_api_box_fromparamname(x->patcher, params[k]))
                continue;
            if (t_parameter_mapinfo *r = parameter_mapinfo_fromdictionary(rd, types[i], params[k]))
                items.push_back({r});
        }
        if (params)
            dictionary_freekeys(one, nparams, params);
    }
    if (types)
        dictionary_freekeys(all, ntypes, types);
    {
        // One write lock spans the clearing and the refilling, so readers see either the old table
        // or the new one.
        std::unique_lock<std::shared_mutex> guard(*x->lock);
        std::vector<t_symbol *> names;
        for (TypeEntry &t : *x->types)
            for (t_parameter_mapinfo *r : t.order) {
                names.push_back(r->dstname);
                sysmem_freeptr(r);
            }
        x->types->clear();
        // The cached vector went with the list just cleared; a lookup would otherwise follow a
        // dead pointer.
        clear_cache(x);
        // The old attachments go before store_imp makes the new ones. The other way round, a
        // parameter present in both tables would end up unheard.
        for (t_symbol *n : names)
            listen_to(x, n, false);
        for (Item &it : items)
            store_imp(x, it.record, false);
    }
    for (Item &it : items)
        parameter_mapinfo_free(it.record);
    qelem_set(x->qelem);
    return 0;
}

// ---------------------------------------------------------------- public functions

long parameter_map_deletemap_forsource(t_object *patcher, t_symbol *type, t_symbol *parameter)
{
    t_parameter_map *x = table_of(patcher, 0);
    if (!x)
        return -1;
    // The copy lets the lock go before the delete runs: the controller can come back through
    // parameter_map_dodelete_direct, which needs the write lock.
    t_parameter_mapinfo *copy = nullptr;
    {
        std::shared_lock<std::shared_mutex> guard(*x->lock);
        if (t_parameter_mapinfo *r = parameter_map_lookup_dst(x, type, parameter))
            copy = copy_of(r);
    }
    if (!copy)
        return 255;
    const long result = parameter_map_delete(x, copy, 1);
    parameter_mapinfo_free(copy);
    return result;
}

// Deletes the listed mappings, or all of them when the list is null, inside one wrapper. The list
// must end with a null and remains the caller's.
long parameter_map_deletemaps(t_object *patcher, t_parameter_mapinfo **list)
{
    t_parameter_map *x = table_of(patcher, 0);
    t_jpatchercontroller *c = x ? controller(x) : nullptr;
    if (!x || !c)
        return -1;
    jpatchercontroller_wrapper_begin(c, sym("mapping_delete_wrapper"));
    if (list) {
        for (t_parameter_mapinfo **r = list; *r; r++) {
            // The entry may be the table's own record, which the delete frees, so a private copy
            // is handed on.
            t_parameter_mapinfo *copy = copy_of(*r);
            parameter_map_delete(x, copy, 0);
            parameter_mapinfo_free(copy);
        }
    } else {
        // An empty parameter_map, not a missing one: parameter_map_dofromdictionary_direct reads
        // the first as a table without mappings and rejects the second.
        t_dictionary *state = dictionary_new();
        dictionary_appenddictionary(state, sym("parameter_map"),
                                    reinterpret_cast<t_object *>(dictionary_new()));
        jpatchercontroller_mapping_state(c, state);
        object_free(state);
    }
    jpatchercontroller_wrapper_end(c, 0);
    qelem_set(x->qelem);
    return 0;
}

// Switches a mapping on or off in the table itself, without a step in the editing controller. It
// returns 0 also when the parameter has no mapping of that type.
long parameter_map_active(t_object *patcher, t_parameter_mapinfo *record, long on)
{
    t_parameter_map *x = table_of(patcher, 0);
    if (!x || !record || !parameter_api_verify_paramname(x->patcher, record->dstname))
        return -1;
    {
        std::unique_lock<std::shared_mutex> guard(*x->lock);
        if (t_parameter_mapinfo *r = parameter_map_lookup_dst(x, record->srctype, record->dstname))
            r->active = char(on != 0);
    }
    qelem_set(x->qelem);
    return 0;
}

// Gives a mapping another parameter or another source while keeping its range, curve and modes.
// Either is a key in the indexes, so the mapping is deleted and created anew instead of being
// edited in place.
long parameter_map_updatesrcdst(t_object *patcher, t_parameter_mapinfo *record, t_symbol *name,
                                long isparameter, t_parameter_mapinfo **out)
{
    t_parameter_map *x = table_of(patcher, 0);
    t_jpatchercontroller *c = x ? controller(x) : nullptr;
    if (!x || !record || !name || !c)
        return -1;
    t_parameter_mapinfo *copy = copy_of(record);
    if (isparameter) {
        if (!parameter_api_verify_paramname(x->patcher, name)) {
            parameter_mapinfo_free(copy);
            return -1;
        }
        copy->dstname = name;
    } else {
        // For a source the name is the readable text, which the source type turns into its own
        // symbol; text it cannot interpret ends the call before anything has changed.
        t_symbol *source = parameter_map_source_setreadablename(record->srctype, name);
        if (!source) {
            parameter_mapinfo_free(copy);
            return -1;
        }
        copy->srcname = source;
    }
    jpatchercontroller_wrapper_begin(c, sym("mapping_update_wrapper"));
    // `record` may be the stored record itself, so the key for the delete is a copy as well.
    t_parameter_mapinfo *old = copy_of(record);
    long result = parameter_map_delete(x, old, 1);
    parameter_mapinfo_free(old);
    if (result == 0)
        result = parameter_map_docreate(x, copy);
    jpatchercontroller_wrapper_end(c, result != 0);
    // The create put a new record in the table, so the caller's earlier pointer no longer fits.
    // The new one is looked up and handed out, still owned by the table.
    if (out && result == 0) {
        std::shared_lock<std::shared_mutex> guard(*x->lock);
        *out = parameter_map_lookup_dst(x, copy->srctype, copy->dstname);
    }
    parameter_mapinfo_free(copy);
    return result;
}

// Records a change of range, curve or modes as one step. Both records must name the same type,
// source and parameter; other changes go through parameter_map_updatesrcdst.
long parameter_map_updatemap(t_object *patcher, t_parameter_mapinfo *oldrecord,
                             t_parameter_mapinfo *newrecord)
{
    t_parameter_map *x = table_of(patcher, 0);
    t_jpatchercontroller *c = x ? controller(x) : nullptr;
    if (!x || !c || !oldrecord || !newrecord || oldrecord->srctype != newrecord->srctype ||
        oldrecord->srcname != newrecord->srcname || oldrecord->dstname != newrecord->dstname ||
        (oldrecord->patcher && newrecord->patcher && oldrecord->patcher != newrecord->patcher))
        return -1;
    // Copied under the lock because the arguments may be live records, then used without it, since
    // the update can lead back to parameter_map_doupdate_direct and its write lock.
    t_parameter_mapinfo before{}, after{};
    {
        std::shared_lock<std::shared_mutex> guard(*x->lock);
        before = *oldrecord;
        after = *newrecord;
    }
    // Returns -1 when nothing compared here differs, which keeps empty steps out of the undo
    // history. The active state is not compared; parameter_map_active changes that one.
    if (before.steps == after.steps && before.relative == after.relative && before.trigger == after.trigger &&
        before.pickup == after.pickup && same(before.min, after.min) && same(before.max, after.max) &&
        same(before.exponent, after.exponent))
        return -1;
    t_dictionary *a = parameter_mapinfo_todictionary(&before, 1),
                 *b = parameter_mapinfo_todictionary(&after, 1);
    const long result = long(jpatchercontroller_mapping_update(c, a, b));
    object_free(a);
    object_free(b);
    return result;
}

long parameter_map_ismapped(t_object *patcher, t_symbol *type, t_symbol *parameter)
{
    t_parameter_map *x = table_of(patcher, 0);
    if (!x)
        return 0;
    std::shared_lock<std::shared_mutex> guard(*x->lock);
    return parameter_map_lookup_dst(x, type, parameter) != nullptr;
}

long parameter_map_ismapping(t_object *patcher, t_symbol **type)
{
    // Set first, so the caller gets a valid symbol on every path, also without a table or with
    // learning off.
    if (type)
        *type = sym("");
    t_parameter_map *x = table_of(patcher, 0);
    if (!x)
        return 0;
    if (x->mapping && type && x->mappingsource)
        *type = x->mappingsource;
    return x->mapping;
}

// Turns learning on for one source type or off altogether. It makes the table if needed, so
// learning can begin in a patcher without mappings. An unknown type is refused before the mode
// changes.
long parameter_map_mappingenabled(t_object *patcher, t_symbol *type, long on)
{
    t_parameter_map *x = table_of(patcher, 1);
    if (!x)
        return -1;
    if (on && !parameter_map_global_verify_srctype(type))
        return -1;
    x->mapping = char(on != 0);
    x->mappingsource = on ? type : nullptr;
    if (!on)
        x->focus = nullptr;
    if (on && type == sym("midi"))
        objects_midi_openports(nullptr);
    t_parameter_map_source *s = on ? parameter_map_global_getsource(type) : nullptr;
    // Opaque red unless the source type brings its own colour; the alpha of 1 is kept in both
    // cases. Switching off sends the red too.
    double colour[4] = {1, 0, 0, 1};
    if (s) {
        colour[0] = s->color.red;
        colour[1] = s->color.green;
        colour[2] = s->color.blue;
    }
    each_view(x, [&](t_object *v) {
        // Asked first, so a view class without this method is passed over.
        if (zgetfn(v, sym("mappingenabled")))
            object_method(v, sym("mappingenabled"), (void *)(intptr_t)(on != 0), type, colour);
    });
    if (on)
        object_notify(&x->ob, sym("updatefilter"), type);
    return 0;
}

// Opens a window listing the mappings and returns it, or null when the window class is not
// registered.
t_object *parameter_map_showmappings(t_object *patcher)
{
    t_parameter_map *x = table_of(patcher, 1);
    if (!x || !class_findbyname(sym("nobox"), sym("parameter_map_window")))
        return nullptr;
    t_atom owner;
    atom_setobj(&owner, x->patcher);
    t_object *window =
        static_cast<t_object *>(object_new_typed(sym("nobox"), sym("parameter_map_window"), 1, &owner));
    if (!window)
        return nullptr;
    // Attached both ways: the window hears the table's updatewindow, and the table hears the
    // window. As the window is no param_object, map_notify acts only on its event messages.
    object_attach_byptr_register(window, &x->ob, sym("nobox"));
    object_attach_byptr_register(&x->ob, window, sym("nobox"));
    // Filled directly, since the next updatewindow notification comes only with a change to the
    // table.
    map_updatewindow(x, window);
    return window;
}

// Works only while learning is on. A null parameter clears the focus, and the views are then sent
// a null box.
long parameter_map_setlearning_forparameter(t_object *patcher, t_symbol *parameter)
{
    t_parameter_map *x = table_of(patcher, 0);
    if (!x || !x->mapping)
        return 0;
    x->focus = parameter;
    t_object *box = parameter ? parameter_api_box_fromparamname(x->patcher, parameter) : nullptr;
    each_view(x, [&](t_object *v) {
        if (zgetfn(v, sym("setlearningfocusbox")))
            object_method(v, sym("setlearningfocusbox"), box);
    });
    return 0;
}

long parameter_map_valueof_set(t_object *patcher, t_symbol *parameter)
{
    if (t_parameter_map *x = table_of(patcher, 0))
        parameter_map_feedback(x, parameter);
    return 0;
}

// Counting by parameter counts the mappings, as a type holds one record per parameter.
long parameter_map_mapcount_forsource(t_object *patcher, t_symbol *type)
{
    t_parameter_map *x = table_of(patcher, 0);
    if (!x)
        return 0;
    std::shared_lock<std::shared_mutex> guard(*x->lock);
    TypeEntry *t = type_entry(x, type, false);
    return t ? long(t->byparam.size()) : 0;
}

// ---------------------------------------------------------------- start-up

void parameter_map_tables_init(void)
{
    make_class();
    // Static, because the address is handed over and the table of functions must outlive this
    // call.
    static const t_parameter_map_tables tables{foreach_table, table_event, parameter_map_curve,
                                               parameter_map_trigger};
    parameter_map_settables(&tables);
    // Starts from the services already installed and replaces just the three mapping entries, so
    // whatever other code has put there stays in force. It too is static for the sake of its
    // address.
    static t_paramedit_services edits{};
    if (const t_paramedit_services *t = t_seam_table<t_paramedit_services>::installed())
        edits = *t;
    edits.map_create = parameter_map_docreate_direct;
    edits.map_delete = parameter_map_dodelete_direct;
    edits.map_update = parameter_map_doupdate_direct;
    paramedit_services_set(&edits);
    parameter_map_files_init();
}
