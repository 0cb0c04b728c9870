// Browser searches end to end: the head of the SELECT statement over the
// file table, the default filters, the facade call and the result
// dictionaries; and the pieces of SQL the compiler takes from outside the
// search text (factory content, recent files, named collections), the list
// of all collections and the object of the day.

#include "browser/search/search_internal.h"
#include "browser/search/searchlang.h"

#include "kernel/object/attributes_internal.h"

#include "kernel/seams/app_services.h"
#include "kiv_linklist.h"
#include "kiv_string.h"

#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace
{

// A whole parenthesised list, written into SQL straight after IN. The search kind:other matches
// what is in neither this list nor k_dockinds, so a kind added here disappears from kind:other.
const char *const k_knownkinds =
    "(  'object', 'patcher', 'project', 'helpfile', 'java', 'javascript', 'shader', 'pass', 'material', "
    "'model', "
    "'textfile', 'json', 'xmlfile', 'yaml', 'audiofile', 'moviefile', 'imagefile', 'vectorimagefile', "
    "'snippetfile', 'kivfortarn', 'collective', 'vekdsp', 'vekvzt', 'vekexpr', 'vekobject_common', "
    "'vekobject_dsp', 'vekobject_glimra')";
const char *const k_dockinds = "('reffile', 'tutorial', 'vignette')";

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_object *obj_of(const t_atom *a)
{
    return static_cast<t_object *>(atom_getobj(a));
}

// The name of an open project: its "name" attribute.
t_symbol *project_name(t_object *p)
{
    if (!p)
        return nullptr;
    t_symbol *name = object_attr_getsym(p, sym("name"));
    return name && name->name[0] ? name : nullptr;
}

} // namespace

extern "C" const char *unibrowser_search_knownkinds(void)
{
    return k_knownkinds;
}

extern "C" const char *unibrowser_search_dockinds(void)
{
    return k_dockinds;
}

// Returns text with its first parenthesis still open, so that a caller can add further conditions
// before closing it; unibrowser_search_buildquery adds the ")". With one open project named demo
// the text is (_filename IS NOT NULL AND (_status IS '' OR _status IS 'project:demo') AND _kind
// NOT IN ('folder', 'application').
std::string unibrowser_search_statusfilter()
{
    std::string s = "(_filename IS NOT NULL AND (_status IS ''";
    t_object *open = sym("##currently_open_projects##")->thing;
    if (open && object_classname(open) == sym("linklist")) {
        auto *l = reinterpret_cast<t_linklist *>(open);
        const long n = long(linklist_getsize(l));
        for (long i = 0; i < n; i++)
            if (t_symbol *name = project_name(static_cast<t_object *>(linklist_getindex(l, i))))
                s += " OR _status IS 'project:" + searchlang_escape_quotes(name->name) + "'";
    }
    s += ") AND _kind NOT IN ('folder', 'application')";
    return s;
}

// Cuts the part between the fixed opening and closing out of the full filter by length alone, so
// the two literals below must match those in unibrowser_search_statusfilter character for
// character. With the project demo open it appends " OR _status IS 'project:demo'"; with none,
// nothing.
extern "C" void unibrowser_search_addprojectstatus(t_string *text)
{
    if (!text)
        return;
    const std::string all = unibrowser_search_statusfilter();
    // Only the project statuses, between the opening and the closing text.
    const std::string open = "(_filename IS NOT NULL AND (_status IS ''";
    const std::string close = ") AND _kind NOT IN ('folder', 'application')";
    string_append(text, all.substr(open.size(), all.size() - open.size() - close.size()).c_str());
}

// ---------------------------------------------------------------- the full search

t_kiv_err unibrowser_search_buildquery(const char *text, std::string &sql, std::vector<std::string> &params,
                                       std::string &optimized, t_dictionary *elements)
{
    t_linklist *tokens = unibrowser_search_searchstring_to_tokenlist(text);
    if (!tokens)
        return -1;
    if (linklist_getsize(tokens) == 0) {
        object_free(tokens);
        return -1;
    }
    t_string *norm = string_new("");
    // Must come before the parse: it regroups the token list in place, and the parse compiles that
    // same list. For kind:object kind:patcher it writes "kind:(patcher OR object) ", and the
    // trailing blank is dropped below.
    unibrowser_search_optimize(tokens, norm, elements, nullptr);
    optimized = string_getptr(norm);
    if (!optimized.empty())
        optimized.pop_back();
    object_free(norm);

    t_unibrowser_queryinfo query(tokens, false);
    // Lets terms be narrowed through the search index first; the parse turns this off inside a
    // negated group.
    query.plain = true;
    query.head =
        "SELECT DISTINCT _filename, _kind, _type, _typedesc, _added, _created, _modified, _tags, _path, "
        "_name, _desc, _package, _icon FROM _things WHERE " +
        unibrowser_search_statusfilter() + ") AND ";
    // Documentation kinds stay out unless the search names a kind, a collection or the last added
    // files. The test looks at the normalised text, where a key in a nested group also shows: for
    // kind:tutorial this exclusion is left off, as it would contradict the condition.
    if (optimized.find("kind:") == std::string::npos && optimized.find("collection:") == std::string::npos &&
        optimized.find("lastadded:") == std::string::npos)
        query.head += std::string(" (_kind NOT IN ") + k_dockinds + ") AND ";
    const t_kiv_err r = unibrowser_search_parse(query, nullptr);
    if (r == 0) {
        sql = query.querystring();
        params = std::move(query.params);
    }
    object_free(tokens);
    return r;
}

// The pointers handed over belong to the strings in params, in the order of the placeholders in
// sql; params must stay unchanged until the call returns.
t_kiv_err unibrowser_search_run(const std::string &sql, const std::vector<std::string> &params,
                                t_db_result **result)
{
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const std::string &p : params)
        values.push_back(p.c_str());
    return kivdb_query_bound(result, sql.c_str(), long(values.size()), values.data());
}

// Gives 0 only when the text compiles, the statement runs and result is there to be filled;
// otherwise -1, with nothing added to result.
extern "C" t_kiv_err unibrowser_search_dosearch(const char *text, t_dictionary *result)
{
    std::string sql, optimized;
    std::vector<std::string> params;
    t_dictionary *elements = dictionary_new();
    t_kiv_err r = unibrowser_search_buildquery(text, sql, params, optimized, elements);
    t_db_result *rows = nullptr;
    if (r == 0 && result && unibrowser_search_run(sql, params, &rows) == 0 && rows) {
        db_result_to_dictionary(rows, result);
        dictionary_appendsym(result, sym("optimized"), sym(optimized.c_str()));
        dictionary_appenddictionary(result, sym("elements"), reinterpret_cast<t_object *>(elements));
        // The result dictionary owns elements from here on; the null keeps the free at the end
        // from releasing it a second time.
        elements = nullptr;
        object_free(rows);
    } else {
        r = -1;
    }
    if (elements)
        object_free(elements);
    return r;
}

// Adds the rows under sqlresult as a list of dictionaries keyed by column name. Each value is
// stored as text and a null value as an empty string, so a reader cannot tell those two apart. The
// result itself stays with the caller.
extern "C" t_kiv_err db_result_to_dictionary(t_db_result *result, t_dictionary *d)
{
    if (!result || !d)
        return -1;
    t_atomarray *rows = atomarray_new(0, nullptr);
    atomarray_flags(rows, ATOMARRAY_FLAG_FREECHILDREN);
    const long n = db_result_numrecords(result), fields = db_result_numfields(result);
    for (long i = 0; i < n; i++) {
        t_dictionary *row = dictionary_new();
        for (long f = 0; f < fields; f++) {
            const char *name = db_result_fieldname(result, f);
            const char *value = db_result_string(result, i, f);
            dictionary_appendstring(row, sym(name ? name : ""), value ? value : "");
        }
        t_atom a;
        atom_setobj(&a, reinterpret_cast<t_object *>(row));
        atomarray_appendatom(rows, &a);
    }
    dictionary_appendatomarray(d, sym("sqlresult"), reinterpret_cast<t_object *>(rows));
    return 0;
}

// ---------------------------------------------------------------- filters from outside the text

extern "C" const char *unibrowser_search_factory_query(void)
{
    // Built at the first call and kept, so the examples folder found then holds until the program
    // ends, and the returned pointer stays valid.
    static const std::string s_filter = [] {
        std::string f = " (_path NOT LIKE 'VLU:/%%' AND _path NOT LIKE './%%'";
        char full[MAX_PATH_CHARS], conformed[MAX_PATH_CHARS];
        const int16_t examples = path_examplesfolder();
        if (examples && path_topathname(examples, "", full) == 0 &&
            path_nameconform(full, conformed, PATH_STYLE_SLASH, PATH_TYPE_FILEDB) == 0 && conformed[0])
            // A quoted literal with its quotes doubled, not an identifier.
            f += " AND _path NOT LIKE '" + searchlang_escape_quotes(conformed) + "%%'";
        f += ") ";
        return f;
    }();
    return s_filter.c_str();
}

// Gathers recent files first and recent projects after them, and keeps the bare file name of each,
// since the names are compared with _filename. Entries that are not symbols or do not resolve to a
// path are dropped; a name in both lists appears twice.
std::vector<std::string> unibrowser_search_recentfiles()
{
    std::vector<t_atom> all;
    long n = 0;
    t_atom *list = nullptr;
    app_recent_getlist(&n, &list);
    if (list) {
        all.insert(all.end(), list, list + n);
        sysmem_freeptr(list);
    }
    list = nullptr;
    n = 0;
    app_recent_project_getlist(&n, &list);
    if (list) {
        all.insert(all.end(), list, list + n);
        sysmem_freeptr(list);
    }
    std::vector<std::string> names;
    for (const t_atom &a : all) {
        if (atom_gettype(&a) != A_SYM)
            continue;
        int16_t id = 0;
        char name[MAX_PATH_CHARS];
        if (path_frompathname(atom_getsym(&a)->name, &id, name) == 0)
            names.emplace_back(name);
    }
    return names;
}

// Gives a list ready to stand inside IN (...), such as 'a.txt','it''s.txt', in memory the caller
// frees. It is an empty string without recent files and null when memory runs out.
extern "C" char *unibrowser_search_recentfiles_to_string(void)
{
    std::string out;
    for (const std::string &name : unibrowser_search_recentfiles()) {
        if (!out.empty())
            out += ",";
        out += "'" + searchlang_escape_quotes(name.c_str()) + "'";
    }
    char *copy = static_cast<char *>(sysmem_newptr(long(out.size() + 1)));
    if (copy)
        std::memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

namespace
{

// The condition of one collection object, or empty.
std::string condition_of(t_object *c, t_unibrowser_queryinfo &query)
{
    t_symbol *type = static_cast<t_symbol *>(object_method(c, sym("gettype")));
    auto *contents = static_cast<t_atomarray *>(object_method(c, sym("getcontents")));
    long ac = 0;
    t_atom *av = nullptr;
    if (contents)
        atomarray_getatoms(contents, &ac, &av);
    std::string out;
    if (type == sym("filelist")) {
        std::string list;
        for (long i = 0; i < ac; i++) {
            const char *name = nullptr;
            t_object *o = atom_gettype(av + i) == A_OBJ ? obj_of(av + i) : nullptr;
            if (o && object_classname(o) == sym("string"))
                name = string_getptr(reinterpret_cast<t_string *>(o));
            else if (atom_gettype(av + i) == A_SYM)
                name = atom_getsym(av + i)->name;
            if (!name)
                continue;
            if (!list.empty())
                list += ",";
            list += query.value(name);
        }
        if (!list.empty())
            out = " (_filename IN (" + list + ")) ";
    } else if (type == sym("query") && ac > 0) {
        long size = 0;
        char *text = nullptr;
        atom_gettext(ac, av, &size, &text, gettext_raw);
        t_linklist *tokens = unibrowser_search_searchstring_to_tokenlist(text);
        // Told that factory content is included, so the parse adds no factory filter of its own
        // inside the collection's condition.
        t_unibrowser_queryinfo sub(tokens, true);
        if (tokens && unibrowser_search_parse(sub, nullptr) == 0) {
            // Must come before querystring: ORDER BY and LIMIT cannot stand inside the
            // parentheses, so the outer query takes them over unless it has its own. A collection
            // holding lastadded:20 can thus order the whole search by _added and limit it to 20
            // rows.
            sub.passto(query);
            const std::string q = sub.querystring();
            if (!q.empty()) {
                out = " (" + q + ") ";
                // Appended in the same order as the text, because placeholders and values are
                // matched by position.
                query.params.insert(query.params.end(), sub.params.begin(), sub.params.end());
            }
        }
        if (tokens)
            object_free(tokens);
        if (text)
            sysmem_freeptr(text);
    }
    if (contents)
        object_free(contents);
    return out;
}

std::string condition_in(const char *listfile, int16_t folder, const std::string &name,
                         t_unibrowser_queryinfo &query)
{
    if (!folder)
        return "";
    t_object *c = collection_getnamedinvol(listfile, folder, name.c_str());
    if (!c)
        return "";
    std::string out = condition_of(c, query);
    object_free(c);
    return out;
}

int16_t factory_folder()
{
    int16_t id = 0;
    return ldr_nameinpath("interfaces", &id) == 0 ? id : 0;
}

} // namespace

// Cleared at the start of each lookup, so a caller that keeps the reference from
// unibrowser_search_collection_places sees the latest lookup.
std::vector<std::string> s_collection_places_asked;

const std::vector<std::string> &unibrowser_search_collection_places(void)
{
    return s_collection_places_asked;
}

// Finds the collection named in the value and returns its condition, or an empty string. A quote
// at either end is dropped, and the first @ splits name from owner: 'best@user' asks for best in
// the user folder.
std::string unibrowser_search_collection_contents_to_string(const char *value, t_unibrowser_queryinfo &query)
{
    s_collection_places_asked.clear();
    std::string v = value ? value : "";
    auto quote = [](char c) { return c == '\'' || c == '"'; };
    if (!v.empty() && quote(v.front()))
        v.erase(0, 1);
    if (!v.empty() && quote(v.back()))
        v.pop_back();
    std::string name = v, owner;
    bool hasowner = false;
    if (size_t at = v.find('@'); at != std::string::npos) {
        name = v.substr(0, at);
        owner = v.substr(at + 1);
        hasowner = true;
    }
    if (name.empty())
        return "";
    auto try_place = [&](const char *what, const char *listfile, int16_t folder) {
        s_collection_places_asked.emplace_back(what);
        return condition_in(listfile, folder, name, query);
    };
    std::string out;
    if (hasowner && owner == "verdalune")
        return try_place("factory", "factory_content.json", factory_folder());
    if (hasowner && owner == "user")
        return try_place("user", nullptr, collection_userfolder(0));
    // With an owner given, that one place decides: there is no falling back to the others. An
    // owner other than the two above is taken as a package name.
    if (hasowner) {
        int16_t pkg = packages_getpackagepath(owner.c_str()), folder = 0;
        if (!pkg || path_getpath(pkg, "collections", &folder) != 0)
            folder = 0;
        return try_place("package", nullptr, folder);
    }
    // Without an owner the order is user, factory, packages, and the first condition that is not
    // empty wins, so a user's collection hides a factory one of the same name. A place that yields
    // nothing has added no values to query, so text and values still match when the next one is
    // tried.
    if (!(out = try_place("user", nullptr, collection_userfolder(0))).empty())
        return out;
    if (!(out = try_place("factory", "factory_content.json", factory_folder())).empty())
        return out;
    if (t_linklist *l = packages_createsubpathlist("collections", 0)) {
        const long n = long(linklist_getsize(l));
        for (long i = 0; i < n && out.empty(); i++)
            out = try_place("package", nullptr, int16_t(intptr_t(linklist_getindex(l, i))));
        object_free(l);
    }
    return out;
}

// ---------------------------------------------------------------- all collections, object of the day

std::string unibrowser_search_packagename(int16_t collectionsfolder)
{
    char full[MAX_PATH_CHARS], parent[MAX_PATH_CHARS], leaf[MAX_PATH_CHARS];
    if (path_topathname(collectionsfolder, "", full) != 0)
        return "";
    std::string p = full;
    // Trailing slashes go first, so that the split cuts off the folder's own name:
    // /packages/demo/collections/ gives the parent /packages/demo, whose last part, demo, is
    // returned.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (path_splitnames(p.c_str(), parent, leaf) != 0) // parent: the package folder
        return "";
    path_namefrompathname(parent, leaf);
    return leaf;
}

extern "C" t_kiv_err unibrowser_search_collection_getall(t_dictionary *d)
{
    if (!d)
        return -1;
    // A missing array becomes an empty one, so the factory and collections keys are there even
    // when a place has nothing.
    auto put = [&](const char *key, t_atomarray *arr) {
        if (!arr) {
            arr = atomarray_new(0, nullptr);
            atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
        }
        dictionary_appendatomarray(d, sym(key), reinterpret_cast<t_object *>(arr));
    };
    put("factory", collection_getatomarrayforvol("factory_content.json", factory_folder()));
    int16_t user = collection_userfolder(0);
    put("collections", user ? collection_getatomarrayforvol(nullptr, user) : nullptr);
    t_atomarray *packages = atomarray_new(0, nullptr);
    atomarray_flags(packages, ATOMARRAY_FLAG_FREECHILDREN);
    if (t_linklist *l = packages_createsubpathlist("collections", 0)) {
        const long n = long(linklist_getsize(l));
        for (long i = 0; i < n; i++) {
            const int16_t folder = int16_t(intptr_t(linklist_getindex(l, i)));
            t_atomarray *contents = collection_getatomarrayforvol(nullptr, folder);
            if (!contents || atomarray_getsize(contents) == 0) {
                if (contents)
                    object_free(contents);
                continue;
            }
            t_dictionary *entry = dictionary_new();
            dictionary_appendsym(entry, sym("name"), sym(unibrowser_search_packagename(folder).c_str()));
            dictionary_appendsym(entry, sym("type"), sym("container"));
            dictionary_appendatomarray(entry, sym("contents"), reinterpret_cast<t_object *>(contents));
            t_atom a;
            atom_setobj(&a, reinterpret_cast<t_object *>(entry));
            atomarray_appendatom(packages, &a);
        }
        object_free(l);
    }
    dictionary_appendatomarray(d, sym("packages"), reinterpret_cast<t_object *>(packages));
    return -1;
}

namespace
{
// The time of today's local midnight.
unsigned long local_midnight()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Dropping the time of day leaves a seed that normally stays the same all day, and the object
    // of the day with it.
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return static_cast<unsigned long>(std::mktime(&tm));
}
} // namespace

// Offers objects that are not aliases and have a reference page. The return value tells only
// whether the query ran: when no row has an example it is still 0 and d gets no name, so the
// caller has to look for the entry.
extern "C" t_kiv_err unibrowser_search_ootd(t_dictionary *d)
{
    t_db_result *rows = nullptr;
    const t_kiv_err r = kivdb_query_direct(
        &rows,
        "SELECT _name, _desc FROM _things WHERE _status IS '' AND _kind IS 'object' AND _aliasof IS NULL "
        "AND _name IN (SELECT _name from _things WHERE _kind IS 'reffile' AND _status IS '' AND _package in "
        "('Kiv', 'Ulq', 'Glimra', 'Kiv for Tarn') AND (_path LIKE 'VLU:/docs%'))");
    if (r == 0 && rows)
        unibrowser_search_ootd_pick(rows, d, local_midnight(), snippet_exists_forobjectname);
    if (rows)
        object_free(rows);
    return r;
}

// Draws up to 4 * n times with replacement, so 10 rows allow 40 draws. A row can come up twice,
// and when a single row has an example the draws can miss it, about 2 times in 100 for a long
// list. The same seed and the same rows in the same order give the same draws.
void unibrowser_search_ootd_pick(t_db_result *rows, t_dictionary *d, unsigned long seed,
                                 long (*hasexample)(const char *name))
{
    const long n = db_result_numrecords(rows);
    if (n <= 0 || !d)
        return;
    std::mt19937 rng(static_cast<uint32_t>(seed));
    // The drawing is bounded: without an example snippet for any row it
    // ends without a pick.
    for (long draw = 0; draw < 4 * n; draw++) {
        const long i = long(rng() % uint32_t(n));
        const char *name = db_result_string(rows, i, 0);
        if (name && hasexample && hasexample(name)) {
            const char *desc = db_result_string(rows, i, 1);
            dictionary_appendsym(d, sym("name"), sym(name));
            dictionary_appendsym(d, sym("description"), sym(desc ? desc : ""));
            return;
        }
    }
}

// ---------------------------------------------------------------- start-up

void searchterm_token_initclass();

extern "C" void unibrowser_search_initclass(void)
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    searchterm_token_initclass();
    for (const char *s : {"sqlresult", "tags", "other", "filelist", "getcontents", "optimized", "elements",
                          "snippetinfo", "file", "docs", "unibrowser", "veksnippet"})
        sym(s);
    // The symbol carries a function's address, not an object: code that finds it must cast it back
    // to the function's type and must not call object methods on it.
    sym("##unibrowser_search_ootd##")->thing =
        reinterpret_cast<t_object *>(reinterpret_cast<void *>(&unibrowser_search_ootd));
}
