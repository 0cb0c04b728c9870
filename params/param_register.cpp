// Registration of parameters under unique long names in the name tables of
// their hub holder, the hub lookup, placeholders left by deleted boxes and
// the read-only rule.

#include "params/param_hub.h"
#include "params/param_hub_internal.h"
#include "params/param_object.h"

#include "kiv_translation.h"
#include "kiv_undo.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/docs_seams.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

using namespace params;

namespace
{
t_param_object *rec(_param_object *x)
{
    return reinterpret_cast<t_param_object *>(x);
}

// Name tables get many slots: one hub holder may carry thousands of
// parameters, and a slot's entries are searched one by one.
constexpr t_atom_long k_name_slots = 4099;

// Each name table's names, kept beside it in one block keyed by the name's
// address: a table of fixed size walks ever longer slot lists of cold nodes
// as a holder registers thousands of parameters, and the unique-name search
// asks it a dozen times for each. Only this file writes the tables; the map
// takes a name before the table tells its clients of it and lets it go after.
// Its size is the count of names the unique-name search starts from.
std::unordered_map<t_hashtab *, t_ptrmap<t_symbol, t_param_object *>> &name_maps()
{
    static std::unordered_map<t_hashtab *, t_ptrmap<t_symbol, t_param_object *>> s_maps;
    return s_maps;
}

// The names of the form base[k] in each name table, by base and k: the
// unique-name search probes a dozen of them for every parameter that shares
// a name, and each probe would intern a name and look it up in a table that
// grows with the holder; here it reads one slot of a row kept together. Kept
// in step with the names of the map above, so a probe answers what the map
// would. Numbers past the row's reach (never probed by a search of a
// holder this size) wait in a table of their own.
struct t_suffixed {
    static constexpr t_atom_long k_row = 1 << 16;
    std::vector<t_param_object *> row;
    std::unordered_map<t_atom_long, t_param_object *> far;
    t_param_object *get(t_atom_long k) const
    {
        if (k < k_row)
            return size_t(k) < row.size() ? row[size_t(k)] : nullptr;
        auto it = far.find(k);
        return it == far.end() ? nullptr : it->second;
    }
    void put(t_atom_long k, t_param_object *p)
    {
        if (k >= k_row) {
            if (p)
                far[k] = p;
            else
                far.erase(k);
            return;
        }
        if (size_t(k) >= row.size()) {
            if (!p)
                return;
            row.resize(std::max(size_t(k) + 1, row.size() * 2), nullptr);
        }
        row[size_t(k)] = p;
    }
};

std::unordered_map<t_hashtab *, std::unordered_map<std::string, t_suffixed>> &suffix_maps()
{
    static std::unordered_map<t_hashtab *, std::unordered_map<std::string, t_suffixed>> s_maps;
    return s_maps;
}

// The base and number of a name written as the search writes its probes:
// the text before the first "[", then a number from 1 without leading zeros,
// then "]" at the end.
bool split_suffixed(const char *name, std::string &base, t_atom_long &k)
{
    const char *open = name ? std::strchr(name, '[') : nullptr;
    if (!open || open[1] < '1' || open[1] > '9')
        return false;
    const char *d = open + 1;
    t_atom_long v = 0;
    for (; *d >= '0' && *d <= '9'; ++d) {
        if (d - open > 18)
            return false;
        v = v * 10 + (*d - '0');
    }
    if (d[0] != ']' || d[1] != 0)
        return false;
    base.assign(name, size_t(open - name));
    k = v;
    return true;
}

// Every change of a name map goes through here, so that the suffixed names
// follow it.
void map_set(t_hashtab *t, t_symbol *name, t_param_object *x)
{
    name_maps()[t].set(name, x);
    std::string base;
    t_atom_long k = 0;
    if (split_suffixed(name->name, base, k))
        suffix_maps()[t][base].put(k, x);
}

void map_erase(t_hashtab *t, t_symbol *name)
{
    auto it = name_maps().find(t);
    if (it == name_maps().end() || !it->second.erase(name))
        return;
    std::string base;
    t_atom_long k = 0;
    if (!split_suffixed(name->name, base, k))
        return;
    auto tt = suffix_maps().find(t);
    if (tt == suffix_maps().end())
        return;
    auto b = tt->second.find(base);
    if (b != tt->second.end())
        b->second.put(k, nullptr);
}

// What the map holds under base[k], without making the name.
t_param_object *lookup_suffixed(t_hashtab *t, const std::string &base, t_atom_long k)
{
    auto tt = t ? suffix_maps().find(t) : suffix_maps().end();
    if (tt == suffix_maps().end())
        return nullptr;
    auto b = tt->second.find(base);
    return b == tt->second.end() ? nullptr : b->second.get(k);
}

t_param_object *lookup_name(t_hashtab *t, t_symbol *name)
{
    if (!t || !name)
        return nullptr;
    auto it = name_maps().find(t);
    if (it == name_maps().end())
        return nullptr;
    t_param_object **v = it->second.find(name);
    return v ? *v : nullptr;
}

void names_store(t_hashtab *t, t_symbol *name, t_param_object *x)
{
    if (!t || !name)
        return;
    t_param_object **had = name_maps()[t].find(name);
    t_param_object *before = had ? *had : nullptr;
    map_set(t, name, x);
    if (hashtab_storeflags(t, name, &x->ob, 2) != 0) {
        if (before)
            map_set(t, name, before);
        else
            map_erase(t, name);
    }
}

void names_chuck(t_hashtab *t, t_symbol *name)
{
    if (t && name && hashtab_chuckkey(t, name) == 0)
        map_erase(t, name);
}

t_atom_long names_count(t_hashtab *t)
{
    auto it = name_maps().find(t);
    return it == name_maps().end() ? 0 : t_atom_long(it->second.size());
}

// The reverse table's entries, each parameter's name in its table, live in
// a block of the same kind keyed by the parameter's address; the table
// itself stays empty and marks the holder's tables as made. Nothing outside
// this file reads it.
std::unordered_map<t_hashtab *, t_ptrmap<t_param_object, t_symbol *>> &rev_maps()
{
    static std::unordered_map<t_hashtab *, t_ptrmap<t_param_object, t_symbol *>> s_maps;
    return s_maps;
}

bool rev_find(t_hashtab *rev, t_param_object *x, t_symbol **name)
{
    auto it = rev ? rev_maps().find(rev) : rev_maps().end();
    t_symbol **v = it == rev_maps().end() ? nullptr : it->second.find(x);
    if (v)
        *name = *v;
    return v != nullptr;
}

void rev_chuck(t_hashtab *rev, t_param_object *x)
{
    auto it = rev ? rev_maps().find(rev) : rev_maps().end();
    if (it != rev_maps().end())
        it->second.erase(x);
}

void rev_store(t_hashtab *rev, t_param_object *x, t_symbol *name)
{
    if (rev)
        rev_maps()[rev].set(x, name);
}

t_object *owner_box(t_param_object *x)
{
    t_object *box = nullptr;
    if (x->owner)
        object_obex_lookup(x->owner, syms().B, &box);
    return box;
}

t_object *owner_patcher(t_param_object *x)
{
    t_object *p = nullptr;
    if (x->owner)
        object_obex_lookup(x->owner, syms().P, &p);
    return p;
}

// Takes the placeholder's name over: both its entries leave the tables, and
// its table name is emptied so that freeing it later leaves them alone.
void take_over(t_param_object *x, t_param_object *ph, t_hashtab *names, t_hashtab *rev, bool copy)
{
    tables_remove(x);
    if (copy)
        param_object_copy(pub(ph), pub(x));
    x->bogus = 0;
    record_written();
    if (names && lookup_name(names, ph->longname) == ph)
        names_chuck(names, ph->longname);
    rev_chuck(rev, ph);
    ph->tablename = syms().empty;
    if (x->owner)
        object_obex_storeflags(x->owner, syms()._parameter, &x->ob, 2);
}

// The values saved for the owner's box, as the hub answers them.
struct t_cached {
    bool have = false;
    t_symbol *longname = nullptr, *shortname = nullptr;
    t_atom_long order = -1;
    t_atomarray *stored = nullptr;
    t_dictionary *dict = nullptr;
    // Frees what registration did not take over.
    void release()
    {
        if (stored)
            object_free(stored);
        if (dict)
            object_free(dict);
        stored = nullptr;
        dict = nullptr;
    }
};

t_symbol *fixed_sym(t_atom *a)
{
    long n = 0;
    t_atom *f = nullptr;
    parameter_atom_fix_objects(1, a, &n, &f);
    t_symbol *s = n > 0 && atom_gettype(f) == A_SYM ? atom_getsym(f) : nullptr;
    if (f)
        sysmem_freeptr(f);
    return s;
}

t_cached cached_for_box(t_param_object *x, t_object *hub)
{
    t_cached c;
    if (!hub || !zgetfn(hub, syms().getcachedvalsforboxpath) || !hub_may_have_cached(hub))
        return c;
    t_dictionary *d = nullptr;
    auto *arr = static_cast<t_atomarray *>(
        object_method(hub, syms().getcachedvalsforboxpath, param_object_get_boxpath(pub(x)), &d));
    if (!arr)
        return c;
    long n = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(arr, &n, &av);
    if (!d && n > 0 && atom_gettype(av + n - 1) == A_OBJ && atom_getobj(av + n - 1) &&
        object_classname(atom_getobj(av + n - 1)) == gensym("dictionary")) {
        d = dictionary_clone(reinterpret_cast<t_dictionary *>(atom_getobj(av + n - 1)));
        --n;
    }
    c.dict = d;
    if (n >= 1) {
        c.have = true;
        c.longname = fixed_sym(av);
    }
    if (n >= 2)
        c.shortname = fixed_sym(av + 1);
    if (n >= 3 && atom_gettype(av + 2) == A_LONG)
        c.order = atom_getlong(av + 2);
    if (n >= 4 && atom_gettype(av + 3) == A_OBJ && atom_getobj(av + 3))
        c.stored =
            reinterpret_cast<t_atomarray *>(object_clone(static_cast<t_object *>(atom_getobj(av + 3))));
    // The hub hands out a new array of the cached entry's atoms.
    object_free(arr);
    return c;
}

void touch(t_param_object *x, t_symbol *attr)
{
    object_attr_touch(&x->ob, attr);
}

// Ends a registration whose name is settled: marks the parameter and tells
// its clients what changed.
void finish_rename(t_param_object *x, bool namechanged)
{
    if (!namechanged)
        return;
    touch(x, syms().parameter_longname);
    if (t_symbol *old = x->old_longname) {
        x->old_longname = nullptr;
        if (old != syms().empty)
            object_notify(&x->ob, syms().rename, old);
    }
}

bool contains_localized(const char *name, const char *key)
{
    const char *text = key;
    localize_lookupstring(gensym("transactions"), gensym(key), &text);
    return name && text && *text && std::strstr(name, text);
}

const char *current_transaction(t_object *patcher)
{
    if (!patcher)
        return nullptr;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(patcher));
    return c && c->command ? c->command->name : nullptr;
}

void free_later(t_param_object *x)
{
    void (*fn)(t_param_object *, t_symbol *, short, t_atom *) = [](t_param_object *p, t_symbol *, short,
                                                                   t_atom *) { object_free(p); };
    defer_low(x, reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn)), nullptr, 0, nullptr);
}

} // namespace

namespace params
{
t_hashtab *name_table(t_symbol *tablename)
{
    if (!tablename || tablename == syms().empty)
        return nullptr;
    return reinterpret_cast<t_hashtab *>(object_findregistered(syms().parameter_ns, tablename));
}

t_hashtab *reverse_table(t_symbol *tablename)
{
    if (!tablename || tablename == syms().empty)
        return nullptr;
    return reinterpret_cast<t_hashtab *>(tablename->thing);
}

void tables_remove(t_param_object *x)
{
    t_hashtab *names = name_table(x->tablename);
    t_hashtab *rev = reverse_table(x->tablename);
    t_symbol *name = nullptr;
    if (rev_find(rev, x, &name)) {
        if (name && lookup_name(names, name) == x)
            names_chuck(names, name);
        rev_chuck(rev, x);
    }
    if (names && lookup_name(names, x->longname) == x)
        names_chuck(names, x->longname);
}

void tables_make(t_object *holder)
{
    t_symbol *tn = param_object_patcher_to_hashtab_name(holder);
    if (name_table(tn))
        return;
    t_hashtab *names = hashtab_new(k_name_slots);
    t_hashtab *rev = hashtab_new(1);
    if (!names || !rev) {
        if (names)
            object_free(names);
        if (rev)
            object_free(rev);
        return;
    }
    // The values are the parameters, which their hub frees.
    hashtab_flags(names, 2);
    hashtab_flags(rev, 2);
    object_register(syms().parameter_ns, tn, reinterpret_cast<t_object *>(names));
    object_obex_storeflags(holder, syms()._parameter_hash, reinterpret_cast<t_object *>(names), 2);
    tn->thing = reinterpret_cast<t_object *>(rev);
}

void tables_free(t_object *holder)
{
    // The holder may be part way through being freed: only its address is
    // used here. Its obex keeps the table without owning it.
    t_symbol *tn = param_object_patcher_to_hashtab_name(holder);
    t_hashtab *names = name_table(tn);
    t_hashtab *rev = reverse_table(tn);
    tn->thing = nullptr;
    if (names) {
        // Parameters left in the table are placeholders or belong to boxes
        // that outlive the holder; neither may reach the freed tables later.
        t_atom_long n = 0;
        t_symbol **keys = nullptr;
        hashtab_getkeys(names, &n, &keys);
        for (t_atom_long i = 0; i < n; ++i) {
            t_param_object *p = lookup_name(names, keys[i]);
            names_chuck(names, keys[i]);
            if (!p)
                continue;
            p->tablename = syms().empty;
            if (!p->owner)
                object_free(p);
            else if (p->patcher == holder) {
                p->patcher = nullptr;
                p->initialized = 0;
            }
        }
        if (keys)
            sysmem_freeptr(keys);
        object_unregister(reinterpret_cast<t_object *>(names));
        name_maps().erase(names);
        suffix_maps().erase(names);
        object_free(names);
    }
    if (rev) {
        rev_maps().erase(rev);
        object_free(rev);
    }
}
namespace
{
// How many parameters hold each box path, empty paths left out; under a
// lock of its own, as a parameter may be freed from any thread.
std::mutex s_boxpaths_lock;
std::unordered_map<t_symbol *, t_atom_long> &boxpaths()
{
    static std::unordered_map<t_symbol *, t_atom_long> s_boxpaths;
    return s_boxpaths;
}

void boxpath_drop(t_symbol *path)
{
    if (!path || path == syms().empty)
        return;
    auto it = boxpaths().find(path);
    if (it != boxpaths().end() && --it->second <= 0)
        boxpaths().erase(it);
}
} // namespace

void boxpath_set(t_param_object *x, t_symbol *path)
{
    std::lock_guard<std::mutex> guard(s_boxpaths_lock);
    boxpath_drop(x->boxpath);
    x->boxpath = path ? path : syms().empty;
    if (x->boxpath != syms().empty)
        boxpaths()[x->boxpath]++;
}

void boxpath_forget(t_param_object *x)
{
    std::lock_guard<std::mutex> guard(s_boxpaths_lock);
    boxpath_drop(x->boxpath);
    x->boxpath = syms().empty;
}

bool boxpath_held(t_symbol *path)
{
    if (!path || path == syms().empty)
        return true;
    std::lock_guard<std::mutex> guard(s_boxpaths_lock);
    return boxpaths().count(path) != 0;
}
} // namespace params

t_symbol *param_object_patcher_to_hashtab_name(t_object *patcher)
{
    if (!patcher)
        return gensym("");
    // Asked several times for each parameter a holder registers, mostly of
    // the same holder. The name depends on the address alone, so a holder
    // made later at the same address gets the same name either way.
    thread_local t_object *last = nullptr;
    thread_local t_symbol *lastname = nullptr;
    if (patcher == last && lastname)
        return lastname;
    char buf[256];
    std::snprintf(buf, sizeof buf, "__parameter_%p", static_cast<void *>(patcher));
    lastname = gensym(buf);
    last = patcher;
    return lastname;
}

t_object *param_object_toplevelpatcher(_param_object *px)
{
    t_param_object *x = rec(px);
    if (!x)
        return nullptr;
    t_object *holder = jpatcher_get_hubholder(owner_patcher(x));
    if (holder && (!x->tablename || x->tablename == syms().empty))
        x->tablename = param_object_patcher_to_hashtab_name(holder);
    return holder;
}

t_object *parameter_get_hub_for_patcher(t_object *patcher, long create)
{
    if (!patcher)
        return nullptr;
    t_object *hub = nullptr;
    if (object_obex_lookup(patcher, syms()._parameter_hub, &hub) == 0 && hub)
        return hub;
    if (!create)
        return nullptr;
    tables_make(patcher);
    hub = static_cast<t_object *>(object_new(syms().nobox, syms().param_hub, patcher));
    if (!hub)
        return nullptr;
    object_obex_store(patcher, syms()._parameter_hub, hub);
    object_attach_byptr_register(patcher, hub, syms().nobox);
    return hub;
}

t_object *object_parameter_get_param_object(t_object *patcher, t_symbol *name)
{
    t_object *holder = jpatcher_get_hubholder(patcher);
    if (!holder)
        return nullptr;
    t_param_object *p = lookup_name(name_table(param_object_patcher_to_hashtab_name(holder)), name);
    return p ? &p->ob : nullptr;
}

long param_object_determine_readonly(_param_object *px)
{
    t_param_object *x = rec(px);
    if (!x || !x->owner)
        return 0;
    t_object *holder = jpatcher_get_hubholder(owner_patcher(x));
    for (t_object *p = owner_patcher(x); p && p != holder; p = jpatcher_getparentpatcher(p)) {
        t_symbol *fp = object_attr_get(p, syms().filepath) ? object_attr_getsym(p, syms().filepath) : nullptr;
        if (fp && fp->name[0])
            return 1;
    }
    return 0;
}

void param_object_loadfn(_param_object *px)
{
    t_param_object *x = rec(px);
    if (!x)
        return;
    const t_syms &s = syms();
    // 1. The hub holder, and the parameter moved to it.
    t_object *holder = param_object_toplevelpatcher(px);
    if (!holder || (x->bogus && !x->initialized))
        return;
    if (holder == x->patcher && x->initialized)
        return;
    if (holder != x->patcher) {
        if (x->patcher)
            object_detach_byptr(x, x->patcher);
        object_attach_byptr_register(x, holder, s.nobox);
        x->patcher = holder;
    }
    // 2. The hub, and a fresh speed-limit clock on its scheduler: the old
    // one goes with what it held back, the new one is made when first needed.
    t_object *hub = parameter_get_hub_for_patcher(holder, 1);
    if (!hub)
        cpost("missing phub in loadfn\n");
    if (x->speedclock)
        object_free(x->speedclock);
    x->speedclock = nullptr;
    x->speedsched = hub && zgetfn(hub, s.getscheduler) ? object_method(hub, s.getscheduler) : nullptr;
    x->speedwanted = 1;
    // 3. The tables.
    x->tablename = param_object_patcher_to_hashtab_name(holder);
    t_hashtab *names = name_table(x->tablename);
    t_hashtab *rev = reverse_table(x->tablename);
    if (!names)
        cpost("missing htab in loadfn\n");
    if (!rev)
        cpost("missing rtab in loadfn\n");
    // 4. What the hub kept for this box.
    t_cached cache = cached_for_box(x, hub);
    // 5. A name for a parameter that has none.
    t_symbol *candidate =
        cache.have && cache.longname && cache.longname != s.empty ? cache.longname : x->longname;
    bool namechanged = candidate != x->longname;
    // A rename has already replaced the name; the one it replaced is kept.
    if (x->old_longname && x->old_longname != candidate)
        namechanged = true;
    if (!candidate || candidate == s.empty) {
        t_object *box = owner_box(x);
        t_symbol *vn = box ? jbox_get_varname(box) : nullptr;
        if (vn && vn != s.empty)
            candidate = vn;
        else
            candidate = jpatcher_uniqueboxname(holder, object_classname(x->owner));
        namechanged = true;
    }
    // 6 and 7. The name made unique within the holder.
    t_param_object *taken = nullptr;
    t_param_object *held = lookup_name(names, candidate);
    if (held == x) {
        x->initialized = 1;
        finish_rename(x, namechanged && candidate != x->longname);
        x->longname = candidate;
        record_written();
        cache.release();
        return;
    }
    if (held && is_placeholder(held)) {
        take_over(x, held, names, rev, held->bogus == 2 && !jpatcher_loading_eventcontext());
        taken = held;
    } else if (held) {
        std::string base = candidate->name;
        if (size_t cut = base.find('['); cut != std::string::npos)
            base.resize(cut);
        const t_atom_long n = std::max<t_atom_long>(1, names_count(names));
        t_atom_long lower = 1, upper = n + 1;
        // The probes differ only in their number: the base and its bracket
        // are written once.
        std::string probe = base + "[";
        const size_t digits = probe.size();
        auto probe_name = [&](t_atom_long k) {
            char num[24];
            const auto end = std::to_chars(num, num + sizeof num, static_cast<long long>(k)).ptr;
            probe.resize(digits);
            probe.append(num, end);
            probe += ']';
            return gensym(probe.c_str());
        };
        // A probe is its text, unless the interning shortens it or gives it
        // the context's number: such bases are probed by name.
        const bool by_number = probe.size() + 24 < SYMBOL_MAXLENGTH && base.compare(0, 3, "---") != 0;
        for (;;) {
            const t_atom_long k = t_atom_long(std::floor(double(lower + upper) * 0.5 + 0.5));
            t_symbol *ps = by_number ? nullptr : probe_name(k);
            t_param_object *p = by_number ? lookup_suffixed(names, base, k) : lookup_name(names, ps);
            // Only a probe that ends the search needs its name.
            if (p ? p != x && !is_placeholder(p) : k > lower) {
                if (!p)
                    upper = k - 1;
                else {
                    upper = std::max(upper, lower + 1);
                    lower = k + 1;
                }
                continue;
            }
            if (!ps)
                ps = probe_name(k);
            if (p == x) {
                // Already registered under a suffixed name: keep it.
                const bool changed = ps != x->longname;
                x->longname = ps;
                record_written();
                x->initialized = 1;
                if (changed)
                    touch(x, s.parameter_longname);
                cache.release();
                return;
            }
            if (p) {
                // A placeholder's name is taken over.
                take_over(x, p, names, rev, false);
                taken = p;
            }
            candidate = ps;
            break;
        }
        namechanged = true;
    }
    // 8. The previous entries leave the tables.
    if (!taken)
        tables_remove(x);
    // 9. The name.
    if (candidate != x->longname) {
        t_symbol *old = x->old_longname;
        if (!old)
            x->old_longname = x->longname ? x->longname : s.empty;
        else if (lookup_name(names, old) == x) {
            names_chuck(names, old);
            rev_chuck(rev, x);
        }
        x->longname = candidate;
        record_written();
        namechanged = true;
    }
    // 10. Short name and order.
    bool shortchanged = false;
    if (cache.shortname && cache.shortname != s.empty && cache.shortname != x->shortname) {
        x->shortname = cache.shortname;
        shortchanged = true;
    } else if (!x->shortname || x->shortname == s.empty) {
        x->shortname = x->longname;
        shortchanged = true;
    }
    if (cache.order >= 0 && cache.order != x->order) {
        x->order = cache.order;
        record_written();
    }
    // 11. Read-only, and the entries.
    x->readonly = char(param_object_determine_readonly(px));
    if (names)
        names_store(names, x->longname, x);
    rev_store(rev, x, x->longname);
    // 12. The hub hears of the substitution.
    if (taken && hub && zgetfn(hub, s.substitute_curdata))
        object_method(hub, s.substitute_curdata, taken, x);
    // 13. Saved attributes.
    if (cache.dict) {
        apply_entries(x, cache.dict, s.parameter_longname, s.parameter_order);
        if (x->overrides)
            object_free(x->overrides);
        x->overrides = cache.dict;
    }
    // 14. Initialised; the linear value clipped and stepped again.
    x->initialized = 1;
    param_object_parameter_do_tarnval_set(px, x->tarnval);
    // 15. The initial output.
    param_begin_setting_state(px, 0, 1);
    if (cache.stored) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(cache.stored, &ac, &av);
        if (ac > 0)
            object_attr_setvalueof(&x->ob, s.parameter_kivval, ac, av);
    } else if (x->initial && x->initial_enable) {
        const bool gathered = hub && zgetfn(hub, s.has_gathered) && object_method(hub, s.has_gathered);
        if ((!jpatcher_in_toplevel_load(holder) && !jpatcher_is_in_kivtilde(holder)) || gathered) {
            long ac = 0;
            t_atom *av = nullptr;
            atomarray_getatoms(x->initial, &ac, &av);
            if (ac > 0)
                object_attr_setvalueof(&x->ob, s.parameter_kivval, ac, av);
        }
    }
    param_end_setting_state();
    // 16. The automation value follows; the placeholder goes.
    x->autoval = x->tarnval;
    if (cache.stored)
        object_free(cache.stored);
    if (taken)
        object_free(taken);
    param_object_get_automation_state(px);
    // 17. Clients hear of new names.
    finish_rename(x, namechanged);
    if (shortchanged)
        touch(x, s.parameter_shortname);
}

void param_object_copy(_param_object *pfrom, _param_object *pto)
{
    t_param_object *from = rec(pfrom), *to = rec(pto);
    if (!from || !to || from == to)
        return;
    auto clone = [](auto *o) -> decltype(o) {
        return o ? reinterpret_cast<decltype(o)>(object_clone(reinterpret_cast<t_object *>(o))) : nullptr;
    };
    to->longname = from->longname;
    to->shortname = from->shortname;
    to->order = from->order;
    to->index = from->index;
    to->autostate = from->autostate;
    to->dirty = from->dirty;
    to->assign_midi = from->assign_midi;
    to->assign_key = from->assign_key;
    to->assign_macro = from->assign_macro;
    to->learning_mode = from->learning_mode;
    to->mapping_index = from->mapping_index;
    to->fileref_path = from->fileref_path;
    to->fileref_displaypath = from->fileref_displaypath;
    to->fileref_displayname = from->fileref_displayname;
    to->readonly = from->readonly;
    to->type = from->type;
    to->type_enable = from->type_enable;
    to->mmin = from->mmin;
    to->mmax = from->mmax;
    set_atoms(to->enumvals, to->enumcount, from->enumcount, from->enumvals);
    set_atoms(to->enumicons, to->enumiconcount, from->enumiconcount, from->enumicons);
    to->lmin = from->lmin;
    to->lmax = from->lmax;
    to->modmode = from->modmode;
    to->modmin = from->modmin;
    to->modmax = from->modmax;
    to->initial_enable = from->initial_enable;
    if (to->initial)
        object_free(to->initial);
    to->initial = clone(from->initial);
    to->unitstyle = from->unitstyle;
    to->exponent = from->exponent;
    to->steps = from->steps;
    to->speedlim = from->speedlim;
    to->defer = from->defer;
    to->units = from->units;
    to->info = from->info;
    to->annotation_name = from->annotation_name;
    to->invisible = from->invisible;
    record_written();
    systhread_mutex_lock(from->bloblock);
    t_atomarray *stored = clone(from->blobval);
    systhread_mutex_unlock(from->bloblock);
    systhread_mutex_lock(to->bloblock);
    t_atomarray *old = to->blobval;
    to->blobval = stored;
    systhread_mutex_unlock(to->bloblock);
    if (old)
        object_free(old);
    if (to->overrides)
        object_free(to->overrides);
    to->overrides = from->overrides ? dictionary_clone(from->overrides) : nullptr;
    to->marksdocument = 1;
    to->initialized = 1;
}

namespace
{
void bogusify_held(_param_object *px, t_object *owner);
}

void param_object_bogusify(_param_object *px, t_object *owner)
{
    t_param_object *x = rec(px);
    if (!x)
        return;
    // The host's thread may be ticking this parameter: the owner goes only
    // between two ticks.
    struct Args {
        _param_object *px;
        t_object *owner;
    } args{px, owner};
    t_object *hub = x->owner ? param_object_get_hub(px) : nullptr;
    param_hub_with_ticks_held(
        hub,
        [](void *a) {
            auto *p = static_cast<Args *>(a);
            bogusify_held(p->px, p->owner);
        },
        &args);
}

namespace
{
void bogusify_held(_param_object *px, t_object *owner)
{
    t_param_object *x = rec(px);
    if (owner)
        object_detach_byptr(x, owner);
    // Never registered, so no later owner can find it by name.
    const bool unregistered = !x->tablename || x->tablename == syms().empty;
    if (unregistered && x->patcher) {
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
    }
    if (!x->patcher) {
        x->owner = nullptr;
        record_written();
        clear_caches(x);
        if (unregistered)
            free_later(x);
        return;
    }
    object_detach_byptr(x, x->patcher);
    x->patcher = nullptr;
    int32_t state = 2;
    if (x->owner) {
        boxpath_set(x, param_object_get_boxpath(px));
        t_object *patcher = owner_patcher(x);
        const char *name = current_transaction(patcher);
        const char *parent = current_transaction(patcher ? jpatcher_getparentpatcher(patcher) : nullptr);
        if (contains_localized(name, "replace") || contains_localized(name, "Prototype") ||
            contains_localized(name, "Encapsulate") || contains_localized(parent, "De-encapsulate"))
            state = 3;
        long ac = 0;
        t_atom *av = nullptr;
        if (object_attr_getvalueof(&x->ob, syms().parameter_kivval, &ac, &av) == 0) {
            if (x->cached)
                sysmem_freeptr(x->cached);
            x->cached = nullptr;
            x->cachedcount = 0;
            long n = 0;
            t_atom *fixed = nullptr;
            parameter_atom_fix_objects(ac, av, &n, &fixed);
            x->cached = fixed;
            x->cachedcount = n;
        }
        if (av)
            sysmem_freeptr(av);
    }
    x->owner = nullptr;
    clear_caches(x);
    x->bogus = state;
    record_written();
    // The hub and the mapping tables hear it: a mapping of a parameter whose
    // owner is gone goes with it.
    touch(x, syms().parameter_bogus);
}
} // namespace
