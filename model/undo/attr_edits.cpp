// Attribute edits of the editing controller. "setattr" records the targets'
// values before and after into one command, merged per target and
// attribute, so that repeated settings within one transaction leave one
// undo and one redo entry.

#include "model/undo/attr_edits.h"

#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/patcher_seams.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "model/undo/controller_local.h"

#include <cstdio>
#include <string>
#include <vector>

using jplocal::patcher_of;
using jplocal::replaying;

namespace
{

// Names become interned symbols, so the comparisons below need only compare pointers.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// setattr_imp asks this during a replay: while the undo manager loads from a log file, the view's
// selection is left alone. A controller without an undo manager counts as not loading.
bool loading(t_jpatchercontroller *x)
{
    return x->undomanager && undomanager_inside_loadfromlogfile(x->undomanager) != 0;
}

// Tests that the attribute attribute exists, not what it holds: one present with the value 0 still
// counts. is_jboxattr differs in reading the value.
bool has_attrattr(t_object *obj, t_symbol *attr, const char *name)
{
    return object_attr_attr_get(obj, attr, sym(name)) != nullptr;
}

// A common box attribute carries the attribute attribute "jboxattr".
bool is_jboxattr(t_object *obj, t_symbol *attr)
{
    return object_attr_attr_getlong(obj, attr, sym("jboxattr")) != 0;
}

// "defaultname" counts too, so that setdefaults reaches an attribute that has only that and
// reports it instead of passing over it silently.
bool has_default(t_object *obj, t_symbol *attr)
{
    return has_attrattr(obj, attr, "default") || has_attrattr(obj, attr, "defaultname");
}

bool is_appearance(t_object *obj, t_symbol *attr)
{
    return has_attrattr(obj, attr, "appearance_default");
}

bool is_number(const t_atom *a)
{
    return atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT;
}

// What dictionary_setattr hands to its callback through the single pointer of dictionary_funall.
// It sits on the caller's stack and borrows the target atoms, so it is valid only for the length
// of the walk.
struct DictArgs {
    t_jpatchercontroller *x;
    t_symbol *prefix;
    long inheritance;
    long count;
    t_atom *targets;
};

} // namespace

extern "C" {

// Outside a replay the order is: open the transaction, save the old values, change the targets,
// save the new values, close. In a replay only the change happens, since recording it would add a
// step to the history being replayed. The result is 0 even when some or all targets had to be
// skipped.
t_atom_long jpatchercontroller_setattr_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    // The count is tested before any atom is read, as the third atom must exist before its type
    // can be checked.
    if (!patcher || argc <= 3 || !argv || atom_gettype(argv) != A_SYM || !is_number(argv + 2))
        return -1;
    t_symbol *attr = atom_getsym(argv);
    const long inheritance = static_cast<long>(atom_getlong(argv + 1));
    const t_atom_long n = atom_getlong(argv + 2);
    // At least one atom must remain behind the values. With 4 values, 7 atoms are refused (3 + 4
    // >= 7), while 8 atoms leave 8 - 3 - 4 = 1 target.
    if (!attr || attr == sym("") || n < 0 || 3 + n >= argc)
        return -1;
    t_atom *values = argv + 3;
    t_atom *targets = values + n;
    const long ntargets = argc - 3 - static_cast<long>(n);
    const bool replay = replaying(x);
    if (!replay) {
        jpatchercontroller_begintransaction(x, "setattr");
        // Has to run before the loop, while the targets still hold their old values; the second
        // argument is 0 for this state and 1 for the one after the change.
        jpatchercontroller_saveattr(x, 0, ntargets, targets, attr);
    }
    for (long i = 0; i < ntargets; i++) {
        // A target that no longer resolves to a live object is passed over, and the remaining ones
        // are still set.
        t_object *target = jpatcher_boxfromatom(patcher, targets + i);
        if (!target || object_isnogood(target))
            continue;
        // An undo or redo selects what it changes in the view. Cords and boxes have separate
        // selection messages, and each is sent only if the view has a method for it.
        if (replay && !loading(x) && x->view) {
            if (object_classname(target) == sym("jpatchline")) {
                if (zgetfn(x->view, sym("selectline")))
                    object_method(x->view, sym("selectline"), target);
            } else if (zgetfn(x->view, sym("selectbox"))) {
                // The view selects boxes, so an object inside a box is first traced to its box;
                // when none is found the target itself is sent.
                t_object *box = jpatcher_getjboxfromobj(patcher, target);
                object_method(x->view, sym("selectbox"), box ? box : target);
            }
        }
        object_attr_setvalueof(target, attr, static_cast<long>(n), values);
        // Follows the value, so the flag given here is the one that remains. -1 leaves the flag as
        // it is; a value other than 1 and -1 counts as local.
        if (inheritance != -1)
            object_attr_setinherited(target, attr, inheritance == 1 ? 1 : 0, 1);
    }
    if (!replay) {
        jpatchercontroller_saveattr(x, 1, ntargets, targets, attr);
        jpatchercontroller_endtransaction(x);
    }
    return 0;
}

// Packs its arguments into the "setattr" message and leaves the checks to setattr_imp. A null
// attribute becomes the empty name and a count of 0 leaves no targets; both therefore return -1.
// The atoms are copied into the message, and the caller keeps its arrays.
t_atom_long jpatchercontroller_setattr(t_jpatchercontroller *x, long count, t_atom *targets, t_symbol *attr,
                                       long inheritance, long valuecount, t_atom *values)
{
    if (count < 0 || valuecount < 0)
        return -1;
    std::vector<t_atom> av(static_cast<size_t>(3 + valuecount + count));
    atom_setsym(&av[0], attr ? attr : sym(""));
    atom_setlong(&av[1], inheritance);
    atom_setlong(&av[2], valuecount);
    for (long i = 0; i < valuecount && values; i++)
        av[static_cast<size_t>(3 + i)] = values[i];
    for (long i = 0; i < count && targets; i++)
        av[static_cast<size_t>(3 + valuecount + i)] = targets[i];
    return jpatchercontroller_setattr_imp(x, sym("setattr"), static_cast<long>(av.size()), av.data());
}

// The colour travels as four float atoms in the order red, green, blue, alpha, hence the value
// count of 4.
t_atom_long jpatchercontroller_setcolorattr(t_jpatchercontroller *x, long count, t_atom *targets,
                                            t_symbol *attr, long inheritance, const t_jrgba *color)
{
    if (!color)
        return -1;
    t_atom c[4];
    atom_setfloat(c, color->red);
    atom_setfloat(c + 1, color->green);
    atom_setfloat(c + 2, color->blue);
    atom_setfloat(c + 3, color->alpha);
    return jpatchercontroller_setattr(x, count, targets, attr, inheritance, 4, c);
}

void jpatchercontroller_dictionaryattr_cb(t_dictionary_entry *entry, void *args)
{
    auto *a = static_cast<DictArgs *>(args);
    if (!entry || !a)
        return;
    t_symbol *key = dictionary_entry_getkey(entry);
    char name[512];
    // Prefix "bubble" and key "color" give "bubble_color"; a null prefix gives "_color". A name
    // longer than 511 characters is cut to fit the buffer.
    std::snprintf(name, sizeof name, "%s_%s", a->prefix ? a->prefix->name : "", key ? key->name : "");
    long ac = 0;
    t_atom *av = nullptr;
    dictionary_entry_getvalues(entry, &ac, &av);
    jpatchercontroller_setattr(a->x, a->count, a->targets, sym(name), a->inheritance, ac, av);
}

void jpatchercontroller_dictionary_setattr(t_jpatchercontroller *x, t_symbol *prefix, t_dictionary *d,
                                           long inheritance, long count, t_atom *targets)
{
    if (!x || !d)
        return;
    DictArgs args{x, prefix, inheritance, count, targets};
    dictionary_funall(d, jp_method(jpatchercontroller_dictionaryattr_cb), &args);
}

// Works like setattr_imp for the single patcher, but also announces the change with a
// "patcherattrchange" notification, in a replay as well.
t_atom_long jpatchercontroller_setpatcherattr_imp(t_jpatchercontroller *x, t_symbol *, long argc,
                                                  t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc < 2 || !argv || atom_gettype(argv) != A_SYM)
        return -1;
    t_symbol *attr = atom_getsym(argv);
    long n = static_cast<long>(atom_getlong(argv + 1));
    if (n < 0)
        return -1;
    // The count may not reach past the message: a count of 4 in a message of 4 atoms is cut to the
    // 2 values really there.
    if (n > argc - 2)
        n = argc - 2;
    if (replaying(x)) {
        object_attr_setvalueof(patcher, attr, n, argv + 2);
        object_notify(patcher, sym("patcherattrchange"), attr);
        return 0;
    }
    jpatchercontroller_begintransaction_localized(x, sym("patcherattrchange"));
    // The old value is saved before the set and the new one after the notification, both inside
    // the transaction.
    jpatchercontroller_savepatcherattr(x, 0, attr);
    object_attr_setvalueof(patcher, attr, n, argv + 2);
    object_notify(patcher, sym("patcherattrchange"), attr);
    jpatchercontroller_savepatcherattr(x, 1, attr);
    jpatchercontroller_endtransaction(x);
    return 0;
}

t_atom_long jpatchercontroller_setpatcherattr(t_jpatchercontroller *x, t_symbol *attr, long count,
                                              t_atom *values)
{
    if (!attr || count < 0)
        return -1;
    std::vector<t_atom> av(static_cast<size_t>(2 + count));
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], count);
    for (long i = 0; i < count && values; i++)
        av[static_cast<size_t>(2 + i)] = values[i];
    return jpatchercontroller_setpatcherattr_imp(x, sym("setpatcherattr"), static_cast<long>(av.size()),
                                                 av.data());
}

// The target is whatever object is bound to the name's symbol; an unbound name or a dead object
// gives -1. No value is saved before or after.
t_atom_long jpatchercontroller_setglobalattr_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x || argc <= 2 || !argv || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return -1;
    t_symbol *name = atom_getsym(argv);
    t_symbol *attr = atom_getsym(argv + 1);
    long n = static_cast<long>(atom_getlong(argv + 2));
    if (!name || name == sym("") || !attr || n < 0 || !name->thing || object_isnogood(name->thing))
        return -1;
    if (n > argc - 3)
        n = argc - 3;
    jpatchercontroller_begintransaction(x, "setglobalattr");
    object_attr_setvalueof(name->thing, attr, n, argv + 3);
    jpatchercontroller_endtransaction(x);
    return 0;
}

// Records its own undo and redo messages instead of using a save call as the box and patcher edits
// do. In a replay it only sets the value.
t_atom_long jpatchercontroller_setparameterattr_imp(t_jpatchercontroller *x, t_symbol *s, long argc,
                                                    t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc <= 2 || !argv || atom_gettype(argv) != A_SYM || atom_gettype(argv + 1) != A_SYM)
        return -1;
    t_object *param = patcherseam_param_object(patcher, atom_getsym(argv));
    if (!param)
        return -1;
    t_symbol *attr = atom_getsym(argv + 1);
    long n = static_cast<long>(atom_getlong(argv + 2));
    if (n < 0)
        n = 0;
    if (n > argc - 3)
        n = argc - 3;
    t_atom *values = n > 0 ? argv + 3 : nullptr;
    if (replaying(x)) {
        object_attr_setvalueof(param, attr, n, values);
        return 0;
    }
    jpatchercontroller_begintransaction_localized(x, sym("parameterattrchange"));
    long oldc = 0;
    t_atom *oldv = nullptr;
    // Fetched before the set, as the old value is gone afterwards. The array is released once the
    // undo message has been built.
    object_attr_getvalueof(param, attr, &oldc, &oldv);
    object_attr_setvalueof(param, attr, n, values);
    // Read after the set on purpose: if the edit renames the parameter from "a" to "b", the undo
    // message must look it up as "b", while the redo message keeps the "a" it arrived with.
    t_symbol *longname = object_attr_getsym(param, sym("parameter_longname"));
    if (x->command) {
        std::vector<t_atom> undo(static_cast<size_t>(3 + (oldc > 0 ? oldc : 0)));
        atom_setsym(&undo[0], longname ? longname : sym(""));
        atom_setsym(&undo[1], attr);
        atom_setlong(&undo[2], oldc);
        for (long i = 0; i < oldc; i++)
            undo[static_cast<size_t>(3 + i)] = oldv[i];
        // Without a match function nothing merges, so each edit keeps its own pair of messages.
        if (t_invocation *u = invocation_new(&x->ob, sym("setparameterattr"),
                                             static_cast<t_atom_long>(undo.size()), undo.data()))
            undoable_command_add_invocation(x->command, x->command->undolist, 1, u, nullptr, nullptr);
        if (t_invocation *d = invocation_new(&x->ob, s ? s : sym("setparameterattr"), argc, argv))
            undoable_command_add_invocation(x->command, x->command->dolist, 1, d, nullptr, nullptr);
    }
    if (oldv)
        sysmem_freeptr(oldv);
    jpatchercontroller_endtransaction(x);
    return 0;
}

t_atom_long jpatchercontroller_setparameterattr(t_jpatchercontroller *x, t_symbol *name, t_symbol *attr,
                                                long count, t_atom *values)
{
    if (!name || !attr || count < 0)
        return -1;
    std::vector<t_atom> av(static_cast<size_t>(3 + count));
    atom_setsym(&av[0], name);
    atom_setsym(&av[1], attr);
    atom_setlong(&av[2], count);
    for (long i = 0; i < count && values; i++)
        av[static_cast<size_t>(3 + i)] = values[i];
    return jpatchercontroller_setparameterattr_imp(x, sym("setparameterattr"), static_cast<long>(av.size()),
                                                   av.data());
}

// Resets each box through jpatchercontroller_setattr, with one outer transaction around all of
// these edits. Boxes that cannot be resolved or list no attributes are skipped.
t_kiv_err jpatchercontroller_setdefaults(t_jpatchercontroller *x, long count, t_atom *boxes, long keepstyles)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || count <= 0 || !boxes)
        return 0;
    jpatchercontroller_begintransaction_command(x, sym("setdefaults"));
    t_symbol *style = sym("style"), *parentstyle = sym("parentstyle"), *empty = sym("");
    for (long i = 0; i < count; i++) {
        t_object *box = jpatcher_boxfromatom(patcher, boxes + i);
        if (!box || object_isnogood(box))
            continue;
        t_atom target;
        atom_setobj(&target, box);
        long nnames = 0;
        t_symbol **names = nullptr;
        if (object_attr_getnames(box, &nnames, &names) != 0 || !names)
            continue;
        bool has_style = false;
        for (long k = 0; k < nnames; k++)
            has_style = has_style || names[k] == style;
        // Comes before the attribute loop, so that the loop reads the style attributes' values
        // after the box has let go of its style.
        if (!keepstyles && has_style) {
            t_atom e;
            atom_setsym(&e, empty);
            jpatchercontroller_setattr(x, 1, &target, style, 0, 1, &e);
            jpatchercontroller_setattr(x, 1, &target, parentstyle, 0, 1, &e);
        }
        for (long k = 0; k < nnames; k++) {
            t_symbol *name = names[k];
            if (!name || (keepstyles && (name == style || name == parentstyle)))
                continue;
            // A style attribute gets its current value back with inheritance 1: what matters here
            // is that it is marked inherited again.
            if (object_attr_isstyleattr(box, name)) {
                long ac = 0;
                t_atom *av = nullptr;
                if (object_attr_getvalueof(box, name, &ac, &av) == 0 && ac > 0 && av)
                    jpatchercontroller_setattr(x, 1, &target, name, 1, ac, av);
                if (av)
                    sysmem_freeptr(av);
                continue;
            }
            // What remains must be an appearance attribute with a default of its own; attributes
            // common to all boxes keep their values.
            if (is_jboxattr(box, name) || !has_default(box, name) || !is_appearance(box, name))
                continue;
            long dc = 0;
            t_atom *dv = nullptr;
            object_attr_attr_getvalueof(box, name, sym("default"), &dc, &dv);
            if (dc <= 0 || !dv) {
                t_symbol *cls = object_classname(jbox_get_object(box));
                bug("%s: %s attr uses defaultname, no longer supported", cls ? cls->name : "", name->name);
            } else {
                // -1 leaves the inherited flag alone, as this attribute is not governed by a
                // style.
                jpatchercontroller_setattr(x, 1, &target, name, -1, dc, dv);
            }
            if (dv)
                sysmem_freeptr(dv);
        }
        // Only the array is released; the names in it are symbols.
        sysmem_freeptr(names);
    }
    jpatchercontroller_endtransaction(x);
    return 0;
}

} // extern "C"
