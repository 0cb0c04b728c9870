// The file table, its search index and its companion as the browser's queries expect them,
// made in a database of the database layer, for the suites, the benchmark
// and the fuzz target that run compiled searches.
#pragma once

#include "browser/search/searchlang.h"
#include "kiv.h"
#include "kiv_db.h"

#include <string>
#include <vector>

namespace kivtest
{

inline t_kiv_err make_file_table(t_database *db)
{
    if (db_query(
            db, nullptr,
            "CREATE TABLE _things (_id INTEGER PRIMARY KEY, _name TEXT, _filename TEXT, _path TEXT, _kind "
            "TEXT, "
            "_type TEXT, _typedesc TEXT, _added TEXT, _created TEXT, _modified TEXT, _tags TEXT, _desc TEXT, "
            "_package TEXT, _icon TEXT, _status TEXT, _meta TEXT, _text TEXT, _refs TEXT, _aliasof TEXT, "
            "_filtertext TEXT)") != 0)
        return -1;
    if (unibrowser_search_makeindex(db) != 0)
        return -1;
    if (db_query(db, nullptr, "CREATE TABLE _environment (_key TEXT, _value TEXT)") != 0)
        return -1;
    return db_query(db, nullptr, "INSERT INTO _environment VALUES ('builddate', '2024-01-01 00:00:00')");
}

// The SQL with every placeholder replaced by its value as a quoted literal:
// the form in which the compiled texts are easiest to read and compare.
inline std::string inline_values(const std::string &sql, const std::vector<std::string> &params)
{
    std::string out;
    size_t next = 0;
    for (char c : sql) {
        if (c == '?' && next < params.size())
            out += "'" + searchlang_escape_quotes(params[next++].c_str()) + "'";
        else
            out += c;
    }
    return next == params.size() ? out : "<" + std::to_string(params.size() - next) + " values left over>";
}

// The SQL run with its values: one field (the first by default) of every
// row, or "error" when the database refuses it.
inline std::vector<std::string> run_bound(t_database *db, const std::string &sql,
                                          const std::vector<std::string> &params, long field = 0)
{
    std::vector<const char *> v;
    for (const auto &p : params)
        v.push_back(p.c_str());
    t_db_result *r = nullptr;
    if (db_query_bound(db, &r, sql.c_str(), long(v.size()), v.data()) != 0)
        return {"error"};
    std::vector<std::string> out;
    for (long i = 0; r && i < db_result_numrecords(r); i++)
        out.emplace_back(db_result_string(r, i, field) ? db_result_string(r, i, field) : "");
    if (r)
        object_free(r);
    return out;
}

} // namespace kivtest
