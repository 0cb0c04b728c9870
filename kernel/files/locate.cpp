// Finding a file by name along the fixed order: the collective being
// loaded, the current project, an absolute name, the open collectives, the
// asking patcher's folder, the default path, the path cache and (with the
// complete-search switch) the search path folder by folder; each with the
// registered suffixes of the wanted types tried when the name has none.

#include "kernel/files/files_seams.h"
#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kiv_charset.h"
#include "kiv_fileformat.h"
#include "kiv_folder.h"
#include "kiv_locate.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kernel/platform/fsref.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
// A depth rather than a flag, so that quiet scopes can nest; one per thread, so that a quiet
// search on one thread does not silence messages on another.
thread_local int s_quiet = 0;
} // namespace

t_locate_quietly::t_locate_quietly()
{
    s_quiet++;
}

// With two nested objects the count goes 1, 2, 1, 0, so the thread stays quiet until the outer one
// ends.
t_locate_quietly::~t_locate_quietly()
{
    s_quiet--;
}

bool locate_is_quiet()
{
    return s_quiet > 0;
}

namespace
{

// Atomic because the switch may be set on one thread while another is searching.
std::atomic<bool> s_completesearch{false};

const t_fourcc k_kivb = KIV_FOURCC('k', 'i', 'v', 'b');
const t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');

bool listed(t_fourcc type, const t_fourcc *types, short count)
{
    return typelist_included(type, types, count) != 0;
}

// dst must hold MAX_PATH_CHARS, and longer text is cut. Copying a buffer onto itself is skipped,
// since snprintf with overlapping buffers is undefined.
void copyname(char *dst, const char *src)
{
    if (dst != src)
        snprintf(dst, MAX_PATH_CHARS, "%s", src);
}

// Precomposed UTF-8, in place; a name that does not convert stays as given.
void conform_name(char *name)
{
    if (!name)
        return;
    char *out = nullptr;
    long size = 0;
    // Only a return of 1 with a buffer counts as converted. That buffer belongs to this function
    // and is freed below, even when its text turns out too long to copy back.
    if (kivstring_conform(name, (long)strnlen(name, MAX_PATH_CHARS - 1), &out, &size) == 1 && out) {
        size_t n = strnlen(out, (size_t)size);
        if (n < MAX_PATH_CHARS) {
            memcpy(name, out, n);
            name[n] = 0;
        }
        sysmem_freeptr(out);
    }
}

// True when the name ends with one of the suffixes of the listed types.
bool has_listed_suffix(const char *name, const t_fourcc *types, short count)
{
    char suffix[64];
    fileformat_typesuffix(name, suffix, types, count);
    // ".xml" does not count as a suffix of the wanted types, so a name such as "a.xml" still gets
    // the registered suffixes tried after it.
    return suffix[0] && strcmp(suffix, ".xml") != 0;
}

// Tries name + each allowed suffix of each listed type with `search`.
template <class F> short suffix_search(char *name, const t_fourcc *types, short count, F search)
{
    // A name that already ends in a wanted suffix is never extended: with ".kivpat" among the
    // suffixes, "a.kivpat" is not tried as "a.kivpat.kivpat".
    if (count <= 0 || !types || !name[0] || has_listed_suffix(name, types, count))
        return -1;
    for (short t = 0; t < count; t++) {
        t_symbol *suffixes[FILEFORMAT_MAXSUFFIXES];
        long n = 0;
        fileformat_typetosuffix(types[t], suffixes, &n);
        for (long i = 0; i < n; i++) {
            if (!fileformat_subok(suffixes[i]))
                continue;
            char trial[MAX_PATH_CHARS];
            if (snprintf(trial, sizeof trial, "%s%s", name, suffixes[i]->name) >= (int)sizeof trial)
                continue;
            // The search may rewrite trial, for instance to the name of a link's target, so trial
            // as the search left it is what goes back to the caller. name stays untouched when
            // nothing matches.
            if (search(trial) == 0) {
                copyname(name, trial);
                return 0;
            }
        }
    }
    return -1;
}

// Gives 0 only for a full match. A match marked as fallback is stored in the last three arguments
// and reported as -1, so that the caller goes on searching and can return to it later.
short collective_by_name(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count,
                         bool &havefallback, int16_t &fbid, t_fourcc &fbtype)
{
    int16_t vol = 0;
    t_fourcc t = 0;
    long fallback = 0;
    if (filesseam_coll_locate(name, &vol, &t, types, count, &fallback) != 0)
        return -1;
    if (fallback) {
        havefallback = true;
        fbid = vol;
        fbtype = t;
        return -1;
    }
    *id = vol;
    *type = t;
    return 0;
}

// May leave name changed on failure, so the caller keeps a copy to put back. The numbered steps
// run in order of priority, and the first hit ends the search.
short core_search(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count, long flags)
{
    char given[MAX_PATH_CHARS];
    copyname(given, name);
    bool havefallback = false;
    int16_t fbid = 0;
    t_fourcc fbtype = 0;
    // Turns a stored fallback into the result. It is called only where the better places have been
    // tried, so a file found in a folder wins over a fallback from a collective.
    auto done_with_fallback = [&]() -> short {
        if (!havefallback)
            return -1;
        *id = fbid;
        *type = fbtype;
        return 0;
    };

    // 1, 2: absolute names
    short relflag = 0;
    bool separators = path_namehasseparators(name, &relflag) != 0;
    if (separators && path_searchpathname(name, id, type, types, 0, count) == 0)
        return 0;
    short kind = 0;
    bool relative = separators && path_nameisrelative(name, &kind);
    bool reduced = false;
    // An absolute name that failed as a path is cut to its last part, so "/lib/a.kivpat" is asked
    // of the collectives as "a.kivpat". Relative names keep their folders.
    if (separators && !relative) {
        char last[MAX_PATH_CHARS];
        path_namefrompathname(name, last);
        copyname(name, last);
        reduced = true;
    }
    // 3: open collectives by name
    if (!(flags & LOCATE_SKIP_COLLECTIVES) &&
        collective_by_name(name, id, type, types, count, havefallback, fbid, fbtype) == 0)
        return 0;
    // 4: an absolute name that does not exist is not looked for elsewhere
    if (reduced) {
        copyname(name, given);
        return done_with_fallback() == 0 ? 0 : -1;
    }
    // 5: suffixes in collectives
    if (!(flags & LOCATE_SKIP_COLLECTIVES) && count > 0 &&
        path_xpcollextendedsearch(name, id, type, types, count) == 0)
        return 0;
    // With the support-only flag or an exclusive collective, the default folder, the cache and the
    // search path are all passed over, and only the support list at the end remains.
    if (!(flags & LOCATE_SUPPORT_ONLY) && !filesseam_coll_exclusive()) {
        if (!(flags & LOCATE_SKIP_DEFAULT)) {
            // 6.1: the asking patcher's folder
            int16_t folder = filesseam_patcher_contextfolder();
            // The default path is switched to the asking patcher's folder for one search and put
            // back before the result is looked at, so both ways out leave it as it was. A folder
            // equal to the default is skipped because the next step searches it anyway.
            int16_t saved = path_getdefault();
            if (folder && folder != saved) {
                path_restoredefault(folder);
                short found = path_locatefile_defaultsearchpath(name, id, type, types, count);
                path_restoredefault(saved);
                if (found == 0)
                    return 0;
            }
            // 6.2: the default path
            if (path_locatefile_defaultsearchpath(name, id, type, types, count) == 0)
                return 0;
        }
        // 6.3: the path cache
        if (t_pathcache_fast *cache = path_getcache())
            if (pathcache_fast_locatefile(cache, name, id, type, types, count) == 0)
                return 0;
        // 6.4: the search path folder by folder
        if (s_completesearch) {
            t_pathlink *list = *path_searchlist();
            // The exact name is tried in the whole list before any suffix is added, so "a" in the
            // last folder wins over "a.kivpat" in the first.
            if (path_searchfilelist(list, name, id, type, types, 0, count, 1) == 0 ||
                path_pathlistextendedsearch(list, name, id, type, types, count) == 0)
                return 0;
        }
        return done_with_fallback();
    }
    // 7: support list only
    if (done_with_fallback() == 0)
        return 0;
    t_pathlink *support = *path_supportlist();
    if (path_searchfilelist(support, name, id, type, types, 0, count, 1) == 0 ||
        path_pathlistextendedsearch(support, name, id, type, types, count) == 0)
        return 0;
    // The message shows the name as it came in, since the steps above may have changed name.
    if (!locate_is_quiet())
        post("%s: no such file in collective", given);
    return -1;
}

// The collective whose entries the current thread is loading, first.
short loading_collective(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count)
{
    // Collective ids are positive; zero or less means that this thread is loading none, and the
    // step is passed over.
    int16_t vol = filesseam_coll_loadingvol();
    if (vol <= 0)
        return -1;
    // A fallback match is refused here, which leaves the project and the later steps their turn;
    // the search by name in the open collectives can still record it. id and type are written only
    // on a full match.
    auto in_vol = [&](const char *n) -> short {
        t_fourcc t = 0;
        long fallback = 0;
        if (filesseam_coll_locateinvol(n, vol, &t, types, count, &fallback) != 0 || fallback)
            return -1;
        *id = vol;
        *type = t;
        return 0;
    };
    if (in_vol(name) == 0)
        return 0;
    return suffix_search(name, types, count, in_vol);
}

// The file layers below (absolute paths of files found by name, dictionary
// files) reach the locator through the path services; installing it with
// the program's static data makes it there before anything can ask.
const bool s_installed = [] {
    // The value of s_installed is not used; defining it is what runs this code during static
    // initialization. path_services_get must therefore already work at that stage.
    path_services *svc = path_services_get();
    svc->locatefile = locatefile_extended;
    svc->nameinpath = nameinpath;
    return true;
}();

} // namespace

void path_setcompletesearch(long on)
{
    s_completesearch = on != 0;
}

long path_getcompletesearch(void)
{
    return s_completesearch ? 1 : 0;
}

// ---------------------------------------------------------------- the main entries

short locatefile_extended(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count)
{
    if (!name || !id || !type)
        return -1;
    // Conforming comes before the copy, so after a failed search the caller gets the conformed
    // spelling back, not the exact bytes passed in.
    conform_name(name);
    char given[MAX_PATH_CHARS];
    copyname(given, name);
    if (loading_collective(name, id, type, types, count) == 0)
        return 0;
    // Undoes whatever the collective step may have left in name, so that the project is asked for
    // the same name.
    copyname(name, given);
    char projectname[MAX_PATH_CHARS];
    copyname(projectname, name);
    // The project works on its own copy, and name takes the result only on success. It is asked
    // here even under an exclusive collective, unlike in locatefile_extended_flags.
    short p = filesseam_project_locatefile(projectname, id, type, types, count, 0);
    if (p == 0) {
        copyname(name, projectname);
        return 0;
    }
    short r = locatefile_extended_flags_internal(name, id, type, types, count, 0);
    if (r)
        copyname(name, given);
    return r;
}

// Differs from locatefile_extended in two ways: the collective being loaded is not asked first,
// and the project is left out under LOCATE_SUPPORT_ONLY or an exclusive collective. The flags are
// passed on to both searches.
short locatefile_extended_flags(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count,
                                long flags)
{
    if (!name || !id || !type)
        return -1;
    conform_name(name);
    char given[MAX_PATH_CHARS];
    copyname(given, name);
    if (!(flags & LOCATE_SUPPORT_ONLY) && !filesseam_coll_exclusive()) {
        char projectname[MAX_PATH_CHARS];
        copyname(projectname, name);
        if (filesseam_project_locatefile(projectname, id, type, types, count, flags) == 0) {
            copyname(name, projectname);
            return 0;
        }
    }
    short r = locatefile_extended_flags_internal(name, id, type, types, count, flags);
    if (r)
        copyname(name, given);
    return r;
}

// The plain search without conforming the name or asking the project or the collective being
// loaded; those belong to the two entries above. Its own part is to refuse an empty name and to
// put name back after a failure.
short locatefile_extended_flags_internal(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                                         short count, long flags)
{
    if (!name || !id || !type || !name[0])
        return -1;
    char given[MAX_PATH_CHARS];
    copyname(given, name);
    short r = core_search(name, id, type, types, count, flags);
    if (r)
        copyname(name, given);
    return r;
}

// Searches in the order absolute or relative path, open collectives, then the caller's list. No
// suffixes are tried on the list, so the name must be complete.
short locatefile_pathlist(t_pathlink *list, char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                          short count)
{
    if (!name || !id || !type)
        return -1;
    char given[MAX_PATH_CHARS];
    copyname(given, name);
    short flag = 0;
    if (path_namehasseparators(name, &flag) && path_searchpathname(name, id, type, types, 0, count) == 0)
        return 0;
    bool fb = false;
    int16_t fbid = 0;
    t_fourcc fbtype = 0;
    if (collective_by_name(name, id, type, types, count, fb, fbid, fbtype) == 0)
        return 0;
    if (path_searchfilelist(list, name, id, type, types, 0, count, 1) == 0)
        return 0;
    // An exclusive collective does not stop the list search above; it only decides whether the
    // failure is reported.
    if (filesseam_coll_exclusive() && !locate_is_quiet())
        post("%s: no such file in collective", given);
    copyname(name, given);
    return -1;
}

// Default folder first, then the search path. The last argument 0 means that links are not
// followed: path_findfile refuses an entry flagged as an alias.
short locatefilelist(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count)
{
    if (!name || !id || !type)
        return -1;
    if (path_searchfilelist(path_defaultlist(), name, id, type, types, 0, count, 0) == 0)
        return 0;
    return path_searchfilelist(*path_searchlist(), name, id, type, types, 0, count, 0);
}

short locatefile(char *name, int16_t *id, int16_t *flag)
{
    if (!name || !id)
        return -1;
    const t_fourcc types[] = {k_kivb, k_text};
    t_fourcc type = 0;
    bool fb = false;
    int16_t fbid = 0;
    t_fourcc fbtype = 0;
    short r = collective_by_name(name, id, &type, types, 2, fb, fbid, fbtype);
    // A fallback match is taken at once here, before any folder is searched, whereas core_search
    // keeps it until the folders have failed.
    if (r != 0 && fb) {
        *id = fbid;
        type = fbtype;
        r = 0;
    }
    // Under an exclusive collective the search ends before the folders on disk.
    if (r != 0 && filesseam_coll_exclusive()) {
        post("%s: can't find in collective", name);
        return -1;
    }
    if (r != 0)
        r = locatefilelist(name, id, &type, types, 2);
    // flag tells the two accepted types apart: 1 for 'kivb', 0 for 'TEXT'. It is left alone when
    // nothing is found.
    if (r == 0 && flag)
        *flag = type == k_kivb ? 1 : 0;
    return r;
}

// A type of 0 gives a count of 0, which path_findfile takes as no type filter; a creator of 0
// likewise matches any creator. The creator is tested only in the folder searches, not in the
// collectives.
short locatefiletype(char *name, int16_t *id, t_fourcc type, t_fourcc creator)
{
    if (!name || !id)
        return -1;
    t_fourcc found = 0;
    short count = type ? 1 : 0;
    bool fb = false;
    int16_t fbid = 0;
    t_fourcc fbtype = 0;
    if (collective_by_name(name, id, &found, &type, count, fb, fbid, fbtype) == 0)
        return 0;
    if (filesseam_coll_exclusive())
        return -1;
    if (path_searchfilelist(path_defaultlist(), name, id, &found, &type, creator, count, 0) == 0)
        return 0;
    return path_searchfilelist(*path_searchlist(), name, id, &found, &type, creator, count, 0);
}

short locateanyfile(char *name, char *result, int16_t *id)
{
    if (!name || !id)
        return -1;
    char folder[MAX_PATH_CHARS];
    short flag = 0;
    // The variable folder receives the file part of the name, not a folder. When it is empty the
    // name gave no file, and the search by last part below takes over.
    if (path_namehasseparators(name, &flag) && path_frompathname(name, id, folder) == 0 && folder[0]) {
        if (result)
            copyname(result, folder);
        return 0;
    }
    char last[MAX_PATH_CHARS];
    path_namefrompathname(name, last);
    t_fourcc type = 0;
    // No types and a count of 0 accept a file of any type. The search runs on the copy, so name
    // keeps its text and the name found goes to result alone.
    if (path_searchfilelist(path_defaultlist(), last, id, &type, nullptr, 0, 0, 1) == 0 ||
        path_searchfilelist(*path_searchlist(), last, id, &type, nullptr, 0, 0, 1) == 0) {
        if (result)
            copyname(result, last);
        return 0;
    }
    return -1;
}

// ---------------------------------------------------------------- folder by folder

short path_searchpathname(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, t_fourcc creator,
                          short count)
{
    short flag = 0;
    if (!name || !path_namehasseparators(name, &flag))
        return -1;
    // Local folder and file keep id and name unchanged until the file is confirmed. Since links
    // are followed, the two may end up naming the link's target rather than the path given.
    int16_t folder = 0;
    char file[MAX_PATH_CHARS];
    if (path_frompathname(name, &folder, file) != 0 || !file[0])
        return -1;
    char result[MAX_PATH_CHARS];
    if (path_findfile(file, &folder, result, type, types, creator, count, 1) != 0)
        return -1;
    *id = folder;
    copyname(name, file);
    return 0;
}

short path_searchfilelist(t_pathlink *list, char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                          t_fourcc creator, short count, short resolve)
{
    if (!name || !name[0])
        return -1;
    for (t_pathlink *l = list; l; l = l->next) {
        // Each folder starts with a fresh id and a fresh copy of the name, because path_findfile
        // may have turned both into a link's target before refusing it. The first folder that
        // matches wins.
        int16_t folder = l->path;
        char trial[MAX_PATH_CHARS];
        copyname(trial, name);
        if (path_findfile(trial, &folder, nullptr, type, types, creator, count, resolve) == 0) {
            copyname(name, trial);
            *id = folder;
            return 0;
        }
    }
    return -1;
}

// Checks one file in one folder against type and creator, following a link when resolve is set.
// After a failure name and id may already point to the link's target, which is why the searches
// above pass copies.
short path_findfile(char *name, int16_t *id, char *result, t_fourcc *type, const t_fourcc *types,
                    t_fourcc creator, short count, short resolve)
{
    if (!name || !id || !name[0])
        return -1;
    t_fileinformation info;
    if (path_extendedfileinfo(name, *id, &info, types, count, 0) != 0)
        return -1;
    if (info.flags & PATH_FILEINFO_ALIAS) {
        if (!resolve)
            return -1;
        int16_t folder = *id;
        if (path_resolvefile(name, &folder, result) != 0)
            return -1;
        if (!name[0])
            return -1; // a link to a plain folder names no file
        *id = folder;
        // The first information described the link itself; it is read again so that the tests
        // below judge the target.
        if (path_extendedfileinfo(name, *id, &info, types, count, 0) != 0)
            return -1;
    }
    // A package is a folder on disk but counts as a file, so only plain folders are refused.
    if (info.flags & PATH_FILEINFO_FOLDER && !(info.flags & PATH_FILEINFO_PACKAGE))
        return -1;
    if (creator && info.creator != creator)
        return -1;
    if (count > 0 && !listed(info.type, types, count))
        return -1;
    if (type)
        *type = info.type;
    if (result)
        copyname(result, name);
    return 0;
}

short path_resolvefile(char *name, int16_t *id, char *result)
{
    if (!name || !id)
        return -1;
    t_pathobject po;
    // Positive ids stand for collectives, whose entries are not files on disk and have no links to
    // follow.
    if (*id > 0 || pathobject_frompath(&po, *id) != 0)
        return -1;
    t_fsref link, target;
    // The first lookup asks for the entry itself, the second for what it leads to; both must
    // succeed.
    if (fsref_child(&po.ref, name, &link, 0) != 0)
        return -1;
    // A link that names nothing (or loops) does not resolve.
    if (fsref_child(&po.ref, name, &target, FSREF_RESOLVE) != 0)
        return -1;
    int16_t folder = 0;
    char file[MAX_PATH_CHARS];
    // A plain folder gives its own id and an empty name, a package its parent's id and its own
    // name, and a file its folder and name. path_findfile relies on the empty name to refuse links
    // to plain folders.
    if (fsref_isfolder(&target)) {
        t_fileref ref;
        if (fileref_fromfsref(&ref, &target) == 0 && fileref_ispackage(&ref)) {
            if (pathname_fromfsref(&folder, file, &target) != 0)
                return -1;
            // A package is a file: its folder and name.
            t_fsref parent;
            if (fsref_parent(&target, &parent) != 0)
                return -1;
            folder = path_fromfsref(&parent);
            snprintf(file, sizeof file, "%s", fsref_name(&target));
        } else {
            folder = path_fromfsref(&target);
            file[0] = 0;
        }
    } else if (pathname_fromfsref(&folder, file, &target) != 0) {
        return -1;
    }
    // A folder id of 0 means that none could be given. id, name and result are written only after
    // this test, so a failure leaves them as they were.
    if (!folder)
        return -1;
    *id = folder;
    copyname(name, file);
    if (result)
        copyname(result, file);
    return 0;
}

short path_pathlistextendedsearch(t_pathlink *list, char *name, int16_t *id, t_fourcc *type,
                                  const t_fourcc *types, short count)
{
    if (!name)
        return -1;
    // The suffix already stands for a wanted type, so the file is looked up without a type filter,
    // and type receives what the file information reports.
    return suffix_search(name, types, count, [&](char *trial) {
        return path_searchfilelist(list, trial, id, type, nullptr, 0, 0, 1);
    });
}

short path_xpcollextendedsearch(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types, short count)
{
    if (!name)
        return -1;
    // As in the folder search, the suffix replaces the type filter. Fallback matches are refused,
    // so only a full match ends the search.
    return suffix_search(name, types, count, [&](char *trial) {
        long fallback = 0;
        int16_t vol = 0;
        t_fourcc t = 0;
        if (filesseam_coll_locate(trial, &vol, &t, nullptr, 0, &fallback) != 0 || fallback)
            return (short)-1;
        *id = vol;
        *type = t;
        return (short)0;
    });
}

short path_locatefile_defaultsearchpath(char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                                        short count)
{
    // The list is fetched on each call, which is what lets core_search point this function at the
    // patcher's folder by changing the default path.
    t_pathlink *list = path_defaultlist();
    if (path_searchfilelist(list, name, id, type, types, 0, count, 1) == 0)
        return 0;
    return count > 0 ? path_pathlistextendedsearch(list, name, id, type, types, count) : (short)-1;
}

short path_getkivfiletype(const char *name, int16_t id, t_fourcc *type)
{
    // The three types are handed to the lookup, but the type found is returned without being
    // compared with them.
    const t_fourcc types[] = {k_kivb, k_text, KIV_FOURCC('V', 'e', 'k', 'X')};
    t_fileinformation info;
    if (path_extendedfileinfo(name, id, &info, types, 3, 0) != 0)
        return -1;
    if (type)
        *type = info.type;
    return 0;
}

short path_extendedfileinfo(const char *name, int16_t id, t_fileinformation *info, const t_fourcc *types,
                            short count, long flags)
{
    if (!info || !name)
        return -1;
    // For a collective entry only the type is filled in. The zeroed rest makes path_findfile see
    // neither a link nor a folder, and a creator other than 0 will not match such an entry.
    memset(info, 0, sizeof *info);
    if (id > 0) {
        t_fourcc t = 0;
        if (filesseam_coll_filetype(name, id, &t) != 0)
            return -1;
        info->type = t;
        return 0;
    }
    t_pathobject po;
    if (pathobject_frompath(&po, id) != 0)
        return -1;
    return pathobject_getfileinfo(&po, name, info, types, count, flags) == 0 ? 0 : -1;
}

short path_fileisresource(const char *, int16_t id)
{
    return id > 0 ? 1 : 0;
}

short getfiletype(const char *name, int16_t id, t_fourcc *type)
{
    if (id > 0)
        return filesseam_coll_filetype(name, id, type);
    // fileformat_filetype returns nonzero on success, which is turned here into the 0 or -1 that
    // the other functions use.
    return fileformat_filetype(name, id, type, nullptr, 0, 1) ? 0 : -1;
}

int16_t updatepath_pathhaschanged(const char *name, int16_t id)
{
    if (!name)
        return 0;
    char trial[MAX_PATH_CHARS];
    copyname(trial, name);
    int16_t found = 0;
    t_fourcc type = 0;
    // The open collectives are skipped, and a count of 0 means any type and no suffix trials. The
    // search works on a copy, so the caller's name is not changed.
    if (locatefile_extended_flags(trial, &found, &type, nullptr, 0, LOCATE_SKIP_COLLECTIVES) != 0)
        return 0;
    // Gives the folder where the file is now, or 0 when it is not found or nothing differs. For id
    // -3, a file found in -5 gives -5; found in -3 under the same name it gives 0, and under
    // another name -3.
    return (found != id || strcmp(trial, name) != 0) ? found : 0;
}

long path_getsearchpath_forcontext(long *count, int16_t **list)
{
    if (!count || !list)
        return 0;
    *count = 0;
    *list = nullptr;
    // Both outputs are cleared first, and a negative answer from the project becomes 0, so count
    // never holds an error code.
    long n = filesseam_project_getsearchpath(list);
    *count = n > 0 ? n : 0;
    return *count;
}
