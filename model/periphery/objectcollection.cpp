// Object collections. A collection object holds, per collection name, a list
// of symbols most recent first; a change schedules one save of every
// collection into the simple preferences.
#include "model/periphery/objectcollection.h"

#include "kiv_atomarray.h"
#include "kiv_smallstores.h"
#include "model/patcher/jpatcher.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

// Keeps the symbol lists in memory and mirrors them in the simple preferences. s_table maps a key
// of namespace and class name to a collection; objectcollection_initclass registers the class and
// restores the table on first use, and objectcollection_lookup finds or makes an entry.
// objectcollection_addtext rebuilds a list and sets the collection's qelem, whose later run calls
// save for the whole table. Set-up has to come before the table is used, which is why
// objectcollection_new and objectcollection_lookup begin with it.
constexpr long k_recentmax = 20;

struct t_objectcollection {
    // Has to stay the first member, as pointers to the collection and to its t_object are cast
    // into each other.
    t_object ob;
    t_dictionary *lists; // collection name -> atom array of symbols
    t_qelem *qelem;
};

t_kivclass *s_class = nullptr;
// table key -> collection; the table owns nothing. The collections live
// until the program ends, so the table does too: destroyed at exit, it would
// drop the last pointers to them while the process still holds them.
std::map<std::string, t_objectcollection *> &s_table = *new std::map<std::string, t_objectcollection *>;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Null for both arguments gives "box|". objectcollection_parsekey splits the key at its first bar,
// so a namespace must not contain one.
std::string key_of(t_symbol *ns, t_symbol *classname)
{
    char key[256];
    std::snprintf(key, sizeof key, "%s|%s", ns ? ns->name : "box", classname ? classname->name : "");
    return key;
}

std::vector<t_symbol *> symbols_of(t_atomarray *a)
{
    std::vector<t_symbol *> out;
    long ac = 0;
    t_atom *av = nullptr;
    if (a && atomarray_getatoms(a, &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getsym(av + i));
    return out;
}

// Puts a new array under the name, which the dictionary takes over. It schedules no save, so
// restore can use it without writing back what it has just read.
void set_list(t_objectcollection *x, t_symbol *name, const std::vector<t_symbol *> &texts)
{
    std::vector<t_atom> atoms(texts.size());
    for (size_t i = 0; i < texts.size(); i++)
        atom_setsym(&atoms[i], texts[i]);
    t_atomarray *a = atomarray_new(static_cast<long>(atoms.size()), atoms.data());
    dictionary_appendatomarray(x->lists, name, reinterpret_cast<t_object *>(a));
}

// Every collection into the simple preferences at once.
void save(t_objectcollection *)
{
    t_dictionary *all = dictionary_new();
    for (const auto &[key, c] : s_table) {
        t_dictionary *lists = dictionary_new();
        long n = 0;
        t_symbol **names = nullptr;
        dictionary_getkeys_ordered(c->lists, &n, &names);
        for (long i = 0; i < n; i++) {
            t_object *a = nullptr;
            if (dictionary_getatomarray(c->lists, names[i], &a) == 0 && a) {
                long ac = 0;
                t_atom *av = nullptr;
                atomarray_getatoms(reinterpret_cast<t_atomarray *>(a), &ac, &av);
                // A copy, so that the preferences and the live collection do not share one array.
                dictionary_appendatomarray(lists, names[i], reinterpret_cast<t_object *>(atomarray_new(ac, av)));
            }
        }
        if (names)
            dictionary_freekeys(c->lists, n, names);
        dictionary_appenddictionary(all, sym(key.c_str()), reinterpret_cast<t_object *>(lists));
    }
    dictionary_appenddictionary(simpleprefs_dictionary(), sym("objectcollection"), reinterpret_cast<t_object *>(all));
}

// The entry is looked for by pointer, as the object does not hold its key. It has to leave the
// table, since save and objectcollection_lookup would otherwise reach a freed collection.
void collection_free(t_objectcollection *x)
{
    for (auto it = s_table.begin(); it != s_table.end(); ++it)
        if (it->second == x) {
            s_table.erase(it);
            break;
        }
    if (x->qelem)
        qelem_free(x->qelem);
    if (x->lists)
        object_free(x->lists);
}

void restore()
{
    t_object *saved = nullptr;
    if (dictionary_getdictionary(simpleprefs_dictionary(), sym("objectcollection"), &saved) != 0 || !saved)
        return;
    auto *all = reinterpret_cast<t_dictionary *>(saved);
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys_ordered(all, &n, &keys);
    for (long i = 0; i < n; i++) {
        t_symbol *ns = nullptr, *cls = nullptr;
        t_object *lists = nullptr;
        if (objectcollection_parsekey(keys[i]->name, &ns, &cls) != 0 ||
            dictionary_getdictionary(all, keys[i], &lists) != 0 || !lists)
            continue;
        auto *x = reinterpret_cast<t_objectcollection *>(objectcollection_lookup(ns, cls));
        long m = 0;
        t_symbol **names = nullptr;
        dictionary_getkeys_ordered(reinterpret_cast<t_dictionary *>(lists), &m, &names);
        for (long j = 0; j < m; j++) {
            t_object *a = nullptr;
            if (dictionary_getatomarray(reinterpret_cast<t_dictionary *>(lists), names[j], &a) == 0 && a)
                set_list(x, names[j], symbols_of(reinterpret_cast<t_atomarray *>(a)));
        }
        if (names)
            dictionary_freekeys(reinterpret_cast<t_dictionary *>(lists), m, names);
    }
    if (keys)
        dictionary_freekeys(all, n, keys);
}

} // namespace

void objectcollection_initclass(void)
{
    if (s_class)
        return;
    // After objectcollection_reset the class is still registered, so it is found here and not made
    // twice.
    t_kivclass *c = class_findbyname(sym("nobox"), sym("objectcollection"));
    if (!c) {
        c = class_new("objectcollection", nullptr, as_method(collection_free), sizeof(t_objectcollection), nullptr,
                      0);
        class_register(sym("nobox"), c);
    }
    // Set before restore, which comes back here through objectcollection_lookup: with s_class
    // still null, that call would start the set-up again without end.
    s_class = c;
    sym("favorite");
    restore();
}

// Makes a collection even when the key is taken, and the new one then replaces the old in the
// table; objectcollection_lookup is the way to an existing one.
t_object *objectcollection_new(t_symbol *ns, t_symbol *classname)
{
    objectcollection_initclass();
    auto *x = static_cast<t_objectcollection *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->lists = dictionary_new();
    x->qelem = qelem_new(x, as_method(save));
    s_table[key_of(ns, classname)] = x;
    return &x->ob;
}

t_object *objectcollection_lookup(t_symbol *ns, t_symbol *classname)
{
    objectcollection_initclass();
    auto it = s_table.find(key_of(ns, classname));
    return it != s_table.end() ? &it->second->ob : objectcollection_new(ns, classname);
}

t_atomarray *objectcollection_getlist(t_object *collection, t_symbol *name)
{
    t_object *a = nullptr;
    if (!collection || !name)
        return nullptr;
    auto *x = reinterpret_cast<t_objectcollection *>(collection);
    return dictionary_getatomarray(x->lists, name, &a) == 0 ? reinterpret_cast<t_atomarray *>(a) : nullptr;
}

// Compares symbol pointers, which works because gensym gives one symbol per name. A null list
// counts as empty, and -1 also answers a null or empty text.
long objectcollection_getindex(t_atomarray *list, t_symbol *text)
{
    if (!text || !*text->name)
        return -1;
    const std::vector<t_symbol *> texts = symbols_of(list);
    for (size_t i = 0; i < texts.size(); i++)
        if (texts[i] == text)
            return static_cast<long>(i);
    return -1;
}

void objectcollection_addtext(t_symbol *ns, t_symbol *classname, t_symbol *collection, t_symbol *text)
{
    if (!text || !*text->name || !collection)
        return;
    auto *x = reinterpret_cast<t_objectcollection *>(objectcollection_lookup(ns, classname));
    if (!x)
        return;
    t_atomarray *list = objectcollection_getlist(&x->ob, collection);
    if (!list) {
        set_list(x, collection, {text});
        qelem_set(x->qelem);
        return;
    }
    // Copied out before set_list replaces the array that list points to.
    std::vector<t_symbol *> texts = symbols_of(list);
    const long at = objectcollection_getindex(list, text);
    // The text is already the most recent, so nothing changes and no save is needed.
    if (at == 0)
        return;
    // With 20 entries, a new text pushes out the last one; a text at index 5 is removed first,
    // leaving 19, so nothing else is lost. Both ways end at 20. Other collections have no upper
    // limit here.
    if (collection == sym("recent") && static_cast<long>(texts.size()) == k_recentmax) {
        if (at > 0)
            texts.erase(texts.begin() + at);
        if (static_cast<long>(texts.size()) == k_recentmax)
            texts.pop_back();
        texts.insert(texts.begin(), text);
    } else {
        if (at > 0)
            texts.erase(texts.begin() + at);
        texts.insert(texts.begin(), text);
    }
    set_list(x, collection, texts);
    qelem_set(x->qelem);
}

void objectcollection_addobject(t_symbol *ns, t_symbol *collection, t_object *box)
{
    t_object *o = box ? jbox_get_object(box) : nullptr;
    if (o)
        objectcollection_addtext(ns, sym("newobj"), collection, object_classname(o));
}

// The key box|newobj gives box and newobj. Without a bar, as with a null key, it returns -1 and
// leaves ns and classname untouched.
t_kiv_err objectcollection_parsekey(const char *key, t_symbol **ns, t_symbol **classname)
{
    const std::string k = key ? key : "";
    const size_t bar = k.find('|');
    if (bar == std::string::npos)
        return -1;
    *ns = sym(k.substr(0, bar).c_str());
    *classname = sym(k.substr(bar + 1).c_str());
    return 0;
}

void objectcollection_reset(void)
{
    // Freeing a collection erases it from s_table through collection_free, which would invalidate
    // a loop over the table itself, so the pointers are gathered first.
    std::vector<t_objectcollection *> all;
    for (const auto &[k, c] : s_table)
        all.push_back(c);
    for (t_objectcollection *c : all)
        object_free(c);
    s_table.clear();
    // The next set-up restores from the simple preferences again.
    s_class = nullptr;
}
