// Keeping the project folder organised, following it on disk, the open
// actions, and the services projects give the file layer.
//
// Nothing outside the project folder is ever moved, deleted or overwritten:
// every move is checked to start and end inside the folder once links are
// followed, links themselves are never moved or walked into, and a clash of
// names goes to a duplicates folder instead of over the other file.

#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/projects_internal.h"

#include "kernel/files/files_seams.h"
#include "kernel/files/path_services.h"
#include "kernel/prefs/prefs_seams.h"
#include "kernel/seams/projects_services.h"
#include "kernel/seams/windows_services.h"
#include "kiv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// Sorts the files of a project folder into category subfolders, keeps watchers on folders and item
// files, opens items, and looks after the default folders for new projects. A run goes from
// project_organize_setup to project_organize, which stops the folder watchers, has organise_folder
// plan and then carry out the moves, rebuilds the path cache if something moved, and starts the
// watchers again; x->organising keeps a second run out meanwhile. The default folder functions
// share s_default, one slot for ordinary and one for device projects. project_startup_services
// hands the file layer and the preferences their entry points, so it has to run before either can
// reach them.
t_symbol *S(const char *s)
{
    return gensym(s);
}

// Indexes match x->watchers, so the two must keep the same length and order. Entry 0 stands for
// the project folder itself and is exempt from the directory test in project_filewatchers_start.
const char *const k_watched[6] = {"", "patchers", "media", "data", "code", "other"};

// Names the organiser leaves where they lie. The two suffix tests look anywhere in the name, so
// "set.kivproj.old" is left alone as well.
bool special_name(const std::string &n)
{
    return n.empty() || n[0] == '.' || n == "openactions.txt" || n.find(".okvd") != std::string::npos ||
           n.find(".kivproj") != std::string::npos || n == "package.json" || n == "package-lock.json";
}

// One planned step: a file to move into a category folder, or an empty folder to delete.
struct t_move {
    fs::path from;   // empty: delete `folder` when it is empty
    fs::path folder; // the category folder, or the folder to delete
    std::string category;
};

// The state of one run, handed by reference through the recursion. `moved` decides at the end
// whether the path cache is rebuilt, and the single `duplicates` name gathers the clashes of a run
// in one folder.
struct t_organiser {
    t_project *x;
    fs::path root;
    std::string duplicates; // the run's subfolder of "duplicates"
    bool force;
    bool moved = false;
};

// Compares size and modification time and does not read the contents. An error on either side
// gives false, so a file that can't be examined counts as different.
bool same_file(const fs::path &a, const fs::path &b)
{
    std::error_code ec1, ec2, ec3, ec4;
    return fs::file_size(a, ec1) == fs::file_size(b, ec2) && !ec1 && !ec2 &&
           fs::last_write_time(a, ec3) == fs::last_write_time(b, ec4) && !ec3 && !ec4;
}

// A free name in `dir` for `name`: the name itself, else with " 2", " 3"...
fs::path free_name(const fs::path &dir, const std::string &name)
{
    std::error_code ec;
    fs::path p = dir / name;
    fs::path stem = fs::path(name).stem(), ext = fs::path(name).extension();
    // symlink_status does not follow links, so a link whose target is gone still counts as a taken
    // name. The number goes before the extension: "kick.wav", then "kick 2.wav", then "kick
    // 3.wav".
    for (int n = 2; fs::symlink_status(p, ec).type() != fs::file_type::not_found; n++)
        p = dir / (stem.string() + " " + std::to_string(n) + ext.string());
    return p;
}

// Both ends must lie inside the project. The target is checked through its parent folder with a
// made-up leaf, because it is the folder that matters. A rename replaces an existing file, so
// callers settle what to do about a taken name before they come here.
bool safe_rename(t_organiser &o, const fs::path &from, const fs::path &to)
{
    std::string r = o.root.string();
    if (!project_inside(r, from.string()) || !project_inside(r, to.parent_path().string() + "/x"))
        return false;
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

// Returns true when the folder is empty afterwards.
bool organise_folder(t_organiser &o, const fs::path &dir, const std::string &dirname)
{
    std::error_code ec;
    std::vector<t_move> work;
    // The entries are copied out first because the folder changes during the run, and an iterator
    // over a changing directory may miss or repeat entries. Sorting makes the outcome the same
    // from run to run.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    long remaining = long(entries.size());
    const int16_t dirid = project_folderid(dir.string());
    for (const fs::path &p : entries) {
        const std::string leaf = p.filename().string();
        // Has to come before the directory test, which follows links and would take a link to a
        // folder for a folder.
        if (fs::is_symlink(p, ec))
            continue;
        if (fs::is_directory(p, ec)) {
            if (leaf == "_ConsolidateTemp" || project_folder_filtered(o.x, dir.c_str(), leaf.c_str(), 1))
                continue;
            // Subfolders are finished before this folder's own moves begin. An emptied one is
            // queued for deletion only if it bears a category's name; other empty folders stay.
            if (organise_folder(o, p, leaf) && project_category_index(leaf.c_str()) >= 0)
                work.push_back({{}, p, {}});
            continue;
        }
        if (special_name(leaf))
            continue;
        // Without force, only files the project already has as items are moved; strays stay where
        // they are.
        if (!o.force && !project_finditem(o.x, leaf.c_str()))
            continue;
        std::string kind = project_kindof(leaf.c_str(), dirid);
        // For a file of category "media": root/media/a stays, root/media/drums/a moves up because
        // "drums" is not the category, and root/old/media/a moves because that "media" is not
        // directly under the root.
        std::string category = project_category_name(project_category_forkind(kind.c_str()))->name;
        // Files of a category folder's subfolders move up into it.
        if (category != dirname || dir.parent_path() != o.root)
            work.push_back({p, o.root / category, category});
    }
    for (const t_move &m : work) {
        if (m.from.empty()) {
            // Emptiness is tested again because an earlier step may have filled the folder: with
            // "data" empty at the scan, a root file "a" of that category sorts first and is moved
            // into it, so the folder must stay.
            if (fs::is_empty(m.folder, ec) && project_inside(o.root.string(), m.folder.string())) {
                fs::remove(m.folder, ec);
                o.moved = true;
            }
            continue;
        }
        const std::string leaf = m.from.filename().string();
        // The item's watcher goes before its file moves, or it would be left on the folder the
        // file has gone from.
        if (t_dataspec *item = project_finditem(o.x, leaf.c_str()))
            project_item_unwatch(item);
        if (fs::is_symlink(m.folder, ec))
            continue; // a category folder leading out of the project is never written into
        fs::create_directory(m.folder, ec);
        fs::path dest = m.folder / leaf;
        if (fs::symlink_status(dest, ec).type() == fs::file_type::not_found) {
            if (safe_rename(o, m.from, dest)) {
                o.moved = true;
                remaining--;
            }
        } else if (same_file(m.from, dest)) {
            // The rename puts this copy over its twin in the category folder, so one file is left.
            object_warn(&o.x->ob, "Multiple identical files named %s were found in the project folder. Merged to %s.",
                        leaf.c_str(), m.category.c_str());
            if (safe_rename(o, m.from, dest)) {
                o.moved = true;
                remaining--;
            }
        } else if (m.from.parent_path() == o.root) {
            // The copy in the root gives way and the one in the category folder keeps the name.
            // free_name covers several copies of one name set aside in the same run.
            fs::path dup = o.root / "duplicates" / o.duplicates;
            fs::create_directories(dup, ec);
            if (safe_rename(o, m.from, free_name(dup, leaf))) {
                o.moved = true;
                remaining--;
                object_warn(&o.x->ob,
                            "Multiple files named %s were found in the project folder. The copy in the root was "
                            "disabled to %s.",
                            leaf.c_str(), o.duplicates.c_str());
            }
        } else {
            // Neither copy lies in the root, so there is no rule for which one should win. Both
            // stay and the user is told.
            object_error(&o.x->ob,
                         "Multiple files named %s were found in the project folder (this one in %s). Please remove "
                         "or rename any unused copies.",
                         leaf.c_str(), m.category.c_str());
        }
        // Looked up afresh, then watched where the file now lies.
        if (t_dataspec *item = project_finditem(o.x, leaf.c_str()))
            project_watch_dataspec(o.x, item);
    }
    // Skipped files, links and filtered folders count as content, so a folder that holds any of
    // them is kept by the caller.
    return fs::is_empty(dir, ec);
}

// Local time in fields of fixed width, so the folders sort by age. tm_mon counts from 0 and
// tm_year from 1900, hence the additions: a tm_mon of 0 prints as 01.
std::string duplicates_name()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "duplicates_%.4u-%.2u-%.2u_%.2u-%.2u-%.2u", unsigned(tm.tm_year + 1900),
                  unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour), unsigned(tm.tm_min),
                  unsigned(tm.tm_sec));
    return buf;
}

// Runs later, from project_open_deferred. It gets a name and not an item, so if the item has been
// deleted in between the lookup finds nothing and nothing opens.
void open_item(t_project *x, t_symbol *name, short, t_atom *)
{
    project_open_patcher(x, name, 1);
}

// The file layer's services for the current project.
t_project *current()
{
    return reinterpret_cast<t_project *>(event_getproject(nullptr));
}

short svc_locatefile(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types, short count, long flags)
{
    // The project's own search ends in the global one, which asks the file
    // layer again: that inner search must not come back to the project.
    static thread_local bool s_inside = false;
    // A nested call on the same thread sees no project and answers -1. The flag is per thread, so
    // a search running on another thread is not turned away.
    t_project *x = s_inside ? nullptr : current();
    if (!x)
        return -1;
    s_inside = true;
    short r = project_object_locatefile(x, name, path, type, types, count, flags);
    s_inside = false;
    return r;
}

int16_t svc_defaultpotentialvol(long which)
{
    return project_getdefaultpotentialvol(which);
}

long svc_getsearchpath(int16_t **list)
{
    t_project *x = current();
    if (!x) {
        *list = nullptr;
        return 0;
    }
    return project_getsearchpath(x, list);
}

bool svc_project_current()
{
    return current() != nullptr;
}

// The entries are positional and must follow the field order of t_filesseam_projects.
const t_filesseam_projects k_seam = {svc_locatefile, svc_defaultpotentialvol, svc_getsearchpath};

} // namespace

// Returns 1 when a file was moved or a folder removed, 0 when nothing changed or the run was
// refused. `force` does two things: it runs even with patchers open, and it also moves files that
// are not items.
extern "C" long project_organize(t_project *x, long force)
{
    std::string root = project_folderpath(x->folder);
    if (root.empty() || x->organising)
        return 0;
    if (!force && x->opencount)
        return 0;
    x->organising = 1;
    // Stopped first, so that the run's own moves are not reported back as changes on disk.
    project_filewatchers_stop(x);
    t_organiser o{x, fs::path(root), duplicates_name(), force != 0};
    organise_folder(o, o.root, x->name->name);
    // Done before the watchers start, so that whatever they report meets a cache that knows the
    // new places.
    if (o.moved)
        project_pathcache_rebuild(x);
    project_filewatchers_start(x);
    x->organising = 0;
    return o.moved ? 1 : 0;
}

// The way in for automatic runs. If the path cache is not built yet or organising is off, the
// folder watchers are freed, not just stopped.
long project_organize_setup(t_project *x, long force)
{
    if (x->cachebuilt && x->autoorganize)
        return project_organize(x, force);
    project_filewatchers_free(x);
    return 0;
}

// Can be called repeatedly: it brings the watchers in line with the folders that exist now. Real
// folders have negative ids, so 0 or more means there is nothing to watch.
void project_filewatchers_start(t_project *x)
{
    if (x->freeing || x->folder >= 0 || !x->autoorganize)
        return;
    std::string root = project_folderpath(x->folder);
    for (int i = 0; i < 6; i++) {
        std::error_code ec;
        // A subfolder that has gone loses its watcher; once it exists again, the next call makes a
        // new one.
        if (i && !fs::is_directory(fs::path(root) / k_watched[i], ec)) {
            if (x->watchers[i]) {
                object_free(x->watchers[i]);
                x->watchers[i] = nullptr;
            }
            continue;
        }
        if (!x->watchers[i])
            x->watchers[i] = filewatcher_new(&x->ob, x->folder, k_watched[i]);
        if (x->watchers[i] && !object_attr_getchar(x->watchers[i], S("started")))
            filewatcher_start(x->watchers[i]);
    }
}

// Keeps the watcher objects, so that project_filewatchers_start can set them going again.
void project_filewatchers_stop(t_project *x)
{
    for (t_object *w : x->watchers)
        if (w)
            filewatcher_stop(w);
}

void project_filewatchers_free(t_project *x)
{
    // By reference, so that each slot is cleared and a later start makes a new watcher.
    for (t_object *&w : x->watchers)
        if (w) {
            object_free(w);
            w = nullptr;
        }
}

// A folder of 0 means find the file first; any other value is taken as the place where it lies.
void project_watch_dataspec_forfile(t_project *x, t_dataspec *item, int16_t folder)
{
    if (x->freeing || !item)
        return;
    if (!folder) {
        std::string name;
        if (item->missing || item->embedded || item->folder == PROJECT_NOFOLDER ||
            project_item_locate(x, item, name, folder) != 0)
            return;
    }
    if (item->watcher) {
        if (object_attr_getlong(item->watcher, S("path")) == folder)
            return;
        // A watcher of the folder the file has left would never report again.
        project_item_unwatch(item);
    }
    // Tested again because a caller who names the folder skips the block above.
    if (item->missing || item->embedded || item->folder == PROJECT_NOFOLDER || folder >= 0)
        return;
    if ((item->watcher = filewatcher_new(&x->ob, folder, item->name->name)))
        filewatcher_start(item->watcher);
}

void project_watch_dataspec(t_project *x, t_dataspec *item)
{
    project_watch_dataspec_forfile(x, item, 0);
}

void project_item_unwatch(t_dataspec *item)
{
    if (item->watcher) {
        object_free(item->watcher);
        item->watcher = nullptr;
    }
}


// Passes the name, since the item may be deleted before the deferred call runs.
void project_open_deferred(t_project *x, t_dataspec *item)
{
    defer_low(x, pj_method(open_item), item->name, 0, nullptr);
}

namespace
{

// The default folders of new projects (0) and device projects (1), as the
// user chose them: the text, and the folder's id once it exists.
struct t_defaultfolder {
    std::string text;
    int16_t id = 0;
};
// An id of 0 with a text means the folder is chosen but not known to exist; an empty text means
// nothing is chosen yet.
t_defaultfolder s_default[2];

const char *proper_name(long device)
{
    return device ? "Kiv for Tarn Devices" : "Projects";
}

// Says whether a folder is itself a projects folder, so that callers don't put another "Projects"
// inside it. Ordinary projects have two accepted names, device projects one.
bool is_proper(const std::string &leaf, long device)
{
    return leaf == proper_name(device) || (!device && leaf == "Kiv 6 Projects");
}

// The folders for new projects in the user's program folder, when they exist.
int16_t existing_default(long device)
{
    std::string base = project_folderpath(path_userkivfolder());
    if (base.empty())
        return 0;
    std::error_code ec;
    // In order of preference. The null entry for devices is skipped by the loop.
    const char *const names[] = {proper_name(device), device ? nullptr : "Kiv 6 Projects"};
    for (const char *n : names)
        if (n && fs::is_directory(fs::path(base) / n, ec) && !fs::is_symlink(fs::path(base) / n, ec))
            return project_folderid((fs::path(base) / n).string());
    return 0;
}

// The buffer must hold MAX_PATH_CHARS, the limit the called function writes up to.
void pref_get(char *text, long device)
{
    project_getdefaultpotentialpath(text, device);
}

void pref_set(char *text, long device)
{
    project_setdefaultpotentialpath(text, device);
}

const t_prefseam_projects k_prefs = {pref_get, pref_set};

} // namespace

extern "C" int16_t project_getdefaultpotentialvol(long device)
{
    const long d = device ? 1 : 0;
    // The stored id is resolved again each time because the folder may have been deleted since.
    if (s_default[d].id && !project_folderpath(s_default[d].id).empty())
        return s_default[d].id;
    if (!s_default[d].text.empty())
        return 0; // the chosen folder is made when a project first needs it
    return existing_default(d);
}

// Takes a folder as the place for projects: one with a proper name is used as it is, while picking
// "Music" gives "Music/Projects", made if needed.
extern "C" void project_setdefaultpath(int16_t folder, long device)
{
    const long d = device ? 1 : 0;
    const std::string p = project_folderpath(folder);
    if (p.empty())
        return;
    fs::path dir(p);
    std::error_code ec;
    if (!is_proper(dir.filename().string(), d)) {
        dir /= proper_name(d);
        fs::create_directory(dir, ec);
    }
    // The stored default changes only once the folder has an id; on failure the earlier choice
    // stands.
    if (int16_t id = project_folderid(dir.string())) {
        s_default[d].id = id;
        s_default[d].text = dir.string();
    }
}

// `text` is read and then rewritten, so it needs room for MAX_PATH_CHARS. It comes back as the
// folder settled on, or empty if the path was refused; null or empty input changes nothing.
extern "C" void project_setdefaultpotentialpath(char *text, long device)
{
    const long d = device ? 1 : 0;
    if (!text || !*text)
        return;
    fs::path in(text);
    // Only a whole path names a folder here.
    if (!in.is_absolute() || in.filename().empty()) {
        text[0] = 0;
        return;
    }
    in = in.lexically_normal();
    std::error_code ec;
    fs::path chosen;
    if (fs::is_directory(in, ec)) {
        chosen = is_proper(in.filename().string(), d) ? in : in / proper_name(d);
    } else {
        // The path is not a folder yet, so its last part is replaced: "/a/Stuff" gives
        // "/a/Projects". The two names tested below, directly in the documents folder, lead to the
        // program folder instead.
        const std::string leaf = in.filename().string();
        const std::string docs = project_folderpath(path_userdocfolder());
        const std::string user = project_folderpath(path_userkivfolder());
        const bool indocs = !docs.empty() && in.parent_path() == fs::path(docs).lexically_normal();
        if (indocs && (leaf == "Kiv 6 Projects" || leaf == "Kiv for Tarn Devices") && !user.empty())
            chosen = fs::path(user) / proper_name(d);
        else
            chosen = in.parent_path() / proper_name(d);
    }
    // The folder chosen before goes when nothing was ever put in it.
    if (s_default[d].id && chosen.string() != s_default[d].text) {
        const std::string before = project_folderpath(s_default[d].id);
        if (!before.empty() && fs::is_directory(before, ec) && fs::is_empty(before, ec))
            fs::remove(before, ec);
    }
    s_default[d].text = chosen.string();
    // With an id of 0, project_get_defaultpath makes the folder when a project first needs it.
    s_default[d].id = fs::is_directory(chosen, ec) ? project_folderid(chosen.string()) : 0;
    std::snprintf(text, MAX_PATH_CHARS, "%s", s_default[d].text.c_str());
}

extern "C" void project_getdefaultpotentialpath(char *text, long device)
{
    const long d = device ? 1 : 0;
    if (!text)
        return;
    // With nothing chosen, an existing default folder is adopted into s_default, so later calls
    // treat it as the user's choice.
    if (s_default[d].text.empty())
        if (int16_t id = existing_default(d)) {
            s_default[d].id = id;
            s_default[d].text = project_folderpath(id);
        }
    std::snprintf(text, MAX_PATH_CHARS, "%s", s_default[d].text.c_str());
}

// Unlike project_getdefaultpotentialvol, this creates folders. It tries the default in use, then
// the chosen path, then the standard folder under the program folder. A null project counts as an
// ordinary one.
extern "C" int16_t project_get_defaultpath(t_project *x)
{
    const long device = x && project_is_device(x) ? 1 : 0;
    if (int16_t id = project_getdefaultpotentialvol(device))
        return id;
    // The folder the user chose, made now that a project needs it.
    if (!s_default[device].text.empty()) {
        std::error_code ec;
        const fs::path chosen(s_default[device].text);
        fs::create_directories(chosen, ec);
        if (int16_t id = project_folderid(chosen.string())) {
            project_setdefaultpath(id, device);
            if (s_default[device].id)
                return s_default[device].id;
        }
    }
    std::string base = project_folderpath(path_userkivfolder());
    if (base.empty()) {
        // A user who has not used the program folder yet gets it, in the
        // documents folder, when a project first needs a place.
        const std::string docs = project_folderpath(path_userdocfolder());
        if (docs.empty())
            return 0;
        base = (fs::path(docs) / path_userkivfoldername()).string();
    }
    std::error_code ec;
    fs::path p = fs::path(base) / proper_name(device);
    fs::create_directories(p, ec);
    int16_t id = project_folderid(p.string());
    // If the folder could not be made, the program folder itself serves.
    return id ? id : path_userkivfolder();
}

void project_startup_services(void)
{
    filesseam_set_projects(&k_seam);
    // The default folders the preferences hold from here on, and those
    // they were given before.
    prefseam_set_projects(&k_prefs);
    path_services_get()->project_current = svc_project_current;
}

extern "C" t_object *project_open_dataspec_vis(t_project *x, t_dataspec *item, long visible)
{
    // An open item is brought to the front whatever `visible` says, so it is not loaded twice.
    if (item->patcher) {
        object_method(item->patcher, S("front"));
        return item->patcher;
    }
    char buf[MAX_PATH_CHARS];
    std::snprintf(buf, sizeof buf, "%s", item->name->name);
    int16_t folder = 0;
    long local = item->local;
    t_fourcc type = 0;
    // An item bound to a folder outside the project's search is found there.
    if (item->folder < 0 && item->folder != PROJECT_NOFOLDER && path_exists(item->folder, buf)) {
        folder = item->folder;
        t_fileinformation info{};
        if (path_fileinfo(buf, folder, &info) == 0)
            type = info.type;
    } else if (project_locatefile_flags(x, buf, &folder, &type, nullptr, 0, &local, 0) != 0)
        return nullptr;
    // Files that are not documents (patchers, devices, snippets) open in the
    // text editor.
    t_fourcc documents[TYPELIST_MAX];
    short ndocuments = 0;
    typelist_make(documents, 0x1 | 0x8 | 0x40, &ndocuments);
    if (!type || !typelist_included(type, documents, ndocuments)) {
        // Null here does not mean failure: the file opens in the text editor, and there is no
        // patcher to return or count.
        windows_jed_openfile(buf, folder);
        return nullptr;
    }
    // The load runs in a context that carries the project. The context is ended before the result
    // is tested, so it is closed on failure too.
    eventcontext_begin(EVENTCONTEXT_CLASS_UNKNOWN, 0, nullptr, &x->ob);
    t_object *p = reinterpret_cast<t_object *>(fileload_type(buf, folder, type));
    eventcontext_end();
    if (!p)
        return nullptr;
    object_attr_setobj(p, S("project"), &x->ob);
    if (visible)
        object_method(p, S("vis"));
    object_attach_byptr(&x->ob, p);
    item->patcher = p;
    // Counted here and read by project_organize, which does not run unforced while patchers are
    // open.
    x->opencount++;
    return p;
}

extern "C" t_object *project_open_patcher(t_project *x, t_symbol *name, long visible)
{
    t_dataspec *item = nullptr;
    // The exact symbol among the patchers comes first. The wider search after it may hit another
    // category, which is refused below.
    for (t_dataspec *i : x->items[0])
        if (i->name == name)
            item = i;
    if (!item)
        item = project_finditem(x, name->name);
    if (!item || item->category != 0)
        return nullptr;
    return project_open_dataspec_vis(x, item, visible);
}
