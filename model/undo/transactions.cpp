// Recording edits into the open transaction: the invocations that bring a
// patcher forward (do) and back (undo), addressed to the editing controller
// and naming boxes and cords by monikers, so that they replay against a
// patcher whose boxes were deleted and made again in between. State is taken
// by value; repeated recordings of one thing of one box merge through the
// command's tables, so a drag records one entry per box.

#include "model/boxes/jbox_save.h"
#include "model/patcher/jpatcher.h"
#include "model/cords/jpatcher_connect.h"
#include "model/patcher/jpatcher_local.h"
#include "model/document/jpatcher_write.h"
#include "model/undo/undo_internal.h"

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_style.h"

#include <unordered_map>
#include <vector>

namespace
{

// Turns the present state of boxes, cords and the patcher into invocations and adds them to an
// undoable command. A recorder picks the do or the undo list, copies the state into atoms together
// with monikers or dictionaries, and hands the atoms to an invocation that owns them from then on.
// The merge rules read those atoms by position, so a recorder's layout and its match and hash
// functions must change together. Recording through x->command needs one to be there;
// jpatchercontroller_saveboxrects and jpatchercontroller_savelinemidpoints open a transaction
// round their work for that.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_object *patcher_of(t_jpatchercontroller *x)
{
    return x ? reinterpret_cast<t_object *>(x->patcher) : nullptr;
}

t_object *self(t_jpatchercontroller *x)
{
    return reinterpret_cast<t_object *>(x);
}

using jplocal::is_dictionary;

// The box or cord an atom names: a moniker, the object itself or a box id.
t_object *resolve(t_object *patcher, const t_atom *a)
{
    if (!a)
        return nullptr;
    if (a->type == A_OBJ) {
        t_object *o = static_cast<t_object *>(atom_getobj(a));
        // A moniker means nothing without a patcher to search, while a plain object is returned as
        // it is, even when the patcher is null.
        if (is_dictionary(o))
            return patcher ? jpatcher_objectformoniker(patcher, o) : nullptr;
        return o;
    }
    if (a->type == A_SYM && patcher)
        return jpatcher_boxfromatom(patcher, a);
    return nullptr;
}

t_object *patcher_of_inv(t_invocation *inv)
{
    t_object *t = inv ? inv->target : nullptr;
    // The target's class is checked before the cast, since only a controller has the patcher field
    // read here. With another target the result is null, and symbols and monikers then resolve to
    // null too.
    if (t && object_classname(t) == sym("jpatchercontroller"))
        return patcher_of(reinterpret_cast<t_jpatchercontroller *>(t));
    return nullptr;
}

t_linklist *list_of(t_jpatchercontroller *x, long which)
{
    if (!x || !x->command)
        return nullptr;
    // Nonzero picks the do list and zero the undo list; callers pass which through unchanged.
    return which ? x->command->dolist : x->command->undolist;
}

void free_args(std::vector<t_atom> &args)
{
    // Object atoms in args are owned, so they are freed along with the list. Never pass a list
    // that holds borrowed boxes or cords, as this would free them.
    for (t_atom &a : args)
        if (a.type == A_OBJ && a.value.w_obj)
            object_free(a.value.w_obj);
    args.clear();
}

// An invocation of the controller that owns the arguments; null (and the
// arguments freed) when it cannot be made.
t_invocation *make(t_jpatchercontroller *x, const char *message, std::vector<t_atom> &args)
{
    t_invocation *inv =
        invocation_new(self(x), sym(message), static_cast<t_atom_long>(args.size()), args.data());
    // Either way args ends up empty. On success the objects belong to the invocation, so the list
    // forgets them without freeing; on failure nobody else would free them.
    if (!inv)
        free_args(args);
    else
        args.clear();
    return inv;
}

// The monikers of objects as atoms the invocation will own; false (and the
// arguments freed) when one cannot be made.
bool push_monikers(t_jpatchercontroller *x, std::vector<t_atom> &args, long count, t_object **objs)
{
    for (long i = 0; i < count; i++) {
        t_dictionary *m = objs[i] ? jpatcher_monikerforobject(patcher_of(x), objs[i]) : nullptr;
        if (!m) {
            // This frees everything in args, including what the caller put there before the call,
            // such as cloned attribute values. A caller just gives up on false and must not free
            // again.
            free_args(args);
            return false;
        }
        t_atom a;
        atom_setobj(&a, m);
        args.push_back(a);
    }
    return true;
}

// Makes the invocation and adds it to the controller's command, where it
// replaces one the match rule finds; -1 when it cannot be made.
t_kiv_err record(t_jpatchercontroller *x, t_linklist *list, const char *message, std::vector<t_atom> &args,
                 t_invocation_matchfn match = nullptr, t_invocation_hashfn hash = nullptr)
{
    t_invocation *inv = make(x, message, args);
    if (!inv)
        return -1;
    // With no match function there is no rule for finding an earlier invocation to replace, so
    // each caller that wants merging passes its own.
    undoable_command_add_invocation(x->command, list, UNDOABLE_ADD_REPLACE_IN_DO, inv, match, hash);
    return 0;
}

// An invocation of the message on the monikers of the objects alone.
t_invocation *moniker_invocation(t_jpatchercontroller *x, const char *message, long count, t_object **objs)
{
    if (!x || count <= 0 || !objs)
        return nullptr;
    std::vector<t_atom> args;
    if (!push_monikers(x, args, count, objs))
        return nullptr;
    return make(x, message, args);
}

// The patcher's boxes, back-most first, in one walk of the list.
std::vector<t_object *> boxes_of(t_jpatchercontroller *x)
{
    std::vector<t_object *> out;
    t_linklist *l = x && x->patcher ? x->patcher->boxes : nullptr;
    const t_atom_long n = l ? linklist_getsize(l) : 0;
    if (n <= 0)
        return out;
    std::vector<void *> raw(static_cast<size_t>(n));
    // Only the number of entries really copied is used, not the size asked for, so unfilled slots
    // of raw never reach the result.
    const t_atom_long got = linklist_makearray(l, raw.data(), n);
    for (t_atom_long i = 0; i < got; i++)
        out.push_back(static_cast<t_object *>(raw[static_cast<size_t>(i)]));
    return out;
}

t_symbol *box_id(t_object *box)
{
    t_symbol *id = box ? jbox_get_id(box) : nullptr;
    // Never null, because the result goes straight into symbol atoms and dictionary entries. A box
    // without an id gives the empty symbol.
    return id ? id : gensym("");
}

} // namespace

// ---------------------------------------------------------------- merge rules

long jpatchercontroller_match_setattr_invocation(t_invocation *a, t_invocation *b)
{
    if (!a || !b || a->message != sym("setattr") || b->message != sym("setattr") || a->argc < 3 ||
        b->argc < 3)
        return 0;
    if (atom_getsym(a->argv) != atom_getsym(b->argv))
        return 0;
    // The atoms are the attribute, the inherited state, the value count, the values and then the
    // targets. Subtracting the count leaves 3 plus the number of targets: a rectangle with 4
    // values and one box has 8 atoms, so na is 4 and the target is at index 7.
    const t_atom_long na = a->argc - atom_getlong(a->argv + 2), nb = b->argc - atom_getlong(b->argv + 2);
    // The number of values may differ between the two, but the number of targets may not. A result
    // under 3 means the stored count is larger than the atoms that follow it.
    if (na != nb || na < 3)
        return 0;
    t_object *patcher = patcher_of_inv(a);
    const t_atom_long firsta = 3 + atom_getlong(a->argv + 2), firstb = 3 + atom_getlong(b->argv + 2);
    for (t_atom_long i = 0; i < na - 3; i++) {
        const t_atom *ta = a->argv + firsta + i, *tb = b->argv + firstb + i;
        // Two objects are compared as monikers, which also handles cords; any other pair, such as
        // two box ids, goes through the box comparison.
        if (ta->type == A_OBJ && tb->type == A_OBJ) {
            if (!jpatcher_comparemonikers(patcher, static_cast<t_object *>(atom_getobj(ta)),
                                          static_cast<t_object *>(atom_getobj(tb))))
                return 0;
        } else if (!jpatcher_compareboxatoms(patcher, ta, tb)) {
            return 0;
        }
    }
    return 1;
}

t_atom_ulong jpatchercontroller_hash_setattr_invocation(t_invocation *inv)
{
    if (!inv || inv->argc < 3)
        return 0;
    const t_atom_long first = 3 + atom_getlong(inv->argv + 2);
    // Two recordings of one box hold two different moniker dictionaries, so their addresses can't
    // be hashed. Resolving first gives the same live object, and so the same sum, for both. Only
    // the first target goes into the sum; the match function compares them all.
    t_object *o = first < inv->argc ? resolve(patcher_of_inv(inv), inv->argv + first) : nullptr;
    return reinterpret_cast<t_atom_ulong>(atom_getsym(inv->argv)) + reinterpret_cast<t_atom_ulong>(o);
}

long jpatchercontroller_match_setboxrect_invocation(t_invocation *a, t_invocation *b)
{
    if (!a || !b || a->message != b->message || a->argc <= 2 || b->argc <= 2)
        return 0;
    // Index 0 is the rectangle's name and index 2 the box. The coordinates behind them aren't
    // compared, so a second recording of the same rectangle of the same box matches whatever its
    // position.
    return atom_getsym(a->argv) == atom_getsym(b->argv) &&
           jpatcher_compareboxatoms(patcher_of_inv(a), a->argv + 2, b->argv + 2);
}

t_atom_ulong jpatchercontroller_hash_setboxrect_invocation(t_invocation *inv)
{
    if (!inv || inv->argc < 3)
        return 0;
    // Resolved for the same reason as in the setattr hash. The rectangle's name is added so that
    // the patching and presentation rectangles of one box get different sums.
    t_object *o = resolve(patcher_of_inv(inv), inv->argv + 2);
    return reinterpret_cast<t_atom_ulong>(atom_getsym(inv->argv)) + reinterpret_cast<t_atom_ulong>(o);
}

long jpatchercontroller_match_setpatcherattr_invocation(t_invocation *a, t_invocation *b)
{
    // There is no target to compare, since the patcher is implied by the controller. The
    // attribute's name alone decides.
    return a && b && a->message == b->message && a->argc >= 1 && b->argc >= 1 &&
           atom_getsym(a->argv) == atom_getsym(b->argv);
}

long jpatchercontroller_match_newobjects(t_invocation *a, t_invocation *b)
{
    if (!a || !b || a->message != sym("newobjects") || b->message != sym("newobjects") || a->argc != b->argc)
        return 0;
    for (t_atom_long i = 0; i < a->argc; i++) {
        // Index 0 holds the flags as a long, so it gives null here and is passed over below;
        // differing flags don't prevent a match.
        t_object *da = a->argv[i].type == A_OBJ ? static_cast<t_object *>(atom_getobj(a->argv + i)) : nullptr;
        t_object *db = b->argv[i].type == A_OBJ ? static_cast<t_object *>(atom_getobj(b->argv + i)) : nullptr;
        if (!is_dictionary(da) || !is_dictionary(db))
            continue;
        t_object *ba = nullptr, *bb = nullptr;
        t_symbol *ia = nullptr, *ib = nullptr;
        if (dictionary_getdictionary(reinterpret_cast<t_dictionary *>(da), sym("box"), &ba) != 0 || !ba ||
            dictionary_getdictionary(reinterpret_cast<t_dictionary *>(db), sym("box"), &bb) != 0 || !bb)
            return 0;
        // Boxes are compared by id at the same index, so the same boxes in another order don't
        // match. jpatchercontroller_create_newobjects_invocation writes them in stacking order,
        // which makes the order repeatable.
        if (dictionary_getsym(reinterpret_cast<t_dictionary *>(ba), sym("id"), &ia) != 0 ||
            dictionary_getsym(reinterpret_cast<t_dictionary *>(bb), sym("id"), &ib) != 0 || ia != ib)
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- state

t_kiv_err jpatchercontroller_saveattr(t_jpatchercontroller *x, long which, long count, t_atom *targets,
                                      t_symbol *attr)
{
    t_linklist *list = list_of(x, which);
    if (!list || !targets || count <= 0 || !attr)
        return -1;
    for (long i = 0; i < count; i++) {
        t_object *o = resolve(patcher_of(x), targets + i);
        // A target that can't be found or read is skipped and the others are still recorded, so
        // the result is 0 even when some targets left no entry.
        if (!o)
            continue;
        long n = 0;
        t_atom *values = nullptr;
        if (object_attr_getvalueof(o, attr, &n, &values) != 0) {
            if (values)
                sysmem_freeptr(values);
            continue;
        }
        long cn = 0;
        t_atom *clones = nullptr;
        // The invocation will free the objects among its atoms, so it must not hold any that the
        // attribute still uses. The clones can be given away, and the values just read are freed
        // at once.
        const t_kiv_err cloned = undo_clone_atoms(n, values, &cn, &clones);
        if (values)
            sysmem_freeptr(values);
        if (cloned != 0)
            continue;
        std::vector<t_atom> args(3);
        atom_setsym(&args[0], attr);
        // Only a style attribute has an inherited state to keep; -1 marks an attribute that isn't
        // one.
        atom_setlong(&args[1], object_attr_isstyleattr(o, attr) ? object_attr_getinherited(o, attr) : -1);
        atom_setlong(&args[2], cn);
        args.insert(args.end(), clones, clones + cn);
        // Frees the array alone. The objects in it have moved into args and are freed from there.
        sysmem_freeptr(clones);
        // One invocation is made per target, with its moniker last. That lets the match function
        // merge each box on its own when the selection changes between two recordings.
        if (!push_monikers(x, args, 1, &o))
            continue;
        record(x, list, "setattr", args, jpatchercontroller_match_setattr_invocation,
               jpatchercontroller_hash_setattr_invocation);
    }
    return 0;
}

t_kiv_err jpatchercontroller_savepatcherattr(t_jpatchercontroller *x, long which, t_symbol *attr)
{
    t_linklist *list = list_of(x, which);
    if (!list || !attr || !x->patcher)
        return -1;
    long n = 0;
    t_atom *values = nullptr;
    object_attr_getvalueof(patcher_of(x), attr, &n, &values);
    long cn = 0;
    t_atom *clones = nullptr;
    const t_kiv_err cloned = undo_clone_atoms(n, values, &cn, &clones);
    if (values)
        sysmem_freeptr(values);
    if (cloned != 0)
        return -1;
    std::vector<t_atom> args(2);
    atom_setsym(&args[0], attr);
    atom_setlong(&args[1], cn);
    args.insert(args.end(), clones, clones + cn);
    sysmem_freeptr(clones);
    // No hash is given here, only the match on the attribute's name.
    return record(x, list, "setpatcherattr", args, jpatchercontroller_match_setpatcherattr_invocation);
}

t_kiv_err jpatchercontroller_dosaveboxrects(t_jpatchercontroller *x, t_linklist *list, t_symbol *kind,
                                            long count, t_atom *targets)
{
    // Without a list the rectangles go to the undo list, as the state to come back to.
    if (!list)
        list = list_of(x, 0);
    if (!list || !x->command || !kind)
        return -1;
    for (long i = 0; i < count && targets; i++) {
        t_object *box = resolve(patcher_of(x), targets + i);
        t_rect r;
        if (!box || jbox_get_rect_for_sym(box, kind, &r) != 0)
            continue;
        std::vector<t_atom> args(2);
        atom_setsym(&args[0], kind);
        // The number of monikers that follow. It is always 1 here, and the match and hash
        // functions count on the box being at index 2.
        atom_setlong(&args[1], 1);
        if (!push_monikers(x, args, 1, &box))
            continue;
        // The coordinates come after the moniker, as x, y, width and height, which makes 7 atoms
        // in all.
        for (double v : {r.x, r.y, r.width, r.height}) {
            t_atom a;
            atom_setfloat(&a, v);
            args.push_back(a);
        }
        record(x, list, "setboxrect", args, jpatchercontroller_match_setboxrect_invocation,
               jpatchercontroller_hash_setboxrect_invocation);
    }
    return 0;
}

t_kiv_err jpatchercontroller_saveboxrect(t_jpatchercontroller *x, long count, t_atom *atoms)
{
    if (!x || count < 1 || !atoms)
        return -1;
    t_symbol *kind = nullptr;
    // The first atom is either the rectangle's name or a view. For a view, its presentation
    // attribute picks the rectangle that is on show there.
    if (atoms[0].type == A_SYM)
        kind = atom_getsym(atoms);
    else if (t_object *view = static_cast<t_object *>(atom_getobj(atoms)))
        kind =
            object_attr_getlong(view, sym("presentation")) ? sym("presentation_rect") : sym("patching_rect");
    if (!kind)
        return -1;
    // The first atom was the kind, so the targets start at the second and there is one fewer of
    // them. With only the kind given, nothing is recorded and the result is 0.
    return jpatchercontroller_dosaveboxrects(x, nullptr, kind, count - 1, atoms + 1);
}

t_kiv_err jpatchercontroller_saveboxrects(t_jpatchercontroller *x, t_symbol *kind, long count,
                                          t_atom *targets)
{
    if (!x)
        return -1;
    // Opened before recording, because jpatchercontroller_dosaveboxrects finds its list through
    // x->command and gives -1 without one. It is closed whatever the result, so begin and end stay
    // paired.
    jpatchercontroller_begintransaction_localized(x, sym("saveboxrects"));
    const t_kiv_err err = jpatchercontroller_dosaveboxrects(x, nullptr, kind, count, targets);
    jpatchercontroller_endtransaction(x);
    return err;
}

t_kiv_err jpatchercontroller_savelinemidpoints(t_jpatchercontroller *x, long which, long count, t_atom *cords)
{
    if (!x)
        return -1;
    // The transaction must be open before the save, which looks up its list in x->command.
    jpatchercontroller_begintransaction_localized(x, sym("movelines"));
    const t_kiv_err err = jpatchercontroller_saveattr(x, which, count, cords, sym("midpoints"));
    jpatchercontroller_endtransaction(x);
    return err;
}

t_kiv_err jpatchercontroller_savezorders(t_jpatchercontroller *x, t_linklist *list, long count,
                                         t_object **boxes)
{
    if (!x || !x->command || !list)
        return -1;
    // One walk of the box list (back to front) finds every box's neighbour
    // in front, so a large selection costs no search per box.
    std::unordered_map<t_object *, t_object *> infront;
    {
        const std::vector<t_object *> all = boxes_of(x);
        t_object *prev = nullptr;
        for (size_t i = all.size(); i-- > 0;) {
            // The walk runs from the front to the back, so prev is the box just in front. For A,
            // B, C from back to front, C maps to null, B to C and A to B.
            infront[all[i]] = prev;
            prev = all[i];
        }
    }
    std::vector<t_atom> args;
    for (long i = 0; i < count && boxes; i++) {
        // Boxes that aren't in this patcher's list have no neighbour and are left out.
        if (!boxes[i] || !infront.count(boxes[i]))
            continue;
        t_atom a[2];
        atom_setsym(a, box_id(boxes[i]));
        t_object *next = infront[boxes[i]];
        // Each box gives a pair of its own id and the id of the box in front of it; an empty
        // second symbol means that it was the front-most.
        atom_setsym(a + 1, next ? box_id(next) : gensym(""));
        args.insert(args.end(), a, a + 2);
    }
    return record(x, list, "setzorder", args);
}

t_kiv_err jpatchercontroller_savetext(t_jpatchercontroller *x, t_linklist *list, t_object *box)
{
    if (!x || !x->command || !list || !box)
        return -1;
    t_object *tf = jbox_get_textfield(box);
    // A box without a text field, or with one that can't hand out its text, has nothing to record.
    if (!tf || !zgetfn(tf, sym("getptr")))
        return -1;
    const char *text = static_cast<const char *>(object_method(tf, sym("getptr")));
    std::vector<t_atom> args;
    // The moniker goes in first, so the layout is the box, a zero and the text.
    if (!push_monikers(x, args, 1, &box))
        return -1;
    t_atom a[2];
    atom_setlong(a, 0);
    t_string *s = string_new(text ? text : "");
    // The moniker in args is already owned at this point and has to be freed before leaving.
    if (!s)
        return free_args(args), -1;
    atom_setobj(a + 1, s);
    args.insert(args.end(), a, a + 2);
    return record(x, list, "entertext", args);
}

// ---------------------------------------------------------------- boxes and cords made and removed

t_invocation *jpatchercontroller_create_newlines_invocation(t_jpatchercontroller *x, long count,
                                                            t_object **cords)
{
    if (!x || count <= 0 || !cords)
        return nullptr;
    // The cords themselves: each names itself at once, where a moniker would
    // be looked up through the patcher's cord list.
    std::vector<t_atom> own(static_cast<size_t>(count));
    for (long i = 0; i < count; i++)
        atom_setobj(&own[static_cast<size_t>(i)], cords[i]);
    t_atom *dicts = nullptr;
    const t_kiv_err err = jpatcher_linestodictionaries(patcher_of(x), count, own.data(), &dicts);
    if (err != 0 || !dicts)
        return nullptr;
    // Made again, each cord goes to the front of the patcher's list: recorded
    // last first, they come back in the order they stood (a redone paste
    // saved its cords reversed).
    std::vector<t_atom> args;
    // For cords 1, 2, 3 the record holds 3, 2, 1. Putting each at the front in turn gives 3, then
    // 2 3, then 1 2 3.
    for (long i = count; i-- > 0;)
        if (dicts[i].type == A_OBJ && dicts[i].value.w_obj)
            args.push_back(dicts[i]);
    // Only the array is freed; the dictionaries in it now belong to args and then to the
    // invocation.
    sysmem_freeptr(dicts);
    return args.empty() ? nullptr : make(x, "newlines", args);
}

t_invocation *jpatchercontroller_create_removelines_invocation(t_jpatchercontroller *x, long count,
                                                               t_object **cords)
{
    return moniker_invocation(x, "removelines", count, cords);
}

t_invocation *jpatchercontroller_create_removeobjects_invocation(t_jpatchercontroller *x, long count,
                                                                 t_object **boxes)
{
    return moniker_invocation(x, "removeobjects", count, boxes);
}

t_invocation *jpatchercontroller_create_newobjects_invocation(t_jpatchercontroller *x, long flags, long count,
                                                              t_object **boxes, t_invocation **lines)
{
    if (lines)
        *lines = nullptr;
    if (!x || count <= 0 || !boxes || !x->patcher)
        return nullptr;
    t_object *p = patcher_of(x);
    std::vector<t_atom> boxatoms(static_cast<size_t>(count));
    for (long i = 0; i < count; i++)
        atom_setobj(&boxatoms[static_cast<size_t>(i)], boxes[i]);
    if (lines) {
        long n = 0;
        t_atom *cords = nullptr;
        // The cords are collected while the boxes still stand. They go into an invocation of their
        // own, so that the caller can place it after the one that makes the boxes.
        if (jpatcher_getsemiconnectedlines(p, count, boxatoms.data(), &n, &cords) == 0 && n > 0 && cords) {
            std::vector<t_object *> objs;
            for (long i = 0; i < n; i++)
                if (t_object *o = static_cast<t_object *>(atom_getobj(cords + i)))
                    objs.push_back(o);
            *lines =
                jpatchercontroller_create_newlines_invocation(x, static_cast<long>(objs.size()), objs.data());
        }
        if (cords)
            sysmem_freeptr(cords);
    }
    // The temp marks are the patcher's own and may be in use by a caller, so they are pushed first
    // and popped after the loop. Don't add a return in between, or the marks stay pushed.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    for (long i = 0; i < count; i++)
        if (boxes[i])
            jpatcher_box_settemp(p, boxes[i], 1);
    std::vector<t_atom> args(1);
    atom_setlong(&args[0], flags);
    // Front-most first, whatever order the caller gave. The patcher's box
    // list runs back to front, so the box in front of one is the next
    // element.
    const std::vector<t_object *> all = boxes_of(x);
    jbox_writebatch_begin();
    for (size_t i = all.size(); i-- > 0;) {
        t_object *b = all[i];
        // The marks turn the caller's selection into a filter on the stacking order. A box given
        // twice is marked once and written once, and one that isn't in the patcher is never
        // reached.
        if (!b || !jpatcher_box_checktemp(p, b))
            continue;
        t_dictionary *d = dictionary_new();
        t_dictionary *wrap = d ? dictionary_new() : nullptr;
        if (!wrap) {
            if (d)
                object_free(d);
            continue;
        }
        object_method(b, sym("appendtodictionary"), d);
        // Each box names the one directly in front, selected or not. With A, B, C from back to
        // front all selected, C is written first with orderfront, then B before C, then A before
        // B, so the neighbour named is already there when a box is made again.
        if (t_object *next = i + 1 < all.size() ? all[i + 1] : nullptr)
            dictionary_appendsym(d, sym("orderbefore"), box_id(next));
        else
            dictionary_appendlong(d, sym("orderfront"), 1);
        // The box's dictionary sits under a box key in an outer one, which is where
        // jpatchercontroller_match_newobjects looks for the id.
        dictionary_appenddictionary(wrap, sym("box"), reinterpret_cast<t_object *>(d));
        t_atom a;
        atom_setobj(&a, wrap);
        args.push_back(a);
    }
    jbox_writebatch_end();
    jpatcher_box_poptemp(p);
    t_invocation *inv = make(x, "newobjects", args);
    // The cords are no use without their boxes, so the caller gets both invocations or neither.
    if (!inv && lines && *lines) {
        object_free(*lines);
        *lines = nullptr;
    }
    return inv;
}

t_kiv_err jpatchercontroller_saveboxes(t_jpatchercontroller *x, t_undoable_command *command, t_linklist *list,
                                       long flags, long count, t_object **boxes)
{
    if (!command || !list)
        return -1;
    t_invocation *lines = nullptr;
    t_invocation *objects = jpatchercontroller_create_newobjects_invocation(x, flags, count, boxes, &lines);
    if (!objects) {
        if (lines)
            object_free(lines);
        return -1;
    }
    // Either way the list runs newobjects before newlines: the do list
    // appends, the undo list prepends.
    const auto add = [&](t_invocation *inv) {
        if (inv)
            undoable_command_add_invocation(command, list, UNDOABLE_ADD_REPLACE_IN_DO, inv, nullptr, nullptr);
    };
    // Boxes must come first when the list is replayed, as cords need something to connect. On the
    // undo list the cords are therefore added first and the boxes then go in front of them. The
    // cord invocation may be null, and add skips it.
    const bool appends = list == command->dolist;
    add(appends ? objects : lines);
    add(appends ? lines : objects);
    return 0;
}

t_kiv_err jpatchercontroller_refreshboxes(t_jpatchercontroller *x, t_undoable_command *command,
                                          t_linklist *list, long flags, long count, t_object **boxes)
{
    if (!command || !list)
        return -1;
    // No cords are asked for: the match function compares only boxes, and a refresh replaces the
    // earlier newobjects of the same boxes in the same order.
    t_invocation *objects = jpatchercontroller_create_newobjects_invocation(x, flags, count, boxes, nullptr);
    if (!objects)
        return -1;
    undoable_command_add_invocation(command, list, UNDOABLE_ADD_REPLACE_IN_DO, objects,
                                    jpatchercontroller_match_newobjects, nullptr);
    return 0;
}

t_kiv_err jpatchercontroller_savelines(t_jpatchercontroller *x, t_linklist *list, long count,
                                       t_object **cords)
{
    if (!x || !x->command || !list)
        return -1;
    t_invocation *inv = jpatchercontroller_create_newlines_invocation(x, count, cords);
    if (!inv)
        return -1;
    // Cord dictionaries have no merge rule, so each call adds its own entry.
    undoable_command_add_invocation(x->command, list, UNDOABLE_ADD_REPLACE_IN_DO, inv, nullptr, nullptr);
    return 0;
}
