// A project following its files on disk, reloading, its open actions,
// opening a zipped project and duplicating a project under a new name.

#include "projects/kivzlib.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/project_view.h"
#include "projects/projects_internal.h"
#include "projects/xpcoll_format.h"

#include "kernel/seams/windows_services.h"
#include "kiv.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

t_symbol *S(const char *s)
{
    return gensym(s);
}

void openactions_read(t_project *x, t_symbol *, short, t_atom *)
{
    if (x->folder >= 0 || !path_exists(x->folder, "openactions.txt"))
        return;
    t_binbuf *b = binbuf_new();
    if (binbuf_read(b, "openactions.txt", x->folder, 0) == 0)
        binbuf_eval(b, 0, nullptr, nullptr);
    object_free(b);
}

void do_reload(t_project *x, t_symbol *, short, t_atom *)
{
    std::string file = std::string(x->name->name) + ".kivproj";
    int16_t folder = x->folder;
    object_free(x);
    project_load(file.c_str(), folder);
}

// A name for a new project folder: one plain folder name.
bool plain_name(const char *name)
{
    return name && name[0] && std::strcmp(name, ".") && std::strcmp(name, "..") && !std::strchr(name, '/') &&
           !std::strchr(name, '\\');
}

// An item whose file can no longer be found (its folder deleted, say) is
// missing, and found again once its file is back; embedded items and items
// without a file have none to look for.
bool recheck(t_project *x, t_dataspec *item)
{
    if (item->embedded || item->folder == PROJECT_NOFOLDER)
        return false;
    std::string name;
    int16_t folder = 0;
    long gone = project_item_locate(x, item, name, folder) != 0;
    // The folder's record may outlive the folder: the disk has the last word.
    std::error_code ec;
    if (!gone && folder < 0)
        gone = !fs::exists(fs::path(project_folderpath(folder)) / name, ec);
    const bool changed = gone != item->missing;
    item->missing = gone;
    // A file moved to another folder is watched where it is now.
    if (!gone)
        project_watch_dataspec_forfile(x, item, folder);
    return changed;
}

} // namespace

bool project_items_recheck(t_project *x)
{
    bool changed = false;
    for (auto &cat : x->items)
        for (t_dataspec *item : cat)
            changed |= recheck(x, item);
    return changed;
}

void project_filechanged(t_project *x, const char *name, int16_t)
{
    if (x->freeing)
        return;
    if (!name || !name[0]) {
        if (!(x->autoorganize && project_organize(x, 0))) {
            project_filewatchers_stop(x);
            project_pathcache_rebuild(x);
            project_filewatchers_start(x);
        }
        if (project_items_recheck(x))
            project_view_refresh(x);
        return;
    }
    t_dataspec *item = project_finditem(x, name);
    if (!item)
        return;
    recheck(x, item);
    const std::string lname = project_lower(item->name->name);
    std::vector<t_dataspec *> orphans;
    for (auto &cat : x->items)
        for (t_dataspec *o : cat)
            if (o != item && o->parents.erase(lname) && o->parents.empty() && !o->explicit_)
                orphans.push_back(o);
    for (t_dataspec *o : orphans)
        project_delete_dataspec(x, o, 1);
    int16_t folder = item->folder;
    if (!folder) {
        std::string n = item->name->name;
        project_doresolvefile(x, n, &folder);
    }
    struct {
        const char *name;
        int16_t folder;
    } rec = {item->name->name, folder};
    object_notify(&x->ob, S("modified"), &rec);
}

void project_openactions_schedule(t_project *x)
{
    defer_low(x, pj_method(openactions_read), nullptr, 0, nullptr);
}

extern "C" {

void project_reload(t_project *x)
{
    defer_low(x, pj_method(do_reload), nullptr, 0, nullptr);
}

t_project *project_clone(t_project *x, t_symbol *newname, int16_t folder)
{
    if (!plain_name(newname ? newname->name : nullptr)) {
        object_error(&x->ob, "a duplicate needs a plain folder name");
        return nullptr;
    }
    // A project never saved has no folder to copy: its copy is the project
    // as it stands, written into a folder of its own.
    const bool unsaved = x->folder == PROJECT_NOFOLDER;
    std::string from = unsaved ? std::string() : project_folderpath(x->folder);
    std::string into = project_folderpath(folder ? folder : project_get_defaultpath(x));
    if (!unsaved && from.empty()) {
        object_error(&x->ob, "%s: the project's folder is gone", x->name->name);
        return nullptr;
    }
    if (into.empty()) {
        object_error(&x->ob, "%s: no projects folder to put the copy in", newname->name);
        return nullptr;
    }
    fs::path copy = fs::path(into) / newname->name;
    std::error_code ec;
    // A duplicate never lands on anything that exists.
    if (fs::symlink_status(copy, ec).type() != fs::file_type::not_found) {
        object_error(&x->ob, "%s exists already", copy.c_str());
        return nullptr;
    }
    if (!unsaved && project_inside(from, copy.string()))
        return nullptr;
    if (unsaved)
        fs::create_directory(copy, ec);
    else // links are copied as links: nothing they lead to is copied or written
        fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        object_error(&x->ob, "%s: %s", copy.c_str(), ec.message().c_str());
        fs::remove_all(copy, ec);
        return nullptr;
    }
    std::string oldfile = std::string(x->name->name) + ".kivproj",
                newfile = std::string(newname->name) + ".kivproj";
    if (!unsaved)
        fs::rename(copy / oldfile, copy / newfile, ec);
    int16_t id = project_folderid(copy.string());
    t_dictionary *d = nullptr;
    if (unsaved)
        d = project_serialize(x);
    else if (id && (dictionary_read(newfile.c_str(), id, &d) != 0 || !d))
        d = nullptr;
    if (!id || !d) {
        object_error(&x->ob, "%s: can't read %s", copy.c_str(), newfile.c_str());
        if (d)
            object_free(d);
        if (unsaved)
            fs::remove_all(copy, ec);
        return nullptr;
    }
    dictionary_deleteentry(d, S("name"));
    dictionary_appendsym(d, S("name"), newname);
    t_object *sp = nullptr;
    if (dictionary_getdictionary(d, S("searchpath"), &sp) == 0 && sp)
        dictionary_deleteentry(reinterpret_cast<t_dictionary *>(sp), S("0"));
    const bool written = dictionary_write(d, newfile.c_str(), id) == 0;
    object_free(d);
    if (!written) {
        object_error(&x->ob, "%s: can't write %s", copy.c_str(), newfile.c_str());
        if (unsaved)
            fs::remove_all(copy, ec);
        return nullptr;
    }
    return project_new(newname, id, PROJECT_FLAG_DONTOPEN);
}

t_object *project_unpack(const char *archive, int16_t folder)
{
    std::string dest = project_folderpath(folder);
    if (!archive || dest.empty())
        return nullptr;
    // Unpacked into a fresh folder first, so that a refused archive leaves
    // nothing half-written beside the user's projects.
    fs::path tmp = fs::path(dest) / (".unpack-" + std::to_string(systime_ticks()));
    std::error_code ec;
    fs::create_directory(tmp, ec);
    if (ec || kivzlib_unzip(archive, tmp.c_str()) != 0) {
        object_error(nullptr, "%s: not a project archive, or it names files outside its folder", archive);
        fs::remove_all(tmp, ec);
        return nullptr;
    }
    fs::path found;
    for (fs::recursive_directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".kivproj") {
            found = it->path();
            break;
        }
    if (found.empty() || found.parent_path() == tmp) {
        object_error(nullptr, "%s: no project folder in the archive", archive);
        fs::remove_all(tmp, ec);
        return nullptr;
    }
    fs::path top = tmp / fs::relative(found.parent_path(), tmp, ec).begin()->string();
    fs::path target = fs::path(dest) / top.filename();
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
        object_error(nullptr, "%s exists already", target.c_str());
        fs::remove_all(tmp, ec);
        return nullptr;
    }
    fs::rename(top, target, ec);
    fs::remove_all(tmp, ec);
    if (ec)
        return nullptr;
    fs::path projfolder = target / fs::relative(found.parent_path(), top, ec);
    return project_load(found.filename().c_str(), project_folderid(projfolder.lexically_normal().string()));
}

// Archives a duplicate of the project, consolidated, as a zip of its folder.
long project_archive(t_project *x, const char *zipfile)
{
    int16_t temp = path_tempfolder();
    std::string name = fs::path(zipfile).stem().string();
    t_project *dup = project_clone(x, S(name.c_str()), temp);
    if (!dup)
        return -1;
    std::string folder = project_folderpath(dup->folder);
    project_consolidate(dup, 1, 0);
    project_free(dup);
    long r = kivzlib_zip(folder.c_str(), zipfile);
    if (r == 0) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return r;
}

} // extern "C"
