// Object defaults: the defaults class and its process-wide instance, the
// default attributes with their getter and setter, the lookups that boxes
// make, change notifications and update transactions.

#include "kernel/object/attributes_internal.h"
#include "kernel/prefs/objdefaults_internal.h"
#include "kernel/prefs/prefs_seams.h"
#include "kiv_translation.h"
#include "kiv.h"
#include "kiv_objdefaults.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{

// What a default attribute holds beside its attribute-attributes.
struct Default {
    // Tells which defaults object an entry belongs to, since s_defaults holds the entries of all
    // of them; defaults_free removes by it.
    t_defaults *owner;
    // name joins the other two, as in "jpatcher_bgcolor", and is the attribute's name on the
    // defaults object. attrname is the short form, "bgcolor", under which boxes know it.
    t_symbol *name, *classname, *attrname;
    t_atomarray *list; // a list value (a colour); null for one plain atom
    t_atom single;
};

t_kivclass *s_class;
// The process-wide defaults. Other t_defaults objects can hang on a box or a patcher and take
// precedence over it in defaults_attr_getvalueof.
t_defaults *s_instance;
std::once_flag s_once;
std::unordered_map<t_object *, Default> s_defaults; // keyed by the attribute
// Guards s_defaults and the values in it. Being recursive, it lets a call made under the lock come
// back into this code on the same thread.
std::recursive_mutex s_lock;
// Set when a value of the process-wide instance changes through the attribute setter; changes to
// other defaults objects don't touch it.
bool s_changed;
// While a file is applied, the names whose values were refused.
std::vector<std::string> *s_refusals;

t_symbol *ps_defaults()
{
    return gensym("defaults");
}

// Call it with s_lock held and use the result under the same lock: the pointer leads into the map
// and dies when the entry is erased. Adding other entries does not move it.
Default *default_of(t_object *attr)
{
    auto it = s_defaults.find(attr);
    return it == s_defaults.end() ? nullptr : &it->second;
}

bool is_number(const t_atom *a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

// Whether the atoms can replace the default's value: numbers for numbers,
// symbols for symbols, at least one of them.
bool fits(const Default &d, long argc, const t_atom *argv)
{
    if (argc <= 0 || !argv)
        return false;
    long n = 0;
    t_atom *av = nullptr;
    if (d.list) {
        atomarray_getatoms(d.list, &n, &av);
    } else {
        n = 1;
        av = const_cast<t_atom *>(&d.single);
    }
    // An empty list has no types to compare with, so it accepts whatever comes.
    if (n <= 0)
        return true;
    for (long i = 0; i < argc; i++) {
        // Atoms beyond the current length are checked against the last one. With a default of four
        // floats, a fifth atom is compared with the fourth, so a list may grow or shrink as long
        // as the kinds agree.
        const t_atom *ref = av + (i < n ? i : n - 1);
        if (is_number(ref) != is_number(argv + i))
            return false;
        if (atom_gettype(ref) == A_SYM && atom_gettype(argv + i) != A_SYM)
            return false;
    }
    return true;
}

// Hands out the stored atoms themselves, not a copy. They must not be freed, and they hold good
// only until the value is next changed, so callers copy them before anything can run that sets it.
void current(const Default &d, long *n, t_atom **av)
{
    if (d.list) {
        atomarray_getatoms(d.list, n, av);
    } else {
        *n = 1;
        *av = const_cast<t_atom *>(&d.single);
    }
}

long default_get(t_object *, t_object *attr, long *argc, t_atom **argv)
{
    std::lock_guard<std::recursive_mutex> g(s_lock);
    Default *d = default_of(attr);
    if (!d || !argc || !argv)
        return -1;
    long n = 0;
    t_atom *av = nullptr;
    current(*d, &n, &av);
    // A caller that brings a buffer gives its size in argc and gets at most that many atoms: a
    // four-atom colour read into room for three yields three. Otherwise an array is allocated
    // here, which the caller frees with sysmem_freeptr.
    if (*argc && *argv) {
        n = std::min(n, *argc);
    } else {
        *argv = n ? static_cast<t_atom *>(sysmem_newptr(n * (long)sizeof(t_atom))) : nullptr;
        if (n && !*argv) {
            *argc = 0;
            return -4;
        }
    }
    for (long i = 0; i < n; i++)
        (*argv)[i] = av[i];
    *argc = n;
    return 0;
}

// Checks the new value, records the old and new ones, stores, and then either notifies or leaves
// the news to the open transaction. A refused value changes nothing.
long default_set(t_object *x, t_object *attr, long argc, t_atom *argv)
{
    // A unique_lock because it has to be released before the notification further down.
    std::unique_lock<std::recursive_mutex> g(s_lock);
    Default *d = default_of(attr);
    if (!d)
        return -1;
    if (!fits(*d, argc, argv)) {
        if (s_refusals)
            s_refusals->push_back(d->name->name);
        return -1;
    }
    long on = 0;
    t_atom *ov = nullptr;
    current(*d, &on, &ov);
    // Both values are copied here, since ov points into the storage that is overwritten next.
    std::vector<t_atom> old(ov, ov + on), now(argv, argv + argc);
    // The record points into the two local vectors, so it is good only until this method returns.
    // Whoever keeps it longer must copy the atoms.
    t_defaults_change record{x,    (long)old.size(), old.data(), d->attrname, d->classname,
                             argc, now.data(),       d->name};
    auto *self = reinterpret_cast<t_defaults *>(x);
    if (self->transaction)
        objdefaults_transaction_record(self, &record);
    // A list is changed in place, and objdefaults_setvalue made that same list object the "value"
    // of the attribute, so nothing more is needed. A plain atom was copied there and has to be
    // written again.
    if (d->list) {
        atomarray_setatoms(d->list, argc, argv);
    } else {
        d->single = argv[0];
        object_attr_addattr_atoms(x, d->name->name, "value", gensym("atom"), 0, 1, &d->single);
    }
    if (x == &s_instance->ob)
        s_changed = true;
    // Released before notifying, so that listeners run their own code without this method's hold
    // on the lock.
    g.unlock();
    if (!self->transaction)
        object_notify(x, gensym("defaultvaluechanged"), &record);
    return 0;
}

// Patcher attributes are grouped under "Patcher", other classes under their own name. The filter
// for the common tab in the inspector relies on that spelling.
t_symbol *category_of(t_symbol *classname)
{
    return classname == gensym("jpatcher") ? gensym("Patcher") : classname;
}

void *defaults_new_method()
{
    auto *x = static_cast<t_defaults *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->classes = hashtab_new(0);
    x->transaction = 0;
    x->transactions = nullptr;
    return x;
}

t_atom_long free_class_table(t_hashtab_entry *e, void *)
{
    if (e->value)
        object_free(e->value);
    return 0;
}

void defaults_free(t_defaults *x)
{
    std::lock_guard<std::recursive_mutex> g(s_lock);
    // Entries of other defaults objects share the map, so just those owned by x are removed. erase
    // returns the next iterator, which keeps the walk valid.
    for (auto it = s_defaults.begin(); it != s_defaults.end();) {
        if (it->second.owner == x) {
            if (it->second.list)
                object_free(it->second.list);
            it = s_defaults.erase(it);
        } else {
            ++it;
        }
    }
    if (x->classes) {
        // The tables per class are freed first and the outer table is dropped after them. The
        // inner tables are flagged as holding references, so the attributes are not freed through
        // them.
        hashtab_funall(x->classes, free_class_table, nullptr);
        hashtab_chuck(x->classes);
    }
    objdefaults_transaction_clear(x);
}

void defaults_notify(t_defaults *, t_symbol *, t_symbol *, void *, void *) {}

long defaults_command_enable(t_defaults *, t_symbol *)
{
    return 1;
}

// Puts back the factory values, which objdefaults_setvalue keeps in the prototype dictionary of
// the defaults class. Each goes through the normal setter, so listeners and an open transaction
// learn of it.
void defaults_defaultdefaults(t_defaults *x)
{
    t_dictionary *proto = dictionary_prototypefromclass(s_class);
    // The names are gathered under the lock and applied after it is released. Setting a value can
    // run listeners, and one that adds or removes a default would disturb a walk of the map.
    std::vector<t_symbol *> names;
    {
        std::lock_guard<std::recursive_mutex> g(s_lock);
        for (auto &[attr, d] : s_defaults)
            if (d.owner == x)
                names.push_back(d.name);
    }
    for (t_symbol *name : names) {
        long n = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(proto, name, &n, &av) == 0 && n > 0)
            object_attr_setvalueof(&x->ob, name, n, av);
    }
}

// Returns the object's own default, or makes one that starts as a copy of the process-wide
// default. Null means that neither place knows the attribute.
t_object *defaults_initnameddefault(t_defaults *x, t_symbol *classname, t_symbol *attrname)
{
    if (t_object *own = defaults_class_attr_get(&x->ob, classname, attrname))
        return own;
    t_object *global = s_instance && x != s_instance
                           ? defaults_class_attr_get(&s_instance->ob, classname, attrname)
                           : nullptr;
    if (!global)
        return nullptr;
    // A shallow copy: copy.list is still the global default's list, whose atoms are read below and
    // never freed here.
    Default copy;
    {
        std::lock_guard<std::recursive_mutex> g(s_lock);
        Default *d = default_of(global);
        if (!d)
            return nullptr;
        copy = *d;
    }
    t_object *attr = objdefaults_make(x, classname, attrname, copy.list ? 0 : 1, nullptr, 0, nullptr);
    if (!attr)
        return nullptr;
    long n = 0;
    t_atom *av = nullptr;
    current(copy, &n, &av);
    // Since x is not the process-wide instance at this point, this sets its value without touching
    // the factory values.
    objdefaults_setvalue(attr, n, av, copy.list != nullptr);
    // objdefaults_make gave the new attribute an empty label and style, so the descriptive
    // attributes are taken over from the global one.
    for (const char *aa : {"label", "style", "enumvals", "category", "category_first"}) {
        long an = 0;
        t_atom *aav = nullptr;
        if (object_attr_attr_getvalueof(&s_instance->ob, copy.name, gensym(aa), &an, &aav) == 0 && an > 0)
            object_attr_addattr_atoms(&x->ob, copy.name->name, aa, gensym("atom"), 0, an, aav);
        if (aav)
            sysmem_freeptr(aav);
    }
    return attr;
}

// Gives a copy of the class's prototype dictionary with the defaults held by x written over it.
// The prototype stays as it was, and the copy belongs to the caller.
t_dictionary *defaults_createoverriddenprototype(t_defaults *x, t_kivclass *c)
{
    if (!c)
        return nullptr;
    t_dictionary *proto = dictionary_prototypefromclass(c);
    if (!proto)
        return nullptr;
    t_dictionary *copy = dictionary_clone(proto);
    if (!copy)
        return nullptr;
    // Only the class's own defaults: boxes are made from this often.
    t_object *table = nullptr;
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_lookup(x->classes, c->name, &table) == 0 && table &&
        hashtab_getkeys(reinterpret_cast<t_hashtab *>(table), &n, &keys) == 0 && keys) {
        std::lock_guard<std::recursive_mutex> g(s_lock);
        for (t_atom_long i = 0; i < n; i++) {
            t_object *attr = nullptr;
            Default *d = hashtab_lookup(reinterpret_cast<t_hashtab *>(table), keys[i], &attr) == 0
                             ? default_of(attr)
                             : nullptr;
            if (!d)
                continue;
            long vn = 0;
            t_atom *av = nullptr;
            current(*d, &vn, &av);
            // Written under the short name, because the prototype is keyed by the class's own
            // attribute names: "bgcolor", not "jpatcher_bgcolor".
            dictionary_appendatoms(copy, d->attrname, vn, av);
        }
    }
    if (keys)
        sysmem_freeptr(keys);
    // Must come after the last append, as it closes the copy to changes.
    dictionary_readonly(copy, 1);
    return copy;
}

// ---------------------------------------------------------------- the Object Defaults window

void *defaults_inspector_title(t_defaults *, t_symbol **title)
{
    if (title)
        *title = gensym(str_tr("Object Defaults"));
    return nullptr;
}

void *defaults_inspector_color(t_defaults *, t_jrgba *c)
{
    if (c)
        *c = {0.9, 0.9, 0.9, 1.0};
    return nullptr;
}

void *defaults_inspector_rect(t_defaults *, t_rect *r)
{
    // Sets just the size; the position in the rectangle stays as the caller had it.
    if (r) {
        r->width = 500;
        r->height = 400;
    }
    return nullptr;
}

void *defaults_inspector_clueclass(t_defaults *, t_symbol **s)
{
    if (s)
        *s = gensym("defaults");
    return nullptr;
}

void *defaults_inspector_tabheight(t_defaults *, double *h)
{
    if (h)
        *h = 30;
    return nullptr;
}

void *defaults_inspector_tabextras(t_defaults *, t_symbol **s)
{
    if (s)
        *s = gensym("@scrollmode 1 @tabcolor 0.9 0.9 0.9 1.");
    return nullptr;
}

void *defaults_inspector_toolbarid(t_defaults *, t_symbol **s)
{
    if (s)
        *s = gensym("defaultswindow");
    return nullptr;
}

void *defaults_inspector_customize(t_defaults *, t_object *inspector)
{
    if (inspector)
        object_attr_setlong(inspector, gensym("name_width"), 240);
    return nullptr;
}

void *defaults_inspector_getcommontabname(t_defaults *, t_symbol **s)
{
    // This is the translated title shown on the tab, while patcher_category_filter compares the
    // untranslated category. Don't use one in place of the other.
    if (s)
        *s = gensym(str_tr("Patcher"));
    return nullptr;
}

long patcher_category_filter(t_object *owner, t_symbol *attrname)
{
    return object_attr_attr_getsym(owner, attrname, gensym("category")) == gensym("Patcher");
}

void *defaults_inspector_getcommontabfiltermethod(t_defaults *, method *m)
{
    if (m)
        *m = as_method(patcher_category_filter);
    return nullptr;
}

void make_class()
{
    t_kivclass *c = class_new("defaults", as_method(defaults_new_method), as_method(defaults_free),
                              (long)sizeof(t_defaults), nullptr, 0, 0);
    class_addmethod(c, as_method(defaults_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(defaults_command_enable), "command_enable", A_CANT, 0);
    class_addmethod(c, as_method(defaults_defaultdefaults), "defaultdefaults", 0);
    class_addmethod(c, as_method(objdefaults_loadskin), "loadskin", A_SYM, 0);
    class_addmethod(c, as_method(objdefaults_saveskin), "saveskin", 0);
    class_addmethod(c, as_method(objdefaults_dumpclass), "dumpclass", A_SYM, A_DEFSYM, 0);
    class_addmethod(c, as_method(defaults_initnameddefault), "initnameddefault", A_CANT, 0);
    class_addmethod(c, as_method(defaults_createoverriddenprototype), "createoverriddenprototype", A_CANT, 0);
    struct {
        const char *name;
        method fn;
    } hooks[] = {
        {"inspector_title", as_method(defaults_inspector_title)},
        {"inspector_color", as_method(defaults_inspector_color)},
        {"inspector_rect", as_method(defaults_inspector_rect)},
        {"inspector_clueclass", as_method(defaults_inspector_clueclass)},
        {"inspector_tabheight", as_method(defaults_inspector_tabheight)},
        {"inspector_tabextras", as_method(defaults_inspector_tabextras)},
        {"inspector_toolbarid", as_method(defaults_inspector_toolbarid)},
        {"inspector_customize", as_method(defaults_inspector_customize)},
        {"inspector_getcommontabname", as_method(defaults_inspector_getcommontabname)},
        {"inspector_getcommontabfiltermethod", as_method(defaults_inspector_getcommontabfiltermethod)}};
    for (const auto &h : hooks)
        class_addmethod(c, h.fn, h.name, A_CANT, 0);
    class_register(gensym("nobox"), c);
    // defaults_new_method allocates from s_class, so this must be set before the first instance is
    // made.
    s_class = c;
}

// Same count, and every atom the same value (numbers by value).
bool same_atoms(long an, const t_atom *a, long bn, const t_atom *b)
{
    if (an != bn)
        return false;
    for (long i = 0; i < an; i++) {
        // Numbers of different types can match: an integer 1 equals a float 1.0. Otherwise a box
        // that stores a default in another number type would look changed.
        if (is_number(a + i) && is_number(b + i)) {
            if (atom_getfloat(a + i) != atom_getfloat(b + i))
                return false;
        } else if (!atom_equal(const_cast<t_atom *>(a + i), const_cast<t_atom *>(b + i))) {
            return false;
        }
    }
    return true;
}

// Finds a defaults object attached to x itself. Anything else stored under that name fails the
// class check and counts as none.
t_defaults *scoped_of(t_object *x)
{
    t_object *d = nullptr;
    if (!x || object_obex_lookup(x, ps_defaults(), &d) != 0 || !d || object_class(d) != s_class)
        return nullptr;
    return reinterpret_cast<t_defaults *>(d);
}

} // namespace

// ---------------------------------------------------------------- shared with the files of defaults

t_kivclass *objdefaults_class(void)
{
    // Called for its effect: the class is made together with the instance, so s_class is null
    // before the first call.
    defaults_getinstance();
    return s_class;
}

// Returns the collector that was in place, so that the caller can put it back and collections can
// nest. Passing null stops collecting.
std::vector<std::string> *objdefaults_collect_refusals(std::vector<std::string> *into)
{
    std::vector<std::string> *before = s_refusals;
    s_refusals = into;
    return before;
}

bool objdefaults_changed(void)
{
    return s_changed;
}

void objdefaults_setchanged(bool on)
{
    s_changed = on;
}

// Makes a default attribute on x and enters it in s_defaults and in the index by class. The value
// starts as a plain 0 or an empty list; objdefaults_setvalue gives it its real one.
t_object *objdefaults_make(t_defaults *x, t_symbol *classname, t_symbol *attrname, long single,
                           t_symbol *label, long enumcount, t_atom *enumvals)
{
    t_symbol *name = defaults_sym(classname, attrname);
    if (!x || !name)
        return nullptr;
    t_object *attr =
        attribute_new(name->name, gensym("atom"), 0, as_method(default_get), as_method(default_set));
    if (!attr)
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(s_lock);
        Default d{x, name, classname, attrname, single ? nullptr : atomarray_new(0, nullptr), {}};
        atom_setlong(&d.single, 0);
        // The entry must exist before the attribute is added below, since defaults_class_addattr
        // takes the short name from it.
        s_defaults[attr] = d;
    }
    // On failure the list, the map entry and the attribute are all released, so no entry is left
    // keyed by a freed attribute.
    if (object_addattr(&x->ob, attr) != 0 || defaults_class_addattr(&x->ob, classname, attr) != 0) {
        std::lock_guard<std::recursive_mutex> g(s_lock);
        if (Default *d = default_of(attr); d && d->list)
            object_free(d->list);
        s_defaults.erase(attr);
        object_free(attr);
        return nullptr;
    }
    t_atom a;
    atom_setsym(&a, label ? gensym(str_tr(label->name)) : gensym(""));
    object_attr_addattr_atoms(&x->ob, name->name, "label", gensym("symbol"), 0, 1, &a);
    atom_setsym(&a, gensym(""));
    object_attr_addattr_atoms(&x->ob, name->name, "style", gensym("symbol"), 0, 1, &a);
    atom_setsym(&a, classname);
    object_attr_addattr_atoms(&x->ob, name->name, "classname", gensym("symbol"), 0, 1, &a);
    atom_setsym(&a, attrname);
    object_attr_addattr_atoms(&x->ob, name->name, "attrname", gensym("symbol"), 0, 1, &a);
    if (enumcount > 0 && enumvals)
        object_attr_addattr_atoms(&x->ob, name->name, "enumvals", gensym("atom"), 0, enumcount, enumvals);
    objdefaults_setcategory(x, name, classname);
    return attr;
}

void objdefaults_setcategory(t_defaults *x, t_symbol *name, t_symbol *classname)
{
    t_atom a;
    t_symbol *category = category_of(classname);
    atom_setsym(&a, category);
    object_attr_addattr_atoms(&x->ob, name->name, "category", gensym("symbol"), 0, 1, &a);
    if (category == gensym("Patcher")) {
        atom_setlong(&a, 1);
        object_attr_addattr_atoms(&x->ob, name->name, "category_first", gensym("long"), 0, 1, &a);
    }
}

// Sets a starting value, unlike default_set: there is no check of types, no notification, no
// transaction record, and s_changed stays as it is.
void objdefaults_setvalue(t_object *attr, long argc, t_atom *argv, long aslist)
{
    std::lock_guard<std::recursive_mutex> g(s_lock);
    Default *d = default_of(attr);
    if (!d)
        return;
    // aslist decides the shape, whatever the attribute was made with. A switch creates or frees
    // the list, so pointers obtained earlier through current no longer hold.
    if (aslist && !d->list)
        d->list = atomarray_new(0, nullptr);
    if (!aslist && d->list) {
        object_free(d->list);
        d->list = nullptr;
    }
    t_atom value;
    if (d->list) {
        atomarray_setatoms(d->list, argc, argv);
        atom_setobj(&value, d->list);
    } else {
        // With no atoms a plain default keeps the value it has.
        if (argc > 0 && argv)
            d->single = argv[0];
        value = d->single;
    }
    object_attr_addattr_atoms(&d->owner->ob, d->name->name, "value", gensym("atom"), 0, 1, &value);
    // The factory value is what "unchanged" is measured against.
    if (d->owner == s_instance)
        dictionary_appendatoms(dictionary_prototypefromclass(s_class), d->name, d->list ? argc : 1,
                               d->list ? argv : &d->single);
}

// A plain default counts as 1 and a list as its length. Zero means either an empty list or an
// attribute that is not a default.
long objdefaults_valuesize(t_object *attr)
{
    std::lock_guard<std::recursive_mutex> g(s_lock);
    Default *d = default_of(attr);
    if (!d)
        return 0;
    return d->list ? (long)atomarray_getsize(d->list) : 1;
}

bool objdefaults_islist(t_object *attr)
{
    std::lock_guard<std::recursive_mutex> g(s_lock);
    Default *d = default_of(attr);
    return d && d->list;
}

// ---------------------------------------------------------------- the instance

t_object *defaults_getinstance(void)
{
    // Nothing called from in here may call defaults_getinstance again, or call_once would wait on
    // itself. If the allocation fails, the class stays and later calls return null.
    std::call_once(s_once, [] {
        make_class();
        s_instance = static_cast<t_defaults *>(defaults_new_method());
        if (!s_instance)
            return;
        object_register(gensym("nobox"), symbol_unique(), &s_instance->ob);
        object_attach_byptr(&s_instance->ob, &s_instance->ob);
        gensym("defs")->thing = &s_instance->ob;
    });
    return s_instance ? &s_instance->ob : nullptr;
}

t_symbol *defaults_sym(t_symbol *classname, t_symbol *attrname)
{
    if (!classname || !attrname)
        return nullptr;
    char buf[256];
    // Joins the two names with an underscore: "jpatcher" and "bgcolor" give "jpatcher_bgcolor".
    snprintf(buf, sizeof buf, "%s_%s", classname->name, attrname->name);
    return gensym(buf);
}

t_object *defaults_class_attr_get(t_object *defaults, t_symbol *classname, t_symbol *attrname)
{
    if (!defaults || !classname || !attrname || object_class(defaults) != s_class)
        return nullptr;
    t_object *table = nullptr, *attr = nullptr;
    auto *x = reinterpret_cast<t_defaults *>(defaults);
    // Two steps, class name and then short attribute name, so a class without defaults ends at the
    // first lookup.
    if (hashtab_lookup(x->classes, classname, &table) != 0 || !table ||
        hashtab_lookup(reinterpret_cast<t_hashtab *>(table), attrname, &attr) != 0)
        return nullptr;
    return attr;
}

t_kiv_err defaults_class_addattr(t_object *defaults, t_symbol *classname, t_object *attr)
{
    if (!defaults || !classname || !attr || object_class(defaults) != s_class)
        return -2;
    auto *x = reinterpret_cast<t_defaults *>(defaults);
    t_symbol *attrname = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(s_lock);
        Default *d = default_of(attr);
        // The index is keyed by the short name. The attribute's own name is the joined one, used
        // just when the attribute has no entry in s_defaults.
        attrname = d ? d->attrname : reinterpret_cast<t_attr *>(attr)->name;
    }
    t_object *table = nullptr;
    if (hashtab_lookup(x->classes, classname, &table) != 0 || !table) {
        t_hashtab *made = hashtab_new(13);
        // The attributes belong to the defaults object, not to this index.
        hashtab_flags(made, CONTAINER_FLAG_REF);
        hashtab_store(x->classes, classname, reinterpret_cast<t_object *>(made));
        table = reinterpret_cast<t_object *>(made);
    }
    return hashtab_store(reinterpret_cast<t_hashtab *>(table), attrname, attr);
}

// Looks for a default in three places and takes the first hit: the defaults attached to the
// object, those attached to its patcher, and the process-wide ones. An attribute missing in a
// nearer place falls through to the next, so a scoped object need hold nothing but its overrides.
t_kiv_err defaults_attr_getvalueof(t_object *x, t_symbol *attrname, long *count, t_atom **atoms,
                                   char *allocated)
{
    if (!x || !attrname || !count || !atoms)
        return -2;
    if (allocated)
        *allocated = 0;
    *count = 0;
    *atoms = nullptr;
    t_symbol *classname = object_classname(x);
    t_object *attr = nullptr;
    if (t_defaults *own = scoped_of(x))
        attr = defaults_class_attr_get(&own->ob, classname, attrname);
    if (!attr) {
        t_object *patcher = nullptr;
        if (object_obex_lookup(x, gensym("#P"), &patcher) == 0 && patcher)
            if (t_defaults *theirs = scoped_of(patcher))
                attr = defaults_class_attr_get(&theirs->ob, classname, attrname);
    }
    if (!attr && defaults_getinstance())
        attr = defaults_class_attr_get(&s_instance->ob, classname, attrname);
    std::lock_guard<std::recursive_mutex> g(s_lock);
    Default *d = attr ? default_of(attr) : nullptr;
    if (!d)
        return -1;
    // The caller gets the stored atoms, which is why allocated stays 0: they must not be freed,
    // and they should be copied before anything sets the default.
    current(*d, count, atoms);
    return 0;
}

long defaults_comparevalue(t_object *x, t_symbol *attrname)
{
    long dn = 0;
    t_atom *dv = nullptr;
    char allocated = 0;
    if (defaults_attr_getvalueof(x, attrname, &dn, &dv, &allocated) != 0)
        return 0;
    // Copied first, because reading the object's attribute below may run its getter.
    std::vector<t_atom> def(dv, dv + dn);
    if (allocated && dv)
        sysmem_freeptr(dv);
    long n = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x, attrname, &n, &av) != 0)
        return 0;
    const bool same = same_atoms(n, av, (long)def.size(), def.data());
    if (av)
        sysmem_freeptr(av);
    return same ? 1 : 0;
}

// Applies a changed default to one object, but only if the object still has the old one. When a
// default goes from 12 to 14, a box at 12 becomes 14 and a box that was set to 18 keeps its value.
void defaults_setdefaultvalue(t_object *x, t_defaults_change *record)
{
    if (!x || !record || !record->attrname)
        return;
    long n = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x, record->attrname, &n, &av) != 0)
        return;
    const bool still_default = same_atoms(n, av, record->oldcount, record->oldvalue);
    if (av)
        sysmem_freeptr(av);
    if (still_default)
        object_attr_setvalueof(x, record->attrname, record->newcount, record->newvalue);
}

// Reads a colour from the process-wide instance alone; defaults attached to objects or patchers
// are not consulted. On failure the caller's colour is left as it was.
t_kiv_err defaults_getjrgba(t_symbol *classname, t_symbol *attrname, t_jrgba *c)
{
    t_object *x = defaults_getinstance();
    t_object *attr = defaults_class_attr_get(x, classname, attrname);
    std::lock_guard<std::recursive_mutex> g(s_lock);
    Default *d = attr ? default_of(attr) : nullptr;
    if (!d || !d->list || !c)
        return -1;
    long n = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(d->list, &n, &av);
    // Three numbers get an alpha of 1. Unlike in jcolor_atoms2color, integers are not scaled, so
    // an integer 1 means full intensity.
    if (n < 3 || n > 4)
        return -1;
    for (long i = 0; i < n; i++)
        if (!is_number(av + i))
            return -1;
    *c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
          n > 3 ? atom_getfloat(av + 3) : 1.0};
    return 0;
}
