// Each patcher's undo manager: the undo and redo stacks of commands, their
// serial numbers, undo and redo, and the edit log, a JSON file holding the
// commands between the patcher's file on disk and the editor's state, so
// that a crashed session's edits can be replayed onto the saved file.

#include "model/undo/jpatchercontroller_seams.h"
#include "model/undo/undo_internal.h"

#include "kiv.h"
#include "kiv_dictfiles.h"
#include "kiv_preferences.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{

// Keeps the undo and redo stacks of one patcher and mirrors the unsaved part of them in a log
// file. A pushed command gets the next serial number, and undo and redo move commands between the
// tops of the stacks without renumbering them. Comparing serial numbers with the one the patcher
// was saved at tells which commands lie between the file and the editor. Each change queues a log
// write, which stores just those commands, or deletes the log when there are none. On opening,
// undomanager_loadfromlogfile reads them back and undoes or redoes them onto the saved state.
t_kivclass *s_class = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

template <typename F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void *>(f));
}

t_undoable_command *top(t_linklist *stack)
{
    // Index 0 is the top of both stacks. Callers test for null, which is what an empty stack
    // gives.
    return static_cast<t_undoable_command *>(linklist_getindex(stack, 0));
}

// The crash-recovery log's switch, as the preference last set it; until it
// has, the preference's stored value.
std::atomic<int> s_recovery{-1};

bool recovery_off()
{
    const int on = s_recovery.load(std::memory_order_relaxed);
    // Negative means the switch hasn't been set in this session, so the stored preference decides.
    if (on >= 0)
        return on == 0;
    t_symbol *s = preferences_getsym("crashrecovery");
    // Only this one value turns the log off; an unset or unknown preference leaves it on.
    return s == sym("Never");
}

} // namespace

void undomanager_setcrashrecovery(long on)
{
    s_recovery.store(on ? 1 : 0, std::memory_order_relaxed);
}

namespace
{

t_jpatchercontroller *controller_of(t_undomanager *x)
{
    return reinterpret_cast<t_jpatchercontroller *>(x->owner);
}

t_atom_long patcher_saved(t_undomanager *x)
{
    // The controller's answer describes the file itself. The manager's own savedserial can come
    // from a log and serves only when there is no owner.
    return x->owner ? jpatchercontroller_patchersavedserial(controller_of(x)) : x->savedserial;
}

// The commands of one stack as an array of dictionaries under key, top
// first; with `all` clear only those with low < n <= high. 1 when any.
long stack_todictionary(t_linklist *stack, t_dictionary *d, t_symbol *key, bool all, t_atom_long low,
                        t_atom_long high)
{
    const t_atom_long n = linklist_getsize(stack);
    if (n == 0)
        return 0;
    t_atom *atoms = static_cast<t_atom *>(sysmem_newptrclear(static_cast<long>(n * sizeof(t_atom))));
    if (!atoms)
        return 0;
    long count = 0;
    for (t_atom_long i = 0; i < n; i++) {
        auto *c = static_cast<t_undoable_command *>(linklist_getindex(stack, i));
        // The lower end is left out because the command with that number is already part of both
        // states; the upper end is still to be done or undone.
        if (!c || (!all && !(low < c->serialnumber && c->serialnumber <= high)))
            continue;
        t_dictionary *cd = dictionary_new();
        if (!cd)
            continue;
        undoable_command_appendtodictionary(c, cd);
        atom_setobj(atoms + count++, cd);
    }
    // Only the filled part of the array is stored, as skipped commands leave it shorter than the
    // stack.
    if (count)
        dictionary_appendatoms(d, key, count, atoms);
    sysmem_freeptr(atoms);
    return count ? 1 : 0;
}

void stack_fromdictionary(t_undomanager *x, t_dictionary *u, t_symbol *key, t_linklist *stack,
                          t_atom_long *maxserial)
{
    long ac = 0;
    t_atom *av = nullptr;
    if (dictionary_getatoms(u, key, &ac, &av) != 0)
        return;
    for (long i = 0; i < ac; i++) {
        if (av[i].type != A_OBJ || !av[i].value.w_obj ||
            object_classname(av[i].value.w_obj) != sym("dictionary"))
            continue;
        t_undoable_command *c = undoable_command_new_fromdictionary(
            reinterpret_cast<t_dictionary *>(av[i].value.w_obj), x->owner);
        if (!c)
            continue;
        *maxserial = std::max(*maxserial, c->serialnumber);
        // The array was written top first, so appending keeps that order; inserting at index 0
        // would turn the stack upside down.
        linklist_append(stack, c);
    }
}

// The whole file as zero-terminated text, or null.
char *read_text(int16_t path, const char *name)
{
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, 1) != 0 || !fh)
        return nullptr;
    t_atom_long size = 0;
    char *text = nullptr;
    if (sysfile_geteof(fh, &size) == 0 && size >= 0) {
        // One byte more than the file, for the terminating zero, so an empty file gives an empty
        // string and not null.
        text = static_cast<char *>(sysmem_newptr(static_cast<long>(size + 1)));
        if (text) {
            t_atom_long count = size;
            // A short read counts as a failure, since half a log must not be parsed as a whole
            // one.
            if (sysfile_read(fh, &count, text) != 0 || count != size) {
                sysmem_freeptr(text);
                text = nullptr;
            } else {
                text[size] = 0;
            }
        }
    }
    sysfile_close(fh);
    return text;
}

} // namespace

void undomanager_initclass(void)
{
    if (!s_class) {
        t_kivclass *c =
            class_new("undomanager", nullptr, meth(undomanager_free), sizeof(t_undomanager), nullptr, 0);
        class_register(sym("nobox"), c);
        s_class = c;
    }
    invocation_initclass();
    undoable_command_initclass();
}

t_undomanager *undomanager_new(t_object *controller)
{
    if (!s_class)
        undomanager_initclass();
    auto *x = static_cast<t_undomanager *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->owner = controller;
    x->undostack = linklist_new();
    x->redostack = linklist_new();
    x->lastserial = 0;
    x->savedserial = 0;
    x->current = nullptr;
    // The log is written from this queue element and not inside the edit, so pushing, undoing and
    // redoing only have to set it.
    x->logqelem = qelem_new(x, meth(undomanager_doupdatelogfile));
    x->insideundo = x->insideredo = x->insideloadlog = 0;
    // object_free runs undomanager_free, which tests each member, so a half-built manager can be
    // given back this way.
    if (!x->undostack || !x->redostack || !x->logqelem) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void undomanager_free(t_undomanager *x)
{
    if (!x)
        return;
    // Goes first, so that no queued log write can run on stacks that are already freed.
    if (x->logqelem)
        qelem_free(x->logqelem);
    if (x->undostack)
        object_free(x->undostack);
    if (x->redostack)
        object_free(x->redostack);
    x->logqelem = nullptr;
    x->undostack = x->redostack = nullptr;
}

void undomanager_pushundoablecommand(t_undomanager *x, t_undoable_command *c)
{
    if (!x || !c)
        return;
    // Numbers start at 1 and only rise, so 0 can stand for a patcher with no commands yet.
    c->serialnumber = ++x->lastserial;
    linklist_insertindex(x->undostack, c, 0);
    // The undone commands were recorded against a state that the new command has just left behind,
    // so they can't be redone any more.
    linklist_clear(x->redostack);
    undomanager_updatelogfile(x);
}

t_kiv_err undomanager_undo(t_undomanager *x)
{
    if (!x || linklist_getsize(x->undostack) == 0)
        return -1;
    auto *c = top(x->undostack);
    // The command is taken off before it runs and put on the other stack afterwards. While it runs
    // it is on neither stack and is reached through current. Its serial number stays: with 6, 7
    // and 8 done, undoing 8 leaves 7 on top.
    linklist_chuckindex(x->undostack, 0);
    // Set round the call so that code reached from the command can ask whether it runs inside an
    // undo.
    x->insideundo++;
    x->current = c;
    undoable_command_undo(c);
    x->current = nullptr;
    x->insideundo--;
    linklist_insertindex(x->redostack, c, 0);
    undomanager_updatelogfile(x);
    return 0;
}

t_kiv_err undomanager_redo(t_undomanager *x)
{
    if (!x || linklist_getsize(x->redostack) == 0)
        return -1;
    auto *c = top(x->redostack);
    linklist_chuckindex(x->redostack, 0);
    x->insideredo++;
    x->current = c;
    undoable_command_do(c);
    x->current = nullptr;
    x->insideredo--;
    // Inserted directly and not through undomanager_pushundoablecommand, which would give it a new
    // number and clear the rest of the redo stack.
    linklist_insertindex(x->undostack, c, 0);
    undomanager_updatelogfile(x);
    return 0;
}

long undomanager_canundo(t_undomanager *x)
{
    return x && linklist_getsize(x->undostack) > 0 ? 1 : 0;
}

long undomanager_canredo(t_undomanager *x)
{
    return x && linklist_getsize(x->redostack) > 0 ? 1 : 0;
}

long undomanager_insideundo(t_undomanager *x)
{
    return x ? x->insideundo : 0;
}

long undomanager_inside_undo_or_redo(t_undomanager *x)
{
    return x && (x->insideundo || x->insideredo) ? 1 : 0;
}

long undomanager_inside_loadfromlogfile(t_undomanager *x)
{
    return x ? x->insideloadlog : 0;
}

t_undoable_command *undomanager_currentcommand(t_undomanager *x)
{
    return x ? x->current : nullptr;
}

const char *undomanager_topundoname(t_undomanager *x)
{
    t_undoable_command *c = x ? top(x->undostack) : nullptr;
    return c && c->name ? c->name : "";
}

const char *undomanager_topredoname(t_undomanager *x)
{
    t_undoable_command *c = x ? top(x->redostack) : nullptr;
    return c && c->name ? c->name : "";
}

t_symbol *undomanager_topundocategory(t_undomanager *x)
{
    t_undoable_command *c = x ? top(x->undostack) : nullptr;
    return c && c->category ? c->category : gensym("");
}

t_symbol *undomanager_topredocategory(t_undomanager *x)
{
    t_undoable_command *c = x ? top(x->redostack) : nullptr;
    return c && c->category ? c->category : gensym("");
}

t_atom_long undomanager_topserialnumber(t_undomanager *x)
{
    if (!x)
        return 0;
    t_undoable_command *c = top(x->undostack);
    // With nothing to undo, the state is the one the stacks started from, which is the saved
    // serial number.
    return c ? c->serialnumber : x->savedserial;
}

t_atom_long undomanager_getsavedserialnumber(t_undomanager *x)
{
    return x ? x->savedserial : 0;
}

void undomanager_updatelogfile(t_undomanager *x)
{
    if (x && x->logqelem)
        qelem_set(x->logqelem);
}

t_kiv_err undomanager_appendtodictionary(t_undomanager *x, t_dictionary *d, long all)
{
    if (!x || !d)
        return -1;
    const t_atom_long s = patcher_saved(x), t = undomanager_topserialnumber(x);
    // The range works in both directions. Saved at 5 with 8 on top, it takes commands 6, 7 and 8
    // from the undo stack. Saved at 5 and undone to 3, it takes 4 and 5 from the redo stack.
    const t_atom_long low = std::min(s, t), high = std::max(s, t);
    t_dictionary *u = dictionary_new();
    if (!u)
        return -4;
    dictionary_appendlong(u, sym("savedserialnumber"), x->savedserial);
    long any = stack_todictionary(x->undostack, u, sym("undostack"), all != 0, low, high);
    // The bitwise form makes sure the redo stack is written even when the undo stack already gave
    // something.
    any |= stack_todictionary(x->redostack, u, sym("redostack"), all != 0, low, high);
    // Tells the log writer that the editor and the file agree. With all set, the entry is written
    // even when both stacks are empty.
    if (!all && !any) {
        object_free(u);
        return -1;
    }
    dictionary_appenddictionary(d, sym("undo"), reinterpret_cast<t_object *>(u));
    return 0;
}

t_kiv_err undomanager_fromdictionary(t_undomanager *x, t_dictionary *d)
{
    if (!x || !d)
        return -1;
    t_object *o = nullptr;
    t_dictionary *u = nullptr;
    if (dictionary_getdictionary(d, sym("undo"), &o) == 0 && o)
        u = reinterpret_cast<t_dictionary *>(o);
    else if (dictionary_hasentry(d, sym("savedserialnumber")) || dictionary_hasentry(d, sym("undostack")) ||
             dictionary_hasentry(d, sym("redostack")))
        u = d; // the "undo" entry itself, as a patcher document hands it over
    if (!u)
        return -1;
    t_atom_long saved = 0;
    dictionary_getlong(u, sym("savedserialnumber"), &saved);
    // The stacks are replaced, not merged, and only after an undo entry was found, so a dictionary
    // without one leaves the manager as it was.
    linklist_clear(x->undostack);
    linklist_clear(x->redostack);
    x->savedserial = saved;
    // Starts at the saved number, so that numbering goes on from there when no command is
    // restored. Saved at 5 with 6 to 8 restored, it ends at 8 and the next push gets 9.
    t_atom_long maxserial = saved;
    stack_fromdictionary(x, u, sym("undostack"), x->undostack, &maxserial);
    stack_fromdictionary(x, u, sym("redostack"), x->redostack, &maxserial);
    // A later push must not reuse a serial number that a restored command
    // already carries.
    x->lastserial = maxserial;
    return 0;
}

void undomanager_doupdatelogfile(t_undomanager *x)
{
    if (!x || recovery_off() || !x->owner)
        return;
    t_jpatchercontroller *c = controller_of(x);
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    // Failure here mostly means that nothing lies between the file and the editor. A log left over
    // from before would then replay edits that no longer apply, so it is deleted.
    if (undomanager_appendtodictionary(x, d, 0) != 0) {
        object_free(d);
        jpatchercontroller_deletelogfile(c, 1);
        return;
    }
    int16_t path = 0;
    char name[JPATCHERCONTROLLER_LOGNAME_MAX] = {0};
    jpatchercontroller_getlogfilepath(c, &path, name);
    // A zero path means there is no log yet. It is created and asked for again, because the name
    // is chosen by the controller.
    if (!path) {
        jpatchercontroller_createlogfile(c);
        jpatchercontroller_getlogfilepath(c, &path, name);
    }
    if (!path || !name[0]) {
        object_free(d);
        return;
    }
    t_jsonwriter *w = jsonwriter_new();
    t_handle text = nullptr;
    t_kiv_err err = w ? jsonwriter_writedictionary(w, d) : t_kiv_err(-4);
    if (!err)
        err = jsonwriter_getoutput(w, &text);
    if (!err && text) {
        // The file layer writes to a temporary file and renames it over the
        // log when the handle closes: a crash or a full disk mid-write
        // leaves the previous log whole.
        t_filehandle fh = nullptr;
        err = path_createsysfile(name, path, KIV_FOURCC('J', 'S', 'O', 'N'), &fh);
        if (!err && fh) {
            err = sysfile_writetextfile(fh, text, TEXTFILE_BREAKS_NATIVE);
            // Must be set before the close, which is when the temporary file takes the log's
            // place; the mark tells the close that the text is incomplete.
            if (err)
                fh->writefailed = 1;
            const t_kiv_err closed = sysfile_close(fh);
            // The first error is kept for the message, and a failed close counts only if the
            // writing went well.
            if (!err)
                err = closed;
        }
    } else if (!err) {
        err = -1;
    }
    if (err)
        object_error(nullptr,
                     "edit log: cannot write %s (error %d); unsaved edits of this patcher may not be "
                     "recoverable after a crash",
                     name, int(err));
    if (w)
        object_free(w);
    object_free(d);
}

void undomanager_loadfromlogfile(t_undomanager *x)
{
    if (!x || recovery_off())
        return;
    // Lets code reached by the replay tell it from an undo or redo by the user.
    x->insideloadlog = 1;
    t_jpatchercontroller *c = controller_of(x);
    int16_t path = 0;
    char name[JPATCHERCONTROLLER_LOGNAME_MAX] = {0};
    if (c)
        jpatchercontroller_getlogfilepath(c, &path, name);
    const t_atom_long s = patcher_saved(x);
    // Replays only into a manager with no history, as loading replaces both stacks.
    if (path && name[0] && !undomanager_canundo(x) && !undomanager_canredo(x)) {
        char *text = read_text(path, name);
        t_dictionary *d = text ? dictionary_fromjson(text) : nullptr;
        if (text)
            sysmem_freeptr(text);
        if (!d)
            object_error(nullptr, "edit log: %s cannot be read; the patcher opens as it was saved", name);
        if (d && undomanager_fromdictionary(x, d) == 0) {
            // Commands the file holds that the editor had undone.
            long moved = 0;
            // Undoing needs the commands on the undo stack, so they are moved there first. Saved
            // at 5 and undone to 3, the redo stack runs 4, 5 from the top; moving gives 5, 4, and
            // undoing both brings the patcher back to 3.
            while (auto *t = top(x->redostack)) {
                // Keeps new numbers above the restored ones. If both numbers are 8, lastserial
                // becomes 9 and the next push takes 10.
                if (t->serialnumber >= x->lastserial)
                    x->lastserial = t->serialnumber + 1;
                if (t->serialnumber > s)
                    break;
                linklist_chuckindex(x->redostack, 0);
                linklist_insertindex(x->undostack, t, 0);
                moved++;
            }
            for (long i = 0; i < moved; i++)
                undomanager_undo(x);
            // Commands the editor had done after the file was saved.
            moved = 0;
            // The same in the other direction. Saved at 5 with 8, 7, 6 on the undo stack, moving
            // turns them into 6, 7, 8 on the redo stack, so they are redone oldest first.
            while (auto *t = top(x->undostack)) {
                if (t->serialnumber >= x->lastserial)
                    x->lastserial = t->serialnumber + 1;
                // This command and those under it are already in the file and must not run twice.
                if (t->serialnumber <= s)
                    break;
                linklist_chuckindex(x->undostack, 0);
                linklist_insertindex(x->redostack, t, 0);
                moved++;
            }
            for (long i = 0; i < moved; i++)
                undomanager_redo(x);
        }
        if (d)
            object_free(d);
    }
    if (x->savedserial == 0 && s > 0)
        x->savedserial = s;
    x->insideloadlog = 0;
}
