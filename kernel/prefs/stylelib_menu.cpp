// The style menu of an object's `style` attribute and what a choice in it
// does, and the styles that patchers take from the library and from their
// own documents.

#include "kernel/prefs/prefs_seams.h"
#include "kiv_translation.h"
#include "kiv.h"
#include "kiv_stylelib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<t_symbol *> sorted(std::vector<t_symbol *> v)
{
    // Sorting puts equal names side by side, which std::unique needs to drop them. The order also
    // gives menu codes their meaning: style_getmenu numbers the rows by it and style_handlemenu
    // builds the same list again to read the number back.
    std::sort(v.begin(), v.end(), [](t_symbol *a, t_symbol *b) { return strcmp(a->name, b->name) < 0; });
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The names of a global table (library, factory), sorted.
std::vector<t_symbol *> table_names(t_hashtab *table)
{
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    std::vector<t_symbol *> out;
    if (table && hashtab_getkeys(table, &n, &keys) == 0 && keys) {
        for (t_atom_long i = 0; i < n; i++) {
            // A key can hold a context beside the name. Keys that have one are left out, so the
            // list keeps just the styles that belong to no patcher.
            void *context = nullptr;
            t_symbol *name = style_unhash(keys[i], &context);
            if (!context)
                out.push_back(name);
        }
        sysmem_freeptr(keys);
    }
    return sorted(out);
}

std::vector<t_symbol *> local_names(t_object *x)
{
    long n = 0;
    t_symbol **names = nullptr;
    std::vector<t_symbol *> out;
    if (x && style_getnames(x, &n, &names) == 0 && names) {
        out.assign(names, names + n);
        sysmem_freeptr(names);
    }
    return sorted(out);
}

t_hashtab *library()
{
    return style_gethashtab(nullptr, 0);
}

t_style *in_table(t_hashtab *table, t_symbol *key)
{
    t_object *found = nullptr;
    if (table && key && hashtab_lookup(table, key, &found) == 0 && found)
        return reinterpret_cast<t_style *>(found);
    return nullptr;
}

// The patcher's own table, or null when it has none yet (never the library).
t_hashtab *own_table(t_object *patcher)
{
    t_object *table = nullptr;
    if (!patcher || object_obex_lookup(patcher, gensym("__styletab__"), &table) != 0)
        return nullptr;
    return reinterpret_cast<t_hashtab *>(table);
}

// Looks in the patcher's own table and nowhere else, so a library style of the same name does not
// count as found.
t_style *local_style(t_object *x, t_symbol *name)
{
    t_object *context = style_context(x);
    return context ? in_table(own_table(context), style_hash(context, name)) : nullptr;
}

// Stores the style in the patcher's table, resolving its names there.
void store_local(t_object *patcher, t_style *s)
{
    s->context = patcher;
    style_store(patcher, s->name, s);
}

t_symbol *nth(const std::vector<t_symbol *> &names, long i)
{
    // An index outside the list, as an old menu can give after styles were removed, yields null.
    return i >= 0 && i < (long)names.size() ? names[(size_t)i] : nullptr;
}

bool close_atoms(const t_atom *a, const t_atom *b)
{
    const long ta = atom_gettype(a), tb = atom_gettype(b);
    const bool na = ta == A_LONG || ta == A_FLOAT, nb = tb == A_LONG || tb == A_FLOAT;
    // Whole numbers and floats compare with each other, within 0.001: 1 equals 1.0 and 0.5 equals
    // 0.5004, but 0.5 and 0.502 differ.
    if (na && nb)
        return std::fabs(atom_getfloat(a) - atom_getfloat(b)) <= 0.001;
    if (ta == A_OBJ && tb == A_OBJ) {
        auto *oa = static_cast<t_object *>(atom_getobj(a));
        auto *ob = static_cast<t_object *>(atom_getobj(b));
        if (oa == ob)
            return true;
        // Two separate objects can be equal just when both are dictionaries, which are then
        // compared by their text. A text that could not be made counts as different.
        if (!oa || !ob || object_classname(oa) != gensym("dictionary") ||
            object_classname(ob) != gensym("dictionary"))
            return false;
        char *ta_text = nullptr, *tb_text = nullptr;
        dictionary_stringify(reinterpret_cast<t_dictionary *>(oa), &ta_text);
        dictionary_stringify(reinterpret_cast<t_dictionary *>(ob), &tb_text);
        const bool same = ta_text && tb_text && !strcmp(ta_text, tb_text);
        if (ta_text)
            sysmem_freeptr(ta_text);
        if (tb_text)
            sysmem_freeptr(tb_text);
        return same;
    }
    return atom_equal(const_cast<t_atom *>(a), const_cast<t_atom *>(b));
}

// ok tells a value that could not be read from one that was read and is empty; same_value treats
// the two as different.
struct Value {
    std::vector<t_atom> atoms;
    bool ok = false;
};

Value value_of(t_object *x, t_symbol *attr)
{
    Value v;
    long n = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x, attr, &n, &av) == 0) {
        v.ok = true;
        v.atoms.assign(av, av + n);
    }
    if (av)
        sysmem_freeptr(av);
    return v;
}

bool same_value(const Value &a, const Value &b)
{
    if (a.ok != b.ok || a.atoms.size() != b.atoms.size())
        return false;
    for (size_t i = 0; i < a.atoms.size(); i++)
        if (!close_atoms(&a.atoms[i], &b.atoms[i]))
            return false;
    return true;
}

// One row of the menu before it is built.
struct Row {
    enum Kind { item, separator, header } kind;
    long code;
    std::string text;
    bool checked;
};

} // namespace

// ---------------------------------------------------------------- the menu

const char *style_menutitle(t_object *, t_symbol *name, const char **title)
{
    // The pointer returned, also through title, is good until the next call on the same thread.
    thread_local std::string s_text;
    s_text = name ? name->name : "";
    if (name) {
        // The library comes first, then the two factory tables, and the first style found supplies
        // the parent. Red with parent Blue reads "Red (based on Blue)" in English; a style without
        // a parent, or an unknown name, shows the bare name.
        t_style *s = in_table(library(), name);
        if (!s)
            s = in_table(style_factorytable(0), name);
        if (!s)
            s = in_table(style_factorytable(1), name);
        if (s && s->parent && *s->parent->name) {
            char buf[1024];
            snprintf(buf, sizeof buf, "%s (%s %s)", name->name, str_tr("based on"), s->parent->name);
            s_text = buf;
        }
    }
    if (title)
        *title = s_text.c_str();
    return s_text.c_str();
}

t_jpopupmenu *style_getmenu(t_object *x, t_symbol *current, long base, long *selrow, long *selsection)
{
    // -1 means that no row matches the current style. Both results are written even when x is null
    // and no menu is made.
    long row_out = -1, section_out = 0;
    std::vector<Row> rows;
    if (x) {
        const std::vector<t_symbol *> locals = local_names(x), libs = table_names(library()),
                                      factory = table_names(style_factorytable(0));
        struct Section {
            const std::vector<t_symbol *> &names;
            const char *header;
            long code;
            bool checkable, titled;
        } sections[] = {{locals, "Local Styles:", STYLEMENU_LOCAL, true, true},
                        {libs, "Library Styles:", STYLEMENU_LIBRARY, false, true},
                        {factory, "Factory Styles:", STYLEMENU_FACTORY, true, false}};
        const bool any = !locals.empty() || !libs.empty() || !factory.empty();
        if (any) {
            rows.push_back({Row::item, base | STYLEMENU_NOSTYLE, str_tr("No Style"), false});
            rows.push_back({Row::separator, 0, {}, false});
            if (current == gensym(""))
                row_out = 0;
        }
        // Counts the sections shown, not the ones possible. With no local styles, two library
        // styles and the first factory style current, the rows are No Style 0, separator 1, header
        // 2, library 3 and 4, header 5, so selrow is 6 and selsection is 2.
        long number = 0;
        for (const Section &sec : sections) {
            if (sec.names.empty())
                continue;
            number++;
            rows.push_back({Row::header, 0, str_tr(sec.header), false});
            for (size_t i = 0; i < sec.names.size(); i++) {
                t_symbol *name = sec.names[i];
                // Library rows are not checked, since choosing one goes through style_merge and
                // gives the patcher its own copy. A name that is both local and factory is checked
                // twice, but the first row is the one reported.
                const bool checked = sec.checkable && current && name == current;
                if (checked && row_out < 0) {
                    row_out = (long)rows.size();
                    section_out = number;
                }
                // The code is the section's start plus the index in the sorted names, with base
                // laid over it. style_handlemenu compares codes without a base, so a caller that
                // passes one has to take it off again.
                rows.push_back({Row::item, base | (sec.code + (long)i),
                                sec.titled ? style_menutitle(nullptr, name, nullptr) : name->name, checked});
            }
        }
        if (!any) {
            // Nothing but "No Style" to offer.
            rows.push_back({Row::item, base | STYLEMENU_NOSTYLE, str_tr("No Style"), false});
            if (current == gensym(""))
                row_out = 0;
        }
    }
    if (selrow)
        *selrow = row_out;
    if (selsection)
        *selsection = section_out;
    if (!x)
        return nullptr;
    t_jpopupmenu *menu = prefseam_popupmenu_create();
    if (!menu)
        return nullptr;
    prefseam_popupmenu_setstandardstyle(menu, 1, 0, 0);
    for (const Row &r : rows) {
        if (r.kind == Row::separator)
            prefseam_popupmenu_addseparator(menu);
        else if (r.kind == Row::header)
            prefseam_popupmenu_addheader(menu, r.text.c_str());
        else
            prefseam_popupmenu_additem(menu, r.code, r.text.c_str(), nullptr, r.checked, 0, nullptr);
    }
    return menu;
}

t_symbol *style_handlemenu(t_object *x, long code, t_symbol **name)
{
    t_symbol *result = nullptr;
    // Ranges are tested from the highest down, so the STYLEMENU_ starts must keep rising from
    // local to library to factory, and a section must have fewer names than the gap to the next
    // start. Codes from 0 up to the local start mean no style; a negative code gives null, no
    // choice.
    if (code >= STYLEMENU_FACTORY)
        result = nth(table_names(style_factorytable(0)), code - STYLEMENU_FACTORY);
    else if (code >= STYLEMENU_LIBRARY) {
        // A library style is first brought into the patcher, and the name may change on the way,
        // so the name that style_merge returns is the one to use.
        t_symbol *chosen = nth(table_names(library()), code - STYLEMENU_LIBRARY);
        result = chosen ? style_merge(x, chosen) : nullptr;
    } else if (code >= STYLEMENU_LOCAL)
        result = nth(local_names(x), code - STYLEMENU_LOCAL);
    else if (code >= 0)
        result = gensym("");
    if (name)
        *name = result;
    return result;
}

// ---------------------------------------------------------------- styles in patchers

t_symbol *style_uniquename(t_object *x, t_symbol *name)
{
    if (!name)
        return nullptr;
    char buf[1024];
    // Stops at the first free number: with Red-1 already in the patcher, Red gives Red-2. The bare
    // name is not tried.
    for (long i = 1;; i++) {
        snprintf(buf, sizeof buf, "%s-%ld", name->name, i);
        t_symbol *candidate = gensym(buf);
        if (!local_style(x, candidate))
            return candidate;
    }
}

t_symbol *style_merge(t_object *x, t_symbol *name)
{
    t_style *g = in_table(library(), name);
    t_style *l = style_lookup(x, name);
    // Without a library style there is nothing to copy, so the answer is what x can already see
    // under that name, or null. An equal style below is reused the same way, and choosing it again
    // adds no copy.
    if (!g)
        return l ? l->name : nullptr;
    if (l && style_equal(l, g))
        return l->name;
    t_object *patcher = style_context(x);
    if (!patcher)
        return nullptr;
    // A different style under the same name is kept as it is and the library's version comes in
    // beside it, as Red-1 for Red. Callers must use the returned name.
    t_symbol *target = l ? style_uniquename(x, name) : name;
    t_style *copy = style_new(target);
    if (!copy)
        return nullptr;
    copy->multi = g->multi;
    copy->classname = g->classname;
    style_copy_internal(nullptr, g, copy, 1);
    copy->parent = g->parent;
    store_local(patcher, copy);
    return target;
}

t_kiv_err style_mergetopatcher(t_object *patcher, t_dictionary *d, long *conflict)
{
    if (!patcher || !d)
        return -2;
    t_style *s = style_fromdictionary(d);
    if (!s)
        return -4;
    // The style already visible to the patcher wins and the new one is freed. conflict is set to 1
    // when they differ and otherwise not written, so the caller clears it first and can gather the
    // answer over several calls.
    if (t_style *existing = style_lookup(patcher, s->name)) {
        if (!style_equal(existing, s) && conflict)
            *conflict = 1;
        object_free(&s->ob);
        return 0;
    }
    store_local(patcher, s);
    return 0;
}

t_kiv_err style_applydifferences(t_object *patcher, t_object *box, t_symbol *stylename, t_dictionary *d)
{
    if (!patcher || !box || !stylename || !d)
        return -2;
    t_style *t = style_fromdictionary(d);
    if (!t)
        return -4;
    // Renamed before it is stored, because store_local files it under s->name; the name in d could
    // be that of a style in use, perhaps stylename itself.
    t->name = symbol_unique();
    t_symbol *temp = t->name;
    store_local(patcher, t);
    long n = 0;
    t_symbol **names = nullptr;
    std::vector<t_symbol *> attrs;
    if (object_attr_getstylenames(box, &n, &names) == 0 && names) {
        attrs.assign(names, names + n);
        sysmem_freeptr(names);
    }
    // The box wears the temporary style just long enough to read what each attribute resolves to,
    // then takes stylename and is read again. This goes through the `style` attribute, so choosing
    // the style also clears the box's local flags.
    object_attr_setsym(box, gensym("style"), temp);
    std::vector<Value> saved;
    for (t_symbol *a : attrs)
        saved.push_back(value_of(box, a));
    object_attr_setsym(box, gensym("style"), stylename);
    for (size_t i = 0; i < attrs.size(); i++) {
        // Values that could not be read, or that the named style already gives, are left
        // inherited. If d has bgcolor 1 0 0 1 and fontsize 12, and the style has 0 0 0 1 and 12,
        // just bgcolor is set on the box.
        if (!saved[i].ok || same_value(saved[i], value_of(box, attrs[i])))
            continue;
        object_attr_setvalueof(box, attrs[i], (long)saved[i].atoms.size(), saved[i].atoms.data());
    }
    // Removed last, once the box has left it and the values have been read.
    style_remove(patcher, temp, 0);
    return 0;
}
