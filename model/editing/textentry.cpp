// Text entry and box replacement. Between the start of editing and its end
// the controller keeps two commands describing the box as it was: one that
// recreates the box with its cords (taken when the box is re-created), one
// that restores its text and rectangles (taken when the text changed in
// place).
#include "model/editing/textentry.h"

#include "model/patcher/docs_seams.h"
#include "model/editing/boxgroup_edits.h"
#include "model/editing/boxgroups.h"
#include "model/editing/geometry.h"
#include "model/editing/retype.h"
#include "model/document/jpatcher_write.h"
#include "model/undo/jpatcher_editops.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_local.h"
#include "model/document/jpatcher_paste.h"

#include "kiv_eventcontext.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kernel/seams/seam_table.h"
#include "model/undo/controller_local.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

using jplocal::patcher_of;
using jplocal::replaying;
using jplocal::sym;

namespace
{

// Holds the prototype lookups that another layer installs. Until then get() may answer null, which
// applyboxprototype allows for.
t_seam_table<t_textentry_services> s_services;

// Finds the box an atom stands for; null for a null atom, an unknown box or a dead object.
t_object *resolve(t_jpatchercontroller *x, const t_atom *a)
{
    t_object *b = a ? jpatcher_boxfromatom(patcher_of(x), a) : nullptr;
    return b && !object_isnogood(b) ? b : nullptr;
}

// Runs fn with the command as the open one, then restores the previous.
template <class F> void with_command(t_jpatchercontroller *x, t_undoable_command *c, F fn)
{
    // The recording helpers write to whichever command is open on the controller, so the saved
    // commands have to take that place for a moment. The previous one, possibly null, comes back
    // afterwards.
    t_undoable_command *was = x->command;
    x->command = c;
    fn();
    x->command = was;
}

// Records the removal of a box. At the front of an undo list it runs before the steps that make
// the old box again, so the two never exist side by side; otherwise it joins the end of the list.
void record_removeobjects(t_jpatchercontroller *x, t_linklist *list, t_object *box, bool front)
{
    t_invocation *inv = jpatchercontroller_create_removeobjects_invocation(x, 1, &box);
    if (!inv)
        return;
    if (front)
        linklist_insertindex(list, inv, 0);
    else
        undoable_command_add_invocation(x->command, list, 0, inv, nullptr, nullptr);
}

// Both rectangles are kept because new text can resize the box in the patching view as well as in
// the presentation.
void record_rects(t_jpatchercontroller *x, t_linklist *list, t_object *box)
{
    t_atom a;
    atom_setobj(&a, box);
    jpatchercontroller_dosaveboxrects(x, list, sym("patching_rect"), 1, &a);
    jpatchercontroller_dosaveboxrects(x, list, sym("presentation_rect"), 1, &a);
}

// A box made anew in its groups: redo and undo make the box again from its
// dictionary, and then put it back into each group, last of all.
void record_groups(t_jpatchercontroller *x, t_undoable_command *c, t_object *box)
{
    for (t_linklist *list : {c->dolist, c->undolist})
        if (t_invocation *inv = jpatchercontroller_jboxgroup_newrejoininvocation(x, box))
            linklist_append(list, inv);
}

// Tells object boxes, whose text decides what they are, from all other classes.
bool is_objectbox(t_object *box)
{
    return object_classname(box) == sym("newobj");
}

} // namespace

extern "C" {

void textentry_services_set(const t_textentry_services *s)
{
    s_services.set(s);
}

// Takes the two pictures of the box before the user types. Both are needed because nobody knows
// yet whether the new text will re-create the box or only change it. The answer is -1 on every
// path, so it tells the caller nothing.
t_atom_long jpatchercontroller_beginentertext(t_jpatchercontroller *x, t_atom *boxatom)
{
    if (!x || !boxatom)
        return -1;
    // What an earlier edit left behind goes first, even if the box then cannot be found; otherwise
    // a later entertext could undo to the state of a different box.
    if (x->savedboxcommand)
        object_free(x->savedboxcommand);
    if (x->savedtextcommand)
        object_free(x->savedtextcommand);
    x->savedboxcommand = x->savedtextcommand = nullptr;
    t_object *box = resolve(x, boxatom);
    if (!box)
        return -1;
    x->savedboxcommand = undoable_command_new("savebox");
    if (t_undoable_command *c = x->savedboxcommand)
        with_command(x, c, [&] { jpatchercontroller_saveboxes(x, c, c->undolist, 0x10, 1, &box); });
    x->savedtextcommand = undoable_command_new("savetext");
    if (t_undoable_command *c = x->savedtextcommand)
        with_command(x, c, [&] {
            jpatchercontroller_savetext(x, c->undolist, box);
            record_rects(x, c->undolist, box);
        });
    return -1;
}

// Gives a box its new text and records the change as a re-creation or as an edit in place,
// depending on what the patcher did. The atoms are the box, the fix-width flag and optionally the
// text, as a symbol or a string object. Without text the box is told to read its own text field.
t_atom_long jpatchercontroller_entertext_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc < 2 || !argv)
        return -1;
    t_object *box = resolve(x, argv);
    if (!box)
        return -1;
    const bool fixwidth = atom_getlong(argv + 1) != 0;
    std::string text;
    bool hastext = false;
    if (argc > 2) {
        if (atom_gettype(argv + 2) == A_SYM) {
            text = atom_getsym(argv + 2)->name;
            hastext = true;
        } else if (atom_gettype(argv + 2) == A_OBJ && atom_getobj(argv + 2) &&
                   object_classname(atom_getobj(argv + 2)) == sym("string")) {
            text = string_getptr(static_cast<t_string *>(atom_getobj(argv + 2)));
            hastext = true;
        }
    }
    // The log of new objects is what later tells the two cases apart. A replay records nothing and
    // so neither opens nor closes it.
    const bool replay = replaying(x);
    if (!replay)
        jpatcher_beginlognewobjects(patcher);
    // The box's own method: a class may make more of the text than its field.
    if (hastext)
        object_method(box, sym("settext"), const_cast<char *>(text.c_str()));
    // With a command already open, this edit becomes part of the caller's undo step; only without
    // one does it open, and later close, its own.
    const bool own = !replay && !x->command;
    if (own)
        jpatchercontroller_begintransaction_localized(x, sym("typing"));
    // Taken while the box still exists: "enter" or the retype may replace it, and the moniker then
    // leads to its successor. Everything below must use that one.
    t_dictionary *moniker = jpatcher_monikerforobject(patcher, box);
    // An object box whose text is given is retyped from it directly: a box
    // without a text field has nowhere to read it back from.
    if (hastext && is_objectbox(box) && !jbox_get_textfield(box))
        jnewobj_retype(box, text.c_str());
    else
        object_method(box, sym("enter"));
    if (moniker) {
        if (t_object *now = jpatcher_objectformoniker(patcher, reinterpret_cast<t_object *>(moniker)))
            box = now;
        object_free(moniker);
    }
    if (fixwidth)
        jpatchercontroller_dofixwidth(box, x->view);
    t_atom_long result = 0;
    if (!replay && x->command) {
        t_undoable_command *c = x->command;
        // New objects in the log mean that the box was made again. Redo then removes the old box,
        // creates the new one and rejoins its groups; undo removes the new box, creates the saved
        // old one and rejoins the groups.
        if (jpatcher_getnewobjectssize(patcher) > 0) {
            record_removeobjects(x, c->dolist, box, false);
            jpatchercontroller_saveboxes(x, c, c->dolist, 0x10, 1, &box);
            if (x->savedboxcommand)
                undoable_command_append_command_undo_invocations(c, x->savedboxcommand);
            record_removeobjects(x, c->undolist, box, true);
            // Comes after both lists hold their creation steps, since a box must exist before it
            // can rejoin a group.
            record_groups(x, c, box);
        } else {
            // The same box is still there, so text and rectangles are enough: the present ones for
            // redo, those from beginentertext for undo.
            jpatchercontroller_savetext(x, c->dolist, box);
            record_rects(x, c->dolist, box);
            if (x->savedtextcommand)
                undoable_command_append_command_undo_invocations(c, x->savedtextcommand);
        }
    }
    // Leaves before the log is closed, as a replay never opened it.
    if (replay)
        return 0;
    if (own)
        jpatchercontroller_endtransaction(x);
    result = jpatcher_endlognewobjects(patcher);
    return result;
}

// The direct call: packs its arguments as the message expects them and runs it within a text entry
// event context. Null text gives two atoms instead of three, which makes the box read its own
// field; an empty string still counts as text.
t_atom_long jpatchercontroller_entertext(t_jpatchercontroller *x, t_atom *box, long fixwidth, const char *text)
{
    if (!x || !resolve(x, box))
        return -1;
    t_atom av[3];
    av[0] = *box;
    atom_setlong(av + 1, fixwidth);
    // A string object rather than a symbol, since symbols stay in the symbol table for good. The
    // message copies the text, so the string can be freed right after.
    t_string *s = text ? string_new(text) : nullptr;
    if (s)
        atom_setobj(av + 2, s);
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_ENTERTEXT, x, nullptr);
    const t_atom_long r = jpatchercontroller_entertext_imp(x, sym("entertext"), s ? 3 : 2, av);
    eventcontext_end();
    if (s)
        object_free(s);
    return r;
}

// Replaces boxes by copies of a template dictionary. A leading integer is taken as flags: the
// atoms 5, dictionary, A, B give flags 5 and two boxes, while dictionary, A, B gives flags 0. It
// opens no transaction itself and records only into one that is already open.
t_atom_long jpatchercontroller_replaceboxes_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    t_object *patcher = patcher_of(x);
    if (!patcher || argc < 1 || !argv)
        return -1;
    long flags = 0;
    if (atom_gettype(argv) == A_LONG) {
        flags = long(atom_getlong(argv));
        argv++;
        argc--;
    }
    t_dictionary *d = argc > 0 ? jplocal::as_dict(argv) : nullptr;
    if (!d)
        return -1;
    std::vector<t_object *> boxes;
    for (long i = 1; i < argc; i++)
        if (t_object *b = resolve(x, argv + i))
            boxes.push_back(b);
    if (!replaying(x) && x->command) {
        t_undoable_command *c = x->command;
        // Flags first, then a clone of the dictionary, because the caller may free its own long
        // before a redo.
        std::vector<t_atom> args(2);
        atom_setlong(&args[0], flags);
        atom_setobj(&args[1], dictionary_clone(d));
        bool ok = true;
        for (t_object *b : boxes) {
            t_dictionary *m = jpatcher_monikerforobject(patcher, b);
            if (!m) {
                // One box without a moniker drops the whole redo step, as a shorter list would
                // replace only some of the boxes.
                ok = false;
                break;
            }
            t_atom a;
            atom_setobj(&a, m);
            args.push_back(a);
        }
        t_invocation *inv = ok ? invocation_new(&x->ob, sym("replace"), long(args.size()), args.data()) : nullptr;
        if (inv) {
            undoable_command_add_invocation(c, c->dolist, 0, inv, nullptr, nullptr);
        } else {
            // Without an invocation the clone and the monikers are still ours. The type test skips
            // the flags atom.
            for (t_atom &a : args)
                if (atom_gettype(&a) == A_OBJ && atom_getobj(&a))
                    object_free(atom_getobj(&a));
        }
        // The old boxes are saved while they still exist; the removal then goes to the head of the
        // list, so that undo clears the replacements before it makes the old boxes again.
        jpatchercontroller_saveboxes(x, c, c->undolist, flags, long(boxes.size()), boxes.data());
        if (t_invocation *rm = jpatchercontroller_create_removeobjects_invocation(x, long(boxes.size()),
                                                                                  boxes.data()))
            linklist_insertindex(c->undolist, rm, 0);
    }
    jpatcher_beginlognewobjects(patcher);
    std::vector<t_atom> av(1 + boxes.size());
    atom_setobj(&av[0], d);
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&av[i + 1], boxes[i]);
    // Each box is replaced from the same template, which the patcher changes
    // as it goes: a copy keeps the caller's.
    t_dictionary *tmpl = dictionary_clone(d);
    // If the clone fails, the caller's dictionary serves after all.
    atom_setobj(&av[0], tmpl ? tmpl : d);
    const t_atom_long result = jpatcher_replace(patcher, sym("replace"), long(av.size()), av.data());
    if (tmpl)
        object_free(tmpl);
    // Has to run while the log of new objects is still open. No recording is asked for, since the
    // undo steps were written above.
    jpatchercontroller_processnewobjects(x, x->view, flags | JPC_NEW_NORECORD);
    jpatcher_endlognewobjects(patcher);
    return result;
}

// The direct call. The flags always lead, so the message never mistakes anything else for them;
// two boxes make four atoms.
t_atom_long jpatchercontroller_replaceboxes(t_jpatchercontroller *x, t_dictionary *d, long count, t_atom *boxes,
                                            long flags)
{
    std::vector<t_atom> av(size_t(2 + (count > 0 ? count : 0)));
    atom_setlong(&av[0], flags);
    atom_setobj(&av[1], d);
    for (long i = 0; i < count && boxes; i++)
        av[size_t(2 + i)] = boxes[i];
    return jpatchercontroller_replaceboxes_imp(x, sym("replace"), long(av.size()), av.data());
}

// Replaces the given boxes by the contents of the clipboard, in one undo step. The transaction is
// opened first, so each exit below has to close it.
t_atom_long jpatchercontroller_pastereplaceboxes_imp(t_jpatchercontroller *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x)
        return -1;
    jpatchercontroller_begintransaction_command(x, sym("pastereplace"));
    t_object *cb = static_cast<t_object *>(object_new(sym("nobox"), sym("clipboard")));
    if (!cb) {
        jpatchercontroller_endtransaction(x);
        return -1;
    }
    t_dictionary *d = nullptr;
    t_atom_long result = reinterpret_cast<t_atom_long>(object_method(cb, sym("todictionary"), &d));
    object_free(cb);
    // Only a successful read that also yielded a dictionary replaces anything. The dictionary
    // outlives the clipboard object and is freed here after use.
    if (result == 0 && d) {
        std::vector<t_atom> av(size_t(2 + (argc > 0 ? argc : 0)));
        atom_setlong(&av[0], JPC_NEW_SELECT | JPC_NEW_SCROLL);
        atom_setobj(&av[1], d);
        for (long i = 0; i < argc && argv; i++)
            av[size_t(2 + i)] = argv[i];
        result = jpatchercontroller_replaceboxes_imp(x, sym("replace"), long(av.size()), av.data());
        object_free(d);
    }
    jpatchercontroller_endtransaction(x);
    return result;
}

// Replaces a box by a named prototype of its class, found as a dictionary or, failing that, as a
// binbuf. The answer is -1 whether or not it worked.
t_atom_long jpatchercontroller_applyboxprototype(t_jpatchercontroller *x, t_object *box, t_symbol *name, long flags)
{
    if (!x || !box || !name)
        return -1;
    const t_textentry_services *t = s_services.get();
    t_symbol *cls = jbox_get_kivclass(box);
    t_dictionary *d = t && t->prototype_getdictionary ? t->prototype_getdictionary(cls, name) : nullptr;
    if (!d) {
        t_binbuf *bb = t && t->prototype_getbinbuf ? t->prototype_getbinbuf(cls, name) : nullptr;
        if (!bb)
            return -1;
        // A binbuf cannot serve as a template, so it is pasted into a temporary patcher and its
        // first object written out as a dictionary. Further objects in it are ignored.
        t_object *scratch = static_cast<t_object *>(object_new(sym("nobox"), sym("jpatcher")));
        if (scratch) {
            jpatcher_pastefrombinbuf(scratch, reinterpret_cast<t_object *>(bb), 0);
            if (t_object *first = jpatcher_get_firstobject(scratch)) {
                d = dictionary_new();
                t_atom a;
                atom_setobj(&a, first);
                if (d)
                    jpatcher_appendboxestodictionary(scratch, d, 1, &a);
            }
            object_free(scratch);
        }
        object_free(bb);
        // Reached with no dictionary when the temporary patcher could not be made or the binbuf
        // held no object.
        if (!d)
            return -1;
    }
    char label[256];
    const char *key = "applyprototype";
    // The lookup may change key, so it is reset when that fails. With the fallback and a prototype
    // named "big" the label reads "applyprototype (big)"; longer ones are cut at 255 characters.
    if (localize_lookupstring(sym("transactions"), sym(key), &key) != 0 || !key)
        key = "applyprototype";
    std::snprintf(label, sizeof label, "%s (%s)", key, name->name);
    jpatchercontroller_begintransaction(x, label);
    t_atom a;
    atom_setobj(&a, box);
    // Works inside the transaction just opened, without which the replacement would leave no undo
    // step.
    jpatchercontroller_replaceboxes(x, d, 1, &a, flags);
    jpatchercontroller_endtransaction(x);
    object_free(d);
    return -1;
}

void jpatchercontroller_textentry_init(t_kivclass *c)
{
    // "replace" must stay the name that the replacement records for redo, or the redo would not
    // find its way back.
    class_replacemethod(c, jp_method(jpatchercontroller_entertext_imp), "entertext", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_replaceboxes_imp), "replace", A_GIMME, 0);
    class_replacemethod(c, jp_method(jpatchercontroller_pastereplaceboxes_imp), "pastereplace", A_GIMME, 0);
}

} // extern "C"
