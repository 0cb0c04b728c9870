// The project's own records, shared by the files of the project object.
#pragma once

#include "projects/project.h"

#include "kiv_object.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct _dataspec {
    t_symbol *name = nullptr;
    std::string kind = "file";
    long toplevel = 0;
    long explicit_ = 0;
    long local = 0;
    long missing = 0;
    long changed = 0;
    std::set<std::string> parents; // lower-cased names of the items using this one
    t_object *patcher = nullptr;
    long reopen = 0;
    long marked = 0;
    t_object *watcher = nullptr;
    int16_t folder = 0; // 0: found through the project's search
    t_object *embedded = nullptr;
    long category = 0;
};

struct t_searchentry {
    t_symbol *path = nullptr;
    int16_t folder = 0;
    bool recursive = false;
    bool enabled = true;
    bool self = false;
    bool includeincollective = false;
    t_symbol *label = nullptr;
    struct _dictionary *kept = nullptr; // the file's entry while its folder is unresolved
};

struct t_cachedfile {
    int16_t folder;
    std::string name;
};

struct _project {
    t_object ob;
    t_symbol *name;
    int16_t folder;
    uint32_t creationdate, modificationdate;
    std::vector<t_searchentry> searchpath;
    std::unordered_map<std::string, t_cachedfile> pathcache; // lower-cased file name
    std::unordered_set<int16_t> cachedfolders;
    bool cachebuilt;
    bool cachedirty;
    std::vector<t_dataspec *> items[PROJECT_CATEGORY_COUNT];
    std::unordered_map<std::string, t_dataspec *> byname; // lower-cased item name
    long opencount;
    long preferlocal, autoorganize, rememberedautoorganize, hideprojectwindow, showdependencies, autolocalize;
    long detailsvisible, readonly, devpathtype, sortmode, viewmode, okvdtype;
    double viewrect[4];
    t_symbol *browsertext;
    t_symbol *devpath;
    t_object *watchers[6];
    long flags;
    long freeing;
    long organising;
    t_object *devicepatcher; // the device patcher of a device project
    int16_t pluginvol;       // the folder of the device file
    int16_t devfolder;       // the resolved development folder, 0 until resolved
    t_object *searchpatheditor; // the search-path editor while it exists
    // The project window while it is open: its patcher and boxes.
    t_object *window = nullptr, *projectview = nullptr, *details = nullptr, *divider = nullptr;
    struct _qelem *updateqelem = nullptr; // the view's rebuild, coalesced
    t_symbol *selcategory = nullptr, *selname = nullptr; // the selection kept across a rebuild
};

std::string project_lower(const std::string &s);
// The operating system's path of a folder id; empty when it has none.
std::string project_folderpath(int16_t id);
// The folder id of an existing folder; 0 when none.
int16_t project_folderid(const std::string &path);
// True when `path` lies strictly inside `root` once links are followed.
bool project_inside(const std::string &root, const std::string &path);
long project_category_index(const char *name);
std::string project_kindof(const char *name, int16_t folder);
// The file through the project: a frozen device's collective first, the
// path cache, then the folder of a device's file.
short project_doresolvefile(t_project *x, std::string &name, int16_t *path);
void project_searchpath_getproperties(t_project *x, struct _dictionary *d, t_searchentry *e);
void project_item_unwatch(t_dataspec *item);
// Where the item's file is now: 0 with its name and folder, else -1.
short project_item_locate(t_project *x, const t_dataspec *item, std::string &name, int16_t &folder);
// Marks each item missing whose file is gone, and found again whose file is
// back; true when any item changed.
bool project_items_recheck(t_project *x);
// Organises the project folder (force: even while patchers are open).
long project_organize_setup(t_project *x, long force);
void project_startup_services(void);
// The class's attributes and its category queries.
void project_attrs_init(t_kivclass *c);
short project_globallocate(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types, short count);
bool project_initload(t_project *x);
void project_openactions_schedule(t_project *x);
void project_filechanged(t_project *x, const char *name, int16_t path);
void project_open_deferred(t_project *x, t_dataspec *item);
