// Conversions between path ids with file names and path names: absolute
// names, the operating system's form, UTF-16 names and file URLs.

#include "kernel/files/path_internal.h"
#include "kernel/files/path_services.h"
#include "kiv_charset.h"
#include "kiv_memory.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kernel/platform/fsref.h"

#include <cstring>

// Converts between a path id with a file name and the text forms of a path: absolute names, the
// system's form, UTF-16 and file URLs. The conversions to text mostly start with
// path_topotentialname and pass its absolute name to path_nameconform for the wanted form. The
// conversions from text look up the folder through a path object and ask pathobject_genpath for
// its id, where zero means failure. Success is 0 and failure is -1, except that path_absolutepath
// also answers 1 when nothing matched.
short path_topathname(int16_t id, const char *name, char *result)
{
    return path_topotentialname(id, name, result, 1);
}

short path_topotentialname(int16_t id, const char *name, char *result, short check)
{
    if (!result)
        return -1;
    // The result is emptied before the id is looked up, so an id without a folder leaves an empty
    // string and no stale text.
    result[0] = 0;
    t_pathobject po;
    if (pathobject_frompath(&po, id) != 0)
        return -1;
    return pathobject_topotentialname(&po, name, result, check) == 0 ? 0 : -1;
}

short path_frompathname(const char *path, int16_t *id, char *name)
{
    if (!path || !id || !name)
        return -1;
    t_pathobject po;
    // The name is parsed into a local buffer, and both outputs are written only once the folder
    // has an id. A failed call therefore leaves the caller's id and name as they were.
    char leaf[MAX_PATH_CHARS];
    if (pathobject_parse(path, &po, leaf, 0) != 0)
        return -1;
    int16_t folder = pathobject_genpath(&po);
    if (!folder)
        return -1;
    *id = folder;
    strcpy(name, leaf);
    return 0;
}

short path_frompotentialpathname(const char *path, int16_t *id, char *name)
{
    if (!path || !id || !name)
        return -1;
    // When the whole path is not accepted, only its folder has to resolve. For example,
    // "/a/b/new.txt" splits into "/a/b", which must give an id, and "new.txt", which is handed
    // back unchecked.
    if (path_frompathname(path, id, name) == 0)
        return 0;
    char folder[MAX_PATH_CHARS], leaf[MAX_PATH_CHARS];
    path_splitnames(path, folder, leaf);
    t_pathobject po;
    // path_splitnames leaves the leaf empty when the path has no separator before its last
    // character, and such a path names no file inside a folder.
    if (!leaf[0] || pathobject_fromstring(&po, folder) != 0)
        return -1;
    int16_t fid = pathobject_genpath(&po);
    if (!fid)
        return -1;
    *id = fid;
    strcpy(name, leaf);
    return 0;
}

short path_toabsolutesystempath(int16_t id, const char *name, char *result)
{
    if (!result)
        return -1;
    result[0] = 0;
    char potential[MAX_PATH_CHARS];
    if (path_topotentialname(id, name, potential, 0) != 0)
        return -1;
    // A name without a colon has no volume part to convert and is copied as it stands.
    if (!strchr(potential, ':')) {
        size_t n = strnlen(potential, 511);
        memcpy(result, potential, n);
        result[n] = 0;
        return 0;
    }
    // The boot volume is the root of the one file tree; other volumes are
    // reached through their mount points.
    return path_nameconform(potential, result, PATH_STYLE_SLASH, PATH_TYPE_BOOT) == 0 ? 0 : -1;
}

short path_topotentialunicodename(int16_t id, const char *name, uint16_t **text, long *length)
{
    if (!text)
        return -1;
    *text = nullptr;
    char potential[MAX_PATH_CHARS], boot[MAX_PATH_CHARS];
    if (path_topotentialname(id, name, potential, 0) != 0 ||
        path_nameconform(potential, boot, PATH_STYLE_NATIVE, PATH_TYPE_PATH) != 0)
        return -1;
    // The caller receives the pointer that charset_utf8tounicode returned; nothing here frees it.
    // The length is optional.
    long n = 0;
    *text = charset_utf8tounicode(boot, &n);
    if (length)
        *length = n;
    return *text ? 0 : -1;
}

short path_fromunicodepathname(const uint16_t *text, int16_t *id, char *name, long exists)
{
    if (!text)
        return -1;
    long n = 0;
    char *utf8 = charset_unicodetoutf8(text, 0, &n);
    if (!utf8)
        return -1;
    // A nonzero exists demands that path_frompathname accept the complete path, while zero also
    // admits a last component that cannot be found yet. The temporary UTF-8 text is freed on
    // either outcome.
    short err = exists ? path_frompathname(utf8, id, name) : path_frompotentialpathname(utf8, id, name);
    sysmem_freeptr(utf8);
    return err;
}

namespace
{

// Finds a file by name: through the locator when it runs, else as an
// absolute name or in the default path.
bool find_file(const char *name, int16_t *id, char *leaf)
{
    path_services *svc = path_services_get();
    // An installed locator has the last word: when it misses, the default path is not tried. It
    // works on a writable copy, since the leaf is read back from that buffer afterwards.
    if (svc->locatefile) {
        char buf[MAX_PATH_CHARS];
        strncpy(buf, name, sizeof buf - 1);
        buf[sizeof buf - 1] = 0;
        t_fourcc type = 0;
        if (svc->locatefile(buf, id, &type, nullptr, 0) == 0) {
            strcpy(leaf, buf);
            return true;
        }
        return false;
    }
    short flag = 0;
    if (path_namehasseparators(name, &flag))
        return path_frompathname(name, id, leaf) == 0;
    t_pathobject po;
    t_fileref ref;
    if (pathobject_frompath(&po, 0) != 0 || pathobject_getfileref_name(&po, &ref, name) != 0)
        return false;
    *id = pathobject_genpath(&po);
    strcpy(leaf, name);
    return *id != 0;
}

} // namespace

short path_tourl(const char *name, char *url)
{
    if (!name || !url)
        return -1;
    url[0] = 0;
    // An anchor or query is held back from the file search and appended unchanged at the end. For
    // "doc.html#part" the file looked for is "doc.html" and the URL ends in "#part".
    std::string n(name), tail;
    size_t cut = n.find('#');
    if (cut == std::string::npos)
        cut = n.find('?');
    if (cut != std::string::npos) {
        tail = n.substr(cut);
        n.resize(cut);
    }
    int16_t id = 0;
    char leaf[MAX_PATH_CHARS], potential[MAX_PATH_CHARS], boot[MAX_PATH_CHARS];
    if (!find_file(n.c_str(), &id, leaf) || path_topotentialname(id, leaf, potential, 0) != 0 ||
        path_nameconform(potential, boot, PATH_STYLE_NATIVE, PATH_TYPE_PATH) != 0)
        return -1;
    std::string out = "file://";
    for (const char *p = boot; *p; p++) {
        if (*p == ' ')
            out += "%20";
        else
            out += *p;
    }
    out += tail;
    // The URL buffer must hold MAX_PATH_CHARS; a longer URL leaves it empty and the call fails.
    return path_copyout(out, url) ? 0 : -1;
}

t_kiv_err path_absolutepath(t_symbol **result, const t_symbol *name, const t_fourcc *types, short count)
{
    if (!result || !name)
        return -1;
    *result = nullptr;
    path_services *svc = path_services_get();
    char buf[MAX_PATH_CHARS], abs[MAX_PATH_CHARS];
    int16_t id = 0;
    t_fourcc type = 0;
    strncpy(buf, name->name, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    // The locator is asked first, then the folders of the search path, then the name itself if it
    // is absolute. Only the locator looks at the types. A hit whose absolute name cannot be built
    // ends the search with -1.
    if (svc->locatefile && svc->locatefile(buf, &id, &type, types, count) == 0) {
        if (path_topathname(id, buf, abs) != 0)
            return -1;
        *result = gensym(abs);
        return 0;
    }
    if (svc->nameinpath && svc->nameinpath(name->name, &id) == 0) {
        // The id found here already stands for the wanted folder, so the file name passed on is
        // empty.
        if (path_topathname(id, "", abs) != 0)
            return -1;
        *result = gensym(abs);
        return 0;
    }
    // A name that is already absolute and names something on disk.
    short flag = 0;
    // The flag separates names with a prefix from plain partial paths: "Vol:/a/b" goes on, while
    // "a/b" has separators but flag 0 and is passed over.
    if (path_namehasseparators(name->name, &flag) && flag &&
        path_nameconform(name->name, abs, PATH_STYLE_DEFAULT, PATH_TYPE_ABSOLUTE) == 0) {
        t_fileref ref;
        if (fileref_fromstring(&ref, abs) == 0) {
            *result = gensym(abs);
            return 0;
        }
    }
    return 1;
}

long FSRefMakePathFormC(const t_fsref *ref, char *text, long size)
{
    if (!ref || !text || size <= 0)
        return -1;
    long n = (long)strlen(ref->path);
    char *conformed = nullptr;
    long csize = 0;
    const char *from = ref->path;
    if (kivstring_conform(ref->path, n, &conformed, &csize) == 1 && conformed)
        from = conformed;
    long len = (long)strlen(from);
    // The size counts the terminator, so a name of 10 bytes needs a size of at least 11. A smaller
    // buffer gets an empty string and -1.
    long err = len < size ? 0 : -1;
    if (!err)
        memcpy(text, from, (size_t)len + 1);
    else
        text[0] = 0;
    // The copy has to come before this, because the source pointer may refer to the conformed
    // text.
    if (conformed)
        sysmem_freeptr(conformed);
    return err;
}

short pathname_fromfsref(int16_t *id, char *name, const t_fsref *ref)
{
    if (!id || !name || !ref)
        return -1;
    t_fileref item;
    if (fileref_fromfsref_no_alias_resolution(&item, ref) != 0)
        return -1;
    // A plain folder gives its own id and an empty name. A file or a package gives the id of the
    // folder above it and its own name.
    if (fileref_isfolder(&item) && !fileref_ispackage(&item)) {
        t_pathobject po;
        if (pathobject_fromfsref(&po, ref) != 0)
            return -1;
        *id = pathobject_genpath(&po);
        name[0] = 0;
        return *id ? 0 : -1;
    }
    t_fsref up;
    t_pathobject po;
    if (fsref_parent(ref, &up) != 0 || pathobject_fromfsref(&po, &up) != 0)
        return -1;
    *id = pathobject_genpath(&po);
    strcpy(name, fsref_name(ref));
    return *id ? 0 : -1;
}

void path_test(const char *name)
{
    char result[MAX_PATH_CHARS];
    short err = path_topotentialname(0, name ? name : "", result, 0);
    post("result is %d", err);
    if (!err) {
        int16_t vol = path_getdefault();
        post("filename is %s and vol is %d", result, vol);
    }
}
