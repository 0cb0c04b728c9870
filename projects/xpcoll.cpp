// Open collectives. Each gets a volume id (10, 11, ...) that the path layer
// routes here: lookups by name, opening an entry as a window onto the
// collective's file, extraction into a per-collective folder under the
// shared "kvt" folder, loading of the documents a collective marks, and the
// reference count that decides when it is freed. Lookups go through a hash
// of the lower-cased names, so that their cost does not grow with the number
// of entries; the entry list keeps the directory's order for everything
// else.

#include "projects/xpcoll.h"
#include "projects/kivzlib.h"
#include "projects/project.h"
#include "projects/projects_internal.h"
#include "projects/projects_seams.h"
#include "projects/projects_startup.h"
#include "projects/xpcoll_merge.h"

#include "kernel/files/files_seams.h"
#include "kernel/files/path_services.h"
#include "kernel/seams/projects_services.h"
#include "kiv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

// Allocated by object_alloc, which runs no C++ constructors; that is why the containers below are
// held by pointer, made in xpcoll_make and deleted in xpcoll_classfree.
struct _xpcoll {
    t_object ob;
    t_symbol *name;
    t_linklist *entries;
    // 0 for a collective made without a volume; such a one is not in s_open and no lookup by
    // volume finds it.
    int16_t vol;
    int16_t path; // folder of the file; 0x7fff: the collective owns an open handle
    t_filehandle fh;
    long resfile;
    long loadarg;
    void *loadcontext;
    char loading;
    // Starts at 0 and counts the entries now open, plus a temporary hold while assets are unpacked
    // or documents loaded. xpcoll_close frees without looking at it.
    long refcount;
    t_xpcoll_clientfn client;
    void *clientarg;
    long flags;
    long numconflicts;
    long numunresolved;
    char recount;
    t_clock *freeclock;
    char **memory; // the bytes of a collective made from memory
    int16_t temppath;
    // Lower-cased name to the first entry of that name that a lookup may
    // find (hidden entries are left out); the main patcher entry.
    std::unordered_map<t_symbol *, t_xpcentry *> *index;
    t_xpcentry *mainentry;
    // The entries in directory order, for walks by position (the list's
    // own walk by index would be quadratic).
    std::vector<t_xpcentry *> *order;
    // The instance folder's files by lower-cased name: their folder.
    std::unordered_map<std::string, int16_t> *tempcache;
};

namespace
{

// The largest int16_t. As a path it cannot be mistaken for a disk folder, whose id is negative,
// nor for a volume, since volume ids stay below it.
constexpr int16_t k_inhandle = 0x7fff;
constexpr double k_freedelay = 60000.0;

constexpr t_fourcc k_kvac = KIV_FOURCC('k', 'v', '@', 'c');
constexpr t_fourcc k_kivc = KIV_FOURCC('k', 'i', 'v', 'c');
constexpr t_fourcc k_kvfr = KIV_FOURCC('k', 'v', 'f', 'r');
constexpr t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc k_kivb = KIV_FOURCC('k', 'i', 'v', 'b');
constexpr t_fourcc k_ilax = KIV_FOURCC('i', 'L', 'a', 'X');
constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');
constexpr t_fourcc k_rsrc = KIV_FOURCC('r', 's', 'r', 'c');

t_kivclass *s_collclass = nullptr;
t_kivclass *s_entryclass = nullptr;
std::vector<t_xpcoll *> s_open; // in order of opening
int16_t s_nextvol = 10;
// 0 until xpcoll_init has made the folder, and still 0 if that failed; then no instance folders
// are made and xpcoll_extload refuses.
int16_t s_kvt = 0;
std::string s_kvtpath;
bool s_debug = false;

std::string lower(const char *s)
{
    std::string out(s ? s : "");
    for (char &c : out)
        c = char_tolower(c);
    return out;
}

// Symbols are unique per text, so the index can compare pointers: "Intro.TXT" and "intro.txt" give
// the same key. Whatever is stored in or looked up from the index must go through here.
t_symbol *keyof(const char *name)
{
    return gensym(lower(name).c_str());
}

bool standalone()
{
    return projects_single_check() != 0;
}

// An empty result means the path could not be converted; callers test for that before they touch
// the disk.
std::string native(int16_t path, const char *name)
{
    char buf[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(path, name ? name : "", buf) != 0)
        return {};
    return buf;
}

int16_t folder_id(const std::string &syspath)
{
    t_pathobject po;
    if (pathobject_fromstring(&po, syspath.c_str()) != 0)
        return 0;
    return pathobject_genpath(&po);
}

// ---------------------------------------------------------------- entries

void entry_free(t_xpcentry *e)
{
    // Runs as the free method of the entry class, so freeing the collective's list releases the
    // records too. The record was made with new in xpcoll_addrecord; key is a symbol and is not
    // freed.
    delete e->rec;
    e->rec = nullptr;
}

// Rebuilds the index and the main entry from the directory order. Needed after a change to a name
// or to flags, as both decide what a lookup finds. emplace keeps an existing key, so of two
// entries with the same lower-cased name the earlier one wins. A hidden entry can still be the
// main entry.
void reindex(t_xpcoll *x)
{
    x->index->clear();
    x->mainentry = nullptr;
    for (t_xpcentry *e : *x->order) {
        if (!x->mainentry && (e->rec->flags & XPCOLL_FLAG_MAINPATCHER))
            x->mainentry = e;
        if (e->rec->hasname && !(e->rec->flags & XPCOLL_FLAG_HIDDEN))
            x->index->emplace(e->key, e);
    }
}

// ---------------------------------------------------------------- temporary folders

void rebuild_tempcache(t_xpcoll *x)
{
    x->tempcache->clear();
    if (!x->temppath)
        return;
    std::string root = native(x->temppath, "");
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec))
        return;
    // A breadth-first walk: subfolders are appended while the loop runs, which is why it goes by
    // index. Since emplace keeps the first file of a name, one nearer the root hides a deeper one
    // of the same name.
    std::vector<std::string> folders = {root};
    for (size_t i = 0; i < folders.size(); i++) {
        int16_t id = folder_id(folders[i]);
        for (const auto &de : fs::directory_iterator(folders[i], ec)) {
            std::string leaf = de.path().filename().string();
            // Names that start with "." are left out, folders together with everything inside
            // them.
            if (leaf.empty() || leaf[0] == '.')
                continue;
            if (de.is_directory(ec))
                folders.push_back(de.path().string());
            else if (id)
                x->tempcache->emplace(lower(leaf.c_str()), id);
        }
    }
}

// Extracted files are found here before the entries are tried, both in xpcoll_filesearch and in
// xpcoll_openfile. A null or empty name never matches, so a request for the main entry goes past
// this cache.
bool tempcache_find(t_xpcoll *x, const char *name, int16_t *path)
{
    if (!name || !*name || x->tempcache->empty())
        return false;
    auto it = x->tempcache->find(lower(name));
    if (it == x->tempcache->end())
        return false;
    if (path)
        *path = it->second;
    return true;
}

// The collective's name without its last suffix, unless the "." starts it.
std::string base_name(const char *name)
{
    std::string n = name ? name : "";
    size_t dot = n.rfind('.');
    if (dot != std::string::npos && dot > 0)
        n.resize(dot);
    // The result becomes a single folder name, so a slash must not split it: "sets/Live.v2.x"
    // becomes "sets_Live.v2".
    std::replace(n.begin(), n.end(), '/', '_');
    return n;
}

void make_instance_folder(t_xpcoll *x)
{
    if (!s_kvt)
        return;
    // The unique symbol keeps two openings of the same file apart, so freeing one does not delete
    // the files of the other.
    std::string folder = base_name(x->name->name) + "_coll_" + symbol_unique()->name;
    std::error_code ec;
    fs::create_directories(s_kvtpath + "/" + folder, ec);
    if (!ec)
        x->temppath = folder_id(s_kvtpath + "/" + folder);
}

// Copies the bytes of an entry into a new file of `dest`; 0 when written.
short copy_entry(t_xpcoll *x, t_xpcentry *e, const std::string &dest)
{
    // Opened through the volume like any other read, so it takes a reference on the collective and
    // closing gives it back. Callers that have no hold of their own yet must take one first, or
    // the close could free x.
    t_filehandle in = nullptr;
    if (xpcoll_openfile(e->rec->name.c_str(), x->vol, &in, PATH_READ_PERM) != 0 || !in)
        return -1;
    std::vector<char> bytes(e->rec->size);
    t_atom_long n = t_atom_long(bytes.size());
    // An empty entry is not read at all; n keeps its 0 and an empty file is written.
    short err = bytes.empty() ? 0 : short(sysfile_read(in, &n, bytes.data()));
    sysfile_close(in);
    if (err || size_t(n) != bytes.size())
        return -1;
    FILE *f = fopen(dest.c_str(), "wb");
    if (!f)
        return -1;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its own result counts as well, because buffered bytes may only reach the disk at that point.
    ok = fclose(f) == 0 && ok;
    if (!ok)
        std::remove(dest.c_str());
    return ok ? 0 : -1;
}

// Writes one entry into the instance folder under its own name. Folder entries are skipped, and in
// a standalone the k_ilax entries as well, which matches their refusal in xpcoll_filesearch and
// xpcoll_extload.
void extract_entry(t_xpcoll *x, t_xpcentry *e)
{
    if (e->rec->type == k_fold || (standalone() && e->rec->type == k_ilax))
        return;
    if (!x->temppath) {
        cpost("error getting temporary path for '%s'\n", x->name ? x->name->name : "unknown");
        return;
    }
    // Pieces of stored folders and bundles ("a/zipfolder") are rebuilt from
    // their parts, never copied under their own name.
    if (e->rec->name.find('/') != std::string::npos || !xpcoll_format_safename(e->rec->name))
        return;
    std::string folder = native(x->temppath, "");
    if (copy_entry(x, e, folder + "/" + e->rec->name) != 0)
        cpost("error creating file '%s' in temporary folder '%s'\n", e->rec->name.c_str(), folder.c_str());
}

// Unzips the entry `zipname` into the folder `dest`; 0 when done.
short unzip_entry(t_xpcoll *x, const std::string &zipname, const std::string &dest)
{
    t_xpcentry *e = xpcoll_findentry(x, zipname.c_str());
    if (!e)
        return -1;
    t_object *z = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kivzlib")));
    if (!z)
        return -1;
    // The zip goes into the general temporary folder, not into the instance folder, where
    // rebuild_tempcache would list it as one of the collective's files.
    std::string tmp = native(path_tempfolder(), "");
    std::string zip = tmp + "/" + std::string(symbol_unique()->name) + ".zip";
    short r = -1;
    if (copy_entry(x, e, zip) != 0) {
        cpost("error creating file '%s' in temporary folder '%s'\n", zip.c_str(), tmp.c_str());
    } else {
        // Called directly rather than through the message, so that a refusal
        // names the collective and its entry rather than the temporary copy.
        const std::string shown = std::string(x->name ? x->name->name : "") + ": " + zipname;
        r = short(kivzlib_unzip(zip.c_str(), dest.c_str(), shown.c_str()));
        std::remove(zip.c_str());
    }
    object_free(z);
    return r;
}

// Unpacks in a fixed order: zipped folders first, then the single entries marked for extraction,
// then the cache. A marked entry therefore overwrites a file of the same name that came out of a
// zip at the top of the folder.
void extract_assets(t_xpcoll *x)
{
    // A copy, so that records added while the entries are being handled cannot invalidate the
    // walk.
    const std::vector<t_xpcentry *> all = *x->order;
    // Stored resources: this platform has no resource files to add them to.
    for (t_xpcentry *e : all)
        if (e->rec->type == k_rsrc)
            post("%s: can't copy resource %s %ld", x->name->name, OSTypeString(e->rec->rsrctype),
                 long(e->rec->rsrcid));
    std::string folder = x->temppath ? native(x->temppath, "") : std::string();
    for (t_xpcentry *e : all) {
        const std::string &name = e->rec->name;
        // The part from the first slash on must be exactly "/zipfolder": "media/zipfolder" is
        // unpacked, "a/b/zipfolder" is not, as its rest is "/b/zipfolder".
        size_t slash = name.find('/');
        if (slash != std::string::npos && name.compare(slash, std::string::npos, "/zipfolder") == 0 &&
            !folder.empty())
            unzip_entry(x, name, folder);
    }
    for (t_xpcentry *e : all)
        if (e->rec->flags & XPCOLL_FLAG_EXTRACT)
            extract_entry(x, e);
    // Last, because it lists what is on disk; files written by the steps above can be looked up
    // only from here on.
    rebuild_tempcache(x);
}

void load_one(t_xpcoll *x, t_xpcentry *e)
{
    void *o = fileload_type(e->rec->name.c_str(), x->vol, e->rec->type);
    if (x->client) {
        // The client is called even when the load failed, with a null object, and then takes the
        // place of the "frontcoll" message.
        x->client(x->clientarg, x, static_cast<t_object *>(o));
        return;
    }
    if (o && x->loading)
        object_method(o, gensym("frontcoll"), x, (void *)0);
}

// Loads in two passes, each in directory order: text entries whose name starts with "init*", then
// the entries flagged to load at opening. loadarg and the context are stored first, so they are in
// place while documents load. The count is raised because each load may open and close entries,
// and the last close would otherwise free the collective.
void load_documents(t_xpcoll *x, long loadarg, void *context)
{
    x->refcount++;
    x->loadarg = loadarg;
    x->loadcontext = context;
    x->loading = 1;
    const std::vector<t_xpcentry *> all = *x->order;
    // The asterisk is an ordinary character here, not a wildcard. The key is lower-cased, so
    // "Init*Setup" matches too.
    for (t_xpcentry *e : all)
        if (e->rec->type == k_text && e->key->name[0] && std::strncmp(e->key->name, "init*", 5) == 0)
            load_one(x, e);
    for (t_xpcentry *e : all) {
        t_fourcc t = e->rec->type;
        if ((e->rec->flags & XPCOLL_FLAG_LOADATOPEN) && (t == k_json || t == k_text || t == k_kivb))
            load_one(x, e);
    }
    x->loading = 0;
    // Lowered directly rather than with xpcoll_dereference, which would free the collective when
    // the count returns to 0.
    x->refcount--;
}

// ---------------------------------------------------------------- class

void free_now(t_xpcoll *x, t_symbol *, short, t_atom *)
{
    // Tested again here because this may run deferred: an entry opened since the clock fired keeps
    // the collective alive.
    if (x->refcount <= 0)
        xpcoll_free(x);
}

void free_tick(t_xpcoll *x)
{
    // The clock may fire on another thread; the free is then queued for the main thread.
    if (systhread_ismainthread())
        free_now(x, nullptr, 0, nullptr);
    else
        defer_low(x, pj_method(free_now), nullptr, 0, nullptr);
}

// Releases everything the collective owns. It leaves s_open first, so that no lookup can find it
// half torn down, and the clock is stopped before it could call back into freed memory.
void xpcoll_classfree(t_xpcoll *x)
{
    auto it = std::find(s_open.begin(), s_open.end(), x);
    if (it != s_open.end())
        s_open.erase(it);
    if (x->freeclock) {
        clock_unset(x->freeclock);
        object_free(x->freeclock);
        x->freeclock = nullptr;
    }
    if (x->entries) {
        object_free(x->entries); // and the entries with it
        x->entries = nullptr;
    }
    // The handle is closed before the memory below is released, since for a collective made from
    // memory it reads from those bytes.
    if (x->fh) {
        sysfile_close(x->fh);
        x->fh = nullptr;
    }
    if (x->memory) {
        sysmem_freehandle(x->memory);
        x->memory = nullptr;
    }
    if (x->temppath) {
        std::string folder = native(x->temppath, "");
        std::error_code ec;
        // Guards a recursive delete: the path must begin with that of the shared folder. The test
        // for an empty s_kvtpath is needed because an empty prefix would match every path.
        if (!folder.empty() && !s_kvtpath.empty() && folder.compare(0, s_kvtpath.size(), s_kvtpath) == 0)
            fs::remove_all(folder, ec);
        x->temppath = 0;
    }
    delete x->index;
    delete x->order;
    delete x->tempcache;
    x->index = nullptr;
    x->tempcache = nullptr;
}

void m_fopen(t_xpcoll *x)
{
    xpcoll_reference(x);
}

void m_fclose(t_xpcoll *x)
{
    xpcoll_dereference(x);
}

void m_renameentry(t_xpcoll *x, t_symbol *name, t_symbol *newname)
{
    // An empty or null name means the main entry, as xpcoll_findentry returns that one for null.
    t_xpcentry *e = xpcoll_findentry(x, name && name->name[0] ? name->name : nullptr);
    if (!e || !newname)
        return;
    e->rec->name = newname->name;
    e->rec->hasname = true;
    e->key = keyof(newname->name);
    // The index still holds the entry under its old key, so it has to be rebuilt.
    reindex(x);
}

t_atom_long m_getentryflags(t_xpcoll *x, t_symbol *name)
{
    t_xpcentry *e = xpcoll_findentry(x, name ? name->name : nullptr);
    return e ? t_atom_long(e->rec->flags) : 0;
}

void m_setentryflags(t_xpcoll *x, t_symbol *name, t_atom_long flags)
{
    t_xpcentry *e = xpcoll_findentry(x, name ? name->name : nullptr);
    if (!e)
        return;
    e->rec->flags = uint32_t(flags);
    // The hidden and main patcher flags decide what the index and mainentry hold.
    reindex(x);
}

t_atom_long m_haslowpriority(t_xpcoll *x)
{
    for (t_xpcentry *e : *x->order)
        if (e->rec->flags & XPCOLL_FLAG_LOWPRIORITY)
            return 1;
    return 0;
}

t_atom_long m_getvol(t_xpcoll *x)
{
    return x->vol;
}

t_atom_long m_getpath(t_xpcoll *x)
{
    return x->path;
}

void init_classes()
{
    // s_collclass serves as the guard, and both classes are registered together. The free methods
    // given here make object_free close the collective or delete an entry's record.
    if (s_collclass)
        return;
    t_kivclass *c = class_new("xpcoll", nullptr, pj_method(xpcoll_classfree), sizeof(t_xpcoll), nullptr, 0);
    class_addmethod(c, pj_method(m_fopen), "fopen", A_CANT, 0);
    class_addmethod(c, pj_method(m_fclose), "fclose", A_CANT, 0);
    class_addmethod(c, pj_method(m_renameentry), "renameentry", A_CANT, 0);
    class_addmethod(c, pj_method(m_getentryflags), "getentryflags", A_CANT, 0);
    class_addmethod(c, pj_method(m_setentryflags), "setentryflags", A_CANT, 0);
    class_addmethod(c, pj_method(m_haslowpriority), "haslowpriority", A_CANT, 0);
    class_addmethod(c, pj_method(m_getvol), "getvol", A_CANT, 0);
    class_addmethod(c, pj_method(m_getpath), "getpath", A_CANT, 0);
    xpcoll_merge_addmethods(c);
    class_register(gensym("nobox"), c);
    s_collclass = c;
    t_kivclass *e = class_new("xpcentry", nullptr, pj_method(entry_free), sizeof(t_xpcentry), nullptr, 0);
    class_register(gensym("nobox"), e);
    s_entryclass = e;
}

// ---------------------------------------------------------------- file layer services

short svc_locate(const char *name, int16_t *vol, t_fourcc *type, const t_fourcc *types, short count,
                 long *fallback)
{
    return xpcoll_filesearch(name, 0, vol, type, types, count, fallback);
}

short svc_locateinvol(const char *name, int16_t vol, t_fourcc *type, const t_fourcc *types, short count,
                      long *fallback)
{
    // Receives either the volume or the folder of an extracted file and is then dropped: this
    // service reports the type and whether the name was found.
    int16_t path = 0;
    return xpcoll_filesearch(name, vol, &path, type, types, count, fallback);
}

// The innermost loading context whose object names a collective volume.
int16_t svc_loadingvol()
{
    static t_symbol *s_vol = gensym("vol");
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous) {
        if (c->kind != EVENTCONTEXT_CLASS_LOADING || !c->object)
            continue;
        // Only an object that has no volume at all is a bad trigger: a
        // patcher from a folder on disk names that folder, or none yet.
        if (!object_attr_get(c->object, s_vol)) {
            t_symbol *file = object_attr_getsym(c->object, gensym("filename"));
            cpost("bad trigger of collective load for patcher %s\n", file ? file->name : "");
            continue;
        }
        t_atom_long vol = object_attr_getlong(c->object, s_vol);
        // An open volume ends the walk. A positive volume that is not open ends it too, with 0,
        // while zero or a negative disk folder lets the search go on to the enclosing context.
        if (vol > 0 && xpcoll_fromvolid(int16_t(vol)))
            return int16_t(vol);
        if (vol > 0)
            return 0;
    }
    return 0;
}

bool svc_exclusive()
{
    return standalone();
}

short svc_filetype(const char *name, int16_t vol, t_fourcc *type)
{
    return xpcoll_gettype(name, vol, nullptr, 0, type);
}

const t_filesseam_collectives k_collseam = {svc_locate, svc_locateinvol, svc_loadingvol, svc_exclusive,
                                            svc_filetype};

// Gives the folder and name of the collective's own file. For one that owns its handle the folder
// is k_inhandle, which is no place on disk.
short svc_collpath(int16_t vol, int16_t *folder, char *name)
{
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x)
        return -1;
    if (folder)
        *folder = x->path;
    return xpcoll_voltoname(vol, name);
}

short svc_collopen(const char *name, int16_t vol, t_filestruct **fh, short perm)
{
    // An empty name is turned into null, which asks for the main entry.
    return xpcoll_openfile(name && *name ? name : nullptr, vol, fh, perm);
}

short svc_extload(const char *name, short vol, t_symbol *classname)
{
    return xpcoll_extload(name, classname, vol);
}

short svc_open(const char *name, short path, long argc, t_atom *)
{
    // The documents are loaded at once, with argc as the load argument and no context; the atoms
    // themselves are not used.
    return xpcoll_open(name, path, k_kvac, 1, argc, nullptr) ? 0 : -1;
}

} // namespace

// ---------------------------------------------------------------- making and freeing

t_xpcoll *xpcoll_make(t_symbol *name, int16_t path, bool volume)
{
    init_classes();
    // Volume ids only grow; after the last one below the in-handle mark they
    // start again at 10, skipping those still open.
    if (volume && s_nextvol >= k_inhandle) {
        int16_t v = 10;
        while (v < k_inhandle && xpcoll_fromvolid(v))
            v++;
        if (v >= k_inhandle) {
            error("%s: too many collectives open", name ? name->name : "");
            return nullptr;
        }
        s_nextvol = v;
    }
    // Nothing has been registered yet, so a failed allocation needs no undoing. From here on the
    // object has its containers before it enters s_open, where lookups use them straight away.
    auto *x = static_cast<t_xpcoll *>(object_alloc(s_collclass));
    if (!x)
        return nullptr;
    x->name = name ? name : gensym("");
    x->entries = linklist_new();
    x->path = path;
    x->recount = 1;
    x->index = new std::unordered_map<t_symbol *, t_xpcentry *>;
    x->order = new std::vector<t_xpcentry *>;
    x->tempcache = new std::unordered_map<std::string, int16_t>;
    if (volume) {
        // Takes the next id, then moves on to one that is not in use: with 10 taken now and 11
        // still open, s_nextvol ends at 12. It stops at k_inhandle, so it never overflows, and the
        // next call starts the search again from 10.
        x->vol = s_nextvol++;
        while (s_nextvol < k_inhandle && xpcoll_fromvolid(s_nextvol))
            s_nextvol++;
        s_open.push_back(x);
        make_instance_folder(x);
    }
    return x;
}

void xpcoll_sethandle(t_xpcoll *x, t_filehandle fh)
{
    x->fh = fh;
}

t_filehandle xpcoll_gethandle(t_xpcoll *x)
{
    return x ? x->fh : nullptr;
}

// Adds a copy of the record and returns the new entry, or null when it cannot be allocated. The
// linked list owns the entry; order, index and mainentry only point to it. The last two are
// updated by the same rules as in reindex, so a full rebuild gives the same result.
t_xpcentry *xpcoll_addrecord(t_xpcoll *x, const t_xpcoll_record &r)
{
    auto *e = static_cast<t_xpcentry *>(object_alloc(s_entryclass));
    if (!e)
        return nullptr;
    e->rec = new t_xpcoll_record(r);
    e->key = keyof(r.name.c_str());
    e->owner = x;
    e->mergeaction = 2;
    linklist_append(x->entries, e);
    x->order->push_back(e);
    if (!x->mainentry && (r.flags & XPCOLL_FLAG_MAINPATCHER))
        x->mainentry = e;
    if (r.hasname && !(r.flags & XPCOLL_FLAG_HIDDEN))
        x->index->emplace(e->key, e);
    return e;
}

void xpcoll_free(t_xpcoll *x)
{
    if (x)
        object_free(x);
}

extern "C" {

// Runs once; the functions that open a collective call it too, so they work before the start-up
// call. Trouble with the temporary folder is posted but stops nothing: collectives still open,
// only without a place for extracted files.
void xpcoll_init(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    init_classes();
    kivzlib_initclass();
    s_nextvol = 10;
    std::string tmp = native(path_tempfolder(), "");
    if (tmp.empty()) {
        cpost("error locating temporary folder\n");
    } else {
        std::error_code ec;
        std::string kvt = tmp + "/kvt";
        // Clears whatever an earlier run left there. This must come before the first collective is
        // opened, since the instance folders live inside.
        fs::remove_all(kvt, ec);
        fs::create_directories(kvt, ec);
        if (ec) {
            cpost("error %d creating folder '%s' in '%s'\n", ec.value(), "kvt", tmp.c_str());
        } else {
            // Writes a single byte to show whether files can be created here. A failure is posted,
            // and the folder is used all the same.
            FILE *f = fopen((kvt + "/oobo").c_str(), "wb");
            if (!f || fputc(0, f) == EOF)
                cpost("could not write file in temporary folder '%s'\n", kvt.c_str());
            if (f)
                fclose(f);
            s_kvtpath = kvt;
            s_kvt = folder_id(kvt);
        }
    }
    filesseam_set_collectives(&k_collseam);
    path_services *svc = path_services_get();
    svc->collective_path = svc_collpath;
    svc->collective_open = svc_collopen;
}

void xpcoll_close(void)
{
    // Every collective still open goes, whoever holds it: its extracted
    // files are removed with it, and nothing reads a collective after this.
    const std::vector<t_xpcoll *> open = s_open;
    // Walks the copy, because xpcoll_classfree erases each collective from s_open; the latest
    // opened goes first.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        xpcoll_free(*it);
    s_open.clear();
}

void xpcoll_setdebug(long on)
{
    s_debug = on != 0;
}

int16_t xpcoll_sharedtemppath(void)
{
    return s_kvt;
}

// Reads the directory and extracts the assets; false (after the report)
// when the directory is unreadable.
static bool read_and_extract(t_xpcoll *x)
{
    std::vector<t_xpcoll_record> records;
    std::string why;
    t_xpcoll_debugid id{x, x->name->name};
    long err = xpcoll_format_readdirectory(x->fh, records, why, s_debug ? &id : nullptr);
    if (err != 0) {
        error("%s: error %ld making directory", x->name->name, err);
        if (!why.empty())
            error("%s: %s", x->name->name, why.c_str());
        return false;
    }
    for (const t_xpcoll_record &r : records)
        xpcoll_addrecord(x, r);
    // Reading an entry takes a reference and gives it back; the collective
    // being opened must outlive the entries it unpacks.
    x->refcount++;
    extract_assets(x);
    // Lowered without xpcoll_dereference, which would free the collective at 0 before its opener
    // has received it.
    x->refcount--;
    return true;
}

// Opens a collective file, reads its directory, unpacks its assets and, if load is nonzero, loads
// its documents. Returns null after any failure. The new collective has a count of 0, so without
// another hold it goes when the last entry opened from it is closed.
t_xpcoll *xpcoll_open(const char *name, int16_t path, t_fourcc type, long load, long loadarg,
                      void *loadcontext)
{
    xpcoll_init();
    if (!name)
        return nullptr;
    if (type != k_kvac) {
        // A collective in a resource fork: files here have none.
        error("%s: error opening file", name);
        return nullptr;
    }
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != 0 || !fh) {
        error("%s: error opening file", name);
        return nullptr;
    }
    t_xpcoll *x = xpcoll_make(gensym(name), path, true);
    // Until the collective exists the handle has no owner and must be closed here. After the
    // assignment below, xpcoll_free closes it.
    if (!x) {
        sysfile_close(fh);
        return nullptr;
    }
    x->fh = fh;
    if (!read_and_extract(x)) {
        xpcoll_free(x);
        return nullptr;
    }
    if (load)
        load_documents(x, loadarg, loadcontext);
    return x;
}

// Makes a collective around a handle that is already open and takes the handle over on success.
// The types listed below are read as a collective with a directory; a file of any other type
// becomes a collective with one entry, flagged so that load_documents loads it if its type is one
// it accepts.
t_xpcoll *xpcoll_opensysfile(const char *name, t_fourcc type, t_filehandle fh, long load, long loadarg,
                             void *loadcontext)
{
    xpcoll_init();
    if (!fh)
        return nullptr;
    t_xpcoll *x = xpcoll_make(gensym(name ? name : ""), k_inhandle, true);
    if (!x)
        return nullptr;
    x->fh = fh;
    if (type == k_kivc || type == k_kvac || type == k_kvfr) {
        if (!read_and_extract(x)) {
            x->fh = nullptr; // the caller keeps its handle when nothing was made
            xpcoll_free(x);
            return nullptr;
        }
    } else {
        uint64_t eof = 0;
        sysfile_geteof_64(fh, &eof);
        t_xpcoll_record r;
        r.name = name ? name : "";
        r.hasname = !r.name.empty();
        r.type = type;
        // The record holds a 32-bit size, so a longer file is clamped to UINT32_MAX instead of
        // wrapping to a small number.
        r.size = uint32_t(std::min<uint64_t>(eof, UINT32_MAX));
        r.flags = XPCOLL_FLAG_LOADATOPEN;
        xpcoll_addrecord(x, r);
        extract_assets(x);
    }
    if (load)
        load_documents(x, loadarg, loadcontext);
    return x;
}

// Wraps a block of memory as a collective with one entry. If an open collective already has an
// entry of that name, that one is returned, whatever h and create say. Otherwise h and create must
// both be nonzero, and the bytes are copied, so the caller keeps its own handle.
t_xpcoll *xpcoll_fromnameddata(char **h, long create, const char *name)
{
    xpcoll_init();
    if (!name)
        return nullptr;
    t_symbol *key = keyof(name);
    for (t_xpcoll *x : s_open)
        if (x->index->count(key))
            return x;
    if (!h || !create)
        return nullptr;
    long size = sysmem_handlesize(h);
    char **copy = sysmem_newhandle(size);
    if (!copy)
        return nullptr;
    if (size)
        std::memcpy(*copy, *h, size_t(size));
    t_filehandle fh = nullptr;
    if (sysfile_openhandle(copy, 0, &fh) != 0) {
        sysmem_freehandle(copy);
        return nullptr;
    }
    t_xpcoll *x = xpcoll_make(symbol_unique(), k_inhandle, true);
    if (!x) {
        // The file handle goes before the memory it reads from, the same order as in
        // xpcoll_classfree.
        sysfile_close(fh);
        sysmem_freehandle(copy);
        return nullptr;
    }
    x->fh = fh;
    x->memory = copy;
    // On the scheduler of whoever made it; the free itself happens on the
    // main thread (free_tick).
    x->freeclock = clock_new_withscheduler(x, pj_method(free_tick), scheduler_get());
    t_xpcoll_record r;
    r.name = name;
    r.hasname = true;
    char suffix[MAX_FILENAME_CHARS] = "";
    fileformat_suffix(name, suffix);
    // The type comes from the name's suffix; a name without one gets type 0.
    r.type = suffix[0] ? fileformat_suffixtotype(gensym(suffix)) : 0;
    r.size = uint32_t(size);
    xpcoll_addrecord(x, r);
    return x;
}

// Unpacks and loads a collective that has been made already, for instance by xpcoll_fromnameddata,
// which does neither.
void xpcoll_load(t_xpcoll *x, long loadarg, void *loadcontext)
{
    if (!x)
        return;
    extract_assets(x);
    load_documents(x, loadarg, loadcontext);
}

// A null name means the main entry, which may be null. Other names match without regard to case,
// and a hidden entry is never found by name.
t_xpcentry *xpcoll_findentry(t_xpcoll *x, const char *name)
{
    if (!x)
        return nullptr;
    if (!name)
        return x->mainentry;
    auto it = x->index->find(keyof(name));
    return it == x->index->end() ? nullptr : it->second;
}

// Finds a name in one collective, or with vol 0 in the open ones in order of opening. Returns 0
// and sets path to the volume for an entry, or to the disk folder for an extracted file. Returns
// -1 when nothing fits.
short xpcoll_filesearch(const char *name, int16_t vol, int16_t *path, t_fourcc *type, const t_fourcc *types,
                        short count, long *lowpriority)
{
    t_xpcoll *x = nullptr;
    if (vol) {
        x = xpcoll_fromvolid(vol);
    } else if (name) {
        t_symbol *key = keyof(name);
        for (t_xpcoll *c : s_open) {
            // Left out of searches by name alone, but still reachable by volume.
            if (c->flags & 1)
                continue;
            if (c->index->count(key) || tempcache_find(c, name, nullptr)) {
                // The first collective that has the name settles the search. If the type check
                // below then refuses its entry, later collectives are not tried.
                x = c;
                break;
            }
        }
    }
    if (!x || !x->vol)
        return -1;
    int16_t folder = 0;
    // An extracted file wins over the entry it came from. It is not compared with the wanted
    // types, and it is never reported as low priority.
    if (tempcache_find(x, name, &folder)) {
        t_fourcc t = 0;
        fileformat_filetype(name, folder, &t, nullptr, 0, 1);
        if (path)
            *path = folder;
        if (type)
            *type = t;
        if (lowpriority)
            *lowpriority = 0;
        return 0;
    }
    t_xpcentry *e = xpcoll_findentry(x, name);
    if (!e)
        return -1;
    // An empty type list accepts every type.
    if (count > 0 && types && !typelist_included(e->rec->type, types, count))
        return -1;
    if (standalone() && e->rec->type == k_ilax)
        return -1;
    if (path)
        *path = x->vol;
    if (type)
        *type = e->rec->type;
    if (lowpriority)
        *lowpriority = (e->rec->flags & XPCOLL_FLAG_LOWPRIORITY) ? 1 : 0;
    return 0;
}

// Opens an entry or an extracted file of the volume; when vol is no open collective, the name is
// looked up by the general file search. perm applies to files on disk only, as entries are opened
// for reading. On success the collective gains a reference, which the "fclose" message gives back.
short xpcoll_openfile(const char *name, int16_t vol, t_filehandle *fh, short perm)
{
    if (!fh)
        return -1;
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x) {
        if (!name)
            return -1;
        char found[MAX_PATH_CHARS];
        strncpy_zero(found, name, MAX_PATH_CHARS);
        int16_t path = 0;
        t_fourcc type = 0;
        // A positive path would be a volume again, so only results outside the collectives are
        // opened here.
        if (locatefile_extended(found, &path, &type, nullptr, 0) != 0 || path > 0)
            return -1;
        return path_opensysfile(found, path, fh, perm);
    }
    int16_t folder = 0;
    if (name && tempcache_find(x, name, &folder)) {
        if (path_opensysfile(name, folder, fh, perm) != 0)
            return -1;
    } else {
        t_xpcentry *e = xpcoll_findentry(x, name);
        if (!e || !x->fh)
            return -1;
        // A collective that owns its handle has no file that could be opened a second time by
        // name, so the entry is served straight from the handle's memory, without a copy.
        if (x->path == k_inhandle) {
            // A window onto the memory of the collective's own handle.
            if (!x->fh->memory || !*x->fh->memory)
                return -1;
            uint64_t eof = 0;
            sysfile_geteof_64(x->fh, &eof);
            // Added in 64 bits, since an offset of 4,000,000,000 plus a size of 1,000,000,000
            // would wrap to 705,032,704 in 32 bits and pass the test.
            if (uint64_t(e->rec->offset) + e->rec->size > eof)
                return -1;
            if (sysfile_openptrsize(*x->fh->memory + e->rec->offset, e->rec->size, 0, fh) != 0)
                return -1;
        } else {
            if (path_opensysfile(x->name->name, x->path, fh, PATH_READ_PERM) != 0)
                return -1;
            // Each open entry has a file handle of its own, narrowed to the entry's bytes, so
            // readers do not disturb each other's position.
            sysfile_subfile_64(*fh, e->rec->offset, e->rec->size);
        }
    }
    // Taken only once the open has succeeded; the failing paths have returned before this and owe
    // nothing. The window may point into the collective's memory, so the collective has to outlive
    // it.
    xpcoll_reference(x);
    sysfile_setobject(*fh, &x->ob);
    return 0;
}

short xpcoll_gettype(const char *name, int16_t vol, const t_fourcc *types, short count, t_fourcc *type)
{
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x)
        return -1;
    if (tempcache_find(x, name, nullptr))
        return 0;
    t_xpcentry *e = xpcoll_findentry(x, name);
    if (!e)
        return -1;
    if (count > 0 && types && !typelist_included(e->rec->type, types, count))
        return -1;
    if (type)
        *type = e->rec->type;
    return 0;
}

} // extern "C"

bool xpcoll_tempcache_has(t_xpcoll *x, const char *name)
{
    return x && tempcache_find(x, name, nullptr);
}

// Recreates a module in the given folder from whichever form is stored. For "foo.x" it looks for
// "foo/zipfile", then "foo/executable", and last takes the bytes of the entry itself. Returns 0
// when done and -1 otherwise.
short xpcoll_rebuildbundle(t_xpcoll *x, t_xpcentry *e, const std::string &folder)
{
    const std::string &file = e->rec->name;
    // Must stay ahead of the removal below: the name becomes part of a path that is deleted
    // recursively.
    if (!xpcoll_format_safename(file) || file.find('/') != std::string::npos)
        return -1;
    std::string base = file;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    const std::string dest = folder + "/" + file;
    std::error_code ec;
    fs::remove_all(dest, ec);
    // Unpacked into the parent folder rather than into dest, so the zip has to carry the bundle's
    // own name inside.
    if (xpcoll_findentry(x, (base + "/zipfile").c_str()))
        return unzip_entry(x, base + "/zipfile", folder) == 0 ? 0 : -1;
    // A bundle stored in pieces: the executable is the loadable module;
    // else the entry's bytes are the module itself.
    t_xpcentry *exe = xpcoll_findentry(x, (base + "/executable").c_str());
    return copy_entry(x, exe ? exe : e, dest);
}

extern "C" {

// Loads an external stored in a collective by first rebuilding it in the shared folder, as a
// module must be a file on disk. Works for volumes only, and never in a standalone. The result is
// that of external_bundleload, or -1 when the entry does not qualify or cannot be written.
short xpcoll_extload(const char *name, t_symbol *classname, int16_t path)
{
    if (!name || path <= 0 || (path & 0x8000) || standalone())
        return -1;
    t_xpcoll *x = xpcoll_fromvolid(path);
    t_xpcentry *e = x ? xpcoll_findentry(x, name) : nullptr;
    if (!e || e->rec->type != k_ilax || !s_kvt || !xpcoll_format_safename(e->rec->name) ||
        e->rec->name.find('/') != std::string::npos)
        return -1;
    std::string file = e->rec->name;
    if (xpcoll_rebuildbundle(x, e, s_kvtpath) != 0) {
        cpost("error creating file '%s' in temporary folder '%s'", file.c_str(), s_kvtpath.c_str());
        return -1;
    }
    // When the rebuilt module fails the version check, a copy found on disk is used instead,
    // provided it passes the same check. If there is none, the rebuilt module is loaded after all.
    if (classfilename_verify_version(gensym(file.c_str()), s_kvt, classname, 0) == -1) {
        char found[MAX_PATH_CHARS];
        strncpy_zero(found, file.c_str(), MAX_PATH_CHARS);
        int16_t disk = 0;
        t_fourcc type = 0;
        t_fourcc want = k_ilax;
        if (locatefile_extended(found, &disk, &type, &want, 1) == 0 && disk < 0 &&
            classfilename_verify_version(gensym(found), disk, classname, 0) != -1)
            return external_bundleload(nullptr, found, classname, disk);
    }
    return external_bundleload(nullptr, file.c_str(), classname, s_kvt);
}

void xpcoll_reference(t_xpcoll *x)
{
    if (!x)
        return;
    x->refcount++;
    // Someone uses the collective again, so a pending delayed free is called off.
    if (x->freeclock)
        clock_unset(x->freeclock);
}

// With no clock, the collective is freed as the last reference goes: from 2 to 1 nothing happens,
// and from 1 to 0 it is freed. The caller must not touch x afterwards.
void xpcoll_dereference(t_xpcoll *x)
{
    if (!x)
        return;
    long before = x->refcount--;
    if (x->freeclock) {
        // Each release restarts the delay, even while other references remain; free_now looks at
        // the count when the time comes. A collective made from memory can thus be reopened for a
        // while by the same name.
        clock_fdelay(x->freeclock, k_freedelay);
        return;
    }
    if (before <= 1)
        xpcoll_free(x);
}

int16_t xpcoll_getvol(t_xpcoll *x)
{
    return x ? x->vol : 0;
}

int16_t xpcoll_getpath(t_xpcoll *x)
{
    return x ? x->path : 0;
}

// Volume ids are positive, so 0 and disk folders are turned away without a search.
t_xpcoll *xpcoll_fromvolid(int16_t vol)
{
    if (vol <= 0)
        return nullptr;
    for (t_xpcoll *x : s_open)
        if (x->vol == vol)
            return x;
    return nullptr;
}

short xpcoll_voltoname(int16_t vol, char *name)
{
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x)
        return -1;
    // The buffer must hold MAX_FILENAME_CHARS characters.
    if (name)
        strncpy_zero(name, x->name->name, MAX_FILENAME_CHARS);
    return 0;
}

short xpcoll_sourcetype(void *, int16_t vol)
{
    t_xpcoll *x = xpcoll_fromvolid(vol);
    return x && x->resfile ? 1 : 0;
}

int16_t xpcoll_gettemppath_forinstance(t_xpcoll *x)
{
    return x ? x->temppath : 0;
}

// Has to be set before documents are loaded, since load_one looks at it for each of them.
void xpcoll_setclientcallback(t_xpcoll *x, t_xpcoll_clientfn fn, void *arg)
{
    if (!x)
        return;
    x->client = fn;
    x->clientarg = arg;
}

// Looks for a file in the collective that is being loaded from. Returns 0 when found and 1 when
// the search should go on elsewhere, which includes a match that is only of low priority. The name
// is tried as given first, then with the suffixes of each wanted type.
short event_locatefile_collectiveload(char *name, int16_t *path, t_fourcc *type, const t_fourcc *types,
                                      short count)
{
    int16_t vol = svc_loadingvol();
    if (vol <= 0 || !name)
        return 1;
    long low = 0;
    if (xpcoll_filesearch(name, vol, path, type, types, count, &low) == 0 && !low)
        return 0;
    for (short i = 0; i < count && types; i++) {
        t_symbol *suffixes[FILEFORMAT_MAXSUFFIXES];
        long n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        for (long j = 0; j < n && j < FILEFORMAT_MAXSUFFIXES; j++) {
            std::string trial = std::string(name) + suffixes[j]->name;
            if (xpcoll_filesearch(trial.c_str(), vol, path, type, types, count, &low) == 0 && !low) {
                // The caller's name is changed to the one that matched, so its buffer needs room
                // for MAX_FILENAME_CHARS characters.
                strncpy_zero(name, trial.c_str(), MAX_FILENAME_CHARS);
                return 0;
            }
        }
    }
    return 1;
}

long xpcoll_getnumentries(t_xpcoll *x)
{
    return x ? long(x->order->size()) : 0;
}

// Index follows the directory order and counts from 0; outside the range the result is null.
t_xpcentry *xpcoll_getentry(t_xpcoll *x, long index)
{
    if (!x || index < 0 || size_t(index) >= x->order->size())
        return nullptr;
    return (*x->order)[size_t(index)];
}

t_symbol *xpcoll_getname(t_xpcoll *x)
{
    return x ? x->name : nullptr;
}

long xpcoll_getrefcount(t_xpcoll *x)
{
    return x ? x->refcount : 0;
}

} // extern "C"

namespace
{
void m_dumpxpcolls(t_object *, t_atom_long on)
{
    xpcoll_setdebug(long(on));
}
} // namespace

void projects_collectives_startup(void)
{
    xpcoll_init();
    // The global receiver's switch of the directory listing.
    if (t_object *kiv = gensym("kiv")->thing)
        if (t_kivclass *c = object_class(kiv); c && !class_method(c, gensym("dumpxpcolls")))
            class_addmethod(c, pj_method(m_dumpxpcolls), "dumpxpcolls", A_LONG, 0);
    // Static because the address is handed over and must stay valid after this function returns.
    static const t_projects_services k_services = {
        svc_extload, svc_open, project_load, nullptr, [](t_object *project, t_symbol *name, long visible) {
            return project_open_patcher(reinterpret_cast<t_project *>(project), name, visible);
        }};
    projects_services_set(&k_services);
}
