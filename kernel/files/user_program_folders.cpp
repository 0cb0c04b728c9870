// The program's own folders: the user's program folder in Documents (with
// the move of a previous version's packages into a new one), the maker and
// product folders in application support, the product folder in the shared
// folder, the examples copy kept current, and questions about folders (a
// project folder, an essentially empty folder).

#include "kernel/files/files_seams.h"
#include "kernel/files/path_internal.h"
#include "kernel/object/attributes_internal.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_fileformat.h"
#include "kiv_folder.h"
#include "kiv_locate.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_prefs.h"
#include "kiv_sched.h"
#include "kiv_symbols.h"
#include "kernel/platform/fsref.h"
#include "kernel/platform/user_folders.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Names both the old folder in Documents and the old preferences folder under application support.
const char *const k_previous = "Kiv 7";
// Id of the product folder in the shared folder; 0 means not found yet, and the next call searches
// again.
std::atomic<int16_t> s_shared{0};
std::mutex s_copylock;
std::condition_variable s_copydone;
// Guarded by s_copylock. It is set before the copy thread starts and cleared as that thread's last
// step.
bool s_copying = false;

bool authoring_or_host()
{
    return (g_kiv_target_flags & (KIV_EDITION_AUTHORING | KIV_EDITION_HOSTDEVICE)) != 0;
}

// An empty path, one that does not resolve and one that leads to a file all give 0, the "no
// folder" value throughout these functions.
int16_t id_of_syspath(const std::string &sys)
{
    t_fsref ref;
    if (sys.empty() || fsref_make(sys.c_str(), &ref, FSREF_RESOLVE) != 0 || !fsref_isfolder(&ref))
        return 0;
    return path_fromfsref(&ref);
}

// A parent of 0 gives 0, so lookups can be nested without testing each step.
int16_t existing_sub(int16_t parent, const char *name)
{
    int16_t id = 0;
    return parent && path_getpath(parent, name, &id) == 0 ? id : 0;
}

int16_t made_sub(int16_t parent, const char *name)
{
    int16_t id = existing_sub(parent, name);
    // A failed creation may have touched id, so it is set back to 0.
    if (!id && parent && path_createfolder(parent, name, &id) != 0)
        id = 0;
    return id;
}

// True when the folder directly holds an entry of the type.
bool holds_type(int16_t id, t_fourcc wanted)
{
    t_folderstate *st = id ? path_openfolder(id) : nullptr;
    if (!st)
        return false;
    bool found = false;
    t_fourcc type;
    char name[MAX_PATH_CHARS];
    while (!found && path_foldernextfile(st, &type, name, 0))
        found = type == wanted;
    path_closefolder(st);
    return found;
}

bool holds_folder(int16_t id)
{
    return holds_type(id, KIV_FOURCC('f', 'o', 'l', 'd'));
}

// Has the argument list of a deferred method, so that copy_thread can queue it with defer_low
// rather than resume the packages on its own thread.
void resume_packages(t_object *, t_symbol *, short, t_atom *)
{
    filesseam_packages_resume_startup();
}

// Body of the detached thread started by path_userkivfolder. The old package preferences are
// copied only after the packages themselves were copied. Whether or not anything was copied, the
// steps after that block must run: they mark the file database ready, queue the resumption of the
// suspended startup and release waiters.
void copy_thread()
{
    int16_t old = path_userkivfolder_kiv7(1);
    int16_t packages = existing_sub(old, "Packages");
    if (packages) {
        int16_t fresh = path_dokivfolder(path_userdocfolder(), 0);
        int16_t made = 0;
        if (fresh && path_copyfolder(packages, fresh, "Packages", 1, &made) == 0) {
            int16_t prefs = 0;
            int16_t oldprefs = existing_sub(path_appsupport_vlufolder(), k_previous);
            if (preferences_path(nullptr, 0, &prefs) == 0 && oldprefs)
                path_copyfile(oldprefs, "kivpackages.json", prefs, "kivpackages.json");
            warn("Kiv copied your Kiv 7 Packages to '~/Documents/%s/Packages'.", path_userkivfoldername());
            warn("Restart Kiv to complete the transition process.");
        }
    }
    filesseam_filedb_update_setready();
    defer_low(nullptr, as_method(resume_packages), nullptr, 0, nullptr);
    // Cleared last and under the lock, so whoever waits in path_copyuserfolder_wait returns only
    // after the copying is over and the resumption is queued.
    std::lock_guard<std::mutex> g(s_copylock);
    s_copying = false;
    s_copydone.notify_all();
}

// Packs the version into one number: 1.2.3 gives 0x123, which the examples record stores as the
// text "123". Minor and patch have four bits each, so they range from 0 to 15.
unsigned app_version()
{
    unsigned major = 0, minor = 0, patch = 0;
    sscanf(KIV_VERSION_STRING, "%u.%u.%u", &major, &minor, &patch);
    return ((major & 0xFF) << 8) | ((minor & 0xF) << 4) | (patch & 0xF);
}

// Accepts a value held as a symbol or as a string. A missing key gives empty text, which cannot
// equal a formatted version or date, so an incomplete record counts as outdated.
std::string text_of(t_dictionary *d, const char *key)
{
    t_symbol *s = nullptr;
    if (dictionary_getsym(d, gensym(key), &s) == 0 && s)
        return s->name;
    const char *t = nullptr;
    if (dictionary_getstring(d, gensym(key), &t) == 0 && t)
        return t;
    return {};
}

std::string date_text(uint64_t date)
{
    char text[32];
    snprintf(text, sizeof text, "%llu", (unsigned long long)date);
    return text;
}

// The subfolders of a folder with their modification dates.
std::vector<std::pair<std::string, uint64_t>> subfolder_dates(int16_t id)
{
    std::vector<std::pair<std::string, uint64_t>> out;
    t_folderstate *st = path_openfolder(id);
    if (!st)
        return out;
    t_fourcc type;
    char name[MAX_PATH_CHARS];
    while (path_foldernextfile(st, &type, name, 0)) {
        int16_t sub = 0;
        uint64_t date = 0;
        // Plain files are skipped, and so are folders whose id or date cannot be had.
        if (type == KIV_FOURCC('f', 'o', 'l', 'd') && path_getpath(id, name, &sub) == 0 &&
            path_getmoddate(sub, &date) == 0)
            out.emplace_back(name, date);
    }
    path_closefolder(st);
    return out;
}

// Compares the Examples folder with the record from write_examples_record: program version, the
// folder's own date and the date of each direct subfolder. A missing folder, record or entry means
// not current, which makes path_copyexamples copy again.
bool examples_current(int16_t target)
{
    int16_t examples = existing_sub(target, "Examples");
    int16_t prefs = 0;
    t_dictionary *d = nullptr;
    if (!examples || preferences_path(nullptr, 0, &prefs) != 0 ||
        dictionary_read("examples_info.json", prefs, &d) != 0 || !d)
        return false;
    char version[16];
    snprintf(version, sizeof version, "%x", app_version());
    uint64_t date = 0;
    path_getmoddate(examples, &date);
    bool current = text_of(d, "version") == version && text_of(d, "signature") == date_text(date);
    t_object *contents = nullptr;
    current = current && dictionary_getdictionary(d, gensym("contents"), &contents) == 0 && contents;
    auto subs = subfolder_dates(examples);
    // A copy without subfolders is not taken as current, even if version and date match.
    current = current && !subs.empty();
    for (size_t i = 0; current && i < subs.size(); i++)
        current = text_of((t_dictionary *)contents, subs[i].first.c_str()) == date_text(subs[i].second);
    object_free(d);
    return current;
}

// Must run after the copy is finished, because it records the dates the copied folders have on
// disk.
void write_examples_record(int16_t examples)
{
    int16_t prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return;
    t_dictionary *d = dictionary_new();
    t_dictionary *contents = dictionary_new();
    if (!d || !contents)
        return;
    char version[16];
    snprintf(version, sizeof version, "%x", app_version());
    uint64_t date = 0;
    path_getmoddate(examples, &date);
    dictionary_appendsym(d, gensym("version"), gensym(version));
    dictionary_appendsym(d, gensym("signature"), gensym(date_text(date).c_str()));
    for (auto &[name, when] : subfolder_dates(examples))
        dictionary_appendsym(contents, gensym(name.c_str()), gensym(date_text(when).c_str()));
    dictionary_appenddictionary(d, gensym("contents"), (t_object *)contents);
    dictionary_write(d, "examples_info.json", prefs);
    object_free(d);
}

} // namespace

// A nonzero `existing` only looks the folder up; with 0 a missing one is created, but only in the
// authoring and host editions.
int16_t path_dokivfolder(int16_t parent, long existing)
{
    if (!parent)
        return 0;
    int16_t id = existing_sub(parent, path_userkivfoldername());
    if (!id && !existing && authoring_or_host())
        id = made_sub(parent, path_userkivfoldername());
    return id;
}

// Only looks the folder up and ignores its argument; editions other than authoring get 0.
int16_t path_userkivfolder_kiv7(long)
{
    if (!(g_kiv_target_flags & KIV_EDITION_AUTHORING))
        return 0;
    return existing_sub(path_userdocfolder(), k_previous);
}

// Packages must directly hold at least one folder; loose files in it do not count.
short path_userkivfolder_kiv7_haspackages(void)
{
    return holds_folder(existing_sub(path_userkivfolder_kiv7(1), "Packages")) ? 1 : 0;
}

int16_t path_userkivfolder(void)
{
    int16_t docs = path_userdocfolder();
    // Looked up first without creating: only a folder that is new at this call leads to the copy
    // of old packages, and later calls return just below.
    int16_t id = path_dokivfolder(docs, 1);
    if (id || !docs || !authoring_or_host())
        return id;
    id = path_dokivfolder(docs, 0);
    if (!id) {
        error("could not create '%s' folder in the documents folder", path_userkivfoldername());
        return 0;
    }
    bool start = false;
    {
        std::lock_guard<std::mutex> g(s_copylock);
        // Suspending the startup comes last in the chain, so it happens only when all other
        // conditions for a copy hold. s_copying is set before the thread exists, so a wait begun
        // right after this call already blocks.
        if ((g_kiv_target_flags & KIV_EDITION_AUTHORING) && !s_copying &&
            path_userkivfolder_kiv7_haspackages() && filesseam_packages_suspend_startup() == 0) {
            s_copying = true;
            start = true;
        }
    }
    // The file database is marked ready once on either path: by copy_thread when it ends, or here
    // when there is nothing to copy.
    if (start)
        std::thread(copy_thread).detach();
    else
        filesseam_filedb_update_setready();
    return id;
}

// Falls back to making the folder directly by its system path, whatever the edition, when
// path_userkivfolder gives 0.
int16_t path_userkivfolder_made(void)
{
    if (const int16_t id = path_userkivfolder())
        return id;
    const std::string docs = userfolders_documents();
    const std::string sys = docs + "/" + path_userkivfoldername();
    // With no documents folder, sys would be "/" plus the name, a folder at the root; testing docs
    // first keeps it from being made.
    if (docs.empty() || userfolders_makeprivate(sys) != 0) {
        error("could not create '%s' folder in the documents folder", path_userkivfoldername());
        return 0;
    }
    return id_of_syspath(sys);
}

// Returns at once when no copy is running. It must not be called on the copy thread, which would
// wait for a flag that only it clears.
void path_copyuserfolder_wait(void)
{
    std::unique_lock<std::mutex> g(s_copylock);
    s_copydone.wait(g, [] { return !s_copying; });
}

int16_t path_systemkivfolder(void)
{
    if (int16_t cached = s_shared.load())
        return cached;
    int16_t shared = id_of_syspath(userfolders_shared());
    if (!shared) {
        error("could not locate shared folder");
        return 0;
    }
    bool create = authoring_or_host();
    int16_t maker = create ? made_sub(shared, "Kiv") : existing_sub(shared, "Kiv");
    int16_t id =
        create ? made_sub(maker, path_userkivfoldername()) : existing_sub(maker, path_userkivfoldername());
    // Other editions get 0 without a message here, the host edition included.
    if (!id && (g_kiv_target_flags & KIV_EDITION_AUTHORING))
        error("could not create 'Kiv/%s' folder in the shared folder", path_userkivfoldername());
    if (id)
        s_shared = id;
    return id;
}

int16_t path_appsupport_vlufolder(void)
{
    return existing_sub(id_of_syspath(userfolders_appsupport()), "Verdalune");
}

int16_t path_appsupport_kivfolder(void)
{
    if (!authoring_or_host())
        return 0;
    // A new home may have no application-support folder yet.
    userfolders_makeprivate(userfolders_appsupport());
    // Both levels are created when missing; a failure at the first passes 0 on and ends as 0.
    int16_t maker = made_sub(id_of_syspath(userfolders_appsupport()), "Verdalune");
    return made_sub(maker, path_userkivfoldername());
}

// Examples is only looked up, but the product folder above it may be created on the way.
int16_t path_examplesfolder(void)
{
    return existing_sub(path_appsupport_kivfolder(), "Examples");
}

// Copies the Examples folder that lies beside the support folder into application support, unless
// the copy there is current. The record is written only after a successful copy, so a failed one
// is tried again on the next call.
void path_copyexamples(void)
{
    if (!(g_kiv_target_flags & KIV_EDITION_AUTHORING))
        return;
    int16_t support = path_getsupportpath(), parent = 0;
    char name[MAX_PATH_CHARS];
    if (support >= 0 || path_getname(support, name, &parent) < 0 || !parent)
        return;
    int16_t source = existing_sub(parent, "Examples");
    int16_t target = path_appsupport_kivfolder();
    if (!source || !target || examples_current(target))
        return;
    int16_t copy = 0;
    if (path_copyfolder(source, target, "Examples", 1, &copy) != 0 || !copy)
        return;
    write_examples_record(copy);
    path_addtolist(path_searchlist(), copy, 1);
}

short path_isapplicationfolder(int16_t id)
{
    // The system's Applications folder: the shared folder of installed
    // programs' data has no such role on Linux, so only /Applications counts.
    return id && id == id_of_syspath("/Applications") ? 1 : 0;
}

namespace
{

// Known locations are ruled out before their contents are listed.
bool holds_project(int16_t id)
{
    return id && !path_isknownlocation(id) && holds_type(id, KIV_FOURCC('k', 'P', 'r', 'j'));
}

} // namespace

// Known locations are never project folders. Otherwise the folder counts if it lies in one of two
// default project locations, or if it or its direct parent holds a project file; folders further
// up are not searched.
short path_inprojectfolder(int16_t id)
{
    if (!id || path_isknownlocation(id))
        return 0;
    for (long which = 0; which < 2; which++) {
        int16_t vol = filesseam_project_defaultpotentialvol(which);
        if (vol && path_inpath(id, vol))
            return 1;
    }
    if (holds_project(id))
        return 1;
    char name[MAX_PATH_CHARS];
    int16_t parent = 0;
    return path_getname(id, name, &parent) >= 0 && parent && holds_project(parent) ? 1 : 0;
}

namespace
{

// Dot files are ignored and folders are searched in turn, so nested empty folders still count as
// empty, while a/b/x.txt makes the whole tree non-empty. A folder that cannot be opened counts as
// empty; a subfolder whose path gives no id counts as content.
bool essentially_empty(int16_t id, std::vector<int16_t> &walked)
{
    // A link back to a folder being walked adds nothing new.
    if (std::find(walked.begin(), walked.end(), id) != walked.end())
        return true;
    t_folderstate *st = path_openfolder_flags(id, PATH_FOLDER_PACKAGES_AS_FOLDERS);
    if (!st)
        return true;
    // Holds only the chain from the starting folder down to this one. The entry is removed again
    // at the end, so a folder reached by two separate routes is searched both times.
    walked.push_back(id);
    bool empty = true;
    t_fourcc type;
    char name[MAX_PATH_CHARS];
    while (empty && path_foldernextfile(st, &type, name, PATH_FOLDER_PACKAGES_AS_FOLDERS)) {
        if (name[0] == '.')
            continue;
        int16_t sub = 0;
        empty = type == KIV_FOURCC('f', 'o', 'l', 'd') && path_getpath(id, name, &sub) == 0 &&
                essentially_empty(sub, walked);
    }
    path_closefolder(st);
    walked.pop_back();
    return empty;
}

} // namespace

short path_folder_is_essentially_empty(int16_t id)
{
    std::vector<int16_t> walked;
    return essentially_empty(id, walked) ? 1 : 0;
}
