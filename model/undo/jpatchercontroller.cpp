// The editing controller of a patcher: the transactions that collect a
// user's edits into one undoable command, undo and redo as menus see them,
// the notice of restored unsaved edits, and the place of the edit log.
//
// A transaction begun again under the same name shortly after the last one
// ended continues that undo step, so that typing, nudging or dragging a
// value undoes at once rather than step by step.

#include "model/patcher/docs_seams.h"

#include "kernel/seams/seam_table.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher.h"
#include "model/patcher/jpatcher_lifecycle.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/undo/jpatcher_editops.h"
#include "model/undo/jpatchercontroller_seams.h"
#include "model/undo/undo_internal.h"

#include "kiv.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{

// Null until jpatchercontroller_initclass makes the class; that function returns at once when it
// is set, so the class is made a single time.
t_kivclass *s_class = nullptr;
t_seam_table<t_controller_ui_services> s_ui;
std::atomic<t_jpatchercontroller_clockfn> s_clock{nullptr};
// Zero means no override. While nonzero it wins in jpatchercontroller_geteditorlogspath, and the
// default folder is neither looked up nor created.
int16_t s_logspath_override = 0;
bool s_keeplogs = false;
int16_t s_logspath_default = 0;

// Reopening the previous undo step: how soon after its end, in milliseconds.
constexpr double k_reopen_window = 200.0;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <typename F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void *>(f));
}

// Milliseconds, from the installed clock or else the system timer. Both the end time stored in
// lastendtime and the later comparison in jpatchercontroller_begintransaction come from here, so
// the two share one time scale as long as the clock is not exchanged in between.
double now()
{
    t_jpatchercontroller_clockfn fn = s_clock.load();
    return fn ? fn() : systimer_gettime();
}

t_object *patcher_of(t_jpatchercontroller *x)
{
    return reinterpret_cast<t_object *>(x->patcher);
}

void notify(t_jpatchercontroller *x, long begin)
{
    const t_controller_ui_services *ui = s_ui.get();
    if (ui && ui->notify_transaction)
        ui->notify_transaction(patcher_of(x), x->view, begin);
}

// Falls back to the key's own name when there is no translation, and to an empty string for a null
// key. The result is thus never null, and jpatchercontroller_begintransaction can compare even an
// empty name with that of the last command.
const char *translation(t_symbol *key)
{
    const char *text = nullptr;
    if (!key)
        return "";
    if (localize_lookupstring(sym("transactions"), key, &text) != 0 || !text)
        text = key->name;
    return text ? text : "";
}

// Takes both arguments by reference so that the owner's fields are cleared along with the memory;
// a second call on the same fields then does nothing.
void free_atoms(t_atom_long &count, t_atom *&atoms)
{
    if (atoms)
        sysmem_freeptr(atoms);
    atoms = nullptr;
    count = 0;
}

// Month, day and time are padded to two digits, so month 3 is written 03. Index 0 gives the plain
// name; index 2 puts [2] before the .log ending, which tells apart logs made within the same
// second.
void format_logname(char *buf, const t_datetime &d, long index)
{
    if (index == 0)
        std::snprintf(buf, JPATCHERCONTROLLER_LOGNAME_MAX, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d.log",
                      int(d.year), int(d.month), int(d.day), int(d.hour), int(d.minute), int(d.second));
    else
        std::snprintf(buf, JPATCHERCONTROLLER_LOGNAME_MAX, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d[%ld].log",
                      int(d.year), int(d.month), int(d.day), int(d.hour), int(d.minute), int(d.second),
                      index);
}

void workspace_changed(t_jpatchercontroller *x)
{
    t_object *p = patcher_of(x);
    // The message is looked up first, so a patcher without such a method is passed over.
    if (p && zgetfn(p, sym("notifykivworkspacechange")))
        object_method(p, sym("notifykivworkspacechange"));
}

long loadfinished_visit(t_object *patcher, void *)
{
    t_jpatcher *jp = reinterpret_cast<t_jpatcher *>(patcher);
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jp->controller);
    // The pointer is accepted as a controller only when its class name says so; the fields read
    // below exist in no other class.
    if (!c || object_classname(c) != sym("jpatchercontroller"))
        return 0;
    // Equal serials mean that the top of the undo history is the state last saved, so there is
    // nothing unsaved to tell about.
    if (jpatchercontroller_topserialnumber(c) == jpatchercontroller_patchersavedserial(c))
        return 0;
    const t_controller_ui_services *ui = s_ui.get();
    if (!ui || !ui->workspace_inside_restore || !ui->workspace_inside_restore())
        return 0;
    if (ui->show_restored)
        ui->show_restored(patcher, "Unsaved changes were restored! Revert or undo to rollback.",
                          sym("unsaved_noshow"));
    return 0;
}

} // namespace

long controller_workspace_inside_restore(void)
{
    const t_controller_ui_services *ui = s_ui.get();
    return ui && ui->workspace_inside_restore ? ui->workspace_inside_restore() : 0;
}

void controller_ui_services_set(const t_controller_ui_services *s)
{
    s_ui.set(s);
}

void jpatchercontroller_setclock(t_jpatchercontroller_clockfn fn)
{
    s_clock.store(fn);
}

t_atom_long jpatchercontroller_patchersavedserial(t_jpatchercontroller *x)
{
    if (!x || !x->patcher)
        return 0;
    return static_cast<t_atom_long>(reinterpret_cast<intptr_t>(x->patcher->cleanserial));
}

// ---------------------------------------------------------------- class and life

void jpatchercontroller_initclass(void)
{
    if (s_class)
        return;
    undomanager_initclass();
    t_kivclass *c =
        class_new("jpatchercontroller", meth(jpatchercontroller_new), meth(jpatchercontroller_free),
                  sizeof(t_jpatchercontroller), nullptr, A_CANT, 0);
    class_obexoffset_set(c, static_cast<t_atom_long>(offsetof(t_jpatchercontroller, obex)));
    // Set before the edit messages go in: were jpatchercontroller_class called from there with
    // this still null, it would start the initialization over again.
    s_class = c;
    // The edit messages go in before any controller exists: an object keeps
    // the message list it was made with, and adding to the list later
    // reallocates it under the controllers already made.
    jpatchercontroller_editops_init();
    class_register(sym("nobox"), c);
}

t_kivclass *jpatchercontroller_class(void)
{
    if (!s_class)
        jpatchercontroller_initclass();
    return s_class;
}

t_jpatchercontroller *jpatchercontroller_new(t_object *patcher)
{
    auto *x = static_cast<t_jpatchercontroller *>(object_alloc(jpatchercontroller_class()));
    if (!x)
        return nullptr;
    // All that jpatchercontroller_free looks at is set before undomanager_new can fail, because
    // object_free below runs that function on the half-made controller. Null commands, null
    // selections and a zero logpath make it pass over what was never made.
    x->patcher = reinterpret_cast<t_jpatcher *>(patcher);
    x->command = nullptr;
    x->depth = 0;
    x->lastendtime = 0;
    x->savedboxcommand = x->savedtextcommand = nullptr;
    x->savedboxcount = x->savedlinecount = 0;
    x->savedboxes = x->savedlines = nullptr;
    x->view = nullptr;
    x->pasteoffsetx = x->pasteoffsety = 0;
    x->offsetdisabled = x->autoeditnextbox = x->keepnewobjects = 0;
    x->prototypename = nullptr;
    x->assignedx = x->assignedy = 0;
    x->logpath = 0;
    x->logname[0] = 0;
    x->undomanager = undomanager_new(reinterpret_cast<t_object *>(x));
    if (!x->undomanager) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void jpatchercontroller_free(t_jpatchercontroller *x)
{
    if (!x)
        return;
    if (x->command)
        object_free(x->command);
    if (x->savedtextcommand)
        object_free(x->savedtextcommand);
    if (x->savedboxcommand)
        object_free(x->savedboxcommand);
    if (x->undomanager)
        object_free(x->undomanager);
    x->command = x->savedtextcommand = x->savedboxcommand = nullptr;
    x->undomanager = nullptr;
    x->depth = 0;
    jpatchercontroller_freesavedselections(x);
    // The argument 0 keeps the patcher from being sent a workspace notice while its controller is
    // going away. With jpatchercontroller_setkeeplogs on, the file stays.
    if (x->logpath)
        jpatchercontroller_deletelogfile(x, 0);
}

// ---------------------------------------------------------------- transactions

t_kiv_err jpatchercontroller_begintransaction(t_jpatchercontroller *x, const char *name)
{
    if (!x)
        return -2;
    // Inside an open transaction a begin only counts: the inner name is ignored and the edits join
    // the outer command. Each begin therefore needs its own end or cancel, or the outer command
    // never reaches the undo stack.
    if (x->command) {
        x->depth++;
        return 0;
    }
    // Index 0 of the undo stack is the newest command, the only one that may be reopened.
    t_undomanager *m = x->undomanager;
    auto *top = m ? static_cast<t_undoable_command *>(linklist_getindex(m->undostack, 0)) : nullptr;
    // The names must match exactly and the window's end is excluded: after an end at 1000 ms, a
    // begin at 1199 ms reopens the command, while one at 1200 ms starts a new one.
    if (top && name && top->name && std::strcmp(top->name, name) == 0 &&
        now() < x->lastendtime + k_reopen_window) {
        // Chucking takes the command off the stack without freeing it, so this transaction can own
        // it and add to its list. Deleting the entry instead would leave x->command pointing at
        // freed memory.
        linklist_chuckindex(m->undostack, 0);
        x->command = top;
    } else {
        x->command = undoable_command_new(name);
        if (!x->command)
            return -4;
    }
    // Reached only with a command in place; the failure above leaves depth at 0 and command null,
    // which is again the closed state.
    x->depth = 1;
    notify(x, 1);
    return 0;
}

t_kiv_err jpatchercontroller_endtransaction(t_jpatchercontroller *x)
{
    if (!x || x->depth <= 0 || !x->command)
        return -1;
    // Only the end that matches the outermost begin goes on: with depth 2, the first end lowers it
    // to 1 and returns with the command still open.
    if (--x->depth > 0)
        return 0;
    t_undoable_command *c = x->command;
    // Cleared before the push and the dirty update, so that whatever they call finds no
    // transaction open and cannot add to a finished command.
    x->command = nullptr;
    if (linklist_getsize(c->dolist) > 0) {
        undoable_command_clearmergetables(c);
        undomanager_pushundoablecommand(x->undomanager, c);
        // Renewed by every end that pushes a command, so the window slides. Edits of one name
        // ending at 1000, 1150 and 1300 ms can become a single undo step although they span more
        // than 200 ms.
        x->lastendtime = now();
        if (x->patcher)
            jpatcher_updatedirty(patcher_of(x));
    } else {
        // Nothing was recorded, so no empty step reaches the undo stack, and lastendtime keeps the
        // time of the last real one.
        object_free(c);
    }
    notify(x, 0);
    return 0;
}

t_kiv_err jpatchercontroller_canceltransaction(t_jpatchercontroller *x, long undo)
{
    if (!x || !x->command)
        return -1;
    // An inner cancel only lowers the depth. What it recorded stays in the shared command, and the
    // outermost end or cancel decides its fate.
    if (x->depth-- != 1)
        return 0;
    t_undoable_command *c = x->command;
    x->command = nullptr;
    x->depth = 0;
    // Without the undo flag the edits already made to the patcher stay as they are and only their
    // record is thrown away.
    if (undo && x->undomanager) {
        // Counted up and down rather than set and cleared, so a cancel that runs while the count
        // is already nonzero gives the outer value back.
        x->undomanager->insideundo++;
        undoable_command_undo(c);
        x->undomanager->insideundo--;
    }
    object_free(c);
    return 0;
}

t_kiv_err jpatchercontroller_begintransaction_localized(t_jpatchercontroller *x, t_symbol *key)
{
    return jpatchercontroller_begintransaction(x, translation(key));
}

t_kiv_err jpatchercontroller_begintransaction_command(t_jpatchercontroller *x, t_symbol *command)
{
    const t_controller_ui_services *ui = s_ui.get();
    const char *label = ui && ui->command_label && command ? ui->command_label(command) : nullptr;
    return jpatchercontroller_begintransaction(x, label ? label : "");
}

t_kiv_err jpatchercontroller_begintransaction_submenu_command(t_jpatchercontroller *x, t_symbol *menu,
                                                              t_symbol *command)
{
    const t_controller_ui_services *ui = s_ui.get();
    const char *m = ui && ui->menu_label && menu ? ui->menu_label(menu) : nullptr;
    const char *c = ui && ui->command_label && command ? ui->command_label(command) : nullptr;
    char buf[2048];
    // A menu label "Edit" and a command label "Copy" give "Edit Copy"; without a command label the
    // space is dropped too and "Edit" remains. Text beyond the buffer is cut off.
    std::snprintf(buf, sizeof buf, "%s%s%s", m ? m : "", c ? " " : "", c ? c : "");
    return jpatchercontroller_begintransaction(x, buf);
}

t_kiv_err jpatchercontroller_renametransaction_localized(t_jpatchercontroller *x, t_symbol *key)
{
    if (!x || !x->command)
        return -1;
    undoable_command_setname(x->command, translation(key));
    return 0;
}

t_kiv_err jpatchercontroller_wrapper_begin(t_jpatchercontroller *x, t_symbol *key)
{
    // Skipped during undo or redo. jpatchercontroller_wrapper_end makes the same test, so both
    // calls of a pair must fall on the same side of an undo, or the depth no longer matches.
    if (x && !undomanager_inside_undo_or_redo(x->undomanager))
        jpatchercontroller_begintransaction_localized(x, key);
    return 0;
}

t_kiv_err jpatchercontroller_wrapper_end(t_jpatchercontroller *x, long discard)
{
    if (!x || undomanager_inside_undo_or_redo(x->undomanager))
        return 0;
    // The comma drops the result of the end, so callers get 0 even when no transaction was open.
    if (!discard)
        return jpatchercontroller_endtransaction(x), 0;
    // Discarding neither undoes the edits nor records them: the outermost discard frees the
    // command, and an inner one just lowers the depth.
    if (x->command && --x->depth <= 0) {
        object_free(x->command);
        x->command = nullptr;
        x->depth = 0;
    }
    return 0;
}

long jpatchercontroller_insidetransaction(t_jpatchercontroller *x)
{
    return x && x->command ? 1 : 0;
}

long jpatchercontroller_currenttransactionisempty(t_jpatchercontroller *x)
{
    // Having no transaction open counts as empty. The whole chain of tests is the condition of the
    // final choice between 1 and 0.
    return !x || !x->command || linklist_getsize(x->command->dolist) == 0 ? 1 : 0;
}

t_undoable_command *jpatchercontroller_getcurrentcommand(t_jpatchercontroller *x)
{
    return x ? x->command : nullptr;
}

t_undomanager *jpatchercontroller_getundomanager(t_jpatchercontroller *x)
{
    return x ? x->undomanager : nullptr;
}

// ---------------------------------------------------------------- undo and redo

long jpatchercontroller_canundo(t_jpatchercontroller *x)
{
    return x ? undomanager_canundo(x->undomanager) : 0;
}
long jpatchercontroller_canredo(t_jpatchercontroller *x)
{
    return x ? undomanager_canredo(x->undomanager) : 0;
}
const char *jpatchercontroller_topundoname(t_jpatchercontroller *x)
{
    return x ? undomanager_topundoname(x->undomanager) : "";
}
const char *jpatchercontroller_topredoname(t_jpatchercontroller *x)
{
    return x ? undomanager_topredoname(x->undomanager) : "";
}
t_atom_long jpatchercontroller_topserialnumber(t_jpatchercontroller *x)
{
    return x ? undomanager_topserialnumber(x->undomanager) : 0;
}
t_symbol *jpatchercontroller_topundocategory(t_jpatchercontroller *x)
{
    return x ? undomanager_topundocategory(x->undomanager) : gensym("");
}
t_symbol *jpatchercontroller_topredocategory(t_jpatchercontroller *x)
{
    return x ? undomanager_topredocategory(x->undomanager) : gensym("");
}

t_kiv_err jpatchercontroller_undo_or_redo(t_jpatchercontroller *x, long undo)
{
    if (!x)
        return -2;
    notify(x, 1);
    // The selection is emptied before the command runs, since undoing or redoing may remove the
    // very boxes and cords that are selected.
    if (x->view) {
        object_attr_setvalueof(x->view, sym("selectedboxes"), 0, nullptr);
        object_attr_setvalueof(x->view, sym("selectedlines"), 0, nullptr);
    }
    const t_kiv_err err = undo ? undomanager_undo(x->undomanager) : undomanager_redo(x->undomanager);
    notify(x, 0);
    if (x->patcher)
        jpatcher_updatedirty(patcher_of(x));
    return err;
}

t_kiv_err jpatchercontroller_undo(t_jpatchercontroller *x)
{
    return jpatchercontroller_undo_or_redo(x, 1);
}

t_kiv_err jpatchercontroller_redo(t_jpatchercontroller *x)
{
    return jpatchercontroller_undo_or_redo(x, 0);
}

void jpatchercontroller_undo_or_redo_to_position(t_jpatchercontroller *, t_atom_long) {}

void jpatchercontroller_restoreundofromdictionary(t_jpatchercontroller *x, t_dictionary *d)
{
    if (x && x->undomanager)
        undomanager_fromdictionary(x->undomanager, d);
}

void jpatchercontroller_restorependingchanges(t_jpatchercontroller *x)
{
    if (x)
        undomanager_loadfromlogfile(x->undomanager);
}

// ---------------------------------------------------------------- gesture state

void jpatchercontroller_setpatcherview(t_jpatchercontroller *x, t_object *view)
{
    // The view is borrowed: jpatchercontroller_free does not release it. Undo and
    // jpatchercontroller_saveselections use it later, so it must stay valid until another view or
    // null is set.
    if (x)
        x->view = view;
}

void jpatchercontroller_setautoeditnextbox(t_jpatchercontroller *x)
{
    if (x)
        x->autoeditnextbox = 1;
}

void jpatchercontroller_setkeepnewobjects(t_jpatchercontroller *x, long keep)
{
    if (x)
        x->keepnewobjects = keep;
}

long jpatchercontroller_disableoffset(t_jpatchercontroller *x, long disabled)
{
    if (!x)
        return 0;
    // The old value is returned so that a caller can switch the offset off for a while and then
    // pass that value back, which also works when such uses are nested.
    const long old = static_cast<long>(x->offsetdisabled);
    x->offsetdisabled = disabled;
    return old;
}

void jpatchercontroller_freesavedselections(t_jpatchercontroller *x)
{
    if (!x)
        return;
    free_atoms(x->savedboxcount, x->savedboxes);
    free_atoms(x->savedlinecount, x->savedlines);
}

void jpatchercontroller_saveselections(t_jpatchercontroller *x)
{
    if (!x)
        return;
    // The earlier selections go first, even when there is no view, so a stale selection is never
    // left behind.
    jpatchercontroller_freesavedselections(x);
    if (!x->view)
        return;
    long n = 0;
    t_atom *av = nullptr;
    if (object_attr_getvalueof(x->view, sym("selectedboxes"), &n, &av) == 0 && av) {
        x->savedboxcount = n;
        x->savedboxes = av;
    }
    // Both must be zero again: given a null array the attribute call allocates one, but given the
    // boxes' array it would write into that. Each array belongs to the controller once stored and
    // is released by jpatchercontroller_freesavedselections.
    n = 0;
    av = nullptr;
    if (object_attr_getvalueof(x->view, sym("selectedlines"), &n, &av) == 0 && av) {
        x->savedlinecount = n;
        x->savedlines = av;
    }
}

void jpatchercontroller_notifyloadfinished(t_jpatchercontroller *x)
{
    if (x && x->patcher)
        jpatcher_traverse(patcher_of(x), loadfinished_visit, nullptr, nullptr);
}

// ---------------------------------------------------------------- edit-log place

int16_t jpatchercontroller_geteditorlogspath(void)
{
    if (s_logspath_override)
        return s_logspath_override;
    if (!s_logspath_default) {
        const int16_t support = path_getsupportpath();
        int16_t logs = 0;
        // Only success is remembered. After a failure the default stays zero, so the next call
        // tries again and this one reports no folder.
        if (support && path_createfolder(support, "EditorLogs", &logs) == 0)
            s_logspath_default = logs;
    }
    return s_logspath_default;
}

void jpatchercontroller_seteditorlogspath(int16_t path)
{
    s_logspath_override = path;
}

void jpatchercontroller_createlogfile(t_jpatchercontroller *x)
{
    // A nonzero logpath marks a controller that already has its log, so repeated calls keep the
    // first file.
    if (!x || x->logpath)
        return;
    const int16_t folder = jpatchercontroller_geteditorlogspath();
    if (!folder)
        return;
    t_datetime d{};
    systime_datetime(&d);
    char name[JPATCHERCONTROLLER_LOGNAME_MAX];
    format_logname(name, d, 0);
    // The name is only exact to the second, so a second log in that second finds the plain name
    // taken and tries [1], then [2], until a name is free.
    for (long i = 1; path_exists(folder, name) && i < 100000; i++)
        format_logname(name, d, i);
    std::memcpy(x->logname, name, sizeof name);
    x->logpath = folder;
    t_filehandle fh = nullptr;
    if (path_createsysfile(name, folder, KIV_FOURCC('J', 'S', 'O', 'N'), &fh) == 0 && fh) {
        workspace_changed(x);
        sysfile_close(fh);
    }
}

void jpatchercontroller_getlogfilepath(t_jpatchercontroller *x, int16_t *path, char *name)
{
    if (path)
        *path = x ? x->logpath : 0;
    if (name) {
        // The whole array is copied, not just the text, so the caller's buffer must hold
        // JPATCHERCONTROLLER_LOGNAME_MAX bytes.
        if (x)
            std::memcpy(name, x->logname, JPATCHERCONTROLLER_LOGNAME_MAX);
        else
            name[0] = 0;
    }
}

void jpatchercontroller_setlogfilename(t_jpatchercontroller *x, const char *name)
{
    if (!x || !name)
        return;
    char buf[JPATCHERCONTROLLER_LOGNAME_MAX];
    // Copied into a full-sized buffer first, because the memcpy below moves all of its bytes and
    // would read past the end of a shorter name.
    std::snprintf(buf, sizeof buf, "%s", name);
    const int16_t folder = jpatchercontroller_geteditorlogspath();
    // Only a file that exists in the logs folder is adopted; otherwise the controller keeps the
    // log it had. An adopted file is from then on the one jpatchercontroller_deletelogfile
    // removes.
    if (!folder || !buf[0] || !path_exists(folder, buf))
        return;
    std::memcpy(x->logname, buf, sizeof buf);
    x->logpath = folder;
}

void jpatchercontroller_setkeeplogs(long keep)
{
    s_keeplogs = keep != 0;
}

void jpatchercontroller_deletelogfile(t_jpatchercontroller *x, long notify_workspace)
{
    // When logs are being kept, the path and name stay set as well, so
    // jpatchercontroller_getlogfilepath still finds the file.
    if (!x || !x->logpath || s_keeplogs)
        return;
    path_deletefile(x->logname, x->logpath);
    x->logpath = 0;
    x->logname[0] = 0;
    // Sent after the fields are cleared, so whoever asks for the log's path in answer to the
    // notice learns that there is none.
    if (notify_workspace)
        workspace_changed(x);
}
