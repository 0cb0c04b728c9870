// File references: one file or folder with the information read about it in
// one go (type, creator, dates, size, package state), cached.

#include "kernel/files/path_internal.h"
#include "kiv_symbols.h"
#include "kernel/platform/filetypes.h"
#include "kernel/platform/fsref.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace
{

// Fills file reference records from path text, system references or a folder id plus name, and
// answers questions about them from cached values. The creation calls that take text or a system
// reference end in catinfo, which clears the record, follows a link if asked and reads type, dates
// and size in one go. Name, parent, package state and final type are settled when first requested
// and then kept in the record. Setting dates drops the cached ones, so the next date or size
// request reads them again.
const t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');

// Expects a cleared record with ref->ref already set. A folder's package state stays unknown until
// fileref_ispackage looks at its name, while a plain file is settled as no package at once.
void read_info(t_fileref *ref, const fsref_info &info)
{
    if (info.folder) {
        ref->flags |= FILEREF_FOLDER;
        ref->type = k_fold;
        ref->creator = 0;
        ref->packagestate = FILEREF_PACKAGE_UNKNOWN;
    } else {
        filetypes_get(ref->ref.path, &ref->type, &ref->creator);
        ref->packagestate = FILEREF_PACKAGE_NO;
    }
    // A creation date of 0 marks the dates as not yet read, so a file that reports 0 is stored as
    // 1.
    ref->created = info.created ? info.created : 1;
    ref->modified = info.modified;
    ref->accessed = info.accessed;
    ref->size = info.size;
}

bool ends_with_nocase(const char *s, const char *suffix)
{
    size_t n = strlen(s), m = strlen(suffix);
    // The length test comes first, because otherwise s + n - m could point before the string.
    // "Plug.KVO" with ".kvo" compares from offset 8 - 4 = 4 and matches.
    return n >= m && strcasecmp(s + n - m, suffix) == 0;
}

// Converts the text to a native path and accepts it only if it is absolute and shorter than
// MAX_PATH_CHARS, which leaves room for the terminator.
t_kiv_err from_text(t_fileref *ref, const char *text, int flags)
{
    if (!ref || !text || strlen(text) >= MAX_PATH_CHARS)
        return -1;
    char boot[MAX_PATH_CHARS];
    if (path_nameconform(text, boot, PATH_STYLE_NATIVE, PATH_TYPE_PATH) != 0 || boot[0] != '/')
        return -1;
    t_fsref sys;
    if (fsref_make(boot, &sys, flags) != 0)
        return -1;
    // The name is the last component of the path as given, also when a
    // link led elsewhere.
    char last[MAX_PATH_CHARS];
    path_lastname(boot, last);
    t_kiv_err err =
        (flags & FSREF_RESOLVE)
            ? fileref_fromfsref_catinfo(ref, &sys, nullptr, gensym(last), nullptr)
            : fileref_fromfsref_catinfo_no_alias_resolution(ref, &sys, nullptr, gensym(last), nullptr);
    return err;
}

// Common end of the creation calls. After a failure past the null check, the record has already
// been cleared or partly filled and must not be used.
t_kiv_err catinfo(t_fileref *ref, const t_fsref *sys, const t_fileinformation *given, t_symbol *name,
                  t_pathobject *folder, bool resolve)
{
    if (!ref || !sys)
        return -1;
    // Clearing comes before the copy, so sys must not point into ref itself.
    memset(ref, 0, sizeof *ref);
    ref->ref = *sys;
    bool resolved = false;
    if (resolve) {
        // Without given information the disk is asked whether this is a link; with it, the flags
        // decide, and the call is made only for an alias that is not marked as a folder.
        if (!given) {
            long isfolder = 0, flag = 0;
            if (fileref_resolvealias(ref, 1, &isfolder, &flag) != 0)
                return -1;
            resolved = flag != 0;
        } else if (!(given->flags & PATH_FILEINFO_FOLDER) && (given->flags & PATH_FILEINFO_ALIAS)) {
            long isfolder = 0, flag = 0;
            if (fileref_resolvealias(ref, 1, &isfolder, &flag) != 0)
                return -1;
            resolved = flag != 0;
        }
    }
    fsref_info info;
    // Runs after link resolution, so type, dates and size describe the target and not the link.
    if (fsref_getinfo(&ref->ref, &info) != 0)
        return -1;
    (void)resolved;
    read_info(ref, info);
    if (name)
        ref->name = name;
    if (folder)
        ref->parent = pathobject_genpath(folder);
    return 0;
}

} // namespace

t_kiv_err fileref_fromstring(t_fileref *ref, const char *text)
{
    return from_text(ref, text, FSREF_RESOLVE);
}

t_kiv_err fileref_fromstring_no_alias_resolution(t_fileref *ref, const char *text)
{
    return from_text(ref, text, 0);
}

t_kiv_err fileref_fromfsref(t_fileref *ref, const t_fsref *sys)
{
    return catinfo(ref, sys, nullptr, nullptr, nullptr, true);
}

t_kiv_err fileref_fromfsref_no_alias_resolution(t_fileref *ref, const t_fsref *sys)
{
    return catinfo(ref, sys, nullptr, nullptr, nullptr, false);
}

t_kiv_err fileref_fromfsref_catinfo(t_fileref *ref, const t_fsref *sys, const t_fileinformation *info,
                                    t_symbol *name, t_pathobject *folder)
{
    return catinfo(ref, sys, info, name, folder, true);
}

t_kiv_err fileref_fromfsref_catinfo_no_alias_resolution(t_fileref *ref, const t_fsref *sys,
                                                        const t_fileinformation *info, t_symbol *name,
                                                        t_pathobject *folder)
{
    return catinfo(ref, sys, info, name, folder, false);
}

t_kiv_err fileref_frompath(t_fileref *ref, int16_t id, const char *name)
{
    if (!ref || !name)
        return -1;
    // Id 0 means that there is no base folder, so the name is read as a complete path.
    if (id == 0)
        return fileref_fromstring(ref, name);
    t_pathobject po;
    if (pathobject_frompath(&po, id) != 0)
        return -1;
    return pathobject_getfileref_name(&po, ref, name);
}

t_kiv_err fileref_tofsref(const t_fileref *ref, t_fsref *sys)
{
    if (!ref || !sys)
        return -1;
    *sys = ref->ref;
    return 0;
}

t_kiv_err fileref_getname(t_fileref *ref, t_symbol **name)
{
    if (!ref || !name)
        return -1;
    // A name given at creation wins, which lets a resolved link keep the link's name; otherwise
    // the name comes from the system reference and is cached.
    if (!ref->name)
        ref->name = gensym(fsref_name(&ref->ref));
    *name = ref->name;
    return 0;
}

// Only the force flag hides a folder here. One recognised as a package by its name still counts as
// a folder.
long fileref_isfolder(const t_fileref *ref)
{
    return ref && (ref->flags & FILEREF_FOLDER) && !(ref->flags & FILEREF_FORCEPACKAGE);
}

// The force flag outranks the cached state, and the name is examined only while the state is
// unknown. Recognising a package by name also sets ref->type, which fileref_getfiletype relies on.
long fileref_ispackage(t_fileref *ref)
{
    if (!ref)
        return 0;
    if (ref->flags & FILEREF_FORCEPACKAGE)
        return 1;
    if (ref->packagestate == FILEREF_PACKAGE_YES)
        return 1;
    if (ref->packagestate == FILEREF_PACKAGE_NO)
        return 0;
    t_symbol *name = nullptr;
    fileref_getname(ref, &name);
    const char *n = name ? name->name : "";
    if (ends_with_nocase(n, ".kvo") || ends_with_nocase(n, ".component")) {
        ref->type =
            ends_with_nocase(n, ".kvo") ? KIV_FOURCC('i', 'L', 'a', 'X') : KIV_FOURCC('A', 'U', 'p', 'i');
        ref->packagestate = FILEREF_PACKAGE_YES;
        return 1;
    }
    t_fourcc systype = 0;
    if ((ref->flags & FILEREF_FOLDER) && filetypes_ispackagename(n, &systype)) {
        // A type registered for the suffix takes precedence over the one the system reports.
        t_fourcc registered = filetypes_typefromsuffix(n);
        ref->type = registered ? registered : systype;
        ref->packagestate = FILEREF_PACKAGE_YES;
        return 1;
    }
    ref->packagestate = FILEREF_PACKAGE_NO;
    return 0;
}

// Leaves packagestate alone, so switching the flag off brings back the answer based on the name.
void fileref_forcepackage(t_fileref *ref, long on)
{
    if (!ref)
        return;
    if (on)
        ref->flags |= FILEREF_FORCEPACKAGE;
    else
        ref->flags &= ~(uint64_t)FILEREF_FORCEPACKAGE;
}

// Settles the type once; FILEREF_TYPEFINAL makes later calls return the stored value without
// reading the disk.
t_fourcc fileref_getfiletype(t_fileref *ref, long)
{
    if (!ref)
        return 0;
    if (ref->flags & FILEREF_TYPEFINAL)
        return ref->type;
    if (ref->flags & FILEREF_FOLDER) {
        // fileref_ispackage must run first: it stores the type of a package recognised by name,
        // and only a folder that is no package is set to 'fold'. A forced package keeps the type
        // it already had.
        if (!fileref_ispackage(ref))
            ref->type = k_fold;
    } else {
        // The type kept with the file wins; a file without one is typed by
        // its suffix.
        t_fourcc kept = 0;
        filetypes_get(ref->ref.path, &kept, nullptr);
        if (!kept) {
            t_symbol *name = nullptr;
            fileref_getname(ref, &name);
            kept = filetypes_typefromsuffix(name ? name->name : fsref_name(&ref->ref));
        }
        ref->type = kept;
    }
    ref->flags |= FILEREF_TYPEFINAL;
    return ref->type;
}

// Returns 0 if the parent cannot be found. That result is not remembered, so the next call tries
// again.
int16_t fileref_getparentpath(t_fileref *ref)
{
    if (!ref)
        return 0;
    if (!ref->parent) {
        t_pathobject po;
        if (fileref_getparent(ref, &po) == 0)
            ref->parent = pathobject_genpath(&po);
    }
    return ref->parent;
}

t_kiv_err fileref_getparent(t_fileref *ref, t_pathobject *po)
{
    if (!ref || !po)
        return -1;
    // Uses the cached id when it still yields a path object, and otherwise derives the parent from
    // the system reference.
    if (ref->parent && pathobject_frompath(po, ref->parent) == 0)
        return 0;
    t_fsref up;
    if (fsref_parent(&ref->ref, &up) != 0)
        return -1;
    return pathobject_fromfsref(po, &up);
}

t_kiv_err fileref_getdatesandsize(t_fileref *ref, uint64_t *modified, uint64_t *accessed, uint64_t *created,
                                  uint64_t *size)
{
    // Outputs are zeroed before anything can fail, so a caller that ignores the error reads 0 and
    // not leftover memory.
    if (modified)
        *modified = 0;
    if (accessed)
        *accessed = 0;
    if (created)
        *created = 0;
    if (size)
        *size = 0;
    if (!ref)
        return -1;
    // Reads the disk only while created is 0, the mark that fileref_setdates leaves behind.
    if (!ref->created) {
        fsref_info info;
        if (fsref_getinfo(&ref->ref, &info) != 0)
            return -1;
        ref->created = info.created ? info.created : 1;
        ref->modified = info.modified;
        ref->accessed = info.accessed;
        ref->size = info.size;
    }
    if (modified)
        *modified = ref->modified;
    if (accessed)
        *accessed = ref->accessed;
    if (created)
        *created = ref->created;
    if (size)
        *size = ref->size;
    return 0;
}

t_kiv_err fileref_getdates(t_fileref *ref, uint64_t *modified, uint64_t *accessed, uint64_t *created)
{
    return fileref_getdatesandsize(ref, modified, accessed, created, nullptr);
}

t_kiv_err fileref_getsize(t_fileref *ref, uint64_t *size)
{
    return fileref_getdatesandsize(ref, nullptr, nullptr, nullptr, size);
}

t_kiv_err fileref_setdates(t_fileref *ref, const uint64_t *modified, const uint64_t *accessed,
                           const uint64_t *)
{
    if (!ref)
        return -1;
    // The creation date of a file cannot be set on this platform; the
    // modification and access dates are written.
    if (fsref_setdates(&ref->ref, modified, accessed) != 0)
        return -1;
    // Marks the cached dates as unread; without this, fileref_getdatesandsize would go on
    // returning the values from before the change.
    ref->created = 0;
    return 0;
}

// Replaces ref->ref with the link's target and leaves the other fields alone. catinfo calls it
// straight after clearing the record, so the information read next belongs to the target.
t_kiv_err fileref_resolvealias(t_fileref *ref, long chains, long *isfolder, long *flag)
{
    if (!ref)
        return -1;
    fsref_info info;
    if (fsref_getinfo(&ref->ref, &info) != 0)
        return -1;
    // Something that is not a link succeeds without writing isfolder or flag, so callers have to
    // set both to 0 beforehand.
    if (!info.link)
        return 0;
    t_fsref target;
    if (chains) {
        if (fsref_make(ref->ref.path, &target, FSREF_RESOLVE) != 0)
            return -1;
    } else {
        // One step only: the link's own text, read relative to its folder.
        char buf[MAX_PATH_CHARS];
        ssize_t n = readlink(ref->ref.path, buf, sizeof buf - 1);
        if (n <= 0)
            return -1;
        // readlink does not terminate its result; the buffer size passed above leaves one byte
        // free for this.
        buf[n] = 0;
        std::string next = buf;
        if (next[0] != '/') {
            std::string dir(ref->ref.path);
            // A relative target starts from the link's own folder: link "/a/b/l" with text "../c"
            // gives "/a/b/" + "../c", that is "/a/b/../c".
            next = dir.substr(0, dir.rfind('/') + 1) + next;
        }
        if (fsref_make(next.c_str(), &target, 0) != 0)
            return -1;
    }
    ref->ref = target;
    if (isfolder)
        *isfolder = fsref_isfolder(&target) ? 1 : 0;
    if (flag)
        *flag = 1;
    return 0;
}
