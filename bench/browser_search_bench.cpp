// Browser searches: compiling a search text to its SQL and values, and a
// compiled search run over a file table of 100,000 files with the indexes
// the queries lean on.
#include "kiv.h"
#include "kiv_db.h"

#include "browser/search/search_internal.h"
#include "tests/support/file_table.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

// Runs each search text through unibrowser_search_buildquery, and in the second benchmark through
// the database as well. Both benchmarks use their argument, 0 to 2, as an index into this array,
// so a text added here also needs a wider DenseRange. The first times the compiling alone. The
// second fills a table and compiles once outside the timed loop, then times only the bound query
// with the SQL and values that came out.
const char *const k_texts[] = {
    "drums",
    "kind:audio drums NOT tag:loop",
    "kind:(video OR audio) name:(kick OR snare) before:2020/1/5 lastadded:20",
};

void BM_CompileSearchText(benchmark::State &state)
{
    unibrowser_search_initclass();
    const char *text = k_texts[state.range(0)];
    for (auto _ : state) {
        // All outputs are made afresh each turn, so no compilation sees what an earlier one left;
        // making and freeing them is part of the time.
        std::string sql, optimized;
        std::vector<std::string> params;
        t_dictionary *e = dictionary_new();
        unibrowser_search_buildquery(text, sql, params, optimized, e);
        object_free(e);
        benchmark::DoNotOptimize(sql);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompileSearchText)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

t_database *file_table(long n)
{
    db_init();
    t_database *db = nullptr;
    db_open(gensym("benchtable"), nullptr, &db);
    kivtest::make_file_table(db);
    static const char *const k_kinds[] = {"audiofile", "patcher",  "imagefile",
                                          "moviefile", "textfile", "object"};
    // One file in a hundred is named after a drum, so that the texts find
    // rows and the search pays for reading them too.
    static const char *const k_stems[] = {"drums", "kick", "snare"};
    db_transaction_start(db);
    // Every column follows from i, so each run has the same rows. Row 101 is 'kick 101' in
    // /home/u/f1, an "object" tagged 'tag1', added in 2024 and modified in 2023.
    for (long i = 0; i < n; i++) {
        const char *stem = i % 100 < 3 ? k_stems[i % 100] : "file";
        db_query(
            db, nullptr,
            "INSERT INTO _things (_name, _filename, _path, _kind, _tags, _desc, _status, _added, _modified) "
            "VALUES ('%s %ld', '%s_%ld.dat', '/home/u/f%ld', '%s', 'tag%ld%s', 'a file numbered "
            "%ld', '', '%s', '%s')",
            stem, i, stem, i, i % 100, k_kinds[i % 6], i % 50, i % 8 ? "" : ", loop", i,
            i % 2 ? "2024-02-01 00:00:00" : "2023-01-01 00:00:00",
            i % 7 ? "2023-06-01 00:00:00" : "2019-06-01 00:00:00");
    }
    db_transaction_end(db);
    // Made after the rows, so the inserts need not keep six indexes up to date. The names come out
    // as things_kind and so on.
    for (const char *column : {"_kind", "_status", "_name", "_filename", "_package", "_added"})
        db_query(db, nullptr, "CREATE INDEX things%s ON _things (%s)", column, column);
    return db;
}

void BM_SearchFileTable(benchmark::State &state)
{
    unibrowser_search_initclass();
    const long n = 100000;
    t_database *db = file_table(n);
    std::string sql, optimized;
    std::vector<std::string> params;
    t_dictionary *e = dictionary_new();
    unibrowser_search_buildquery(k_texts[state.range(0)], sql, params, optimized, e);
    object_free(e);
    // Holds pointers into the strings of params, which must stay unchanged until the last query
    // has run.
    std::vector<const char *> values;
    for (const auto &p : params)
        values.push_back(p.c_str());
    long found = 0;
    for (auto _ : state) {
        t_db_result *r = nullptr;
        db_query_bound(db, &r, sql.c_str(), long(values.size()), values.data());
        // A count of -1 marks a query that gave no result object, as distinct from a search that
        // found 0 rows.
        found = r ? db_result_numrecords(r) : -1;
        if (r)
            object_free(r);
    }
    state.counters["rows"] = double(found);
    // Items are rows in the table, not rows found.
    state.SetItemsProcessed(state.iterations() * n);
    db_close(&db);
}
BENCHMARK(BM_SearchFileTable)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
