// The collections category: one tab per user or package collection, whose
// rows are the collection's files (a file list's names, or what a query
// collection's search finds), each with its kind from the file table.

#include "browser/categories/owners.h"
#include "browser/search/search_internal.h"

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_filekind.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Serves the files of collections as browser rows without producing an SQL statement.
// owner_finalize loads the collection objects, owner_filtertab turns them into tabs, and
// owner_ouc_dictionary translates a chosen tab into a category name. owner_query finds that
// collection, expands it through files_of, filters by the search text and stores the matches in
// the owner's rows, which owner_results, owner_nthresult and owner_filter then read. A change
// reported by the collection manager drops the loaded collections, at once or at close, and the
// next owner_finalize loads them again.
t_symbol *sym(const char *s)
{
    return gensym(s);
}

// One matching file of the last query. The strings are owned here because owner_nthresult lends
// out pointers to them; folder is empty for entries of a file list.
struct t_row {
    std::string name, folder;
    t_symbol *kind;
};

struct t_collectionsowner {
    t_ownerhead head;
    // Owned objects in tab order: entry i is tab i.
    std::vector<t_object *> *collections;
    // finalized says that collections is loaded, teardownpending that a change arrived before
    // owner_close, and closed that owner_close has run, after which a change is acted on at once.
    char finalized, teardownpending, closed;
    std::vector<t_row> *rows;
};

t_kivclass *s_class = nullptr;
// Backs the text returned by owner_makedetails, so that text lasts only until the next call.
std::string s_details;

const long k_sources = COLLECTION_SOURCE_USER | COLLECTION_SOURCE_PACKAGES;

std::string lower512(const std::string &s)
{
    // Only the first 512 bytes take part in comparisons. The cast below is needed because tolower
    // is undefined for negative values other than EOF.
    std::string out = s.substr(0, 512);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void free_collections(t_collectionsowner *x)
{
    for (t_object *c : *x->collections)
        object_free(c);
    x->collections->clear();
}

t_object *create(t_symbol *, t_symbol *)
{
    auto *x = static_cast<t_collectionsowner *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    categoryowner_head_init(&x->head, "Collections", "collections", "", "", 20, 40, 0);
    // object_alloc hands out raw storage with no C++ constructors run, so the vectors are held by
    // pointer and created here; owner_free deletes them.
    x->collections = new std::vector<t_object *>;
    x->finalized = x->teardownpending = x->closed = 0;
    x->rows = new std::vector<t_row>;
    if (t_object *manager = sym("##collectionmanager##")->thing)
        object_attach_byptr(&x->head.ob, manager);
    return &x->head.ob;
}

void owner_free(t_collectionsowner *x)
{
    // The manager is looked up again instead of remembered, so one that has gone in the meantime
    // is not touched.
    if (t_object *manager = sym("##collectionmanager##")->thing)
        object_detach_byptr(&x->head.ob, manager);
    free_collections(x);
    delete x->collections;
    delete x->rows;
}

void owner_basequery(t_collectionsowner *, long, char **sql)
{
    *sql = nullptr;
}

void owner_baseresult(t_collectionsowner *, long, long, long, char **) {}

void owner_finalize(t_collectionsowner *x)
{
    // A repeated call must not append the same collections again, which would double the tabs.
    if (x->finalized)
        return;
    t_atomarray *names = nullptr;
    if (collection_getallnames(&names, k_sources) == 0 && names) {
        long ac = 0;
        t_atom *av = nullptr;
        atomarray_getatoms(names, &ac, &av);
        for (long i = 0; i < ac; i++)
            if (t_object *c = collection_findnamed(atom_getsym(av + i), k_sources))
                x->collections->push_back(c);
        object_free(names);
    }
    x->finalized = 1;
}

t_symbol *name_of(t_object *collection)
{
    return static_cast<t_symbol *>(object_method(collection, sym("getname")));
}

void owner_filtertab(t_collectionsowner *x, t_dictionary **tabs)
{
    // The tab at position i stands for collection i, and owner_ouc_dictionary relies on this.
    // There is no tab for everything: tab 0 is the first collection.
    std::vector<t_atom> atoms(x->collections->size());
    for (size_t i = 0; i < atoms.size(); i++) {
        t_dictionary *tab = dictionary_new();
        dictionary_appendstring(tab, sym("label"), name_of((*x->collections)[i])->name);
        atom_setobj(&atoms[i], tab);
    }
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, sym("tabs"), long(atoms.size()), atoms.data());
    dictionary_appendlong(d, sym("defaultvalue"), 0);
    *tabs = d;
}

void owner_ouc_dictionary(t_collectionsowner *x, long tab, long, t_dictionary **extra)
{
    *extra = dictionary_new();
    // A tab out of range leaves the dictionary without a category, and owner_query then gives no
    // rows.
    if (tab >= 0 && size_t(tab) < x->collections->size())
        dictionary_appendstring(*extra, sym("category"), name_of((*x->collections)[size_t(tab)])->name);
}

// The kind of the file in the file table; a file the table does not know
// (and this program keeps no file table) has the kind its name gives, so
// that its row can still be dropped into a patcher.
t_symbol *kind_of(const std::string &file)
{
    t_db_result *r = nullptr;
    t_symbol *kind = nullptr;
    if (unibrowser_search_run("SELECT DISTINCT _kind FROM _things WHERE _filename IS ?", {file}, &r) == 0 &&
        r) {
        // The kind becomes a symbol here, before the result that holds the string is freed.
        if (db_result_numrecords(r) > 0 && db_result_string(r, 0, 0))
            kind = sym(db_result_string(r, 0, 0));
        object_free(r);
    }
    // The last resort is the empty symbol, so callers never get null.
    if (!kind && (filekind_getname_fromfilename(file.c_str(), 0, &kind) != 0 || !kind))
        kind = sym("");
    return kind;
}

// The files of the collection: (name, folder) pairs.
std::vector<std::pair<std::string, std::string>> files_of(t_object *c)
{
    std::vector<std::pair<std::string, std::string>> out;
    t_symbol *type = static_cast<t_symbol *>(object_method(c, sym("gettype")));
    auto *contents = static_cast<t_atomarray *>(object_method(c, sym("getcontents")));
    long ac = 0;
    t_atom *av = nullptr;
    if (contents)
        atomarray_getatoms(contents, &ac, &av);
    if (type == sym("filelist")) {
        for (long i = 0; i < ac; i++) {
            // An entry may be a string object or a plain symbol; entries of other types are
            // skipped.
            t_object *o =
                atom_gettype(av + i) == A_OBJ ? static_cast<t_object *>(atom_getobj(av + i)) : nullptr;
            if (o && object_classname(o) == sym("string"))
                out.emplace_back(string_getptr(reinterpret_cast<t_string *>(o)), "");
            else if (atom_gettype(av + i) == A_SYM)
                out.emplace_back(atom_getsym(av + i)->name, ""); // as read from its file
        }
    } else if (type == sym("query") && ac > 0) {
        // The contents of a query collection are its search expression. The atoms are joined into
        // one text and run through the browser's search, whose rows come back as dictionaries
        // under sqlresult.
        long size = 0;
        char *text = nullptr;
        atom_gettext(ac, av, &size, &text, 0);
        t_dictionary *found = dictionary_new();
        if (text && *text && unibrowser_search_dosearch(text, found) == 0) {
            long n = 0;
            t_atom *rows = nullptr;
            if (dictionary_getatoms(found, sym("sqlresult"), &n, &rows) == 0)
                for (long i = 0; i < n; i++) {
                    auto *row = reinterpret_cast<t_dictionary *>(atom_getobj(rows + i));
                    const char *file = nullptr, *path = nullptr;
                    if (row && dictionary_getstring(row, sym("_filename"), &file) == 0 && file) {
                        if (dictionary_getstring(row, sym("_path"), &path) != 0 || !path)
                            path = "";
                        // Both strings are copied into the pair, which is needed because found is
                        // freed below.
                        out.emplace_back(file, path);
                    }
                }
        }
        object_free(found);
        if (text)
            sysmem_freeptr(text);
    }
    if (contents)
        object_free(contents);
    return out;
}

void owner_query(t_collectionsowner *x, t_symbol *text, t_dictionary *extra, char **sql)
{
    *sql = nullptr;
    // Cleared before the early returns, so a query without a usable category leaves no rows of the
    // previous one behind.
    x->rows->clear();
    const char *category = nullptr;
    if (!extra || dictionary_getstring(extra, sym("category"), &category) != 0 || !category)
        return;
    auto it = std::find_if(x->collections->begin(), x->collections->end(),
                           [&](t_object *c) { return std::string(name_of(c)->name) == category; });
    if (it == x->collections->end())
        return;
    const std::string t = text && text->name[0] ? lower512(text->name) : "";
    for (const auto &[name, folder] : files_of(*it)) {
        if (name.empty())
            continue;
        const std::string n = lower512(name);
        // A match at the start counts at any length, a match inside only from three bytes: ab
        // finds about.kivpat but not crab.kivpat, while rab finds crab.kivpat. An empty text keeps
        // every file.
        if (!t.empty() && n.rfind(t, 0) != 0 && !(t.size() >= 3 && n.find(t) != std::string::npos))
            continue;
        // kind_of runs a database query for each row, so it comes after the text filter.
        x->rows->push_back({name, folder, kind_of(name)});
    }
}

void owner_results(t_collectionsowner *x, long *count, long *fields)
{
    *count = long(x->rows->size());
    *fields = 2;
}

void owner_nthresult(t_collectionsowner *x, long row, char **record)
{
    if (row < 0 || size_t(row) >= x->rows->size())
        return;
    // Lends pointers into rows, valid until the next owner_query. record needs room for two
    // entries, the field count that owner_results reports.
    record[0] = const_cast<char *>((*x->rows)[size_t(row)].name.c_str());
    record[1] = const_cast<char *>((*x->rows)[size_t(row)].folder.c_str());
}

void owner_filter(t_collectionsowner *x, long row, long fields, char **record, t_dictionary *,
                  char **displayname, char *skip, t_dictionary **metadata, t_symbol **kind)
{
    *skip = 0;
    *displayname = fields > 0 && record ? record[0] : nullptr;
    *kind = row >= 0 && size_t(row) < x->rows->size() ? (*x->rows)[size_t(row)].kind : sym("");
    *metadata = dictionary_new();
    dictionary_appendstring(*metadata, sym("path"), fields > 1 && record && record[1] ? record[1] : "");
}

void owner_makedetails(t_collectionsowner *x, t_dictionary *result, char **text, char *mustfree)
{
    *mustfree = 0;
    s_details.clear();
    t_symbol *file = nullptr;
    if (result && dictionary_getsym(result, sym("filename"), &file) == 0 && file) {
        t_symbol *kind = nullptr;
        if (filekind_getname_fromfilename(file->name, KIV_FOURCC('T', 'E', 'X', 'T'), &kind) != 0 || !kind)
            kind = sym("");
        s_details = "<b>" + std::string(file->name) + "</b><br />" + kind->name;
        x->head.kind = kind;
    }
    *text = const_cast<char *>(s_details.c_str());
}

void owner_createpreviewcomponent(t_collectionsowner *, t_object *, void **component)
{
    *component = nullptr;
}

void owner_getname(t_collectionsowner *, t_object *browser, long row, t_symbol *filename, t_symbol **name)
{
    *name = filename;
    t_dictionary *result = nullptr;
    // The row number travels through the untyped message call as a pointer-sized integer.
    if (browser)
        object_method(browser, sym("getnthresult"), reinterpret_cast<void *>(intptr_t(row)), &result);
    t_object *meta = nullptr;
    const char *path = nullptr;
    t_symbol *file = nullptr;
    // The name stored in the row is used only when the row has a non-empty path, as rows of a
    // query collection can have; otherwise filename is returned as given.
    if (result && dictionary_getdictionary(result, sym("metadata"), &meta) == 0 && meta &&
        dictionary_getstring(reinterpret_cast<t_dictionary *>(meta), sym("path"), &path) == 0 && path &&
        *path && dictionary_getsym(result, sym("filename"), &file) == 0 && file)
        *name = file;
}

void teardown(t_collectionsowner *x)
{
    if (!x->finalized)
        return;
    free_collections(x);
    // Lets the next owner_finalize read the collections afresh.
    x->finalized = 0;
}

void owner_notify(t_collectionsowner *x, t_symbol *, t_symbol *, void *sender, void *data)
{
    if (!sender || !data || object_classname(static_cast<t_object *>(sender)) != sym("collectionmanager"))
        return;
    // Until owner_close the tabs and queries still refer to the loaded collections, so a change is
    // only noted; freeing them now would leave the tab numbers without collections.
    if (x->closed)
        teardown(x);
    else
        x->teardownpending = 1;
}

void owner_close(t_collectionsowner *x)
{
    x->closed = 1;
    if (x->teardownpending) {
        teardown(x);
        x->teardownpending = 0;
    }
}

// Turns a typed function into the untyped pointer of the class table. Only the type changes, so a
// caller must pass arguments that fit the real signature. The step through void (*)() avoids
// compiler warnings about mismatched function casts.
template <class F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

} // namespace

void collections_categoryowner_initclass(void)
{
    // create needs the class, so it is built before the registration. Running this again only
    // stores the same creator.
    if (!s_class)
        s_class =
            categoryowner_class_new("collections_categoryowner", sizeof(t_collectionsowner), M(owner_free),
                                    {{M(owner_basequery), "basequery"},
                                     {M(owner_baseresult), "baseresult"},
                                     {M(owner_finalize), "finalize"},
                                     {M(owner_filtertab), "filtertab"},
                                     {M(owner_ouc_dictionary), "ouc_dictionary"},
                                     {M(owner_query), "query"},
                                     {M(owner_results), "results"},
                                     {M(owner_nthresult), "nthresult"},
                                     {M(owner_filter), "filter"},
                                     {M(owner_makedetails), "makedetails"},
                                     {M(owner_createpreviewcomponent), "createpreviewcomponent"},
                                     {M(owner_getname), "getname"},
                                     {M(owner_notify), "notify"},
                                     {M(owner_close), "close"}});
    categoryowner_register(sym("browsecollections"), create);
}
