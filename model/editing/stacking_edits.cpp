// Stacking order and visibility edits. The undo side of a stacking change
// is "setzorder" with each box and the box that stood in front of it.
#include "model/editing/stacking_edits.h"

#include "model/undo/attr_edits.h"
#include "model/boxes/jbox_order.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"

#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "model/undo/controller_local.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

using jplocal::sym;
using jplocal::patcher_of;
using jplocal::replaying;

namespace
{

// Lists the patcher's boxes in list order, which the callers read as back to front: in setzorder
// the box at i + 1 stands in front of the one at i, and the last has none in front. The result is
// a copy, so moving boxes while walking it does not disturb the walk.
std::vector<t_object *> stack_of(t_object *patcher)
{
    std::vector<t_object *> out;
    linklist_funall(
        jplocal::jp(patcher)->boxes,
        [](void *o, void *arg) -> t_atom_long {
            static_cast<std::vector<t_object *> *>(arg)->push_back(static_cast<t_object *>(o));
            return 0;
        },
        &out);
    return out;
}

// Turns atoms into boxes, silently dropping those that resolve to nothing, to a dead object or to
// a box of another patcher. The answer keeps the caller's order and any duplicates; restack sorts
// that out.
std::vector<t_object *> resolved(t_object *patcher, long argc, t_atom *argv)
{
    std::vector<t_object *> out;
    for (long i = 0; i < argc && argv; i++) {
        t_object *b = jpatcher_boxfromatom(patcher, argv + i);
        if (b && !object_isnogood(b) && jplocal::jb(b)->patcher == patcher)
            out.push_back(b);
    }
    return out;
}

// The stacking change itself, in the order that keeps the boxes' own order
// among themselves.
void restack(t_object *patcher, t_symbol *message, const std::vector<t_object *> &boxes)
{
    // A set, so that a box named twice moves once. Walking the stack rather than the arguments
    // puts the chosen boxes in stacking order, however the caller listed them.
    std::unordered_set<t_object *> chosen(boxes.begin(), boxes.end());
    std::vector<t_object *> inorder;
    for (t_object *b : stack_of(patcher))
        if (chosen.count(b))
            inorder.push_back(b);
    // Back-most box first. For "bringtofront" with A behind B, A goes to the front and then B
    // passes it, so A stays behind B.
    auto forward = [&](long (*fn)(t_object *)) {
        for (t_object *b : inorder)
            fn(b);
    };
    // Front-most box first. With the stack A B C and "bringforward" on A and B, B steps first (A C
    // B) and then A (C A B). Starting with A would only make the two swap places twice and end at
    // A B C again.
    auto backward = [&](long (*fn)(t_object *)) {
        for (auto it = inorder.rbegin(); it != inorder.rend(); ++it)
            fn(*it);
    };
    if (message == sym("bringtofront")) {
        forward(jbox_bringtofront);
    } else if (message == sym("sendtoback")) {
        backward(jbox_sendtoback);
    } else if (message == sym("bringforward")) {
        backward(jbox_bringforward);
    } else if (message == sym("sendbackward")) {
        forward(jbox_sendbackward);
    } else if (message == sym("includebg") || message == sym("excludebg")) {
        // The background flag is set per box, so the direction of the walk is free here. A message
        // that matches none of the names changes nothing.
        const char on = message == sym("includebg") ? 1 : 0;
        for (t_object *b : inorder)
            jbox_set_background(b, on);
    }
}

// Sets one attribute to one value on every box given, as a single undo step named after the
// command. The answer is that of the attribute change, not of closing the transaction.
t_atom_long set_all(t_jpatchercontroller *x, const char *command, const char *attr, long value, long argc,
                    t_atom *argv)
{
    jpatchercontroller_begintransaction_command(x, sym(command));
    // The presentation rectangles are saved before the attribute is cleared, so that undo can
    // bring back the place in the presentation as well as the membership.
    if (sym(command) == sym("removefrompresentation"))
        jpatchercontroller_saveboxrects(x, sym("presentation_rect"), argc, argv);
    t_atom v;
    atom_setlong(&v, value);
    const t_atom_long r = jpatchercontroller_setattr(x, argc, argv, sym(attr), -1, 1, &v);
    jpatchercontroller_endtransaction(x);
    return r;
}

// The command names the transaction, while msg is what is recorded for redo and what restack
// compares; the two may differ, as with "bfront" and "bringtofront". A null attr means that only
// the order changes and no attribute needs saving.
#define ZORDER(fn, msg, command, attr)                                                                          \
    t_atom_long fn(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)                                 \
    {                                                                                                           \
        return jpatchercontroller_modifyzorder_imp(x, sym(command), sym(msg), attr ? sym(attr) : nullptr, argc, \
                                                   argv);                                                       \
    }
#define SETALL(fn, command, attr, value)                                                                        \
    t_atom_long fn(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)                                 \
    {                                                                                                           \
        return set_all(x, command, attr, value, argc, argv);                                                    \
    }

} // namespace

extern "C" {

// Carries out a stacking or background change and records both directions of it. Redo sends the
// message with the monikers back to the controller, which leads here again through the method of
// that name; replaying then skips all recording.
t_atom_long jpatchercontroller_modifyzorder_imp(t_jpatchercontroller *x, t_symbol *command, t_symbol *message,
                                                t_symbol *attr, long count, t_atom *boxes)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || !message)
        return -1;
    std::vector<t_object *> targets = resolved(patcher, count, boxes);
    if (replaying(x)) {
        restack(patcher, message, targets);
        return 0;
    }
    jpatchercontroller_begintransaction_command(x, command);
    t_undoable_command *c = x->command;
    if (c) {
        // Must come before restack: it notes each box's neighbour as it stands now, and after the
        // move that information is gone.
        jpatchercontroller_savezorders(x, c->undolist, long(targets.size()), targets.data());
        std::vector<t_atom> args;
        for (t_object *b : targets)
            if (t_dictionary *m = jpatcher_monikerforobject(patcher, b)) {
                // Redo names the boxes by moniker because a box may have been made anew by then
                // and its pointer would no longer hold.
                t_atom a;
                atom_setobj(&a, m);
                args.push_back(a);
            }
        // The invocation takes over the monikers. Only when it could not be made are they still
        // ours to free.
        if (t_invocation *inv = invocation_new(&x->ob, message, long(args.size()), args.data()))
            undoable_command_add_invocation(c, c->dolist, 0, inv, nullptr, nullptr);
        else
            for (t_atom &a : args)
                object_free(atom_getobj(&a));
        // Moving into or out of the background also changes an attribute, whose old value has to
        // be read before restack overwrites it.
        if (attr) {
            std::vector<t_atom> t(targets.size());
            for (size_t i = 0; i < targets.size(); i++)
                atom_setobj(&t[i], targets[i]);
            jpatchercontroller_saveattr(x, 0, long(t.size()), t.data(), attr);
        }
    }
    restack(patcher, message, targets);
    return jpatchercontroller_endtransaction(x);
}

// Brings each pair's first box directly behind its second, one move at a time, until a pass finds
// nothing to move. If A of A B C went to the front, the stack is B C A; the pair A, B moves A
// behind B, and the next pass finds the order right and stops.
t_atom_long jpatchercontroller_setzorder_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc % 2 != 0)
        return -1;
    if (argc < 2 || !argv)
        return 0;
    // Pairs that cannot all hold at once must not loop for ever.
    for (long pass = 0; pass <= argc / 2; pass++) {
        // Read anew in each pass, since a single move changes the neighbours of several boxes.
        std::unordered_map<t_object *, t_object *> infront;
        const std::vector<t_object *> all = stack_of(patcher);
        for (size_t i = 0; i < all.size(); i++)
            infront[all[i]] = i + 1 < all.size() ? all[i + 1] : nullptr;
        bool changed = false;
        for (long i = 0; i + 1 < argc; i += 2) {
            t_object *a = jpatcher_boxfromatom(patcher, argv + i);
            if (!a || !infront.count(a))
                continue;
            // A partner that is no longer in the stack counts as none, which makes the first box
            // the front-most.
            t_object *f = jpatcher_boxfromatom(patcher, argv + i + 1);
            if (f && !infront.count(f))
                f = nullptr;
            // A pair already in place, or one naming the same box twice, is passed over. A move
            // that fails does not count as a change, so the later pairs still get their turn.
            if (infront[a] != f && f != a && jbox_orderbefore(a, f) == 0) {
                changed = true;
                break; // the order moved: read it again
            }
        }
        if (!changed)
            break;
    }
    return 0;
}

ZORDER(jpatchercontroller_bringtofront_imp, "bringtofront", "bfront", nullptr)
ZORDER(jpatchercontroller_sendtoback_imp, "sendtoback", "back", nullptr)
ZORDER(jpatchercontroller_bringforward_imp, "bringforward", "forward", nullptr)
ZORDER(jpatchercontroller_sendbackward_imp, "sendbackward", "backward", nullptr)
ZORDER(jpatchercontroller_includebg_imp, "includebg", "includebg", "background")
ZORDER(jpatchercontroller_excludebg_imp, "excludebg", "excludebg", "background")
SETALL(jpatchercontroller_hideobjects_imp, "hide", "hidden", 1)
SETALL(jpatchercontroller_showobjects_imp, "show", "hidden", 0)
SETALL(jpatchercontroller_ignoreclick_imp, "ignoreclick", "ignoreclick", 1)
SETALL(jpatchercontroller_respondtoclick_imp, "respondtoclick", "ignoreclick", 0)
SETALL(jpatchercontroller_addtopresentation_imp, "addtopresentation", "presentation", 1)
SETALL(jpatchercontroller_removefrompresentation_imp, "removefrompresentation", "presentation", 0)

void jpatchercontroller_stacking_init(t_kivclass *c)
{
    struct Entry {
        method fn;
        const char *name;
    };
    // The names have to match the messages in the recorded invocations, because undo and redo
    // reach these functions by name.
    const Entry entries[] = {
        {jp_method(jpatchercontroller_bringtofront_imp), "bringtofront"},
        {jp_method(jpatchercontroller_sendtoback_imp), "sendtoback"},
        {jp_method(jpatchercontroller_bringforward_imp), "bringforward"},
        {jp_method(jpatchercontroller_sendbackward_imp), "sendbackward"},
        {jp_method(jpatchercontroller_includebg_imp), "includebg"},
        {jp_method(jpatchercontroller_excludebg_imp), "excludebg"},
        {jp_method(jpatchercontroller_setzorder_imp), "setzorder"},
        {jp_method(jpatchercontroller_hideobjects_imp), "hide"},
        {jp_method(jpatchercontroller_showobjects_imp), "show"},
        {jp_method(jpatchercontroller_ignoreclick_imp), "ignoreclick"},
        {jp_method(jpatchercontroller_respondtoclick_imp), "respondtoclick"},
        {jp_method(jpatchercontroller_addtopresentation_imp), "addtopresentation"},
        {jp_method(jpatchercontroller_removefrompresentation_imp), "removefrompresentation"},
    };
    for (const Entry &e : entries)
        class_replacemethod(c, e.fn, e.name, A_GIMME, 0);
}

} // extern "C"
