// Dependency lists. A refresh walks the top patcher: its explicit
// dependencies, every box (external objects, the files an object reports
// through "fileusage", subpatchers and abstractions), and the patchers
// those name; then folders swallow the files that lie inside them.

#include "projects/dependencylist.h"
#include "projects/projects_internal.h"
#include "projects/projects_seams.h"

#include "kernel/files/loader_filetypes.h"
#include "kiv.h"
#include "model/patcher/jpatcher_script.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

// Builds the list by recursion: scan_patcher hands names to add_dependency, which locates each
// one, appends an entry if it is new and, when asked, goes on into a patcher file or folder, whose
// contents come back through add_dependency. Objects take part by writing "#CX" lines into a
// buffer; evaluate binds "#CX" to the list, so those lines arrive at the m_ verbs registered in
// init_classes. The verbs get no source argument for files, so x->source must hold the right name
// before a buffer is evaluated. A refresh keeps the old entries until the scan ends, so that
// unchanged patchers need no loading, and consolidates last.
constexpr t_fourcc k_fold = KIV_FOURCC('f', 'o', 'l', 'd');
constexpr t_fourcc k_pkg = KIV_FOURCC('p', 'k', 'g', '@');
constexpr t_fourcc k_json = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc k_text = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc k_kivb = KIV_FOURCC('k', 'i', 'v', 'b');
constexpr t_fourcc k_appl = KIV_FOURCC('A', 'P', 'P', 'L');
constexpr t_fourcc k_ilax = KIV_FOURCC('i', 'L', 'a', 'X');

// Bits that add up in an entry's flags: reaching the same file by several ways ORs them together.
enum {
    DEP_EXPLICIT = 1,
    // Set on creation during a folder scan and cleared as soon as the file is also reached outside
    // one.
    DEP_FROMONLYFOLDER = 2,
    DEP_REPORTED0 = 4,
    DEP_PACKAGE = 16,
    DEP_FOLDER = 32,
    DEP_REPORTED2 = 64,
    DEP_FOLDERFLAG = 4096,
    // Short-lived: consolidate sets it and removes the entries that carry it before returning.
    DEP_INSIDEFOLDER = 32768
};

// One entry of the list. The object header must stay the first field, since pointers to it are
// handed out and cast back.
struct t_dependency {
    t_object ob;
    t_symbol *name;
    // A four-character code, 0 when no type was found.
    t_atom_long type;
    t_atom_long flags;
    // The id of the folder holding the file, 0 when it was not located. For a folder entry this is
    // the parent's id, so path_getpath is needed to reach the folder itself.
    t_atom_long path;
    t_atom_long size;
    double modtime; // seconds since 1904
    // Owned, without duplicates, in the order the sources were met. Whoever allocates an entry
    // must also allocate this, as add_source and the scans use it unchecked.
    std::vector<t_symbol *> *sources;
};

struct t_dependencylist {
    t_object ob;
    // Borrowed: list_free leaves it alone, so the patcher must still exist at every refresh.
    t_object *patcher;
    std::vector<t_dependency *> *deps;
    // The source that the report verbs record. scan_patcher saves, changes and restores it at each
    // level.
    t_symbol *source;
    // Nonzero while the files of a folder are being added, including whatever those files lead to.
    char folderscan;
    // The entries of the last refresh, there only while a new scan runs and null afterwards.
    std::vector<t_dependency *> *previous;
    std::unordered_set<t_symbol *> *investigating; // patchers being investigated (cycles)
    std::unordered_set<t_symbol *> *cycles;        // cycles already reported
};

t_kivclass *s_listclass = nullptr, *s_depclass = nullptr;

t_symbol *S(const char *s)
{
    return gensym(s);
}

void dep_free(t_dependency *d)
{
    delete d->sources;
    d->sources = nullptr;
}

// Getter of the "sources" attribute. Room for at least one atom is requested even for an empty
// list, which then reports a count of 0; a failed allocation returns -4.
long sources_get(t_dependency *d, t_object *, long *ac, t_atom **av)
{
    long n = d->sources ? long(d->sources->size()) : 0;
    char alloc = 0;
    if (atom_alloc_array(n ? n : 1, ac, av, &alloc) != 0)
        return -4;
    for (long i = 0; i < n; i++)
        atom_setsym(*av + i, (*d->sources)[size_t(i)]);
    *ac = n;
    return 0;
}

// Frees the entries but keeps the vector, which the caller still has to delete. Null is accepted,
// as previous is null between refreshes.
void free_deps(std::vector<t_dependency *> *v)
{
    if (!v)
        return;
    for (t_dependency *d : *v)
        object_free(d);
    v->clear();
}

void list_free(t_dependencylist *x)
{
    free_deps(x->deps);
    free_deps(x->previous);
    delete x->deps;
    delete x->previous;
    delete x->investigating;
    delete x->cycles;
}

// Tries the exact name over the whole list first, comparing symbol pointers, then the name with
// each suffix of the given types. The suffix is joined as it stands: "foo" with a suffix ".json"
// matches an entry "foo.json". With null types only the exact match is tried.
t_dependency *lookup(t_dependencylist *x, t_symbol *name, const t_fourcc *types, long count)
{
    for (t_dependency *d : *x->deps)
        if (d->name == name)
            return d;
    for (long i = 0; i < count && types; i++) {
        t_symbol *suffixes[FILEFORMAT_MAXSUFFIXES];
        long n = 0;
        fileformat_typetosuffix(types[i], suffixes, &n);
        for (long j = 0; j < n && j < FILEFORMAT_MAXSUFFIXES; j++) {
            // Compared as text, so trial names that match nothing are not added to the symbol
            // table.
            std::string full = std::string(name->name) + suffixes[j]->name;
            for (t_dependency *d : *x->deps)
                if (std::strcmp(d->name->name, full.c_str()) == 0)
                    return d;
        }
    }
    return nullptr;
}

// A null source is recorded as the empty symbol; a source already present is not added twice.
void add_source(t_dependency *d, t_symbol *source)
{
    if (!source)
        source = S("");
    if (std::find(d->sources->begin(), d->sources->end(), source) == d->sources->end())
        d->sources->push_back(source);
}

// Declared ahead because the calls form a loop: scan_patcher, add_dependency, investigate_patcher,
// and scan_patcher again.
void scan_patcher(t_dependencylist *x, t_object *patcher, t_symbol *source, long flags);
void investigate_folder(t_dependencylist *x, t_dependency *d);

// Loads a patcher file unseen, scans it with its name as source, frees it.
void investigate_patcher(t_dependencylist *x, t_dependency *d)
{
    if (x->investigating->count(d->name)) {
        if (x->cycles->insert(d->name).second)
            error("dependency cycle through %s", d->name->name);
        return;
    }
    // The work of the previous refresh, when the file did not change.
    if (x->previous)
        for (t_dependency *p : *x->previous)
            if (p->name == d->name && p->modtime == d->modtime && p->modtime != 0) {
                // Old entries that name this patcher as a source are carried over with their
                // recorded type, path, size and date, without opening any file. A date of 0 means
                // none was read, so it never counts as unchanged.
                for (t_dependency *q : *x->previous) {
                    if (std::find(q->sources->begin(), q->sources->end(), d->name) == q->sources->end())
                        continue;
                    t_dependency *n = lookup(x, q->name, nullptr, 0);
                    if (!n) {
                        n = static_cast<t_dependency *>(object_alloc(s_depclass));
                        n->sources = new std::vector<t_symbol *>;
                        n->name = q->name;
                        n->type = q->type;
                        n->path = q->path;
                        n->size = q->size;
                        n->modtime = q->modtime;
                        // DEP_EXPLICIT belongs to the top patcher's own dependency list and is set
                        // again by its scan when it still applies.
                        n->flags = q->flags & ~DEP_EXPLICIT;
                        x->deps->push_back(n);
                    }
                    add_source(n, d->name);
                }
                return;
            }
    x->investigating->insert(d->name);
    // When the file cannot be loaded its entry stays listed, just without anything found through
    // it.
    auto *p = static_cast<t_object *>(primload(d->name->name, int16_t(d->path)));
    if (p) {
        scan_patcher(x, p, d->name, 0);
        object_free(p);
    }
    x->investigating->erase(d->name);
}

// Finds or creates the entry for a name and merges flags and source into it. A path of 0 means the
// file is searched for; otherwise it is taken to lie in that folder. Only a new entry is
// investigated, so repeated mentions cost no second load. Returns null for an empty name or a
// failed allocation.
t_dependency *add_dependency(t_dependencylist *x, t_symbol *name, int16_t path, const t_fourcc *types,
                             short count, long flags, t_symbol *source, bool investigate)
{
    if (!name || !name->name[0])
        return nullptr;
    t_dependency *d = lookup(x, name, nullptr, 0);
    if (!d) {
        // A name asked for as a folder is not searched for, dated or measured; it keeps the path
        // it came with.
        bool folder = types && typelist_included(k_fold, types, count);
        t_fourcc type = folder ? k_fold : 0;
        char found[MAX_PATH_CHARS];
        strncpy_zero(found, name->name, MAX_FILENAME_CHARS);
        int16_t where = path;
        uint64_t moddate = 0;
        long size = 0;
        if (!folder) {
            if (path) {
                fileformat_filetype(found, path, &type, nullptr, 0, 1);
            } else if (locatefile_extended(found, &where, &type, types, count) != 0) {
                where = 0;
                // The search works in this buffer, so the name is copied again after a failure.
                // The file is then listed under the name asked for, with path 0.
                strncpy_zero(found, name->name, MAX_FILENAME_CHARS);
            }
            if (where) {
                path_getfilemoddate(found, where, &moddate);
                t_filehandle fh = nullptr;
                // The size is read only for negative folder ids and stays 0 otherwise.
                if (where < 0 && path_opensysfile(found, where, &fh, PATH_READ_PERM) == 0) {
                    t_atom_long eof = 0;
                    sysfile_geteof(fh, &eof);
                    size = long(eof);
                    sysfile_close(fh);
                }
            }
        }
        // Looked up again because the search may have settled on another name than the one asked
        // for, and that name may already be listed.
        if ((d = lookup(x, S(found), nullptr, 0)) == nullptr) {
            d = static_cast<t_dependency *>(object_alloc(s_depclass));
            if (!d)
                return nullptr;
            d->sources = new std::vector<t_symbol *>;
            d->name = S(found);
            d->type = t_atom_long(type);
            d->path = where;
            d->size = size;
            d->modtime = double(moddate);
            d->flags = x->folderscan ? DEP_FROMONLYFOLDER : 0;
            // Appended before it is investigated, so that a patcher that refers back to itself
            // finds this entry instead of being loaded again.
            x->deps->push_back(d);
            if (investigate) {
                t_symbol *kind = nullptr;
                // The type alone is not enough, since text and JSON files can hold other things;
                // the file's kind must be "patcher" too.
                bool patcherfile = (type == k_json || type == k_text || type == k_kivb) &&
                                   filekind_getname(d->name->name, where, &kind) == 0 && kind == S("patcher");
                if (patcherfile && where)
                    investigate_patcher(x, d);
                else if (type == k_fold && where)
                    investigate_folder(x, d);
            }
        }
    }
    // Applies to old and new entries alike. A file first met in a folder scan loses
    // DEP_FROMONLYFOLDER when something else needs it, and one met elsewhere first never gains it.
    d->flags |= flags;
    if (!x->folderscan)
        d->flags &= ~DEP_FROMONLYFOLDER;
    add_source(d, source);
    return d;
}

// Adds the files directly inside a folder, with the folder's name as their source. Applications,
// subfolders and names starting with a dot are left out, so it does not descend.
void investigate_folder(t_dependencylist *x, t_dependency *d)
{
    int16_t folder = 0;
    if (path_getpath(int16_t(d->path), d->name->name, &folder) != 0)
        return;
    t_folderstate *fs = path_openfolder(folder);
    if (!fs)
        return;
    // The names are gathered and the folder closed before any is added, because adding one can
    // load patchers and open further folders.
    std::vector<std::string> files;
    t_fourcc type = 0;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(fs, &type, name, 0))
        if (type != k_appl && type != k_fold && name[0] != '.')
            files.emplace_back(name);
    path_closefolder(fs);
    // Saved rather than reset to 0, since a folder can be reached while another one is being
    // scanned.
    char saved = x->folderscan;
    x->folderscan = 1;
    for (const std::string &f : files)
        add_dependency(x, S(f.c_str()), folder, nullptr, 0, 0, d->name, true);
    x->folderscan = saved;
}

// Evaluates a "#CX" report with "#CX" bound to the list.
void evaluate(t_dependencylist *x, t_binbuf *b)
{
    // Evaluations can nest: a reported patcher is scanned, and its objects report, while the outer
    // buffer is still running. The earlier binding is therefore put back, not cleared.
    t_symbol *cx = S("#CX");
    t_object *saved = cx->thing;
    cx->thing = &x->ob;
    binbuf_eval(b, 0, nullptr, nullptr);
    cx->thing = saved;
}

void scan_patcher(t_dependencylist *x, t_object *patcher, t_symbol *source, long flags)
{
    // Patchers of another class namespace are skipped whole, before any state is changed.
    if (!patcher || object_attr_getsym(patcher, S("classnamespace")) != S("box"))
        return;
    t_symbol *filename = object_attr_getsym(patcher, S("filename"));
    t_atom_long folder = object_attr_getlong(patcher, S("vol"));
    int16_t saveddefault = path_getdefault();
    // A patcher with a file of its own is the source of what it needs. An embedded one takes the
    // caller's source, or failing that the one in force.
    if (folder && filename && filename->name[0])
        source = filename;
    else if (!source || !source->name[0])
        source = x->source ? x->source : S("");
    // The patcher's folder is the default during its scan. Each level keeps the previous default
    // in a local, so nested scans unwind in order.
    if (folder < 0)
        path_setdefault(int16_t(folder), 0);
    t_symbol *savedsource = x->source;
    x->source = source;
    bool own = patcher == x->patcher;
    long n = jpatcher_getnumdependencies(patcher);
    for (long i = 0; i < n; i++) {
        t_symbol *name = nullptr;
        t_fourcc type = 0;
        if (jpatcher_getdependencyat(patcher, i, &name, &type) != 0 || !name)
            continue;
        // Without a type, one is derived from the name's suffix; if that fails too, the search
        // runs without a type filter.
        if (!type) {
            char suffix[MAX_FILENAME_CHARS] = "";
            fileformat_suffix(name->name, suffix);
            type = suffix[0] ? fileformat_suffixtotype(S(suffix)) : 0;
        }
        t_fourcc types[1] = {type};
        add_dependency(x, name, 0, type ? types : nullptr, type ? 1 : 0, (own ? DEP_EXPLICIT : 0) | flags,
                       source, true);
    }
    if (zgetfn(patcher, S("getsnapshotlist"))) {
        t_object *snapshots = static_cast<t_object *>(object_method(patcher, S("getsnapshotlist")));
        if (snapshots) {
            t_binbuf *b = binbuf_new();
            projects_snapshotlist_fileusage(snapshots, b);
            evaluate(x, b);
            freeobject(b);
        }
    }
    t_fourcc exttypes[16], pattypes[16];
    short extcount = 0, patcount = 0;
    typelist_make(exttypes, LDR_TYPES_EXTERNALS, &extcount);
    typelist_make(pattypes, LDR_TYPES_PATCHERS | LDR_TYPES_DEVICES, &patcount);
    for (t_object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        t_object *o = jbox_get_object(box);
        if (!o)
            continue;
        t_kivclass *c = object_class(o);
        t_symbol *extfile = nullptr;
        // Only classes with a nonzero path come from a file and need listing.
        if (c && class_getpath(c) != 0) {
            t_symbol *cname = class_nameget(c);
            // The entry's own name is taken because it may carry a suffix that the class name
            // lacks; it becomes the source of what the object reports.
            if (cname)
                extfile = add_dependency(x, cname, 0, exttypes, extcount, 0, source, false)
                              ? lookup(x, cname, exttypes, extcount)->name
                              : nullptr;
        }
        if (zgetfn(o, S("fileusage"))) {
            t_binbuf *b = binbuf_new();
            object_method(o, S("fileusage"), b);
            t_symbol *saved = x->source;
            // Files an object reports are credited to its external file, or to its class name when
            // it has none, and the patcher's source returns afterwards.
            x->source = extfile ? extfile : (c ? class_nameget(c) : source);
            evaluate(x, b);
            x->source = saved;
            freeobject(b);
        }
        long index = 0;
        while (t_object *sub = static_cast<t_object *>(object_subpatcher(o, &index, nullptr))) {
            t_symbol *subfile = object_attr_getsym(sub, S("filename"));
            t_symbol *pathname = object_attr_getsym(sub, S("pathname"));
            // A subpatcher with a file is an abstraction. It is listed without investigation
            // because its loaded copy is scanned just below; an embedded one is only scanned.
            if (subfile && subfile->name[0] && pathname && pathname->name[0])
                add_dependency(x, subfile, 0, pattypes, patcount, flags, source, false);
            scan_patcher(x, sub, subfile && subfile->name[0] ? subfile : source, flags);
        }
    }
    x->source = savedsource;
    path_restoredefault(saveddefault);
}

// Folders swallow the reported files that lie inside them.
void consolidate(t_dependencylist *x)
{
    for (t_dependency *f : *x->deps) {
        if (t_fourcc(f->type) != k_fold || !f->path)
            continue;
        int16_t ffolder = 0;
        if (path_getpath(int16_t(f->path), f->name->name, &ffolder) != 0)
            continue;
        for (t_dependency *d : *x->deps) {
            // Only entries with DEP_FOLDER or DEP_REPORTED2 can be swallowed, a mask of 32 + 64 =
            // 96. One whose flags are just DEP_EXPLICIT (1) or DEP_REPORTED0 (4) stays even inside
            // a listed folder.
            if (d == f || !(d->flags & (DEP_FOLDER | DEP_REPORTED2)) || (d->flags & DEP_INSIDEFOLDER) ||
                !d->path)
                continue;
            int16_t dfolder = int16_t(d->path);
            // A folder entry stores its parent, so its own id is fetched before comparing.
            if (t_fourcc(d->type) == k_fold)
                path_getpath(int16_t(d->path), d->name->name, &dfolder);
            if (dfolder == ffolder || path_inpath(dfolder, ffolder))
                d->flags |= DEP_INSIDEFOLDER;
        }
    }
    // Removal waits until all marks are set, so a folder that is itself swallowed still swallows
    // its contents. Going backwards keeps the indexes yet to be visited valid after an erase.
    for (size_t i = x->deps->size(); i-- > 0;)
        if ((*x->deps)[i]->flags & DEP_INSIDEFOLDER) {
            object_free((*x->deps)[i]);
            x->deps->erase(x->deps->begin() + long(i));
        }
}

// ---------------------------------------------------------------- "#CX" verbs

void m_addfile(t_dependencylist *x, t_symbol *, long argc, t_atom *argv)
{
    // The atoms are flags, name and an optional folder id; shorter or wrongly typed lines are
    // ignored.
    if (argc < 2 || atom_gettype(argv + 1) != A_SYM)
        return;
    long flags = long(atom_getlong(argv));
    int16_t path = argc > 2 ? int16_t(atom_getlong(argv + 2)) : 0;
    t_fourcc types[16];
    short count = 0;
    typelist_make(types, LDR_TYPES_PATCHERS | LDR_TYPES_EXTERNALS | LDR_TYPES_DEVICES, &count);
    // Bits 1 and 4 of the report are translated and the others dropped: 5 becomes 4 + 64 = 68.
    long mapped = ((flags & 1) ? DEP_REPORTED0 : 0) | ((flags & 4) ? DEP_REPORTED2 : 0);
    add_dependency(x, atom_getsym(argv + 1), path, count ? types : nullptr, count, mapped, x->source, true);
}

// Replaces any third atom by path 0, so the name is always searched for.
void m_addfilename(t_dependencylist *x, t_symbol *s, long argc, t_atom *argv)
{
    if (argc < 2)
        return;
    t_atom a[3];
    a[0] = argv[0];
    a[1] = argv[1];
    atom_setlong(a + 2, 0);
    m_addfile(x, s, 3, a);
}

// Cuts off the fourth atom, the type's name; add_dependency finds the type itself.
void m_addfiletype(t_dependencylist *x, t_symbol *s, long argc, t_atom *argv)
{
    m_addfile(x, s, argc > 3 ? 3 : argc, argv);
}

// The first report of a package wins and later ones are ignored. Its sources list holds the detail
// text instead of the name of a source file.
void m_addpackage(t_dependencylist *x, t_symbol *name, t_symbol *detail)
{
    if (!name)
        return;
    for (t_dependency *d : *x->deps)
        if (d->name == name && t_fourcc(d->type) == k_pkg)
            return;
    auto *d = static_cast<t_dependency *>(object_alloc(s_depclass));
    d->sources = new std::vector<t_symbol *>;
    d->name = name;
    d->type = t_atom_long(k_pkg);
    d->flags = DEP_PACKAGE;
    d->sources->push_back(detail ? detail : S(""));
    x->deps->push_back(d);
}

// Splits the folder's id into name and parent, the form in which folder entries are kept. The
// contents are not listed; a nonzero flag gives 32 + 4096 = 4128.
void m_addfolder(t_dependencylist *x, t_atom_long path, t_atom_long flag)
{
    char name[MAX_FILENAME_CHARS];
    int16_t parent = 0;
    if (path_getname(int16_t(path), name, &parent) != 0 || !name[0])
        return;
    t_fourcc types[1] = {k_fold};
    add_dependency(x, S(name), parent, types, 1, flag ? (DEP_FOLDER | DEP_FOLDERFLAG) : DEP_FOLDER,
                   x->source ? x->source : S(""), false);
}

// Lets "copyfolder" and "makefolder" lines be received without adding an entry.
void m_nothing(t_dependencylist *) {}

t_object *m_getpatcher(t_dependencylist *x)
{
    return x->patcher;
}

// The callback must not add or remove entries, as that would invalidate the running loop.
void m_funall(t_dependencylist *x, method fn, void *arg)
{
    for (t_dependency *d : *x->deps)
        reinterpret_cast<void (*)(t_object *, void *)>(reinterpret_cast<void (*)()>(fn))(&d->ob, arg);
}

void init_classes()
{
    // The list class is assigned last, so once it is set both classes exist.
    if (s_listclass)
        return;
    t_kivclass *c = class_new("dependency", nullptr, pj_method(dep_free), sizeof(t_dependency), nullptr, 0);
    class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(t_dependency, name)));
    class_addattr(c, attr_offset_new("type", S("long"), 0, nullptr, nullptr, offsetof(t_dependency, type)));
    class_addattr(c, attr_offset_new("flags", S("long"), 0, nullptr, nullptr, offsetof(t_dependency, flags)));
    class_addattr(c, attr_offset_new("path", S("long"), 0, nullptr, nullptr, offsetof(t_dependency, path)));
    class_addattr(c, attr_offset_new("size", S("long"), 0, nullptr, nullptr, offsetof(t_dependency, size)));
    class_addattr(
        c, attr_offset_new("modtime", S("float64"), 0, nullptr, nullptr, offsetof(t_dependency, modtime)));
    class_addattr(c,
                  attribute_new("sources", S("atom"), attrflag_nouserset, pj_method(sources_get), nullptr));
    class_register(S("nobox"), c);
    s_depclass = c;

    c = class_new("dependencylist", nullptr, pj_method(list_free), sizeof(t_dependencylist), nullptr, 0);
    class_addmethod(c, pj_method(dependencylist_refresh), "refresh", A_CANT, 0);
    class_addmethod(c, pj_method(dependencylist_getsize), "getsize", A_CANT, 0);
    class_addmethod(c, pj_method(dependencylist_getfilteredsize), "getfilteredsize", A_CANT, 0);
    class_addmethod(c, pj_method(dependencylist_getindex), "getindex", A_CANT, 0);
    class_addmethod(c, pj_method(dependencylist_getnamed), "getnamed", A_CANT, 0);
    class_addmethod(c, pj_method(m_funall), "funall", A_CANT, 0);
    class_addmethod(c, pj_method(dependencylist_buildcollective), "buildcollective", A_CANT, 0);
    class_addmethod(c, pj_method(dependencylist_buildtofile), "buildtofile", A_CANT, 0);
    class_addmethod(c, pj_method(m_getpatcher), "getpatcher", A_CANT, 0);
    // From here on the names must match the verbs written in fileusage.cpp, and the argument order
    // must match too.
    class_addmethod(c, pj_method(m_addfile), "addfile", A_GIMME, 0);
    class_addmethod(c, pj_method(m_addfiletype), "addfiletype", A_GIMME, 0);
    class_addmethod(c, pj_method(m_addfilename), "addfilename", A_GIMME, 0);
    class_addmethod(c, pj_method(m_addfilename), "addpathname", A_GIMME, 0);
    class_addmethod(c, pj_method(m_nothing), "copyfolder", A_GIMME, 0);
    class_addmethod(c, pj_method(m_nothing), "makefolder", A_GIMME, 0);
    class_addmethod(c, pj_method(m_addpackage), "addpackage", A_SYM, A_DEFSYM, 0);
    class_addmethod(c, pj_method(m_addfolder), "addfolder", A_LONG, A_DEFLONG, 0);
    class_register(S("nobox"), c);
    s_listclass = c;
}

} // namespace

extern "C" {

// Returns a list that is already filled. The containers must exist before the first refresh, which
// uses them unchecked.
t_object *dependencylist_new(t_object *patcher)
{
    init_classes();
    auto *x = static_cast<t_dependencylist *>(object_alloc(s_listclass));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->deps = new std::vector<t_dependency *>;
    x->investigating = new std::unordered_set<t_symbol *>;
    x->cycles = new std::unordered_set<t_symbol *>;
    x->source = S("");
    dependencylist_refresh(&x->ob);
    return &x->ob;
}

// Replaces every entry, so pointers got from getindex or getnamed are no longer valid afterwards.
void dependencylist_refresh(t_object *list)
{
    auto *x = reinterpret_cast<t_dependencylist *>(list);
    if (!x)
        return;
    free_deps(x->previous);
    delete x->previous;
    // The current entries become the previous ones and the scan starts from an empty list.
    x->previous = x->deps;
    x->deps = new std::vector<t_dependency *>;
    x->cycles->clear();
    scan_patcher(x, x->patcher, S(""), 0);
    free_deps(x->previous);
    delete x->previous;
    x->previous = nullptr;
    consolidate(x);
}

void dependencylist_consolidate(t_object *list)
{
    if (list)
        consolidate(reinterpret_cast<t_dependencylist *>(list));
}

long dependencylist_getsize(t_object *list)
{
    auto *x = reinterpret_cast<t_dependencylist *>(list);
    return x ? long(x->deps->size()) : 0;
}

// The entry stays owned by the list; an index outside 0 to size - 1 gives null.
t_object *dependencylist_getindex(t_object *list, long index)
{
    auto *x = reinterpret_cast<t_dependencylist *>(list);
    if (!x || index < 0 || size_t(index) >= x->deps->size())
        return nullptr;
    return &(*x->deps)[size_t(index)]->ob;
}

t_object *dependencylist_getnamed(t_object *list, t_symbol *name, const uint32_t *types, long count)
{
    auto *x = reinterpret_cast<t_dependencylist *>(list);
    t_dependency *d = (x && name) ? lookup(x, name, types, count) : nullptr;
    return d ? &d->ob : nullptr;
}

// Counts entries, leaving out located folders and externals marked as excluded. Bit 1 of flags
// leaves out factory externals as well: of five entries with one located folder and one factory
// external, flags 1 gives 3 and flags 0 gives 4.
long dependencylist_getfilteredsize(t_object *list, long flags)
{
    auto *x = reinterpret_cast<t_dependencylist *>(list);
    if (!x)
        return 0;
    long n = 0;
    t_symbol *yes = S("yes");
    for (t_dependency *d : *x->deps) {
        if (t_fourcc(d->type) == k_fold && d->path)
            continue;
        if (t_fourcc(d->type) == k_ilax) {
            t_symbol *excl = classfilename_getproperty(d->name, S("vluexcludefromcollectives"));
            t_symbol *factory = classfilename_getproperty(d->name, S("vlufactoryexternal"));
            if (excl == yes || ((flags & 1) && factory == yes))
                continue;
        }
        n++;
    }
    return n;
}

long dependencylist_buildtofile(t_object *)
{
    return -1;
}

} // extern "C"
