// Class categories: classes grouped by category by the "oblist" message,
// both kept sorted ignoring case.

#include "kiv_atoms.h"
#include "kiv_classinfo.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{

struct t_category {
    t_symbol *name;
    std::vector<t_symbol *> classes;
};

std::vector<t_category> &categories()
{
    // Built on first use, so it is ready whenever the first "oblist" message comes.
    static std::vector<t_category> s_categories;
    return s_categories;
}

bool before(t_symbol *a, t_symbol *b)
{
    // Ignores case, so "Audio" and "audio" sort as equal; find compares symbols and still keeps
    // them as two categories.
    return strcasecmp(a->name, b->name) < 0;
}

// Inserts after every element that does not sort after it, so that equal
// names keep the order they came in.
void insert_sorted(std::vector<t_symbol *> &list, t_symbol *s)
{
    list.insert(std::upper_bound(list.begin(), list.end(), s, before), s);
}

t_category *find(t_symbol *name)
{
    // Compares pointers, not text, which works because gensym gives one symbol for one spelling.
    for (t_category &c : categories())
        if (c.name == name)
            return &c;
    return nullptr;
}

t_symbol **copy_array(const std::vector<t_symbol *> &list)
{
    // The caller gets its own sysmem block and has to free it; the symbols in it are shared. If
    // memory runs out the result is null, although the callers still report the full count.
    auto *out = static_cast<t_symbol **>(sysmem_newptr(static_cast<long>(list.size() * sizeof(t_symbol *))));
    if (out)
        std::memcpy(out, list.data(), list.size() * sizeof(t_symbol *));
    return out;
}

} // namespace

extern "C" {

void finder_oblist(t_object *, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || !argv)
        return;
    t_symbol *category = atom_getsym(argv), *classname = atom_getsym(argv + 1);
    if (category == gensym("") || classname == gensym(""))
        return;
    t_category *c = find(category);
    if (!c) {
        auto &all = categories();
        auto at = std::upper_bound(all.begin(), all.end(), category,
                                   [](t_symbol *s, const t_category &e) { return before(s, e.name); });
        // The insertion may move the elements, so `c` is taken from its result and is good only
        // until the next category is added.
        c = &*all.insert(at, t_category{category, {}});
    }
    // Duplicates are not filtered: a class sent twice for a category is listed twice.
    insert_sorted(c->classes, classname);
}

void finder_getcategories(long *count, t_symbol ***out)
{
    std::vector<t_symbol *> names;
    for (const t_category &c : categories())
        names.push_back(c.name);
    if (count)
        *count = static_cast<long>(names.size());
    if (out)
        *out = names.empty() ? nullptr : copy_array(names);
}

long finder_getclasses(t_symbol *category, long *count, t_symbol ***classes)
{
    // A null or unknown category gives a count of 0 and a null array, not an error.
    t_category *c = category ? find(category) : nullptr;
    const long n = c ? static_cast<long>(c->classes.size()) : 0;
    if (count)
        *count = n;
    if (classes)
        *classes = n ? copy_array(c->classes) : nullptr;
    return n;
}

void finder_addclass(void) {}

void finder_test(t_object *)
{
    for (const t_category &c : categories()) {
        post("cat: %s", c.name->name);
        for (t_symbol *s : c.classes)
            post(" %s", s->name);
    }
}

} // extern "C"
