// The browser's search language: a tokeniser that builds a tree of search
// tokens from the text typed into the search field, an optimiser that
// regroups the tree and writes its normalised form and elements, and a
// compiler that writes the SQL condition over the file table.
//
// The search text is outside input. It reaches the database only as values
// bound to placeholders (LIKE patterns with their wildcards escaped under an
// ESCAPE clause); numbers and dates are re-formatted from parsed integers,
// and kind words choose among fixed texts. Nothing of it becomes SQL text.

#include "browser/search/searchlang.h"

#include "kernel/object/attributes_internal.h"
#include "kiv_linklist.h"
#include "kiv_string.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

constexpr size_t k_maxkey = 255;
constexpr size_t k_maxword = 2047;
constexpr size_t k_maxpiece = 1023;
// A search keeps at most this many terms and this depth of parentheses: the
// SQL of a longer or deeper one would pass the database's limit on the
// depth of an expression, or overflow its parser's stack, and fail instead
// of answering. Each level of groups costs the parser up to about six
// places of its hundred (alternatives with OR and NOT nest deepest: 17
// levels of them already overflow), so ten levels keep a wide margin.
constexpr size_t k_maxterms = 256;
constexpr long k_maxdepth = 10;

t_kivclass *s_class = nullptr;

char *copy_text(const char *s, size_t n)
{
    char *p = static_cast<char *>(sysmem_newptr(long(n + 1)));
    if (p) {
        std::memcpy(p, s, n);
        p[n] = 0;
    }
    return p;
}

void token_free(t_searchterm_token *x)
{
    if (x->key)
        sysmem_freeptr(x->key);
    if (x->content) {
        if (x->type == SEARCHTERM_GROUP)
            object_free(x->content);
        else
            sysmem_freeptr(x->content);
    }
    x->key = nullptr;
    x->content = nullptr;
}

// The constructor behind object_new: type, parent, key, text, flags.
void *token_new_method(long type, t_searchterm_token *parent, const char *key, const char *text, long flags)
{
    return searchterm_token_new(t_searchterm_tokentype(type), parent, key, text, t_searchterm_flags(flags));
}

t_linklist *new_list()
{
    return linklist_new_locktype(LINKLIST_LOCK_NONE);
}

t_linklist *members_of(t_searchterm_token *t)
{
    return static_cast<t_linklist *>(t->content);
}

const char *text_of(t_searchterm_token *t)
{
    return static_cast<const char *>(t->content);
}

bool is_space(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The list a token lives in: its parent's members, or the top list.
t_linklist *list_of(t_searchterm_token *parent, t_linklist *top)
{
    return parent ? members_of(parent) : top;
}

// A group closes: a single member takes its place, an empty group stays.
void close_group(t_searchterm_token *group, t_linklist *top)
{
    t_linklist *members = members_of(group);
    if (linklist_getsize(members) != 1)
        return;
    auto *only = static_cast<t_searchterm_token *>(linklist_getindex(members, 0));
    linklist_chuckindex(members, 0);
    only->parent = group->parent;
    t_linklist *outer = list_of(group->parent, top);
    linklist_substitute(outer, group, only);
    object_free(group);
}

// "AND", "OR" or "NOT" as an operator word: followed by a blank, the end or
// an opening parenthesis. The letter count, or 0.
size_t operator_at(const char *p, t_searchterm_flags *mark)
{
    static const struct {
        const char *word;
        t_searchterm_flags flag;
    } k_ops[] = {{"AND", SEARCHTERM_AND}, {"OR", SEARCHTERM_OR}, {"NOT", SEARCHTERM_NOT}};
    for (const auto &op : k_ops) {
        const size_t n = std::strlen(op.word);
        if (std::strncmp(p, op.word, n) == 0 && (p[n] == 0 || is_space(p[n]) || p[n] == '(')) {
            *mark = op.flag;
            return n;
        }
    }
    return 0;
}

// A key, a colon and a value at p: the key's length, or 0.
size_t key_at(const char *p)
{
    size_t n = 0;
    while (p[n] && p[n] != '(' && p[n] != ')' && p[n] != ':' && !is_space(p[n]))
        n++;
    if (n == 0 || p[n] != ':')
        return 0;
    const char *v = p + n + 1;
    while (*v && is_space(*v))
        v++;
    return *v ? n : 0;
}

// The list's tokens in order, read once: indexing a linked list costs a walk
// per index.
std::vector<t_searchterm_token *> tokens_of(t_linklist *list)
{
    std::vector<t_searchterm_token *> out(size_t(linklist_getsize(list)), nullptr);
    if (!out.empty())
        out.resize(size_t(linklist_makearray(list, reinterpret_cast<void **>(out.data()), long(out.size()))));
    return out;
}

bool key_is(const char *key, const char *name)
{
    return key && std::strcmp(key, name) == 0;
}

bool negated(const t_searchterm_token *t)
{
    return (t->flags & SEARCHTERM_NOT) != 0;
}

} // namespace

// ---------------------------------------------------------------- tokens

extern "C" t_searchterm_token *searchterm_token_new(t_searchterm_tokentype type, t_searchterm_token *parent,
                                                    const char *key, const char *text,
                                                    t_searchterm_flags flags)
{
    if (!s_class)
        unibrowser_search_initclass();
    if (type == SEARCHTERM_TERM && (!text || !*text))
        return nullptr;
    auto *x = static_cast<t_searchterm_token *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->type = type;
    x->parent = parent;
    x->key = key ? copy_text(key, std::strlen(key)) : nullptr;
    x->content = type == SEARCHTERM_GROUP ? static_cast<void *>(new_list())
                                          : static_cast<void *>(copy_text(text, std::strlen(text)));
    x->flags = flags;
    return x;
}

void searchterm_token_initclass()
{
    if (s_class)
        return;
    t_kivclass *c = class_findbyname(gensym("nobox"), gensym("searchterm_token"));
    if (!c) {
        c = class_new("searchterm_token", as_method(token_new_method), as_method(token_free),
                      sizeof(t_searchterm_token), nullptr, A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    s_class = c;
}

extern "C" t_linklist *unibrowser_search_searchstring_to_tokenlist(const char *text)
{
    t_linklist *top = new_list();
    if (!text || !top)
        return top;
    t_searchterm_token *current = nullptr;
    long depth = 0, ignored = 0;
    size_t terms = 0;
    std::string key;
    bool haskey = false;
    t_searchterm_flags marks = 0;
    auto flags_of_marks = [&]() -> t_searchterm_flags {
        if (marks & SEARCHTERM_NOT)
            return SEARCHTERM_NOT;
        if (marks & SEARCHTERM_AND)
            return SEARCHTERM_AND;
        if (marks & SEARCHTERM_OR)
            return SEARCHTERM_OR;
        return 0;
    };
    const char *p = text;
    while (*p) {
        while (*p && is_space(*p))
            p++;
        if (!*p)
            break;
        if (!haskey) {
            if (size_t n = key_at(p)) {
                key.assign(p, n < k_maxkey ? n : k_maxkey);
                haskey = true;
                p += n + 1;
                continue;
            }
        }
        t_searchterm_flags mark = 0;
        if (size_t n = operator_at(p, &mark)) {
            marks |= mark;
            p += n;
            continue;
        }
        if (*p == '(' && depth >= k_maxdepth) {
            ignored++; // this one and its ")" count for nothing
            p++;
            continue;
        }
        if (*p == '(') {
            t_searchterm_token *g = searchterm_token_new(
                SEARCHTERM_GROUP, current, haskey ? key.c_str() : nullptr, nullptr, flags_of_marks());
            if (g) {
                linklist_append(list_of(current, top), g);
                current = g;
                depth++;
            }
            p++;
            continue;
        }
        if (*p == ')') {
            p++;
            if (ignored > 0) {
                ignored--;
                continue;
            }
            if (depth == 0)
                continue;
            t_searchterm_token *g = current;
            current = g->parent;
            depth--;
            close_group(g, top);
            continue;
        }
        const char *start, *end;
        if (*p == '"') {
            start = ++p;
            while (*p && *p != '"')
                p++;
            end = p;
            if (*p == '"')
                p++;
        } else {
            start = p;
            while (*p && !is_space(*p) && *p != '(' && *p != ')')
                p++;
            end = p;
        }
        size_t n = size_t(end - start);
        if (n > k_maxword)
            n = k_maxword;
        if (n && terms < k_maxterms) {
            std::string word(start, n);
            if (t_searchterm_token *t =
                    searchterm_token_new(SEARCHTERM_TERM, current, haskey ? key.c_str() : nullptr,
                                         word.c_str(), flags_of_marks())) {
                linklist_append(list_of(current, top), t);
                terms++;
            }
        }
        haskey = false;
        key.clear();
        marks = 0;
    }
    while (current) {
        t_searchterm_token *g = current;
        current = g->parent;
        close_group(g, top);
    }
    return top;
}

// ---------------------------------------------------------------- optimiser

extern "C" void unibrowser_search_do_optimize(t_linklist *tokens, const char *key)
{
    if (!tokens || !key)
        return;
    const std::vector<t_searchterm_token *> all = tokens_of(tokens);
    const long n = long(all.size());
    t_searchterm_token *target = nullptr;
    for (long i = 0; i < n && !target; i++) {
        t_searchterm_token *t = all[size_t(i)];
        if (t->type == SEARCHTERM_GROUP && key_is(t->key, key))
            target = t;
    }
    if (!target) {
        long first = -1, count = 0;
        for (long i = 0; i < n; i++) {
            t_searchterm_token *t = all[size_t(i)];
            if (t->type == SEARCHTERM_TERM && key_is(t->key, key)) {
                if (first < 0)
                    first = i;
                count++;
            }
        }
        if (count < 2)
            return;
        t_searchterm_token *firstterm = all[size_t(first)];
        if (firstterm->parent && firstterm->parent->key)
            return;
        target = searchterm_token_new(SEARCHTERM_GROUP, firstterm->parent, key, nullptr, SEARCHTERM_AND);
        if (!target)
            return;
        linklist_insertindex(tokens, target, first);
    }
    for (long i = long(linklist_getsize(tokens)) - 1; i >= 0; i--) {
        auto *t = static_cast<t_searchterm_token *>(linklist_getindex(tokens, i));
        if (t == target || !key_is(t->key, key))
            continue;
        if (t->type == SEARCHTERM_TERM) {
            linklist_chuckindex(tokens, i);
            t->parent = target;
            linklist_append(members_of(target), t);
        } else if (t->flags == target->flags) {
            t_linklist *from = members_of(t);
            while (linklist_getsize(from) > 0) {
                auto *m = static_cast<t_searchterm_token *>(linklist_getindex(from, 0));
                linklist_chuckindex(from, 0);
                m->parent = target;
                linklist_append(members_of(target), m);
            }
            linklist_chuckindex(tokens, i);
            object_free(t);
        }
    }
}

namespace
{

void append_piece(std::string &out, std::string piece)
{
    if (piece.size() > k_maxpiece)
        piece.resize(k_maxpiece);
    out += piece;
}

// The elements gathered while the tree is walked, written to the dictionary
// once at the end: rewriting a dictionary entry per term would copy its
// atoms each time. Each addition moves its name to the end.
using t_elementlist = std::vector<std::pair<t_symbol *, std::vector<t_symbol *>>>;

void add_element(t_elementlist &elements, const char *name, const char *text)
{
    t_symbol *key = gensym(name);
    std::vector<t_symbol *> items;
    for (auto it = elements.begin(); it != elements.end(); ++it)
        if (it->first == key) {
            items = std::move(it->second);
            elements.erase(it);
            break;
        }
    items.push_back(gensym(text));
    elements.emplace_back(key, std::move(items));
}

void write_elements(const t_elementlist &elements, t_dictionary *d)
{
    for (const auto &[key, items] : elements) {
        std::vector<t_atom> atoms;
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_hasentry(d, key) && dictionary_getatoms(d, key, &ac, &av) == 0)
            atoms.assign(av, av + ac);
        for (t_symbol *item : items) {
            t_atom a;
            atom_setsym(&a, item);
            atoms.push_back(a);
        }
        dictionary_deleteentry(d, key);
        dictionary_appendatoms(d, key, long(atoms.size()), atoms.data());
    }
}

void optimize_into(t_linklist *tokens, std::string &out, t_elementlist &elements, const char *key)
{
    unibrowser_search_do_optimize(tokens, "kind");
    unibrowser_search_do_optimize(tokens, "package");
    const std::vector<t_searchterm_token *> all = tokens_of(tokens);
    const long n = long(all.size());
    const bool listkey = key_is(key, "kind") || key_is(key, "package");
    for (long i = 0; i < n; i++) {
        t_searchterm_token *t = all[size_t(i)];
        if (t->type == SEARCHTERM_GROUP) {
            if (linklist_getsize(members_of(t)) == 0)
                continue;
            std::string piece;
            if (negated(t))
                piece = "NOT ";
            else if (t->flags & SEARCHTERM_OR)
                piece = "OR ";
            if (t->key)
                piece += std::string(t->key) + ":";
            piece += "(";
            append_piece(out, piece);
            optimize_into(members_of(t), out, elements, t->key);
            if (!out.empty() && out.back() == ' ')
                out.pop_back();
            out += ") ";
            continue;
        }
        if (listkey && !negated(t) && t->parent && t->parent->key)
            t->flags = SEARCHTERM_OR;
        std::string piece;
        if (negated(t))
            piece = "NOT ";
        else if ((t->flags & SEARCHTERM_OR) && i > 0)
            piece = "OR ";
        if (!key && t->key)
            piece += std::string(t->key) + ":";
        piece += text_of(t);
        piece += " ";
        append_piece(out, piece);
        if (!negated(t) && !(t->parent && negated(t->parent))) {
            const char *name = key ? key : t->key;
            if (!name)
                name = "other";
            else if (!std::strcmp(name, "tag"))
                name = "tags";
            add_element(elements, name, text_of(t));
        }
    }
}

} // namespace

extern "C" void unibrowser_search_optimize(t_linklist *tokens, t_string *out, t_dictionary *elements,
                                           const char *key)
{
    if (!tokens || !out)
        return;
    std::string text;
    t_elementlist found;
    optimize_into(tokens, text, found, key);
    string_append(out, text.c_str());
    if (elements)
        write_elements(found, elements);
}

// ---------------------------------------------------------------- escaping

std::string searchlang_escape_like(const char *text)
{
    std::string out;
    for (const char *p = text ? text : ""; *p; p++) {
        if (*p == '_' || *p == '%')
            out += '\\';
        else if (*p == '\\')
            out += *p;
        out += *p;
    }
    return out;
}

std::string searchlang_escape_quotes(const char *text)
{
    std::string out;
    for (const char *p = text ? text : ""; *p; p++) {
        if (*p == '\'')
            out += '\'';
        out += *p;
    }
    return out;
}

// A backslash counts too: doubled in the pattern, it stands for one only
// under the escape clause.
bool searchlang_needs_escape(const char *text)
{
    return text && std::strpbrk(text, "_%\\") != nullptr;
}

// ---------------------------------------------------------------- queries

std::string t_unibrowser_queryinfo::querystring() const
{
    std::string q = head + condition;
    if (!order.empty())
        q += " ORDER BY " + order + " ";
    if (limit != 0)
        q += " LIMIT " + std::to_string(limit) + " ";
    return q;
}

void t_unibrowser_queryinfo::passto(t_unibrowser_queryinfo &parent)
{
    if (!order.empty()) {
        if (parent.order.empty())
            parent.order = order;
        order.clear();
    }
    if (limit != 0) {
        if (parent.limit == 0)
            parent.limit = limit;
        limit = 0;
    }
    parent.includefactory = includefactory;
}

namespace
{

const char *const k_esc = " ESCAPE '\\' ";
const char *const k_searchindex = "_things_search";

// year, month, day separated by "-" or "/", as "%04d-%02d-%02d".
bool parse_date(const char *text, std::string &out)
{
    int y = 0, m = 0, d = 0, used = 0;
    char s1[2], s2[2];
    if (std::sscanf(text, "%d%1[-/]%d%1[-/]%d%n", &y, s1, &m, s2, &d, &used) != 5)
        return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    out = buf;
    return true;
}

std::string kind_clause(t_unibrowser_queryinfo &q, const char *v, bool neg)
{
    const std::string n = neg ? "NOT " : "";
    auto in = [&](const char *list) { return "(_kind " + n + "IN " + list + ") "; };
    auto is = [&](const char *kind) { return "(_kind IS " + n + "'" + kind + "') "; };
    if (!std::strcmp(v, "code"))
        return in("('java', 'javascript')");
    if (!std::strcmp(v, "vekobject"))
        return "(_kind " + n + "LIKE 'vekobject\\_%' ESCAPE '\\') ";
    if (!std::strcmp(v, "opengl"))
        return in("('shader', 'pass', 'material', 'model')");
    if (!std::strcmp(v, "vek"))
        return in("('vekdsp', 'vekvzt', 'vekexpr')");
    if (!std::strcmp(v, "image") || !std::strcmp(v, "picture"))
        return in("('imagefile', 'vectorimagefile')");
    if (!std::strcmp(v, "text"))
        return in("('textfile', 'json', 'xmlfile', 'yaml')");
    if (!std::strcmp(v, "other")) {
        const std::string inv = neg ? "" : "NOT ";
        return "(_kind " + inv + "IN " + unibrowser_search_knownkinds() + "AND _kind " + inv + "IN " +
               unibrowser_search_dockinds() + ") ";
    }
    if (!std::strcmp(v, "audio") || !std::strcmp(v, "sound"))
        return is("audiofile");
    if (!std::strcmp(v, "video") || !std::strcmp(v, "movie"))
        return is("moviefile");
    if (!std::strcmp(v, "snippet"))
        return is("snippetfile");
    return "(_kind IS " + n + q.value(v) + ") ";
}

// The search index's phrase for a term over some of its columns, or empty
// when the index cannot answer for it: fewer than three characters make no
// trigram, and bytes that are not UTF-8 could be read as other characters
// there than in the file table. The phrase is a value: quotes inside it are
// doubled, and nothing in it is read as the index's query syntax.
std::string index_phrase(const char *v, const char *columns)
{
    size_t chars = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(v); *p; chars++) {
        const int more = *p < 0x80             ? 0
                         : (*p & 0xe0) == 0xc0 ? 1
                         : (*p & 0xf0) == 0xe0 ? 2
                         : (*p & 0xf8) == 0xf0 ? 3
                                               : -1;
        if (more < 0 || (more == 1 && *p < 0xc2))
            return "";
        p++;
        for (int i = 0; i < more; i++, p++)
            if ((*p & 0xc0) != 0x80)
                return "";
    }
    if (chars < 3)
        return "";
    std::string phrase = std::string(columns) + "\"";
    for (const char *p = v; *p; p++) {
        if (*p == '"')
            phrase += '"';
        phrase += *p;
    }
    return phrase + "\"";
}

// Opens a clause with the rows of the search index that hold the term:
// every row its comparisons can find holds the term in one of those
// columns, so the index only spares reading the others and the rows stay
// the same. Empty when the index cannot answer; the caller closes what it
// opened with ") ".
std::string index_open(t_unibrowser_queryinfo &q, std::string phrase)
{
    if (phrase.empty())
        return "";
    return std::string("(_id IN (SELECT rowid FROM ") + k_searchindex + " WHERE " + k_searchindex +
           " MATCH " + q.value(std::move(phrase)) + ") AND ";
}

const char *const k_escclose = " ESCAPE '\\')";
const char *const k_escend = " ESCAPE '\\'";

std::string keyless_clause(t_unibrowser_queryinfo &q, const std::string &phrase, const std::string &t,
                           const char *e)
{
    const std::string open = index_open(q, phrase);
    t_clause c{q, t, e, open};
    c << "("
      << "(" << t_pat{"_filename", "", "%"} << ") OR "
      << "(" << t_pat{"_name", "", "%"};
    if (t.size() > 2) {
        c << " OR (" << t_pat{"_filename", "%", "%"} << ") OR "
          << "(" << t_pat{"_name", "%", "%"} << ") OR "
          << "(" << t_pat{"_tags", "", "%"} << "OR " << t_pat{"_tags", "% ", "%"} << ") OR "
          << "(" << t_pat{"_desc", "", "%"} << "OR " << t_pat{"_desc", "% ", "%"} << "OR "
          << t_pat{"_desc", "%.", "%"} << "OR " << t_pat{"_desc", "%-", "%"} << "OR "
          << t_pat{"_desc", "%\\_", "%", k_escclose};
    } else if (t.size() == 2) {
        // The part after an underscore always carries the escape clause:
        // without it the backslash would be a literal character.
        c << " OR " << t_pat{"_filename", "% ", "%"} << "OR " << t_pat{"_filename", "%.", "%"} << "OR "
          << t_pat{"_filename", "%-", "%"} << "OR " << t_pat{"_filename", "%\\_", "%", k_esc} << "OR "
          << t_pat{"_name", "% ", "%"} << "OR " << t_pat{"_name", "%.", "%"} << "OR "
          << t_pat{"_name", "%-", "%"} << "OR " << t_pat{"_name", "%\\_", "%", k_escend};
    }
    c << ")) ";
    if (!open.empty())
        c << ") ";
    return c.s;
}

std::string name_clause(t_unibrowser_queryinfo &q, const std::string &t, const char *e)
{
    t_clause c{q, t, e, {}};
    c << " (";
    for (const char *col : {"_filename", "_name"}) {
        c << "(" << t_pat{col, "", "%"} << "OR " << t_pat{col, "% ", "%"} << "OR " << t_pat{col, "%.", "%"}
          << "OR " << t_pat{col, "%-", "%"} << "OR " << t_pat{col, "%\\_", "%", k_escclose};
        c << (std::strcmp(col, "_filename") == 0 ? " OR " : ") ");
    }
    return c.s;
}

// What every row of a condition holds, as a query of the search index:
// the condition's alternatives (the terms between its "OR"s) each hold the
// phrase of one of their terms that is not negated, or the condition has
// no such query. The kinds, packages and last-added terms written after
// the others only narrow the last alternative.
struct t_needs {
    std::string joined; // the alternatives closed so far
    std::string current;
    bool open = false, lost = false;

    void close()
    {
        if (!open)
            return;
        if (current.empty())
            lost = true;
        else
            joined += (joined.empty() ? "(" : " OR (") + current + ")";
        current.clear();
        open = false;
    }
    // A term written with its connector, and its phrase (empty for none).
    void add(const char *connector, const std::string &phrase)
    {
        if (!std::strcmp(connector, "OR"))
            close();
        open = true;
        if (current.empty())
            current = phrase;
    }
    std::string all()
    {
        close();
        return lost ? std::string() : joined;
    }
};

// Whether a condition's query names more than one alternative.
bool needs_alternatives(const std::string &needs)
{
    return needs.find(") OR (") != std::string::npos;
}

} // namespace

t_kiv_err unibrowser_search_parse_do(t_unibrowser_queryinfo &query, t_linklist *tokens,
                                     const char *defaultkey)
{
    if (!tokens)
        return -1;
    bool written = false;
    std::vector<t_searchterm_token *> kinds, packages;
    t_searchterm_token *lastadded = nullptr;
    const std::vector<t_searchterm_token *> all = tokens_of(tokens);
    const long n = long(all.size());
    t_needs needs;
    for (long i = 0; i < n; i++) {
        t_searchterm_token *t = all[size_t(i)];
        // What the term's rows hold, for the search index: set by the terms
        // that look in the indexed columns.
        std::string phrase;
        const size_t written_before = query.condition.size();
        const char *c;
        if (!written || i == 0)
            c = negated(t) ? "NOT" : "";
        else if (negated(t))
            c = "AND NOT";
        else if (t->flags & SEARCHTERM_OR)
            c = "OR";
        else
            c = "AND";
        std::string &cond = query.condition;
        if (t->type == SEARCHTERM_GROUP) {
            if (linklist_getsize(members_of(t)) == 0)
                continue;
            // The members write straight after the opening text, into the
            // same condition, so that deep nesting copies nothing per level;
            // members that write nothing take the opening back.
            const size_t mark = cond.size(), pmark = query.params.size();
            cond += std::string(" ") + c + " ( ";
            t_unibrowser_queryinfo sub(members_of(t), query.includefactory);
            sub.depth = query.depth + 1;
            sub.plain = query.plain && !negated(t);
            sub.condition = std::move(cond);
            sub.params = std::move(query.params);
            const t_kiv_err rc = unibrowser_search_parse_do(sub, members_of(t), t->key);
            cond = std::move(sub.condition);
            query.params = std::move(sub.params);
            if (rc == 0) {
                sub.passto(query);
                phrase = sub.needs;
                cond += " ) ";
                // A group of alternatives right under the top: its rows
                // are read from the index at once. Deeper, the text would
                // add to the nesting the database's parser allows.
                if (query.depth == 0 && sub.plain && needs_alternatives(phrase)) {
                    const std::string opening = std::string(" ") + c + " ( ";
                    query.params.insert(query.params.begin() + long(pmark), phrase);
                    cond.insert(mark + opening.size(), std::string("_id IN (SELECT rowid FROM ") +
                                                           k_searchindex + " WHERE " + k_searchindex +
                                                           " MATCH ?) AND ( ");
                    cond += ") ";
                }
                written = true;
            } else {
                cond.resize(mark);
                query.params.resize(pmark);
            }
            if (cond.size() != written_before)
                needs.add(c, negated(t) ? std::string() : phrase);
            continue;
        }
        const char *key = t->key ? t->key : defaultkey;
        const char *v = text_of(t);
        const std::string like = searchlang_escape_like(v);
        const char *e = searchlang_needs_escape(v) ? k_esc : " ";
        const bool indexed = query.plain && !negated(t);
        t_clause col{query, like, e, {}};
        if (!key) {
            // Two characters look at word starts only, with no index.
            phrase = like.size() > 2 ? index_phrase(v, "") : "";
            cond += std::string(written ? c : "") + keyless_clause(query, indexed ? phrase : "", like, e);
            written = true;
        } else if (key_is(key, "name") || key_is(key, "filename")) {
            phrase = index_phrase(v, "{_filename _name} : ");
            const std::string open = indexed ? index_open(query, phrase) : "";
            cond += c + (open.empty() ? "" : " " + open) + name_clause(query, like, e) +
                    (open.empty() ? "" : ") ");
            written = true;
        } else if (key_is(key, "tag") || key_is(key, "tags")) {
            phrase = index_phrase(v, "_tags : ");
            const std::string open = indexed ? index_open(query, phrase) : "";
            col << c << (open.empty() ? "" : " ") << open.c_str() << " (" << t_pat{"_tags", "", "%"} << "OR "
                << t_pat{"_tags", "% ", "%"} << "OR " << t_pat{"_tags", "%,", "%"} << ") "
                << (open.empty() ? "" : ") ");
            cond += col.s;
            written = true;
        } else if (key_is(key, "text")) {
            col << c << " (" << t_pat{"_filtertext", "", "%"} << "OR " << t_pat{"_filtertext", "% ", "%"}
                << ") ";
            cond += col.s;
            written = true;
        } else if (key_is(key, "path") || key_is(key, "location")) {
            col << c << " (" << t_pat{"_path", "%", "%"} << ") ";
            cond += col.s;
            query.includefactory = true;
            written = true;
        } else if (key_is(key, "before") || key_is(key, "after")) {
            std::string date;
            if (parse_date(v, date)) {
                cond += std::string(c) + (key_is(key, "before") ? " (_modified < '" : " (_modified > '") +
                        date + "') ";
                written = true;
            }
        } else if (key_is(key, "collection")) {
            const size_t before = query.params.size();
            const std::string sub = unibrowser_search_collection_contents_to_string(v, query);
            if (!sub.empty()) {
                cond += c + sub;
                query.includefactory = true;
                written = true;
            } else {
                query.params.resize(before);
            }
        } else if (key_is(key, "recent")) {
            std::string list;
            for (const std::string &name : unibrowser_search_recentfiles()) {
                if (!list.empty())
                    list += ",";
                list += query.value(name);
            }
            cond += std::string(c) + " (_filename" + (std::strcmp(v, "true") ? " NOT" : "") + " IN (" + list +
                    ")) ";
            query.includefactory = true;
            written = true;
        } else if (key_is(key, "factory")) {
            query.includefactory = !std::strcmp(v, "true");
        } else if (key_is(key, "lastadded")) {
            lastadded = t;
            if (query.order.empty())
                query.order = "_added DESC";
            const long count = std::strtol(v, nullptr, 10);
            if (count > 0 && count <= 0x7fffffff && query.limit == 0)
                query.limit = int32_t(count);
        } else if (key_is(key, "kind")) {
            kinds.push_back(t);
        } else if (key_is(key, "package")) {
            packages.push_back(t);
            query.includefactory = true;
        }
        if (query.condition.size() != written_before)
            needs.add(c, negated(t) ? std::string() : phrase);
    }
    query.needs = needs.all();
    std::string &cond = query.condition;
    if (!kinds.empty()) {
        cond += written ? "AND (" : " (";
        for (size_t i = 0; i < kinds.size(); i++) {
            if (i > 0)
                cond += "OR ";
            cond += kind_clause(query, text_of(kinds[i]), negated(kinds[i]));
        }
        cond += ") ";
        written = true;
    }
    if (!packages.empty()) {
        cond += written ? "AND (" : " (";
        for (size_t i = 0; i < packages.size(); i++) {
            if (i > 0)
                cond += "OR ";
            const std::string nn = negated(packages[i]) ? "NOT " : "";
            const char *v = text_of(packages[i]);
            if (!std::strcmp(v, "NULL"))
                cond += "(_package IS " + nn + "NULL OR _package IS '') ";
            else
                cond += "(_package IS " + nn + query.value(v) + ") ";
        }
        cond += ") ";
        written = true;
    }
    if (lastadded) {
        if (written)
            cond += " AND ";
        cond += std::string(negated(lastadded) ? "NOT" : "") +
                " (_added > (SELECT _value from _environment WHERE _key IS 'builddate')) ";
        query.includefactory = true;
        written = true;
    }
    return written ? 0 : -1;
}

t_kiv_err unibrowser_search_parse(t_unibrowser_queryinfo &query, const char *defaultkey)
{
    const t_kiv_err r = unibrowser_search_parse_do(query, query.tokens, defaultkey);
    if (r == 0 && !query.includefactory)
        query.condition += std::string("AND") + unibrowser_search_factory_query();
    return r;
}

// ---------------------------------------------------------------- the search index

t_kiv_err unibrowser_search_makeindex(t_database *db)
{
    // The index keeps no copy of the texts: it reads them from the file
    // table, and the triggers give it every change of the four columns the
    // compiled terms look in, with the old texts it must take out.
    static const char *const k_steps[] = {
        "CREATE VIRTUAL TABLE IF NOT EXISTS _things_search USING fts5(_filename, _name, _tags, _desc, "
        "content='_things', content_rowid='_id', tokenize='trigram')",
        "CREATE TRIGGER IF NOT EXISTS _things_search_insert AFTER INSERT ON _things BEGIN "
        "INSERT INTO _things_search (rowid, _filename, _name, _tags, _desc) "
        "VALUES (new._id, new._filename, new._name, new._tags, new._desc); END",
        "CREATE TRIGGER IF NOT EXISTS _things_search_delete AFTER DELETE ON _things BEGIN "
        "INSERT INTO _things_search (_things_search, rowid, _filename, _name, _tags, _desc) "
        "VALUES ('delete', old._id, old._filename, old._name, old._tags, old._desc); END",
        "CREATE TRIGGER IF NOT EXISTS _things_search_update AFTER UPDATE OF _id, _filename, _name, _tags, "
        "_desc ON _things BEGIN "
        "INSERT INTO _things_search (_things_search, rowid, _filename, _name, _tags, _desc) "
        "VALUES ('delete', old._id, old._filename, old._name, old._tags, old._desc); "
        "INSERT INTO _things_search (rowid, _filename, _name, _tags, _desc) "
        "VALUES (new._id, new._filename, new._name, new._tags, new._desc); END",
        // Rows the table held before the index was made.
        "INSERT INTO _things_search (_things_search) VALUES ('rebuild')",
    };
    if (!db)
        return -1;
    for (const char *step : k_steps)
        if (db_query_direct(db, nullptr, step) != 0)
            return -1;
    return 0;
}
