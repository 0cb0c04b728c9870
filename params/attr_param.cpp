// The valueof attribute of a parameter box (class "attr_param") and the
// proxy attributes "_parameter_…" that every value-capable box class carries:
// the parameter's settings shown, set and saved as attributes of the box
// itself, while the settings live in the box's parameter record.

#include "params/attr_param.h"
#include "params/param_object.h"

#include "kernel/object/attributes_internal.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_traverse.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace params;

namespace
{

// Stays null until attr_param_init has built and registered the whole class. Until then
// attr_param_new answers null; afterwards a second init returns at once.
t_kivclass *s_class = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_attr_param *self(void *x)
{
    return static_cast<t_attr_param *>(x);
}

// The attribute stores just its owner, and the record is looked up afresh on every access. A box
// may have no record at the time, so callers have to test for null.
t_param_object *param_of_attr(void *x)
{
    t_attr_param *a = self(x);
    return a && a->owner ? lookup(a->owner) : nullptr;
}

// One getter or setter serves many attributes, and the attribute's name is what tells them which
// setting is meant.
t_symbol *name_of(void *attr)
{
    return attr ? reinterpret_cast<t_attr *>(attr)->name : nullptr;
}

void free_atoms(t_atom *av)
{
    if (av)
        sysmem_freeptr(av);
}

// The box's own copy of its class attribute `name` (made on first need, with
// the class attribute's attribute-attributes), so that showing, hiding or
// changing it touches this box alone and never every box of the class.
// Null when the box has no such attribute.
t_object *own_attribute(t_object *x, t_symbol *name)
{
    // This lookup by name answers with the box's own attribute if it has one, else with the
    // class's. Comparing the pointer with the class's attribute tells the two apart.
    t_object *mine = x && name ? object_attr_get(x, name) : nullptr;
    t_object *shared = mine ? class_attr_get(object_class(x), name) : nullptr;
    // Covers both a missing attribute, where mine is null, and a copy made earlier, so repeated
    // calls add one copy at most.
    if (!mine || mine != shared)
        return mine;
    const auto *a = reinterpret_cast<t_attr *>(shared);
    // Getter and setter are taken over as well, so reading and writing the copy goes the same way
    // as through the class attribute.
    t_object *copy = attribute_new(name->name, a->type, long(a->flags), a->get, a->set);
    if (!copy || object_addattr(x, copy) != 0) {
        // The box did not take the copy over, so it is freed here.
        if (copy)
            object_free(copy);
        return nullptr;
    }
    // attribute_new brings over no label, order or visibility, so these are copied one at a time.
    // The copy has to be on the box already, because object_attr_addattr_atoms finds its target by
    // name and would otherwise meet the class's attribute.
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(shared, &n, &names) == 0 && names) {
        for (long i = 0; i < n; ++i) {
            t_object *aa = names[i] ? object_attr_get(shared, names[i]) : nullptr;
            long ac = 0;
            t_atom *av = nullptr;
            if (aa && object_attr_getvalueof(shared, names[i], &ac, &av) == 0)
                object_attr_addattr_atoms(x, name->name, names[i]->name, reinterpret_cast<t_attr *>(aa)->type,
                                          0, ac, av);
            free_atoms(av);
        }
        // The array belongs to the caller, the symbols in it do not.
        sysmem_freeptr(names);
    }
    return object_attr_get(x, name);
}

// Shows or hides the box's own copy of a proxy; a box that never showed one
// has none, and the class's stays hidden.
void show_own(t_object *x, t_symbol *name, bool shown)
{
    // Showing may create the copy. Hiding goes ahead just when the attribute found differs from
    // the class's, so the invisible flag is not written to the shared one.
    if (shown ? own_attribute(x, name) != nullptr
              : object_attr_get(x, name) && object_attr_get(x, name) != class_attr_get(object_class(x), name))
        object_attr_setinvisible(x, name, shown ? 0 : 1);
}

// A scalar answer for a box without parameter: one atom made when the caller
// passes none, left untouched otherwise.
long no_parameter(long *ac, t_atom **av)
{
    char alloc = 0;
    if (!*av || *ac <= 0) {
        if (atom_alloc(ac, av, &alloc))
            return -4;
        atom_setlong(*av, 0);
        *ac = 1;
    }
    return 0;
}

// ---------------------------------------------------------------- forwarding

long fwd_get(void *x, void *attr, long *ac, t_atom **av)
{
    // Reads the attribute of the same name on the record: parameter_order on the valueof attribute
    // becomes parameter_order on p->ob. A row of k_rows with a null getter therefore needs a
    // counterpart of that name there.
    t_param_object *p = param_of_attr(x);
    if (!p)
        return no_parameter(ac, av);
    return object_attr_getvalueof(&p->ob, name_of(attr), ac, av);
}

// Which object the forwarding getter reads from, so that a save comparing
// the settings with their defaults can read them there without a call and
// an allocation for each; null for a box without parameter.
void *attr_param_forward(t_attr_param *x, method *getter)
{
    t_param_object *p = param_of_attr(x);
    if (!p || !getter)
        return nullptr;
    *getter = fn(fwd_get);
    // The getter handed out with it marks the attributes this holds for. Rows with a getter of
    // their own, such as parameter_path, work out their answer and cannot be read from the record
    // this way.
    return &p->ob;
}

// An empty write or a box without parameter is ignored and still answers 0, and the result of the
// record's own setter is not passed on.
long fwd_set(void *x, void *attr, long ac, t_atom *av)
{
    t_param_object *p = param_of_attr(x);
    if (!p || ac <= 0 || !av)
        return 0;
    object_attr_setvalueof(&p->ob, name_of(attr), ac, av);
    return 0;
}

// Uses the caller's atom when there is one; otherwise atom_alloc makes it and the caller has to
// free it. The answer is -4 when no atom can be had.
long answer_long(long *ac, t_atom **av, t_atom_long v)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    atom_setlong(*av, v);
    *ac = 1;
    return 0;
}

// A null symbol is answered as the empty symbol, so getters can pass on "no name" without a test
// of their own.
long answer_sym(long *ac, t_atom **av, t_symbol *s)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    atom_setsym(*av, s ? s : gensym(""));
    *ac = 1;
    return 0;
}

// ---------------------------------------------------------------- the box path

// The box that holds a patcher; *assoc is set when it is found through the
// object the patcher is associated with (an instance holder).
// Asked for every parameter box of a save: each name is looked up once.
struct t_pathsyms {
    t_symbol *getassoc = gensym("getassoc"), *B = gensym("#B"), *P = gensym("#P"),
             *getindex = gensym("getindex"), *empty = gensym("");
};

const t_pathsyms &pathsyms()
{
    // Built on the first call rather than at program load, so gensym does not run during static
    // initialisation.
    static const t_pathsyms s;
    return s;
}

// The box that directly holds the patcher comes first; failing that, the patcher is asked for its
// associated object and the box of that object is taken. Null means that nothing holds the
// patcher, and this ends the path.
t_object *holder_box(t_object *patcher, bool *assoc)
{
    *assoc = false;
    if (!patcher)
        return nullptr;
    if (t_object *b = jpatcher_get_box(patcher))
        return b;
    t_object *other = nullptr;
    // The method is looked up before the call because not every patcher answers getassoc; other
    // stays null then.
    if (zgetfn(patcher, pathsyms().getassoc))
        object_method(patcher, pathsyms().getassoc, &other);
    t_object *b = nullptr;
    if (other && object_obex_lookup(other, pathsyms().B, &b) == 0 && b) {
        *assoc = true;
        return b;
    }
    return nullptr;
}

// Gives the empty symbol for a missing box or id, so callers can read ->name without a test.
t_symbol *box_id(t_object *box)
{
    t_symbol *id = box ? jbox_get_id(box) : nullptr;
    return id ? id : pathsyms().empty;
}

// The holders' part of the path of a box of the patcher: "holder::" for
// each box holding a patcher the box is in, outermost first; false with an
// error posted for the owner when a holder has no id.
bool holders_prefix(t_object *owner, t_object *patcher, std::string &prefix)
{
    prefix.clear();
    bool assoc = false;
    t_object *holder = holder_box(patcher, &assoc);
    // Climbs from the innermost holder outwards and puts each id in front. With a patcher held by
    // box a, itself in a patcher held by box b, prefix grows from "a::" to "b::a::".
    while (holder) {
        const std::string id = box_id(holder)->name;
        if (id.empty()) {
            object_error(owner, "error constructing path for parameter object");
            // The part built so far stays in prefix, and path_get still uses it; false just marks
            // it as incomplete.
            return false;
        }
        // An instance holder can hold several patchers under one box id, so the held object is
        // asked which one this is. Index 0 stands for "no number" here.
        t_atom_long index = 0;
        t_object *held = assoc ? jbox_get_object(holder) : nullptr;
        if (held && zgetfn(held, pathsyms().getindex))
            index =
                t_atom_long(reinterpret_cast<intptr_t>(object_method(held, pathsyms().getindex, patcher)));
        // With id "voices" and index 3 the part is "voices.3::"; with index 0, or for a plain
        // holder, it is "voices::".
        if (assoc && index >= 1)
            prefix = id + "." + std::to_string(index) + "::" + prefix;
        else
            prefix = id + "::" + prefix;
        // From the second level up the holder is whatever jpatcher_get_box gives, without the
        // detour over an associated object, so assoc is cleared and no index is asked for.
        patcher = jpatcher_get_parentpatcher(patcher);
        holder = patcher ? jpatcher_get_box(patcher) : nullptr;
        assoc = false;
    }
    return true;
}

// The prefixes worked out while a t_boxpath_scope lives, by patcher.
struct t_prefixmemo {
    // Number of live scopes on this thread. The memo is used while it is above zero and emptied
    // when it returns to zero, so scopes can nest.
    long depth = 0;
    struct t_known {
        t_object *patcher;
        std::string prefix;
        // What holders_prefix returned. When false, path_get runs the walk again for each further
        // box, for the sake of its error.
        bool complete;
    };
    std::vector<t_known> known;
    // Index of the entry used last. Boxes of one patcher tend to be asked for in a row, and these
    // then skip the search.
    size_t last = 0;
};

t_prefixmemo &prefixmemo()
{
    // One memo per thread: a scope opened on one thread does not switch on caching for another,
    // and no lock is needed.
    static thread_local t_prefixmemo m;
    return m;
}

// The path is the holders' prefix plus the box's own id, as in "b::a::obj-3". It is not stored but
// worked out on each read. Without a parameter the answer is -1, unlike the forwarded attributes,
// which answer a value.
long path_get(void *x, void *, long *ac, t_atom **av)
{
    t_param_object *p = param_of_attr(x);
    if (!p || !p->owner)
        return -1;
    t_object *owner = p->owner;
    t_object *box = nullptr;
    object_obex_lookup(owner, pathsyms().B, &box);
    t_symbol *id = box_id(box);
    t_object *patcher = nullptr;
    object_obex_lookup(owner, pathsyms().P, &patcher);
    t_prefixmemo &memo = prefixmemo();
    // Outside a scope the prefix is built anew on each call and so follows renamed or moved boxes.
    // Inside one, a changed holder id goes unnoticed until the outermost scope ends.
    if (!memo.depth) {
        std::string prefix;
        holders_prefix(owner, patcher, prefix);
        // With no holders the id symbol itself is the path, and no string is built.
        return answer_sym(ac, av, prefix.empty() ? id : gensym((prefix + id->name).c_str()));
    }
    size_t at = memo.last;
    // The size test has to come first: in a fresh scope known is empty while last is 0.
    if (at >= memo.known.size() || memo.known[at].patcher != patcher) {
        at = 0;
        while (at < memo.known.size() && memo.known[at].patcher != patcher)
            ++at;
        // Not found. The entry is appended, so it lands exactly at index at, and the code below
        // can use at in either case.
        if (at == memo.known.size()) {
            std::string prefix;
            const bool complete = holders_prefix(owner, patcher, prefix);
            memo.known.push_back({patcher, std::move(prefix), complete});
        } else if (!memo.known[at].complete) {
            // The text is thrown away; the walk is repeated for the error it posts for this owner.
            std::string again;
            holders_prefix(owner, patcher, again);
        }
        memo.last = at;
    } else if (!memo.known[at].complete) {
        // Each box of such a patcher is told its path is wrong, as it is
        // without a scope.
        std::string again;
        holders_prefix(owner, patcher, again);
    }
    // Taken only now because push_back may move the entries, which would leave an earlier
    // reference dangling.
    const std::string &prefix = memo.known[at].prefix;
    return answer_sym(ac, av, prefix.empty() ? id : gensym((prefix + id->name).c_str()));
}

// Accepts and drops a write to parameter_path. A null setter in the table would not do, since
// attr_param_init would put fwd_set in its place.
long nothing_set(void *, void *, long, t_atom *)
{
    return 0;
}

// ---------------------------------------------------------------- special settings

t_object *owner_box(t_param_object *p)
{
    t_object *box = nullptr;
    if (p && p->owner)
        object_obex_lookup(p->owner, sym("#B"), &box);
    return box;
}

// Switching the link on makes both names agree at once. A scripting name wins: with "gain" there
// and "Dial" as long name, the long name becomes "gain". Without one, the long name is pushed to
// the box as its scripting name. Switching off changes neither name.
long linknames_set(void *x, void *, long ac, t_atom *av)
{
    t_param_object *p = param_of_attr(x);
    if (!p || ac <= 0 || !av)
        return 0;
    // Stored before any name is set, because scriptname_set tests it. When the long name is pushed
    // below, that setter calls back here, and the second pass copies the resulting scripting name
    // into the long name.
    p->linknames = atom_getlong(av) != 0;
    if (!p->linknames)
        return 0;
    // The names are set as attributes of this object, not as fields of the record, so that
    // scriptname_set and the forwarding setter do their work.
    t_object *v = &self(x)->a.ob;
    t_symbol *script = object_attr_getsym(v, syms().parameter_scriptname);
    if (script && script->name[0])
        object_attr_setsym(v, syms().parameter_longname, script);
    else
        object_attr_setsym(v, syms().parameter_scriptname, p->longname);
    return 0;
}

// The scripting name is the box's varname and is read from there; the record keeps no copy that
// this getter would have to match.
long scriptname_get(void *x, void *, long *ac, t_atom **av)
{
    t_object *box = owner_box(param_of_attr(x));
    t_symbol *s = box ? jbox_get_varname(box) : nullptr;
    return answer_sym(ac, av, s);
}

// The name a new scripting name is made from: the object's help name for
// an object box, else the box's class name.
t_symbol *base_name(t_object *box)
{
    t_object *held = jbox_get_object(box);
    // Object boxes all have the class name newobj, which says nothing about their contents, so the
    // held object is asked instead.
    if (object_classname(box) == sym("newobj") && held) {
        if (zgetfn(held, sym("helpname"))) {
            // helpname writes into this buffer. If it leaves it empty, the class name of the held
            // object is used.
            char text[256] = "";
            object_method(held, sym("helpname"), text);
            if (text[0])
                return gensym(text);
        }
        return object_classname(held);
    }
    return object_classname(box);
}

// With a value this renames the box. An empty write asks for a generated name, and takes effect
// just when the box has none, so an existing name is not lost.
long scriptname_set(void *x, void *, long ac, t_atom *av)
{
    t_param_object *p = param_of_attr(x);
    t_object *box = owner_box(p);
    // owner_box gives a box only for a record with an owner, so past this test p is known to be
    // non-null.
    if (!box)
        return -1;
    t_symbol *cur = jbox_get_varname(box);
    if (ac > 0 && av) {
        t_symbol *want = atom_getsym(av);
        // Symbols are unique, so comparing pointers compares names. An unchanged name ends here
        // and does not run the link step again.
        if (want == cur)
            return 0;
        jbox_set_varname(box, want);
    } else if (!cur || !cur->name[0]) {
        t_object *patcher = jbox_get_patcher(box);
        t_symbol *made = patcher ? jpatcher_uniqueboxname(patcher, base_name(box)) : nullptr;
        if (made)
            jbox_set_varname(box, made);
    }
    // Writing 1 over a flag that is already set has an effect: it runs linknames_set, which
    // carries the new scripting name over to the long name.
    if (p->linknames)
        object_attr_setlong(&self(x)->a.ob, sym("parameter_linknames"), 1);
    return 0;
}

// The type can change just while type_enable is 1 or 2. Mode 1 refuses types above 2, so writing 3
// (Blob) is ignored there, while mode 2 forwards it. A refused write still answers 0.
long type_set(void *x, void *attr, long ac, t_atom *av)
{
    t_param_object *p = param_of_attr(x);
    if (!p || ac <= 0 || !av)
        return 0;
    if (p->type_enable != 1 && p->type_enable != 2)
        return 0;
    if (p->type_enable == 1 && atom_getlong(av) > 2)
        return 0;
    return fwd_set(x, attr, ac, av);
}

long type_enable_get(void *x, void *, long *ac, t_atom **av)
{
    t_param_object *p = param_of_attr(x);
    return answer_long(ac, av, p ? p->type_enable : 2);
}

// Sets whether the type can be chosen and whether Blob is among the choices, and brings the
// owner's _parameter_type proxy in line with that.
long type_enable_set(void *x, void *, long ac, t_atom *av)
{
    t_param_object *p = param_of_attr(x);
    if (!p || ac <= 0 || !av)
        return 0;
    t_atom_long v = atom_getlong(av);
    // Out-of-range values are clamped, not refused: -4 becomes 0 and 9 becomes 3.
    v = v < 0 ? 0 : v > 3 ? 3 : v;
    const long o = p->type_enable;
    // The four modes are two independent yes/no answers. 0 is hidden with three types, 1 shown
    // with three, 2 shown with four, 3 hidden with four. Going from 1 to 2 thus changes the list
    // but not the visibility.
    const bool shown = v == 1 || v == 2, was_shown = o == 1 || o == 2;
    const bool four = v == 2 || v == 3, had_four = o == 2 || o == 3;
    if (t_object *owner = p->owner) {
        t_symbol *proxy = sym("_parameter_type");
        // Works on the box's own copy, as another box of the class may be in a different mode.
        if (own_attribute(owner, proxy)) {
            object_attr_setinvisible(owner, proxy, !shown);
            object_attr_addattr_parse(owner, "_parameter_type", "enumvals", sym("atom"), 0,
                                      four ? "Float Int Enum Blob" : "Float Int Enum");
            if (shown != was_shown || four != had_four)
                object_attr_setdisabled(owner, proxy, !shown);
        }
    }
    p->type_enable = char(v);
    // The field was written directly, without the attribute's setter, so the change has to be
    // announced separately.
    object_attr_touch(&p->ob, sym("parameter_type_enable"));
    return 0;
}

// The current value belongs to the owner, not to the record, so it is read through the owner's
// valueof attribute. Without a parameter this answers 0 and leaves the caller's atoms untouched.
long kivval_get(void *x, void *, long *ac, t_atom **av)
{
    t_attr_param *a = self(x);
    if (!a->owner || !param_of_attr(x))
        return 0;
    return object_attr_getvalueof(a->owner, syms().valueof, ac, av);
}

long kivval_set(void *x, void *, long ac, t_atom *av)
{
    t_attr_param *a = self(x);
    if (!a->owner || !param_of_attr(x) || ac <= 0 || !av)
        return 0;
    // Writing through valueof lets the box itself take the value; setting the record alone would
    // pass the box by.
    return object_attr_setvalueof(a->owner, syms().valueof, ac, av);
}

long tarnval_set(void *x, void *attr, long ac, t_atom *av)
{
    t_param_object *p = param_of_attr(x);
    if (!p || ac <= 0 || !av)
        return 0;
    // The record's host-value setter clips and always takes the value.
    param_object_parameter_tarnval_setter(pub(p), atom_getfloat(av));
    {
        // Two notices go out, so that those watching parameter_kivval hear of a host value as well
        // as those watching the attribute written.
        object_notify(&p->ob, syms().attr_modified, attr);
        object_notify(&p->ob, syms().attr_modified, object_attr_get(&p->ob, syms().parameter_kivval));
    }
    return 0;
}

// Keeps initial_enable in step with the value. Unlike fwd_set it lets an empty write through: that
// clears the initial value and switches the flag off, while a non-empty one switches it on.
long initial_set(void *x, void *, long ac, t_atom *av)
{
    t_param_object *p = param_of_attr(x);
    if (!p)
        return 0;
    // A value the record refuses leaves the flag as it was.
    if (object_attr_setvalueof(&p->ob, syms().parameter_initial, ac, av))
        return 0;
    if (ac > 0 && !p->initial_enable)
        object_attr_setlong(&p->ob, syms().parameter_initial_enable, 1);
    else if (ac <= 0 && p->initial_enable)
        object_attr_setlong(&p->ob, syms().parameter_initial_enable, 0);
    return 0;
}

// There is no field for this setting. It is the "inspector" attribute of parameter_initial on this
// one valueof attribute, and counts as 1 when that is missing.
long initial_editable_get(void *x, void *, long *ac, t_atom **av)
{
    t_object *own = object_attr_get(&self(x)->a.ob, syms().parameter_initial);
    t_object *insp = own ? object_attr_get(own, sym("inspector")) : nullptr;
    return answer_long(ac, av, insp ? object_attr_getlong(own, sym("inspector")) : 1);
}

// Stores the setting where initial_editable_get reads it, then shows the owner's
// _parameter_initial proxy for a non-zero value and hides it for 0.
long initial_editable_set(void *x, void *, long ac, t_atom *av)
{
    if (ac <= 0 || !av)
        return 0;
    const t_atom_long v = atom_getlong(av);
    t_object *valueof = &self(x)->a.ob;
    object_attr_addattr_format(valueof, "parameter_initial", "inspector", sym("long"), 0, "l", v);
    t_object *owner = self(x)->owner;
    t_symbol *proxy = sym("_parameter_initial");
    if (owner && own_attribute(owner, proxy)) {
        // Visibility is written just when it differs from what is wanted, which spares the box a
        // needless change.
        const bool invisible = object_attr_attr_getlong(owner, proxy, sym("invisible")) != 0;
        if (v && invisible)
            object_attr_setinvisible(owner, proxy, 0);
        else if (!v && !invisible)
            object_attr_setinvisible(owner, proxy, 1);
    }
    return 0;
}

// ---------------------------------------------------------------- the class

void *attr_param_alloc(t_object *owner, t_symbol *name, t_symbol *type, long flags, method get, method set)
{
    return attr_param_new(owner, name, type, flags, get, set);
}

void attr_param_free(t_attr_param *x)
{
    attr_object_delete(&x->a.ob);
}

void *attr_param_clone(t_attr_param *x)
{
    t_object *copy = object_clone_generic(&x->a.ob);
    if (copy)
        attr_object_clone(&x->a.ob, copy);
    return copy;
}

// One attribute of the attr_param class. A null get or set selects fwd_get or fwd_set. A null
// deflt means no default at all, while an empty text on a symbol row means the empty symbol as
// default.
struct t_row {
    const char *name;
    const char *type;
    method get, set;
    long size; // atom arrays
    const char *attrs;
    const char *deflt;
    const char *enumvals = nullptr;
};

// The position in this list is the stored number, counted from 0: the default 10 of
// parameter_unitstyle picks "Native (Type)", the eleventh name. Reordering would change the
// meaning of saved patchers.
const char *const k_unitstyles =
    "Int Float \"Time (ms)\" \"Frequency (Hz)\" \"Loudness (dB)\" \"Percent (%)\" Pan "
    "Semitone \"Midi Note\" Custom \"Native (Type)\"";

// The "parse" texts of each attribute's attributes, as pairs "name value".
const t_row k_rows[] = {
    {"parameter_order", "long", nullptr, nullptr, 0,
     "save 1 label Order order 15 disabled 0 showforblob 1 showforfile 1", "0"},
    {"parameter_linknames", "char", nullptr, fn(linknames_set), 0,
     "save 1 label \"Link to Scripting Name\" order 20 disabled 0 style onoff", "0"},
    {"parameter_longname", "symbol", nullptr, nullptr, 0,
     "save 1 label \"Long Name\" order 25 disabled 0 showforblob 1 showforfile 1 basic 1", nullptr},
    {"parameter_shortname", "symbol", nullptr, nullptr, 0,
     "save 1 label \"Short Name\" order 30 disabled 0 showforblob 1 basic 1", nullptr},
    {"parameter_index", "long", nullptr, nullptr, 0, "", nullptr},
    {"parameter_path", "symbol", fn(path_get), fn(nothing_set), 0, "", nullptr},
    {"parameter_type", "long", nullptr, fn(type_set), 0, "save 1 label Type style enumindex order 35 basic 1",
     nullptr, "Float Int Enum"},
    {"parameter_type_enable", "char", fn(type_enable_get), fn(type_enable_set), 0, "invisible 1", "1"},
    {"parameter_mmin", "float64", nullptr, nullptr, 0, "save 1 label Min order 40 disabled 0 invisible 1",
     "0"},
    {"parameter_mmax", "float64", nullptr, nullptr, 0, "save 1 label Max order 45 disabled 0 invisible 1",
     "127"},
    {"parameter_kivval", "atom", fn(kivval_get), fn(kivval_set), 256, "", nullptr},
    {"parameter_enum", "atom", nullptr, nullptr, 256, "save 1 invisible 1 label \"Enumeration Values\"",
     nullptr},
    {"parameter_range", "atom", nullptr, nullptr, 256,
     "order 50 label Range/Enum inspector 1 disabled 0 basic 1", nullptr},
    {"parameter_enum_icons", "atom", nullptr, nullptr, 256,
     "save 1 order 55 label \"Enumeration Icons\" disabled 1", nullptr},
    {"parameter_lmin", "float64", nullptr, nullptr, 0, "", nullptr},
    {"parameter_lmax", "float64", nullptr, nullptr, 0, "", nullptr},
    {"parameter_tarnval", "float64", nullptr, fn(tarnval_set), 0, "", nullptr},
    {"parameter_modmode", "long", nullptr, nullptr, 0,
     "save 1 label \"Modulation Mode\" order 60 disabled 0 style enumindex", "0",
     "None Unipolar Bipolar Additive Absolute"},
    {"parameter_modmin", "float64", nullptr, nullptr, 0,
     "save 1 label \"Modulation Min\" order 65 disabled 0 invisible 1", "0"},
    {"parameter_modmax", "float64", nullptr, nullptr, 0,
     "save 1 label \"Modulation Max\" order 70 disabled 0 invisible 1", "127"},
    {"parameter_modrange", "atom", nullptr, nullptr, 2,
     "order 75 label \"Modulation Range\" inspector 1 disabled 1", nullptr},
    {"parameter_initial_enable", "char", nullptr, nullptr, 0,
     "save 1 label \"Initial Enable\" order 80 disabled 0 style onoff showforblob 1 showforfile 1 basic 1",
     "0"},
    {"parameter_initial", "atom", nullptr, fn(initial_set), 256,
     "save 1 order 85 label \"Initial Value\" showforblob 1 showforfile 1 inspector 1 basic 1", nullptr},
    {"parameter_initial_editable", "char", fn(initial_editable_get), fn(initial_editable_set), 0,
     "inspector 0", "1"},
    {"parameter_unitstyle", "long", nullptr, nullptr, 0,
     "save 1 label \"Unit Style\" order 90 disabled 0 style enumindex basic 1", "10", k_unitstyles},
    {"parameter_units", "symbol", nullptr, nullptr, 0, "save 1 label \"Custom Units\" order 95 disabled 0",
     ""},
    {"parameter_exponent", "float64", nullptr, nullptr, 0, "save 1 label Exponent order 100 disabled 0", "1"},
    {"parameter_steps", "long", nullptr, nullptr, 0, "save 1 label Steps order 105 disabled 0", "0"},
    {"parameter_speedlim", "float64", nullptr, nullptr, 0,
     "save 1 label \"Update Limit (ms)\" order 110 disabled 0", "1"},
    {"parameter_defer", "char", nullptr, nullptr, 0,
     "save 1 label \"Defer Automation Output\" order 115 disabled 0 style onoff", "0"},
    {"parameter_invisible", "char", nullptr, nullptr, 0,
     "save 1 label \"Parameter Visibility\" order 125 disabled 0 style enumindex showforblob 1", "0",
     "\"Automated and Stored\" \"Stored Only\" Hidden"},
    {"parameter_info", "symbol", nullptr, nullptr, 0,
     "save 1 label \"Info View Text\" order 120 disabled 0 invisible 1", ""},
    {"parameter_annotation_name", "symbol", nullptr, nullptr, 0,
     "save 1 label \"Info View Title\" order 0 disabled 0 invisible 1", ""},
    {"parameter_scriptname", "symbol", fn(scriptname_get), fn(scriptname_set), 0, "invisible 1", nullptr},
    {"parameter_mapping_index", "long", nullptr, nullptr, 0,
     "save 1 label \"Automapping Index\" order 130 disabled 0 showonlyinTarn9 1", "0"},
};

// Types of the attribute attributes the table uses.
t_symbol *attrattr_type(const std::string &name)
{
    // Names not listed here are read as long. A new symbol or list attribute used in k_rows has to
    // be added, or its text would be stored under the wrong type.
    if (name == "label" || name == "style" || name == "category")
        return sym("symbol");
    if (name == "enumvals")
        return sym("atom");
    return sym("long");
}

void add_attrattrs(t_kivclass *c, const char *attrname, const char *text)
{
    long ac = 0;
    t_atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    // Takes the atoms in pairs: "save 1 label Order" parses to four atoms and gives save = 1 and
    // label = Order. An empty text gives no pairs, and a name without a value at the end is passed
    // over. Each name gets exactly one atom, which is why enumvals has a column of its own.
    for (long i = 0; i + 1 < ac; i += 2) {
        const std::string n = atom_getsym(av + i)->name;
        t_atom *v = av + i + 1;
        class_attr_addattr_atoms(c, attrname, n.c_str(), attrattr_type(n), 0, 1, v);
    }
    free_atoms(av);
}

void add_own_attr(t_kivclass *c, const char *name, t_symbol *type, const char *text)
{
    class_addattr(c, attribute_new_parse(name, type, 0, text));
}

} // namespace

// While such an object lives, path_get on this thread remembers the prefix of each patcher. It has
// to be destroyed on the thread that made it, since the counter is per thread.
t_boxpath_scope::t_boxpath_scope()
{
    prefixmemo().depth++;
}

t_boxpath_scope::~t_boxpath_scope()
{
    t_prefixmemo &memo = prefixmemo();
    // The entries hold bare patcher pointers and ids as text. They are dropped with the last
    // scope, because afterwards a patcher may be freed or a holder renamed.
    if (--memo.depth == 0) {
        memo.known.clear();
        memo.last = 0;
    }
}

// Makes the valueof attribute for one box; get and set serve the value itself, while the settings
// come with the class. The owner is kept as a plain pointer, and the record is found through it on
// each access.
t_attr_param *attr_param_new(t_object *owner, t_symbol *name, t_symbol *type, long flags, method get,
                             method set)
{
    if (!s_class)
        return nullptr;
    auto *x = static_cast<t_attr_param *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    attr_object_setup(&x->a.ob, name ? name->name : "", type, flags, get, set);
    x->owner = owner;
    return x;
}

void attr_param_init()
{
    if (s_class)
        return;
    t_kivclass *c = class_new("attr_param", fn(attr_param_alloc), fn(attr_param_free),
                              long(sizeof(t_attr_param)), nullptr, A_CANT, 0);
    attr_setup_class(c);
    class_addmethod(c, fn(attr_param_clone), "object_clone", A_CANT, 0);
    // Published under a name so that code without access to this function can ask a valueof
    // attribute for its forwarding target.
    class_addmethod(c, fn(attr_param_forward), "attr_forward", A_CANT, 0);
    // What the valueof attribute itself says about the box's value.
    t_atom text;
    // An attr_param object is itself an attribute, so attributes of its class act as the
    // attribute-attributes of each valueof.
    add_own_attr(c, "invisible", sym("long"), "1");
    atom_setsym(&text, gensym_tr("Parameter Value"));
    class_addattr(c, attribute_new_atoms("label", sym("symbol"), 0, 1, &text));
    add_own_attr(c, "save", sym("long"), "0");
    atom_setsym(&text, gensym_tr("Parameter"));
    class_addattr(c, attribute_new_atoms("category", sym("symbol"), 0, 1, &text));
    add_own_attr(c, "default", sym("atom"), "0");
    add_own_attr(c, "attr_attr_save", sym("long"), "1");
    for (const t_row &r : k_rows) {
        t_symbol *type = sym(r.type);
        // Null entries of the table become the forwarders here, so in the finished class each row
        // has both accessors.
        method get = r.get ? r.get : fn(fwd_get);
        method set = r.set ? r.set : fn(fwd_set);
        class_addattr(c, attribute_new(r.name, type, 0, get, set));
        add_attrattrs(c, r.name, r.attrs);
        // The label was added untranslated from the row's text just above; it is now read back and
        // replaced by its translation. Rows without a label are left alone.
        if (t_object *label = class_attr_attr_get(c, sym(r.name), sym("label"))) {
            t_atom a;
            atom_setsym(&a,
                        gensym_tr(object_attr_getsym(class_attr_get(c, sym(r.name)), sym("label"))->name));
            object_method(label, sym("set"), nullptr, 1L, &a);
        }
    }
    // Enumeration names are a list of several atoms, which add_attrattrs cannot give to one name,
    // so they are parsed whole.
    for (const t_row &r : k_rows)
        if (r.enumvals) {
            long ac = 0;
            t_atom *av = nullptr;
            atom_setparse(&ac, &av, r.enumvals);
            class_attr_addattr_atoms(c, r.name, "enumvals", sym("atom"), 0, ac, av);
            free_atoms(av);
        }
    // Defaults go last, each read in its attribute's own type.
    for (const t_row &r : k_rows)
        if (r.deflt) {
            t_symbol *type = sym(r.type);
            // An empty text parses to no atoms and would leave no value, so the empty symbol is
            // given explicitly.
            if (type == sym("symbol") && !r.deflt[0]) {
                t_atom a;
                atom_setsym(&a, gensym(""));
                class_attr_addattr_atoms(c, r.name, "default", type, 0, 1, &a);
            } else {
                class_attr_addattr_parse(c, r.name, "default", type, 0, r.deflt);
            }
        }
    class_register(syms().nobox, c);
    // Set last, so that no attr_param can be made from a half-built class.
    s_class = c;
}

// ---------------------------------------------------------------- proxies on box classes

long class_parameter_add_dummy_attr(t_kivclass *c, t_kivclass *ap, t_symbol *name)
{
    t_object *src = c && ap && name ? class_attr_get(ap, name) : nullptr;
    if (!src)
        return -1;
    auto flag = [&](const char *n) {
        t_object *aa = object_attr_get(src, sym(n));
        return aa ? object_attr_getlong(src, sym(n)) : 0;
    };
    // A setting gets a proxy when it is saved and not invisible, or when it has inspector set.
    // parameter_order (save 1) qualifies, and so does parameter_range (inspector 1, not saved);
    // parameter_mmin (save 1, invisible 1) does not. Being left out counts as success and answers
    // 0.
    if (!((flag("save") && !flag("invisible")) || flag("inspector")))
        return 0;
    // The underscore is what proxy_target strips again to find the setting: _parameter_order
    // stands for parameter_order.
    const std::string pname = std::string("_") + name->name;
    t_object *proxy = attribute_new(pname.c_str(), reinterpret_cast<t_attr *>(src)->type, 0,
                                    fn(object_parameter_dummy_attr_get), fn(object_parameter_dummy_attr_set));
    if (!proxy || class_addattr(c, proxy))
        return -1;
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(src, &n, &names) == 0 && names) {
        for (long i = 0; i < n; ++i) {
            t_symbol *an = names[i];
            // Label, order, style and the like are copied so that the proxy looks like the
            // setting; save and default stay behind.
            if (!an || an == sym("save") || an == sym("default"))
                continue;
            t_object *aa = object_attr_get(src, an);
            long ac = 0;
            t_atom *av = nullptr;
            if (object_attr_getvalueof(src, an, &ac, &av) == 0 && aa)
                class_attr_addattr_atoms(c, pname.c_str(), an->name, reinterpret_cast<t_attr *>(aa)->type, 0,
                                         ac, av);
            free_atoms(av);
        }
        sysmem_freeptr(names);
    }
    // Comes after the copying so that it has the last word. The class's proxy starts hidden, and a
    // box with a parameter gets a visible copy of its own through show_own.
    class_attr_addattr_parse(c, pname.c_str(), "invisible", sym("long"), 0, "1");
    t_atom cat;
    atom_setsym(&cat, gensym_tr("Parameter"));
    class_attr_addattr_atoms(c, pname.c_str(), "category", sym("symbol"), 0, 1, &cat);
    for (const char *k : {"hidefromquickref", "nofreeze", "dragdisabled"})
        class_attr_addattr_parse(c, pname.c_str(), k, sym("long"), 0, "1");
    return 0;
}

// Gives one box class its proxies. attr_param has to be registered first, since its attributes are
// the pattern; otherwise the answer is -1 and the class stays unchanged.
long class_parameter_dummy_attr_init(t_kivclass *c)
{
    t_kivclass *ap = class_findbyname(syms().nobox, sym("attr_param"));
    if (!ap || !c)
        return -1;
    // Runs in table order over the settings; those that do not qualify are sorted out by
    // class_parameter_add_dummy_attr.
    for (const t_row &r : k_rows)
        if (std::strncmp(r.name, "parameter_", 10) == 0 &&
            std::strcmp(r.name, "parameter_mapping_index") != 0)
            class_parameter_add_dummy_attr(c, ap, sym(r.name));
    t_symbol *an = sym("annotation_name");
    // Added just when the class has no annotation_name yet, so an attribute the class brings
    // itself is kept. Like the proxies it starts hidden.
    if (!class_attr_get(c, an)) {
        class_addattr(c, attribute_new("annotation_name", syms().symbol, 0, fn(object_annotation_name_get),
                                       fn(object_annotation_name_set)));
        t_atom a;
        atom_setsym(&a, gensym_tr("Description"));
        class_attr_addattr_atoms(c, "annotation_name", "category", sym("symbol"), 0, 1, &a);
        atom_setsym(&a, gensym(""));
        class_attr_addattr_atoms(c, "annotation_name", "default", sym("symbol"), 0, 1, &a);
        class_attr_addattr_parse(c, "annotation_name", "save", sym("long"), 0, "1");
        class_attr_addattr_parse(c, "annotation_name", "invisible", sym("long"), 0, "1");
    }
    for (auto [attr, label] :
         {std::pair{"annotation_name", "Info View Title"}, {"annotation", "Info View Text"}})
        if (class_attr_get(c, sym(attr))) {
            t_atom a;
            atom_setsym(&a, gensym_tr(label));
            class_attr_addattr_atoms(c, attr, "label", sym("symbol"), 0, 1, &a);
            class_attr_addattr_parse(c, attr, "basic", sym("long"), 0, "1");
        }
    return 0;
}

namespace
{
// The valueof attribute and the name it forwards to, or null.
t_object *proxy_target(t_object *x, void *attr, t_symbol **target)
{
    t_object *v = x ? object_attr_get(x, syms().valueof) : nullptr;
    t_symbol *n = name_of(attr);
    // Refuses names without the prefix. For the others, skipping one character turns
    // _parameter_order into parameter_order.
    if (!v || !n || std::strncmp(n->name, "_parameter_", 11) != 0)
        return nullptr;
    *target = gensym(n->name + 1);
    return v;
}
} // namespace

// A read passes through three objects: the proxy on the box, the attribute of the same name on its
// valueof, and from there, for forwarded settings, the parameter record. Without a valueof
// attribute the answer is -1.
long object_parameter_dummy_attr_get(t_object *x, void *attr, long *ac, t_atom **av)
{
    t_symbol *target = nullptr;
    t_object *v = proxy_target(x, attr, &target);
    if (!v)
        return -1;
    return object_attr_getvalueof(v, target, ac, av);
}

long object_parameter_dummy_attr_set(t_object *x, void *attr, long ac, t_atom *av)
{
    t_symbol *target = nullptr;
    t_object *v = proxy_target(x, attr, &target);
    if (!v)
        return -1;
    // A change made while a patcher loads comes from the saved file and does not mark the
    // parameter as dirty. Any other write does, provided the parameter has an index of 0 or more.
    if (!jpatcher_loading_eventcontext()) {
        t_param_object *p = lookup(x);
        if (p && p->index >= 0)
            object_attr_setlong(&p->ob, sym("parameter_dirty"), 1);
    }
    return object_attr_setvalueof(v, target, ac, av);
}

// Shows the proxies that fit the box's parameter. It needs both the valueof attribute and the
// record, so it has to run once the parameter exists; before that it does nothing.
void object_parameter_enable_dummy_attrs(t_object *x)
{
    t_object *v = x ? object_attr_get(x, syms().valueof) : nullptr;
    t_param_object *p = x ? lookup(x) : nullptr;
    if (!v || !p)
        return;
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(v, &n, &names) || !names)
        return;
    for (long i = 0; i < n; ++i) {
        t_symbol *an = names[i];
        // The proxies of parameter_type and parameter_initial are left to type_enable_set and
        // initial_editable_set, which decide on their visibility themselves. Showing them here
        // would override that choice.
        if (!an || std::strncmp(an->name, "parameter_", 10) != 0 || an == syms().parameter_type ||
            an == syms().parameter_initial || an == syms().parameter_mappable)
            continue;
        auto aa = [&](const char *k) { return object_attr_attr_getlong(v, an, sym(k)); };
        // A blob parameter whose type cannot be chosen shows just the settings marked showforblob.
        // parameter_longname has the mark and appears, parameter_steps does not. With a selectable
        // type the full set is shown.
        if (p->type == k_blob && !p->type_enable && !aa("showforblob"))
            continue;
        if (p->type == k_file && !aa("showforfile"))
            continue;
        if (aa("showonlyinTarn9") && !object_parameter_is_in_Tarn(x))
            continue;
        // Settings without a proxy, such as parameter_path, also get this far; own_attribute finds
        // nothing for them and show_own does nothing.
        show_own(x, gensym((std::string("_") + an->name).c_str()), true);
    }
    sysmem_freeptr(names);
    show_own(x, syms().annotation_name, true);
}

// Goes by the names on the box itself, not on its valueof, and asks for no record, so it also
// works once the parameter is gone. The proxies of type and initial value are hidden too.
void object_parameter_disable_dummy_attrs(t_object *x)
{
    long n = 0;
    t_symbol **names = nullptr;
    if (!x || object_attr_getnames(x, &n, &names) || !names)
        return;
    for (long i = 0; i < n; ++i)
        if (names[i] && std::strncmp(names[i]->name, "_parameter_", 11) == 0)
            show_own(x, names[i], false);
    sysmem_freeptr(names);
    show_own(x, syms().annotation_name, false);
}

// The name is kept in the parameter record, not in the box. Without a record it reads as empty.
long object_annotation_name_get(t_object *x, void *, long *ac, t_atom **av)
{
    t_param_object *p = lookup(x);
    return answer_sym(ac, av, p ? p->annotation_name : gensym(""));
}

long object_annotation_name_set(t_object *x, void *, long ac, t_atom *av)
{
    // An empty write clears the name. Without a record the write is dropped and still answers 0.
    if (t_param_object *p = lookup(x))
        p->annotation_name = ac > 0 && av ? atom_getsym(av) : gensym("");
    return 0;
}
