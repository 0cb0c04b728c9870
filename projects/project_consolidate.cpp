// Consolidating a project (every item's file copied into its category
// folder, files no item uses set aside in "_DeletedItems") and
// deconsolidating it (items use copies found elsewhere again).
//
// Files are moved only inside the project folder; files outside it are only
// ever copied in, never moved, deleted or written.

#include "projects/project.h"
#include "projects/project_internal.h"

#include "kiv.h"
#include "kiv_dialog.h"

#include <cstring>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// Sorts a project folder by emptying it into "_ConsolidateTemp" and putting back what the items
// use. Each item's file is then located and moved or copied into its category folder, and the
// remainder goes to "_DeletedItems". Deconsolidating takes the same route with the project's own
// search entries disabled, so that copies outside are found. File watching and autoorganize are
// off while files move and come back at the end. Archiving branches off to archive before anything
// is closed or moved.
bool special_name(const std::string &n)
{
    return n.empty() || n[0] == '.' || n == "openactions.txt" || n.find(".okvd") != std::string::npos ||
           n.find(".kivproj") != std::string::npos || n == "package.json" || n == "package-lock.json";
}

// Moves `from` to `to` inside the project, never over another file.
bool move_inside(const fs::path &root, const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so even a dangling link at the destination counts
    // as taken. The test is needed because a POSIX rename silently replaces an existing file.
    if (!project_inside(root.string(), from.string()) || !project_inside(root.string(), to.string()) ||
        fs::symlink_status(to, ec).type() != fs::file_type::not_found)
        return false;
    // rename doesn't create missing folders, so the destination's parents are made first.
    fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    return !ec;
}

// Moves every entry of `from` into `to` (merging folders), then removes
// `from` when it is left empty.
void merge_into(const fs::path &root, const fs::path &from, const fs::path &to, bool skipspecial, bool filtered)
{
    std::error_code ec;
    // The listing is finished before anything moves, since it is unspecified whether a directory
    // iterator notices entries that go away under it.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const fs::path &p : entries) {
        const std::string leaf = p.filename().string();
        if (skipspecial && special_name(leaf))
            continue;
        // A link to a folder is moved as a single entry, so nothing behind the link is walked.
        if (fs::is_directory(p, ec) && !fs::is_symlink(p, ec)) {
            if (filtered && project_folder_filtered(nullptr, from.c_str(), leaf.c_str(), 1))
                continue;
            // A folder whose name is free moves whole in one rename. Otherwise the two are merged,
            // and the inner call drops both filters, so they apply to the first level only.
            if (fs::exists(to / leaf, ec))
                merge_into(root, p, to / leaf, false, false);
            else
                move_inside(root, p, to / leaf);
            continue;
        }
        fs::path dest = to / leaf;
        // Looks for a free name by counting from 2: if a.txt is taken it tries "a 2.txt", then "a
        // 3.txt".
        for (int n = 2; fs::symlink_status(dest, ec).type() != fs::file_type::not_found; n++)
            dest = to / (fs::path(leaf).stem().string() + " " + std::to_string(n) + fs::path(leaf).extension().string());
        move_inside(root, p, dest);
    }
    // Entries that were skipped or could not be moved keep the folder alive.
    if (fs::is_empty(from, ec))
        fs::remove(from, ec);
}

// Archiving: the file the user picks, then the project's zipped duplicate
// or, for a device project, the device snapshot.
long archive(t_project *x)
{
    const bool device = project_is_device(x) != 0;
    std::string name = x->name->name;
    // Echo.okvd becomes Echo here. The ending is put back after the time stamp, giving a
    // suggestion that ends in .okvd.zip.
    if (device)
        if (auto pos = name.find(".okvd"); pos != std::string::npos)
            name.resize(pos);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const char *extension = device ? ".zip" : ".kivzip";
    char file[MAX_FILENAME_CHARS];
    // tm counts years from 1900 and months from 0, hence the additions.
    std::snprintf(file, sizeof file, "%s_%4d%02d%02d_%02d%02d%02d%s%s", name.c_str(), tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, device ? ".okvd" : "", extension);
    const t_fourcc type = device ? KIV_FOURCC('z', 'i', 'p', ' ') : KIV_FOURCC('k', 'Z', 'i', 'p');
    t_fourcc types[1] = {type};
    t_fourcc chosen = type;
    short folder = 0;
    dialog_setkey(KIV_FOURCC('p', 'Z', 'I', 'P'));
    // A dialog that ends without a choice is not an error, so the result is 0.
    if (saveasdialog_extended(file, &folder, &chosen, types, 1) != 0)
        return 0;
    std::string target = file;
    // The length is compared first because the subtraction would wrap around for a shorter name
    // and compare would throw. A typed "backup" becomes "backup.zip" for a device.
    if (target.size() < std::strlen(extension) ||
        target.compare(target.size() - std::strlen(extension), std::string::npos, extension) != 0)
        target += extension;
    const std::string dir = project_folderpath(folder);
    if (dir.empty())
        return -1;
    const std::string zip = (fs::path(dir) / target).string();
    if (device) {
        const long r = project_freezedevice_and_ziptofile(x, x->name->name, folder, zip.c_str());
        if (r != 0)
            object_error(&x->ob, "%s: could not create device project snapshot", x->name->name);
        return r;
    }
    return project_archive(x, zip.c_str());
}

} // namespace

// A nonzero consolidate gathers the files, and zero releases them. Except when archiving, the
// result is 0 however far the work got, so callers can't read success from it.
extern "C" long project_consolidate(t_project *x, long consolidate, long archiving)
{
    const std::string rootpath = project_folderpath(x->folder);
    if (rootpath.empty())
        return 0;
    if (archiving)
        return archive(x);
    const fs::path root(rootpath);
    // 1. Close the item patchers; one that refuses stops everything here.
    for (auto &cat : x->items)
        for (t_dataspec *i : cat) {
            if (i->patcher && i->folder != PROJECT_NOFOLDER) {
                // The field is read again after the close message: if it is still set, the patcher
                // stayed open and its file must not be moved.
                object_method(i->patcher, gensym("wclose"));
                if (i->patcher) // it refused to close
                    return 0;
                // Remembered for the last loop, which opens these patchers again.
                i->reopen = 1;
            }
            project_item_unwatch(i);
        }
    // Kept aside and switched off so that nothing organizes the folder while its files are in
    // transit.
    const long autoorganize = x->autoorganize;
    x->autoorganize = 0;
    // Done before the first move, so the watchers don't report the moves as outside changes.
    project_filewatchers_free(x);
    // 2. Everything but the special names goes into the temporary folder.
    const fs::path temp = root / "_ConsolidateTemp";
    std::error_code ec;
    fs::create_directory(temp, ec);
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const fs::path &p : entries) {
        const std::string leaf = p.filename().string();
        // The temporary folder is itself an entry of the root and must not be moved into itself.
        if (p == temp || special_name(leaf) || fs::is_symlink(p, ec))
            continue;
        if (fs::is_directory(p, ec)) {
            if (project_folder_filtered(x, rootpath.c_str(), leaf.c_str(), 1))
                continue;
            // Making the folder first and merging into it, instead of renaming the whole, lets
            // special and filtered entries stay behind in the original.
            fs::create_directory(temp / leaf, ec);
            merge_into(root, p, temp / leaf, true, true);
            if (fs::is_empty(temp / leaf, ec))
                fs::remove(temp / leaf, ec);
        } else {
            move_inside(root, p, temp / leaf);
        }
    }
    // Deconsolidating searches without the project folder, so that copies
    // found elsewhere serve again.
    for (t_searchentry &e : x->searchpath)
        if (e.self)
            e.enabled = consolidate != 0;
    // The lookups below depend on this cache, so it is rebuilt only after the files have moved and
    // the search entries are switched.
    project_pathcache_rebuild(x);
    // 3. Place every item.
    for (auto &cat : x->items)
        for (t_dataspec *i : cat) {
            if (i->folder == PROJECT_NOFOLDER)
                continue;
            char name[MAX_PATH_CHARS];
            std::snprintf(name, sizeof name, "%s", i->name->name);
            int16_t where = 0;
            // Passed by address to the lookup and read back afterwards, when a deconsolidated item
            // takes it over.
            long local = consolidate ? 1 : 0;
            const fs::path catfolder = root / project_category_name(i->category)->name;
            const bool found = project_locatefile_flags(x, name, &where, nullptr, nullptr, 0, &local, 0) == 0;
            const fs::path at = found ? fs::path(project_folderpath(where)) / name : fs::path();
            if (!consolidate) {
                // The item now uses the outside copy. A copy of its own in the temporary folder is
                // left there and ends up in "_DeletedItems".
                if (found && !project_inside(rootpath, at.string())) {
                    i->local = local;
                    continue;
                }
                // Only the project's copy exists: it goes back into its category folder.
                for (fs::recursive_directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec))
                    if (it->path().filename() == i->name->name && it->is_regular_file(ec)) {
                        move_inside(root, it->path(), catfolder / i->name->name);
                        // The first match is enough, and the move has just changed the tree being
                        // walked. Further files of that name remain to be set aside.
                        break;
                    }
                i->local = 1;
                i->folder = 0;
                continue;
            }
            if (!found)
                continue;
            // Files in the temporary folder are moved, files outside the project are copied. One
            // elsewhere inside the project, such as in a filtered folder, stays where it is.
            if (project_inside(temp.string(), at.string())) {
                move_inside(root, at, catfolder / name);
            } else if (!project_inside(rootpath, at.string())) {
                fs::create_directories(catfolder, ec);
                // With no options a file already at the destination is reported through ec and not
                // overwritten.
                fs::copy_file(at, catfolder / name, fs::copy_options::none, ec);
            }
            i->local = 1;
            // The old folder id is dropped, since the file may no longer be there.
            i->folder = 0;
            i->changed = 0;
        }
    for (t_searchentry &e : x->searchpath)
        if (e.self)
            e.enabled = true;
    // 4. What no item took is set aside.
    if (fs::exists(temp, ec) && !fs::is_empty(temp, ec)) {
        fs::create_directory(root / "_DeletedItems", ec);
        merge_into(root, temp, root / "_DeletedItems", false, false);
    }
    // remove deletes only an empty folder, so a file that could not be set aside is kept.
    fs::remove(temp, ec);
    // Placing and setting aside moved files again after the first rebuild.
    project_pathcache_rebuild(x);
    for (auto &cat : x->items)
        for (t_dataspec *i : cat) {
            // Watching starts only now that the files have reached their final places, and
            // patchers are reopened after it.
            project_watch_dataspec(x, i);
            if (i->reopen) {
                i->reopen = 0;
                project_open_deferred(x, i);
            }
        }
    x->autoorganize = autoorganize;
    if (autoorganize)
        project_organize(x, 0);
    return 0;
}
