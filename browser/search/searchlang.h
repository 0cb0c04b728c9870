// The query a search compiles into: the condition text the compiler writes,
// with the head, order and limit around it. Every text that comes from the
// search stands in the condition as a "?" placeholder whose value is the
// next of params, in order: outside input never becomes SQL text.
#pragma once

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "kiv_db.h"

#include <initializer_list>
#include <string>
#include <vector>

struct t_unibrowser_queryinfo {
    t_unibrowser_queryinfo(struct _linklist *list, bool factory) : tokens(list), includefactory(factory) {}

    struct _linklist *tokens; // not owned
    std::string head;         // the SELECT part; empty for sub-queries
    std::string condition;
    std::string order; // the ORDER BY expression, empty for none
    bool includefactory;
    int32_t limit = 0;
    std::vector<std::string> params;
    // What every row the condition finds holds, as a query of the search
    // index (empty when nothing is known), and how deep in groups the
    // condition stands.
    std::string needs;
    int depth = 0;
    // Whether no NOT reaches the condition where it stands. Only there may
    // a term read its rows from the index first: a term the index rules
    // out reads false where its comparisons over an empty column read NULL,
    // and a NOT would turn the one into a match and not the other.
    bool plain = false;

    // A placeholder for a value, which joins params.
    const char *value(std::string text)
    {
        params.push_back(std::move(text));
        return "?";
    }

    // head + condition + order + limit, ready to run.
    std::string querystring() const;
    // A sub-query's order, limit and factory flag move to its parent.
    void passto(t_unibrowser_queryinfo &parent);
};

// One LIKE comparison: the column, the text between the pattern's head and
// tail (bound as a value), and the escape clause (the term's by default).
struct t_pat {
    const char *column, *before, *after, *escape = nullptr;
};

// Writes a clause piece by piece. The values join the query when their
// comparison is written, so that they follow the placeholders' order:
// "<<" runs its operands from left to right, which "+" does not promise.
struct t_clause {
    t_unibrowser_queryinfo &q;
    const std::string &t; // the term, escaped for LIKE
    const char *e;        // its escape clause
    std::string s;
    t_clause &operator<<(const char *text)
    {
        s += text;
        return *this;
    }
    t_clause &operator<<(const t_pat &p)
    {
        s += p.column;
        s += " LIKE ";
        s += q.value(p.before + t + p.after);
        s += p.escape ? p.escape : e;
        return *this;
    }
    // The comparisons with the joiner between them.
    t_clause &chain(std::initializer_list<t_pat> pats, const char *joiner)
    {
        const char *between = "";
        for (const t_pat &p : pats) {
            *this << between << p;
            between = joiner;
        }
        return *this;
    }
};

// Compiles the query's tokens into its condition: 0 when something was
// written (then the factory-content filter follows unless the query asks
// for factory content), -1 when nothing was.
t_kiv_err unibrowser_search_parse(t_unibrowser_queryinfo &query, const char *defaultkey);
t_kiv_err unibrowser_search_parse_do(t_unibrowser_queryinfo &query, struct _linklist *tokens,
                                     const char *defaultkey);

// Makes the search index over the file table "_things" (a trigram index of
// its file names, names, tags and descriptions, kept in step with the
// table by triggers) and fills it with the rows already there. Compiled
// terms of three characters or more read their candidate rows from it.
// 0, or -1 when the database refuses it.
t_kiv_err unibrowser_search_makeindex(t_database *db);

// The search-language escapes. For LIKE patterns (bound as values, so
// quotes stay as they are): a backslash before "_" and "%", backslashes
// doubled. For texts that must stand between single quotes: single quotes
// doubled.
std::string searchlang_escape_like(const char *text);
std::string searchlang_escape_quotes(const char *text);
// Whether a LIKE pattern made from this text needs the escape clause.
bool searchlang_needs_escape(const char *text);

// What the compiler takes from the search execution: the condition of a
// named collection (empty when not found; may hand order, limit and the
// factory flag to the query, and adds its values to the query's params),
// and the recent files' names.
std::string unibrowser_search_collection_contents_to_string(const char *value, t_unibrowser_queryinfo &query);
std::vector<std::string> unibrowser_search_recentfiles();
