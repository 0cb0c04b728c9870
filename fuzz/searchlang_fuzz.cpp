// Fuzzing the browser's search language: any text must compile to no query
// or to SQL that the database accepts with exactly as many values as it has
// placeholders, whatever the quotes, parentheses, keys or lengths, and the
// tables must be as they were afterwards.
#include "kiv.h"
#include "kiv_db.h"

#include "browser/search/search_internal.h"
#include "kernel/console/postqueue.h"
#include "kernel/object/startup.h"
#include "tests/support/file_table.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
t_database *s_db = nullptr;

long rows()
{
    t_db_result *r = nullptr;
    if (db_query(s_db, &r, "SELECT count(*) FROM _things") != 0 || !r)
        return -1;
    const long n = db_result_long(r, 0, 0);
    object_free(r);
    return n;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    db_init();
    unibrowser_search_initclass();
    if (db_open(gensym("fuzz"), nullptr, &s_db) != 0 || kivtest::make_file_table(s_db) != 0 ||
        db_query(s_db, nullptr,
                 "INSERT INTO _things (_filename, _name, _status, _kind) VALUES ('a', 'a', '', "
                 "'patcher')") != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string sql, optimized;
    std::vector<std::string> params;
    t_dictionary *elements = dictionary_new();
    if (unibrowser_search_buildquery(text.c_str(), sql, params, optimized, elements) == 0) {
        std::vector<const char *> values;
        for (const std::string &p : params)
            values.push_back(p.c_str());
        t_db_result *r = nullptr;
        if (db_query_bound(s_db, &r, sql.c_str(), long(values.size()), values.data()) != 0)
            std::abort(); // the compiler wrote SQL the database refuses
        if (r)
            object_free(r);
        if (rows() != 1)
            std::abort();
    }
    object_free(elements);
    for (Postrow *row : postqueue_console().drain())
        postrow_free(row);
    return 0;
}
