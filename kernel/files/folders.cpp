// Folder listings and the file and folder operations named by a path id and
// a name: sorted listings, copying and merging folders, deleting them,
// files' dates and sizes, and the temporary files removed at shutdown.

#include "kernel/files/path_internal.h"
#include "kiv_fileformat.h"
#include "kiv_folder.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_symbols.h"
#include "kiv_sysfile.h"
#include "kernel/platform/catalog.h"
#include "kernel/platform/filetypes.h"
#include "kernel/platform/fsref.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// One pass over a folder. The listing is read completely when the folder is opened, so later
// changes on disk don't alter it; `next` is the index of the entry to hand out.
struct _folderstate {
    t_pathobject folder;
    long count = 0;
    long folders = 0;
    long flags = 0;
    std::vector<t_fileref> listing; // sorted, handed out from `next`
    size_t next = 0;
    t_fileref last{};
};

namespace
{

constexpr size_t k_batch = 32;
const t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');

// Turns a path id into system path text. Positive ids are refused, and `sys` is left alone on
// failure.
bool syspath_of(int16_t id, std::string &sys)
{
    t_pathobject po;
    if (id > 0 || pathobject_frompath(&po, id) != 0 || !pathobject_ensuretext(&po))
        return false;
    sys = po.text;
    return true;
}

// Makes a name printable for the warning: the byte E9 becomes the four characters \xE9. The loop
// variable is unsigned because a signed char would be negative from 80 hex up and would slip past
// the range test. The buffer holds those four characters and the terminator.
std::string escaped(const std::string &s)
{
    std::string out;
    char hex[5];
    for (unsigned char c : s) {
        if (c < 0x80 && c >= 0x20) {
            out += (char)c;
        } else {
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// A plain name for an item inside a folder: no separator, not "." or "..".
bool plain_name(const char *name)
{
    return name && *name && !strchr(name, '/') && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

short copyfolder_imp(int16_t source, int16_t destination, const char *name, long recursive, int16_t *result,
                     long merge, const std::vector<std::string> &excluded,
                     std::set<std::pair<uint64_t, uint64_t>> &seen);

struct TempFile {
    std::string name;
    int16_t id;
};
// Guards s_tempfiles, which path_appendtempfile fills and path_deletetempfiles empties.
std::mutex s_tempmutex;
std::vector<TempFile> s_tempfiles;

} // namespace

// ---------------------------------------------------------------- listing

t_folderstate *path_openfolder(int16_t id)
{
    return path_openfolder_flags(id, 0);
}

// Fills `out` with the folder's entries, sorted ignoring case. False means that the folder
// couldn't be opened; an empty folder gives true with an empty list.
bool path_catalog_listing(const char *syspath, std::vector<catalog_entry> &out)
{
    out.clear();
    catalog_iterator *it = catalog_open(syspath);
    if (!it)
        return false;
    std::vector<catalog_entry> batch;
    // Entries are asked for in batches of 32 and moved out of the batch, which is not read again
    // before the next call refills it.
    while (catalog_next(it, batch, k_batch)) {
        for (catalog_entry &e : batch) {
            if (e.name == ".DS_Store")
                continue;
            // Names inside the program are UTF-8; a name that is not cannot
            // be handed on without naming a different file.
            if (!e.valid_utf8) {
                warn("%s/%s: file name is not valid UTF-8, left out of the listing", syspath,
                     escaped(e.name).c_str());
                continue;
            }
            out.push_back(std::move(e));
        }
    }
    catalog_close(it);
    // The sort is stable, so names that differ only in case stay in the order the catalog gave
    // them.
    std::stable_sort(out.begin(), out.end(), [](const catalog_entry &a, const catalog_entry &b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return true;
}

// Returns a state that the caller must give to path_closefolder, or null when the id is positive
// or the folder can't be read. Entries that can't be turned into a reference are skipped, so the
// count may be lower than the number of items on disk.
t_folderstate *path_openfolder_flags(int16_t id, long flags)
{
    t_pathobject po;
    if (id > 0 || pathobject_frompath(&po, id) != 0 || !pathobject_ensuretext(&po))
        return nullptr;
    std::vector<catalog_entry> entries;
    if (!path_catalog_listing(po.text, entries))
        return nullptr;
    auto *state = new _folderstate;
    state->folder = po;
    state->flags = flags;
    for (const catalog_entry &e : entries) {
        t_fsref item;
        // The folder's own path is canonical: only a link needs resolving.
        int rflags = (e.link && !(flags & PATH_FOLDER_NO_ALIASES)) ? FSREF_RESOLVE : 0;
        // A link is first resolved to its target; if that fails, the entry is tried again as
        // itself.
        if (fsref_child(&po.ref, e.name.c_str(), &item, rflags) != 0 &&
            fsref_child(&po.ref, e.name.c_str(), &item, 0) != 0)
            continue; // vanished, or a link to nothing
        t_fileref ref;
        // Given the state's copy of the folder and not the local `po`, because the state outlives
        // this call.
        if (fileref_fromfsref_catinfo_no_alias_resolution(&ref, &item, nullptr, gensym(e.name.c_str()),
                                                          &state->folder) != 0)
            continue;
        // Without the flag a package counts as an item but not as a folder. Two folders, one
        // package and three files give a count of 6 with 2 folders, or 3 folders with the flag.
        if (flags & PATH_FOLDER_PACKAGES_AS_FOLDERS) {
            if (fileref_isfolder(&ref))
                state->folders++;
        } else if (fileref_isfolder(&ref) && !fileref_ispackage(&ref)) {
            state->folders++;
        }
        state->listing.push_back(ref);
    }
    state->count = (long)state->listing.size();
    return state;
}

short path_foldernextfileref(t_folderstate *state, t_fileref *ref)
{
    if (!state || state->next >= state->listing.size())
        return 0;
    state->last = state->listing[state->next++];
    if (ref)
        *ref = state->last;
    return 1;
}

// Steps through the listing like path_foldernextfileref, giving a name and type instead; `name`
// must hold MAX_PATH_CHARS. Whether a package is typed as a folder depends on the `flags` given
// here, while sniffing depends on those given at opening, so pass the same flags to both.
short path_foldernextfile(t_folderstate *state, t_fourcc *type, char *name, long flags)
{
    t_fileref ref;
    if (!path_foldernextfileref(state, &ref))
        return 0;
    if (name)
        snprintf(name, MAX_PATH_CHARS, "%s", ref.name->name);
    if (type) {
        if (fileref_isfolder(&ref) &&
            ((flags & PATH_FOLDER_PACKAGES_AS_FOLDERS) || !fileref_ispackage(&ref))) {
            *type = k_fold;
        } else {
            // Type 0 stands for a file whose information can't be read; the item is still handed
            // out.
            t_fourcc t = 0;
            t_fileinformation info;
            if (pathobject_getfileinfo(&state->folder, ref.name->name, &info, nullptr, 0,
                                       (state->flags & PATH_FOLDER_SNIFF) ? 1 : 0) == 0)
                t = info.type;
            *type = t;
        }
    }
    return 1;
}

void path_closefolder(t_folderstate *state)
{
    delete state;
}

// Answers 1 when `name` inside the folder is itself a folder. With `packages` nonzero a package
// answers 0, as a plain file does.
short path_namesfolder(int16_t id, const char *name, long packages)
{
    t_pathobject po;
    if (!name || !*name || id > 0 || pathobject_frompath(&po, id) != 0)
        return 0;
    t_fileref ref;
    if (pathobject_getfileref_name(&po, &ref, name) != 0 || !fileref_isfolder(&ref))
        return 0;
    return packages && fileref_ispackage(&ref) ? 0 : 1;
}

// ---------------------------------------------------------------- folders

namespace
{

// Copies `source` to `name` inside `destination` in one of two ways. A recursive copy without
// merging is made whole and then swapped in; otherwise the folder is filled item by item, calling
// itself for subfolders when recursive. `seen` is shared by the whole descent.
short copyfolder_imp(int16_t source, int16_t destination, const char *name, long recursive, int16_t *result,
                     long merge, const std::vector<std::string> &excluded,
                     std::set<std::pair<uint64_t, uint64_t>> &seen)
{
    std::string from, into;
    if (!plain_name(name))
        return FSREF_ERR_BADNAME;
    if (!syspath_of(source, from) || !syspath_of(destination, into))
        return FSREF_ERR_DIRNOTFOUND;
    // The root is treated apart so that "/" and "A" give "/A" and not "//A"; "/tmp" and "A" give
    // "/tmp/A".
    std::string to = (into == "/" ? "" : into) + "/" + name;
    // A folder copied onto itself or into its own subfolder would copy
    // without end, or remove what it copies.
    if (catalog_inside(to, from) || catalog_inside(into, from))
        return FSREF_ERR_BADNAME;
    t_pathobject src;
    if (pathobject_frompath(&src, source) != 0)
        return FSREF_ERR_DIRNOTFOUND;
    // Folders are told apart by device and inode because links can reach the same folder under
    // different paths, which comparing path text would miss.
    if (!seen.insert({src.ref.dev, src.ref.ino}).second)
        return FSREF_ERR_BADNAME; // a link loop
    struct stat st;
    // lstat doesn't follow links, so a link under the target name counts as existing even if it
    // leads nowhere.
    bool exists = lstat(to.c_str(), &st) == 0;
    if (recursive && !merge) {
        // Copied aside first, so that a failed copy leaves any folder of
        // that name as it was.
        std::string temp = (into == "/" ? "" : into) + "/." + name + ".kivcopy-" + symbol_unique()->name;
        int err = catalog_copyfolder(from, temp, excluded);
        if (err)
            return (short)err;
        // The old folder goes only after the copy is complete, which clears the name for the
        // rename. If it can't be removed, the copy is discarded instead.
        if (exists && catalog_deletefolder(to) != 0) {
            catalog_deletefolder(temp);
            return FSREF_ERR_BUSY;
        }
        if (rename(temp.c_str(), to.c_str()) != 0) {
            int e = fsref_oserror(errno);
            catalog_deletefolder(temp);
            return (short)e;
        }
    } else {
        if (exists && !merge)
            return FSREF_ERR_DUPLICATE;
        if (!exists && mkdir(to.c_str(), 0777) != 0)
            return (short)fsref_oserror(errno);
        // Merging needs a real folder at the target; a file or a link of that name is refused, as
        // `st` describes the link itself.
        if (exists && !S_ISDIR(st.st_mode))
            return FSREF_ERR_DUPLICATE;
        // The target gets its own path id, because path_copyfile and the recursive call name their
        // destination by id.
        int16_t made = 0;
        short err = path_getpath(destination, name, &made);
        if (err)
            return err;
        // Packages are walked like folders and links are listed as links, so the loop below has to
        // find out for itself which links lead to folders.
        t_folderstate *state =
            path_openfolder_flags(source, PATH_FOLDER_PACKAGES_AS_FOLDERS | PATH_FOLDER_NO_ALIASES);
        if (!state)
            return FSREF_ERR_DIRNOTFOUND;
        t_fileref ref;
        short first = 0;
        while (path_foldernextfileref(state, &ref)) {
            const char *n = ref.name->name;
            // Matched exactly, case included, and at each level, since the same list is passed
            // down.
            if (std::find(excluded.begin(), excluded.end(), std::string(n)) != excluded.end())
                continue;
            bool folder = fileref_isfolder(&ref);
            if (!folder) {
                struct stat ls;
                // lstat shows that the item is a link, and stat then follows it; a link to a
                // folder is copied as a folder.
                if (lstat(ref.ref.path, &ls) == 0 && S_ISLNK(ls.st_mode) && stat(ref.ref.path, &ls) == 0 &&
                    S_ISDIR(ls.st_mode))
                    folder = true;
            }
            short e = 0;
            // With `recursive` zero a subfolder is passed over without an error, so just the files
            // at this level are copied.
            if (!folder) {
                e = path_copyfile(source, n, made, n);
            } else if (recursive) {
                int16_t sub = 0;
                if (path_getpath(source, n, &sub) == 0)
                    e = copyfolder_imp(sub, made, n, recursive, nullptr, merge, excluded, seen);
            }
            // An error doesn't end the loop: the other items are still copied, and the first error
            // is returned at the end. A failed merge can therefore leave a partly filled target.
            if (e && !first)
                first = e;
        }
        path_closefolder(state);
        if (first)
            return first;
    }
    if (result) {
        *result = 0;
        // Looked up again by name, since a swapped-in folder is a new one on disk. `result` stays
        // 0 if the lookup fails.
        path_getpath(destination, name, result);
    }
    return 0;
}

} // namespace

short path_do_copyfolder(int16_t source, int16_t destination, const char *name, long recursive,
                         int16_t *result, long merge, const char **excluded, long excludedcount)
{
    std::vector<std::string> ex;
    // A null `excluded` skips the loop whatever the count, and null entries in the list are passed
    // over.
    for (long i = 0; excluded && i < excludedcount; i++)
        if (excluded[i])
            ex.emplace_back(excluded[i]);
    std::set<std::pair<uint64_t, uint64_t>> seen;
    return copyfolder_imp(source, destination, name, recursive, result, merge, ex, seen);
}

short path_copyfolder(int16_t source, int16_t destination, const char *name, long recursive, int16_t *result)
{
    // With merge 0 an existing folder of that name is replaced when `recursive` is set, and
    // refused with FSREF_ERR_DUPLICATE when it is not.
    return path_do_copyfolder(source, destination, name, recursive, result, 0, nullptr, 0);
}

short path_mergefolder(int16_t source, int16_t destination, const char *name, long recursive, int16_t *result)
{
    // With merge 1 an existing folder is kept, and items in it that the source doesn't have stay
    // there.
    return path_do_copyfolder(source, destination, name, recursive, result, 1, nullptr, 0);
}

// An empty or null name deletes the folder `id` itself. Returns 1 for a refused or missing target,
// otherwise the result of the deletion.
short path_deletefolder(int16_t id, const char *name)
{
    std::string folder;
    if (!syspath_of(id, folder))
        return 1;
    std::string target = folder;
    if (name && *name) {
        // Only an item directly inside the folder asked for is removed.
        if (!plain_name(name))
            return 1;
        target = (folder == "/" ? "" : folder) + "/" + name;
    }
    struct stat st;
    // lstat makes a link to a folder fail this test, so the folder behind a link is not deleted
    // through it.
    if (lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 1;
    if (target == "/")
        return FSREF_ERR_ACCESS;
    return (short)catalog_deletefolder(target);
}

// ---------------------------------------------------------------- files

namespace
{

// Fills `po` for an id that isn't positive; the file operations below turn a false answer into
// their own error code.
bool folder_of(int16_t id, t_pathobject *po)
{
    return id <= 0 && pathobject_frompath(po, id) == 0;
}

// Errors that don't fit a short become -1, as do positive ones. A plain cast would turn -65536
// into 0 and report success; -43 fits and passes unchanged.
short as_short(t_kiv_err e)
{
    return e == 0 ? 0 : (e < -32768 || e > 0 ? -1 : (short)e);
}

} // namespace

short path_copyfile(int16_t source, const char *name, int16_t destination, const char *newname)
{
    t_pathobject a, b;
    if (!folder_of(source, &a) || !folder_of(destination, &b))
        return FSREF_ERR_DIRNOTFOUND;
    // A null or empty `newname` keeps the old name, here and in path_movefile.
    return as_short(pathobject_copyfile(&a, name, &b, newname && *newname ? newname : name));
}

short path_movefile(int16_t source, const char *name, int16_t destination, const char *newname)
{
    t_pathobject a, b;
    if (!folder_of(source, &a) || !folder_of(destination, &b))
        return FSREF_ERR_DIRNOTFOUND;
    return as_short(pathobject_movefile(&a, name, &b, newname && *newname ? newname : name));
}

short path_renamefile(const char *name, int16_t id, const char *newname)
{
    t_pathobject po;
    if (!folder_of(id, &po))
        return FSREF_ERR_DIRNOTFOUND;
    return as_short(pathobject_renamefile(&po, name, newname));
}

short path_deletefile(const char *name, int16_t id)
{
    t_pathobject po;
    if (!folder_of(id, &po))
        return FSREF_ERR_DIRNOTFOUND;
    return as_short(pathobject_deletefile(&po, name));
}

// Replaces the contents of `target` with those of `name` in the same folder and gives it `type`.
// The source file is left in place, though the error texts speak of renaming.
short path_overwritefile(const char *name, int16_t id, const char *target, t_fourcc type)
{
    if (!name || !target)
        return -1;
    // The same name for both has to stop here, because emptying the target would empty the source
    // before it is read.
    if (strcmp(name, target) == 0)
        return 0;
    t_filehandle in = nullptr, out = nullptr;
    short err = path_opensysfile(name, id, &in, PATH_READ_PERM);
    if (err) {
        error("%s: error %d renaming file", name, err);
        return err;
    }
    err = path_opensysfile(target, id, &out, PATH_WRITE_PERM);
    // An existing target is opened and reused; creating one is tried when that fails. If neither
    // works, `in` is closed before returning.
    if (err) {
        err = path_createsysfile(target, id, type, &out);
        if (err) {
            sysfile_close(in);
            if (err == FSREF_ERR_ACCESS) {
                error("%s: file is read-only", target);
                return FSREF_ERR_ACCESS;
            }
            error("%s: error %d creating file", target, err);
            return err;
        }
    }
    t_atom_long size = 0;
    sysfile_geteof(in, &size);
    short result = 0;
    // The target is emptied first so that a shorter source leaves no old bytes at the end; an
    // empty source needs no copying after that.
    if (sysfile_seteof(out, 0) != 0 || sysfile_setpos(out, SYSFILE_FROMSTART, 0) != 0 ||
        (size > 0 && sysfile_spoolcopy(in, out, size) != 0)) {
        error("%s: error %d renaming file", name, -1);
        result = -1;
    }
    sysfile_close(in);
    // A failed close counts as a failed copy, because the last writes may be reported only then.
    if (sysfile_close(out) != 0 && !result) {
        error("%s: error %d renaming file", name, -1);
        result = -1;
    }
    t_fileinformation info;
    if (path_fileinfo(target, id, &info) == 0) {
        // The information is read back first so that the type changes and the other fields keep
        // their values.
        info.type = type;
        path_setfileinfo(target, id, &info);
    }
    return result;
}

// Finds the folder id and name of an open file. Either output may be null; `name` must hold
// MAX_PATH_CHARS.
short path_infoforopensysfile(t_filehandle fh, char *name, int16_t *id)
{
    if (!fh)
        return -1;
    std::string p;
    // A handle with a replacetarget answers with that path, not with the name behind its
    // descriptor.
    if (fh->replacetarget) {
        p = fh->replacetarget;
    } else {
        // The descriptor's own name, as the process's file table gives it.
        char link[64], target[MAX_PATH_CHARS];
        snprintf(link, sizeof link, "/proc/self/fd/%d", (int)fh->reference);
        ssize_t n = fh->reference >= 0 ? readlink(link, target, sizeof target - 1) : -1;
        if (n <= 0)
            return -1;
        // readlink writes no terminator, so the string is built from the length it returned.
        p.assign(target, (size_t)n);
    }
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return -1;
    t_fsref ref;
    // For "/tmp/a.txt" the slash is at 4, giving the folder "/tmp" and the name "a.txt". For
    // "/a.txt" it is at 0, where the text before it would be empty, so "/" is used.
    if (fsref_make(slash ? p.substr(0, slash).c_str() : "/", &ref, FSREF_RESOLVE) != 0)
        return -1;
    if (id)
        *id = path_fromfsref(&ref);
    if (name)
        snprintf(name, MAX_PATH_CHARS, "%s", p.c_str() + slash + 1);
    return 0;
}

short path_setfileinfo(const char *name, int16_t id, const t_fileinformation *info)
{
    t_pathobject po;
    return folder_of(id, &po) ? as_short(pathobject_setfileinfo(&po, name, info)) : (short)-1;
}

short path_fileinfo(const char *name, int16_t id, t_fileinformation *info)
{
    t_pathobject po;
    return folder_of(id, &po) ? as_short(pathobject_getfileinfo(&po, name, info, nullptr, 0, 0)) : (short)-1;
}

short path_getfilemoddate(const char *name, int16_t id, uint64_t *date)
{
    t_pathobject po;
    // `date` is 0 after any failure, even if the call below wrote to it before failing.
    if (date)
        *date = 0;
    short err = folder_of(id, &po) ? as_short(pathobject_getfilemoddate(&po, name, date)) : (short)-1;
    if (err && date)
        *date = 0;
    return err;
}

short path_setfilemoddate(const char *name, int16_t id, uint64_t date)
{
    t_pathobject po;
    return folder_of(id, &po) ? as_short(pathobject_setfilemoddate(&po, name, date)) : (short)-1;
}

short path_getfilecreationdate(const char *name, int16_t id, uint64_t *date)
{
    t_pathobject po;
    return folder_of(id, &po) ? as_short(pathobject_getfilecreationdate(&po, name, date)) : (short)-1;
}

short path_getfilesize(const char *name, int16_t id, uint64_t *size)
{
    t_pathobject po;
    return folder_of(id, &po) ? as_short(pathobject_getfilesize(&po, name, size)) : (short)-1;
}

short path_getfiledatesandsize(const char *name, int16_t id, uint64_t *created, uint64_t *modified,
                               uint64_t *accessed, uint64_t *size)
{
    t_pathobject po;
    return folder_of(id, &po)
               ? as_short(pathobject_getfiledatesandsize(&po, name, created, modified, accessed, size))
               : (short)-1;
}

short path_getmoddate(int16_t id, uint64_t *date)
{
    t_pathobject po;
    return folder_of(id, &po) ? as_short(pathobject_getmoddate(&po, date)) : (short)-1;
}

short path_exists(int16_t id, const char *name)
{
    t_pathobject po;
    t_fileref ref;
    // A truth value, unlike its neighbours: 1 when found, 0 when not or when the id is positive. A
    // null name is passed on as an empty one.
    return folder_of(id, &po) && pathobject_getfileref_name(&po, &ref, name ? name : "") == 0;
}

// ---------------------------------------------------------------- temporary files

short path_tempfilename(const char *suffix, char *result, int16_t *id)
{
    int16_t temp = path_tempfolder();
    if (!temp || !result)
        return -1;
    const char *s = suffix ? suffix : "";
    // Leading dots are dropped and one is put back, so "txt" and ".txt" both give a unique name
    // ending in ".txt"; an empty suffix adds no dot. This makes a name only: no file is created or
    // listed for removal.
    while (*s == '.')
        s++;
    snprintf(result, MAX_FILENAME_CHARS, "%s%s%s", symbol_unique()->name, *s ? "." : "", s);
    if (id)
        *id = temp;
    return 0;
}

short path_copytotempfile(const char *name, int16_t id, int16_t *resultid, char *resultname)
{
    char suffix[64];
    fileformat_suffix(name, suffix);
    char temp[MAX_FILENAME_CHARS];
    int16_t tempid = 0;
    if (!name || path_tempfilename(suffix, temp, &tempid) != 0)
        return -1;
    if (path_copyfile(id, name, tempid, temp) != 0)
        return -1;
    t_fileinformation info;
    if (path_fileinfo(name, id, &info) == 0 && info.type) {
        t_fileinformation copy;
        if (path_fileinfo(temp, tempid, &copy) == 0) {
            // The copy's own information is read and just its type replaced, so the copy keeps its
            // own dates. A failure here doesn't undo the copy.
            copy.type = info.type;
            path_setfileinfo(temp, tempid, &copy);
        }
    }
    // Listed only once the copy exists, so that path_deletetempfiles removes it later.
    path_appendtempfile(tempid, temp);
    if (resultid)
        *resultid = tempid;
    if (resultname)
        snprintf(resultname, MAX_FILENAME_CHARS, "%s", temp);
    return 0;
}

void path_appendtempfile(int16_t id, const char *name)
{
    if (!name || !*name)
        return;
    std::lock_guard<std::mutex> g(s_tempmutex);
    s_tempfiles.push_back(TempFile{std::string(name).substr(0, 255), id});
}

void path_deletetempfiles(void)
{
    std::vector<TempFile> files;
    {
        std::lock_guard<std::mutex> g(s_tempmutex);
        // The list is taken over under the lock and the files are deleted after it is released, so
        // a slow disk doesn't hold up path_appendtempfile. A second call finds just the files
        // added since.
        files.swap(s_tempfiles);
    }
    for (const TempFile &f : files)
        path_deletefile(f.name.c_str(), f.id);
}
