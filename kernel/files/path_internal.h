// Internals shared by the path layer's files: root folders, the table's
// inspection calls for tests, path lists and the text helpers around
// absolute names.
#pragma once

#include "kiv_path.h"

#include <string>
#include <vector>

struct catalog_entry;

// Kinds of path names (what the start of a name says it is relative to).
enum {
    PATH_KIND_ABSOLUTE = 1,
    PATH_KIND_RELATIVE = 2,
    PATH_KIND_ROOT = 3,
    PATH_KIND_SUPPORT = 4,
    PATH_KIND_DESKTOP = 6,
    PATH_KIND_HOME = 7,
    PATH_KIND_TEMP = 8,
    PATH_KIND_USERFOLDER = 9,
    PATH_KIND_PLUGININFO = 11,
    PATH_KIND_PACKAGE = 12,
    PATH_KIND_PREFERENCES = 100 // internal: the preferences folder, for plug-in information
};

// The boot volume's name as used in absolute names.
const char *path_bootname();

// The operating-system path of the folder that a root kind stands for
// (PATH_KIND_RELATIVE: the application folder; PATH_KIND_PACKAGE: the
// package named `package`). False when the folder cannot be found.
bool path_root_syspath(int kind, const char *package, std::string &syspath);

// The absolute name ("Vol:/a/b") of an operating-system path, and back:
// the operating-system path of an absolute name (any style). False when the
// text has no such form.
bool path_absname_from_syspath(const char *syspath, std::string &absname);
bool path_syspath_from_absname(const char *absname, std::string &syspath);

// Copies a std::string into a MAX_PATH_CHARS buffer; false (and an empty
// buffer) when it does not fit.
bool path_copyout(const std::string &s, char *out, size_t size = MAX_PATH_CHARS);

// Table inspection for tests and diagnostics.
long path_table_capacity();
long path_table_highest();

// Fills the path text and key of a path object from its reference.
bool pathobject_ensuretext(t_pathobject *po);

// A folder's entries as every listing of the program shows them, in name
// order ignoring case: not ".DS_Store", not a name that is not UTF-8 (said
// once in the console). False when the folder cannot be read.
bool path_catalog_listing(const char *syspath, std::vector<catalog_entry> &out);

// Standard folders as path objects (0 or -1).
t_kiv_err pathobject_documentsfolder(t_pathobject *po);
t_kiv_err pathobject_appsupportfolder(t_pathobject *po);
// The user's program folder in Documents, when it exists.
t_kiv_err pathobject_userkivfolder(t_pathobject *po);
// The user's program folder in Documents for a file the user asks to keep
// there (a template, a snippet): made for the user alone (0700) when
// missing, in every edition, since path_userkivfolder makes it only in the
// authoring and host-device editions. 0, with an error posted, when it
// cannot be made.
int16_t path_userkivfolder_made(void);

// The name of the private temporary folder for a bundle identifier.
std::string pathobject_tempfoldername(const char *identifier);
// Forgets that the temporary folder was made in this process (tests).
void pathobject_tempfolder_reset();

// Path lists.
// Appends unless an entry with the same id is there; the new or existing
// entry in *entry. 1 when appended.
int pathlink_append(t_pathlink **list, int16_t id, int16_t root, int16_t parent, int16_t recursive,
                    t_pathlink **entry);
// Appends the folder and, recursively, its subfolders.
void path_build(t_pathlink **list, int16_t id, int16_t recursive);
void path_freelist(t_pathlink **list);
// Appends the subfolders of `folder` below it, depth first, with root `root`.
void path_build_children(t_pathlink **list, int16_t folder, int16_t root);
// Called for every entry appended to a list: entries of the search list
// enter the path cache and a new root is announced.
void path_list_appended(t_pathlink **list, t_pathlink *link);
// Empties the search, help, start-up and support lists and the preference
// slots (tests).
void path_searchpaths_reset();
// Frees the application's path cache (tests, shutdown).
void path_freecache();
t_pathlink *path_defaultlist();

// While one lives on a thread, a search that misses in a standalone's
// collective says nothing: the class registry asks for a class's file
// whenever a name is not yet a class (its own probes among them), and the
// box that cannot be made says "No such object" itself.
struct t_locate_quietly {
    t_locate_quietly();
    ~t_locate_quietly();
    t_locate_quietly(const t_locate_quietly &) = delete;
    t_locate_quietly &operator=(const t_locate_quietly &) = delete;
};
bool locate_is_quiet();
