// The patcher view's commands: the table through which menu items, toolbar
// buttons, keys and scripts reach the view, their dispatch (the owner
// first, never while the controller is inside a transaction) and their
// enablers; the edit commands passed to the canvas, undo and redo passed to
// the editing controller, new object boxes, the parents menu, the file-type
// questions, and the parameter mapping modes.
#include "patcher/view/patcherview_internal.h"

#include "kernel/object/sched_seams.h"
#include "kiv_atomtext.h"
#include "kiv_attrdecl.h"
#include "kiv_eventcontext.h"
#include "kiv_fileformat.h"
#include "kiv_jdialog.h"
#include "kiv_jmenu.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_jpopupmenu.h"
#include "kiv_nametab.h"
#include "kiv_preferences.h"
#include "kiv_strutils.h"
#include "kiv_undo.h"
#include "model/boxes/jbox_quickref.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_paste.h"
#include "model/editing/geometry.h"
#include "model/editing/textentry.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "model/periphery/prototypes_templates.h"
#include "model/undo/attr_edits.h"
#include "model/undo/jpatcher_editops.h"
#include "patcher/frame/zoom_levels.h"
#include "patcher/view/BoxComponent.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/ZoomController.h"
#include "kernel/platform/opener.h"
#include "ui/windows/keyboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
long parameter_api_objectismappable(t_object *x, t_object *box, long flag) __attribute__((weak));
long parameter_map_mappingenabled(t_object *patcher, t_symbol *type, long on) __attribute__((weak));
t_symbol *parameter_api_getparamname(t_object *x, t_object *box) __attribute__((weak));
long parameter_map_ismapped(t_object *patcher, t_symbol *type, t_symbol *parameter) __attribute__((weak));
long parameter_map_deletemap_forsource(t_object *patcher, t_symbol *type, t_symbol *parameter)
    __attribute__((weak));
long parameter_map_ismapping(t_object *patcher, t_symbol **type) __attribute__((weak));
long parameter_api_getparameterenablestate(t_object *x, t_object *box) __attribute__((weak));
}

namespace
{

t_hashtab *s_patcherview_commandflags = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_jpatchercontroller *controller_of(t_patcherview *x)
{
    return reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x->patcher));
}

long command_flags(t_symbol *command)
{
    t_atom_long flags = 0;
    if (s_patcherview_commandflags)
        hashtab_lookuplong(s_patcherview_commandflags, command, &flags);
    return long(flags);
}

// ---------------------------------------------------------------- dispatch

t_patcherview *target_for_command(t_patcherview *x, t_symbol *command)
{
    const long flags = command_flags(command);
    t_patcherview *target = x;
    if ((flags & 1) && x->window)
        if (t_patcherview *assoc = patcherview_cast(object_attr_getobj(x->window, sym("assoc"))))
            target = assoc;
    if (flags & 2) {
        t_object *tab = nullptr;
        object_method(&target->ob, sym("currenttabpatcherview"), &tab);
        if (t_patcherview *v = patcherview_cast(tab))
            target = v;
    }
    return target;
}

// A patcher made with "noedit" (the program's own windows, such as the
// console) is never edited through its view: the commands that would unlock
// it or change its boxes are neither done nor shown enabled.
bool refuses_edit(t_patcherview *target, t_symbol *command)
{
    static const std::array<t_symbol *, 13> s_edits = {
        sym("editmode"),        sym("newobject"), sym("newmessage"), sym("newcomment"), sym("paste"),
        sym("contextualpaste"), sym("dup"),       sym("duplicate"),  sym("cut"),        sym("clr"),
        sym("clear"),           sym("undo"),      sym("redo")};
    return target->patcher && object_attr_getlong(target->patcher, sym("noedit")) &&
           std::find(s_edits.begin(), s_edits.end(), command) != s_edits.end();
}

// The owner takes a command it has a method for; while it runs, its
// "activeview" names the view the command came to.
bool owner_method(t_patcherview *target, t_symbol *command, long argc, t_atom *argv, t_atom *result)
{
    t_object *owner = target->owner;
    if (!owner || object_isnogood(owner) || !zgetfn(owner, command))
        return false;
    const bool hasactive = object_attr_get(owner, sym("activeview")) != nullptr;
    if (hasactive)
        object_attr_setobj(owner, sym("activeview"), &target->ob);
    const t_kiv_err err = object_method_typed(owner, command, argc, argv, result);
    if (hasactive)
        object_attr_setobj(owner, sym("activeview"), nullptr);
    return err == 0 && !(atom_gettype(result) == A_LONG && atom_getlong(result) == 0);
}

long patcherview_command(t_patcherview *x, t_symbol *command, long argc, t_atom *argv, t_atom *rv)
{
    if (!command || jpatchercontroller_insidetransaction(controller_of(x)))
        return 0;
    t_patcherview *target = target_for_command(x, command);
    t_atom result;
    atom_setlong(&result, 0);
    if (!owner_method(target, command, argc, argv, &result) && !refuses_edit(target, command))
        object_handlecommand(&target->ob, command, argc, argv, &result);
    if (rv)
        *rv = result;
    // The command may have freed the view (closing its window frees the
    // patcher and every view of it).
    if (patcherview_islive(&target->ob))
        patcherview_setcommandupdater(target);
    return 0;
}

// "command" (name, atoms...) and any other message go the same way.
void m_command(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != A_SYM)
        return;
    t_atom rv;
    patcherview_command(x, atom_getsym(argv), argc - 1, argv + 1, &rv);
}

void m_anything(t_patcherview *x, t_symbol *s, long argc, t_atom *argv)
{
    t_atom rv;
    patcherview_command(x, s, argc, argv, &rv);
}

// The answer, and whether the view or its owner knows the command at all
// (the owner answered, or the view has it in its table).
long updatecommand_known(t_patcherview *x, t_symbol *command, bool &known)
{
    known = false;
    if (!command)
        return 0;
    t_patcherview *target = target_for_command(x, command);
    if (t_object *owner = target->owner;
        owner && !object_isnogood(owner) && zgetfn(owner, sym("updatecommand"))) {
        const bool hasactive = object_attr_get(owner, sym("activeview")) != nullptr;
        if (hasactive)
            object_attr_setobj(owner, sym("activeview"), &target->ob);
        long handled = 0;
        const long answer =
            long(reinterpret_cast<intptr_t>(object_method(owner, sym("updatecommand"), command, &handled)));
        if (hasactive)
            object_attr_setobj(owner, sym("activeview"), nullptr);
        if (handled) {
            known = true;
            return answer;
        }
    }
    method fn = nullptr;
    known = object_getcommand(&target->ob, command, &fn) == KIV_ERR_NONE && fn;
    return refuses_edit(target, command) ? 0 : object_commandenabled(&target->ob, command);
}

long patcherview_updatecommand(t_patcherview *x, t_symbol *command)
{
    bool known = false;
    return updatecommand_known(x, command, known);
}

// ---------------------------------------------------------------- enabler helpers

BoxComponent *focused_box_component(t_patcherview *x)
{
    PatcherComponent *c = x->patchercomponent;
    BoxComponent *b = c ? c->getFocusedChildBoxComponent() : nullptr;
    if (!b)
        return nullptr;
    t_object *box = b->getObject();
    if (x->locked)
        return b;
    return (box && zgetfn(box, sym("unlockedinteraction_continuousfocus")) &&
            object_method(box, sym("unlockedinteraction_continuousfocus")))
               ? b
               : nullptr;
}

long focusedbox_menu_enable(t_patcherview *x, const char *message, bool &handled)
{
    handled = false;
    if (BoxComponent *b = focused_box_component(x)) {
        handled = true;
        t_object *box = b->getObject();
        if (!message || !box)
            return 0;
        if (zgetfn(box, sym("menuitem_enable")))
            return long(reinterpret_cast<intptr_t>(object_method(box, sym("menuitem_enable"), sym(message))));
        return zgetfn(box, sym(message)) ? 1 : 0;
    }
    // A locked view without a focused box disables these commands.
    handled = x->locked != 0;
    return 0;
}

// 1 when the toolkit's keyboard focus is in a text editor that is not a
// box's own text field; without a focus, whether a modal component blocks
// the canvas.
bool texteditor_focused(t_patcherview *x)
{
    juce::Component *f = juce::Component::getCurrentlyFocusedComponent();
    if (!f)
        return x->patchercomponent && x->patchercomponent->isCurrentlyBlockedByAnotherModalComponent();
    if (x->patchercomponent && x->patchercomponent->isParentOf(f))
        return false;
    return dynamic_cast<juce::TextEditor *>(f) != nullptr;
}

bool editing_text(t_patcherview *x)
{
    return x->patchercomponent && x->patchercomponent->getCurrentEditBox();
}

// Seam: the canvas's selection summary (its `menu_selectioninfo`); until it
// exists the view counts the selection sets itself.
void fill_selectioninfo(t_patcherview *x, t_pvselinfo &info)
{
    info = t_pvselinfo{};
    PatcherComponent *c = x->patchercomponent;
    if (!c)
        return;
    long n = 0;
    t_atom *atoms = nullptr;
    t_symbol *cls = nullptr;
    info.sameclass = 1;
    if (c->getSelectedBoxes(&n, &atoms) == 0 && atoms) {
        info.boxes = n;
        for (long i = 0; i < n; i++) {
            t_object *box = static_cast<t_object *>(atom_getobj(atoms + i));
            if (!box)
                continue;
            if (jbox_get_hidden(box))
                ++info.hiddenboxes;
            t_symbol *k = jbox_get_kivclass(box);
            if (cls && k != cls)
                info.sameclass = 0;
            cls = k;
        }
        sysmem_freeptr(atoms);
    }
    atoms = nullptr;
    n = 0;
    if (c->getSelectedLines(&n, &atoms) == 0 && atoms) {
        info.lines = n;
        sysmem_freeptr(atoms);
    }
    info.editing = editing_text(x) ? 1 : 0;
}

const t_pvselinfo &selectioninfo(t_patcherview *x)
{
    t_eventcontext *ctx = eventcontext_get();
    const t_atom_long stamp = ctx ? t_atom_long(ctx->serial) : 0;
    if (!stamp || stamp != x->selectioninfostamp) {
        fill_selectioninfo(x, x->selectioninfo);
        x->selectioninfostamp = stamp;
    }
    return x->selectioninfo;
}

// ---------------------------------------------------------------- edit commands

long copy_enable(t_patcherview *x, t_symbol *command)
{
    if (texteditor_focused(x))
        return 0;
    // A box being edited copies its text: only a selection gives it some.
    if (editing_text(x))
        return x->patchercomponent->getCurrentEditBox()->canCutOrCopyTextEditing() ? 1 : 0;
    const char *message = command == sym("copy") ? "bcopy" : command == sym("cut") ? "bcut" : nullptr;
    bool handled = false;
    const long answer = focusedbox_menu_enable(x, message, handled);
    if (handled)
        return answer;
    return selectioninfo(x).boxes;
}

long cut_enable(t_patcherview *x, t_symbol *command)
{
    return schedseam_intraceloop() ? 0 : copy_enable(x, command);
}

long paste_enable(t_patcherview *x, t_symbol *)
{
    if (texteditor_focused(x))
        return 0;
    // Seam: the system clipboard's patcher context, around the read once it
    // exists; the clipboard's own types until then.
    const long types = jclipboard_datatypes();
    if (editing_text(x))
        return (types & 1) && !(types & 4);
    bool handled = false;
    const long answer = focusedbox_menu_enable(x, "bpaste", handled);
    if (handled)
        return answer;
    return (types & 6) ? 1 : 0;
}

long clear_enable(t_patcherview *x, t_symbol *)
{
    if (schedseam_intraceloop())
        return 0;
    if (editing_text(x))
        return 1;
    bool handled = false;
    const long answer = focusedbox_menu_enable(x, "bclear", handled);
    if (handled)
        return answer;
    const t_pvselinfo &info = selectioninfo(x);
    return (info.boxes || info.lines) ? 1 : 0;
}

long dup_enable(t_patcherview *x, t_symbol *command)
{
    return editing_text(x) ? 1 : copy_enable(x, command);
}

long cmd_cut(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (x->patchercomponent)
        x->patchercomponent->menu_cut();
    return 0;
}

long cmd_copy(t_patcherview *x, t_symbol *s, long, t_atom *, t_atom *)
{
    if (x->patchercomponent)
        x->patchercomponent->menu_copy(s == sym("copycompressed"));
    return 0;
}

long cmd_paste(t_patcherview *x, t_symbol *s, long, t_atom *, t_atom *)
{
    if (x->patchercomponent)
        x->patchercomponent->menu_paste(s == sym("contextualpaste"));
    return 0;
}

long cmd_clear(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (x->patchercomponent)
        x->patchercomponent->menu_clear();
    return 0;
}

long cmd_dup(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (x->patchercomponent)
        x->patchercomponent->menu_dup();
    return 0;
}

// Every box and cord the view shows, in an unlocked view (the Edit menu's
// Select All and its key).
long cmd_selectall(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (x->patchercomponent && !x->locked)
        x->patchercomponent->selectWithin(true, true, nullptr, false);
    return 0;
}

long selectall_enable(t_patcherview *x, t_symbol *)
{
    return x->patchercomponent && !x->locked && jpatcher_get_count(x->patcher) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- undo and redo

// The controller hears "undo" and "redo" as messages when it answers them,
// else through its functions; bound to this view meanwhile, so that what
// the step selects is selected here.
long undo_or_redo(t_patcherview *x, bool undo)
{
    t_jpatchercontroller *c = controller_of(x);
    if (!c)
        return 0;
    t_object *controller = reinterpret_cast<t_object *>(c);
    t_symbol *message = sym(undo ? "undo" : "redo");
    jpatchercontroller_setpatcherview(c, &x->ob);
    if (zgetfn(controller, message))
        object_method(controller, message);
    else if (undo)
        jpatchercontroller_undo(c);
    else
        jpatchercontroller_redo(c);
    jpatchercontroller_setpatcherview(c, nullptr);
    return 0;
}

// The Edit command of the interface definition: locked and unlocked in turn.
// View > Edit and the padlock show the lock: checked (the open padlock)
// while the view is unlocked for editing. The menus ask under the message,
// the state belongs to the command's own name.
long editmode_enable(t_patcherview *x, t_symbol *)
{
    jmenu_command_setstate(sym("edit"), object_attr_getlong(&x->ob, sym("locked")) ? 0 : 1);
    return 1;
}

long cmd_editmode(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    object_attr_setlong(&x->ob, sym("locked"), object_attr_getlong(&x->ob, sym("locked")) ? 0 : 1);
    editmode_enable(x, nullptr);
    return 0;
}

long cmd_undo(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    return undo_or_redo(x, true);
}

long cmd_redo(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    return undo_or_redo(x, false);
}

long undo_enable(t_patcherview *x, t_symbol *)
{
    return jpatchercontroller_canundo(controller_of(x)) ? 1 : 0;
}

long redo_enable(t_patcherview *x, t_symbol *)
{
    return jpatchercontroller_canredo(controller_of(x)) ? 1 : 0;
}

// ---------------------------------------------------------------- transforms, find, mapping

long transform_enable(t_patcherview *x, t_symbol *command)
{
    if (!x->patchercomponent)
        return 0;
    const t_pvselinfo &info = selectioninfo(x);
    if (info.boxes >= 1 && info.sameclass) {
        jmenu_command_invalidate(command, nullptr, nullptr);
        return 1;
    }
    jmenu_clearenums(jcommand_lookup(command));
    return 0;
}

long cmd_find(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    patcherview_find(x);
    return 0;
}

long cmd_save(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    const long r = patcherview_save(x, false);
    if (rv)
        atom_setlong(rv, r);
    return 0;
}

long cmd_saveas(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *rv)
{
    const long r = patcherview_save(x, true);
    if (rv)
        atom_setlong(rv, r);
    return 0;
}

long save_enable(t_patcherview *x, t_symbol *)
{
    return x->patcher ? 1 : 0;
}

// The parameter layer, when the program links it; without it no patcher
// can be mapped and the mapping commands change nothing. The mode bits and
// check marks follow "mappingenabled", which the mapping table sends.
bool parameter_mappable(t_patcherview *x, t_object *box)
{
    return box && parameter_api_objectismappable && parameter_api_objectismappable(x->patcher, box, 1) != 0;
}

// MIDI or key mapping mode switched on, or off when it is on already.
long cmd_mapmode(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    if (!x->patcher || !parameter_map_mappingenabled)
        return 0;
    const bool midi = command == sym("midimap") || command == sym("enablemidimapping");
    const long bit = midi ? 1 : 2;
    parameter_map_mappingenabled(x->patcher, sym(midi ? "midi" : "key"), (x->ismappingenabled & bit) ? 0 : 1);
    return 0;
}

long mapmode_enable(t_patcherview *x, t_symbol *command)
{
    const long bit = command == sym("midimap") ? 1 : 2;
    jmenu_command_setstate(command, (x->ismappingenabled & bit) ? 1 : 0);
    return 1;
}

// The one selected box, or null.
t_object *single_selected_box(t_patcherview *x)
{
    if (!x->patchercomponent || selectioninfo(x).boxes != 1)
        return nullptr;
    long n = 0;
    t_atom *atoms = nullptr;
    t_object *box = nullptr;
    if (x->patchercomponent->getSelectedBoxes(&n, &atoms) == 0 && atoms && n == 1)
        box = static_cast<t_object *>(atom_getobj(atoms));
    if (atoms)
        sysmem_freeptr(atoms);
    return box;
}

long mapping_enable(t_patcherview *x, t_symbol *)
{
    return parameter_mappable(x, single_selected_box(x)) ? 1 : 0;
}

// "enablemidimapping", "enablekeymapping": the selected box becomes a
// parameter (one undoable step) and is learnt in that mapping mode.
long cmd_enablemapping(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    if (t_object *box = single_selected_box(x))
        patcherview_enablemapping_impl(&x->ob, sym(command == sym("enablemidimapping") ? "midi" : "key"), box,
                                       1);
    return 0;
}

// The mapping mode the patcher is in and the context menu's box, when that
// box can be mapped.
t_object *mapping_context(t_patcherview *x, t_symbol **source)
{
    *source = nullptr;
    t_object *box = x->mapping_ctx_box;
    if (!box || !x->patcher || !parameter_map_ismapping || !parameter_map_ismapping(x->patcher, source))
        return nullptr;
    return parameter_mappable(x, box) ? box : nullptr;
}

long enableformapping_state(t_patcherview *x, t_object *box)
{
    return box && parameter_api_getparameterenablestate
               ? parameter_api_getparameterenablestate(x->patcher, box)
               : 0;
}

long cmd_enableformapping(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    t_symbol *source = nullptr;
    if (t_object *box = mapping_context(x, &source))
        patcherview_enablemapping_impl(&x->ob, source, box, enableformapping_state(x, box) != 3);
    return 0;
}

long enableformapping_enable(t_patcherview *x, t_symbol *command)
{
    t_symbol *source = nullptr;
    t_object *box = mapping_context(x, &source);
    const long state = enableformapping_state(x, box);
    jmenu_command_settext(command,
                          patcherview_tr(state == 3 ? "Disable for Mapping" : "Enable for Mapping").c_str());
    return box && (state == 2 || state == 3) ? 1 : 0;
}

t_symbol *mapped_parameter(t_patcherview *x, t_symbol **source)
{
    t_object *box = mapping_context(x, source);
    t_symbol *name =
        box && parameter_api_getparamname ? parameter_api_getparamname(x->patcher, box) : nullptr;
    return name && *name->name && parameter_map_ismapped && parameter_map_ismapped(x->patcher, *source, name)
               ? name
               : nullptr;
}

long cmd_deletemapping(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    t_symbol *source = nullptr;
    if (t_symbol *name = mapped_parameter(x, &source); name && parameter_map_deletemap_forsource)
        parameter_map_deletemap_forsource(x->patcher, source, name);
    return 0;
}

long deletemapping_enable(t_patcherview *x, t_symbol *)
{
    t_symbol *source = nullptr;
    return mapped_parameter(x, &source) ? 1 : 0;
}

// The mapping types a view learns, by its mode bits.
t_symbol *mapping_type(long bit)
{
    return sym(bit == 1 ? "midi" : "key");
}

// The parameter the box mapping menu is about: the box it was opened on,
// else the learning focus.
t_symbol *mapping_menu_parameter(t_patcherview *x)
{
    t_object *box = x->mapping_ctx_box;
    if (!box && x->patchercomponent && x->patchercomponent->learningFocusBox)
        box = x->patchercomponent->learningFocusBox->box;
    t_symbol *name =
        box && parameter_api_getparamname ? parameter_api_getparamname(x->patcher, box) : nullptr;
    return name && *name->name ? name : nullptr;
}

// The parameter's mappings of the type being learnt ("removemap") or of
// every type ("removeallmaps"), as one undoable step.
long cmd_removemap(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    t_symbol *name = mapping_menu_parameter(x);
    auto *c =
        x->patcher ? reinterpret_cast<t_jpatchercontroller *>(jpatcher_get_controller(x->patcher)) : nullptr;
    if (!name || !c || !parameter_map_deletemap_forsource || !parameter_map_ismapped)
        return 0;
    const bool all = command == sym("removeallmaps");
    jpatchercontroller_wrapper_begin(c, sym("mapping_delete_wrapper"));
    for (long bit : {1L, 2L})
        if ((all || (x->ismappingenabled & bit)) &&
            parameter_map_ismapped(x->patcher, mapping_type(bit), name))
            parameter_map_deletemap_forsource(x->patcher, mapping_type(bit), name);
    jpatchercontroller_wrapper_end(c, 0);
    return 0;
}

long removemap_enable(t_patcherview *x, t_symbol *command)
{
    t_symbol *name = mapping_menu_parameter(x);
    if (!name || !parameter_map_ismapped)
        return 0;
    const bool all = command == sym("removeallmaps");
    for (long bit : {1L, 2L})
        if ((all || (x->ismappingenabled & bit)) &&
            parameter_map_ismapped(x->patcher, mapping_type(bit), name))
            return 1;
    return 0;
}

void m_mappingenabled(t_patcherview *x, long enabled, t_symbol *source, t_jrgba *colour)
{
    x->ismappingenabled = 0;
    if (!x->patchercomponent)
        return;
    const t_jrgba c = colour ? *colour : t_jrgba{0, 0, 0, 1};
    const long kind = source == sym("midi") ? 1 : source == sym("key") ? 2 : 0;
    x->patchercomponent->patcherviewnotify_mappingenabled(
        enabled != 0, kind,
        juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
    if (enabled && kind == 1)
        x->ismappingenabled |= 1;
    if (enabled && kind == 2)
        x->ismappingenabled |= 2;
    jmenu_command_setstate(sym("midimap"), (x->ismappingenabled & 1) ? 1 : 0);
    jmenu_command_setstate(sym("keymap"), (x->ismappingenabled & 2) ? 1 : 0);
    patcherview_setcommandupdater(x);
}

t_object *m_getlearningfocusbox(t_patcherview *x)
{
    PatcherComponent *c = x->patchercomponent;
    if (!c || !x->ismappingenabled || !c->learningFocusBox)
        return nullptr;
    return c->learningFocusBox->getObject();
}

void m_setlearningfocusbox(t_patcherview *x, t_object *box)
{
    PatcherComponent *c = x->patchercomponent;
    if (!c || !x->ismappingenabled)
        return;
    BoxComponent *b = box ? c->getBoxComponent(box) : nullptr;
    c->setLearningFocusBox(b, b != nullptr);
}

void m_repaintlearningfocusbox(t_patcherview *x)
{
    if (PatcherComponent *c = x->patchercomponent)
        c->setLearningFocusBox(c->learningFocusBox.getComponent(), false);
}

// ---------------------------------------------------------------- ready-made enablers

long always_enable(t_object *, t_symbol *)
{
    return 1;
}

// ---------------------------------------------------------------- arrange

// The Arrange menu's lines: each hands the selected boxes to one of the
// editing controller's arranging messages (one undoable step), in the
// rectangles of the view's mode; enabled once enough boxes are selected.
struct t_arrange {
    const char *command, *message, *how;
    long least;
};
constexpr t_arrange k_arrange[] = {
    {"lineup", "alignboxes", nullptr, 2},
    {"lineupconnections", nullptr, nullptr, 2},
    {"alignleft", "alignboxes_specific", "align_left", 2},
    {"alignright", "alignboxes_specific", "align_right", 2},
    {"aligntop", "alignboxes_specific", "align_top", 2},
    {"alignbottom", "alignboxes_specific", "align_bottom", 2},
    {"alignhcenter", "alignboxes_specific", "align_center", 2},
    {"alignvcenter", "alignboxes_specific", "align_middle", 2},
    {"distributehorizontally", "distribute", "distribute_horizontally", 3},
    {"distributevertically", "distribute", "distribute_vertically", 3},
    {"bfront", "bringtofront", nullptr, 1},
    {"back", "sendtoback", nullptr, 1},
    {"forward", "bringforward", nullptr, 1},
    {"backward", "sendbackward", nullptr, 1},
    {"includebg", "includebg", nullptr, 1},
    {"excludebg", "excludebg", nullptr, 1},
};

const t_arrange *arrange_of(t_symbol *command)
{
    for (const t_arrange &a : k_arrange)
        if (command == sym(a.command))
            return &a;
    return nullptr;
}

long arrange_enable(t_patcherview *x, t_symbol *command)
{
    const t_arrange *a = arrange_of(command);
    return a && x->patchercomponent && !x->locked && selectioninfo(x).boxes >= a->least ? 1 : 0;
}

long cmd_arrange(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    const t_arrange *a = arrange_of(command);
    t_jpatchercontroller *c = controller_of(x);
    if (!a || !c || !arrange_enable(x, command))
        return 0;
    long n = 0;
    t_atom *boxes = nullptr;
    if (x->patchercomponent->getSelectedBoxes(&n, &boxes) != 0 || !boxes)
        return 0;
    std::vector<t_atom> av;
    t_atom head;
    // The z-order messages take the boxes alone; the others the rectangle
    // they change first, then how.
    const bool rects =
        a->message && (!std::strncmp(a->message, "align", 5) || !std::strcmp(a->message, "distribute"));
    if (!rects) {
        av.assign(boxes, boxes + n);
    } else {
        atom_setsym(&head, sym(x->presentation ? "presentation_rect" : "patching_rect"));
        av.push_back(head);
        if (a->how) {
            atom_setsym(&head, sym(a->how));
            av.push_back(head);
        }
        av.insert(av.end(), boxes, boxes + n);
    }
    jpatchercontroller_setpatcherview(c, &x->ob);
    if (!a->message)
        jpatchercontroller_alignconnections_imp(c, n, boxes);
    else
        object_method_typed(reinterpret_cast<t_object *>(c), sym(a->message), long(av.size()), av.data(),
                            nullptr);
    jpatchercontroller_setpatcherview(c, nullptr);
    sysmem_freeptr(boxes);
    return 0;
}

// ---------------------------------------------------------------- box edits

// The selected boxes, as atoms; empty without a canvas.
std::vector<t_atom> selected_box_atoms(t_patcherview *x)
{
    std::vector<t_atom> av;
    long n = 0;
    t_atom *boxes = nullptr;
    if (x->patchercomponent && x->patchercomponent->getSelectedBoxes(&n, &boxes) == 0 && boxes)
        av.assign(boxes, boxes + n);
    if (boxes)
        sysmem_freeptr(boxes);
    return av;
}

// The Object menu's lines that set one attribute of the selected boxes
// (Hide/Show on Lock, Ignore/Respond to Click, Add to/Remove from
// Presentation): enabled in an unlocked view once a selected box does not
// have the value yet; chosen, the editing controller sets it on all of them
// as one undoable step.
struct t_boxflag {
    const char *command, *attr;
    long value;
};
constexpr t_boxflag k_boxflags[] = {
    {"hide", "hidden", 1},
    {"show", "hidden", 0},
    {"ignoreclick", "ignoreclick", 1},
    {"respondtoclick", "ignoreclick", 0},
    {"addtopresentation", "presentation", 1},
    {"removefrompresentation", "presentation", 0},
};

const t_boxflag *boxflag_of(t_symbol *command)
{
    for (const t_boxflag &f : k_boxflags)
        if (command == sym(f.command))
            return &f;
    return nullptr;
}

bool edits_boxes(t_patcherview *x)
{
    return x->patchercomponent && x->patcher && !x->locked &&
           !object_attr_getlong(x->patcher, sym("noedit")) && !editing_text(x);
}

long boxflag_enable(t_patcherview *x, t_symbol *command)
{
    const t_boxflag *f = boxflag_of(command);
    if (!f || !edits_boxes(x))
        return 0;
    for (const t_atom &a : selected_box_atoms(x))
        if (t_object *box = static_cast<t_object *>(atom_getobj(&a)))
            if ((object_attr_getlong(box, sym(f->attr)) != 0) != (f->value != 0))
                return 1;
    return 0;
}

long cmd_boxflag(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    t_jpatchercontroller *c = controller_of(x);
    std::vector<t_atom> boxes = selected_box_atoms(x);
    if (!c || boxes.empty() || !boxflag_enable(x, command))
        return 0;
    jpatchercontroller_setpatcherview(c, &x->ob);
    object_method_typed(reinterpret_cast<t_object *>(c), command, long(boxes.size()), boxes.data(), nullptr);
    jpatchercontroller_setpatcherview(c, nullptr);
    return 0;
}

long selection_enable(t_patcherview *x, t_symbol *)
{
    return edits_boxes(x) && selectioninfo(x).boxes > 0 ? 1 : 0;
}

// Fix Width: each selected box takes the width its text needs, in the
// rectangles of the view's mode; one undoable step.
long cmd_fixwidth(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    t_jpatchercontroller *c = controller_of(x);
    std::vector<t_atom> av = selected_box_atoms(x);
    if (!c || av.empty() || !selection_enable(x, nullptr))
        return 0;
    t_atom view;
    atom_setobj(&view, &x->ob);
    av.insert(av.begin(), view);
    jpatchercontroller_fixwidth_imp(c, sym("fixwidth"), long(av.size()), av.data());
    return 0;
}

// The cords Auto-Route lays: the selected ones and those of the selected
// boxes, each once.
std::vector<t_atom> cords_to_route(t_patcherview *x)
{
    std::vector<t_object *> cords;
    long n = 0;
    t_atom *lines = nullptr;
    if (x->patchercomponent && x->patchercomponent->getSelectedLines(&n, &lines) == 0 && lines)
        for (long i = 0; i < n; i++)
            cords.push_back(static_cast<t_object *>(atom_getobj(lines + i)));
    if (lines)
        sysmem_freeptr(lines);
    std::vector<t_atom> boxes = selected_box_atoms(x);
    for (t_object *l = x->patcher ? jpatcher_get_firstline(x->patcher) : nullptr; l;
         l = jpatchline_get_nextline(l))
        for (const t_atom &b : boxes)
            if (atom_getobj(&b) == jpatchline_get_box1(l) || atom_getobj(&b) == jpatchline_get_box2(l)) {
                cords.push_back(l);
                break;
            }
    std::vector<t_atom> av;
    for (t_object *l : cords) {
        if (!l || std::any_of(av.begin(), av.end(), [&](const t_atom &a) { return atom_getobj(&a) == l; }))
            continue;
        t_atom a;
        atom_setobj(&a, l);
        av.push_back(a);
    }
    return av;
}

long route_enable(t_patcherview *x, t_symbol *)
{
    return edits_boxes(x) && !cords_to_route(x).empty() ? 1 : 0;
}

// Auto-Route Patch Cords: the cords laid around the boxes, one undoable
// step.
long cmd_route(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    t_jpatchercontroller *c = controller_of(x);
    std::vector<t_atom> cords = cords_to_route(x);
    if (!c || cords.empty() || !edits_boxes(x))
        return 0;
    jpatchercontroller_route_imp(c, sym("route"), long(cords.size()), cords.data());
    return 0;
}

// Paste Replace: the selected boxes replaced by the clipboard's boxes, one
// undoable step; enabled while the clipboard holds boxes.
long pastereplace_enable(t_patcherview *x, t_symbol *)
{
    return selection_enable(x, nullptr) && (jclipboard_datatypes() & 6) ? 1 : 0;
}

long cmd_pastereplace(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    t_jpatchercontroller *c = controller_of(x);
    std::vector<t_atom> boxes = selected_box_atoms(x);
    if (!c || boxes.empty() || !pastereplace_enable(x, nullptr))
        return 0;
    jpatchercontroller_setpatcherview(c, &x->ob);
    jpatchercontroller_pastereplaceboxes_imp(c, sym("pastereplace"), long(boxes.size()), boxes.data());
    jpatchercontroller_setpatcherview(c, nullptr);
    return 0;
}

// View > Show Grid and View > Presentation turn the view's setting over; the
// check mark shows which way it is.
long showgrid_enable(t_patcherview *x, t_symbol *command)
{
    jmenu_command_setstate(command, x->grid ? 1 : 0);
    return x->patchercomponent ? 1 : 0;
}

long cmd_showgrid(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    object_attr_setlong(&x->ob, sym("grid"), x->grid ? 0 : 1);
    jmenu_command_setstate(command, x->grid ? 1 : 0);
    if (x->patchercomponent)
        x->patchercomponent->repaint();
    return 0;
}

long presentation_enable(t_patcherview *x, t_symbol *command)
{
    jmenu_command_setstate(command, x->presentation ? 1 : 0);
    return x->patchercomponent ? 1 : 0;
}

long cmd_presentation(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    object_attr_setlong(&x->ob, sym("presentation"), x->presentation ? 0 : 1);
    jmenu_command_setstate(command, x->presentation ? 1 : 0);
    return 0;
}

// Open Help and Open Reference for the one selected box: its class's help,
// or its reference.
t_object *single_box_object(t_patcherview *x)
{
    std::vector<t_atom> boxes = selected_box_atoms(x);
    t_object *box = boxes.size() == 1 ? static_cast<t_object *>(atom_getobj(boxes.data())) : nullptr;
    return box ? jbox_get_object(box) : nullptr;
}

long openhelp_enable(t_patcherview *x, t_symbol *)
{
    return single_box_object(x) ? 1 : 0;
}

long cmd_openhelp(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (t_object *obj = single_box_object(x))
        object_openhelp(obj);
    return 0;
}

long reference_enable(t_patcherview *x, t_symbol *command);

long cmd_reference(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (t_object *obj = single_box_object(x))
        object_openrefpage(obj);
    else if (t_object *kiv = sym("kiv")->thing; kiv && zgetfn(kiv, sym("reference")))
        object_method_typed(kiv, sym("reference"), 0, nullptr, nullptr);
    return 0;
}

// ---------------------------------------------------------------- zoom

// View > Zoom In and Zoom Out step through the levels the zoom pop-up
// offers; Zoom to 100% goes back to the drawn size.
double next_zoom(double now, int direction)
{
    int32_t count = 0;
    const int32_t *levels = nullptr;
    patcherview_get_zoomtable(nullptr, &count, &levels);
    const double percent = now * 100.0;
    if (direction > 0) {
        for (int32_t i = 0; i < count; i++)
            if (levels[i] > percent + 0.5)
                return levels[i] / 100.0;
        return levels[count - 1] / 100.0;
    }
    for (int32_t i = count; i-- > 0;)
        if (levels[i] < percent - 0.5)
            return levels[i] / 100.0;
    return levels[0] / 100.0;
}

long cmd_zoom(t_patcherview *x, t_symbol *s, long, t_atom *, t_atom *)
{
    const double now = object_attr_getfloat(&x->ob, gensym("zoomfactor"));
    const double to =
        s == gensym("zoomreset") ? 1.0 : next_zoom(now > 0 ? now : 1.0, s == gensym("zoomin") ? 1 : -1);
    patcherview_set_zoomfactor(&x->ob, to);
    return 0;
}

long zoom_enable(t_patcherview *x, t_symbol *s)
{
    const double now = object_attr_getfloat(&x->ob, gensym("zoomfactor"));
    if (s == gensym("zoomreset"))
        return std::abs(now - 1.0) > 1e-6 ? 1 : 0;
    return std::abs(next_zoom(now > 0 ? now : 1.0, s == gensym("zoomin") ? 1 : -1) - now) > 1e-6 ? 1 : 0;
}

long donothing(t_object *, t_symbol *, long, t_atom *, t_atom *)
{
    return 0;
}

long donothing_enabler(t_object *, t_symbol *)
{
    return 0;
}

// ---------------------------------------------------------------- the edit box and new boxes

// A box just made (a drop's) has no component until the model's
// notifications of it reach the view; its editor needs one now.
void edit_box(t_patcherview *x, t_object *box, const char *text)
{
    if (!x->patchercomponent->boxComponentFromBox(box))
        jpatcher_flushnotifications(x->patcher);
    if (x->patchercomponent)
        x->patchercomponent->beginEditBox(box, text);
}

void m_begineditbox(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    if (!x->patchercomponent || argc < 1)
        return;
    if (t_object *box = jpatcher_boxfromatom(x->patcher, argv))
        edit_box(x, box, nullptr);
}

void m_insertboxtext(t_patcherview *x, t_object *box, const char *text)
{
    if (x->patchercomponent && box)
        edit_box(x, box, text);
}

void m_endeditbox(t_patcherview *x)
{
    if (x->patchercomponent)
        x->patchercomponent->endEditBox();
}

void m_seteditboxhighlightedregion(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    if (x->patchercomponent && argc >= 2)
        x->patchercomponent->setEditBoxHighlightedRegion(long(atom_getlong(argv)),
                                                         long(atom_getlong(argv + 1)));
}

void m_seteditboxcaretposition(t_patcherview *x, t_symbol *, long argc, t_atom *argv)
{
    if (x->patchercomponent && argc >= 1)
        x->patchercomponent->setEditBoxCaretPosition(long(atom_getlong(argv)));
}

void m_donothing(t_patcherview *) {}

t_object *m_subpatcher(t_patcherview *x, long index, void *)
{
    return index == 0 ? x->patcher : nullptr;
}

long m_rawsave(t_patcherview *x, long *flag)
{
    if (!x->owner || !zgetfn(x->owner, sym("rawsave")))
        return -1;
    if (flag)
        *flag = 1;
    return long(reinterpret_cast<intptr_t>(object_method(x->owner, sym("rawsave"), flag)));
}

bool ask_owner(t_patcherview *x, const char *message, void *a, void *b = nullptr)
{
    if (!x->owner || object_isnogood(x->owner) || !zgetfn(x->owner, sym(message)))
        return false;
    object_method(x->owner, sym(message), &x->ob, a, b);
    return true;
}

void m_gettypelist(t_patcherview *x, long *count, t_fourcc **types)
{
    if (!count || !types || ask_owner(x, "gettypelist", count, types))
        return;
    *types = static_cast<t_fourcc *>(sysmem_newptr(sizeof(t_fourcc)));
    *count = *types ? 1 : 0;
    if (*types)
        **types = jpatcher_filetype(x->patcher);
}

bool has_suffix(const char *name, const char *suffix)
{
    const size_t n = std::strlen(name), k = std::strlen(suffix);
    return n >= k && std::strcmp(name + n - k, suffix) == 0;
}

void m_getdefext(t_patcherview *x, char *text)
{
    if (!text || ask_owner(x, "getdefext", text))
        return;
    const t_fourcc type = jpatcher_filetype(x->patcher);
    t_symbol *suffix = nullptr;
    if (type)
        fileformat_typetofirstsuffix(type, &suffix);
    if (suffix && *suffix->name)
        std::snprintf(text, 64, "%s", suffix->name);
    else
        std::snprintf(text, 64, ".kivpat");
    t_symbol *opened = jpatcher_get_filename(x->patcher);
    if (opened && has_suffix(opened->name, ".help"))
        std::snprintf(text, 64, ".kivhelp");
}

void m_getdeftype(t_patcherview *x, t_fourcc *type)
{
    if (!type || ask_owner(x, "getdeftype", type))
        return;
    *type = jpatcher_filetype(x->patcher);
}

// The parents, outermost first, as enumerated entries of the command; the
// nearest parent is number 0.
void add_parent_entry(t_jmenu *menu, t_jcommand *command, const char *text, long number, bool enabled)
{
    t_jmenuitem *item = nullptr;
    if (jmenu_addenum2(menu, command, text, &item) == 0 && item) {
        item->number = number;
        item->enabled = enabled ? 1 : 0;
    }
}

void m_listparents(t_patcherview *x, t_jmenu *menu, t_jcommand *command)
{
    std::vector<t_object *> parents;
    for (t_object *p = jpatcher_get_parentpatcher(x->patcher); p; p = jpatcher_get_parentpatcher(p))
        parents.push_back(p);
    if (parents.empty()) {
        add_parent_entry(menu, command, "Parent", 0, false);
        return;
    }
    const long n = long(parents.size());
    for (long i = n - 1; i >= 0; i--) {
        t_object *p = parents[size_t(i)];
        t_symbol *name = jpatcher_get_name(p);
        if (!name || !*name->name)
            name = object_attr_getsym(p, sym("title"));
        char text[512];
        std::snprintf(text, sizeof text, "%s", name ? name->name : "");
        debracket(text);
        add_parent_entry(menu, command, text, i, jpatcher_canbevisible(p) != 0);
    }
}

// The reference item: "Open <name> <label>" for one selected box, the
// label alone otherwise.
long referenceitem_enable(t_patcherview *x, t_symbol *command, const char *label)
{
    if (!x->patchercomponent) {
        jmenu_command_settext(command, label);
        return 0;
    }
    const t_pvselinfo &info = selectioninfo(x);
    if (info.boxes == 1) {
        long n = 0;
        t_atom *atoms = nullptr;
        t_object *box = nullptr;
        if (x->patchercomponent->getSelectedBoxes(&n, &atoms) == 0 && atoms && n == 1)
            box = static_cast<t_object *>(atom_getobj(atoms));
        if (atoms)
            sysmem_freeptr(atoms);
        t_symbol *ns = reinterpret_cast<t_jpatcher *>(x->patcher)->classnamespace;
        char help[512] = "", display[512] = "";
        if (box)
            jbox_get_helpname_for_namespace(box, ns, help, display, sizeof help);
        if (jpatcher_is_box_namespace(x->patcher) || command == sym("reference")) {
            const char *name = display[0] ? display : help;
            char text[1200];
            if (name[0])
                std::snprintf(text, sizeof text, "%s %s %s", patcherview_tr("Open").c_str(), name, label);
            else
                std::snprintf(text, sizeof text, patcherview_tr("%s for Selected Object").c_str(), label);
            jmenu_command_settext(command, text);
            return 1;
        }
        jmenu_command_settext(command, label);
        return 0;
    }
    if (info.editing) {
        jmenu_command_settext(command, label);
        return 0;
    }
    return 1;
}

long m_reference_enable(t_patcherview *x, t_symbol *command)
{
    return referenceitem_enable(x, command, patcherview_tr("Reference").c_str());
}

// The Object menu's line is for the one selected box (the menu shows its
// class's name).
long reference_enable(t_patcherview *x, t_symbol *command)
{
    return m_reference_enable(x, command) && single_box_object(x) ? 1 : 0;
}

// The menu at (x, y) over the view's window; the chosen line is carried out
// as the menu bar would.
void m_popupmenu(t_patcherview *x, t_jmenu *menu, long px, long py)
{
    t_object *wind = nullptr;
    object_method(&x->ob, sym("getwind"), &wind);
    if (!wind || !menu)
        return;
    t_jpopupmenu *popup = jpopupmenu_makefromjmenu(menu);
    if (!popup)
        return;
    const long chosen = jpopupmenu_popup(popup, 0, px, py);
    jpopupmenu_destroy(popup);
    // The menu's loop may have closed the window, freeing this view.
    if (chosen > 0 && patcherview_islive(&x->ob))
        jmenu_process(chosen, x->window ? x->window : wind);
}

// The general help topics of the box, as entries of the command.
void m_listboxgeneralhelp(t_patcherview *, t_object *box, t_jmenu *menu, t_jcommand *command)
{
    long n = 0;
    t_symbol **files = nullptr, **items = nullptr;
    nametab_generalhelpforbox(box, &n, &files, &items);
    for (long i = 0; items && i < n; i++) {
        t_jmenuitem *item = nullptr;
        jmenu_addenum2(menu, command, items[i] ? items[i]->name : "", &item);
    }
    if (files)
        sysmem_freeptr(files);
    if (items)
        sysmem_freeptr(items);
}

} // namespace

// ---------------------------------------------------------------- new object boxes

namespace
{
// One undoable insertion of the box dictionary; with autoedit the new box's
// editor opens.
void insert_box(t_object *view, t_dictionary *box, bool autoedit)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !box)
        return;
    t_jpatchercontroller *c = controller_of(x);
    t_dictionary *wrapper = dictionary_new();
    if (!c || !wrapper) {
        if (wrapper)
            object_free(wrapper);
        return;
    }
    dictionary_appenddictionary(wrapper, sym("box"), reinterpret_cast<t_object *>(box));
    long flags = 0x859;
    if (preferences_getlong("patchingmechanics") && !x->presentation && (jkeyboard_getcurrentmodifiers() & 2))
        flags = 0xC59;
    if (autoedit)
        jpatchercontroller_setautoeditnextbox(c);
    jpatchercontroller_setpatcherview(c, view);
    t_atom a;
    atom_setobj(&a, wrapper);
    jpatchercontroller_newobjects(c, flags, 1, &a);
    jpatchercontroller_setpatcherview(c, nullptr);
    // The box dictionary is the caller's.
    dictionary_chuckentry(wrapper, sym("box"));
    object_free(wrapper);
}
} // namespace

void patcherview_doinsert(t_object *view, t_dictionary *box)
{
    insert_box(view, box, true);
}

// A box of the named class in the middle of what the view shows, as one
// undoable insertion: a user-interface class as its own box, any other as
// an object box holding the name.
long patcherview_insertincenter(t_object *view, long, t_symbol *name)
{
    if (!patcherview_cast(view) || !name || !*name->name)
        return -1;
    t_rect r{};
    object_method(view, sym("getvisiblecanvasrect"), &r);
    double px = r.x + r.width / 2, py = r.y + r.height / 2;
    // Each box made this way would land on the last one: below it instead,
    // as long as the view shows room there.
    t_object *patcher = patcherview_get_patcher(view);
    const auto taken = [&](double x, double y) {
        for (t_object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b)) {
            t_rect br{};
            if (jbox_get_patching_rect(b, &br) == 0 && std::fabs(br.x - x) < 8 && y >= br.y - 8 &&
                y < br.y + std::max(br.height, 20.0) + 4)
                return true;
        }
        return false;
    };
    for (int i = 0; i < 40 && taken(px, py) && py + 30 < r.y + r.height; i++)
        py += 30;
    t_kivclass *c = class_findbyname(sym("box"), name);
    t_dictionary *d =
        c && class_is_ui(c)
            ? dictionary_sprintf("@patching_rect %.2f %.2f 0 0 @kivclass %s", px, py, name->name)
            : dictionary_sprintf("@patching_rect %.2f %.2f 0 0 @kivclass newobj @text %s", px, py,
                                 name->name);
    if (!d)
        return -1;
    insert_box(view, d, false);
    object_free(d);
    return 0;
}

// "insertobj" (count, atoms, x, y): a box described by the atoms (its
// class, then @-attributes: "newobj @text receive foo") at the point, as
// one undoable insertion; an object box takes the width of its text.
long patcherview_insertobj(t_object *view, long argc, t_atom *argv, long px, long py)
{
    if (!patcherview_cast(view) || argc < 1 || !argv || atom_gettype(argv) != A_SYM)
        return -1;
    t_dictionary *d = dictionary_new();
    if (!d)
        return -1;
    dictionary_appendsym(d, sym("kivclass"), atom_getsym(argv));
    for (long i = 1; i < argc;) {
        t_symbol *key = atom_gettype(argv + i) == A_SYM ? atom_getsym(argv + i) : nullptr;
        long end = i + 1;
        while (end < argc && !(atom_gettype(argv + end) == A_SYM && atom_getsym(argv + end)->name[0] == '@'))
            end++;
        if (key && key->name[0] == '@' && key->name[1]) {
            t_symbol *name = gensym(key->name + 1);
            if (name == sym("text")) {
                long size = 0;
                char *text = nullptr;
                atom_gettext(end - i - 1, argv + i + 1, &size, &text, 0);
                dictionary_appendstring(d, name, text ? text : "");
                if (text)
                    sysmem_freeptr(text);
            } else {
                dictionary_appendatoms(d, name, end - i - 1, argv + i + 1);
            }
        }
        i = end;
    }
    t_atom r[4];
    atom_setfloat(r, double(px));
    atom_setfloat(r + 1, double(py));
    atom_setfloat(r + 2, 0);
    atom_setfloat(r + 3, 0);
    dictionary_appendatoms(d, sym("patching_rect"), 4, r);
    insert_box(view, d, false);
    object_free(d);
    return 0;
}

namespace
{
// A new empty box of the class at the point, with its editor open.
t_object *insert_and_edit(t_patcherview *x, const char *kivclass, const char *text, double px, double py,
                          bool autocomplete = false)
{
    t_object *view = &x->ob;
    if (x->patchercomponent)
        x->patchercomponent->endEditBox();
    // A rectangle without a size: the model places a new box given only a
    // position at (0, 0), and sizes an empty one itself.
    t_dictionary *d =
        dictionary_sprintf("@patching_rect %.2f %.2f 0 0 @kivclass %s @orderfront 1", px, py, kivclass);
    if (!d)
        return nullptr;
    t_jpatchercontroller *c = controller_of(x);
    jpatchercontroller_setkeepnewobjects(c, 1);
    patcherview_doinsert(view, d);
    object_free(d);
    long n = 0;
    t_atom *made = nullptr;
    t_object *box = nullptr;
    if (jpatcher_getnewobjects(x->patcher, &n, &made) == 0 && n > 0 && made)
        box = static_cast<t_object *>(atom_getobj(made));
    if (box && x->patchercomponent) {
        // The box's component is made when the model's notifications of the
        // new box reach the view; the editor needs it now.
        if (!x->patchercomponent->boxComponentFromBox(box))
            jpatcher_flushnotifications(x->patcher);
        // A class without a size of its own (the message box, the comment)
        // starts as tall and wide as an empty object box, then grows with
        // its text.
        double w = 0, h = 0, ow = 0, oh = 0;
        t_rect r{};
        if (!jbox_class_defaultsize(jbox_get_kivclass(box), &w, &h) &&
            jbox_class_defaultsize(sym("newobj"), &ow, &oh) && jbox_get_rect_for_view(box, view, &r) == 0 &&
            (r.width < ow || r.height < oh)) {
            r.width = std::max(r.width, ow);
            r.height = std::max(r.height, oh);
            jbox_set_rect_for_view(box, view, &r);
        }
        x->patchercomponent->beginEditBox(box, text);
        if (autocomplete)
            if (BoxComponent *b = x->patchercomponent->boxComponentFromBox(box))
                b->showAutocompletion();
    }
    if (made)
        sysmem_freeptr(made);
    jpatchercontroller_setkeepnewobjects(c, 0);
    jpatcher_endlognewobjects(x->patcher);
    return box;
}
} // namespace

t_object *patcherview_inserttextobj_autocomplete(t_object *view, long flag, t_atom *atoms, long autocomplete,
                                                 double px, double py)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return nullptr;
    const char *text = (flag && atoms && atom_gettype(atoms) == A_SYM) ? atom_getsym(atoms)->name : "";
    return insert_and_edit(x, "newobj", text, px, py, autocomplete != 0);
}

t_object *patcherview_newobjectbox(t_object *view, double px, double py)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return nullptr;
    if (px == 0 && py == 0) {
        t_rect r{};
        object_method(view, sym("getvisiblecanvasrect"), &r);
        px = r.x + r.width / 2;
        py = r.y + r.height / 2;
    }
    return patcherview_inserttextobj_autocomplete(view, 0, nullptr, 0, px, py);
}

namespace
{
// New Object, New Message and New Comment (the keys N, M and C): an empty
// box under the pointer when it is over the canvas, else in the middle of
// what shows, with its editor open as after a double click. A locked view
// is unlocked first, since boxes are made only while editing.
const char *newbox_class(t_symbol *command)
{
    return command == sym("newmessage") ? "message" : command == sym("newcomment") ? "comment" : "newobj";
}

long newbox_enable(t_patcherview *x, t_symbol *command)
{
    // A class not built into this program would only make a placeholder.
    return x->patchercomponent && !x->presentation && class_findbyname(sym("box"), sym(newbox_class(command)))
               ? 1
               : 0;
}

// The inspector of the selected boxes, else of the patcher, following the
// view's selection, when the inspector's class is there.
long cmd_inspector(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (!class_findbyname(sym("nobox"), sym("inspectorcontroller")))
        return 0;
    t_atom view;
    atom_setobj(&view, &x->ob);
    object_new_typed(sym("nobox"), sym("inspectorcontroller"), 1, &view);
    return 0;
}

long inspector_enable(t_patcherview *x, t_symbol *)
{
    return x->patcher && class_findbyname(sym("nobox"), sym("inspectorcontroller")) ? 1 : 0;
}

long cmd_newbox(t_patcherview *x, t_symbol *s, long, t_atom *, t_atom *)
{
    const char *kivclass = newbox_class(s);
    if (!newbox_enable(x, s))
        return 0;
    if (x->locked)
        object_attr_setlong(&x->ob, sym("locked"), 0);
    double px = 0, py = 0;
    if (!x->patchercomponent->mousePositionOnCanvas(px, py)) {
        t_rect r{};
        object_method(&x->ob, sym("getvisiblecanvasrect"), &r);
        px = r.x + r.width / 2;
        py = r.y + r.height / 2;
    }
    insert_and_edit(x, kivclass, "", px, py);
    return 0;
}
} // namespace

// ---------------------------------------------------------------- the table

void patcherview_enablemapping_impl(t_object *view, t_symbol *source, t_object *box, long enable)
{
    t_patcherview *x = patcherview_cast(view);
    t_object *obj = box ? jbox_get_object(box) : nullptr;
    if (!x || !obj || !parameter_mappable(x, box))
        return;
    if ((object_attr_getlong(obj, sym("parameter_enable")) != 0) != (enable != 0))
        patcherview_setparameterenable(x->patcher, box, enable != 0);
    PatcherComponent *c = x->patchercomponent;
    if (enable) {
        if (parameter_map_mappingenabled)
            parameter_map_mappingenabled(x->patcher, source, 1);
        patcherview_learnparameter(x->patcher, box);
        if (c)
            c->setLearningFocusBox(c->boxComponentFromBox(box), true);
    } else if (x->ismappingenabled && c) {
        c->setLearningFocusBox(nullptr, false);
    }
}

t_kiv_err patcherview_addcommand(t_kivclass *c, method fn, method enabler, const char *name, long flags)
{
    if (!c || !name)
        return -2;
    if (!s_patcherview_commandflags)
        s_patcherview_commandflags = hashtab_new(0);
    if (flags)
        hashtab_storelong(s_patcherview_commandflags, sym(name), flags);
    return class_addcommand(c, fn, enabler, meth(patcherview_command), sym(name));
}

long patcherview_always_enable(t_object *x, t_symbol *s)
{
    return always_enable(x, s);
}

long patcherview_donothing_enabler(t_object *x, t_symbol *s)
{
    return donothing_enabler(x, s);
}

namespace
{
// "updatecommand" as the menus and toolbars ask it: the answer goes where
// the flag points (a menu line of a view command is shown disabled when
// the view cannot do it), and comes back as well. The menus ask by the
// command's name, which is not always the message it sends (View > Edit
// sends "editmode"): a name the view does not know is answered for its
// message. A message that nothing here takes would do nothing when
// chosen, so its line is disabled; one that a method of the view or its
// owner takes stays enabled.
long m_updatecommand(t_patcherview *x, t_symbol *command, long *flag)
{
    bool known = false;
    long answer = updatecommand_known(x, command, known);
    if (!flag || !command)
        return answer;
    t_symbol *message = command;
    if (!known)
        if (const t_jcommand *c = jcommand_lookup(command); c && c->message && c->message != gensym("")) {
            message = c->message;
            answer = updatecommand_known(x, message, known);
        }
    if (!known) {
        const t_patcherview *target = target_for_command(x, message);
        t_object *owner = target->owner;
        answer = zgetfn(&x->ob, message) || (owner && !object_isnogood(owner) && zgetfn(owner, message));
    }
    *flag = answer ? 1 : 0;
    return answer;
}
} // namespace

namespace
{

// The system's absolute name of the file the patcher was read from or
// saved to, or null for a patcher never saved.
t_symbol *document_file(t_patcherview *x)
{
    t_symbol *f = x->patcher ? jpatcher_get_filepath(x->patcher) : nullptr;
    char full[MAX_PATH_CHARS] = "";
    if (!f || !f->name[0] || path_nameconform(f->name, full, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0)
        return nullptr;
    return full[0] == '/' ? sym(full) : nullptr;
}

long showinfolder_enable(t_patcherview *x, t_symbol *)
{
    return document_file(x) ? 1 : 0;
}

// File > Show in File Manager: the document's file, selected in the
// desktop's file manager.
long cmd_showinfolder(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    t_symbol *f = document_file(x);
    if (!f)
        return 0;
    std::string why;
    if (opener_reveal(f->name, &why) != 0)
        object_error(&x->ob, "Show in File Manager: %s", why.c_str());
    return 0;
}

// File > Save As Template...: the patcher saved among the user's templates
// under the name asked for (the templates layer refuses a blank one).
long cmd_saveastemplate(t_patcherview *x, t_symbol *, long, t_atom *, t_atom *)
{
    if (!x->patcher)
        return 0;
    // The name offered is the patcher's title, else its file's name.
    t_symbol *title = jpatcher_get_title(x->patcher);
    std::string preset = title && title->name[0] ? title->name : "";
    if (t_symbol *file = jpatcher_get_name(x->patcher); preset.empty() && file && file->name[0])
        preset = file->name;
    if (const size_t dot = preset.rfind(".kivpat"); dot != std::string::npos && dot + 7 == preset.size())
        preset.erase(dot);
    char *name = nullptr;
    if (!jdialog_showtext("Template Name", preset.empty() ? "Untitled" : preset.c_str(), 0, &name) || !name)
        return 0;
    const std::string given = name;
    sysmem_freeptr(name);
    if (!given.empty())
        templates_savepatcher(x->patcher, sym(given.c_str()), 0);
    jmenu_command_invalidate(sym("newfromtemplate"), nullptr, nullptr);
    return 0;
}

long setdefaults_enable(t_patcherview *x, t_symbol *)
{
    return x->patchercomponent && !x->locked && selectioninfo(x).boxes > 0 ? 1 : 0;
}

// Edit > Apply Default Settings: the selected boxes take their class's
// defaults back, as one step of the undo list.
long cmd_setdefaults(t_patcherview *x, t_symbol *command, long, t_atom *, t_atom *)
{
    t_jpatchercontroller *c = controller_of(x);
    if (!c || !setdefaults_enable(x, command))
        return 0;
    std::vector<t_atom> boxes = selected_box_atoms(x);
    if (!boxes.empty())
        jpatchercontroller_setdefaults(c, long(boxes.size()), boxes.data(), 0);
    return 0;
}

} // namespace

long patcherview_donothing(t_object *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv)
{
    return donothing(x, s, argc, argv, rv);
}

long patcherview_updatecommand_of(t_object *view, t_symbol *command)
{
    t_patcherview *x = patcherview_cast(view);
    return x ? patcherview_updatecommand(x, command) : 0;
}

void patcherview_commands_addmethods(t_kivclass *c)
{
    struct Entry {
        const char *name;
        method fn, enabler;
        long flags;
    };
    const Entry entries[] = {
        {"transform_object", meth(patcherview_transform_object), meth(transform_enable), 0},
        {"cut", meth(cmd_cut), meth(cut_enable), 0},
        {"copy", meth(cmd_copy), meth(copy_enable), 0},
        {"copycompressed", meth(cmd_copy), meth(copy_enable), 0},
        {"paste", meth(cmd_paste), meth(paste_enable), 0},
        {"contextualpaste", meth(cmd_paste), meth(paste_enable), 0},
        {"clr", meth(cmd_clear), meth(clear_enable), 0},
        // The interface definition's names for the last two.
        {"clear", meth(cmd_clear), meth(clear_enable), 0},
        {"dup", meth(cmd_dup), meth(dup_enable), 0},
        {"duplicate", meth(cmd_dup), meth(dup_enable), 0},
        {"selectall", meth(cmd_selectall), meth(selectall_enable), 0},
        {"undo", meth(cmd_undo), meth(undo_enable), 0},
        {"redo", meth(cmd_redo), meth(redo_enable), 0},
        {"find", meth(cmd_find), meth(always_enable), 0},
        {"zoomin", meth(cmd_zoom), meth(zoom_enable), 0},
        {"lineup", meth(cmd_arrange), meth(arrange_enable), 0},
        {"showinfolder", meth(cmd_showinfolder), meth(showinfolder_enable), 0},
        {"saveastemplate", meth(cmd_saveastemplate), meth(save_enable), 0},
        {"setdefaults", meth(cmd_setdefaults), meth(setdefaults_enable), 0},
        {"lineupconnections", meth(cmd_arrange), meth(arrange_enable), 0},
        {"alignleft", meth(cmd_arrange), meth(arrange_enable), 0},
        {"alignright", meth(cmd_arrange), meth(arrange_enable), 0},
        {"aligntop", meth(cmd_arrange), meth(arrange_enable), 0},
        {"alignbottom", meth(cmd_arrange), meth(arrange_enable), 0},
        {"alignhcenter", meth(cmd_arrange), meth(arrange_enable), 0},
        {"alignvcenter", meth(cmd_arrange), meth(arrange_enable), 0},
        {"distributehorizontally", meth(cmd_arrange), meth(arrange_enable), 0},
        {"distributevertically", meth(cmd_arrange), meth(arrange_enable), 0},
        {"bfront", meth(cmd_arrange), meth(arrange_enable), 0},
        {"back", meth(cmd_arrange), meth(arrange_enable), 0},
        {"forward", meth(cmd_arrange), meth(arrange_enable), 0},
        {"backward", meth(cmd_arrange), meth(arrange_enable), 0},
        {"includebg", meth(cmd_arrange), meth(arrange_enable), 0},
        {"excludebg", meth(cmd_arrange), meth(arrange_enable), 0},
        {"hide", meth(cmd_boxflag), meth(boxflag_enable), 0},
        {"show", meth(cmd_boxflag), meth(boxflag_enable), 0},
        {"ignoreclick", meth(cmd_boxflag), meth(boxflag_enable), 0},
        {"respondtoclick", meth(cmd_boxflag), meth(boxflag_enable), 0},
        {"addtopresentation", meth(cmd_boxflag), meth(boxflag_enable), 0},
        {"removefrompresentation", meth(cmd_boxflag), meth(boxflag_enable), 0},
        {"fixwidth", meth(cmd_fixwidth), meth(selection_enable), 0},
        {"route", meth(cmd_route), meth(route_enable), 0},
        {"pastereplace", meth(cmd_pastereplace), meth(pastereplace_enable), 0},
        {"showgrid", meth(cmd_showgrid), meth(showgrid_enable), 0},
        {"presentation", meth(cmd_presentation), meth(presentation_enable), 0},
        {"openhelp", meth(cmd_openhelp), meth(openhelp_enable), 0},
        {"reference", meth(cmd_reference), meth(reference_enable), 0},
        {"zoomout", meth(cmd_zoom), meth(zoom_enable), 0},
        {"zoomreset", meth(cmd_zoom), meth(zoom_enable), 0},
        {"editmode", meth(cmd_editmode), meth(editmode_enable), 0},
        {"newobject", meth(cmd_newbox), meth(newbox_enable), 0},
        {"newmessage", meth(cmd_newbox), meth(newbox_enable), 0},
        {"newcomment", meth(cmd_newbox), meth(newbox_enable), 0},
        {"inspector", meth(cmd_inspector), meth(inspector_enable), 0},
        {"save", meth(cmd_save), meth(save_enable), 0},
        {"windsave", meth(cmd_save), meth(save_enable), 0},
        {"saveas", meth(cmd_saveas), meth(save_enable), 0},
        {"windsaveas", meth(cmd_saveas), meth(save_enable), 0},
        {"midimap", meth(cmd_mapmode), meth(mapmode_enable), 0},
        {"keymap", meth(cmd_mapmode), meth(mapmode_enable), 0},
        {"removemap", meth(cmd_removemap), meth(removemap_enable), 0},
        {"removeallmaps", meth(cmd_removemap), meth(removemap_enable), 0},
        {"enablemidimapping", meth(cmd_enablemapping), meth(mapping_enable), 0},
        {"enablekeymapping", meth(cmd_enablemapping), meth(mapping_enable), 0},
        {"enableformapping", meth(cmd_enableformapping), meth(enableformapping_enable), 0},
        {"deletemapping", meth(cmd_deletemapping), meth(deletemapping_enable), 0},
    };
    for (const Entry &e : entries)
        patcherview_addcommand(c, e.fn, e.enabler, e.name, e.flags);

    class_addmethod(c, meth(m_command), "command", A_GIMME, 0);
    class_addmethod(c, meth(m_anything), "anything", A_GIMME, 0);
    class_addmethod(c, meth(m_updatecommand), "updatecommand", A_CANT, 0);
    class_addmethod(c, meth(m_begineditbox), "begineditbox", A_GIMME, 0);
    class_addmethod(c, meth(m_insertboxtext), "insertboxtext", A_CANT, 0);
    class_addmethod(c, meth(patcherview_insertincenter), "insertincenter", A_CANT, 0);
    class_addmethod(c, meth(patcherview_insertobj), "insertobj", A_CANT, 0);
    class_addmethod(c, meth(m_endeditbox), "endeditbox", 0);
    class_addmethod(c, meth(m_seteditboxhighlightedregion), "seteditboxhighlightedregion", A_GIMME, 0);
    class_addmethod(c, meth(m_seteditboxcaretposition), "seteditboxcaretposition", A_GIMME, 0);
    for (const char *name : {"listtransforms", "saveboxprototype", "listprototypes", "listboxprototype",
                             "applyboxprototype", "listgeneralhelp", "listboxcontextitems", "boxcontextitems",
                             "toolbarclick", "atbclick", "findresults1clicked"})
        class_addmethod(c, meth(m_donothing), name, A_CANT, 0);
    class_addmethod(c, meth(m_listparents), "listparents", A_CANT, 0);
    class_addmethod(c, meth(m_listboxgeneralhelp), "listboxgeneralhelp", A_CANT, 0);
    class_addmethod(c, meth(m_reference_enable), "reference_enable", A_CANT, 0);
    class_addmethod(c, meth(m_popupmenu), "popupmenu", A_CANT, 0);
    class_addmethod(c, meth(m_subpatcher), "subpatcher", A_CANT, 0);
    class_addmethod(c, meth(m_rawsave), "rawsave", A_CANT, 0);
    class_addmethod(c, meth(m_gettypelist), "gettypelist", A_CANT, 0);
    class_addmethod(c, meth(m_getdefext), "getdefext", A_CANT, 0);
    class_addmethod(c, meth(m_getdeftype), "getdeftype", A_CANT, 0);
    class_addmethod(c, meth(m_mappingenabled), "mappingenabled", A_CANT, 0);
    class_addmethod(c, meth(m_getlearningfocusbox), "getlearningfocusbox", A_CANT, 0);
    class_addmethod(c, meth(m_setlearningfocusbox), "setlearningfocusbox", A_CANT, 0);
    class_addmethod(c, meth(m_repaintlearningfocusbox), "repaintlearningfocusbox", 0);
}
