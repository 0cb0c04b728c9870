// The database layer over an in-memory database: queries, the query
// buffer's limit, null databases, tables and keys, results read as texts,
// numbers and dates, views and transactions, and the facade's answers.
#include "kiv.h"
#include "kiv_db.h"
#include "support/kernel_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Each test gets a new in-memory database, so table names can be reused and keys start from 1
// again. db_init comes first, once for the suite.
class Database : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { db_init(); }
    void SetUp() override
    {
        ASSERT_EQ(db_open(gensym("test"), nullptr, &db), 0);
        ASSERT_TRUE(db);
    }
    void TearDown() override { db_close(&db); }
    t_database *db = nullptr;
};

TEST_F(Database, TablesKeysAndResults)
{
    ASSERT_EQ(db_query_table_new(db, "things"), 0);
    ASSERT_EQ(db_query_table_addcolumn(db, "things", "name", "VARCHAR(256)", nullptr), 0);
    ASSERT_EQ(db_query_table_addcolumn(db, "things", "size", "INTEGER", "DEFAULT 0"), 0);
    ASSERT_EQ(db_query_table_addcolumn(db, "things", "weight", "REAL", nullptr), 0);
    ASSERT_EQ(db_query_table_addcolumn(db, "things", "moddate", "DATETIME", nullptr), 0);
    // Adding a column that exists fails quietly.
    console_rows();
    EXPECT_NE(db_query_table_addcolumn(db, "things", "name", "VARCHAR(256)", nullptr), 0);
    // The console was emptied just before the failing call, so a row found here could only come
    // from that call.
    EXPECT_TRUE(console_rows().empty());

    // The values pass through variable arguments, which are not converted to fit the format: %ld
    // needs the long 12L, and a plain 12 would not do.
    ASSERT_EQ(db_query(db, nullptr,
                       "INSERT INTO things (name, size, weight, moddate) VALUES ('%s', %ld, %f, '%s')", "a",
                       12L, 2.5, "2024-03-05 06:07:08"),
              0);
    long id = 0;
    db_query_getlastinsertid(db, &id);
    // The table numbers its rows itself: no key is given in either insert, and the first row gets
    // 1, the second 2.
    EXPECT_EQ(id, 1);
    // Leaves weight and moddate null on purpose, for the checks on null fields below; size falls
    // back to its default.
    ASSERT_EQ(db_query(db, nullptr, "INSERT INTO things (name) VALUES ('b')"), 0);
    db_query_getlastinsertid(db, &id);
    EXPECT_EQ(id, 2);

    t_db_result *r = nullptr;
    ASSERT_EQ(db_query(db, &r, "SELECT thing_id, name, size, weight, moddate FROM things ORDER BY thing_id"),
              0);
    ASSERT_TRUE(r);
    EXPECT_EQ(db_result_numrecords(r), 2);
    EXPECT_EQ(db_result_numfields(r), 5);
    EXPECT_STREQ(db_result_fieldname(r, 0), "thing_id"); // the singular of the table's name
    // The arguments are the record and then the field, both counted from 0: record 0, field 1 is
    // the name in the first row.
    EXPECT_STREQ(db_result_string(r, 0, 1), "a");
    EXPECT_EQ(db_result_long(r, 0, 2), 12);
    EXPECT_FLOAT_EQ(db_result_float(r, 0, 3), 2.5f);
    // The expected seconds are computed from the same date parts, so no fixed number has to be
    // kept here.
    t_datetime dt{2024, 3, 5, 6, 7, 8, 0};
    EXPECT_EQ(db_result_datetimeinseconds(r, 0, 4), systime_datetoseconds(&dt));
    EXPECT_EQ(db_result_string(r, 1, 4), nullptr); // null fields
    // As a number, a null field cannot be told from a stored 0; only the null pointer from
    // db_result_string shows the difference.
    EXPECT_EQ(db_result_long(r, 1, 4), 0);
    EXPECT_EQ(db_result_datetimeinseconds(r, 1, 4), 0u);
    // Reading by index has not moved the cursor, so the first call still returns row 0. After two
    // rows it returns null, until a reset puts it back to the start.
    char **rec = db_result_nextrecord(r);
    ASSERT_TRUE(rec);
    EXPECT_STREQ(rec[1], "a");
    ASSERT_TRUE(db_result_nextrecord(r));
    EXPECT_EQ(db_result_nextrecord(r), nullptr);
    db_result_reset(r);
    EXPECT_STREQ(db_result_nextrecord(r)[1], "a");
    // Clearing drops the records but keeps the object, which still has to be freed.
    db_result_clear(r);
    EXPECT_EQ(db_result_numrecords(r), 0);
    object_free(r);

    // Dates written and read back.
    char text[32];
    // The return value is the length of the text: 10 for the date, 1 for the blank, 8 for the
    // time.
    EXPECT_EQ(db_util_datetostring(systime_datetoseconds(&dt), text), 19);
    EXPECT_STREQ(text, "2024-03-05 06:07:08");
    unsigned long secs = 0;
    db_util_stringtodate("2024-03-05", &secs);
    t_datetime day{2024, 3, 5, 0, 0, 0, 0};
    // A text without a time is read as midnight of that day.
    EXPECT_EQ(secs, systime_datetoseconds(&day));
}

TEST_F(Database, AnOverlongQueryRunsNothing)
{
    ASSERT_EQ(db_query_table_new(db, "files"), 0);
    std::string big(5000, 'x');
    console_rows();
    // The INSERT is complete at the front, and the overlong part is only an SQL comment. Cutting
    // the text to fit and running it would therefore add a row; the count of 0 below shows that
    // nothing ran.
    EXPECT_EQ(db_query(db, nullptr, "INSERT INTO files (file_id) VALUES (1); -- %s", big.c_str()), -1);
    t_db_result *r = nullptr;
    ASSERT_EQ(db_query(db, &r, "SELECT COUNT(*) FROM files"), 0);
    EXPECT_EQ(db_result_long(r, 0, 0), 0);
    object_free(r);
    // The limit is the buffer's: 4,095 characters run.
    std::string pad(4095 - std::strlen("SELECT 1 -- "), 'y');
    // "SELECT 1 -- " has 12 characters, so the padding has 4,083 and the whole text is exactly
    // 4,095 long.
    EXPECT_EQ(db_query(db, nullptr, "SELECT 1 -- %s", pad.c_str()), 0);
    // The z after the placeholder makes it 4,096, one too many.
    EXPECT_EQ(db_query(db, nullptr, "SELECT 1 -- %sz", pad.c_str()), -1);
}

TEST_F(Database, NullDatabasesAndResults)
{
    t_db_result *r = nullptr;
    // The two calls differ without a database: the formatted one returns 0, as if it had worked,
    // and the direct one returns -1. A result of 0 alone does not prove that a query ran.
    EXPECT_EQ(db_query(nullptr, &r, "SELECT 1"), 0);
    EXPECT_EQ(db_query_direct(nullptr, &r, "SELECT 1"), -1);
    EXPECT_EQ(db_result_nextrecord(nullptr), nullptr);
    EXPECT_EQ(db_result_numrecords(nullptr), 0);
    EXPECT_EQ(db_result_numfields(nullptr), 0);
    db_result_reset(nullptr);
    db_result_clear(nullptr);
    EXPECT_EQ(db_view_setquery(nullptr, const_cast<char *>("x")), -1);
    EXPECT_EQ(db_view_getresult(nullptr, nullptr), -1);
    // A failing statement reports and fails.
    EXPECT_EQ(db_query_direct(db, &r, "SELECT * FROM nowhere"), -1);
    // Nothing above has set r, so after a failure there is no result to free.
    EXPECT_EQ(r, nullptr);
}

TEST_F(Database, ViewsAndTransactions)
{
    ASSERT_EQ(db_query_table_new(db, "items"), 0);
    ASSERT_EQ(db_transaction_start(db), 0);
    for (int i = 0; i < 3; i++)
        db_query(db, nullptr, "INSERT INTO items (item_id) VALUES (%d)", i + 1);
    // A flush in the middle of a transaction does not end it: db_transaction_end must still
    // succeed, and the rows are there for the view afterwards.
    ASSERT_EQ(db_transaction_flush(db), 0);
    ASSERT_EQ(db_transaction_end(db), 0);
    t_db_view *v = nullptr;
    ASSERT_EQ(db_view_create(db, "SELECT item_id FROM items", &v), 0);
    t_db_result *r = nullptr;
    // Unlike the results of db_query, a view's result is not freed here, and r should not be used
    // once the view has been removed.
    ASSERT_EQ(db_view_getresult(v, &r), 0);
    EXPECT_EQ(db_result_numrecords(r), 3);
    // A new query replaces the view's rows: of the keys 1, 2 and 3, two are above 1. The result is
    // fetched again instead of reading on from the old one.
    ASSERT_EQ(db_view_setquery(v, const_cast<char *>("SELECT item_id FROM items WHERE item_id > 1")), 0);
    ASSERT_EQ(db_view_getresult(v, &r), 0);
    EXPECT_EQ(db_result_numrecords(r), 2);
    db_view_remove(db, &v);
    EXPECT_EQ(v, nullptr);
}

TEST_F(Database, AFileDatabaseKeepsItsRows)
{
    std::string file = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/kivdbtest.db";
    // A file left from an earlier run would already contain the table and row 7, so it goes first.
    std::remove(file.c_str());
    t_database *f = nullptr;
    ASSERT_EQ(db_open(gensym("file"), file.c_str(), &f), 0);
    db_query_table_new(f, "rows");
    db_query(f, nullptr, "INSERT INTO rows (row_id) VALUES (7)");
    db_close(&f);
    EXPECT_EQ(f, nullptr);
    // Opened again only after the first handle was closed, so the row must come from the file and
    // not from memory.
    ASSERT_EQ(db_open_ext(gensym("file"), file.c_str(), &f, 1), 0);
    t_db_result *r = nullptr;
    ASSERT_EQ(db_query(f, &r, "SELECT row_id FROM rows"), 0);
    // The key 7 was given explicitly; automatic numbering would have started at 1, so this is the
    // stored row.
    EXPECT_EQ(db_result_long(r, 0, 0), 7);
    object_free(r);
    EXPECT_NE(db_query(f, nullptr, "INSERT INTO rows (row_id) VALUES (8)"), 0); // read-only
    db_close(&f);
    std::remove(file.c_str());
}

// Uses no fixture and opens no database. The facade must still answer each call with a plain
// failure, zero or null, and leave the result pointer alone.
TEST(FileDatabase, FacadeAnswersAndEscapes)
{
    t_db_result *r = nullptr;
    EXPECT_EQ(kivdb_query_direct(&r, "SELECT 1"), -1);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(kivdb_getstate(), -1);
    EXPECT_EQ(kivdb_getprogress(), -1);
    EXPECT_EQ(kivdb_addfile("/x"), -1);
    EXPECT_EQ(kivdb_user_singleton_exists("/x"), 0);
    EXPECT_EQ(kivdb_vlurepos(), nullptr);
    EXPECT_EQ(kivdb_object_typed(nullptr, gensym("jpatcher")), nullptr);
    EXPECT_EQ(kivdb_search_or(&r, "%s", "x"), -1);
    // Enumerating lists nothing; without type flags the filter is asked
    // once for the folder and its text is freed.
    static int16_t s_asked = 0;
    // Static, like the folder above it, because the filter is passed as a plain function pointer
    // and such a lambda cannot capture locals.
    static int s_calls = 0;
    auto filter = [](long, int16_t path) -> t_object * {
        s_asked = path;
        s_calls++;
        return reinterpret_cast<t_object *>(string_new("filtered"));
    };
    kivdb_enumerate_path(nullptr, nullptr, -5, nullptr, filter, 0, nullptr);
    kivdb_enumerate_path(nullptr, nullptr, -6, nullptr, filter, 1, nullptr);
    // The count of types is 0 in the first call and 1 in the second. Only the first asks the
    // filter, so the count is 1 and the folder recorded is still -5, not -6.
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(s_asked, -5);
    char *out = nullptr;
    const char *plain = "no quotes";
    EXPECT_EQ(kivdb_escape_singlequotes(plain, &out), 0);
    // Without a quote the very same pointer comes back and must not be freed; a return value of 1
    // marks a new text that the caller owns.
    EXPECT_EQ(out, plain);
    EXPECT_EQ(kivdb_escape_singlequotes("it's", &out), 1);
    EXPECT_STREQ(out, "it''s");
    sysmem_freeptr(out);
    char buf[32];
    // Writes into the caller's buffer, which must have room for the doubled quotes: 8 characters
    // become 10 here, plus the terminator.
    kivdb_escape_doublequotes("say \"hi\"", buf);
    EXPECT_STREQ(buf, "say \"\"hi\"\"");
}

} // namespace
