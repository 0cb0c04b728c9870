// A patcher's workspace entry and its restore after a crash. The edits
// themselves live in the editing controller's edit log; the entry only says
// which log belongs to which patcher and where its windows were, so that
// writing it on an edit costs next to nothing.
#include "model/document/jpatcher_workspace.h"

#include "kernel/seams/projects_services.h"
#include "kernel/seams/seam_table.h"

#include "kiv_undo.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_internal.h"
#include "model/patcher/jpatcher_messages.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_traverse.h"
#include "model/patcher/jpatcher_window.h"

#include <cstdio>
#include <cstring>

namespace
{

// Holds the service table that jpatcher_workspace_services_set installs. Until then get may give
// null, which services() covers.
t_seam_table<t_jpatcher_workspace_services> s_table;

// Never gives null: with no table set it answers an all-null one, so callers test just the
// function pointer they need before calling it. The table is looked up anew on each call, so one
// set later counts from the next use.
const t_jpatcher_workspace_services &services()
{
    static const t_jpatcher_workspace_services none{};
    const t_jpatcher_workspace_services *t = s_table.get();
    return t ? *t : none;
}
// The entry of the restore that runs, for the subpatchers its boxes make.
t_dictionary *s_restoring = nullptr;

// Symbols from gensym are unique per string, which is why class names and titles here are compared
// by pointer rather than by text.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

bool empty(t_symbol *s)
{
    return !s || !*s->name;
}

// Folds a missing key, a value that is not a symbol and an empty string into null, so callers need
// one test and never see an empty name.
t_symbol *entry_sym(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    if (!d || dictionary_getsym(d, sym(key), &s) != 0)
        return nullptr;
    return empty(s) ? nullptr : s;
}

// Nonzero while the application is shutting down. A missing kiv object, or one without the
// attribute, counts as not quitting. The writers below leave out log names, serials and the dirty
// flag when this is set.
long quitting()
{
    t_object *kiv = sym("kiv")->thing;
    return kiv && !object_isnogood(kiv) && object_attr_get(kiv, sym("quitting"))
               ? long(object_attr_getlong(kiv, sym("quitting")))
               : 0;
}

t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

// The box path that keys a subpatcher's keys; empty for a top-level one.
t_symbol *boxpath_of(t_object *patcher)
{
    // The box is asked first; the patcher's own path is the fallback for a subpatcher whose box
    // has no path to give. The result may be empty but is never null.
    if (t_object *box = jp(patcher)->box) {
        t_symbol *s = jbox_get_boxpath(box);
        if (!empty(s))
            return s;
    }
    if (!jpatcher_get_parentpatcher(patcher))
        return sym("");
    t_symbol *s = jpatcher_get_boxpath(patcher);
    return s ? s : sym("");
}

// Finds the keys of one subpatcher. They lie flat under "subpatchers", one dictionary per box
// path, however deep the patcher is nested, so a lookup or a cleanup needs no recursion. With
// create false the entry is left untouched and a missing level gives null; with create true, null
// means a dictionary could not be made.
t_dictionary *subentry(t_dictionary *entry, t_symbol *path, bool create)
{
    t_object *subs = nullptr;
    if (dictionary_getdictionary(entry, sym("subpatchers"), &subs) != 0 || !subs) {
        if (!create)
            return nullptr;
        subs = reinterpret_cast<t_object *>(dictionary_new());
        if (!subs)
            return nullptr;
        dictionary_appenddictionary(entry, sym("subpatchers"), subs);
    }
    auto *sd = reinterpret_cast<t_dictionary *>(subs);
    t_object *d = nullptr;
    if (dictionary_getdictionary(sd, path, &d) == 0 && d)
        return reinterpret_cast<t_dictionary *>(d);
    if (!create)
        return nullptr;
    t_dictionary *made = dictionary_new();
    if (made)
        dictionary_appenddictionary(sd, path, reinterpret_cast<t_object *>(made));
    return made;
}

// For messages that write their answer through a pointer. A view without the method is not called
// and counts as answering null.
t_object *view_answer(t_object *view, const char *message)
{
    t_object *out = nullptr;
    if (zgetfn(view, sym(message)))
        object_method(view, sym(message), &out);
    return out;
}

// Saves the patcher's own windows, in list order, which matters on restore: the first saved view
// takes over the patcher's existing first view.
void append_views(t_object *patcher, t_dictionary *target)
{
    t_linklist *views = jp(patcher)->views;
    if (!views)
        return;
    t_atom found[64];
    long n = 0;
    // i walks the views while n counts those kept, so the limit of 64 that guards the array
    // applies to kept ones: with 70 views of which 10 are skipped, all 60 others are saved.
    for (long i = 0; i < linklist_getsize(views) && n < 64; i++) {
        auto *view = static_cast<t_object *>(linklist_getindex(views, i));
        // A view that is not its own root belongs to another view's window and would be saved
        // twice over.
        if (!view || view_answer(view, "rootpatcherview") != view)
            continue;
        // A view shown inside a box has no window of its own: it fails here.
        t_object *holder = view_answer(view, "getholder");
        if (!holder || object_classname(holder) != sym("jwind"))
            continue;
        t_dictionary *v = dictionary_new();
        if (!v)
            continue;
        dictionary_appendlong(v, sym("visible"), object_attr_getlong(view, sym("visible")));
        t_rect r{};
        // Without getsaverect the rect stays all zero but is still written, so the entry keeps its
        // four numbers, the count the restore insists on.
        if (zgetfn(view, sym("getsaverect")))
            object_method(view, sym("getsaverect"), &r);
        t_atom rect[4];
        atom_setfloat(rect + 0, r.x);
        atom_setfloat(rect + 1, r.y);
        atom_setfloat(rect + 2, r.width);
        atom_setfloat(rect + 3, r.height);
        dictionary_appendatoms(v, sym("rect"), 4, rect);
        dictionary_appendlong(v, sym("presentation"), object_attr_getlong(view, sym("presentation")));
        dictionary_appendlong(v, sym("locked"), object_attr_getlong(view, sym("locked")));
        t_symbol *title = object_attr_getsym(view, sym("title"));
        dictionary_appendsym(v, sym("title"), title ? title : sym(""));
        atom_setobj(found + n++, v);
    }
    dictionary_appendatoms(target, sym("views"), n, found);
}

// The patcher is both the receiver and the argument: m_initsubpatcher ignores the receiver and
// works on the argument.
long initsub_fun(t_object *patcher, void *)
{
    object_method(patcher, sym("restorefromkivworkspace_initsubpatcher"), patcher);
    return 0;
}

// Whether each patcher from this one up to the top knows its box, so that
// a subpatcher's box path is its whole path. A box made inside a subpatcher
// whose own box is still being built is not there yet: the enclosing box,
// once made, restores that subtree.
bool whole_path(t_object *patcher)
{
    // The bound ends the walk should the parents ever form a loop, and answers false then, as it
    // does for a null patcher. The parent test comes before the path test because a top-level
    // patcher has no box path and must not fail for it.
    for (int guard = 0; patcher && guard < 10000; guard++) {
        t_object *parent = jpatcher_get_parentpatcher(patcher);
        if (!parent)
            return true;
        if (empty(jpatcher_get_boxpath(patcher)))
            return false;
        patcher = parent;
    }
    return false;
}

long write_fun(t_object *patcher, void *data)
{
    jpatcher_getkivworkspacedata_fun(patcher, static_cast<t_dictionary *>(data));
    return 0;
}

// Removes the log that one dictionary names. Without a name nothing is deleted, and the result is
// ignored, so a log already gone does not stop a cleanup.
void delete_log(t_dictionary *d, int16_t folder)
{
    if (t_symbol *name = entry_sym(d, "logfilename"))
        path_deletefile(name->name, folder);
}

long hasedits_one(t_dictionary *d)
{
    return entry_sym(d, "logfilename") ? 1 : 0;
}

// ---------------------------------------------------------------- messages

// The handlers answer nothing: a caller that reads an answer reads null.
void *m_getkivworkspacedata(t_jpatcher *x, t_dictionary *entry)
{
    jpatcher_getkivworkspacedata(&x->ob, entry);
    return nullptr;
}

// A nonzero restore opens the patcher again; zero gives up the entry and deletes its logs. The
// restored patcher is not handed back to the sender.
void *m_restorefromkivworkspace(t_jpatcher *, t_dictionary *entry, long restore)
{
    if (!entry)
        return nullptr;
    if (restore)
        jpatcher_dorestorefromkivworkspace(entry);
    else
        jpatcher_cleanupoldworkspace(entry);
    return nullptr;
}

void *m_initsubpatcher(t_jpatcher *, t_object *patcher)
{
    // Outside a restore there is no entry to read, so boxes made in ordinary editing or loading
    // pass through here without effect.
    if (!s_restoring || !patcher)
        return nullptr;
    // Looks up without creating, so a subpatcher that had no saved keys adds none. An empty path
    // finds nothing, since the writer puts such keys in the entry itself and not under
    // "subpatchers".
    if (t_dictionary *d = subentry(s_restoring, boxpath_of(patcher), false))
        jpatcher_restorefromkivworkspace_initpatcher_withdictionary(patcher, d);
    return nullptr;
}

void *m_notifykivworkspacechange(t_jpatcher *x)
{
    // The entry belongs to the top patcher, so an edit deep in a subpatcher is reported for the
    // top one, and only if a client is registered for it.
    t_object *top = jpatcher_get_toppatcher(&x->ob);
    if (top && services().hasclient && services().hasclient(top) && services().notifychange)
        services().notifychange(top);
    return nullptr;
}

} // namespace

void jpatcher_workspace_services_set(const t_jpatcher_workspace_services *s)
{
    s_table.set(s);
}

// Writes the keys of one patcher; the traversal in jpatcher_getkivworkspacedata calls it through
// write_fun. A patcher without a proper controller adds nothing, not even its windows.
long jpatcher_getkivworkspacedata_fun(t_object *patcher, t_dictionary *entry)
{
    if (!patcher || !entry)
        return 0;
    const long q = quitting();
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jp(patcher)->controller);
    if (!c || object_classname(c) != sym("jpatchercontroller"))
        return 0;
    char logname[512] = {0};
    int16_t logpath = 0;
    jpatchercontroller_getlogfilepath(c, &logpath, logname);
    t_symbol *path = boxpath_of(patcher);
    // An empty path means the top-level patcher, whose keys sit directly in the entry; others get
    // a dictionary of their own, made on demand.
    t_dictionary *t = empty(path) ? entry : subentry(entry, path, true);
    if (!t)
        return 0;
    // On a quit neither log nor serial is written, so the entry brings back windows and files but
    // no edits, and jpatcher_workspace_hasedits answers 0 for it.
    if (!q) {
        if (logname[0] && logpath)
            dictionary_appendsym(t, sym("logfilename"), sym(logname));
        // cleanserial is a number kept in a pointer field, hence the double cast; the restore
        // casts it back the same way.
        dictionary_appendlong(t, sym("savedserialnumber"),
                              static_cast<t_atom_long>(reinterpret_cast<intptr_t>(jp(patcher)->cleanserial)));
    }
    // This flag is written only when set, and the restore tests for the key and not its value, so
    // writing a 0 here would still allow modification.
    if (jp(patcher)->editedabstraction)
        dictionary_appendlong(t, sym("allowmod"), 1);
    if (t_symbol *title = jpatcher_get_title(patcher); !empty(title))
        dictionary_appendsym(t, sym("title"), title);
    if (jpatcher_is_in_tarn(patcher))
        dictionary_appendlong(t, sym("tarnowner"), 1);
    if (jp(patcher)->views && linklist_getsize(jp(patcher)->views) > 0)
        append_views(patcher, t);
    return 0;
}

// Fills the entry for a top patcher. The early returns leave it without patcher keys: when there
// is no view, when assoc is set, or when the owner of the first view declines. An owner without
// the method counts as agreeing.
void jpatcher_getkivworkspacedata(t_object *patcher, t_dictionary *entry)
{
    if (!patcher || !entry)
        return;
    t_object *first = jpatcher_get_firstview(patcher);
    if (!first || jp(patcher)->assoc)
        return;
    if (t_object *owner = object_attr_getobj(first, sym("owner"));
        owner && zgetfn(owner, sym("allowsavetokivworkspace")) &&
        !reinterpret_cast<intptr_t>(object_method(owner, sym("allowsavetokivworkspace"))))
        return;
    const long q = quitting();
    t_symbol *file = jpatcher_get_filepath(patcher);
    // Both a path and a file name are needed for the patcher to count as saved; otherwise it is
    // recorded by template and name.
    if (!empty(file) && !empty(jpatcher_get_filename(patcher))) {
        dictionary_appendsym(entry, sym("filepath"), file);
    } else {
        t_symbol *tmpl = nullptr;
        // The template is written before the check for a clean patcher, so an entry may hold this
        // key alone.
        if (object_obex_lookupsym(patcher, sym("##template_file_pathname##"), &tmpl) == 0 && !empty(tmpl))
            dictionary_appendsym(entry, sym("template_file_pathname"), tmpl);
        // A clean untitled patcher has nothing to recover.
        if (q || !jpatcher_getdirty(patcher))
            return;
        t_symbol *name = jpatcher_get_name(patcher);
        dictionary_appendsym(entry, sym("name"), name ? name : sym(""));
    }
    if (t_object *project = jp(patcher)->project; project && object_attr_get(project, sym("filepath")))
        if (t_symbol *pp = object_attr_getsym(project, sym("filepath")); !empty(pp))
            dictionary_appendsym(entry, sym("projectfilepath"), pp);
    jpatcher_traverse(patcher, write_fun, entry, nullptr);
    // Whether there is anything to offer back: a log remains after a save,
    // holding the undo history of edits that are no longer unsaved.
    if (!q && jpatcher_getdirty(patcher))
        dictionary_appendlong(entry, sym("dirty"), 1);
}

// Window search callback: 1 on a match, with the window's patcher left in data, else 0. Titles
// match by symbol pointer, so data->title must come from gensym.
long jpatcher_find_title_cb(t_object *window, t_jpatcher_find_title *data)
{
    if (!window || !data || object_attr_getsym(window, sym("title")) != data->title)
        return 0;
    data->patcher = object_attr_getobj(window, sym("patcher"));
    return 1;
}

namespace
{

// Finds or makes the patcher, trying in turn the project, an open window for a tarn patcher, the
// file, and a new empty patcher. Each step runs only while patcher is still null. Null is returned
// when the entry can't be restored now.
t_object *restore_entry(t_dictionary *entry)
{
    // The patcher's project comes back first, and the patcher opens as one
    // of its documents.
    t_object *project = nullptr;
    t_symbol *projectpath = entry_sym(entry, "projectfilepath");
    if (projectpath) {
        char pname[MAX_PATH_CHARS] = {0};
        int16_t ppath = 0;
        // A project that fails to load is reported but not fatal: project stays null and the
        // patcher is opened from its own path further down.
        if (path_frompathname(projectpath->name, &ppath, pname) == 0)
            project = projects_project_load(pname, ppath);
        if (!project)
            object_error(nullptr, "crash recovery: unable to load project from path [%s]", projectpath->name);
    }
    t_symbol *file = entry_sym(entry, "filepath");
    char name[MAX_PATH_CHARS] = {0};
    int16_t path = 0;
    // A lost file ends the restore, since the logged edits have nothing to apply to. Without a
    // file key the path is not resolved and the patcher counts as untitled.
    if (file && path_frompathname(file->name, &path, name) != 0) {
        object_error(nullptr, "crash recovery: patcher no longer exists at path [%s]", file->name);
        return nullptr;
    }
    t_object *patcher = nullptr;
    if (project && file) {
        patcher = projects_project_open_patcher(project, sym(name), 0);
        if (!patcher || object_classname(patcher) != sym("jpatcher")) {
            object_error(nullptr, "crash recovery: unable to open patcher [%s] from project [%s]", name,
                         projectpath->name);
            return nullptr;
        }
    }
    t_atom_long tarn = 0;
    dictionary_getlong(entry, sym("tarnowner"), &tarn);
    if (!patcher && tarn) {
        t_symbol *title = entry_sym(entry, "title");
        // The title is used to search only when there is no file.
        if (!file && title && services().find_window_by_title)
            patcher = services().find_window_by_title(title);
        if (!patcher) {
            t_symbol *key = file ? file : title;
            if (key) {
                object_post(nullptr, "Edits to KFT device will be recovered when edited (device is at %s)",
                            key->name);
                // The edits are parked under the file or title until the device is next edited.
                // The service gets a copy, so it does not depend on the life of the caller's
                // entry; the copy is freed here if it could not be filled or there is no service
                // to take it.
                t_dictionary *clone = dictionary_new();
                if (clone && dictionary_clone_to_existing(entry, clone) == 0 && services().adddata)
                    services().adddata(key, reinterpret_cast<t_object *>(clone));
                else if (clone)
                    object_free(clone);
            }
            return nullptr;
        }
    }
    if (!patcher && file) {
        // Two entries may name the same file. Restoring the first sets ##wasrestored## on its
        // patcher; if fileload_unique then answers that patcher for the second entry, fileload is
        // used instead, so that the second set of edits is not applied on top of the first.
        patcher = static_cast<t_object *>(fileload_unique(name, path, 0, 1));
        t_atom_long was = 0;
        if (patcher && object_obex_lookuplong(patcher, sym("##wasrestored##"), &was) == 0 && was)
            patcher = static_cast<t_object *>(fileload(name, path));
        if (!patcher || object_classname(patcher) != sym("jpatcher"))
            return nullptr;
    }
    if (!patcher) {
        // No file and no open window: an untitled patcher is rebuilt by applying its log to an
        // empty one.
        patcher = static_cast<t_object *>(object_new(sym("nobox"), sym("jpatcher"), 0, nullptr));
        if (!patcher)
            return nullptr;
    }
    // The saved state, log included, goes in before the controller hears that loading has
    // finished.
    jpatcher_restorefromkivworkspace_initpatcher(patcher, entry);
    if (t_object *c = jp(patcher)->controller)
        jpatchercontroller_notifyloadfinished(reinterpret_cast<t_jpatchercontroller *>(c));
    return patcher;
}

} // namespace

t_object *jpatcher_dorestorefromkivworkspace(t_dictionary *entry)
{
    if (!entry)
        return nullptr;
    // The entry is the restore's from before the file loads: the boxes the
    // load makes hand their subpatchers their saved keys as they come.
    t_dictionary *outer = s_restoring;
    // Set and put back here, outside restore_entry, so that its many early returns can't leave the
    // pointer behind. Saving the outer value lets a restore run inside another. The entry must
    // stay alive until this returns.
    s_restoring = entry;
    t_object *patcher = restore_entry(entry);
    s_restoring = outer;
    return patcher;
}

// Called for a box as it is made. During a restore it sends each subpatcher the box holds, and
// those nested in it, their saved keys. That traversal also reaches the inner boxes that
// whole_path turned away earlier.
void jpatcher_workspace_initbox(t_object *box)
{
    if (!s_restoring || !box || object_isnogood(box) || !whole_path(jbox_get_patcher(box)))
        return;
    t_object *o = jbox_get_object(box);
    long index = 0;
    while (t_object *sub = o ? jpatcher_object_subpatcher(o, &index, nullptr) : nullptr)
        jpatcher_traverse(sub, initsub_fun, nullptr, nullptr);
}

void jpatcher_restorefromkivworkspace_initpatcher(t_object *object, t_dictionary *entry)
{
    if (!object || !entry || object_classname(object) != sym("jpatcher"))
        return;
    // Marks the patcher as taken, for the duplicate test in restore_entry.
    object_obex_storelong(object, sym("##wasrestored##"), 1);
    if (t_symbol *name = entry_sym(entry, "name")) {
        const char *prefix = jpatcher_untitledprefix();
        const size_t len = std::strlen(prefix);
        if (std::strncmp(name->name, prefix, len) == 0) {
            // Reserves the number of an untitled patcher so that a new one does not get the same
            // name. With the prefix "Untitled", "Untitled3" leaves "3" and reports 3; plain
            // "Untitled" parses no number and reports nothing. The name is set in either case.
            int n = 0;
            if (std::sscanf(name->name + len, "%d", &n) == 1 && n > 0 && services().untitled_inuse)
                services().untitled_inuse(n);
        }
        object_attr_setsym(object, sym("name"), name);
    }
    jpatcher_restorefromkivworkspace_initpatcher_withdictionary(object, entry);
}

// Applies one dictionary of saved keys, the entry itself for a top patcher or a part of it for a
// subpatcher. The order matters: log name, serial and views must be in place before the changes
// are replayed, and the dirty state is worked out last.
void jpatcher_restorefromkivworkspace_initpatcher_withdictionary(t_object *patcher, t_dictionary *entry)
{
    if (!patcher || !entry)
        return;
    auto *c = reinterpret_cast<t_jpatchercontroller *>(jp(patcher)->controller);
    // With a controller of another class the edits are not replayed, but serial, views and dirty
    // state are still restored.
    if (c && object_classname(c) != sym("jpatchercontroller"))
        c = nullptr;
    if (t_symbol *log = entry_sym(entry, "logfilename"); log && c)
        jpatchercontroller_setlogfilename(c, log->name);
    t_atom_long serial = 0;
    // A missing key leaves the patcher's present serial alone rather than setting it to 0.
    if (dictionary_getlong(entry, sym("savedserialnumber"), &serial) == 0)
        jp(patcher)->cleanserial = reinterpret_cast<t_object *>(static_cast<intptr_t>(serial));
    if (dictionary_hasentry(entry, sym("allowmod")))
        jpatcher_allowmod(patcher);
    jpatcher_restoreviewsfromkivworkspace(patcher, entry);
    if (c) {
        // The controller gets a view just for the replay and gives it up right after. The views
        // were restored above, so the first one exists by now if there is one.
        jpatchercontroller_setpatcherview(c, jpatcher_get_firstview(patcher));
        jpatchercontroller_restorependingchanges(c);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    // Must follow the replay and the serial, as the saved serial marks the clean point in the
    // edits.
    jpatcher_updatedirty(patcher);
    object_notify(patcher, sym("restorefromworkspace"), nullptr);
}

void jpatcher_restoreviewsfromkivworkspace(t_object *patcher, t_dictionary *entry)
{
    long n = 0;
    t_atom *views = nullptr;
    if (!patcher || dictionary_getatoms(entry, sym("views"), &n, &views) != 0)
        return;
    for (long i = 0; i < n; i++) {
        auto *v = reinterpret_cast<t_dictionary *>(atom_getobj(views + i));
        if (!v || object_classname(v) != sym("dictionary"))
            continue;
        // Loading may already have given the patcher a view, so the first saved one reuses it.
        // With three saved views, one is reused and two are made.
        t_object *view = i == 0 ? jpatcher_get_firstview(patcher) : nullptr;
        if (!view)
            view = jpatcher_window_makeview(patcher, nullptr, 0);
        if (!view)
            return;
        long rc = 0;
        t_atom *rect = nullptr;
        // A rect without exactly four numbers is ignored and the view keeps its place.
        if (dictionary_getatoms(v, sym("rect"), &rc, &rect) == 0 && rc == 4)
            object_attr_setvalueof(view, sym("rect"), 4, rect);
        t_atom_long value = 0;
        if (dictionary_getlong(v, sym("presentation"), &value) == 0)
            object_attr_setlong(view, sym("presentation"), value);
        if (dictionary_getlong(v, sym("locked"), &value) == 0)
            object_attr_setlong(view, sym("locked"), value);
        // An entry that says nothing about visibility is taken as visible. Showing comes last,
        // once place and modes are set.
        dictionary_getdeflong(v, sym("visible"), &value, 1);
        if (value)
            jpatcher_vis_imp(patcher, 1);
    }
}

// Deletes the logs of an entry that will not be restored. One pass over "subpatchers" reaches all
// depths, because the dictionary is flat. The entry itself is not changed.
void jpatcher_cleanupoldworkspace(t_dictionary *entry)
{
    if (!entry)
        return;
    const int16_t folder = jpatchercontroller_geteditorlogspath();
    if (!folder)
        return;
    delete_log(entry, folder);
    t_object *subs = nullptr;
    if (dictionary_getdictionary(entry, sym("subpatchers"), &subs) != 0 || !subs)
        return;
    long n = 0;
    t_symbol **keys = nullptr;
    auto *sd = reinterpret_cast<t_dictionary *>(subs);
    dictionary_getkeys(sd, &n, &keys);
    for (long i = 0; i < n; i++) {
        t_object *d = nullptr;
        if (dictionary_getdictionary(sd, keys[i], &d) == 0 && d)
            delete_log(reinterpret_cast<t_dictionary *>(d), folder);
    }
    // The key array belongs to the caller and is released through the dictionary call, not free.
    if (keys)
        dictionary_freekeys(sd, n, keys);
}

// Answers 1 when the entry is marked dirty and it or a subpatcher names a log. A saved patcher
// whose log remains has no dirty key and gives 0; a dirty one with its only log in a subpatcher
// gives 1.
long jpatcher_workspace_hasedits(t_dictionary *entry)
{
    if (!entry || !dictionary_hasentry(entry, sym("dirty")))
        return 0;
    if (hasedits_one(entry))
        return 1;
    t_object *subs = nullptr;
    if (dictionary_getdictionary(entry, sym("subpatchers"), &subs) != 0 || !subs)
        return 0;
    long n = 0, found = 0;
    t_symbol **keys = nullptr;
    auto *sd = reinterpret_cast<t_dictionary *>(subs);
    dictionary_getkeys(sd, &n, &keys);
    for (long i = 0; i < n && !found; i++) {
        t_object *d = nullptr;
        if (dictionary_getdictionary(sd, keys[i], &d) == 0 && d)
            found = hasedits_one(reinterpret_cast<t_dictionary *>(d));
    }
    if (keys)
        dictionary_freekeys(sd, n, keys);
    return found;
}

// A_CANT marks methods with untyped C arguments that can't be sent from a patch cord. The names
// must match the strings used with object_method, such as the one in initsub_fun.
void jpatcher_workspace_addmethods(t_kivclass *c)
{
    class_addmethod(c, jp_method(m_getkivworkspacedata), "getkivworkspacedata", A_CANT, 0);
    class_addmethod(c, jp_method(m_restorefromkivworkspace), "restorefromkivworkspace", A_CANT, 0);
    class_addmethod(c, jp_method(m_initsubpatcher), "restorefromkivworkspace_initsubpatcher", A_CANT, 0);
    class_addmethod(c, jp_method(m_notifykivworkspacechange), "notifykivworkspacechange", A_CANT, 0);
}

// Falls back to a fixed word when the service is absent or answers null, so callers may take the
// length of the result directly.
const char *jpatcher_untitledprefix(void)
{
    const char *p = services().untitled_prefix ? services().untitled_prefix() : nullptr;
    return p ? p : "Untitled";
}
