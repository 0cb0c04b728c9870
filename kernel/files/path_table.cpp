// The process-wide path table: path ids for folders, never reused, and the
// roots that start-up registers (application folder, support folder,
// default path).

#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kernel/platform/fsref.h"
#include "kernel/platform/user_folders.h"

#include <cstdio>
#include <cstring>
#include <mutex>

int32_t g_kiv_target_flags = KIV_EDITION_RUNTIME_PATHS | KIV_EDITION_SUPPORT_SEARCH;
int32_t g_kiv_file_error = 0;

namespace
{

constexpr long k_initial_slots = 1024;
constexpr long k_grow_slots = 512;
// Ids are 16-bit: slot 32768 would be id -32768, the last one there is.
constexpr long k_max_slots = 32769;
// The support folder's value until start-up has found it.
constexpr int16_t k_support_unset = 1000;

// Guards the table, its capacity and its highest slot. The mutex is not recursive, so code that
// holds it must not call a function here that locks it again, such as path_indexlookup.
std::mutex &table_mutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

// Slot n holds the object with id -n, so id -5 is in slot 5. Slot 0 stays empty because id 0 means
// the default folder.
t_pathobject **s_table = nullptr;
long s_capacity = 0;
long s_highest = 0;

int16_t s_apppath = 0;
// The application's own file, as path_getappfileref found it.
std::string s_appfile;
// Read while still 1000, this is no table id, since those are negative.
int16_t s_supportpath = k_support_unset;
char s_supportname[MAX_FILENAME_CHARS] = "resources";
// The first link is the default folder that id 0 stands for. path_init hands out the address of
// this variable, so the head has to stay in this place.
t_pathlink *s_defaultlist = nullptr;

// Grows the array; the caller holds the mutex when `lock` was asked for.
long allocate_locked(long capacity)
{
    // The table only grows: asking for a size it already has counts as success, which lets
    // path_init run again without losing ids.
    if (capacity <= s_capacity)
        return 0;
    if (capacity > k_max_slots)
        return -1;
    // The new array must be cleared, because a null entry is what marks a slot as free.
    auto **grown = (t_pathobject **)sysmem_newptrclear(capacity * (long)sizeof(t_pathobject *));
    if (!grown)
        return -1;
    if (s_table) {
        // Only the pointers move. The path objects stay where they are, so pointers given out by
        // path_indexlookup survive growth.
        memcpy(grown, s_table, s_capacity * sizeof(t_pathobject *));
        sysmem_freeptr(s_table);
    }
    s_table = grown;
    s_capacity = capacity;
    return 0;
}

} // namespace

long path_allocate_internal(long capacity, long lock)
{
    if (lock) {
        std::lock_guard<std::mutex> g(table_mutex());
        return allocate_locked(capacity);
    }
    return allocate_locked(capacity);
}

long path_table_capacity()
{
    std::lock_guard<std::mutex> g(table_mutex());
    return s_capacity;
}

long path_table_highest()
{
    std::lock_guard<std::mutex> g(table_mutex());
    return s_highest;
}

// Returns the table's own object, not a copy. It stays valid after the mutex is released because
// nothing here removes or frees an entry.
t_pathobject *path_indexlookup(int16_t id)
{
    // The default is fetched before the range test: with no default list the id is still 0 and is
    // refused just below.
    if (id == 0)
        id = path_getdefault();
    if (id >= 0)
        return nullptr;
    // Widening before the negation gives id -32768 the slot 32768, which a 16-bit value could not
    // hold.
    long slot = -(long)id;
    std::lock_guard<std::mutex> g(table_mutex());
    if (slot >= s_capacity)
        return nullptr;
    t_pathobject *po = s_table[slot];
    if (!po)
        cpost("path_indexlookup: NULL pointer at %ld\n", slot);
    return po;
}

// Copies the entry out under the mutex, so the caller can complete or change its copy without
// touching the table. Id 0 yields the default folder; an unknown id leaves the caller's object
// untouched.
t_kiv_err pathobject_frompath(t_pathobject *po, int16_t id)
{
    if (!po)
        return -1;
    if (id == 0)
        id = path_getdefault();
    if (id >= 0)
        return -1;
    long slot = -(long)id;
    std::lock_guard<std::mutex> g(table_mutex());
    if (slot >= s_capacity || !s_table[slot])
        return -1;
    *po = *s_table[slot];
    return 0;
}

// Finds the id of a folder that is already in the table and never adds one. A hit is stored in the
// object, so the next call returns at once without a scan.
int16_t pathobject_lookup(t_pathobject *po)
{
    if (!po)
        return 0;
    if (po->id)
        return po->id;
    // Done before the mutex is taken, so preparing the text does not hold up other threads.
    if (!pathobject_ensuretext(po))
        return 0;
    std::lock_guard<std::mutex> g(table_mutex());
    for (long i = 1; i <= s_highest; i++) {
        if (s_table[i] && pathobject_equal(s_table[i], po)) {
            po->id = s_table[i]->id;
            return po->id;
        }
    }
    return 0;
}

namespace
{

int16_t path_newfrompathobject(t_pathobject *po)
{
    // Allocated before locking, so a failure leaves the table as it was; the copy is given back if
    // the folder turns out to be present.
    auto *copy = (t_pathobject *)sysmem_newptr(sizeof(t_pathobject));
    if (!copy)
        return 0;
    std::lock_guard<std::mutex> g(table_mutex());
    // Another thread may have entered the same folder since the scan.
    for (long i = 1; i <= s_highest; i++) {
        if (s_table[i] && pathobject_equal(s_table[i], po)) {
            sysmem_freeptr(copy);
            po->id = s_table[i]->id;
            return po->id;
        }
    }
    // Takes the first free slot from 1 up. As slots are not emptied, that is the one after the
    // highest in use.
    long slot = 1;
    while (slot < s_capacity && s_table[slot])
        slot++;
    // With capacity 1024 and slots 1 to 1023 taken, slot reaches 1024; growing to 1536 makes that
    // same slot valid. It also works on an empty table, where slot 1 forces the first allocation.
    // Once the limit is reached the result is 0 and no id is given.
    if (slot >= s_capacity && allocate_locked(s_capacity + k_grow_slots) != 0) {
        sysmem_freeptr(copy);
        return 0;
    }
    *copy = *po;
    // The id is set before the object goes into the table, so a scan never meets an entry without
    // one.
    copy->id = (int16_t)-slot;
    po->id = copy->id;
    s_table[slot] = copy;
    if (slot > s_highest)
        s_highest = slot;
    return po->id;
}

} // namespace

// Gives equal folders the same id, which is what lets path_inpath compare folders by number alone.
// The plain lookup comes first, so a known folder costs no allocation.
int16_t pathobject_genpath(t_pathobject *po)
{
    if (!po)
        return 0;
    if (po->id)
        return po->id;
    if (pathobject_lookup(po))
        return po->id;
    return path_newfrompathobject(po);
}

int16_t pathobject_genpath_pack(t_pathobject *po, long)
{
    // The extra argument has no effect on the result.
    return pathobject_genpath(po);
}

int16_t pathobject_genpath_dir(t_pathobject *po)
{
    return pathobject_genpath(po);
}

// ------------------------------------------------------------------ roots

int16_t path_getapppath(void)
{
    return s_apppath;
}

int16_t path_getsupportpath(void)
{
    return s_supportpath;
}

void path_getappfileref(void)
{
    s_appfile = userfolders_executable();
}

int16_t path_getdefault(void)
{
    return s_defaultlist ? s_defaultlist->path : 0;
}

t_pathlink *path_defaultlist()
{
    return s_defaultlist;
}

// Ignored without notice for an id that is not negative, and while a project or a start-up context
// is current. A hook that is not installed counts as a no, so the call from path_init works before
// other subsystems are up.
void path_setdefault(int16_t id, int16_t recursive)
{
    if (id >= 0)
        return;
    path_services *svc = path_services_get();
    if (svc->project_current && svc->project_current())
        return;
    if (svc->startup_context && svc->startup_context())
        return;
    path_freelist(&s_defaultlist);
    path_build(&s_defaultlist, id, recursive);
}

// Unlike path_setdefault this asks no hook and always drops the current list; an id of 0 or more
// builds no new one.
void path_restoredefault(int16_t id)
{
    path_freelist(&s_defaultlist);
    if (id < 0)
        path_build(&s_defaultlist, id, 0);
}

namespace
{

// Turns a system path into a table id by way of its absolute name, entering the folder if it is
// new. 0 means the path could not be converted or no id was available.
int16_t id_of_syspath(const std::string &sys)
{
    t_pathobject po;
    std::string abs;
    if (!path_absname_from_syspath(sys.c_str(), abs) || pathobject_fromstring(&po, abs.c_str()) != 0)
        return 0;
    return pathobject_genpath(&po);
}

bool is_folder(const std::string &sys)
{
    t_fsref ref;
    return fsref_make(sys.c_str(), &ref, FSREF_RESOLVE) == 0 && fsref_isfolder(&ref);
}

// The support folder: the application's own resources beside it.
void path_getplugpaths()
{
    std::string app;
    t_pathobject po;
    if (pathobject_frompath(&po, s_apppath) == 0 && pathobject_ensuretext(&po))
        app = po.text;
    // Without an application folder the support path keeps the value path_init gave it.
    if (app.empty())
        return;
    // For the root folder the base is empty, so that appending gives "/resources" and not
    // "//resources".
    std::string base = app == "/" ? std::string() : app;
    // A bundle keeps its resources in Contents/Resources; a plain install
    // keeps them in "resources" beside the executable.
    const std::string candidates[] = {
        base + "/Contents/Resources/VLU",
        base + "/Contents/Resources/resources",
        base + "/resources",
    };
    std::string found;
    // The order is the preference: the first candidate that exists as a folder wins.
    for (const std::string &c : candidates) {
        if (is_folder(c)) {
            found = c;
            break;
        }
    }
    // With no resources folder at all, the application folder itself becomes the support folder.
    if (found.empty())
        found = app;
    int16_t id = id_of_syspath(found);
    if (id)
        s_supportpath = id;
    char name[MAX_FILENAME_CHARS];
    if (id && path_getname(id, name, nullptr) == 0 && name[0])
        snprintf(s_supportname, sizeof s_supportname, "%s", name);
    else
        strcpy(s_supportname, "resources");
}

} // namespace

// Looks for the resources folder itself, where path_getplugpaths prefers a folder inside it. It
// has no fallback and returns 0 when neither place exists.
int16_t path_resourcespath(void)
{
    std::string app;
    t_pathobject po;
    if (pathobject_frompath(&po, s_apppath) == 0 && pathobject_ensuretext(&po))
        app = po.text;
    if (app.empty())
        return 0;
    const std::string base = app == "/" ? std::string() : app;
    for (const std::string &c : {base + "/Contents/Resources", base + "/resources"})
        if (is_folder(c))
            return id_of_syspath(c);
    return 0;
}

void path_init(void)
{
    gensym("##temppath##")->thing = (t_object *)(void *)&path_tempfolder;
    gensym("##remotekivpathsync_instance##");
    gensym("<none>");

    path_getboot();
    s_supportpath = 0;
    path_setexistingfile(nullptr, 0);
    // The table has to exist before the first folder below is given an id.
    path_allocate_internal(k_initial_slots, 1);

    // A file name recorded by an earlier path_getappfileref call is kept.
    if (s_appfile.empty())
        path_getappfileref();
    // Cuts the file name off: "/opt/app/host" gives "/opt/app", "/host" gives "/", and a name
    // without a slash gives nothing, which leaves the application path at 0.
    const size_t slash = s_appfile.rfind('/');
    const std::string exedir =
        slash == std::string::npos ? std::string() : (slash == 0 ? "/" : s_appfile.substr(0, slash));
    s_apppath = exedir.empty() ? 0 : id_of_syspath(exedir);
    if (s_apppath)
        path_setdefault(s_apppath, 0);

    s_supportpath = k_support_unset;
    // Must follow the setting of s_apppath, from which the search starts.
    path_getplugpaths();

    // Outside code finds the default list through this symbol.
    gensym("__pathlist_default__")->thing = (t_object *)(void *)&s_defaultlist;
}

// ------------------------------------------------------------------ one id

short path_getname(int16_t id, char *name, int16_t *parent)
{
    t_pathobject po;
    if (pathobject_frompath(&po, id) != 0)
        return -1;
    char buf[MAX_PATH_CHARS];
    if (pathobject_getname(&po, buf) != 0)
        return -1;
    // Asking for the parent may enter it in the table as a new id; passing null avoids that. The
    // name is written last, so it is untouched when the parent fails.
    if (parent) {
        t_pathobject up;
        if (pathobject_getparent(&po, &up) != 0)
            return -1;
        *parent = pathobject_genpath(&up);
        if (!*parent)
            return -1;
    }
    if (name)
        strcpy(name, buf);
    return 0;
}

// Looks the subfolder up and gives it an id; if the lookup fails, the result is left as it was.
short path_getpath(int16_t id, const char *name, int16_t *result)
{
    t_pathobject po, sub;
    if (!name || !result || pathobject_frompath(&po, id) != 0)
        return -1;
    if (pathobject_subfolder(&po, name, &sub) != 0)
        return -1;
    *result = pathobject_genpath(&sub);
    return *result ? 0 : -1;
}

short path_getpath_pack(int16_t id, const char *name, int16_t *result, long)
{
    return path_getpath(id, name, result);
}

namespace
{

short createfolder(int16_t id, const char *name, int16_t *result, bool mustbenew)
{
    t_pathobject po, sub;
    if (!name || !*name || !result || pathobject_frompath(&po, id) != 0)
        return -1;
    // Only path_createnewfolder refuses a subfolder that is already there; path_createfolder
    // leaves that case to pathobject_createfolder.
    if (mustbenew && pathobject_subfolder(&po, name, &sub) == 0)
        return FSREF_ERR_DUPLICATE;
    t_kiv_err err = pathobject_createfolder(&po, name, &sub, 0);
    if (err)
        return (short)err;
    *result = pathobject_genpath(&sub);
    return *result ? 0 : -1;
}

} // namespace

short path_createfolder(int16_t id, const char *name, int16_t *result)
{
    return createfolder(id, name, result, false);
}

short path_createnewfolder(int16_t id, const char *name, int16_t *result)
{
    return createfolder(id, name, result, true);
}

int16_t path_fromfsref(const t_fsref *ref)
{
    t_pathobject po;
    if (!ref || pathobject_fromfsref(&po, ref) != 0)
        return 0;
    return pathobject_genpath(&po);
}

short path_tofsref(int16_t id, const char *name, t_fsref *ref)
{
    t_pathobject po;
    if (!ref || pathobject_frompath(&po, id) != 0)
        return -1;
    // An empty or null name means the folder itself.
    if (!name || !*name) {
        *ref = po.ref;
        return 0;
    }
    return fsref_child(&po.ref, name, ref, FSREF_RESOLVE) == 0 ? 0 : -1;
}

// Climbs from parent to parent until it meets the outer folder. A folder counts as inside itself.
// If -7 is "/a/b" and -3 is "/a", the first pass moves from -7 to -3 and the second returns 1. The
// climb can enter the ancestors in the table.
short path_inpath(int16_t id, int16_t outer)
{
    // An outer id of 0 is not replaced by the default, as the inner one is; the answer is simply
    // no.
    if (!outer)
        return 0;
    if (id == 0)
        id = path_getdefault();
    int16_t cur = id;
    // Folders are at most a few hundred levels deep; the bound guards
    // against a table that answers in a circle.
    for (int depth = 0; cur && depth < 4096; depth++) {
        if (cur == outer)
            return 1;
        char name[MAX_PATH_CHARS];
        int16_t parent = 0;
        // An empty name or a folder that is its own parent marks the top, so the climb ends there.
        if (path_getname(cur, name, &parent) != 0 || !name[0] || parent == cur)
            return 0;
        cur = parent;
    }
    return 0;
}

short path_collpathnamefrompath(int16_t vol, int16_t *folder, char *name)
{
    path_services *svc = path_services_get();
    // Collective volumes are positive numbers, which keeps them apart from the negative folder
    // ids.
    if (vol <= 0 || !svc->collective_path)
        return -1;
    return svc->collective_path(vol, folder, name);
}

// ------------------------------------------------------------------ lists

short path_getnext(t_pathlink *list, int16_t *id)
{
    // Walks a list without a cursor: start with an id of 0 and pass each result back in until -1
    // comes.
    if (!id || !list)
        return -1;
    if (*id == 0) {
        *id = list->path;
        return 0;
    }
    for (t_pathlink *l = list; l; l = l->next) {
        // The position is found by value, so the walk relies on distinct ids: in a list of -2, -3,
        // -2 it would go from the last link back to -3.
        if (l->path == *id) {
            if (!l->next)
                return -1;
            *id = l->next->path;
            return 0;
        }
    }
    return -1;
}

long path_listcount(t_pathlink *list)
{
    long n = 0;
    for (; list; list = list->next)
        n++;
    return n;
}
