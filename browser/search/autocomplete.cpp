// Completion of the word being typed in the search field (file names, tags,
// collection names), the snippet search and one snippet file's dictionary.
// As in the full search, every text from the user is a bound value.

#include "browser/search/search_internal.h"
#include "browser/search/searchlang.h"

#include "kernel/object/attributes_internal.h"
#include "kiv_dictfiles.h"
#include "kiv_linklist.h"
#include "kiv_locate.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Works byte by byte. The cast is needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    // The last search cannot fail, since a character that is not blank was found above. For "  ab
    // " the first is at 2 and the last at 3, which gives a length of 2.
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

bool is_quote(char c)
{
    return c == '\'' || c == '"';
}

// The two ends are handled separately, because a word still being typed often has just its opening
// quote: "dru becomes dru. The second test for empty covers a word that was a single quote.
std::string strip_quotes(std::string s)
{
    if (!s.empty() && is_quote(s.front()))
        s.erase(0, 1);
    if (!s.empty() && is_quote(s.back()))
        s.pop_back();
    return s;
}

// A name matches when the word is empty, when it begins with the word or
// when a blank in it is followed by the word (both in lower case).
bool matches(const std::string &name, const std::string &word)
{
    // Only the name is lowered here; the word must arrive in lower case. "Big Drum" matches "dr"
    // through the blank, while "Hundred" does not match.
    const std::string n = lower(name);
    return word.empty() || n.rfind(word, 0) == 0 || n.find(" " + word) != std::string::npos;
}

// Blanks on both sides let it stand directly between a pattern and the next OR.
const char *const k_esc = " ESCAPE '\\' ";

// Applied to text that has been through searchlang_escape_like, to decide whether the LIKE needs
// its ESCAPE clause.
bool needs_escape(const std::string &pattern)
{
    return pattern.find_first_of("_%\\") != std::string::npos;
}

// The word-start group of the snippet search for one text.
std::string snippet_group(t_unibrowser_queryinfo &q, const std::string &text)
{
    const std::string t = searchlang_escape_like(text.c_str());
    t_clause c{q, t, needs_escape(t) ? k_esc : " ", {}};
    // The patterns with \_ bring their own ESCAPE whatever the text holds, since the underscore
    // there is meant literally. The last one also closes a parenthesis that the caller must have
    // opened before the group.
    c.chain({{"_name", "", "%"},
             {"_name", "% ", "%"},
             {"_name", "%.", "%"},
             {"_name", "%-", "%"},
             {"_name", "%\\_", "%", k_esc},
             {"_refs", "%:", "%"},
             {"_refs", "%.", "%"},
             {"_refs", "%-", "%"},
             {"_refs", "%\\_", "%", " ESCAPE '\\') "}},
            "OR ");
    // The values of the patterns have been collected in q, so groups must be joined to the SQL in
    // the order they were built.
    return c.s;
}

bool is_veksnippet(const char *meta)
{
    // Searches the raw text, so the blanks around the colon have to be there. The value is left
    // open at its end: any type that begins with "vek" counts.
    return meta && std::strstr(meta, "\"type\" : \"vek");
}

// A copy of the snippet info in the file, or null.
t_dictionary *snippetinfo_copy(const char *filename, int16_t path)
{
    t_dictionary *file = nullptr;
    if (dictionary_read(filename, path, &file) != 0 || !file)
        return nullptr;
    t_object *patcher = nullptr, *info = nullptr;
    t_dictionary *copy = nullptr;
    // The info sits two levels down, in "snippetinfo" inside "patcher". If either is absent the
    // copy stays null.
    if (dictionary_getdictionary(file, sym("patcher"), &patcher) == 0 && patcher &&
        dictionary_getdictionary(reinterpret_cast<t_dictionary *>(patcher), sym("snippetinfo"), &info) == 0 &&
        info)
        copy = dictionary_clone(reinterpret_cast<t_dictionary *>(info));
    // The info found above belongs to the file's dictionary, so it has to be cloned before this
    // frees the whole tree.
    object_free(file);
    return copy;
}

// The id is written in every case, but "readonly" and "veksnippet" appear only when they hold; a
// missing key means no.
void mark_snippet(t_dictionary *info, int16_t path, long id, const char *meta)
{
    if (snippet_pathisreadonly(path))
        dictionary_appendlong(info, sym("readonly"), 1);
    dictionary_appendlong(info, sym("id"), id);
    if (is_veksnippet(meta))
        dictionary_appendlong(info, sym("veksnippet"), 1);
}

} // namespace

// Splits the text at commas: the last term is the word to complete, the earlier ones narrow the
// search. Returns 0 with a query and its values, 1 for mode 2, where just the word is set and no
// SQL is needed, and -1 for unusable input.
t_kiv_err unibrowser_search_autocomplete_buildquery(long mode, const char *text, std::string &sql,
                                                    std::vector<std::string> &params, std::string &word)
{
    sql.clear();
    params.clear();
    word.clear();
    if (!text || !*text)
        return -1;
    std::vector<std::string> pieces;
    for (const char *p = text;;) {
        const char *comma = std::strchr(p, ',');
        std::string piece = comma ? std::string(p, size_t(comma - p)) : std::string(p);
        // Empty pieces are dropped, so after "drum," the word to complete is still "drum".
        if (!piece.empty())
            pieces.push_back(piece);
        if (!comma)
            break;
        p = comma + 1;
    }
    if (pieces.empty())
        return -1;
    // The earlier terms, a value with a blank quoted again. They are not
    // escaped here: the compiler escapes every term once.
    std::string search;
    // Written as i + 1 < size to leave out the last piece, which is the word being completed.
    for (size_t i = 0; i + 1 < pieces.size(); i++) {
        std::string term = pieces[i];
        if (term.find(' ') != std::string::npos) {
            // Only the part after the colon is quoted. In "tag:big drum" the colon is at 3 and the
            // value starts at 4, giving tag:"big drum". A value that already starts with a quote
            // or a parenthesis is left alone.
            const size_t colon = term.find(':');
            const size_t at = colon == std::string::npos ? 0 : colon + 1;
            if (at < term.size() && term[at] != '"' && term[at] != '(')
                term = term.substr(0, at) + "\"" + term.substr(at) + "\"";
        }
        if (!search.empty())
            search += " ";
        search += term;
    }
    word = lower(trim(pieces.back()));
    // The word joins the search text as well, so a single term without any earlier ones still
    // gives the tokenizer something to work on.
    search += " " + word;
    if (mode == 2) {
        word = strip_quotes(word);
        return 1;
    }
    if (mode != 0 && mode != 1)
        return -1;
    // Two forms of the word are kept: w is escaped for the LIKE patterns, while word stays
    // unescaped because unibrowser_search_autocomplete_dosearch compares it directly with tags.
    const std::string w = strip_quotes(searchlang_escape_like(word.c_str()));
    const char *e = needs_escape(w) ? k_esc : " ";
    word = strip_quotes(word);

    t_linklist *tokens = unibrowser_search_searchstring_to_tokenlist(search.c_str());
    if (!tokens || linklist_getsize(tokens) == 0) {
        if (tokens)
            object_free(tokens);
        return -1;
    }
    t_unibrowser_queryinfo query(tokens, false);
    query.plain = true;
    // A failure here is not fatal. The completion then runs without being narrowed by the compiled
    // condition.
    const bool compiled = unibrowser_search_parse(query, nullptr) == 0;
    object_free(tokens);

    // A second collector, because query already holds the values of the compiled condition, and
    // those of the completion part have to come before them.
    t_unibrowser_queryinfo head(nullptr, false);
    t_clause c{head, w, e, {}};
    if (mode == 1) {
        c << "SELECT DISTINCT _tags FROM _things WHERE (";
        // A row's _tags holds a comma-separated list, so a tag can begin at the start, after a
        // blank or after a comma.
        c.chain({{"_tags", "", "%"}, {"_tags", "% ", "%"}, {"_tags", "%,", "%"}}, "OR ") << ")";
    } else {
        const std::string status = unibrowser_search_statusfilter();
        // The parenthesis closed after the status text is not opened here, so that text has to
        // bring the opening one itself.
        c << "SELECT _filename, _desc, _kind FROM _things WHERE " << status.c_str() << ") AND ("
          << t_pat{"_filename", "", "%"};
        // The shorter the word, the stricter the match. Three or more characters may occur
        // anywhere in the file name, two only at its start or after a blank, "-", "." or "_", and
        // one only at the start.
        if (w.size() > 2)
            c << " OR " << t_pat{"_filename", "%", "%"};
        else if (w.size() == 2)
            c << " OR " << t_pat{"_filename", "% ", "%"} << "OR " << t_pat{"_filename", "%-", "%"} << "OR "
              << t_pat{"_filename", "%.", "%"} << "OR " << t_pat{"_filename", "%\\_", "%", " ESCAPE '\\'"};
        c << ")";
    }
    sql = c.s;
    params = std::move(head.params);
    // The condition only: an order or a limit cannot stand inside the
    // parentheses.
    if (compiled && !query.condition.empty()) {
        sql += " AND (" + query.condition + ")";
        // Placeholders are filled by position, so these values are appended last, just as their
        // condition is in the SQL.
        params.insert(params.end(), query.params.begin(), query.params.end());
    }
    return 0;
}

// A nonzero id takes precedence and the text is then ignored. Without an id, null or empty text
// gives -1, and sql is left incomplete.
t_kiv_err unibrowser_search_snippets_buildquery(long id, const char *text, long exact, std::string &sql,
                                                std::vector<std::string> &params)
{
    // unibrowser_search_snippets_dosearch reads these columns by position, so a change of their
    // order must be made there too.
    sql = "SELECT _filename, _path, _id, _meta FROM _things WHERE _kind IS 'snippetfile' AND _status IS '' "
          "AND (";
    params.clear();
    t_unibrowser_queryinfo q(nullptr, false);
    if (id) {
        sql += "_id IS " + std::to_string(id);
    } else {
        if (!text || !*text)
            return -1;
        if (exact) {
            const std::string t = searchlang_escape_like(text);
            sql += "(_name IS ";
            // The plain text is bound here because IS knows no wildcards; the escaped form is for
            // the LIKE that follows. For "osc" that pattern is %:osc:%, one whole entry between
            // colons.
            sql += q.value(text);
            t_clause c{q, t, needs_escape(t) ? k_esc : " ", {}};
            c << " OR " << t_pat{"_refs", "%:", ":%"} << ") ";
            sql += c.s;
        } else {
            sql += "(" + snippet_group(q, text);
            // The whole text and each of its words are alternatives: "big drum" produces three
            // groups, for "big drum", "big" and "drum", and a snippet that fits one of them is
            // found.
            if (std::strchr(text, ' ')) {
                std::string word;
                for (const char *p = text;; p++) {
                    // The terminator is handled like a blank so that the last word is flushed too.
                    // Several blanks in a row leave an empty word, which is skipped.
                    if (*p == ' ' || !*p) {
                        if (!word.empty())
                            sql += " OR (" + snippet_group(q, word);
                        word.clear();
                        if (!*p)
                            break;
                    } else {
                        word += *p;
                    }
                }
            }
        }
    }
    sql += ")";
    params = std::move(q.params);
    return 0;
}

extern "C" {

// Returns a new array that the caller must free or hand on, or null when no name matches. The word
// must already be in lower case; atoms that are not symbols are passed over.
t_atomarray *unibrowser_search_searchcollectionnames(t_atomarray *names, const char *word)
{
    if (!names)
        return nullptr;
    const std::string w = word ? word : "";
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(names, &ac, &av);
    t_atomarray *out = nullptr;
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) != A_SYM || !matches(atom_getsym(av + i)->name, w))
            continue;
        if (!out)
            out = atomarray_new(0, nullptr);
        atomarray_appendatom(out, av + i);
    }
    return out;
}

void unibrowser_search_autocomplete_collections(const char *word, t_dictionary *d)
{
    if (!d)
        return;
    std::string w = lower(word ? word : "");
    // Everything from the first "@" on is cut off: "drum@x" searches for "drum".
    if (size_t at = w.find('@'); at != std::string::npos)
        w.resize(at);
    t_dictionary *result = dictionary_new();
    auto add = [&](const char *key, long sources) {
        t_atomarray *all = nullptr;
        if (collection_getallnames(&all, sources) != 0 || !all)
            return;
        // The key is added only when something matched. The found array passes to the result,
        // while the full list is freed here.
        if (t_atomarray *found = unibrowser_search_searchcollectionnames(all, w.c_str()))
            dictionary_appendatomarray(result, sym(key), reinterpret_cast<t_object *>(found));
        object_free(all);
    };
    add("collections", COLLECTION_SOURCE_USER);
    add("verdalune", COLLECTION_SOURCE_FACTORY);
    if (t_linklist *l = packages_createsubpathlist("collections", 0)) {
        t_atomarray *packages = atomarray_new(0, nullptr);
        // The entries are dictionaries of their own, so the array is told to free them along with
        // itself.
        atomarray_flags(packages, ATOMARRAY_FLAG_FREECHILDREN);
        const long n = long(linklist_getsize(l));
        for (long i = 0; i < n; i++) {
            // The list holds the folder numbers themselves in its pointer slots, so they are cast
            // and not dereferenced.
            const int16_t folder = int16_t(intptr_t(linklist_getindex(l, i)));
            long count = 0;
            t_symbol **names = nullptr;
            if (collection_getnamesinvol(nullptr, folder, &count, &names) != 0 || !names)
                continue;
            t_atomarray *found = nullptr;
            for (long k = 0; k < count; k++)
                if (matches(names[k]->name, w)) {
                    if (!found)
                        found = atomarray_new(0, nullptr);
                    t_atom a;
                    atom_setsym(&a, names[k]);
                    atomarray_appendatom(found, &a);
                }
            // This frees just the array of pointers. The symbols in it are interned and remain
            // valid in the atoms made above.
            sysmem_freeptr(names);
            if (!found)
                continue;
            t_dictionary *entry = dictionary_new();
            // One dictionary per package with a match, holding a single key: the package's name
            // with the names found.
            dictionary_appendatomarray(entry, sym(unibrowser_search_packagename(folder).c_str()),
                                       reinterpret_cast<t_object *>(found));
            t_atom a;
            atom_setobj(&a, reinterpret_cast<t_object *>(entry));
            atomarray_appendatom(packages, &a);
        }
        object_free(l);
        // Unlike the two keys above, "packages" is added even if no package had a match, as an
        // empty array.
        dictionary_appendatomarray(result, sym("packages"), reinterpret_cast<t_object *>(packages));
    }
    dictionary_appenddictionary(d, sym("sqlresult"), reinterpret_cast<t_object *>(result));
}

// Returns 1 when the collections were searched, 0 when rows were written to d and -1 otherwise. An
// empty set of rows is still 0.
t_kiv_err unibrowser_search_autocomplete_dosearch(long mode, const char *text, t_dictionary *d)
{
    std::string sql, word;
    std::vector<std::string> params;
    const t_kiv_err r = unibrowser_search_autocomplete_buildquery(mode, text, sql, params, word);
    if (r == 1) {
        unibrowser_search_autocomplete_collections(word.c_str(), d);
        return 1;
    }
    t_db_result *rows = nullptr;
    if (r != 0 || !d || unibrowser_search_run(sql, params, &rows) != 0 || !rows)
        return -1;
    // A row carries all the tags of one entry, not just the one that matched. For the word "ba"
    // the row "drum,bass" must yield only "bass", so the list is split and each tag tested again.
    if (mode == 1) {
        std::vector<std::string> tags;
        const long n = db_result_numrecords(rows);
        for (long i = 0; i < n; i++) {
            const char *all = db_result_string(rows, i, 0);
            std::string s = all ? all : "";
            // After the last piece start becomes size + 1, which ends the loop.
            for (size_t start = 0; start <= s.size();) {
                size_t comma = s.find(',', start);
                if (comma == std::string::npos)
                    comma = s.size();
                const std::string piece = s.substr(start, comma - start);
                const std::string t = lower(trim(piece));
                // The comparison uses the trimmed lower-case form, but the tag is collected, and
                // checked for duplicates, as it is spelled in the row.
                if ((t.rfind(word, 0) == 0 || t.find(" " + word) != std::string::npos) &&
                    std::find(tags.begin(), tags.end(), piece) == tags.end())
                    tags.push_back(piece);
                start = comma + 1;
            }
        }
        t_atomarray *out = atomarray_new(0, nullptr);
        for (const std::string &t : tags) {
            t_atom a;
            atom_setsym(&a, sym(t.c_str()));
            atomarray_appendatom(out, &a);
        }
        dictionary_appendatomarray(d, sym("sqlresult"), reinterpret_cast<t_object *>(out));
    } else {
        db_result_to_dictionary(rows, d);
    }
    object_free(rows);
    return 0;
}

t_kiv_err unibrowser_search_snippets_dosearch(long id, const char *text, t_dictionary *d, long exact)
{
    std::string sql;
    std::vector<std::string> params;
    t_db_result *rows = nullptr;
    if (!d || unibrowser_search_snippets_buildquery(id, text, exact, sql, params) != 0 ||
        unibrowser_search_run(sql, params, &rows) != 0 || !rows)
        return -1;
    long added = 0;
    const long n = db_result_numrecords(rows);
    for (long i = 0; i < n; i++) {
        const char *file = db_result_string(rows, i, 0);
        const char *folder = db_result_string(rows, i, 1);
        const char *meta = db_result_string(rows, i, 3);
        const long rowid = db_result_long(rows, i, 2);
        int16_t path = 0;
        char leaf[MAX_PATH_CHARS];
        // A row whose folder cannot be resolved is skipped, as is one whose file yields no snippet
        // info; the others are still delivered.
        if (!file || !folder || path_frompathname(folder, &path, leaf) != 0)
            continue;
        t_dictionary *info = snippetinfo_copy(file, path);
        if (!info)
            continue;
        mark_snippet(info, path, rowid, meta);
        dictionary_appenddictionary(d, sym(file), reinterpret_cast<t_object *>(info));
        added++;
    }
    object_free(rows);
    // Rows alone are not enough: if none of them gave a readable snippet, the search counts as
    // failed.
    return added ? 0 : -1;
}

// Gives the snippet info only for a file that can be located and read and that also has a row in
// the database. The caller owns the dictionary returned.
t_dictionary *unibrowser_search_getsnippetdictionary(const char *filename)
{
    if (!filename || !*filename)
        return nullptr;
    char name[MAX_PATH_CHARS];
    // locatefile_extended takes a writable buffer, so it gets a copy. What stands in it afterwards
    // is used both to read the file and to query.
    std::snprintf(name, sizeof name, "%s", filename);
    int16_t path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return nullptr;
    t_dictionary *info = snippetinfo_copy(name, path);
    if (!info)
        return nullptr;
    char full[MAX_PATH_CHARS], conformed[MAX_PATH_CHARS];
    // The query compares _path for equality, so the folder has to be brought into the database's
    // form of a path first.
    if (path_topathname(path, "", full) != 0 ||
        path_nameconform(full, conformed, PATH_STYLE_SLASH, PATH_TYPE_FILEDB) != 0) {
        object_free(info);
        return nullptr;
    }
    t_db_result *rows = nullptr;
    const std::vector<std::string> params = {name, conformed};
    if (unibrowser_search_run("SELECT DISTINCT _id, _meta FROM _things WHERE _status IS '' AND _kind IS "
                              "'snippetfile' AND _filename IS ? AND _path IS ?",
                              params, &rows) == 0 &&
        rows && db_result_numrecords(rows) > 0) {
        // The meta text is taken from the result, so the marking must be finished before rows is
        // freed.
        mark_snippet(info, path, db_result_long(rows, 0, 0), db_result_string(rows, 0, 1));
        object_free(rows);
        return info;
    }
    // A query that ran but found nothing can still leave a result object behind, which has to be
    // freed here.
    if (rows)
        object_free(rows);
    object_free(info);
    return nullptr;
}

} // extern "C"
