// Merging a collective into a project folder.
//
// Names come from the collective's directory, which is outside input: an
// entry whose name would leave the device files folder is never written,
// and a disk file outside that folder is never rewritten in place (its
// collective version goes into the folder instead), so a merge writes only
// below the project folder.

#include "projects/xpcoll_merge.h"
#include "projects/project.h"
#include "projects/project_internal.h"
#include "projects/projects_internal.h"

#include "kiv.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// An entry of this type is rebuilt from its pieces instead of written as one run of bytes, and its
// size is left out of every comparison with the disk.
const t_fourcc k_bundle = KIV_FOURCC('i', 'L', 'a', 'X');
const t_fourcc k_folder = KIV_FOURCC('f', 'o', 'l', 'd');
// Tested against the flags of a directory record, so these must stay equal to
// XPCOLL_FLAG_MAINPATCHER and XPCOLL_FLAG_LOWPRIORITY.
const uint32_t k_mainpatcher = 16, k_lowpriority = 32;

// Seconds since 1904 in local time, as the collective keeps dates.
uint32_t date1904(const std::string &path, uint32_t *size)
{
    struct stat st{};
    // 0 stands for "no disk file" in the code that uses this date, and *size is left as the caller
    // set it.
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    *size = uint32_t(st.st_size);
    // The offset is the one in force on the file's own date. An mtime of 0 at one hour east of UTC
    // gives 2082844800 + 3600 = 2082848400.
    return uint32_t(int64_t(st.st_mtime) + 2082844800LL + tm.tm_gmtoff);
}

void set_date1904(const fs::path &p, uint32_t date)
{
    if (!date)
        return;
    // The stored date is local, so it is first read as if it were UTC, just to find the zone
    // offset, which is then subtracted. 2082848400 gives a guess of 3600, and at one hour east the
    // file gets 3600 - 3600 = 0, undoing date1904.
    std::time_t guess = std::time_t(int64_t(date) - 2082844800LL);
    std::tm tm{};
    localtime_r(&guess, &tm);
    struct timespec times[2] = {{guess - tm.tm_gmtoff, 0}, {guess - tm.tm_gmtoff, 0}};
    utimensat(AT_FDCWD, p.c_str(), times, 0);
}

bool read_entry(t_xpcoll *x, const std::string &name, std::string &bytes)
{
    t_filehandle fh = nullptr;
    if (xpcoll_openfile(name.c_str(), xpcoll_getvol(x), &fh, 1) != 0 || !fh)
        return false;
    t_atom_long size = 0;
    sysfile_geteof(fh, &size);
    bytes.resize(size_t(size));
    t_atom_long n = size;
    // A short read counts as a failure, so a caller never gets part of an entry as if it were
    // whole.
    bool ok = sysfile_read(fh, &n, bytes.data()) == 0 && n == size;
    sysfile_close(fh);
    return ok;
}

// Writes a new file, never through a link, whole or not at all.
bool write_file(const fs::path &p, const std::string &bytes, uint32_t date)
{
    std::error_code ec;
    if (fs::is_symlink(p, ec))
        return false;
    // The temporary file sits beside its target, so the rename stays within one file system and
    // replaces the old file in one step. The block below closes the stream before that rename.
    fs::path tmp = p;
    tmp += ".merging";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, p, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    // With the entry's own date on the file, a later xpcoll_initmerge that finds it with equal
    // date and size sets XPCENTRY_MERGE_NOTHING. A date that can't be set does not fail the write.
    set_date1904(p, date);
    return true;
}

// Holds the collective for a run: each opened entry lets go of it when
// closed, which would free a collective nobody else holds. A collective its
// opener holds without a count keeps the run's reference until it is freed.
struct t_hold {
    t_xpcoll *x;
    // Taken before the constructor body adds the run's reference, so it shows whether anyone else
    // held a count: 1 becomes 2 and returns to 1, while 0 becomes 1 and is not taken back.
    long before;
    explicit t_hold(t_xpcoll *c) : x(c), before(xpcoll_getrefcount(c)) { xpcoll_reference(x); }
    ~t_hold()
    {
        if (before > 0)
            xpcoll_dereference(x);
    }
};

// State of one xpcoll_merge run, handed to merge_entry for each entry in turn.
struct t_mergecontext {
    t_xpcoll *x;
    t_object *patcher;
    long flags;
    fs::path files;     // the device files folder
    fs::path discarded; // made on first need
};

const fs::path &discarded(t_mergecontext &c)
{
    // The name is fixed at first use and kept, so everything set aside in one run shares a folder
    // even if the run takes longer than a second, for example
    // discarded/discarded_2024-01-05_09-03-07.
    if (c.discarded.empty()) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char buf[64];
        std::snprintf(buf, sizeof buf, "discarded_%.4d-%.2d-%.2d_%.2d-%.2d-%.2d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        c.discarded = c.files / "discarded" / buf;
        std::error_code ec;
        fs::create_directories(c.discarded, ec);
    }
    return c.discarded;
}

// Where the collective's version goes: in place only inside the device
// files folder; nothing outside it is overwritten.
fs::path destination(t_mergecontext &c, const std::string &disk)
{
    std::error_code ec;
    // The result is a folder, to which callers add the entry's name. It is created here because a
    // project may not have its device files folder yet.
    fs::create_directories(c.files, ec);
    return !disk.empty() && (disk == c.files.string() || project_inside(c.files.string(), disk)) ? fs::path(disk)
                                                                                                 : c.files;
}

// A stored folder ("name/zipfolder") was unpacked before the merge: only
// whether it is there is told.
void merge_folder(t_mergecontext &c, t_xpcentry *e)
{
    const std::string &name = e->rec->name;
    // "media/zipfolder" has its first slash at 5, so the folder is "media". In "a/b/zipfolder" the
    // rest after "a" is "/b/zipfolder", which does not match, and the entry is passed over.
    const size_t slash = name.find('/');
    if (e->mergeaction != XPCENTRY_MERGE_USECOLLECTIVE || slash == std::string::npos ||
        name.compare(slash, std::string::npos, "/zipfolder") != 0)
        return;
    const std::string folder = name.substr(0, slash);
    // The part before the slash is outside input too: "../zipfolder" would give ".." and
    // "/zipfolder" an empty name, and both stop here.
    if (!xpcoll_format_safename(folder) || folder.find('/') != std::string::npos)
        return;
    const fs::path target = destination(c, std::string()) / folder;
    std::error_code ec;
    // is_directory follows links, so the second test is needed to keep a link to a folder
    // elsewhere from passing as the unpacked folder.
    if (fs::is_directory(target, ec) && !fs::is_symlink(target, ec))
        cpost("folder written to %s\n", target.c_str());
    else
        cpost("error writing folder to %s\n", target.c_str());
}

// The collective's version of an entry written as `target`: a bundle is
// made again from its pieces, any other entry is its bytes.
bool write_version(t_mergecontext &c, t_xpcentry *e, const std::string &bytes, const fs::path &target)
{
    const t_xpcoll_record &r = *e->rec;
    if (r.type != k_bundle)
        return write_file(target, bytes, r.moddate);
    std::error_code ec;
    // The rebuild is told only the parent folder, so a target must end in the entry's own name for
    // the date below to reach the bundle. The bytes argument plays no part for a bundle.
    if (fs::is_symlink(target, ec) || xpcoll_rebuildbundle(c.x, e, target.parent_path().string()) != 0)
        return false;
    set_date1904(target, r.moddate);
    return true;
}

// Carries out the action left on the entry by xpcoll_initmerge or xpcentry_setmergeaction. It
// returns nothing: a problem is printed and the run goes on with the next entry.
void merge_entry(t_mergecontext &c, t_xpcentry *e)
{
    const t_xpcoll_record &r = *e->rec;
    if ((r.flags & k_mainpatcher) && !(c.flags & XPCOLL_MERGE_MAINPATCHER))
        return;
    if (xpcoll_tempcache_has(c.x, r.name.c_str())) {
        cpost("xpcentry_merge: %s will be skipped, already resolved in the device's project folder\n",
              r.name.c_str());
        return;
    }
    // Pieces of a bundle are put back by xpcoll_rebuildbundle through the bundle's own entry. They
    // are dropped before the name check below, which would report each of them as an error because
    // of its slash.
    for (const char *piece : {"/zipfile", "/plist", "/resfile", "/resource", "/executable"})
        if (r.name.find(piece) != std::string::npos)
            return;
    if (e->mergeaction == XPCENTRY_MERGE_NOTHING)
        return;
    // Must come before the name check, since a stored folder's name contains a slash by design.
    if (r.type == k_folder) {
        merge_folder(c, e);
        return;
    }
    // Stricter than xpcoll_format_safename alone: "a/b" stays inside a folder and passes that
    // test, but an entry is written directly into its folder and must be a single name.
    if (!xpcoll_format_safename(r.name) || r.name.find('/') != std::string::npos) {
        object_error(nullptr, "xpcentry_merge: %s names a file outside its folder", r.name.c_str());
        return;
    }
    std::string bytes;
    // Read before anything on disk is touched, so an entry that can't be opened leaves the disk
    // file as it was.
    if (!read_entry(c.x, r.name, bytes)) {
        object_error(nullptr, "xpcentry_merge: can't open entry %s\n", r.name.c_str());
        return;
    }
    std::error_code ec;
    // Folder ids are negative here; xpcoll_initmerge stores 0 when it found no disk file, and disk
    // then stays empty.
    std::string disk = e->diskpath < 0 ? project_folderpath(e->diskpath) : std::string();
    if (e->mergeaction == XPCENTRY_MERGE_UNRESOLVED) {
        cpost("xpcentry_merge: mergeaction is unknown\n");
        return;
    }
    if (e->mergeaction == XPCENTRY_MERGE_USECOLLECTIVE) {
        if (!disk.empty()) {
            // The disk file has to be copied away first, because writing the collective's version
            // may replace it at the same path.
            fs::path from = fs::path(disk) / r.name, to = discarded(c) / r.name;
            // A bundle or folder on disk is kept whole, links as links.
            if (fs::is_directory(fs::symlink_status(from, ec)))
                fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
            else
                fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
            if (ec)
                cpost("error copying original disk file from %s to %s\n", from.c_str(), to.c_str());
            else
                cpost("copied original disk file from %s to %s\n", from.c_str(), to.c_str());
        }
        // For a disk file outside the device files folder this target differs from the file just
        // copied: the original stays where it is and the collective's version goes into the
        // project.
        fs::path target = destination(c, disk) / r.name;
        if (write_version(c, e, bytes, target))
            cpost("file written to %s\n", target.c_str());
        else
            cpost("error writing file to %s\n", target.c_str());
        if (t_object *project = event_getproject(nullptr))
            object_method(project, gensym("setfilewantsglobal"), gensym(r.name.c_str()), 0L);
    } else if (e->mergeaction == XPCENTRY_MERGE_USEDISK) {
        // The disk file wins and is not written to; the patcher is only told the name of the JSON
        // entry concerned.
        if (r.type == KIV_FOURCC('J', 'S', 'O', 'N') && c.patcher)
            object_method(c.patcher, gensym("classupdate"), gensym(r.name.c_str()));
        // The collective's version goes into the dated folder, so the version not chosen is kept
        // in this case as well.
        fs::path backup = discarded(c) / r.name;
        cpost("backing up file: %s\n", backup.c_str());
        if (!write_version(c, e, bytes, backup))
            object_error(nullptr, "unable to open file for writing: %s\n", backup.c_str());
    }
}

// The merge as messages of the collective, for code that holds only the
// object: the arguments come as object_method passes them.
t_atom_long m_initmerge(t_xpcoll *x, t_atom_long flags)
{
    return xpcoll_initmerge(x, long(flags));
}

t_atom_long m_numconflicts(t_xpcoll *x)
{
    return xpcoll_numconflicts(x);
}

t_atom_long m_numunresolvedconflicts(t_xpcoll *x)
{
    return xpcoll_numunresolvedconflicts(x);
}

t_atom_long m_nummergeaction(t_xpcoll *x, t_atom_long action)
{
    return xpcoll_nummergeaction(x, long(action));
}

t_atom_long m_nummergeactionusedisk(t_xpcoll *x)
{
    return xpcoll_nummergeaction(x, XPCENTRY_MERGE_USEDISK);
}

t_atom_long m_nummergeactionusecollective(t_xpcoll *x)
{
    return xpcoll_nummergeaction(x, XPCENTRY_MERGE_USECOLLECTIVE);
}

t_atom_long m_merge(t_xpcoll *x, t_object *patcher, t_atom_long parent, const char *name, t_atom_long flags)
{
    // The folder id arrives as a wide integer and is narrowed to the 16 bits xpcoll_merge takes.
    return xpcoll_merge(x, patcher, int16_t(parent), name, long(flags));
}

} // namespace

void xpcoll_merge_addmethods(t_kivclass *c)
{
    const struct {
        method fn;
        const char *name;
    } k_messages[] = {
        {pj_method(m_initmerge), "initmerge"},
        {pj_method(m_numconflicts), "numconflicts"},
        {pj_method(m_numunresolvedconflicts), "numunresolvedconflicts"},
        {pj_method(m_nummergeaction), "nummergeaction"},
        {pj_method(m_nummergeactionusedisk), "nummergeactionusedisk"},
        {pj_method(m_nummergeactionusecollective), "nummergeactionusecollective"},
        {pj_method(m_merge), "merge"},
    };
    // The class is told only A_CANT, not the parameter types, so a sender must pass just what the
    // function behind the message expects.
    for (const auto &m : k_messages)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
}

extern "C" {

long xpcentry_isconflict(t_xpcentry *e)
{
    // Needs the disk fields filled by xpcoll_initmerge; a diskmoddate of 0 means no disk file and
    // so no conflict. With equal dates, sizes 100 and 120 conflict for an ordinary entry but not
    // for a bundle. The chosen action plays no part, so a settled conflict still counts as one.
    return e->diskmoddate && (e->diskmoddate != e->rec->moddate || (e->rec->type != k_bundle && e->disksize != e->rec->size))
               ? 1
               : 0;
}

long xpcentry_mergeaction(t_xpcentry *e)
{
    return e->mergeaction;
}

void xpcentry_setmergeaction(t_xpcentry *e, long action)
{
    // Stored unchecked. A later xpcoll_initmerge keeps it while the disk file's date, size and
    // folder stay the same, unless that file is missing or matches the entry.
    e->mergeaction = action;
}

long xpcoll_initmerge(t_xpcoll *x, long flags)
{
    // These become bits 0 and 1 of the result: a low-priority entry exists, and one of them has no
    // disk file. The second implies the first, so the result is 0, 1 or 3.
    long low = 0, lowmissing = 0;
    for (long i = 0, n = xpcoll_getnumentries(x); i < n; i++) {
        t_xpcentry *e = xpcoll_getentry(x, i);
        const t_xpcoll_record &r = *e->rec;
        if ((r.flags & k_mainpatcher) && !(flags & XPCOLL_MERGE_MAINPATCHER)) {
            e->mergeaction = XPCENTRY_MERGE_NOTHING;
            continue;
        }
        const bool lowpriority = r.flags & k_lowpriority;
        low |= lowpriority;
        if (r.type == k_folder) {
            e->mergeaction = XPCENTRY_MERGE_USECOLLECTIVE;
            continue;
        }
        char name[MAX_PATH_CHARS];
        std::snprintf(name, sizeof name, "%s", r.name.c_str());
        // The lookup may succeed and still give an id that is not negative; that is treated like a
        // file not found.
        int16_t path = 0;
        t_fourcc type = 0;
        if (!r.hasname || locatefile_extended_flags(name, &path, &type, &r.type, 1, LOCATE_SKIP_COLLECTIVES) != 0 ||
            path >= 0) {
            // Clearing the date keeps the entry from counting as a conflict, and clearing the
            // folder keeps merge_entry from looking for an original to set aside.
            e->diskmoddate = 0;
            e->diskpath = 0;
            e->mergeaction = XPCENTRY_MERGE_USECOLLECTIVE;
            lowmissing |= lowpriority;
            continue;
        }
        uint32_t size = 0;
        uint32_t date = date1904(project_folderpath(path) + "/" + name, &size);
        long def = XPCENTRY_MERGE_USECOLLECTIVE;
        if (t_object *project = event_getproject(nullptr))
            if (object_method(project, gensym("filewantsglobal"), gensym(r.name.c_str())))
                def = XPCENTRY_MERGE_USEDISK;
        // A choice made earlier survives while the disk file stays the same.
        if (size != e->disksize || date != e->diskmoddate || path != e->diskpath) {
            // Remembering what was seen is what lets the next call tell a changed file from an
            // unchanged one. Only a change resets the action, to nothing for a low-priority entry
            // and to the default otherwise.
            e->diskmoddate = date;
            e->disksize = size;
            e->diskpath = path;
            e->mergeaction = lowpriority ? long(XPCENTRY_MERGE_NOTHING) : def;
        }
        // Applies even to a choice kept from before: with equal dates, and equal sizes unless it
        // is a bundle, there is nothing to merge.
        if (date && date == r.moddate && (r.type == k_bundle || size == r.size))
            e->mergeaction = XPCENTRY_MERGE_NOTHING;
        // The file was located but could not be examined, so the collective's version is used, for
        // a low-priority entry too.
        if (!date)
            e->mergeaction = XPCENTRY_MERGE_USECOLLECTIVE;
    }
    return 2 * lowmissing + low;
}

long xpcoll_numconflicts(t_xpcoll *x)
{
    long n = 0;
    for (long i = 0, c = xpcoll_getnumentries(x); i < c; i++)
        n += xpcentry_isconflict(xpcoll_getentry(x, i));
    return n;
}

long xpcoll_numunresolvedconflicts(t_xpcoll *x)
{
    long n = 0;
    for (long i = 0, c = xpcoll_getnumentries(x); i < c; i++) {
        t_xpcentry *e = xpcoll_getentry(x, i);
        // xpcoll_initmerge never assigns XPCENTRY_MERGE_UNRESOLVED, so a conflict counts here only
        // if its entry already had that value and kept it, or was given it since.
        n += xpcentry_isconflict(e) && e->mergeaction == XPCENTRY_MERGE_UNRESOLVED;
    }
    return n;
}

long xpcoll_nummergeaction(t_xpcoll *x, long action)
{
    long n = 0;
    // Covers all entries, not just conflicts, so folders and a skipped main patcher are counted
    // under the action they were given.
    for (long i = 0, c = xpcoll_getnumentries(x); i < c; i++)
        n += xpcoll_getentry(x, i)->mergeaction == action;
    return n;
}

long xpcoll_merge(t_xpcoll *x, t_object *patcher, int16_t parent, const char *name, long flags)
{
    std::string base = project_folderpath(parent);
    // The name becomes the last part of the device files folder, so it must be one plain part;
    // "a/b" or ".." is refused before anything is created.
    if (base.empty() || !name || !name[0] || !xpcoll_format_safename(name) || std::string(name).find('/') != std::string::npos)
        return -1;
    t_mergecontext c{x, patcher, flags, fs::path(base) / name, {}};
    // Must be in place before the loop, since closing an entry's file in read_entry gives up a
    // reference to the collective.
    t_hold hold(x);
    for (long i = 0, n = xpcoll_getnumentries(x); i < n; i++)
        merge_entry(c, xpcoll_getentry(x, i));
    // Says that the run took place, not that every entry was written; failures of single entries
    // are only printed.
    return 0;
}

long xpcoll_unfreezedevice(t_xpcoll *x, t_object *patcher, t_object *device)
{
    // Covers the messages to the patcher as well as the merge. The hold inside xpcoll_merge then
    // finds a count above 0 and gives its own reference back.
    t_hold hold(x);
    post("unfreezing device...");
    int16_t folder = device ? int16_t(intptr_t(object_method(device, gensym("getprojectpath")))) : 0;
    xpcoll_initmerge(x, 0);
    // Checked before the patcher is changed, so a refused unfreeze leaves its collective and its
    // cansave attribute alone.
    if (xpcoll_numunresolvedconflicts(x)) {
        t_symbol *name = patcher ? object_attr_getsym(patcher, gensym("name")) : nullptr;
        object_error(nullptr, "%s has new unresolved conflicts and cannot be unfrozen", name ? name->name : "device");
        return -1;
    }
    if (patcher)
        object_method(patcher, gensym("setcoll"));
    char name[MAX_PATH_CHARS] = "";
    int16_t parent = 0;
    long r = -1;
    // Splits the project folder into parent and name, which xpcoll_merge joins again. Without a
    // device folder is 0, so no merge runs and the result stays -1.
    if (folder < 0 && path_getname(folder, name, &parent) == 0) {
        long devpathtype = device ? long(object_attr_getlong(device, gensym("devpathtype"))) : 0;
        r = xpcoll_merge(x, patcher, parent, name, devpathtype > 0 ? 6 : 2);
    }
    // Reached whether or not the merge ran, so the patcher can be saved even when -1 is returned
    // from here on.
    if (patcher)
        object_attr_setlong(patcher, gensym("cansave"), 1);
    post("unfreeze complete");
    return r;
}

} // extern "C"
