// The database layer: adding 10,000 file rows in one transaction through
// formatted queries, as the file table would be filled.
#include "kiv.h"
#include "kiv_db.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void BM_DbInsertFilesInOneTransaction(benchmark::State &state)
{
    db_init();
    const long n = state.range(0);
    for (auto _ : state) {
        t_database *db = nullptr;
        db_open(gensym("bench"), nullptr, &db);
        db_query_table_new(db, "files");
        db_query_table_addcolumn(db, "files", "filename", "VARCHAR(256)", nullptr);
        db_query_table_addcolumn(db, "files", "moddate", "DATETIME", nullptr);
        db_transaction_start(db);
        for (long i = 0; i < n; i++)
            db_query(
                db, nullptr,
                "INSERT INTO files (filename, moddate) VALUES ('file_%ld.kivpat', '2024-01-02 03:04:05')", i);
        db_transaction_end(db);
        db_close(&db);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DbInsertFilesInOneTransaction)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
