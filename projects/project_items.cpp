// The project object's life cycle and its items.

#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/projects_internal.h"
#include "projects/project_view.h"
#include "projects/projectsave.h"

#include "kernel/files/files_seams.h"
#include "kernel/files/path_services.h"
#include "kiv_translation.h"
#include "kernel/seams/projects_services.h"
#include "kernel/seams/windows_services.h"
#include "kiv.h"
#include "kiv_external.h"
#include "projects/projects_seams.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

namespace fs = std::filesystem;

namespace
{

// Creates, loads, registers and frees project objects, and keeps the items (files) each project
// lists. Messages reach a project through the table built in init_class, and most handlers are
// thin calls into project functions. An item lives in two places that must agree: an ordered list
// per category and the byname map keyed by lower-case name. Changes to items are announced to
// clients and the view. Projects made by project_load or project_newuntitled are also kept in
// s_open, which project_shutdown empties. Search-path edits only mark the path cache dirty;
// m_notify rebuilds it when the editor closes.
t_kivclass *s_class = nullptr;
std::vector<t_project *> s_open;

t_symbol *S(const char *s)
{
    return gensym(s);
}

// Falls back to the untranslated text when str_tr answers null, so the result is null only if the
// argument was.
const char *tr_text(const char *text)
{
    const char *t = str_tr(text);
    return t ? t : text;
}

// Tells attached clients what happened to an item, then refreshes the view. The record is on the
// stack and borrows the item's name, so a receiver must not keep the pointer after the
// notification returns.
void notify_clients(t_project *x, const char *message, t_dataspec *item)
{
    struct {
        const char *name;
        int16_t folder;
    } rec = {item->name->name, item->folder};
    object_notify(&x->ob, S(message), &rec);
    project_view_refresh(x);
}

// Releases the item but leaves the category list and byname alone. Callers must take the item out
// of both, either with unfile beforehand or by clearing the containers afterwards.
void free_item(t_project *x, t_dataspec *item)
{
    project_item_unwatch(item);
    if (item->patcher) {
        object_method(item->patcher, S("wclose"));
        item->patcher = nullptr;
        if (x->opencount > 0)
            x->opencount--;
    }
    // The item is still whole here because the notification reads its name and folder. While the
    // project itself is being freed nobody is told, since the view and clients are going away too.
    if (!x->freeing)
        notify_clients(x, "delete", item);
    delete item;
}

// Takes the item out of its list and the name map without freeing it. It relies on item->category
// still being the one file_item set.
void unfile(t_project *x, t_dataspec *item)
{
    auto &cat = x->items[item->category];
    cat.erase(std::remove(cat.begin(), cat.end(), item), cat.end());
    // The map entry goes only if it points at this very item. Another item filed later under the
    // same lower-case name would have replaced the entry, and that one must stay reachable.
    auto it = x->byname.find(project_lower(item->name->name));
    if (it != x->byname.end() && it->second == item)
        x->byname.erase(it);
}

// Derives the category from the kind and uses it as an index, so the kind must map to a real
// category; project_add_file turns away a negative one beforehand. A null before, or one not in
// this category's list, puts the item at the end. From here on the project owns the item.
void file_item(t_project *x, t_dataspec *item, t_dataspec *before)
{
    item->category = project_category_forkind(item->kind.c_str());
    auto &cat = x->items[item->category];
    auto pos = before ? std::find(cat.begin(), cat.end(), before) : cat.end();
    cat.insert(pos, item);
    x->byname[project_lower(item->name->name)] = item;
}

void project_free_method(t_project *x)
{
    // Set before anything else: it makes m_notify return at once and stops free_item from
    // notifying, so closing patchers below cannot start new work on a project that is half torn
    // down.
    x->freeing = 1;
    // A device patcher that still holds this project lets go of it.
    if (x->devicepatcher && object_attr_getobj(x->devicepatcher, S("project")) == &x->ob)
        object_method(x->devicepatcher, S("embedproject"), nullptr);
    project_filewatchers_free(x);
    // project_shutdown frees s_open.back() until the list is empty, so this removal is what lets
    // its loop end.
    s_open.erase(std::remove(s_open.begin(), s_open.end(), x), s_open.end());
    for (auto &cat : x->items) {
        for (t_dataspec *item : cat)
            free_item(x, item);
        cat.clear();
    }
    for (t_searchentry &e : x->searchpath)
        if (e.kept)
            object_free(e.kept);
    // The pointer is copied first because project_window_forget runs before the window is freed.
    // Detaching comes before freeing so that the window's end is not reported back to this
    // project.
    if (t_object *window = x->window) {
        object_detach_byptr(&x->ob, window);
        project_window_forget(x);
        object_free(window);
    }
    if (x->updateqelem) {
        qelem_free(x->updateqelem);
        x->updateqelem = nullptr;
    }
    if (t_object *editor = x->searchpatheditor) {
        x->searchpatheditor = nullptr;
        object_detach_byptr(&x->ob, editor);
        object_free(editor);
    }
    // The C++ members were built by placement new in project_new, so their destructor has to be
    // called by hand; the object's memory is not released here.
    x->~_project();
}

// Has the signature defer_low expects, so m_notify can have the project freed after the current
// notification has finished.
void project_deferred_free(t_project *x, t_symbol *, short, t_atom *)
{
    object_free(x);
}

void *project_new_method(t_symbol *name, int16_t folder, long flags)
{
    return project_new(name, folder, flags);
}

// Messages by name.
long m_add(t_project *x, const char *name, int16_t folder)
{
    // Turns project_add_file's 1 or 0 into 0 or -1. A file that is already listed also gives -1,
    // though its item becomes explicit.
    return project_add_file(x, name, folder, nullptr, nullptr) ? 0 : -1;
}

long m_getdefaultpath(t_project *x)
{
    return project_get_defaultpath(x);
}

long m_getprojectpath(t_project *x)
{
    return project_getprojectfolder(x);
}

// The project folder's own name, into a buffer of 512 bytes; empty without
// a folder.
void m_getfoldername(t_project *x, char *text)
{
    if (!text)
        return;
    text[0] = 0;
    char name[MAX_PATH_CHARS] = "";
    int16_t parent = 0;
    if (x->folder && path_getname(x->folder, name, &parent) == 0)
        std::snprintf(text, 512, "%s", name);
}

// The category folder that files of a kind go into (snapshots taken in the
// project go to its "data" folder), made when missing; 0 without a project
// folder.
long m_getpathforfilekind(t_project *x, t_symbol *kind)
{
    return project_getpathforcategory(x, project_category_forkind(kind ? kind->name : ""));
}

void m_getsearchpath(t_project *x, long *count, int16_t **list)
{
    *count = project_getsearchpath(x, list);
}

// Answers the new dictionary, and gives it through out as well when asked
// that way (the patcher writer asks so).
void *m_serialize(t_project *x, t_dictionary **out)
{
    t_dictionary *d = project_serialize(x);
    if (out)
        *out = d;
    return d;
}

void m_setokvdtype(t_project *x, t_atom_long code)
{
    x->okvdtype = long(code);
}

t_atom_long m_getokvdtype(t_project *x)
{
    return x->okvdtype;
}

long m_exportokvd_internal(t_project *x)
{
    return project_do_exportokvd(x);
}

long m_exportokvdenable_internal(t_project *x)
{
    return project_exportokvd_enabled(x);
}

long m_deserialize(t_project *x, t_dictionary *d)
{
    return project_deserialize(x, d);
}

// Answers 1 only for a known item that is not local; an unknown name gives 0, the same as a local
// item.
long m_filewantsglobal(t_project *x, t_symbol *name)
{
    t_dataspec *item = project_finditem(x, name->name);
    return item && !item->local ? 1 : 0;
}

// The flag is the reverse of the stored field: flag 1 sets local to 0. An unknown name answers the
// pointer value 1, not null, so a caller must rule that out before using the result as an item.
void *m_setfilewantsglobal(t_project *x, t_symbol *name, long flag)
{
    t_dataspec *item = project_finditem(x, name->name);
    if (!item)
        return reinterpret_cast<void *>(1);
    item->local = !flag;
    notify_clients(x, "modified", item);
    return item;
}

void m_deleteitem(t_project *x, t_symbol *, t_symbol *name)
{
    t_dataspec *item = project_finditem(x, name->name);
    // Force is 0, so an item that others still use as a dependency only loses its explicit mark
    // and stays listed.
    if (item && item->explicit_ && item->folder != PROJECT_NOFOLDER)
        project_delete_dataspec(x, item, 0);
}

void m_vis(t_project *x)
{
    project_window_show(x);
}

void m_categoryitemdoubleclicked(t_project *x, t_symbol *, t_symbol *name)
{
    if (t_dataspec *item = project_finditem(x, name->name))
        project_open_dataspec_vis(x, item, 1);
}

// Gives the item's full path, its bare name if it is missing or has no folder, or an "unable to
// locate" text; an unknown item gives an empty string. The text sits in one static buffer shared
// by all projects, so it holds only until the next call.
void m_getitempathname(t_project *x, t_symbol *, t_symbol *name, char **text)
{
    static char s_buf[2048];
    t_dataspec *item = project_finditem(x, name->name);
    s_buf[0] = 0;
    if (item) {
        // A name or a full path that does not fit is not located: cut short,
        // it would name some other file.
        auto fits = [](int written, size_t size) { return written >= 0 && size_t(written) < size; };
        char found[MAX_PATH_CHARS];
        const bool name_fits = fits(std::snprintf(found, sizeof found, "%s", item->name->name), sizeof found);
        int16_t folder = 0;
        long local = item->local;
        if (item->missing || item->folder == PROJECT_NOFOLDER)
            std::snprintf(s_buf, sizeof s_buf, "%s", item->name->name);
        else if (!name_fits ||
                 project_locatefile_flags(x, found, &folder, nullptr, nullptr, 0, &local, 0) != 0 ||
                 !fits(std::snprintf(s_buf, sizeof s_buf, "%s/%s", project_folderpath(folder).c_str(), found),
                       sizeof s_buf))
            std::snprintf(s_buf, sizeof s_buf, "unable to locate %s", item->name->name);
    }
    *text = s_buf;
}

// Handles three kinds of sender in turn: the search-path editor, the project window, and the
// patchers opened from items. For a patcher only "free" matters, and it clears the item's pointer
// so that free_item does not later send wclose to a dead object.
void m_notify(t_project *x, t_symbol *, t_symbol *message, t_object *sender, void *)
{
    if (x->freeing)
        return;
    if (sender && sender == x->searchpatheditor) {
        // The edits wait for the editor to close before the cache follows.
        if (message == S("wclose") && x->cachedirty) {
            project_pathcache_rebuild(x);
            x->cachedirty = false;
        } else if (message == S("free")) {
            x->searchpatheditor = nullptr;
        }
        return;
    }
    if (project_window_notify(x, message, sender))
        return;
    if (message != S("free"))
        return;
    for (auto &cat : x->items)
        for (t_dataspec *item : cat)
            if (item->patcher == sender) {
                item->patcher = nullptr;
                if (x->opencount > 0)
                    x->opencount--;
                if (x->autoorganize)
                    project_organize_setup(x, 0);
                // With no open patcher and no window left, nothing shows the project any more, so
                // it goes. The freeing is deferred because this code is still running inside the
                // project's own method and looping over its lists.
                if (!x->opencount && !x->window)
                    defer_low(x, pj_method(project_deferred_free), nullptr, 0, nullptr);
                return;
            }
}

// File-usage reports handed to the project copy the files into it.
void add_filetype(t_project *x, long flags, t_symbol *name, long folder)
{
    if ((flags & 1) || !name || folder >= 0 || std::strchr(name->name, '/'))
        return;
    long category = project_category_forkind(project_kindof(name->name, int16_t(folder)).c_str());
    int16_t dest = project_getpathforcategory(x, category);
    // A file of the same name already in the destination wins and is never overwritten. A zero
    // destination means there is no folder to copy into.
    if (!dest || path_exists(dest, name->name))
        return;
    if (path_copyfile(int16_t(folder), name->name, dest, name->name) == 0)
        project_pathcache_rebuild(x);
}

// The file-usage messages arrive as typed atoms (a patcher's report is
// evaluated against its receiver): flags, file name, folder.
void m_addfiletype(t_project *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 3 || atom_gettype(argv + 1) != A_SYM)
        return;
    add_filetype(x, long(atom_getlong(argv)), atom_getsym(argv + 1), long(atom_getlong(argv + 2)));
}

// This report carries no folder, so the file is located first. The lookup gets a writable copy of
// the name, and the name passed on is whatever that buffer holds afterwards.
void m_addfilename(t_project *x, t_symbol *, long argc, t_atom *argv)
{
    if (argc < 2 || atom_gettype(argv + 1) != A_SYM)
        return;
    char buf[MAX_PATH_CHARS];
    std::snprintf(buf, sizeof buf, "%s", atom_getsym(argv + 1)->name);
    int16_t folder = 0;
    long local = 0;
    if (project_locatefile_flags(x, buf, &folder, nullptr, nullptr, 0, &local, 0) == 0)
        add_filetype(x, long(atom_getlong(argv)), gensym(buf), folder);
}

void m_fileusage_nothing(t_project *, t_symbol *, long, t_atom *) {}

// The path-slot protocol of the search-path editor; slot 1 is the project folder.
t_searchentry *slot(t_project *x, long n)
{
    return n >= 1 && n <= long(x->searchpath.size()) ? &x->searchpath[size_t(n - 1)] : nullptr;
}

// Slot 1 has a fixed name. Others use their label, or a made-up name numbered one lower than the
// slot when the label is empty or the slot does not exist: slot 3 becomes "project_searchpath_2".
void m_pathslot_getname(t_project *x, long n, t_symbol **out)
{
    t_searchentry *e = slot(x, n);
    char buf[64];
    std::snprintf(buf, sizeof buf, "project_searchpath_%ld", n - 1);
    *out = n == 1 ? S("project default") : e && e->label && e->label->name[0] ? e->label : S(buf);
}

// Only marks the cache dirty. The rebuild waits for the editor's wclose in m_notify, so a run of
// edits costs one rebuild.
void m_pathslot_setname(t_project *x, long n, t_symbol *label)
{
    if (t_searchentry *e = slot(x, n))
        e->label = label;
    x->cachedirty = true;
}

void m_pathslot_getpath(t_project *x, long n, t_symbol **out)
{
    t_searchentry *e = slot(x, n);
    *out = e ? e->path : S("");
}

// Packs two settings into one number: bit 1 for recursive, 0x100 for inclusion in a collective, so
// an entry with both gives 0x101. The project's own folder never reports 0x100, and
// m_pathslot_setflags leaves that setting alone for it.
long m_pathslot_getflags(t_project *x, long n)
{
    t_searchentry *e = slot(x, n);
    return e ? (e->recursive ? 1 : 0) | (e->includeincollective && !e->self ? 0x100 : 0) : 0;
}

void m_pathslot_setflags(t_project *x, long n, long flags)
{
    if (t_searchentry *e = slot(x, n)) {
        e->recursive = flags & 1;
        if (!e->self)
            e->includeincollective = (flags & 0x100) != 0;
    }
    x->cachedirty = true;
}

long m_pathslot_isreadonly(t_project *, long n)
{
    return n == 1;
}

long m_pathslot_getprefsize(t_project *x)
{
    return long(x->searchpath.size());
}

// Passes the slot on as a zero-based position and always enables the entry. Inclusion in a
// collective is dropped for slot 1, whatever the flags say.
long m_pathslot_addslot(t_project *x, long n, t_symbol *path, long flags, t_symbol *label)
{
    return project_searchpath_doadd(x, path, flags & 1, n - 1, 1, n != 1 && (flags & 0x100), label, nullptr);
}

// Every entry's folder as text, one a line, with the unfiltered subfolders
// of recursive entries below it, depth first.
void listpaths_below(t_project *x, const fs::path &dir, std::string &text)
{
    std::vector<fs::path> subs;
    std::error_code ec;
    // Links are skipped, so a link back to a parent folder cannot make the recursion endless.
    // Errors land in ec instead of being thrown, and an unreadable folder just adds no lines.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink(ec) && it->is_directory(ec))
            subs.push_back(it->path());
    // Directory iteration has no guaranteed order; sorting makes the text the same on every call.
    std::sort(subs.begin(), subs.end());
    for (const fs::path &sub : subs) {
        // Skipping a filtered folder also leaves out everything below it, because the recursion
        // never enters it.
        if (project_folder_filtered(x, dir.c_str(), sub.filename().c_str(), 1))
            continue;
        text += sub.string() + "\n";
        listpaths_below(x, sub, text);
    }
}

t_handle m_pathslot_listpaths(t_project *x)
{
    std::string text;
    for (const t_searchentry &e : x->searchpath) {
        const std::string dir = e.folder ? project_folderpath(e.folder) : std::string();
        if (dir.empty())
            continue;
        text += dir + "\n";
        if (e.recursive)
            listpaths_below(x, dir, text);
    }
    // One byte extra holds the closing zero. Each call makes a new handle that is not kept here,
    // and the result is null if it cannot be allocated.
    t_handle h = sysmem_newhandle(long(text.size() + 1));
    if (h) {
        std::memcpy(*h, text.c_str(), text.size() + 1);
    }
    return h;
}

} // namespace

// The search-path editor, made once and shown again on every request.
void project_searchpaths_show(t_project *x)
{
    if (!x->searchpatheditor) {
        t_object *editor = projects_filepreferences_new(&x->ob);
        if (!editor)
            return;
        x->searchpatheditor = editor;
        object_attr_setlong(editor, S("showincludeincollective"), 1);
        // The attachment is what makes the editor's "wclose" and "free" reach m_notify; there the
        // cache is rebuilt and the pointer cleared, so that the next request makes a new editor.
        object_attach_byptr_register(&x->ob, editor, S("nobox"));
        const char *title = str_tr("Project Search Paths");
        object_attr_setsym(editor, S("title"), S(title ? title : "Project Search Paths"));
    }
    projects_filepreferences_doshow(x->searchpatheditor);
}

namespace
{

// The project's own folder cannot be removed. Removing any other entry moves the later slots down
// by one, so slot numbers held by a caller change meaning.
void m_pathslot_removeslot(t_project *x, long n)
{
    t_searchentry *e = slot(x, n);
    if (!e || e->self)
        return;
    if (e->kept)
        object_free(e->kept);
    x->searchpath.erase(x->searchpath.begin() + (n - 1));
    x->cachedirty = true;
}

// Replaces an entry by removing it and adding a new one at the same position. The old settings are
// copied out first because the removal destroys the entry. For a slot that does not exist the
// defaults are enabled, not recursive and not included. The project's own folder is left as it is.
void m_pathslot_setpath(t_project *x, long n, t_symbol *path)
{
    t_searchentry *e = slot(x, n);
    if (e && e->self)
        return;
    long recursive = e ? e->recursive : 0, enabled = e ? e->enabled : 1,
         include = e ? e->includeincollective : 0;
    t_symbol *label = e ? e->label : nullptr;
    if (e)
        m_pathslot_removeslot(x, n);
    project_searchpath_doadd(x, path, recursive, n - 1, enabled, include, label, nullptr);
}

// The early return makes this cheap to repeat, so each function that creates or loads a project
// can call it without relying on project_init having run.
void init_class()
{
    if (s_class)
        return;
    s_class = class_new("project", pj_method(project_new_method), pj_method(project_free_method),
                        sizeof(t_project), nullptr, A_CANT, 0);
    class_addmethod(s_class, pj_method(m_add), "add", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getprojectpath), "getprojectpath", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getdefaultpath), "getdefaultpath", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getfoldername), "getfoldername", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getpathforfilekind), "getpathforfilekind", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getsearchpath), "getsearchpath", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_serialize), "serialize", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_deserialize), "deserialize", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_exportokvd_internal), "exportokvd_internal", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_setokvdtype), "setokvdtype", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getokvdtype), "getokvdtype", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_exportokvdenable_internal), "exportokvdenable_internal", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_filewantsglobal), "filewantsglobal", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_setfilewantsglobal), "setfilewantsglobal", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_deleteitem), "deleteitem", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_vis), "vis", 0);
    class_addmethod(s_class, pj_method(m_categoryitemdoubleclicked), "categoryitemdoubleclicked", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_getitempathname), "getitempathname", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(s_class, pj_method(project_filechanged), "filechanged", A_CANT, 0);
    class_addmethod(s_class, pj_method(project_filewatchers_free), "releaseresources", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_addfiletype), "addfiletype", A_GIMME, 0);
    // The same handler serves both messages, as their atoms have the same order: flags, name,
    // folder.
    class_addmethod(s_class, pj_method(m_addfiletype), "addfile", A_GIMME, 0);
    class_addmethod(s_class, pj_method(m_addfilename), "addfilename", A_GIMME, 0);
    for (const char *n : {"addpathname", "copyfolder", "makefolder", "addpackage"})
        class_addmethod(s_class, pj_method(m_fileusage_nothing), n, A_GIMME, 0);
    class_addmethod(s_class, pj_method(m_pathslot_getname), "pathslot_getname", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_setname), "pathslot_setname", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_getpath), "pathslot_getpath", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_setpath), "pathslot_setpath", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_getflags), "pathslot_getflags", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_setflags), "pathslot_setflags", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_isreadonly), "pathslot_isreadonly", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_isreadonly), "pathslot_isincludedincollective", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_getprefsize), "pathslot_getprefsize", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_addslot), "pathslot_addslot", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_removeslot), "pathslot_removeslot", A_CANT, 0);
    class_addmethod(s_class, pj_method(m_pathslot_listpaths), "pathslot_listpaths", A_CANT, 0);
    project_attrs_init(s_class);
    project_view_init(s_class);
    projectsave_initclass();
    class_register(S("nobox"), s_class);
}

// Refuses folders too broad to belong to one project: the root, the home folder, and any folder
// named Desktop. An empty path, meaning the folder id gave no path, is refused too. "/x/Desktop"
// is refused while "/x/Desktop/Song" passes.
bool inappropriate_folder(const std::string &path)
{
    if (path.empty() || path == "/")
        return true;
    const char *home = std::getenv("HOME");
    std::error_code ec;
    // Compares the actual folders rather than their spelling, so a link to the home folder counts
    // as well. If the comparison fails, the answer is false and the check moves on.
    if (home && fs::equivalent(path, home, ec))
        return true;
    return fs::path(path).filename() == "Desktop";
}

} // namespace

extern "C" {

void project_init(void)
{
    init_class();
    project_startup_services();
    // Project files open as projects (the loader's type 'kPrj'), not as text.
    fileformat_add(S(".kivproj"), S("kPrj"), 0, S("Kiv project"), nullptr);
}

// Frees the projects in s_open; one made directly through project_new is not in that list and
// stays its creator's to free.
void project_shutdown(void)
{
    while (!s_open.empty())
        object_free(s_open.back());
    // The default folders go when nothing was ever put in them.
    for (long device = 0; device < 2; device++)
        if (int16_t id = project_getdefaultpotentialvol(device)) {
            std::error_code ec;
            std::string p = project_folderpath(id);
            if (fs::is_empty(p, ec))
                fs::remove(p, ec);
        }
}

// Builds a project and, for a real folder, reads its project file. Null comes back for an
// unsuitable folder, an empty name or failed allocation. The project is not put in s_open;
// project_load and project_newuntitled do that.
t_project *project_new(t_symbol *name, int16_t folder, long flags)
{
    init_class();
    // Negative ids are real folders on disk. Zero means none, and positive ids are treated in this
    // code as places inside a collective.
    const bool real = folder < 0;
    if (real) {
        std::string p = project_folderpath(folder);
        if (inappropriate_folder(p)) {
            const char *n = name ? name->name : "";
            object_error(nullptr,
                         "The project '%s' appears to have been moved to an inappropriate location (%s).", n,
                         p.c_str());
            object_error(
                nullptr,
                "Please put the %s.kivproj file back in its original enclosing folder and try again.", n);
            return nullptr;
        }
    }
    if (!name || !name->name[0]) {
        object_warn(nullptr, "a project without a name is like a day without sunshine. fatal.");
        return nullptr;
    }
    auto *x = static_cast<t_project *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Constructing the C++ part in place would overwrite the header that object_alloc filled in,
    // so the header is saved and put back afterwards.
    t_object header = x->ob;
    new (x) _project();
    x->ob = header;
    // While the project loads it is the current context object, so event_getproject called from
    // anything created meanwhile finds it. Nothing may return before the matching
    // eventcontext_end.
    eventcontext_begin(EVENTCONTEXT_CLASS_UNKNOWN, 0, nullptr, &x->ob);
    char *conformed = nullptr;
    long size = 0;
    x->name =
        kivstring_conform(name->name, long(std::strlen(name->name)), &conformed, &size) == 0 && conformed
            ? S(conformed)
            : name;
    if (conformed)
        sysmem_freeptr(conformed);
    x->folder = folder;
    x->creationdate = x->modificationdate = systime_seconds();
    x->preferlocal = 1;
    x->autoorganize = 1;
    x->rememberedautoorganize = 1;
    x->showdependencies = 1;
    x->viewrect[2] = 300;
    x->viewrect[3] = 500;
    x->browsertext = S("");
    x->devpath = S(".");
    x->flags = flags;
    object_register(S("nobox"), symbol_unique(), &x->ob);
    bool read = false;
    if (real) {
        project_searchpath_addself(x);
        read = project_initload(x);
    }
    // Loading may already have built the cache. It is built here when there was no folder, no
    // readable project file, or when loading left it unbuilt.
    if (!read || !x->cachebuilt)
        project_pathcache_rebuild(x);
    eventcontext_end();
    return x;
}

// Opens a project file, or brings forward the project already open under that folder and name.
// Null means the name was empty, the folder did not match, or project_new refused.
t_object *project_load(const char *filename, int16_t folder)
{
    init_class();
    if (!filename || !filename[0])
        return nullptr;
    for (t_project *p : s_open)
        if (p->folder == folder && std::string(p->name->name) + ".kivproj" == filename) {
            object_method(&p->ob, S("vis"));
            return &p->ob;
        }
    std::string name(filename);
    if (auto pos = name.find(".kivproj"); pos != std::string::npos)
        name.resize(pos);
    char foldername[MAX_PATH_CHARS] = "";
    int16_t parent = 0;
    if (path_getname(folder, foldername, &parent) == 0 && foldername[0]) {
        std::string a = project_lower(foldername), b = project_lower(name);
        // One name must begin with the other, ignoring case. Folder "Song v2" with "song.kivproj"
        // passes because "song v2" starts with "song"; folder "Demo" is refused. If the folder's
        // name cannot be had, the check is skipped.
        if (a.rfind(b, 0) != 0 && b.rfind(a, 0) != 0) {
            object_error(
                nullptr,
                "project '%s' is probably not in its project folder (which should have the same name)",
                filename);
            object_error(nullptr, "to avoid unwanted side effects, project '%s' will not be loaded.",
                         filename);
            return nullptr;
        }
    }
    t_project *x = project_new(S(name.c_str()), folder, 0);
    if (!x)
        return nullptr;
    s_open.push_back(x);
    if (!x->hideprojectwindow)
        project_window_show(x);
    return &x->ob;
}

t_project *project_newuntitled(void)
{
    init_class();
    t_project *x = project_new(S(tr_text("Untitled")), PROJECT_NOFOLDER, 0);
    if (x)
        s_open.push_back(x);
    return x;
}

void project_free(t_project *x)
{
    if (x)
        object_free(x);
}

t_symbol *project_getname(t_project *x)
{
    return x->name;
}

int16_t project_getprojectfolder(t_project *x)
{
    return x->folder;
}

// The buffer must hold MAX_PATH_CHARS bytes. A null project or one without a folder path gives an
// empty string.
void project_getprojectfoldername(t_project *x, char *text)
{
    if (!text)
        return;
    const std::string path = x ? project_folderpath(project_getprojectfolder(x)) : std::string();
    std::snprintf(text, MAX_PATH_CHARS, "%s", path.empty() ? "" : fs::path(path).filename().c_str());
}

// Names are compared in lower case, so two items differing only in case share one entry. Null is
// looked up as an empty name.
t_dataspec *project_finditem(t_project *x, const char *name)
{
    auto it = x->byname.find(project_lower(name ? name : ""));
    return it == x->byname.end() ? nullptr : it->second;
}

long project_getcategorycount(t_project *x, t_symbol *category)
{
    long c = project_category_index(category ? category->name : "");
    return c < 0 ? 0 : long(x->items[c].size());
}

long project_item_flags(const t_dataspec *i)
{
    return (i->toplevel ? PROJECT_ITEM_TOPLEVEL : 0) | (i->explicit_ ? PROJECT_ITEM_EXPLICIT : 0) |
           (i->local ? PROJECT_ITEM_LOCAL : 0) | (i->missing ? PROJECT_ITEM_MISSING : 0) |
           (i->changed ? PROJECT_ITEM_CHANGED : 0) | (i->marked ? PROJECT_ITEM_MARKED : 0);
}

// Answers 1 when the item exists. For an unknown category or an index out of range it answers 0
// and leaves name and flags untouched.
long project_getitemincategory(t_project *x, t_symbol *category, long index, t_symbol **name, long *flags)
{
    long c = project_category_index(category ? category->name : "");
    if (c < 0) {
        cpost("dictionary: bad catagory requested (%s)\n", category ? category->name : "");
        return 0;
    }
    if (index < 0 || index >= long(x->items[c].size()))
        return 0;
    t_dataspec *i = x->items[c][size_t(index)];
    if (name)
        *name = i->name;
    if (flags)
        *flags = project_item_flags(i);
    return 1;
}

t_symbol *project_item_name(const t_dataspec *item)
{
    return item->name;
}

const char *project_item_kind(const t_dataspec *item)
{
    return item->kind.c_str();
}

int16_t project_item_folder(const t_dataspec *item)
{
    return item->folder;
}

void project_item_setlocal(t_dataspec *item, long local)
{
    item->local = local != 0;
}

// Makes an item from saved data without filing it; project_add_dataspec does that. A file that
// cannot be found still gives an item, marked missing and keeping the kind passed in. Null means
// failed allocation or a file inside a collective.
t_dataspec *project_create_dataspec(t_project *x, t_symbol *name, const char *kind, long explicit_,
                                    long local, long toplevel, int16_t folder)
{
    auto *item = new (std::nothrow) t_dataspec;
    if (!item)
        return nullptr;
    item->name = name;
    item->explicit_ = explicit_ != 0;
    item->local = local != 0;
    item->toplevel = toplevel != 0;
    item->folder = folder;
    if (kind && kind[0])
        item->kind = kind;
    // Locating: a bound folder that still holds the file, else the project.
    std::string found = name->name;
    int16_t where = 0;
    bool located = false;
    if (folder < 0 && path_exists(folder, name->name)) {
        where = folder;
        located = true;
    } else {
        char buf[MAX_PATH_CHARS];
        std::snprintf(buf, sizeof buf, "%s", name->name);
        long l = item->local;
        int16_t id = 0;
        if (project_locatefile_flags(x, buf, &id, nullptr, nullptr, 0, &l, 0) == 0) {
            located = true;
            where = id;
            found = buf;
            // The lookup may find the file on the other side of local and global than was
            // recorded. The item then follows what was found and is marked changed.
            if (l != item->local) {
                item->local = l;
                item->changed = 1;
            }
        }
    }
    if (!located) {
        item->missing = 1;
        return item;
    }
    if (where > 0) { // inside a collective: only a device project takes such files
        delete item;
        return nullptr;
    }
    // A folder binding that no longer holds the file is dropped, so later lookups go through the
    // search path instead of the stale folder.
    if (item->folder && item->folder != where)
        item->folder = 0;
    if (found != name->name)
        item->name = S(found.c_str());
    item->kind = project_kindof(item->name->name, where);
    return item;
}

long project_add_dataspec(t_project *x, t_dataspec *item, t_dataspec *before)
{
    file_item(x, item, before);
    return 1;
}

// Adds a file the user chose. It answers 1 only when a new item was made, and out is set only
// then; a file already present answers 0 but becomes explicit.
long project_add_file(t_project *x, const char *name, int16_t folder, t_symbol *before, t_dataspec **out)
{
    if (out)
        *out = nullptr;
    if (!name || !name[0] || folder >= 0)
        return 0;
    // A name that climbs out of its folder is not a file of that folder.
    if (std::strchr(name, '/'))
        return 0;
    std::string kind = project_kindof(name, folder);
    long category = project_category_forkind(kind.c_str());
    if (category < 0)
        return 0;
    // Externals the program ships, or whose makers keep them out of
    // collectives, never become items.
    if (project_category_name(category) == S("externals")) {
        auto property = [&](const char *key) {
            return classfilename_getproperty_forfile(S(name), folder, S(key)) == S("yes");
        };
        if (property("vlufactoryexternal")) {
            object_warn(&x->ob, "%s: cannot add VLU factory externals to projects", name);
            return 0;
        }
        if (property("vluexcludefromcollectives")) {
            object_warn(&x->ob, "%s: cannot add excluded external to projects", name);
            return 0;
        }
    }
    if (t_dataspec *had = project_finditem(x, name)) {
        if (!had->missing) {
            had->explicit_ = 1;
            return 0;
        }
        // A missing item gives way to the file now at hand. It is deleted by force, because
        // otherwise an item with parents would stay and keep the name.
        project_delete_dataspec(x, had, 1);
    }
    long local = 0;
    int16_t bound = 0;
    int16_t source = folder;
    std::string root = project_folderpath(x->folder);
    std::string filename = name;
    // With autolocalize, a file outside the project folder is copied in and the item refers to the
    // copy: root "/p" and source "/other" lead to a copy in the category folder. If the copy
    // cannot be made or a file of that name is there, nothing is added.
    if (!root.empty() && x->autolocalize) {
        local = 1;
        std::string src = project_folderpath(folder);
        if (!project_inside(root, src + "/" + filename) && !(src == root)) {
            int16_t dest = project_getpathforcategory(x, category);
            if (!dest || path_exists(dest, name) || path_copyfile(folder, name, dest, name) != 0)
                return 0;
            source = dest;
            project_pathcache_rebuild(x);
        }
    } else {
        char buf[MAX_PATH_CHARS];
        std::snprintf(buf, sizeof buf, "%s", name);
        int16_t gid = 0;
        // Without copying, three cases remain. The global search finds this very file: not local.
        // The project search finds it: local. Neither leads to this folder: the item is bound to
        // the folder id, since the name alone would find another file or none.
        if (project_globallocate(buf, &gid, nullptr, nullptr, 0) == 0 && gid == folder) {
            local = 0;
        } else {
            std::string n = name;
            int16_t pid = 0;
            local = 1;
            if (project_doresolvefile(x, n, &pid) != 0 || pid != folder)
                bound = folder;
        }
    }
    // The first item of category 0 becomes the top-level one. This must be worked out before
    // filing, when the list is still empty.
    const bool toplevel = category == 0 && x->items[0].empty();
    auto *item = new (std::nothrow) t_dataspec;
    if (!item)
        return 0;
    item->name = S(name);
    item->kind = project_kindof(name, source);
    item->local = local;
    item->folder = bound;
    item->explicit_ = 1;
    item->toplevel = toplevel;
    t_dataspec *b = before ? project_finditem(x, before->name) : nullptr;
    // The before item counts only if it is in the same category; otherwise the new item goes to
    // the end.
    file_item(x, item, b && b->category == project_category_forkind(item->kind.c_str()) ? b : nullptr);
    notify_clients(x, "add", item);
    project_watch_dataspec(x, item);
    if (out)
        *out = item;
    return 1;
}

// Adds this folder's files first, then descends into its subfolders, both in sorted order. Links
// are skipped, which keeps the recursion finite. It answers -1 only when the folder itself is
// unusable; files that could not be added do not show in the result.
long project_addfolder(t_project *x, int16_t folder)
{
    std::string dir = project_folderpath(folder);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return -1;
    std::vector<fs::path> files, subs;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec))
            continue;
        (it->is_directory(ec) ? subs : files).push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::sort(subs.begin(), subs.end());
    for (const fs::path &f : files)
        project_add_file(x, f.filename().c_str(), folder, nullptr, nullptr);
    for (const fs::path &s : subs) {
        int16_t id = project_folderid(s.string());
        if (!id)
            cpost("project_addfolder: could not add path %s\n", s.c_str());
        else
            project_addfolder(x, id);
    }
    return 0;
}

void project_item_addparent(t_project *x, t_dataspec *child, t_symbol *parent)
{
    (void)x;
    // Stored in lower case because project_delete_dataspec erases parents by the lower-case name
    // of the deleted item.
    child->parents.insert(project_lower(parent->name));
}

// Without force, an item that still has parents is only made implicit. Otherwise it is freed.
// Either way its name is struck from the other items' parents. If A uses B and B uses C, both
// implicit, deleting A takes B, and deleting B then takes C.
void project_delete_dataspec(t_project *x, t_dataspec *item, long force)
{
    // Copied now because the item, and with it the way to its name, may be gone before the name is
    // needed below.
    const std::string lname = project_lower(item->name->name);
    if (!force && !item->parents.empty()) {
        item->explicit_ = 0;
    } else {
        unfile(x, item);
        free_item(x, item);
    }
    // Implicit items that only this one used go with it.
    std::vector<t_dataspec *> orphans;
    // Orphans are gathered first and deleted later, since deleting changes the lists being walked.
    // An orphan's parents are already empty here, so a nested call cannot gather it a second time.
    // After a free, item is only compared, not read.
    for (auto &cat : x->items)
        for (t_dataspec *o : cat)
            if (o != item && o->parents.erase(lname) && o->parents.empty() && !o->explicit_)
                orphans.push_back(o);
    for (t_dataspec *o : orphans)
        project_delete_dataspec(x, o, 1);
    if (x->autoorganize && !x->freeing)
        project_organize_setup(x, 0);
}

// Walks from the current event context outwards until a project turns up, either as the context
// object itself or through an object's top patcher. If patcher is given, it receives the last top
// patcher seen on the way, even when no project is found, or null if there was none.
t_object *event_getproject(t_object **patcher)
{
    t_object *top = nullptr;
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous) {
        t_object *o = c->object;
        if (!o)
            continue;
        if (object_classname(o) == S("project")) {
            if (patcher)
                *patcher = top;
            return o;
        }
        t_object *p = object_attr_getobj(o, S("toppatcher"));
        if (!p)
            continue;
        top = p;
        t_object *proj = object_attr_getobj(p, S("project"));
        // The attribute is tried first; an object stored under the same name in the patcher is the
        // second choice.
        if (!proj)
            object_obex_lookup(p, S("project"), &proj);
        if (proj) {
            if (patcher)
                *patcher = top;
            return proj;
        }
    }
    if (patcher)
        *patcher = top;
    return nullptr;
}

} // extern "C"

// False means there is no project file or it could not be read; project_new then carries on with
// an empty project and builds the cache itself.
bool project_initload(t_project *x)
{
    std::string file = std::string(x->name->name) + ".kivproj";
    t_dictionary *d = nullptr;
    if (!path_exists(x->folder, file.c_str()))
        return false;
    if (dictionary_read(file.c_str(), x->folder, &d) != 0 || !d) {
        object_error(&x->ob, "%s: could not read the project file", file.c_str());
        return false;
    }
    for (auto &cat : x->items) {
        for (t_dataspec *i : cat)
            free_item(x, i);
        cat.clear();
    }
    // The map still points at the items just freed, so it must be emptied before
    // project_deserialize files new ones.
    x->byname.clear();
    project_deserialize(x, d);
    object_free(d);
    project_openactions_schedule(x);
    return true;
}
