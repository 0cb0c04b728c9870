// Writing collectives. A collective being written is an ordinary one with
// volume 0, so that no lookup ever finds it; its entries are the directory
// in the order they were added.

#include "projects/xpcoll_write.h"
#include "projects/dependencylist.h"

#include "kiv.h"
#include "model/document/jpatcher_files.h"
#include "model/document/jpatcher_write.h"
#include "model/patcher/patcher_seams.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Type codes: the first is given to the created file, JSON marks the patcher's document, and
// dependencies of the last two types are not copied in.
constexpr t_fourcc k_kvac = KIV_FOURCC('k', 'v', '@', 'c');
constexpr t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');
constexpr t_fourcc k_pkg = KIV_FOURCC('p', 'k', 'g', '@');

// Appends `bytes` at the end of the collective's file; the position.
int64_t append_bytes(t_xpcoll *x, const char *bytes, size_t n)
{
    t_filehandle fh = xpcoll_gethandle(x);
    int64_t pos = 0;
    // The handle may stand elsewhere, so it is moved to the end first; the position read next is
    // then where the bytes land, and it becomes the record's offset.
    sysfile_setpos_64(fh, SYSFILE_FROMLEOF, 0);
    sysfile_getpos_64(fh, &pos);
    t_atom_long count = t_atom_long(n);
    // An entry without bytes still gets a position, and `bytes` may then be null.
    if (n)
        sysfile_write(fh, &count, bytes); // write errors are not reported
    return pos;
}

// Adds only the directory record, held in memory until xpcoll_endwrite writes it out. `pos` and
// `size` describe bytes the caller has already appended.
t_xpcentry *add_record(t_xpcoll *x, const char *name, t_fourcc type, int64_t pos, size_t size,
                       t_fourcc rsrctype, long rsrcid, long flags, uint32_t moddate)
{
    t_xpcoll_record r;
    r.name = name ? name : "";
    r.hasname = !r.name.empty();
    r.type = type;
    r.offset = uint32_t(pos);
    r.size = uint32_t(size);
    r.rsrctype = rsrctype;
    r.rsrcid = int32_t(rsrcid);
    // A resource type forces the hidden flag on top of the caller's: flags 0 with a nonzero
    // `rsrctype` is stored as XPCOLL_FLAG_HIDDEN, while `rsrctype` 0 keeps the flags as given.
    r.flags = uint32_t(flags) | (rsrctype ? XPCOLL_FLAG_HIDDEN : 0);
    r.moddate = moddate;
    return xpcoll_addrecord(x, r);
}

// The patcher's document as JSON text, as the file writer makes it.
std::string document_of(t_object *patcher)
{
    std::string out;
    char **h = nullptr;
    // The text's length is taken from the handle's size, so no terminating zero is needed. When no
    // handle comes back, the document is built through a dictionary below.
    if (jpatcher_savetohandle(patcher, &h) == 0 && h && *h) {
        out.assign(*h, size_t(sysmem_handlesize(h)));
        sysmem_freehandle(h);
        return out;
    }
    t_dictionary *d = dictionary_new();
    t_jsonwriter *w = jsonwriter_new();
    t_handle text = nullptr;
    // Each step runs only if the one before it succeeded; otherwise `out` stays empty, which the
    // caller takes as no document.
    if (jpatcher_appendtodictionary(patcher, d) == 0 && jsonwriter_writedictionary(w, d) == 0 &&
        jsonwriter_getoutput(w, &text) == 0 && text && *text)
        out = *text;
    object_free(w);
    object_free(d);
    return out;
}

// Takes the first attribute with a non-empty value, in the order filename, name, title. The result
// is at worst the empty symbol, never null, so the caller reads its name without a check.
t_symbol *patcher_name(t_object *patcher)
{
    for (const char *attr : {"filename", "name", "title"}) {
        t_symbol *s = object_attr_getsym(patcher, gensym(attr));
        if (s && s->name[0])
            return s;
    }
    return gensym("");
}

// The file of a dependency found on disk, as an entry of its own.
void add_dependency_file(t_xpcoll *x, t_object *dep)
{
    t_symbol *name = object_attr_getsym(dep, gensym("name"));
    auto type = t_fourcc(object_attr_getlong(dep, gensym("type")));
    auto path = int16_t(object_attr_getlong(dep, gensym("path")));
    // Only negative paths go on to be opened as files; unnamed dependencies, folders and packages
    // are skipped as well.
    if (!name || !name->name[0] || path >= 0 || type == k_fold || type == k_pkg)
        return;
    // The first entry of a name wins. The patcher's document is added before the dependencies, so
    // one that shares its name is left out too.
    if (xpcoll_findentry(x, name->name))
        return;
    t_filehandle src = nullptr;
    // A file that cannot be opened is left out without a message, and the build goes on.
    if (path_opensysfile(name->name, path, &src, PATH_READ_PERM) != 0)
        return;
    uint64_t date = 0;
    path_getfilemoddate(name->name, path, &date);
    xpcoll_addfilehandle(x, name->name, src, type, uint32_t(date), 0);
    // xpcoll_addfilehandle leaves the source open, so it is closed here.
    sysfile_close(src);
}

// Runs the whole sequence for the patcher's services: begin, fill, end, free. The directory is
// written from the records of `coll`, so the free must come last. The result is -1 only when the
// file could not be begun.
t_kiv_err seam_buildcollective(t_object *list, const char *name, int16_t path, t_fourcc)
{
    t_xpcoll *coll = nullptr;
    if (xpcoll_beginwrite(name, path, &coll) != 0)
        return -1;
    dependencylist_buildcollective(list, reinterpret_cast<t_object *>(coll), 0);
    xpcoll_endwrite(coll);
    xpcoll_free(coll);
    return 0;
}

} // namespace

extern "C" {

short xpcoll_beginwrite(const char *name, int16_t path, t_xpcoll **coll)
{
    t_filehandle fh = nullptr;
    short err = path_createsysfile(name, path, k_kvac, &fh);
    // Success without a handle counts as a failure too, and is shown as error -1.
    if (err || !fh) {
        error("%s: can't create file error %d", name ? name : "", int(err ? err : -1));
        return -1;
    }
    // The file belongs to this function until the collective accepts it, so a refusal closes it
    // here. After success xpcoll_endwrite does the closing.
    if (xpcoll_beginwritetofilehandle(name, path, fh, coll) != 0) {
        sysfile_close(fh);
        return -1;
    }
    return 0;
}

// Takes over `fh` only when it returns 0; on -1 the caller still owns it and `coll` is not set.
short xpcoll_beginwritetofilehandle(const char *name, int16_t path, t_filehandle fh, t_xpcoll **coll)
{
    if (!coll || !fh)
        return -1;
    xpcoll_init();
    t_xpcoll *x = xpcoll_make(gensym(name ? name : ""), path, false);
    if (!x)
        return -1;
    xpcoll_sethandle(x, fh);
    xpcoll_format_begin(fh);
    *coll = x;
    return 0;
}

// Copies the bytes into the file; the caller keeps `h` and frees it. A null or empty handle makes
// an entry of size 0.
t_xpcentry *xpcoll_addhandle(t_xpcoll *coll, char **h, const char *name, t_fourcc type, t_fourcc rsrctype,
                             long rsrcid, long flags, uint32_t moddate)
{
    // The handle is null once xpcoll_endwrite has run, so a finished collective takes no more
    // entries.
    if (!coll || !xpcoll_gethandle(coll))
        return nullptr;
    size_t n = h ? size_t(sysmem_handlesize(h)) : 0;
    int64_t pos = append_bytes(coll, n ? *h : nullptr, n);
    return add_record(coll, name, type, pos, n, rsrctype, rsrcid, flags, moddate);
}

// Copies from the source's current position to its end without loading the file into a handle.
t_xpcentry *xpcoll_addfilehandle(t_xpcoll *coll, const char *name, t_filehandle src, t_fourcc type,
                                 uint32_t moddate, long flags)
{
    if (!coll || !src || !xpcoll_gethandle(coll))
        return nullptr;
    t_filehandle fh = xpcoll_gethandle(coll);
    int64_t pos = 0;
    sysfile_setpos_64(fh, SYSFILE_FROMLEOF, 0);
    sysfile_getpos_64(fh, &pos);
    uint64_t length = 0;
    sysfile_geteof_64(src, &length);
    int64_t start = 0;
    sysfile_getpos_64(src, &start);
    // Compared before subtracting because the values are unsigned: a position past the end would
    // wrap to a huge count.
    if (length > uint64_t(start))
        sysfile_spoolcopy_64(src, fh, length - uint64_t(start));
    return add_record(coll, name, type, pos, size_t(length), 0, 0, flags, moddate);
}

short xpcoll_endwrite(t_xpcoll *coll)
{
    if (!coll)
        return -1;
    // The records are gathered in index order, the order in which they were added, and the
    // directory is written from them once all entry bytes are in place.
    std::vector<const t_xpcoll_record *> records;
    long n = xpcoll_getnumentries(coll);
    for (long i = 0; i < n; i++)
        records.push_back(xpcoll_getentry(coll, i)->rec);
    t_filehandle fh = xpcoll_gethandle(coll);
    xpcoll_format_end(fh, records);
    sysfile_close(fh);
    // Cleared so that later additions are refused instead of writing to a closed file.
    xpcoll_sethandle(coll, nullptr);
    return 0;
}

long dependencylist_buildcollective(t_object *list, t_object *collective, long flags)
{
    auto *coll = reinterpret_cast<t_xpcoll *>(collective);
    t_object *patcher = list ? static_cast<t_object *>(object_method(list, gensym("getpatcher"))) : nullptr;
    // The patcher's document goes in ahead of its dependencies. If no text could be made, the
    // dependencies are still added, without a main entry.
    if (coll && patcher) {
        std::string doc = document_of(patcher);
        if (!doc.empty()) {
            char **h = sysmem_newhandle(long(doc.size()));
            if (h) {
                std::memcpy(*h, doc.data(), doc.size());
                xpcoll_addhandle(coll, h, patcher_name(patcher)->name, k_json, 0, 0,
                                 XPCOLL_FLAG_LOADATOPEN | XPCOLL_FLAG_MAINPATCHER, systime_seconds());
                sysmem_freehandle(h);
            }
        }
    }
    // Consolidated before the size is read, so that the loop counts the list as it then stands.
    dependencylist_consolidate(list);
    long n = dependencylist_getsize(list);
    for (long i = 0; coll && i < n; i++)
        if (t_object *dep = dependencylist_getindex(list, i))
            add_dependency_file(coll, dep);
    // Needs bit 2 of `flags` (2 or 3 will do, 1 will not) and a collective that answers
    // "haslowpriority" with zero.
    if (coll && (flags & 2) && !t_atom_long(object_method(coll, gensym("haslowpriority")))) {
        // Static: made on the first use and reused by later builds, so it is not freed after the
        // entry is added.
        static char **s_fake = sysmem_newhandleclear(16);
        cpost("adding the fake data thingie\n");
        xpcoll_addhandle(coll, s_fake, "fff888aaakkkeee", KIV_FOURCC('b', 'J', 'A', 'M'), 0, 0,
                         XPCOLL_FLAG_LOWPRIORITY, systime_seconds());
    }
    return 0;
}

void appbuilder_register(void) {}
void appbuilder_keyword(void) {}

} // extern "C"

void dependencylist_startup(void)
{
    // Static, because its address is handed over and may be used after this function returns.
    static const t_patcher_project_services k_services = {dependencylist_new, dependencylist_refresh,
                                                          dependencylist_getsize, dependencylist_getindex,
                                                          seam_buildcollective};
    patcher_project_services_set(&k_services);
}
