// Collections: named groupings of files for the file browser (file lists,
// saved searches and containers of further collections) from the user's
// collections folder, the factory list file and the enabled packages; their
// two file forms, lookup by full name and the membership dictionary.

#include "kernel/object/attributes_internal.h"
#include "kiv.h"
#include "kiv_browsersearch.h"
#include "projects/packages.h"

#include "kernel/files/loader_filetypes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Turns collections between three forms: objects in memory, dictionaries, and files.
// collection_new copies its atoms and collection_getcontents copies them back out, so an object
// never shares contents with the dictionary it came from or goes to. Callers name a place by
// folder and optional list file: with a list file the whole list is read and searched, without one
// each collection is a file of its own. places turns a source mask into such pairs, which the
// functions over several sources walk in order. Changes to single files are announced through the
// manager object that collection_initclass creates.
constexpr t_fourcc k_kQur = KIV_FOURCC('k', 'Q', 'u', 'r');
const char *const k_factoryfile = "factory_content.json";

// A filelist or query holds names or query text in its contents, while a container holds further
// collection objects. The contents are fixed once collection_new has filled them.
struct t_collection {
    t_object ob;
    t_symbol *name;
    long kind;
    t_linklist *contents; // atoms (t_atom blocks); null without contents
};

// An ordered set of top-level collections, as read from one list file. Nested collections belong
// to their containers and are not in this list.
struct t_collectionlist {
    t_object ob;
    t_linklist *list; // collection objects, owned
};

t_kivclass *s_collection = nullptr, *s_list = nullptr, *s_manager = nullptr;

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_object *obj_of(const t_atom *a)
{
    return static_cast<t_object *>(atom_getobj(a));
}

bool is_collection(t_object *o)
{
    return o && object_classname(o) == sym("collection");
}

// The inverse of kind_of_symbol for the three known kinds. Other values are written as "unknown",
// which kind_of_symbol reads back as 0.
t_symbol *kind_symbol(long kind)
{
    switch (kind) {
    case COLLECTION_CONTAINER:
        return sym("container");
    case COLLECTION_FILELIST:
        return sym("filelist");
    case COLLECTION_QUERY:
        return sym("query");
    default:
        return sym("unknown");
    }
}

long kind_of_symbol(t_symbol *s)
{
    if (s == sym("container"))
        return COLLECTION_CONTAINER;
    if (s == sym("filelist"))
        return COLLECTION_FILELIST;
    if (s == sym("query"))
        return COLLECTION_QUERY;
    return 0;
}

// The objects inside the atoms have to be freed first: the list knows its records just as memory
// blocks and would drop strings and nested collections without freeing them. Freeing a nested
// collection comes back here for its own contents.
void collection_free(t_collection *x)
{
    if (!x->contents)
        return;
    const long n = long(linklist_getsize(x->contents));
    for (long i = 0; i < n; i++) {
        auto *a = static_cast<t_atom *>(linklist_getindex(x->contents, i));
        if (a && atom_gettype(a) == A_OBJ && obj_of(a))
            object_free(obj_of(a));
    }
    // The list frees the atom records as plain memory.
    object_free(x->contents);
    x->contents = nullptr;
}

t_symbol *collection_getname(t_collection *x)
{
    return x->name;
}

t_symbol *collection_gettype(t_collection *x)
{
    return kind_symbol(x->kind);
}

// Returns a new array that owns deep copies: nested collections become dictionaries, other objects
// are cloned, plain atoms are copied by value. It calls collection_todictionary, which calls back
// here, so a whole tree is converted by recursion. The caller frees the array; a collection
// without contents gives an empty one.
t_atomarray *collection_getcontents(t_collection *x)
{
    t_atomarray *out = atomarray_new(0, nullptr);
    if (!out)
        return nullptr;
    atomarray_flags(out, ATOMARRAY_FLAG_FREECHILDREN);
    const long n = x->contents ? long(linklist_getsize(x->contents)) : 0;
    for (long i = 0; i < n; i++) {
        auto *a = static_cast<t_atom *>(linklist_getindex(x->contents, i));
        if (!a)
            continue;
        t_atom copy = *a;
        if (atom_gettype(a) == A_OBJ) {
            t_object *o = obj_of(a);
            // Atoms with a null object, or whose copy fails, are left out, so the array can be
            // shorter than the contents.
            if (!o)
                continue;
            t_object *c = is_collection(o) ? reinterpret_cast<t_object *>(collection_todictionary(o))
                                           : static_cast<t_object *>(object_clone(o));
            if (!c)
                continue;
            atom_setobj(&copy, c);
        }
        atomarray_appendatom(out, &copy);
    }
    return out;
}

// Copies filelists and queries; other kinds, containers among them, give null. The atoms are
// copied twice, out by collection_getcontents and in by collection_new, so the array in between
// can be freed at once.
t_object *collection_clone(t_collection *x)
{
    if (x->kind != COLLECTION_FILELIST && x->kind != COLLECTION_QUERY)
        return nullptr;
    t_atomarray *c = collection_getcontents(x);
    long ac = 0;
    t_atom *av = nullptr;
    if (c)
        atomarray_getatoms(c, &ac, &av);
    t_object *copy = collection_new(x->name, x->kind, ac, av);
    if (c)
        object_free(c);
    return copy;
}

void list_free(t_collectionlist *x)
{
    if (x->list)
        object_free(x->list); // frees the collections with it
}

t_object *list_new()
{
    auto *x = static_cast<t_collectionlist *>(object_alloc(s_list));
    if (x)
        x->list = linklist_new_locktype(LINKLIST_LOCK_NONE);
    return &x->ob;
}

t_linklist *items(t_object *list)
{
    return list ? reinterpret_cast<t_collectionlist *>(list)->list : nullptr;
}

long list_getsize(t_collectionlist *x)
{
    return long(linklist_getsize(x->list));
}

// Returns null outside 0 to size - 1. The collection still belongs to the list.
t_object *list_getindex(t_collectionlist *x, long i)
{
    if (i < 0 || i >= list_getsize(x))
        return nullptr;
    return static_cast<t_object *>(linklist_getindex(x->list, i));
}

t_object *list_getnamed(t_collectionlist *x, t_symbol *name)
{
    t_object *found = nullptr;
    return collectionlist_findbyname(&x->ob, &found, name) ? found : nullptr;
}

// Gives null for an empty list, which list_write turns into -1 without writing a file. Otherwise
// the dictionary has the one entry "collections", the form collectionlist_fromdictionary reads.
// The caller frees it.
t_dictionary *list_todictionary(t_collectionlist *x)
{
    const long n = list_getsize(x);
    if (n == 0)
        return nullptr;
    t_atomarray *arr = atomarray_new(0, nullptr);
    atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
    for (long i = 0; i < n; i++) {
        t_atom a;
        atom_setobj(&a, collection_todictionary(list_getindex(x, i)));
        atomarray_appendatom(arr, &a);
    }
    t_dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, sym("collections"), reinterpret_cast<t_object *>(arr));
    return d;
}

t_kiv_err list_write(t_collectionlist *x, const char *name, int16_t path)
{
    t_dictionary *d = list_todictionary(x);
    if (!d)
        return -1;
    const t_kiv_err r = dictionary_write(d, name, path);
    object_free(d);
    return r;
}

// Depth first: the full names of the non-container descendants.
void gather_names(t_object *c, const std::string &prefix, std::vector<t_symbol *> &out)
{
    auto *x = reinterpret_cast<t_collection *>(c);
    // Builds the full name from the containers above: a filelist "Kicks" in a container "Drums"
    // becomes "Drums/Kicks". find_in has to build names the same way, or listed names could not be
    // looked up.
    const std::string full = prefix.empty() ? std::string(x->name->name) : prefix + "/" + x->name->name;
    if (x->kind != COLLECTION_CONTAINER) {
        // A top-level collection keeps its own symbol; a nested name is interned anew and cut to
        // fit a path buffer.
        out.push_back(prefix.empty() ? x->name : sym(full.substr(0, MAX_PATH_CHARS - 1).c_str()));
        return;
    }
    const long n = x->contents ? long(linklist_getsize(x->contents)) : 0;
    for (long i = 0; i < n; i++) {
        auto *a = static_cast<t_atom *>(linklist_getindex(x->contents, i));
        if (a && atom_gettype(a) == A_OBJ && is_collection(obj_of(a)))
            gather_names(obj_of(a), full, out);
    }
}

// Hands out the names as a block from sysmem_newptr, which the caller releases with
// sysmem_freeptr. An empty list gives count 0 and a null block, and either output may be null.
t_kiv_err list_getnames(t_collectionlist *x, long *count, t_symbol ***names)
{
    std::vector<t_symbol *> out;
    const long n = list_getsize(x);
    for (long i = 0; i < n; i++)
        gather_names(list_getindex(x, i), "", out);
    if (count)
        *count = long(out.size());
    if (names) {
        *names = nullptr;
        if (!out.empty()) {
            *names = static_cast<t_symbol **>(sysmem_newptr(long(out.size() * sizeof(t_symbol *))));
            if (*names)
                std::memcpy(*names, out.data(), out.size() * sizeof(t_symbol *));
        }
    }
    return 0;
}

// Searches depth first and returns the first non-container whose full name equals wanted. The
// result is still owned by its container, so it lives no longer than the list.
t_object *find_in(t_object *c, const std::string &prefix, const char *wanted)
{
    auto *x = reinterpret_cast<t_collection *>(c);
    const std::string full = prefix.empty() ? std::string(x->name->name) : prefix + "/" + x->name->name;
    if (x->kind != COLLECTION_CONTAINER)
        return full == wanted ? c : nullptr;
    const long n = x->contents ? long(linklist_getsize(x->contents)) : 0;
    for (long i = 0; i < n; i++) {
        auto *a = static_cast<t_atom *>(linklist_getindex(x->contents, i));
        if (a && atom_gettype(a) == A_OBJ && is_collection(obj_of(a)))
            if (t_object *f = find_in(obj_of(a), full, wanted))
                return f;
    }
    return nullptr;
}

// The manager is reached through the thing pointer of a symbol that collection_initclass sets.
// Until then this is null and announce sends nothing.
t_object *manager()
{
    return sym("##collectionmanager##")->thing;
}

void announce(const char *message, t_symbol *name)
{
    if (t_object *m = manager())
        object_notify(m, sym(message), name);
}

// The collection's own file, or empty for a name that would reach outside
// its folder (a separator, or nothing but dots) or does not fit.
std::string file_of(const char *name)
{
    if (!name || !*name || std::strpbrk(name, "/\\:") || std::strspn(name, ".") == std::strlen(name))
        return "";
    char buf[512];
    // snprintf returns the length it needed, so a cut-off name is refused instead of naming
    // another file. The suffix takes 8 characters, so names of up to 503 fit the 512-byte buffer.
    if (std::snprintf(buf, sizeof buf, "%s.kivcoll", name) >= int(sizeof buf))
        return "";
    return buf;
}

// Folder 0 stands for the user's collections folder. It is looked up without being created, so the
// result can still be 0 and callers have to test it.
int16_t folder_or_user(int16_t folder)
{
    return folder ? folder : collection_userfolder(0);
}

// The folder's files of type "kQur" whose names hold ".kivcoll", in listing
// order.
std::vector<std::string> collection_files(int16_t folder)
{
    std::vector<std::string> out;
    t_folderstate *fs = path_openfolder(folder);
    if (!fs)
        return out;
    char name[MAX_PATH_CHARS];
    t_fourcc type = 0;
    // Both tests must hold. The type is the one that collection_initclass registers for the
    // extension and that collection_write stamps on its files.
    while (path_foldernextfile(fs, &type, name, 0))
        if (type == k_kQur && std::strstr(name, ".kivcoll"))
            out.emplace_back(name);
    path_closefolder(fs);
    return out;
}

int16_t factory_folder()
{
    int16_t id = 0;
    return ldr_nameinpath("interfaces", &id) == 0 ? id : 0;
}

// The packages' "collections" folders, usable only when the folder's own
// name and its parent's name can both be read.
std::vector<int16_t> package_folders()
{
    std::vector<int16_t> out;
    t_linklist *l = packages_createsubpathlist("collections", 0);
    if (!l)
        return out;
    const long n = long(linklist_getsize(l));
    for (long i = 0; i < n; i++) {
        // The list carries folder ids in place of pointers, so an element is converted back to a
        // number and must not be dereferenced.
        const int16_t id = int16_t(intptr_t(linklist_getindex(l, i)));
        char full[MAX_PATH_CHARS];
        if (id && path_topathname(id, "", full) == 0) {
            char folder[MAX_PATH_CHARS], leaf[MAX_PATH_CHARS];
            std::string p = full;
            // Trailing slashes are removed so that the split finds a last component:
            // "/p/collections/" becomes "/p/collections". The size test keeps a lone "/" from
            // being emptied.
            while (p.size() > 1 && p.back() == '/')
                p.pop_back();
            if (path_splitnames(p.c_str(), folder, leaf) == 0 && leaf[0] && folder[0])
                out.push_back(id);
        }
    }
    object_free(l);
    return out;
}

} // namespace

extern "C" {

// Safe to call repeatedly, since the first call sets s_collection. collection_new and
// collectionlist_fromdictionary call it before they allocate, so those paths need no separate
// setup.
void collection_initclass(void)
{
    if (s_collection)
        return;
    t_kivclass *c =
        class_new("collection", nullptr, as_method(collection_free), sizeof(t_collection), nullptr, 0);
    class_addmethod(c, as_method(collection_getname), "getname", A_CANT, 0);
    class_addmethod(c, as_method(collection_getcontents), "getcontents", A_CANT, 0);
    class_addmethod(c, as_method(collection_gettype), "gettype", A_CANT, 0);
    class_addmethod(c, as_method(collection_clone), "object_clone", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_collection = c;
    c = class_new("collectionlist", nullptr, as_method(list_free), sizeof(t_collectionlist), nullptr, 0);
    class_addmethod(c, as_method(list_getsize), "getsize", A_CANT, 0);
    class_addmethod(c, as_method(list_getindex), "getindex", A_CANT, 0);
    class_addmethod(c, as_method(list_getnamed), "getnamed", A_CANT, 0);
    class_addmethod(c, as_method(list_write), "write", A_CANT, 0);
    class_addmethod(c, as_method(list_todictionary), "todictionary", A_CANT, 0);
    class_addmethod(c, as_method(list_getnames), "getnames", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_list = c;
    c = class_new("collectionmanager", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_register(sym("nobox"), c);
    s_manager = c;
    if (t_object *m = static_cast<t_object *>(object_alloc(s_manager))) {
        object_register_unique(sym("nobox"), symbol_unique(), m);
        // Publishes the manager where manager() looks for it, so that listeners attached to this
        // object hear "modified" and "delete".
        sym("##collectionmanager##")->thing = m;
    }
    for (const char *s : {"contents", "collection", "collections", "collectionlist", "container", "filelist",
                          "query", "unknown"})
        sym(s);
    // The folder listing reports collection files by their own type.
    fileformat_add(sym(".kivcoll"), sym("kQur"), 0, sym("Collection"), nullptr);
}

// Makes a collection that owns copies of the given atoms; the caller keeps its own and may free
// them afterwards. With no atoms the contents stay null, which the other functions read as empty.
t_object *collection_new(t_symbol *name, long kind, long count, t_atom *atoms)
{
    if (!name || name == sym(""))
        return nullptr;
    collection_initclass();
    auto *x = static_cast<t_collection *>(object_alloc(s_collection));
    if (!x)
        return nullptr;
    x->name = name;
    x->kind = kind;
    x->contents = nullptr;
    if (count <= 0 || !atoms)
        return &x->ob;
    x->contents = linklist_new_locktype(LINKLIST_LOCK_NONE);
    // Makes the list release its records as plain memory, matching the sysmem blocks made below.
    // The objects inside them are left to collection_free.
    linklist_flags(x->contents, CONTAINER_FLAG_MEMORY);
    for (long i = 0; i < count; i++) {
        const t_atom *in = atoms + i;
        auto *rec = static_cast<t_atom *>(sysmem_newptrclear(long(sizeof(t_atom))));
        if (!rec)
            continue;
        if (atom_gettype(in) != A_OBJ) {
            *rec = *in;
        } else {
            t_object *o = obj_of(in);
            t_symbol *cls = o ? object_classname(o) : nullptr;
            // Strings are cloned. A dictionary is accepted just inside a container, where it
            // becomes a nested collection through collection_fromdictionary, which calls back into
            // collection_new. Other objects are dropped along with their record.
            if (cls == sym("string")) {
                atom_setobj(rec, reinterpret_cast<t_object *>(string_clone(reinterpret_cast<t_string *>(o))));
            } else if (cls == sym("dictionary") && kind == COLLECTION_CONTAINER) {
                if (t_object *sub = collection_fromdictionary(reinterpret_cast<t_dictionary *>(o)))
                    atom_setobj(rec, sub);
            } else {
                sysmem_freeptr(rec);
                continue;
            }
        }
        linklist_append(x->contents, rec);
    }
    // The list is locked after the last append, since it could not be filled once it is read-only.
    linklist_readonly(x->contents, 1);
    return &x->ob;
}

// Writes name, type and contents, the entries collection_fromdictionary reads back. The contents
// are fresh copies, so the dictionary may outlive the collection. Anything but a collection gives
// null.
t_dictionary *collection_todictionary(t_object *collection)
{
    if (!is_collection(collection))
        return nullptr;
    auto *x = reinterpret_cast<t_collection *>(collection);
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("name"), x->name);
    dictionary_appendsym(d, sym("type"), kind_symbol(x->kind));
    dictionary_appendatomarray(d, sym("contents"), reinterpret_cast<t_object *>(collection_getcontents(x)));
    return d;
}

t_object *collection_fromdictionary(t_dictionary *d)
{
    // Name and contents are required. A missing or unknown type is accepted and gives kind 0,
    // which collection_write passes over.
    if (!d || !dictionary_hasentry(d, sym("name")) || !dictionary_hasentry(d, sym("contents")))
        return nullptr;
    t_symbol *name = nullptr, *type = nullptr;
    dictionary_getsym(d, sym("name"), &name);
    dictionary_getsym(d, sym("type"), &type);
    long ac = 0;
    t_atom *av = nullptr;
    // These atoms still belong to d. collection_new copies them, which is why callers can free the
    // dictionary straight after this call.
    dictionary_getatoms(d, sym("contents"), &ac, &av);
    return collection_new(name, kind_of_symbol(type), ac, av);
}

t_kiv_err collection_write(t_object *collection, int16_t folder)
{
    if (!is_collection(collection))
        return 0;
    auto *x = reinterpret_cast<t_collection *>(collection);
    // Containers and unknown kinds have no file form of their own. They return 0 rather than an
    // error, so collectionlist_writeindividual can hand over each item without sorting them first.
    if (x->kind != COLLECTION_FILELIST && x->kind != COLLECTION_QUERY)
        return 0;
    const std::string file = file_of(x->name->name);
    if (file.empty()) {
        error("collection: %s: not a name a collection file can have", x->name->name);
        return -1;
    }
    t_dictionary *d = collection_todictionary(collection);
    if (dictionary_write(d, file.c_str(), folder) == 0) {
        // The writer keeps its own type with the file; the folder listing
        // must see a collection.
        t_fileinformation info;
        if (path_fileinfo(file.c_str(), folder, &info) == 0) {
            info.type = k_kQur;
            path_setfileinfo(file.c_str(), folder, &info);
        }
    }
    object_free(d);
    announce("modified", x->name);
    return 0;
}

// Looks for the folder in two spellings, and creates the capitalised one just when neither is
// found and create is set. 0 means there is no folder.
int16_t collection_userfolder(long create)
{
    const int16_t user = path_userkivfolder();
    if (!user)
        return 0;
    int16_t id = 0;
    if (path_getpath(user, "collections", &id) == 0 || path_getpath(user, "Collections", &id) == 0)
        return id;
    if (create && path_createfolder(user, "Collections", &id) == 0)
        return id;
    return 0;
}

t_kiv_err collection_deletenamed(const char *name)
{
    const int16_t folder = collection_userfolder(0);
    if (!folder || !name || file_of(name).empty())
        return -1;
    if (path_deletefile(file_of(name).c_str(), folder) != 0)
        return -1;
    // Listeners are told after the file is gone, so one that lists the folder again no longer
    // finds it.
    announce("delete", sym(name));
    return 0;
}

// Works on a copy loaded from the old file: the new name is set in it, it is written under that
// name, and then the old file is deleted. Writing has to come before deleting, or a refused new
// name would lose the collection. Listeners hear "modified" for the new name, then "delete" for
// the old one.
t_kiv_err collection_renamenamed(const char *oldname, const char *newname)
{
    const int16_t folder = collection_userfolder(0);
    if (!folder || !oldname || !newname || !*newname)
        return -1;
    t_object *c = collection_getnamedinvol(nullptr, folder, oldname);
    if (!c)
        return -1;
    reinterpret_cast<t_collection *>(c)->name = sym(newname);
    if (collection_write(c, folder) != 0) {
        object_free(c); // the old file stays
        return -1;
    }
    // Renaming to its own name must not delete what was just written.
    if (std::strcmp(oldname, newname) != 0)
        collection_deletenamed(oldname);
    object_free(c);
    return 0;
}

// Returns a collection the caller owns. With a list file, name is a full name such as
// "Drums/Kicks"; without one it is the name of a single collection file, and a name with a
// separator finds nothing.
t_object *collection_getnamedinvol(const char *listfile, int16_t folder, const char *name)
{
    folder = folder_or_user(folder);
    if (!folder || !name)
        return nullptr;
    if (listfile) {
        t_object *list = nullptr;
        if (collectionlist_read(listfile, folder, &list) != 0)
            return nullptr;
        t_object *found = nullptr, *copy = nullptr;
        if (collectionlist_findbyname(list, &found, sym(name)))
            copy = collection_clone(reinterpret_cast<t_collection *>(found));
        object_free(list);
        return copy;
    }
    t_dictionary *d = nullptr;
    if (file_of(name).empty() || dictionary_read(file_of(name).c_str(), folder, &d) != 0 || !d)
        return nullptr;
    t_object *c = collection_fromdictionary(d);
    object_free(d);
    return c;
}

// Splits a list dictionary into one file per filelist or query. Folder 0 makes
// collectionlist_writeindividual use the user's folder and create it if missing.
t_kiv_err collection_updatefromdictionary(t_dictionary *d)
{
    t_object *list = d ? collectionlist_fromdictionary(d) : nullptr;
    if (!list)
        return -1;
    collectionlist_writeindividual(list, 0);
    object_free(list);
    return 0;
}

t_kiv_err collectionlist_read(const char *filename, int16_t path, t_object **list)
{
    if (!list)
        return -1;
    *list = nullptr;
    t_dictionary *d = nullptr;
    if (!filename || dictionary_read(filename, path, &d) != 0 || !d)
        return -1;
    *list = collectionlist_fromdictionary(d);
    object_free(d);
    return *list ? 0 : -1;
}

// Returns null when the "collections" entry is missing or empty. Items that are not dictionaries,
// or that lack a name or contents, are skipped, so the list can be shorter than the entry. The
// result shares nothing with d.
t_object *collectionlist_fromdictionary(t_dictionary *d)
{
    collection_initclass();
    long ac = 0;
    t_atom *av = nullptr;
    if (!d || dictionary_getatoms(d, sym("collections"), &ac, &av) != 0 || ac == 0)
        return nullptr;
    t_object *list = list_new();
    for (long i = 0; i < ac; i++) {
        t_object *o = atom_gettype(av + i) == A_OBJ ? obj_of(av + i) : nullptr;
        if (!o || object_classname(o) != sym("dictionary"))
            continue;
        if (t_object *c = collection_fromdictionary(reinterpret_cast<t_dictionary *>(o)))
            linklist_append(items(list), c);
    }
    return list;
}

t_kiv_err collectionlist_writeindividual(t_object *list, int16_t folder)
{
    if (!folder)
        folder = collection_userfolder(1);
    if (!folder || !list)
        return -1;
    const long n = long(linklist_getsize(items(list)));
    for (long i = 0; i < n; i++)
        collection_write(static_cast<t_object *>(linklist_getindex(items(list), i)), folder);
    return 0;
}

// Returns collections as dictionaries in an array that owns them, for the caller to free. A list
// file is read into objects and written out again, so malformed items fall away; single files are
// passed on as read. An empty or unreadable list gives null, a folder without collection files an
// empty array.
t_atomarray *collection_getatomarrayforvol(const char *listfile, int16_t folder)
{
    folder = folder_or_user(folder);
    if (!folder)
        return nullptr;
    if (listfile) {
        t_object *list = nullptr;
        if (collectionlist_read(listfile, folder, &list) != 0)
            return nullptr;
        t_dictionary *d = list_todictionary(reinterpret_cast<t_collectionlist *>(list));
        object_free(list);
        if (!d)
            return nullptr;
        t_object *arr = nullptr;
        t_atomarray *copy = nullptr;
        // The array found here is part of d, which is freed next, so a copy is taken and flagged
        // to own its children.
        if (dictionary_getatomarray(d, sym("collections"), &arr) == 0 && arr)
            copy = atomarray_clone(reinterpret_cast<t_atomarray *>(arr));
        object_free(d);
        if (copy)
            atomarray_flags(copy, ATOMARRAY_FLAG_FREECHILDREN);
        return copy;
    }
    t_atomarray *out = atomarray_new(0, nullptr);
    atomarray_flags(out, ATOMARRAY_FLAG_FREECHILDREN);
    for (const std::string &f : collection_files(folder)) {
        t_dictionary *d = nullptr;
        // A file that cannot be read is skipped and does not end the listing. The dictionary is
        // not freed here, because the array takes it over.
        if (dictionary_read(f.c_str(), folder, &d) == 0 && d) {
            t_atom a;
            atom_setobj(&a, reinterpret_cast<t_object *>(d));
            atomarray_appendatom(out, &a);
        }
    }
    return out;
}

t_kiv_err collection_getnamesinvol(const char *listfile, int16_t folder, long *count, t_symbol ***names)
{
    // Both outputs are cleared first, so a failure or an empty folder leaves count 0 and null
    // names.
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    folder = folder_or_user(folder);
    if (!folder)
        return -1;
    if (listfile) {
        t_object *list = nullptr;
        if (collectionlist_read(listfile, folder, &list) != 0)
            return -1;
        list_getnames(reinterpret_cast<t_collectionlist *>(list), count, names);
        object_free(list);
        return 0;
    }
    std::vector<t_symbol *> out;
    // The name comes from the file name, not from the "name" entry inside: "Kicks.kivcoll" is
    // listed as "Kicks", which is what collection_getnamedinvol needs to find the file again.
    for (const std::string &f : collection_files(folder))
        out.push_back(sym(f.substr(0, f.find(".kivcoll")).c_str()));
    if (!out.empty() && count && names) {
        *names = static_cast<t_symbol **>(sysmem_newptr(long(out.size() * sizeof(t_symbol *))));
        if (*names) {
            std::memcpy(*names, out.data(), out.size() * sizeof(t_symbol *));
            *count = long(out.size());
        }
    }
    return 0;
}

namespace
{
// Every place of the chosen sources in order: (list file or null, folder).
std::vector<std::pair<const char *, int16_t>> places(long sources)
{
    std::vector<std::pair<const char *, int16_t>> out;
    // The order user, factory, packages decides which collection collection_findnamed returns when
    // several places use one name. The factory place is the one read from a list file; the others
    // are folders of single files.
    if (sources & COLLECTION_SOURCE_USER)
        if (int16_t u = collection_userfolder(0))
            out.emplace_back(nullptr, u);
    if (sources & COLLECTION_SOURCE_FACTORY)
        if (int16_t f = factory_folder())
            out.emplace_back(k_factoryfile, f);
    if (sources & COLLECTION_SOURCE_PACKAGES)
        for (int16_t p : package_folders())
            out.emplace_back(nullptr, p);
    return out;
}
} // namespace

// Joins the names of the chosen places in order. A name found in two places appears twice. The
// caller frees the array.
t_kiv_err collection_getallnames(t_atomarray **names, long sources)
{
    if (!names)
        return -1;
    *names = nullptr;
    for (const auto &[file, folder] : places(sources)) {
        long n = 0;
        t_symbol **s = nullptr;
        if (collection_getnamesinvol(file, folder, &n, &s) != 0 || !s)
            continue;
        // The array is made when the first names turn up, so finding none gives null and -1,
        // unlike collection_getall, which returns an empty array and 0.
        if (!*names)
            *names = atomarray_new(0, nullptr);
        for (long i = 0; i < n; i++) {
            t_atom a;
            atom_setsym(&a, s[i]);
            atomarray_appendatom(*names, &a);
        }
        sysmem_freeptr(s);
    }
    return *names ? 0 : -1;
}

t_kiv_err collection_getall(t_atomarray **all, long sources)
{
    if (!all)
        return -1;
    *all = atomarray_new(0, nullptr);
    atomarray_flags(*all, ATOMARRAY_FLAG_FREECHILDREN);
    for (const auto &[file, folder] : places(sources)) {
        t_atomarray *one = collection_getatomarrayforvol(file, folder);
        if (!one)
            continue;
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(one, &ac, &av);
        atomarray_appendatoms(*all, ac, av);
        // The dictionaries move: the emptied array must not free them.
        atomarray_flags(one, 0);
        object_free(one);
    }
    return 0;
}

// Takes the first place whose listing holds the name and loads the collection from there; later
// places are not tried, even if loading gives null. The caller owns the result.
t_object *collection_findnamed(t_symbol *name, long sources)
{
    if (!name)
        return nullptr;
    for (const auto &[file, folder] : places(sources)) {
        long n = 0;
        t_symbol **s = nullptr;
        if (collection_getnamesinvol(file, folder, &n, &s) != 0 || !s)
            continue;
        bool listed = false;
        // Comparing pointers is enough because symbols are interned: equal names are the same
        // symbol.
        for (long i = 0; i < n && !listed; i++)
            listed = s[i] == name;
        sysmem_freeptr(s);
        if (listed)
            return collection_getnamedinvol(file, folder, name->name);
    }
    return nullptr;
}

// Makes a dictionary whose keys are the member files, each with the value 1, so that membership is
// a key lookup: a filelist of "a.wav" and "b.wav" gives those two keys. A query is run and its
// result rows supply the names. Other kinds give an empty dictionary, and the caller frees it.
void collection_maketestdictionary(t_object *collection, t_dictionary **d)
{
    if (!d)
        return;
    *d = dictionary_new();
    if (!is_collection(collection))
        return;
    t_symbol *type = static_cast<t_symbol *>(object_method(collection, sym("gettype")));
    auto *contents = static_cast<t_atomarray *>(object_method(collection, sym("getcontents")));
    long ac = 0;
    t_atom *av = nullptr;
    if (contents)
        atomarray_getatoms(contents, &ac, &av);
    if (type == sym("filelist")) {
        for (long i = 0; i < ac; i++) {
            // A list read from its file holds its names as symbols.
            t_object *o = atom_gettype(av + i) == A_OBJ ? obj_of(av + i) : nullptr;
            if (o && object_classname(o) == sym("string"))
                dictionary_appendlong(*d, sym(string_getptr(reinterpret_cast<t_string *>(o))), 1);
            else if (atom_gettype(av + i) == A_SYM)
                dictionary_appendlong(*d, atom_getsym(av + i), 1);
        }
    } else if (type == sym("query") && ac > 0) {
        long size = 0;
        char *text = nullptr;
        // A query is stored as separate atoms, so they are joined into one text before the search.
        // The text is a new block that has to be freed below.
        atom_gettext(ac, av, &size, &text, gettext_raw);
        t_dictionary *result = dictionary_new();
        if (text && unibrowser_search_dosearch(text, result) == 0) {
            long n = 0;
            t_atom *rows = nullptr;
            if (dictionary_getatoms(result, sym("sqlresult"), &n, &rows) == 0)
                for (long i = 0; i < n; i++) {
                    t_object *row = obj_of(rows + i);
                    const char *file = nullptr;
                    if (row &&
                        dictionary_getstring(reinterpret_cast<t_dictionary *>(row), sym("_filename"),
                                             &file) == 0 &&
                        file)
                        dictionary_appendlong(*d, sym(file), 1);
                }
        }
        object_free(result);
        if (text)
            sysmem_freeptr(text);
    }
    // The "getcontents" method returned a copy made for this call, so it is freed here, after the
    // last use of its atoms.
    if (contents)
        object_free(contents);
}

// Returns 1 and the first match, or 0. The collection found still belongs to the list, and a null
// output makes this a plain test.
long collectionlist_findbyname(t_object *list, t_object **collection, t_symbol *fullname)
{
    if (collection)
        *collection = nullptr;
    if (!list || !fullname)
        return 0;
    const long n = long(linklist_getsize(items(list)));
    for (long i = 0; i < n; i++) {
        auto *c = static_cast<t_object *>(linklist_getindex(items(list), i));
        auto *x = reinterpret_cast<t_collection *>(c);
        // Top-level names are compared as symbols; a container is searched by text, since nested
        // names have to be assembled first. With "A" holding "B" holding the filelist "C", "A/B/C"
        // matches and "A/B" does not.
        t_object *found = x->kind == COLLECTION_CONTAINER ? find_in(c, "", fullname->name)
                                                          : (x->name == fullname ? c : nullptr);
        // A container's own name is not a match: find_in never yields it.
        if (found) {
            if (collection)
                *collection = found;
            return 1;
        }
    }
    return 0;
}

} // extern "C"
