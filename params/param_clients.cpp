// Clients that are not boxes: a listener that reads, writes and watches one
// parameter of a patcher by long name, and an info provider that lists and
// describes a patcher's parameters and reports which came and went. Both
// tell their own clients "modified" from the main thread.

#include "params/param_object.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

using namespace params;

namespace
{

// Follows one parameter by name. hub and table are cached by connect and cleared when their free
// notice arrives, so either can be null between calls and each use goes through connect first.
struct t_paramlistener {
    t_object ob;
    t_object *patcher;
    t_qelem *qelem;
    t_symbol *name;
    t_hashtab *table;
    t_object *hub;
};

// Keeps in reported the names its client was last told of, the baseline getchanges compares with.
// It is a pointer because object_alloc runs no C++ constructors, so a set held by value would
// never be constructed.
struct t_paraminfoprovider {
    t_object ob;
    t_object *patcher;
    t_qelem *qelem;
    t_hashtab *table;
    t_object *hub;
    std::unordered_set<t_symbol *> *reported;
};

t_kivclass *s_listener = nullptr;
t_kivclass *s_provider = nullptr;

// Runs from the qelem. Several sets before it runs give one notice, which carries no data, so
// clients have to ask again for what changed.
void tell_modified(t_object *x)
{
    object_notify(x, syms().modified, nullptr);
}

// The hub of the patcher's top-level patcher, made when need be, and its
// name table; false without a hub.
bool connect(t_object *self, t_object *patcher, t_object *&hub, t_hashtab *&table, bool attach_table)
{
    // Both are cached after the first success, so repeated calls cost nothing. If just one was
    // lost, only that one is fetched again below.
    if (hub && table)
        return true;
    if (!hub) {
        hub = parameter_get_hub_for_patcher(patcher, 1);
        if (!hub)
            return false;
        // Attaching is what brings the hub's notices, its free notice included, to the notify
        // method of self.
        object_attach_byptr_register(self, hub, syms().nobox);
    }
    if (!table) {
        table = name_table(param_object_patcher_to_hashtab_name(patcher));
        // The provider attaches to the table to hear of names entering and leaving. The listener
        // passes false, since the value notices it waits for come from the hub.
        if (table && attach_table)
            object_attach_byptr(self, reinterpret_cast<t_object *>(table));
    }
    // True promises a hub but not a table, which may still be null here; find and current_names
    // test for that.
    return true;
}

// Null for a name that is missing, and also for a record without an owner. Callers can therefore
// use p->owner without testing it.
t_param_object *find(t_hashtab *table, t_symbol *name)
{
    t_object *v = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &v) || !v)
        return nullptr;
    auto *p = reinterpret_cast<t_param_object *>(v);
    return p->owner ? p : nullptr;
}

// ---------------------------------------------------------------- listener

void listener_free(t_paramlistener *x)
{
    // Detached before the qelem is freed, so that no later hub notice can reach a notify method
    // that would set a freed qelem.
    if (x->hub)
        object_detach_byptr(x, x->hub);
    if (x->qelem)
        qelem_free(x->qelem);
    object_unregister(&x->ob);
}

long listener_getvalue(t_paramlistener *x, long *ac, t_atom **av)
{
    if (!connect(&x->ob, x->patcher, x->hub, x->table, false))
        return 0;
    t_param_object *p = find(x->table, x->name);
    if (!p)
        return -1;
    // The owner's valueof attribute is asked first; the general value call below serves owners
    // that lack the attribute or whose attribute read fails.
    if (object_attr_get(p->owner, syms().valueof) &&
        object_attr_getvalueof(p->owner, syms().valueof, ac, av) == 0)
        return 0;
    return object_getvalueof_ext(p->owner, ac, av, nullptr);
}

// Shared by both set methods. Silent skips only the wake-up made here: a parameter_valuemodified
// notice from the hub for the same name still sets the qelem in listener_notify.
long listener_set(t_paramlistener *x, long ac, t_atom *av, bool silent)
{
    if (!connect(&x->ob, x->patcher, x->hub, x->table, false))
        return 0;
    t_param_object *p = find(x->table, x->name);
    if (!p)
        return -1;
    // Starts as a failure, so an owner without a valueof attribute goes straight to the second way
    // of setting, just like one whose attribute refused the value.
    long r = -1;
    if (object_attr_get(p->owner, syms().valueof))
        r = object_attr_setvalueof(p->owner, syms().valueof, ac, av);
    if (r != 0)
        r = object_setvalueof_ext(p->owner, ac, av, nullptr);
    if (r == 0 && !silent)
        qelem_set(x->qelem);
    return r;
}

long listener_setvalue(t_paramlistener *x, long ac, t_atom *av)
{
    return listener_set(x, ac, av, false);
}

long listener_setvalue_silent(t_paramlistener *x, long ac, t_atom *av)
{
    return listener_set(x, ac, av, true);
}

// The hub sends parameter_valuemodified for every parameter it holds, with the long name as data.
// Symbols are unique per text, so comparing pointers is enough to pick out the one followed.
void listener_notify(t_paramlistener *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    if (msg == syms().free) {
        if (sender == x->hub)
            x->hub = nullptr;
        if (sender == x->table)
            x->table = nullptr;
        object_detach_byptr(x, sender);
    } else if (msg == syms().parameter_valuemodified && data == x->name) {
        qelem_set(x->qelem);
    }
}

// ---------------------------------------------------------------- info provider

void provider_free(t_paraminfoprovider *x)
{
    // Unlike the listener, the provider is attached to the table too, so both attachments end
    // before the qelem and the set go.
    if (x->table)
        object_detach_byptr(x, x->table);
    if (x->hub)
        object_detach_byptr(x, x->hub);
    if (x->qelem)
        qelem_free(x->qelem);
    delete x->reported;
    object_unregister(&x->ob);
}

// The names of working parameters, sorted.
long current_names(t_paraminfoprovider *x, t_atom_long *n, t_symbol ***names)
{
    *n = 0;
    *names = nullptr;
    // On either failure names stays null and the count 0, so a caller that ignores the result sees
    // an empty list. On success the caller frees the array with sysmem_freeptr.
    if (!x->table)
        return -1;
    t_atom_long count = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(x->table, &count, &keys))
        return -1;
    // Packs the array in place: kept never passes i, so no key is overwritten before it is read.
    // With keys a, b, c and b ownerless, c moves to slot 1 and the count is 2.
    t_atom_long kept = 0;
    for (t_atom_long i = 0; i < count; ++i)
        if (find(x->table, keys[i]))
            keys[kept++] = keys[i];
    if (kept)
        symbolarray_sort(long(kept), keys);
    *n = kept;
    *names = keys;
    return 0;
}

// Copies the symbols into atoms, so the caller may free names right afterwards. An empty list is a
// success with count 0 and leaves av as it was; a failed allocation gives -4.
long answer_syms(t_symbol **names, t_atom_long n, long *ac, t_atom **av)
{
    *ac = 0;
    if (n <= 0)
        return 0;
    char alloc = 0;
    if (atom_alloc_array(long(n), ac, av, &alloc))
        return -4;
    for (t_atom_long i = 0; i < n; ++i)
        atom_setsym(*av + i, names[i]);
    *ac = long(n);
    return 0;
}

long provider_getnames(t_paraminfoprovider *x, long *ac, t_atom **av)
{
    connect(&x->ob, x->patcher, x->hub, x->table, true);
    t_atom_long n = 0;
    t_symbol **names = nullptr;
    if (current_names(x, &n, &names))
        return -1;
    const long r = answer_syms(names, n, ac, av);
    if (names)
        sysmem_freeptr(names);
    return r;
}

const char *type_name(long t)
{
    static const char *const k[] = {"float", "int", "enum", "blob", "file"};
    return t >= 0 && t <= 4 ? k[t] : "<unknown>";
}

const char *visibility_name(long v)
{
    static const char *const k[] = {"automated", "storedonly", "hidden"};
    return v >= 0 && v <= 2 ? k[v] : "<unknown>";
}

// The dictionary handed out belongs to the caller. box may be null when the box is not wanted, and
// the box returned may itself be null when the owner has no such entry.
long provider_getinfo(t_paraminfoprovider *x, t_symbol *name, t_dictionary **out, t_object **box)
{
    connect(&x->ob, x->patcher, x->hub, x->table, true);
    t_param_object *p = find(x->table, name);
    if (!p || !out)
        return -1;
    t_dictionary *d = dictionary_new();
    if (!d)
        return -4;
    t_object *b = nullptr;
    object_obex_lookup(p->owner, syms().B, &b);
    t_symbol *script = b ? jbox_get_varname(b) : nullptr;
    dictionary_appendsym(d, gensym("longname"), p->longname);
    dictionary_appendsym(d, gensym("shortname"), p->shortname);
    dictionary_appendsym(d, gensym("scriptname"), script ? script : syms().empty);
    dictionary_appendsym(d, gensym("type"), gensym(type_name(p->type)));
    long vis = p->invisible;
    // Blob and file parameters are never described as automated: 0 and 1 both become 1, anything
    // else 2. A blob whose invisible is 0 is thus reported as "storedonly".
    if (p->type >= k_blob)
        vis = vis <= 1 ? 1 : 2;
    dictionary_appendsym(d, gensym("visibility"), gensym(visibility_name(vis)));
    if (p->type == k_enum)
        dictionary_appendatoms(d, gensym("enumvals"), p->enumcount, p->enumvals);
    if (p->initial_enable && p->initial) {
        long n = 0;
        t_atom *a = nullptr;
        atomarray_getatoms(p->initial, &n, &a);
        dictionary_appendatoms(d, gensym("initial"), n, a);
    }
    // The numeric range is given only for types up to k_enum, so readers must expect these three
    // keys to be absent for blob and file.
    if (p->type <= k_enum) {
        dictionary_appendfloat(d, gensym("min"), effective_min(p));
        dictionary_appendfloat(d, gensym("max"), effective_max(p));
        dictionary_appendfloat(d, gensym("exponent"), p->exponent);
    }
    *out = d;
    if (box)
        *box = b;
    return 0;
}

// Compares the names now with those of the last call, then makes the present names the new
// baseline. With a and b reported and b and c present, c is added and a removed.
long provider_getchanges(t_paraminfoprovider *x, long *addc, t_atom **addv, long *remc, t_atom **remv)
{
    *addc = *remc = 0;
    *addv = *remv = nullptr;
    connect(&x->ob, x->patcher, x->hub, x->table, true);
    t_atom_long n = 0;
    t_symbol **names = nullptr;
    // Without a table this yields no names, and everything reported before comes out as removed.
    current_names(x, &n, &names);
    auto *now = new std::unordered_set<t_symbol *>(names, names + n);
    std::vector<t_symbol *> added, removed;
    for (t_atom_long i = 0; i < n; ++i)
        if (x->reported->empty() || !x->reported->count(names[i]))
            added.push_back(names[i]);
    for (t_symbol *s : *x->reported)
        if (!now->count(s))
            removed.push_back(s);
    // A hash set has no useful order, so the removed names are sorted here; the added ones keep
    // the sorted order of current_names.
    if (removed.size() > 1)
        symbolarray_sort(long(removed.size()), removed.data());
    answer_syms(added.data(), t_atom_long(added.size()), addc, addv);
    answer_syms(removed.data(), t_atom_long(removed.size()), remc, remv);
    // Replaced only after both loops have read the old set.
    delete x->reported;
    x->reported = now;
    if (names)
        sysmem_freeptr(names);
    return -1;
}

void provider_notify(t_paraminfoprovider *x, t_symbol *, t_symbol *msg, void *sender, void *data)
{
    const t_syms &s = syms();
    if (msg == s.free) {
        if (sender == x->hub)
            x->hub = nullptr;
        if (sender == x->table)
            x->table = nullptr;
        object_detach_byptr(x, sender);
        // Losing the hub or the table changes what the provider would answer, so its clients are
        // told to ask again.
        qelem_set(x->qelem);
        return;
    }
    if (msg == s.hashtab_entry_new || msg == s.hashtab_entry_free) {
        qelem_set(x->qelem);
        return;
    }
    if (msg == s.param_modify && data) {
        auto *p = static_cast<t_param_object *>(sender);
        if (data == s.parameter_bogus && p && p->bogus == 2)
            qelem_set(x->qelem);
    }
}

} // namespace

namespace params
{
void jsutils_init()
{
    // Both classes are made together, so testing one is enough. Until this has run, the two
    // functions that make clients return null.
    if (s_listener)
        return;
    s_listener =
        class_new("paramlistener", nullptr, fn(listener_free), long(sizeof(t_paramlistener)), nullptr, 0);
    class_addmethod(s_listener, fn(listener_notify), "notify", A_CANT, 0);
    class_addmethod(s_listener, fn(listener_getvalue), "getvalue", A_CANT, 0);
    class_addmethod(s_listener, fn(listener_setvalue), "setvalue", A_CANT, 0);
    class_addmethod(s_listener, fn(listener_setvalue_silent), "setvalue_silent", A_CANT, 0);
    class_register(gensym("nobox"), s_listener);
    s_provider = class_new("paraminfoprovider", nullptr, fn(provider_free), long(sizeof(t_paraminfoprovider)),
                           nullptr, 0);
    class_addmethod(s_provider, fn(provider_notify), "notify", A_CANT, 0);
    class_addmethod(s_provider, fn(provider_getnames), "getnames", A_CANT, 0);
    class_addmethod(s_provider, fn(provider_getinfo), "getinfo", A_CANT, 0);
    class_addmethod(s_provider, fn(provider_getchanges), "getchanges", A_CANT, 0);
    class_register(gensym("nobox"), s_provider);
}
} // namespace params

t_object *param_listener_new(t_object *patcher, t_symbol *longname)
{
    if (!patcher || !longname || !s_listener)
        return nullptr;
    auto *x = static_cast<t_paramlistener *>(object_alloc(s_listener));
    if (!x)
        return nullptr;
    x->patcher = jpatcher_get_toppatcher(patcher);
    x->name = longname;
    x->qelem = qelem_new(x, fn(tell_modified));
    // Registration is what lets clients attach and receive the notices sent by tell_modified.
    object_register_unique(syms().nobox, symbol_unique(), &x->ob);
    // A failure here is not fatal: the get and set methods call connect again each time.
    connect(&x->ob, x->patcher, x->hub, x->table, false);
    return &x->ob;
}

t_object *param_infoprovider_new(t_object *patcher)
{
    if (!patcher || !s_provider)
        return nullptr;
    auto *x = static_cast<t_paraminfoprovider *>(object_alloc(s_provider));
    if (!x)
        return nullptr;
    x->patcher = jpatcher_get_toppatcher(patcher);
    x->qelem = qelem_new(x, fn(tell_modified));
    // Starts empty, so the first getchanges reports every working parameter as added.
    x->reported = new std::unordered_set<t_symbol *>();
    object_register_unique(syms().nobox, symbol_unique(), &x->ob);
    connect(&x->ob, x->patcher, x->hub, x->table, true);
    return &x->ob;
}
