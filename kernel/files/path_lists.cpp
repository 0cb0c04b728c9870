// Path lists: ordered folders in which files are looked for. A list never
// holds two entries of the same folder.

#include "kernel/files/path_internal.h"
#include "kiv_locate.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kernel/platform/fsref.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace
{

// Builds and frees linked lists of folder ids, in which entries keep the order they were added.
// path_build adds one folder and, when asked to recurse, has path_build_children add the folders
// below it, depth first. Both add through pathlink_append, which refuses an id already listed and
// reports each new entry to path_list_appended. That refusal is also what keeps a folder from
// being walked twice.
bool filtered_name(const char *name)
{
    return path_folder_filtered_by_name(name) || path_checkskiplist(name);
}

// The subfolders of a folder (packages count as files), sorted by name
// without regard to case.
std::vector<std::string> subfolders(const char *syspath)
{
    std::vector<std::string> out;
    DIR *d = opendir(syspath);
    // A folder that cannot be opened looks the same to the caller as one without subfolders.
    if (!d)
        return out;
    while (struct dirent *e = readdir(d)) {
        if (filtered_name(e->d_name))
            continue;
        // The root already ends in a slash, so "/" and "Users" give "/Users" and not "//Users".
        std::string full = std::string(syspath) + (strcmp(syspath, "/") ? "/" : "") + e->d_name;
        struct stat st;
        // stat follows symbolic links, so a link to a folder counts as a folder.
        if (stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        t_fileref ref;
        if (fileref_fromstring(&ref, full.c_str()) == 0 && fileref_ispackage(&ref))
            continue;
        out.push_back(e->d_name);
    }
    closedir(d);
    // readdir promises no order; sorting makes the order of the list, and with it the order of
    // searching, repeatable.
    std::sort(out.begin(), out.end(), [](const std::string &a, const std::string &b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return out;
}

} // namespace

void path_build_children(t_pathlink **list, int16_t folder, int16_t root)
{
    t_pathobject po;
    if (pathobject_frompath(&po, folder) != 0 || !pathobject_ensuretext(&po))
        return;
    for (const std::string &name : subfolders(po.text)) {
        t_pathobject sub;
        if (pathobject_subfolder(&po, name.c_str(), &sub) != 0)
            continue;
        int16_t id = pathobject_genpath(&sub);
        if (!id)
            continue;
        t_pathlink *entry = nullptr;
        // A folder already in the list is not walked again.
        if (pathlink_append(list, id, root, folder, 1, &entry) == 1)
            path_build_children(list, id, root);
    }
}

int pathlink_append(t_pathlink **list, int16_t id, int16_t root, int16_t parent, int16_t recursive,
                    t_pathlink **entry)
{
    if (!list)
        return 0;
    t_pathlink **tail = list;
    for (t_pathlink *l = *list; l; l = l->next) {
        // A return of 0 covers a duplicate, a null list and a failed allocation alike. Only the
        // duplicate sets the entry.
        if (l->path == id) {
            if (entry)
                *entry = l;
            return 0;
        }
        tail = &l->next;
    }
    auto *link = (t_pathlink *)sysmem_newptrclear(sizeof(t_pathlink));
    if (!link)
        return 0;
    link->path = id;
    link->root = root;
    link->parent = parent;
    link->recursive = recursive;
    *tail = link;
    if (entry)
        *entry = link;
    // The link is filled and attached before this call, so the callee sees a complete list.
    path_list_appended(list, link);
    return 1;
}

void path_build(t_pathlink **list, int16_t id, int16_t recursive)
{
    if (!list || id == 0)
        return;
    if (recursive) {
        t_pathobject po;
        if (pathobject_frompath(&po, id) != 0)
            return;
        if (pathobject_isroot(&po)) {
            error("cannot build search path from root directory");
            return;
        }
    }
    // If the folder is already listed, its subfolders are not walked either, even when this call
    // asks for recursion and the earlier one did not.
    if (pathlink_append(list, id, id, 0, recursive, nullptr) == 1 && recursive)
        path_build_children(list, id, id);
}

void path_freelist(t_pathlink **list)
{
    if (!list)
        return;
    t_pathlink *l = *list;
    while (l) {
        // The next pointer must be read before the link is freed. The caller's pointer ends up
        // null, so freeing the list again does nothing.
        t_pathlink *next = l->next;
        sysmem_freeptr(l);
        l = next;
    }
    *list = nullptr;
}
