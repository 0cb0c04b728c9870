// The path cache: every file of every search-path folder indexed by its
// lower-cased full name and by its lower-cased base name (the name without
// the suffix of its type), kept current by one file watcher per folder. A
// lookup costs one or two table probes and one look at the disk per
// candidate, to make sure the file is still there.

#include "kernel/files/files_seams.h"
#include "kernel/files/path_internal.h"
#include "kernel/object/attributes_internal.h"
#include "kiv_class.h"
#include "kiv_fileformat.h"
#include "kiv_filewatcher.h"
#include "kiv_folder.h"
#include "kiv_locate.h"
#include "kiv_memory.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kernel/platform/catalog.h"
#include "kernel/platform/filetypes.h"
#include "kernel/platform/fsref.h"
#if __has_include("kiv_digest.h")
#include "kiv_digest.h"
// Set only when the digest header is present; without it pathcache_fast_dump prints an empty
// signature for each folder.
#define KIV_HAVE_MD5 1
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace
{

struct FolderEntry;

// FE_DUPLICATES goes on the entry that holds a full key when a second file with that key is added.
// FE_WARNED makes locate_entry warn about such an entry once. FE_SINGLE marks a file added on its
// own, so that free_entry also takes it out of the singles list.
enum { FE_DUPLICATES = 1, FE_WARNED = 2, FE_SINGLE = 4 };

// An entry belongs either to its folder's file list or to the cache's singles. The tables hold
// plain pointers to it, so it must leave them through free_entry or unlink_entry before its memory
// goes.
struct FileEntry {
    t_fourcc type = 0;
    t_symbol *name = nullptr;
    std::string full, base;
    int16_t path = 0;
    bool stale = false;
    long flags = 0;
    uint64_t moddate = 0, size = 0;
    // Null for a file added on its own; file_syspath then works the folder out from the path id
    // instead.
    FolderEntry *folder = nullptr;
};

// The folder entry is an object, so that its watcher can tell it
// "filechanged".
struct FolderEntry {
    // Must stay the first member: the memory from object_alloc is cast to FolderEntry and handed
    // to the object functions as a t_object.
    t_object ob;
    // A pointer, not a vector by value, because object_alloc runs no C++ constructors.
    // pathcache_fast_addfolder creates this and syspath with new, and free_folder deletes them.
    std::vector<FileEntry *> *files;
    uint64_t latest;
    int16_t path;
    t_object *watcher;
    t_pathcache_fast *cache;
    std::string *syspath;
};

t_kivclass *s_folderclass = nullptr;
std::once_flag s_folderonce;
bool s_enabled = true;
t_pathcache_fast *s_cache = nullptr;

// Stored keys and looked-up names both go through here, so a change to the folding must hold for
// both. The cast to unsigned char is needed because tolower is undefined for negative values other
// than EOF. A null name gives an empty key.
std::string lower(const char *s)
{
    std::string out = s ? s : "";
    for (char &c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

void folder_filechanged(FolderEntry *x, char *name, t_atom_long path);

void folderclass_init()
{
    // Runs once per process. If the class can't be made, s_folderclass stays null and every later
    // pathcache_fast_addfolder returns -1.
    std::call_once(s_folderonce, [] {
        t_kivclass *c = class_new("folder_entry", nullptr, nullptr, sizeof(FolderEntry), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, as_method(folder_filechanged), "filechanged", A_CANT, 0);
        if (class_register(gensym("nobox"), c) == 0)
            s_folderclass = c;
        else
            class_free(c);
    });
}

std::string folder_syspath(int16_t id)
{
    char text[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(id, "", text) != 0)
        return {};
    // An empty result stands for a folder with no system path; callers test for it before they
    // build on it.
    return text;
}

// The type a name gets from its suffix.
t_fourcc suffix_type(const char *name)
{
    t_fourcc type = 0;
    fileformat_type(name, &type);
    return type;
}

// The base key: the full key without the suffix of its type.
std::string base_key(const std::string &full, t_fourcc type)
{
    size_t dot = full.rfind('.');
    // With a type that .wav can map to, "kick.wav" becomes "kick". A name that starts with its
    // only dot, such as ".wav", stays whole, as does "take.2" when its type is 0, so the base key
    // is then the same as the full key.
    if (dot == std::string::npos || dot == 0 || !type)
        return full;
    if (!fileformat_suffixcouldmap(full.c_str(), type))
        return full;
    return full.substr(0, dot);
}

} // namespace

struct _pathcache_fast {
    std::unordered_map<int16_t, FolderEntry *> folders;
    // Holds every entry, in the order added. With "a.txt" in two folders, the bucket has two
    // entries, while names has one.
    std::unordered_map<std::string, std::vector<FileEntry *>> bases;
    // At most one entry per full key: the first one added, until it is removed and another takes
    // over.
    std::unordered_map<std::string, FileEntry *> names;
    std::vector<FileEntry *> singles;
    t_pathcache_folderchanged callback = nullptr;
    void *arg = nullptr;
    bool app = false;
    // Other folders holding a file of a name (application's cache only).
    std::unordered_map<std::string, std::vector<int16_t>> duplicates;
};

namespace
{

// A folder change may remove the very folder entry (and watcher) whose
// check is running: those are freed once the check has returned.
bool s_inchange = false;
std::vector<t_object *> s_pendingfree;

void folder_filechanged(FolderEntry *x, char *, t_atom_long path)
{
    // free_folder clears the cache pointer of a retired entry, so a late notice for it ends here.
    if (!x || !x->cache || !x->cache->callback)
        return;
    // Only the outermost call frees what was retired. A nested call returns early, because the
    // outer callback may still be using those objects.
    bool outer = !s_inchange;
    s_inchange = true;
    x->cache->callback(x->cache->arg, (int16_t)path);
    if (!outer)
        return;
    s_inchange = false;
    // The list is swapped out first, so anything that object_free might add to s_pendingfree
    // doesn't disturb this loop.
    std::vector<t_object *> pending;
    pending.swap(s_pendingfree);
    for (t_object *o : pending)
        object_free(o);
}

std::string file_syspath(const FileEntry *e)
{
    // The root folder is already "/", so it is replaced by nothing before the slash is added: "/"
    // and "a.txt" give "/a.txt", not "//a.txt".
    if (e->folder && e->folder->syspath)
        return (*e->folder->syspath == "/" ? "" : *e->folder->syspath) + "/" + e->name->name;
    std::string folder = folder_syspath(e->path);
    return folder.empty() ? std::string() : (folder == "/" ? "" : folder) + "/" + e->name->name;
}

// Takes the entry out of the tables and frees it. When it held its full
// key, another file of that name (in a folder later in the cache) takes the
// key, so removing one folder never hides the same name elsewhere.
void free_entry(t_pathcache_fast *c, FileEntry *e)
{
    auto b = c->bases.find(e->base);
    if (b != c->bases.end()) {
        auto &v = b->second;
        // The entry leaves its bucket before a successor is looked for, so the search below can't
        // pick the entry that is about to be deleted.
        v.erase(std::remove(v.begin(), v.end(), e), v.end());
        auto n = c->names.find(e->full);
        if (n != c->names.end() && n->second == e) {
            c->names.erase(n);
            for (FileEntry *o : v)
                if (o->full == e->full) {
                    c->names[e->full] = o;
                    break;
                }
        }
        if (v.empty())
            c->bases.erase(b);
    } else {
        auto n = c->names.find(e->full);
        if (n != c->names.end() && n->second == e)
            c->names.erase(n);
    }
    if (e->flags & FE_SINGLE)
        c->singles.erase(std::remove(c->singles.begin(), c->singles.end(), e), c->singles.end());
    delete e;
}

FileEntry *add_entry(t_pathcache_fast *c, FolderEntry *folder, const char *name, int16_t id, t_fourcc type,
                     const struct stat *st)
{
    // Null means that the name was empty or filtered out; nothing has been allocated or entered in
    // the tables by then.
    if (!name || !*name || path_folder_filtered_by_name(name))
        return nullptr;
    auto *e = new FileEntry;
    e->name = gensym(name);
    e->full = lower(name);
    // The type must be settled before the base key, since base_key strips a suffix only if it
    // could map to that type.
    e->type = type ? type : suffix_type(name);
    e->base = base_key(e->full, e->type);
    e->path = id;
    e->folder = folder;
    if (st) {
        e->moddate = fsref_to1904(st->st_mtim.tv_sec);
        e->size = (uint64_t)st->st_size;
    } else {
        // Taken for files added one by one; folder listings bring their own date and size and need
        // no further read here.
        path_getfiledatesandsize(name, id, nullptr, &e->moddate, nullptr, &e->size);
    }
    auto n = c->names.find(e->full);
    if (n == c->names.end()) {
        c->names[e->full] = e;
    } else {
        // The entry already holding the key keeps it and gets the mark, so the folder added first
        // wins a lookup by full name. The newcomer is still reachable through its base bucket.
        n->second->flags |= FE_DUPLICATES;
        if (c->app) {
            auto &ids = c->duplicates[name];
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    }
    c->bases[e->base].push_back(e);
    return e;
}

// The file still exists (a link counts when it names something); its type
// is read again.
bool refresh(FileEntry *e)
{
    std::string p = file_syspath(e);
    struct stat st;
    if (p.empty() || lstat(p.c_str(), &st) != 0) {
        e->stale = true;
        return false;
    }
    t_fourcc kept = 0;
    // Folders keep the type they had. For other items the type found on disk comes first, then the
    // earlier one, then the one from the suffix.
    if (!S_ISDIR(st.st_mode))
        filetypes_get(p.c_str(), &kept, nullptr);
    e->type = kept ? kept : (e->type ? e->type : suffix_type(e->name->name));
    return true;
}

// Takes the entry out of its folder's list too, then frees it.
void unlink_entry(t_pathcache_fast *c, FileEntry *e)
{
    if (e->folder && e->folder->files) {
        // free_entry leaves the folder's list alone because free_folder calls it while walking
        // that list. Removing a single entry has to go through here, or the list would keep a
        // dangling pointer.
        auto &files = *e->folder->files;
        files.erase(std::remove(files.begin(), files.end(), e), files.end());
    }
    free_entry(c, e);
}

void drop_stale(t_pathcache_fast *c, const std::vector<FileEntry *> &candidates)
{
    for (FileEntry *e : candidates)
        if (e->stale && e->folder)
            unlink_entry(c, e);
}

std::string absname(int16_t id, const char *name)
{
    char text[MAX_PATH_CHARS];
    if (path_topotentialname(id, name, text, 0) != 0)
        return name ? name : "";
    return text;
}

FileEntry *locate_entry(t_pathcache_fast *c, char *name, int16_t *id, t_fourcc *type, const t_fourcc *types,
                        short count)
{
    if (!c || !name || !*name)
        return nullptr;
    std::string full = lower(name);
    std::string base = full;
    // Decides which table to ask. If .wav could map to one of the wanted types, "kick.wav" gives
    // the base "kick", which differs from the full key and leads to the names table. Plain "kick"
    // stays equal and leads to the bases table when types are given.
    for (short i = 0; i < count && types; i++) {
        if (full.rfind('.') != std::string::npos && fileformat_suffixcouldmap(full.c_str(), types[i]) &&
            full.rfind('.') > 0) {
            base = full.substr(0, full.rfind('.'));
            break;
        }
    }
    FileEntry *taken = nullptr;
    if (count > 0 && base == full) {
        auto b = c->bases.find(base);
        if (b == c->bases.end())
            return nullptr;
        // A copy, because dropping entries edits the bucket and can erase it from the table
        // altogether.
        std::vector<FileEntry *> candidates = b->second;
        long rank = count;
        for (FileEntry *e : candidates) {
            if (!refresh(e))
                continue;
            // The position in types is the preference: with three types wanted, an entry of the
            // second gets 1, and one of none of them gets 3 and is passed over.
            long at = (long)(std::find(types, types + count, e->type) - types);
            if (at == count)
                continue;
            if (e->full == base) {
                taken = e; // named exactly as asked
                break;
            }
            // A lower position replaces the choice so far; on a tie the entry added earlier stays.
            if (!taken || at < rank) {
                taken = e;
                rank = at;
            }
        }
        drop_stale(c, candidates); // never the one taken: it was just seen
    } else {
        auto n = c->names.find(full);
        if (n == c->names.end())
            return nullptr;
        FileEntry *e = n->second;
        if (!refresh(e)) {
            c->names.erase(n);
            // Another file of the same name takes the key.
            auto b = c->bases.find(e->base);
            if (b != c->bases.end())
                for (FileEntry *o : b->second)
                    if (o != e && o->full == full && !o->stale) {
                        c->names[full] = o;
                        break;
                    }
            return nullptr;
        }
        // With a count of 0 any type will do; otherwise a file of the right name but another type
        // is not found.
        if (count > 0 && std::find(types, types + count, e->type) == types + count)
            return nullptr;
        taken = e;
    }
    if (!taken)
        return nullptr;
    if ((taken->flags & FE_DUPLICATES) && !(taken->flags & FE_WARNED)) {
        warn("you have multiple files in your search path with the name %s", taken->name->name);
        warn("  using this file: %s", absname(taken->path, taken->name->name).c_str());
        taken->flags |= FE_WARNED;
        if (c->app) {
            auto d = c->duplicates.find(taken->name->name);
            if (d != c->duplicates.end() && !d->second.empty()) {
                warn("here are the other files with this name:");
                for (int16_t other : d->second)
                    warn("  %s", absname(other, taken->name->name).c_str());
            }
        }
    }
    // The caller gets the name as spelled on disk, possibly with a suffix it didn't ask for, so
    // the buffer must hold MAX_PATH_CHARS characters.
    snprintf(name, MAX_PATH_CHARS, "%s", taken->name->name);
    int16_t folder = taken->path;
    std::string p = file_syspath(taken);
    struct stat ls;
    if (lstat(p.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode)) {
        char resolved[MAX_PATH_CHARS];
        snprintf(resolved, sizeof resolved, "%s", name);
        int16_t rid = folder;
        if (path_resolvefile(resolved, &rid, nullptr) == 0)
            folder = rid;
    }
    if (id)
        *id = folder;
    if (type)
        *type = taken->type;
    return taken;
}

void free_folder(t_pathcache_fast *c, FolderEntry *f)
{
    // Each entry is deleted here, and the list itself just after, so there is no need to shorten
    // it on the way.
    for (FileEntry *e : *f->files)
        free_entry(c, e);
    delete f->files;
    delete f->syspath;
    f->files = nullptr;
    f->syspath = nullptr;
    f->cache = nullptr;
    // During a change notice this entry or its watcher may be further up the call stack. Both are
    // parked for folder_filechanged to free, with the watcher already stopped.
    if (s_inchange) {
        if (f->watcher) {
            filewatcher_stop(f->watcher);
            s_pendingfree.push_back(f->watcher);
        }
        s_pendingfree.push_back(&f->ob);
        return;
    }
    if (f->watcher)
        object_free(f->watcher);
    object_free(&f->ob);
}

} // namespace

// ---------------------------------------------------------------- the cache

t_pathcache_fast *pathcache_fast_new(long slots)
{
    auto *c = new _pathcache_fast;
    // Only a starting size for the three tables, which still grow as needed; zero or less gives
    // 101.
    size_t n = slots <= 0 ? 101 : (size_t)slots;
    c->folders.reserve(n);
    c->bases.reserve(n);
    c->names.reserve(n);
    return c;
}

void pathcache_fast_free(t_pathcache_fast *c)
{
    if (!c)
        return;
    // free_entry needs the bases and names tables alive, so every entry is freed before the cache
    // itself is deleted.
    auto folders = c->folders;
    c->folders.clear();
    for (auto &[id, f] : folders)
        free_folder(c, f);
    // Walks a copy because free_entry erases each entry from c->singles.
    auto singles = c->singles;
    for (FileEntry *e : singles)
        free_entry(c, e);
    delete c;
}

short pathcache_fast_addfolder(t_pathcache_fast *c, int16_t id)
{
    if (!c || !id || path_folder_filtered(id))
        return -1;
    // Adding a folder again reindexes it: the old entries go first, so its files aren't counted
    // twice. If the listing then fails, the folder is no longer in the cache.
    if (c->folders.count(id))
        pathcache_fast_removefolder(c, id);
    std::string sys = folder_syspath(id);
    // The names and what lstat says of them are all an entry keeps: the
    // listing a folder window needs (each item resolved, typed from its
    // attributes) cost the start-up a realpath and two attribute reads for
    // every file beside the executable.
    std::vector<catalog_entry> listing;
    if (sys.empty() || !path_catalog_listing(sys.c_str(), listing))
        return -1;
    folderclass_init();
    auto *f = s_folderclass ? (FolderEntry *)object_alloc(s_folderclass) : nullptr;
    if (!f)
        return -1;
    f->files = new std::vector<FileEntry *>;
    f->syspath = new std::string(sys);
    f->path = id;
    f->cache = c;
    f->latest = 0;
    f->watcher = filewatcher_new(&f->ob, id, "");
    if (f->watcher)
        filewatcher_start(f->watcher);
    for (const catalog_entry &item : listing) {
        struct stat st = {};
        // The listing's date and size are put into a stat, so that add_entry has no need to go to
        // the disk for each file.
        st.st_mtim.tv_sec = time_t(item.mtime);
        st.st_size = off_t(item.size);
        FileEntry *e = add_entry(c, f, item.name.c_str(), id, 0, &st);
        // Filtered names give no entry and are left out of the folder's list and its latest date.
        if (!e)
            continue;
        f->files->push_back(e);
        f->latest = std::max(f->latest, e->moddate);
    }
    c->folders[id] = f;
    return 0;
}

short pathcache_fast_addfile(t_pathcache_fast *c, const char *name, int16_t id, t_fourcc type)
{
    if (!c)
        return -1;
    FileEntry *e = add_entry(c, nullptr, name, id, type, nullptr);
    if (!e)
        return -1;
    // Set together with the push into singles; free_entry relies on the flag to know that the
    // entry must come out of that list.
    e->flags |= FE_SINGLE;
    c->singles.push_back(e);
    return 0;
}

void pathcache_fast_removefolder(t_pathcache_fast *c, int16_t id)
{
    if (!c)
        return;
    auto it = c->folders.find(id);
    if (it == c->folders.end())
        return;
    FolderEntry *f = it->second;
    c->folders.erase(it);
    free_folder(c, f);
}

short pathcache_fast_removefile(t_pathcache_fast *c, const char *name)
{
    if (!c || !name)
        return -1;
    auto n = c->names.find(lower(name));
    if (n == c->names.end())
        return -1;
    // Removes the entry that holds the full key. If another file of that name takes the key over,
    // a second call removes that one.
    unlink_entry(c, n->second);
    return 0;
}

short pathcache_fast_removefileinfolder(t_pathcache_fast *c, const char *name, int16_t id)
{
    if (!id)
        return pathcache_fast_removefile(c, name);
    if (!c || !name)
        return -1;
    auto n = c->names.find(lower(name));
    if (n == c->names.end())
        return -1;
    FileEntry *e = n->second;
    int16_t target = e->path;
    char resolved[MAX_PATH_CHARS];
    snprintf(resolved, sizeof resolved, "%s", e->name->name);
    // locate_entry reports a link's resolved folder, so a caller may name either that folder or
    // the one the link lies in. Both are accepted as a match below.
    if (e->path != id)
        path_resolvefile(resolved, &target, nullptr);
    if (e->path == id || target == id) {
        unlink_entry(c, e);
    } else {
        e->flags &= ~FE_DUPLICATES;
    }
    return 0;
}

short pathcache_fast_locatefile(t_pathcache_fast *c, char *name, int16_t *id, t_fourcc *type,
                                const t_fourcc *types, short count)
{
    char buf[MAX_PATH_CHARS];
    if (!name)
        return -1;
    // The lookup works on a copy, so a failed search leaves the caller's name untouched. The id
    // and type are also written only on success.
    snprintf(buf, sizeof buf, "%s", name);
    if (!locate_entry(c, buf, id, type, types, count))
        return -1;
    strcpy(name, buf);
    return 0;
}

short pathcache_fast_containsfolder(t_pathcache_fast *c, int16_t id)
{
    return c && c->folders.count(id) ? 1 : 0;
}

int16_t *pathcache_fast_getpaths(t_pathcache_fast *c, long *count)
{
    if (count)
        *count = 0;
    if (!c)
        return nullptr;
    // One slot more than needed, so an empty cache still asks for a non-zero size. The caller owns
    // the array and frees it with sysmem_freeptr. The ids come in hash-table order, not search
    // order.
    auto *ids = (int16_t *)sysmem_newptr((long)(c->folders.size() + 1) * (long)sizeof(int16_t));
    if (!ids)
        return nullptr;
    long n = 0;
    for (auto &[id, f] : c->folders)
        ids[n++] = id;
    if (count)
        *count = n;
    return ids;
}

void pathcache_fast_setfolderchangedcallback(t_pathcache_fast *c, t_pathcache_folderchanged fn, void *arg)
{
    if (!c)
        return;
    c->callback = fn;
    c->arg = arg;
}

long pathcache_fast_filecount(t_pathcache_fast *c)
{
    if (!c)
        return 0;
    // Counted over the base buckets because each entry is in exactly one of them; the names table
    // would miss files that share a full name.
    long n = 0;
    for (auto &[b, v] : c->bases)
        n += (long)v.size();
    return n;
}

void pathcache_fast_dump(t_pathcache_fast *c)
{
    if (!c)
        return;
    cpost("pathcache_fast_dump: %d folders, %d files, and %d basenames\n", (int)c->folders.size(),
          (int)pathcache_fast_filecount(c), (int)c->bases.size());
    auto date = [](uint64_t d, struct tm *out) {
        time_t t = (time_t)fsref_from1904(d);
        gmtime_r(&t, out);
    };
    for (auto &[id, f] : c->folders) {
        std::string sig;
        for (FileEntry *e : *f->files) {
            char part[MAX_PATH_CHARS + 64];
            // The folder's signature is made of name, date and size: "a.txt" with date 10 and size
            // 5 adds "a.txt105" and a zero byte. A file added, renamed or resized therefore
            // normally changes the digest.
            int n = snprintf(part, sizeof part, "%s%lu%lu", e->name->name, (unsigned long)e->moddate,
                             (unsigned long)e->size);
            // snprintf returns the length it wanted, not what it wrote, so it is capped at what
            // the buffer holds.
            sig.append(part, (size_t)std::min(n, (int)sizeof part - 1));
            sig.push_back('\0');
        }
        char *digest = nullptr;
#ifdef KIV_HAVE_MD5
        md5_hash(sig.data(), (long)sig.size(), &digest);
#endif
        struct tm tm;
        date(f->latest, &tm);
        cpost("folder: %s    %4lu-%02lu-%02lu %02lu:%02lu:%02lu    %s\n", digest ? digest : "",
              (unsigned long)tm.tm_year + 1900, (unsigned long)tm.tm_mon + 1, (unsigned long)tm.tm_mday,
              (unsigned long)tm.tm_hour, (unsigned long)tm.tm_min, (unsigned long)tm.tm_sec,
              absname(id, "").c_str());
        if (digest)
            sysmem_freeptr(digest);
        for (FileEntry *e : *f->files) {
            date(e->moddate, &tm);
            cpost("%10lu    '%c%c%c%c'    %4u-%02u-%02u %02u:%02u:%02u    %s\n", (unsigned long)e->size,
                  (char)(e->type >> 24), (char)(e->type >> 16), (char)(e->type >> 8), (char)e->type,
                  (unsigned)tm.tm_year + 1900, (unsigned)tm.tm_mon + 1, (unsigned)tm.tm_mday,
                  (unsigned)tm.tm_hour, (unsigned)tm.tm_min, (unsigned)tm.tm_sec, e->name->name);
        }
        cpost("%s\n", std::string(76, '-').c_str());
    }
}

// ---------------------------------------------------------------- the application's cache

void path_setenablepathcache(long on)
{
    // Read by path_buildcache only; a cache that already exists stays in use.
    s_enabled = on != 0;
}

long path_getenablepathcache(void)
{
    return s_enabled ? 1 : 0;
}

void path_buildcache(void)
{
    if (!s_enabled)
        return;
    if (s_cache) {
        cpost("error: s_pathcache_fast is already allocated!");
        pathcache_fast_free(s_cache);
        s_cache = nullptr;
    }
    t_pathcache_fast *c = pathcache_fast_new(997);
    c->app = true;
    pathcache_fast_setfolderchangedcallback(c, path_pathcache_notifyfolderchanged, nullptr);
    // Folders go in by search-list order, so for a name found twice the earlier folder holds the
    // full key.
    for (t_pathlink *l = *path_searchlist(); l; l = l->next)
        pathcache_fast_addfolder(c, l->path);
    // Published only once it is filled, so path_getcache doesn't return a half-built cache.
    s_cache = c;
}

// Tests and shutdown: forget the application's cache.
void path_freecache()
{
    pathcache_fast_free(s_cache);
    s_cache = nullptr;
}

t_pathcache_fast *path_getcache(void)
{
    return s_cache;
}

void path_dumppathcache(void)
{
    pathcache_fast_dump(s_cache);
}

short path_insearchpath(int16_t id)
{
    // Answers from the cache, not from the search list: until a cache is built, every folder gives
    // 0.
    return pathcache_fast_containsfolder(s_cache, id);
}

void path_pathcache_notifyfolderchanged(void *, int16_t id)
{
    t_pathlink **list = path_searchlist();
    t_pathobject po;
    // A folder that is gone leaves the search list, and nothing is left to reindex.
    if (pathobject_frompath(&po, id) != 0 || !fsref_exists(&po.ref)) {
        path_remove(list, id, 1);
        return;
    }
    t_pathlink *entry = nullptr;
    for (t_pathlink *l = *list; l; l = l->next)
        if (l->path == id)
            entry = l;
    if (entry && entry->recursive) {
        // The pass further down removes every marked entry in the whole list, so marks left over
        // from elsewhere have to be cleared first.
        for (t_pathlink *l = *list; l; l = l->next)
            l->mark = 0;
        path_settemp(list, id, 1, 1);
        // Subfolders found again lose their mark; new ones are appended.
        path_build_children(list, id, entry->root);
        // The ids are collected before path_settemp is called on them, so the list isn't walked
        // while other functions work on it.
        std::vector<int16_t> kids;
        for (t_pathlink *l = *list; l; l = l->next)
            if (l->parent == id && l->path != id)
                kids.push_back(l->path);
        for (int16_t k : kids) {
            t_pathobject sub;
            // A direct subfolder that still exists and still lies inside this folder has its mark
            // cleared, so it is kept.
            if (pathobject_frompath(&sub, k) == 0 && fsref_exists(&sub.ref) && path_inpath(k, id))
                path_settemp(list, k, 0, 0);
        }
        path_settemp(list, id, 0, 0);
        // Gathered first, because path_remove changes the list that this loop walks.
        std::vector<int16_t> gone;
        for (t_pathlink *l = *list; l; l = l->next)
            if (l->mark)
                gone.push_back(l->path);
        for (int16_t g : gone)
            path_remove(list, g, 0);
    }
    if (s_cache) {
        // The folder is read afresh as a whole; the notice says which folder changed, not which
        // file.
        pathcache_fast_removefolder(s_cache, id);
        pathcache_fast_addfolder(s_cache, id);
    }
}

short path_canaddpath(int16_t id)
{
    // A file of an indexed folder is already in the cache, so its folder is refused here, as is
    // the id 0.
    if (!id || path_insearchpath(id))
        return 0;
    int16_t user = 0, shared = 0;
    t_pathobject po;
    if (pathobject_userkivfolder(&po) == 0)
        user = pathobject_genpath(&po);
    shared = path_systemkivfolder();
    // An id of 0 means that the user or shared folder couldn't be found, and its test is then
    // skipped.
    if ((user && path_inpath(id, user)) || (shared && path_inpath(id, shared)) || path_inprojectfolder(id))
        return 0;
    return 1;
}

short path_doaddfile(const char *path, long single)
{
    int16_t folder = 0;
    char name[MAX_PATH_CHARS];
    if (!path || path_frompotentialpathname(path, &folder, name) != 0 || !name[0]) {
        // A path that no longer leads to a file or folder is also removed, so that an earlier
        // record of it doesn't linger.
        path_doremovefile(path, single);
        return -1;
    }
    t_pathobject po;
    if (pathobject_frompath(&po, folder) != 0 || !fsref_exists(&po.ref)) {
        path_doremovefile(path, single);
        return FSREF_ERR_DIRNOTFOUND;
    }
    if (!path_canaddpath(folder) || !s_cache)
        return -1;
    if (pathcache_fast_addfile(s_cache, name, folder, 0) != 0)
        return -1;
    char native[MAX_PATH_CHARS];
    // Only files that made it into the cache reach the file database. The flag tells apart
    // path_addfile, which passes 1, and path_addfiles, which passes 0.
    if (path_toabsolutesystempath(folder, name, native) == 0)
        filesseam_filedb_addfile(native, single != 0);
    return 0;
}

short path_addfile(const char *path)
{
    return path_doaddfile(path, 1);
}

short path_doremovefile(const char *path, long)
{
    char conformed[MAX_PATH_CHARS];
    if (!path || path_nameconform(path, conformed, PATH_STYLE_DEFAULT, PATH_TYPE_ABSOLUTE) != 0)
        return -1;
    int16_t folder = 0;
    char name[MAX_PATH_CHARS];
    if (path_frompotentialpathname(conformed, &folder, name) != 0 || !name[0])
        return -1;
    char native[MAX_PATH_CHARS];
    bool known = path_toabsolutesystempath(folder, name, native) == 0;
    // A file of an indexed folder belongs to the folder, not to the caller.
    if (path_insearchpath(folder) && !(known && filesseam_filedb_removefile(native) == 0))
        return -1;
    short cache =
        s_cache ? pathcache_fast_removefileinfolder(s_cache, lower(name).c_str(), folder) : (short)-1;
    long db = known ? filesseam_filedb_removefile(native) : -1;
    // Success in either place is enough: a file known only to the database or only to the cache
    // still counts as removed.
    return cache != 0 && db != 0 ? -1 : 0;
}

short path_removefile(const char *path)
{
    return path_doremovefile(path, 1);
}

long path_addfiles(long count, t_symbol **paths)
{
    if (!s_cache || !paths)
        return 0;
    long ok = 0;
    // A null or failing path is skipped and the rest still go in; the result is the number added.
    for (long i = 0; i < count; i++)
        if (paths[i] && path_doaddfile(paths[i]->name, 0) == 0)
            ok++;
    return ok;
}

long path_removefiles(long count, t_symbol **paths)
{
    if (!s_cache || !paths)
        return 0;
    for (long i = 0; i < count; i++)
        if (paths[i])
            path_doremovefile(paths[i]->name, 0);
    // The outcome of the single removals isn't reported; the result is 0 in every case.
    return 0;
}
