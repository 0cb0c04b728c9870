// Canonical order of patcher documents. Boxes keep their array order (the
// stacking order); each box and cord dictionary has its keys sorted, and the
// cords exchange their contents so that they follow their end points.
#include "model/periphery/jpatcher_canonical.h"

#include "kiv_dictionary.h"
#include "kiv_linklist.h"

#include <algorithm>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_dictionary *dict_of(const t_atom *a)
{
    auto *o = atom_gettype(a) == A_OBJ ? static_cast<t_object *>(atom_getobj(a)) : nullptr;
    return o && object_classname(o) == sym("dictionary") ? reinterpret_cast<t_dictionary *>(o) : nullptr;
}

t_dictionary *sub(t_dictionary *d, const char *key, t_kiv_err *err = nullptr)
{
    t_object *o = nullptr;
    const t_kiv_err e = d ? dictionary_getdictionary(d, sym(key), &o) : -1;
    if (err)
        *err = e;
    return e == 0 ? reinterpret_cast<t_dictionary *>(o) : nullptr;
}

bool end_of(t_dictionary *d, const char *key, t_symbol **id, t_atom_long *n)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (!d || dictionary_getatoms(d, sym(key), &ac, &av) != 0 || ac < 2 || atom_gettype(av) != A_SYM)
        return false;
    *id = atom_getsym(av);
    *n = atom_getlong(av + 1);
    return true;
}

// A cord's ends, read once before sorting: the sort compares each cord many
// times, and reading them from its dictionary every time cost more than the
// sort itself.
struct CordEnds {
    t_dictionary *cord;
    bool ok; // both ends are there; a cord without them equals every other
    t_symbol *source, *destination;
    t_atom_long outlet, inlet;
};

CordEnds ends_of(t_dictionary *d)
{
    CordEnds e{d, false, nullptr, nullptr, 0, 0};
    e.ok = end_of(d, "source", &e.source, &e.outlet) && end_of(d, "destination", &e.destination, &e.inlet);
    return e;
}

// jpatcher_dictionary_cmpfn_line on ends already read.
t_atom_long cord_cmp(const CordEnds &a, const CordEnds &b)
{
    if (!a.ok || !b.ok)
        return 0;
    if (a.source != b.source)
        return jpatcher_string_cmpfn(a.source->name, b.source->name);
    if (a.destination != b.destination)
        return jpatcher_string_cmpfn(a.destination->name, b.destination->name);
    if (a.outlet != b.outlet)
        return a.outlet > b.outlet ? 1 : 0;
    return a.inlet > b.inlet ? 1 : 0;
}

void sort_keys(t_dictionary *d)
{
    if (d && d->order)
        linklist_sort(d->order, jpatcher_sortdictionary_bykeys_cmpfn);
}

} // namespace

long jpatcher_string_cmpfn(const char *a, const char *b)
{
    const char *pa = a ? a : "", *pb = b ? b : "";
    for (; *pa && *pb; pa++, pb++) {
        const auto ca = static_cast<signed char>(*pa), cb = static_cast<signed char>(*pb);
        if (ca != cb)
            return ca < cb ? 1 : 0;
    }
    return *pa ? 0 : 1;
}

long jpatcher_dictionary_cmpfn_id(t_dictionary *a, t_dictionary *b)
{
    t_symbol *ia = nullptr, *ib = nullptr;
    if (!a || !b || dictionary_getsym(a, sym("id"), &ia) != 0 || dictionary_getsym(b, sym("id"), &ib) != 0)
        return 0;
    return jpatcher_string_cmpfn(ia->name, ib->name);
}

long jpatcher_dictionary_cmpfn_line(t_dictionary *a, t_dictionary *b)
{
    return cord_cmp(ends_of(a), ends_of(b));
}

t_atom_long jpatcher_sortdictionary_bykeys_cmpfn(void *a, void *b)
{
    t_symbol *ka = dictionary_entry_getkey(static_cast<t_dictionary_entry *>(a));
    t_symbol *kb = dictionary_entry_getkey(static_cast<t_dictionary_entry *>(b));
    return jpatcher_string_cmpfn(ka ? ka->name : "", kb ? kb->name : "");
}

t_kiv_err jpatcher_sortnameddictionary(t_dictionary *doc, t_symbol *which)
{
    const bool lines = which == sym("lines");
    if (!lines && which != sym("boxes"))
        return -1;
    t_kiv_err result = 0;
    t_dictionary *P = sub(doc, "patcher", &result);
    long n = 0;
    t_atom *av = nullptr;
    if (!P || (result = dictionary_getatoms(P, which, &n, &av)) != 0 || !av)
        return result;
    const char *inner = lines ? "patchline" : "box";
    std::vector<t_dictionary *> collected;
    std::vector<t_dictionary *> holders;
    collected.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; i++) {
        t_dictionary *holder = dict_of(av + i);
        t_dictionary *d = sub(holder, inner, &result);
        if (!d)
            continue;
        if (sub(d, "patcher")) {
            jpatcher_sortnameddictionary(d, sym("boxes"));
            jpatcher_sortnameddictionary(d, sym("lines"));
        }
        sort_keys(d);
        collected.push_back(d);
        holders.push_back(holder);
    }
    if (lines && !collected.empty()) {
        // The list's merge sort takes the precedence as it is (equal cords
        // answer 0 both ways, which a strict-order sort would not allow).
        std::vector<CordEnds> ends;
        ends.reserve(collected.size());
        for (t_dictionary *d : collected)
            ends.push_back(ends_of(d));
        t_linklist *sorted = linklist_new();
        linklist_readonly(sorted, 1);
        for (CordEnds &e : ends)
            linklist_append(sorted, &e);
        linklist_sort(sorted, [](void *a, void *b) -> t_atom_long {
            return cord_cmp(*static_cast<const CordEnds *>(a), *static_cast<const CordEnds *>(b));
        });
        // Read back in one walk: indexing the list would cost a walk per cord.
        collected.clear();
        linklist_funall(
            sorted,
            [](void *e, void *out) -> t_atom_long {
                static_cast<std::vector<t_dictionary *> *>(out)->push_back(static_cast<CordEnds *>(e)->cord);
                return 0;
            },
            &collected);
        linklist_chuck(sorted);
        for (size_t i = 0; i < holders.size() && i < collected.size(); i++) {
            dictionary_chuckentry(holders[i], sym("patchline"));
            dictionary_appenddictionary(holders[i], sym("patchline"),
                                        reinterpret_cast<t_object *>(collected[i]));
        }
    }
    return result;
}

t_kiv_err jpatcher_sortdictionary(t_dictionary *doc)
{
    return jpatcher_sortnameddictionary(doc, sym("boxes")) | jpatcher_sortnameddictionary(doc, sym("lines"));
}
