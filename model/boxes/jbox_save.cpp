// A box's entry in a patcher document. The fixed keys come first, in the
// document's order; then the attributes, written only when reading them
// back would not give the same value anyway, so that documents stay small
// and follow changed defaults.
//
// Attributes are written in the order of their names: the class's table is
// hashed by symbol address, which differs between runs, and a document must
// come out the same each time it is saved.

#include "model/boxes/jbox_save.h"

#include "kiv_hashtab.h"
#include "kiv_jbox.h"
#include "kiv_obex.h"
#include "kiv_objdefaults.h"
#include "kiv_style.h"
#include "model/boxes/jbox_internal.h"
#include "model/patcher/jpatcher.h"
#include "model/document/jpatcher_write.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

struct t_save_syms {
    t_symbol *save, *instanceattr, *frozen, *autofrozen, *bogus, *attr_attr_save, *deflt, *defaultname,
        *stylealias, *imprint, *realclass, *kivclass, *hint, *annotation, *varname, *prototypename, *text,
        *frozen_text, *save_frozen_text, *dontsave, *linecount, *presentation_linecount, *presentation_rect,
        *jspainterfile, *jsave, *instance_attributes, *frozen_box_attributes, *valueof,
        *saved_attribute_attributes, *displaycontainingview, *freezevalue;
};

const t_save_syms &ss()
{
    static const t_save_syms s = {sym("save"),
                                  sym("instanceattr"),
                                  sym("frozen"),
                                  sym("autofrozen"),
                                  sym("bogus"),
                                  sym("attr_attr_save"),
                                  sym("default"),
                                  sym("defaultname"),
                                  sym("stylealias"),
                                  sym("imprint"),
                                  sym("realclass"),
                                  sym("kivclass"),
                                  sym("hint"),
                                  sym("annotation"),
                                  sym("varname"),
                                  sym("prototypename"),
                                  sym("text"),
                                  sym("frozen_text"),
                                  sym("save_frozen_text"),
                                  sym("dontsave"),
                                  sym("linecount"),
                                  sym("presentation_linecount"),
                                  sym("presentation_rect"),
                                  sym("jspainterfile"),
                                  sym("jsave"),
                                  sym("instance_attributes"),
                                  sym("frozen_box_attributes"),
                                  sym("valueof"),
                                  sym("saved_attribute_attributes"),
                                  sym("displaycontainingview"),
                                  sym("freezevalue")};
    return s;
}

bool is_dictionary(t_object *o)
{
    return o && !object_isnogood(o) && object_classname_compare(o, sym("dictionary"));
}

bool empty_sym(t_symbol *s)
{
    return !s || !*s->name;
}

void sort_names(std::vector<t_symbol *> &names)
{
    std::sort(names.begin(), names.end(),
              [](t_symbol *a, t_symbol *b) { return std::strcmp(a->name, b->name) < 0; });
}

// The attribute names of x, sorted: its class's, and its own (instance)
// ones that the class does not have.
struct t_names {
    std::vector<t_symbol *> in_class, own;
};

t_names attribute_names(t_object *x)
{
    t_names out;
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(x, &n, &names) != 0 || !names)
        return out;
    t_kivclass *c = object_class(x);
    out.in_class.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; i++) {
        if (!names[i])
            continue;
        if (c && class_attr_get(c, names[i]))
            out.in_class.push_back(names[i]);
        else
            out.own.push_back(names[i]);
    }
    sysmem_freeptr(names);
    // Boxes of one class list the same names in the same order: the sorted
    // list of the last box serves the next one that matches it.
    thread_local std::vector<t_symbol *> last_given, last_sorted;
    if (out.in_class != last_given) {
        last_given = out.in_class;
        sort_names(out.in_class);
        last_sorted = out.in_class;
    } else {
        out.in_class = last_sorted;
    }
    sort_names(out.own);
    return out;
}

// Atoms equal as values: numbers by value, whatever their kind.
bool atoms_equal(const t_atom *a, const t_atom *b)
{
    const long ta = atom_gettype(a), tb = atom_gettype(b);
    const bool na = ta == A_LONG || ta == A_FLOAT, nb = tb == A_LONG || tb == A_FLOAT;
    if (na || nb) {
        if (!(na && nb))
            return false;
        if (ta == A_LONG && tb == A_LONG)
            return atom_getlong(a) == atom_getlong(b);
        return atom_getfloat(a) == atom_getfloat(b);
    }
    if (ta != tb)
        return false;
    if (ta == A_SYM)
        return atom_getsym(a) == atom_getsym(b);
    if (ta == A_OBJ)
        return atom_getobj(a) == atom_getobj(b);
    return true;
}

// A default declared as text ("0", "0. 0. 0. 0.") as the values the text
// reads as. The reading depends on the text alone, and every box of a class
// asks it of the same few texts, so each is read once per thread.
const std::vector<t_atom> *parsed_default(t_symbol *text)
{
    thread_local std::unordered_map<t_symbol *, std::vector<t_atom>> read;
    if (auto it = read.find(text); it != read.end())
        return &it->second;
    long pn = 0;
    t_atom *pv = nullptr;
    const bool ok = atom_setparse(&pn, &pv, text->name) == 0 && pn > 0 && pv;
    std::vector<t_atom> atoms;
    if (ok)
        atoms.assign(pv, pv + pn);
    if (pv)
        sysmem_freeptr(pv);
    if (!ok)
        return nullptr;
    if (read.size() > 4096)
        read.clear();
    return &read.emplace(text, std::move(atoms)).first->second;
}

// The attribute's "default" attribute attribute, a text read as its values;
// false when it has none.
bool read_default(t_object *attr, std::vector<t_atom> &out)
{
    out.clear();
    long dn = 0;
    t_atom *dv = nullptr;
    if (object_attr_getvalueof(attr, ss().deflt, &dn, &dv) != 0 || dn < 1 || !dv) {
        if (dv)
            sysmem_freeptr(dv);
        return false;
    }
    const std::vector<t_atom> *p =
        dn == 1 && atom_gettype(dv) == A_SYM ? parsed_default(atom_getsym(dv)) : nullptr;
    if (p)
        out = *p;
    else
        out.assign(dv, dv + dn);
    sysmem_freeptr(dv);
    return true;
}

// The value of x's attribute equals the default.
bool equals_default(t_object *x, t_symbol *name, const std::vector<t_atom> &want)
{
    long vn = 0;
    t_atom *vv = nullptr;
    const long dn = static_cast<long>(want.size());
    bool same = object_attr_getvalueof(x, name, &vn, &vv) == 0 && vn == dn && vv;
    for (long i = 0; same && i < dn; i++)
        same = atoms_equal(&want[static_cast<size_t>(i)], vv + i);
    if (vv)
        sysmem_freeptr(vv);
    return same;
}

void append_attr_attributes(t_object *box, t_dictionary *d, std::vector<t_symbol *> flagged);

// A flag attribute of the attribute object; 0 without the attribute.
long flag_of(t_object *attr, t_symbol *flag)
{
    return attr ? static_cast<long>(object_attr_getlong(attr, flag)) : 0;
}

// While boxes are written in a row nothing changes the flags their
// attribute objects carry, and the boxes of a class share most of those
// objects: within a batch each flag of an attribute object is read once.
enum t_flag { k_frozen, k_autofrozen, k_save, k_attrsave, k_flags };

// What the writing asks of an attribute object, read when first asked. The
// name is the one it was found under.
struct t_attrinfo {
    long value[k_flags];
    bool known[k_flags];
    t_symbol *name = nullptr;
    signed char isstyle = -1, hasdefaultname = -1, hasdefault = -1;
    bool aliasknown = false;
    t_symbol *alias = nullptr;
    std::vector<t_atom> deflt;
};

thread_local long s_batch = 0;
thread_local std::unordered_map<t_object *, t_attrinfo> s_attrflags;

// Within a batch, what the class attributes of a class say about saving,
// in the order of their names: a box of the class that has no attributes of
// its own and no hooks that answer for its attributes writes from this,
// without looking its attributes up one by one.
struct t_planned {
    t_symbol *name;
    t_object *attr;
    bool frozen, autofrozen, save, attrsave;
};
struct t_classplan {
    bool usable = false;
    t_atom_long count = 0;
    std::vector<t_planned> attrs;
};
thread_local std::unordered_map<t_kivclass *, t_classplan> s_classplans;

t_symbol *flag_name(t_flag f)
{
    switch (f) {
    case k_frozen:
        return ss().frozen;
    case k_autofrozen:
        return ss().autofrozen;
    case k_save:
        return ss().save;
    default:
        return ss().attr_attr_save;
    }
}

long flag_of(t_object *attr, t_flag f)
{
    if (!attr)
        return 0;
    if (!s_batch)
        return flag_of(attr, flag_name(f));
    t_attrinfo &e = s_attrflags.try_emplace(attr).first->second;
    if (!e.known[f]) {
        e.value[f] = flag_of(attr, flag_name(f));
        e.known[f] = true;
    }
    return e.value[f];
}

bool is_default(t_object *x, t_symbol *name, t_object *attr)
{
    t_attrinfo fresh;
    t_attrinfo *i = &fresh;
    if (s_batch) {
        t_attrinfo &e = s_attrflags.try_emplace(attr).first->second;
        if (!e.name)
            e.name = name;
        // Found under another name: what depends on the name is not kept.
        if (e.name == name)
            i = &e;
    }
    if (i->isstyle < 0)
        i->isstyle = object_attr_isstyleattr(x, name) ? 1 : 0;
    if (i->isstyle && object_attr_getinherited(x, name))
        return true;
    if (!i->aliasknown) {
        i->alias = object_attr_getsym(attr, ss().stylealias);
        i->aliasknown = true;
    }
    t_symbol *alias = i->alias;
    if (!empty_sym(alias) && object_attr_get(x, alias) && object_attr_isstyleattr(x, alias) &&
        object_attr_getinherited(x, alias))
        return true;
    if (i->hasdefaultname < 0)
        i->hasdefaultname = object_attr_get(attr, ss().defaultname) ? 1 : 0;
    if (i->hasdefaultname)
        return defaults_comparevalue(x, name) != 0;
    if (i->hasdefault < 0)
        i->hasdefault = read_default(attr, i->deflt) ? 1 : 0;
    return i->hasdefault && equals_default(x, name, i->deflt);
}

long attr_flag(t_object *x, t_symbol *name, t_symbol *flag)
{
    return static_cast<long>(object_attr_attr_getlong(x, name, flag));
}

// Appends the attribute's value (its frozen value when frozen); nothing for
// an attribute without atoms. Several values, or one of an array attribute,
// go as an array; one value otherwise as that atom.
void append_value(t_dictionary *d, t_object *x, t_symbol *name, long frozen)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (frozen && object_attr_attr_getvalueof(x, name, ss().freezevalue, &ac, &av) == 0 && ac > 0 && av) {
        t_object *attr = object_attr_get(x, name);
        if (ac > 1 || (attr && object_classname(attr) == gensym("attr_offset_array")))
            dictionary_appendatoms_flags(d, name, ac, av, DICTIONARY_ENTRY_FLAG_CLONE);
        else
            dictionary_appendatom_flags(d, name, av, DICTIONARY_ENTRY_FLAG_CLONE);
        sysmem_freeptr(av);
        return;
    }
    if (av)
        sysmem_freeptr(av);
    dictionary_appendattribute_frozen(d, name, name, 0, x);
}

long patcher_imprint(t_object *box)
{
    t_jpatcher *p = jbox_patcher(box);
    if (!p || !object_attr_get(&p->ob, ss().imprint))
        return 0;
    return object_attr_getlong(&p->ob, ss().imprint);
}

// One attribute by the rule shared by class and instance attributes:
// written when flagged for saving or frozen, skipped while it holds its
// default unless frozen or imprinting.
void write_attribute(t_object *box, t_object *x, t_symbol *name, t_object *attr, t_dictionary *d, bool imprint,
                     std::vector<t_symbol *> &frozen_names, t_symbol *flag)
{
    const long frozen = flag_of(attr, k_frozen);
    if (!(flag == ss().save ? flag_of(attr, k_save) : flag_of(attr, flag)) && !frozen)
        return;
    if (!frozen && !imprint && (box == x ? attr && is_default(box, name, attr) : jbox_isdefaultattribute(box, name)))
        return;
    append_value(d, x, name, frozen);
    if (frozen && !flag_of(attr, k_autofrozen))
        frozen_names.push_back(name);
}

// The plan of class c, made from box when first asked in the batch; null
// when the class's attributes cannot be planned (a hook answers for them, or
// the class gained attributes since).
const t_classplan *class_plan(t_object *box, t_kivclass *c)
{
    t_hashtab *table = c->attributes;
    const t_atom_long count = table ? hashtab_getsize(table) : 0;
    auto [it, made] = s_classplans.try_emplace(c);
    t_classplan &plan = it->second;
    if (!made)
        return plan.usable && plan.count == count ? &plan : nullptr;
    plan.count = count;
    if (!table || count <= 0 || (c->flags & CLASS_FLAG_NOATTRIBUTES) || zgetfn(box, sym("attr_getnames")))
        return nullptr;
    t_atom_long n = 0;
    t_symbol **keys = nullptr;
    if (hashtab_getkeys(table, &n, &keys) != 0 || !keys)
        return nullptr;
    std::vector<t_symbol *> names(keys, keys + n);
    sysmem_freeptr(keys);
    sort_names(names);
    for (t_symbol *name : names) {
        t_object *attr = name ? class_attr_get(c, name) : nullptr;
        if (!attr)
            return nullptr;
        const t_planned a = {name, attr, flag_of(attr, k_frozen) != 0, flag_of(attr, k_autofrozen) != 0,
                             flag_of(attr, k_save) != 0, flag_of(attr, k_attrsave) != 0};
        if (a.frozen || a.save || a.attrsave)
            plan.attrs.push_back(a);
    }
    plan.usable = true;
    return &plan;
}

// The box's plan when it has no attributes of its own and a batch is on.
const t_classplan *plan_of(t_object *box)
{
    if (!s_batch)
        return nullptr;
    t_kivclass *c = object_class(box);
    const t_obex_side *side = object_obex_side(box);
    if (!c || (side && side->attributes && hashtab_getsize(side->attributes) > 0))
        return nullptr;
    return class_plan(box, c);
}

// A view the box could show its patcher in: answers displaycontainingview.
bool can_contain_view(t_object *box)
{
    return box && zgetfn(box, ss().displaycontainingview) && object_attr_get(box, sym("viewvisibility"));
}

std::string box_text(t_jbox *b)
{
    if (!b->boxtext)
        return {};
    char **h = nullptr;
    long len = 0;
    const long flags = b->objectboxtext ? (SLASH_KEEP_COMMA | SLASH_KEEP_SEMICOLON) : 0;
    atombuf_totext_flags(b->boxtext, &h, &len, flags);
    std::string out;
    if (h && *h) {
        const long size = sysmem_handlesize(h);
        out.assign(*h, static_cast<size_t>(len >= 0 && len <= size ? len : 0));
        sysmem_freehandle(h);
    }
    while (!out.empty() && out.back() == 0)
        out.pop_back();
    return out;
}

// The lines the text field lays out at the width of that rectangle, or 0.
long text_lines(t_object *tf, const t_rect &r)
{
    double w = 0, h = 0, mw = 0, mh = 0;
    long lines = 0;
    if (patcherseam_textfield_getlayoutinfo(tf, r.width, r.height, &w, &h, &lines, &mw, &mh) != 0)
        return 0;
    // A text sized to its width wraps at that width by a rounding: a count of
    // two would make the box two lines tall at the next open, and taller
    // at each open after. A text whose single line fits is one line.
    double one = 0;
    long unwrapped = 0;
    if (lines > 1 &&
        patcherseam_textfield_getlayoutinfo(tf, 1.0e7, r.height, &one, &h, &unwrapped, &mw, &mh) == 0 &&
        unwrapped == 1 && one <= r.width + 1)
        return 1;
    return lines;
}

} // namespace

extern "C" {

void jbox_writebatch_begin(void)
{
    s_batch++;
}

void jbox_writebatch_end(void)
{
    if (s_batch > 0 && --s_batch == 0) {
        s_attrflags.clear();
        s_classplans.clear();
    }
}

long jbox_isdefaultattribute(t_object *x, t_symbol *name)
{
    t_object *attr = x && name ? object_attr_get(x, name) : nullptr;
    return attr && is_default(x, name, attr) ? 1 : 0;
}

void jbox_appendobjectattributes(t_object *x, t_dictionary *d, t_symbol *flagname, long frozen, t_symbol *key)
{
    if (!x || !d || !flagname || !key)
        return;
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(x, &n, &names) != 0 || !names)
        return;
    std::vector<t_symbol *> flagged;
    for (long i = 0; i < n; i++)
        if (names[i] && attr_flag(x, names[i], flagname))
            flagged.push_back(names[i]);
    sysmem_freeptr(names);
    if (flagged.empty())
        return;
    sort_names(flagged);
    t_dictionary *inner = dictionary_new();
    if (!inner)
        return;
    for (t_symbol *name : flagged) {
        const long f = frozen ? attr_flag(x, name, ss().frozen) : 0;
        append_value(inner, x, name, f);
    }
    dictionary_appenddictionary(d, key, reinterpret_cast<t_object *>(inner));
}

void jbox_removedefaultattributes(t_object *box, t_dictionary *d)
{
    if (!box || !d)
        return;
    long n = 0;
    t_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != 0 || !keys)
        return;
    for (long i = 0; i < n; i++) {
        t_symbol *name = keys[i];
        if (!name)
            continue;
        t_object *inner = nullptr;
        if (dictionary_getdictionary(d, name, &inner) == 0 && is_dictionary(inner)) {
            t_object *attr = object_attr_get(box, name);
            auto *set = reinterpret_cast<t_dictionary *>(inner);
            long m = 0;
            t_symbol **ikeys = nullptr;
            if (attr && dictionary_getkeys_ordered(set, &m, &ikeys) == 0 && ikeys) {
                for (long j = 0; j < m; j++)
                    if (ikeys[j] && jbox_isdefaultattribute(attr, ikeys[j]))
                        dictionary_deleteentry(set, ikeys[j]);
                dictionary_freekeys(set, m, ikeys);
            }
            if (dictionary_getentrycount(set) == 0)
                dictionary_deleteentry(d, name);
        } else if (jbox_isdefaultattribute(box, name)) {
            dictionary_deleteentry(d, name);
        }
    }
    dictionary_freekeys(d, n, keys);
}

void jbox_appendattrattributes(t_object *box, t_dictionary *d)
{
    if (!box || !d)
        return;
    long n = 0;
    t_symbol **names = nullptr;
    std::vector<t_symbol *> flagged;
    if (object_attr_getnames(box, &n, &names) == 0 && names) {
        for (long i = 0; i < n; i++)
            if (names[i] && attr_flag(box, names[i], ss().attr_attr_save))
                flagged.push_back(names[i]);
        sysmem_freeptr(names);
    }
    append_attr_attributes(box, d, flagged);
}

} // extern "C"

namespace
{

// The saved attribute attributes of the box's attributes that are flagged
// for it.
void append_attr_attributes(t_object *box, t_dictionary *d, std::vector<t_symbol *> flagged)
{
    if (flagged.empty())
        return;
    sort_names(flagged);
    t_dictionary *sets = dictionary_new();
    if (!sets)
        return;
    for (t_symbol *name : flagged)
        if (t_object *attr = object_attr_get(box, name))
            jbox_appendobjectattributes(attr, sets, ss().save, 0, name);
    jbox_removedefaultattributes(box, sets);
    if (dictionary_getentrycount(sets) > 0)
        dictionary_appenddictionary(d, ss().saved_attribute_attributes, reinterpret_cast<t_object *>(sets));
    else
        object_free(sets);
}

void append_value_of(t_object *box, t_dictionary *d)
{
    if (object_attr_get(box, ss().valueof) && attr_flag(box, ss().valueof, ss().save))
        append_value(d, box, ss().valueof, 0);
}

// What follows the attributes: the frozen names, the parameters and the
// saved attribute attributes.
void append_closing_attributes(t_object *box, t_dictionary *d, const std::vector<t_symbol *> &frozen_names,
                               const std::vector<t_symbol *> &with_sets)
{
    if (!frozen_names.empty()) {
        std::vector<t_atom> av(frozen_names.size());
        for (size_t i = 0; i < frozen_names.size(); i++)
            atom_setsym(&av[i], frozen_names[i]);
        dictionary_appendatoms(d, ss().frozen_box_attributes, static_cast<long>(av.size()), av.data());
    }
    // The parameters, from the names already gathered.
    append_value_of(box, d);
    append_attr_attributes(box, d, with_sets);
}

} // namespace

extern "C" {

void jbox_appendparameters(t_object *box, t_dictionary *d)
{
    if (!box || !d)
        return;
    append_value_of(box, d);
    jbox_appendattrattributes(box, d);
}

void jbox_appendattributes(t_object *box, t_dictionary *d)
{
    if (!box || !d)
        return;
    std::vector<t_symbol *> frozen_names;
    const bool imprint = patcher_imprint(box) != 0;

    if (const t_classplan *plan = plan_of(box)) {
        // What write_attribute decides, from the flags the plan holds.
        std::vector<t_symbol *> with_sets;
        for (const t_planned &a : plan->attrs) {
            if (a.attrsave)
                with_sets.push_back(a.name);
            if (!a.save && !a.frozen)
                continue;
            if (!a.frozen && !imprint && is_default(box, a.name, a.attr))
                continue;
            append_value(d, box, a.name, a.frozen);
            if (a.frozen && !a.autofrozen)
                frozen_names.push_back(a.name);
        }
        append_closing_attributes(box, d, frozen_names, with_sets);
        return;
    }

    const t_names names = attribute_names(box);
    // The attributes whose own attributes are saved too, found on the way.
    std::vector<t_symbol *> with_sets;
    for (t_symbol *name : names.in_class) {
        t_object *attr = object_attr_get(box, name);
        write_attribute(box, box, name, attr, d, imprint, frozen_names, ss().save);
        if (flag_of(attr, k_attrsave))
            with_sets.push_back(name);
    }

    const std::vector<t_symbol *> &own = names.own;
    bool any_instance = false;
    for (t_symbol *name : own)
        if (attr_flag(box, name, ss().instanceattr)) {
            any_instance = true;
            break;
        }
    if (any_instance) {
        if (t_dictionary *inst = dictionary_new()) {
            for (t_symbol *name : own)
                if (attr_flag(box, name, ss().instanceattr))
                    write_attribute(box, box, name, object_attr_get(box, name), inst, imprint, frozen_names,
                                    ss().instanceattr);
            dictionary_appenddictionary(d, ss().instance_attributes, reinterpret_cast<t_object *>(inst));
        }
    }
    if (jbox_get_bogus(box)) {
        std::vector<t_symbol *> unused;
        for (t_symbol *name : own)
            if (attr_flag(box, name, ss().bogus) && !dictionary_hasentry(d, name))
                write_attribute(box, box, name, object_attr_get(box, name), d, imprint, unused, ss().bogus);
    }
    for (t_symbol *name : own)
        if (attr_flag(box, name, ss().attr_attr_save))
            with_sets.push_back(name);
    append_closing_attributes(box, d, frozen_names, with_sets);
}

void jbox_append_boxview_attributes(t_object *box, t_dictionary *d)
{
    if (!box || !d || !can_contain_view(box))
        return;
    for (const char *name : {"viewvisibility", "offset", "lockeddragscroll", "clickthrough", "enablehscroll",
                             "enablevscroll", "bgmode", "border"})
        if (object_attr_get(box, sym(name)) && !dictionary_hasentry(d, sym(name)))
            append_value(d, box, sym(name), 0);
}

void jbox_appendtodictionary(t_object *box, t_dictionary *d)
{
    if (!box || !d || object_isnogood(box))
        return;
    const t_save_syms &s = ss();
    t_jbox *b = jbox_cast(box);
    t_jpatcher *p = jbox_patcher(box);
    // A subpatcher held by the box is written by its own message.
    jpatcher_write_init();

    t_symbol *cls = object_attr_get(box, s.realclass) ? object_attr_getsym(box, s.realclass) : nullptr;
    if (empty_sym(cls))
        cls = object_classname(box);
    dictionary_appendsym(d, s.kivclass, cls ? cls : gensym(""));
    if (b->hint && *b->hint)
        dictionary_appendsym(d, s.hint, gensym(b->hint));
    if (b->annotation && *b->annotation)
        dictionary_appendsym(d, s.annotation, gensym(b->annotation));
    if (!empty_sym(b->varname))
        dictionary_appendsym(d, s.varname, b->varname);
    if (!empty_sym(b->prototypename))
        dictionary_appendsym(d, s.prototypename, b->prototypename);
    jbox_append_boxview_attributes(box, d);

    bool wrote_text = false;
    if (b->boxtext) {
        t_object *frozen =
            object_attr_get(box, s.frozen_text) ? object_attr_getobj(box, s.frozen_text) : nullptr;
        if (frozen && !object_isnogood(frozen) && p && p->save_frozen_text) {
            const char *t = string_getptr(reinterpret_cast<t_string *>(frozen));
            dictionary_appendsym(d, s.text, gensym(t ? t : ""));
            wrote_text = true;
        } else {
            const std::string text = box_text(b);
            if (!text.empty()) {
                dictionary_appendsym(d, s.text, gensym(text.c_str()));
                wrote_text = true;
            }
        }
    }
    if (t_object *tf = b->textfield;
        tf && !object_isnogood(tf) &&
        !(object_attr_get(tf, s.dontsave) && object_attr_getlong(tf, s.dontsave))) {
        if (!wrote_text && !b->boxtext && zgetfn(tf, gensym("gettextptr"))) {
            char *text = nullptr;
            long size = 0;
            object_method(tf, gensym("gettextptr"), &text, &size);
            if (text && *text)
                dictionary_appendsym(d, s.text, gensym(text));
        }
        const t_rect &pr = b->patching_rect, &qr = b->presentation_rect;
        const long lines = text_lines(tf, pr);
        if (lines > 1)
            dictionary_appendlong(d, s.linecount, lines);
        // Most boxes stand the same size in both views: their text lays out
        // the same, and laying it out is most of a box's save.
        if (qr.width > 0 && qr.height > 0)
            if (const long qlines = qr.width == pr.width && qr.height == pr.height ? lines : text_lines(tf, qr);
                qlines > 1)
                dictionary_appendlong(d, s.presentation_linecount, qlines);
    }
    if (b->presentation) {
        t_atom r[4];
        atom_setfloat(r, b->presentation_rect.x);
        atom_setfloat(r + 1, b->presentation_rect.y);
        atom_setfloat(r + 2, b->presentation_rect.width);
        atom_setfloat(r + 3, b->presentation_rect.height);
        dictionary_appendatoms(d, s.presentation_rect, 4, r);
    }
    jbox_appendattributes(box, d);
    t_symbol *painter = nullptr;
    if (object_obex_lookupsym(box, s.jspainterfile, &painter) == 0 && !empty_sym(painter))
        dictionary_appendsym(d, s.jspainterfile, painter);
    if (method jsave = zgetfn(box, s.jsave))
        jbox_fn<void (*)(t_object *, t_dictionary *)>(jsave)(box, d);
}

} // extern "C"
