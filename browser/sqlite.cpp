// The classes behind the database layer. A database object opens its file
// (or an in-memory database when it has none) and runs SQL texts; each run
// hands back a result object holding every record as zero-terminated texts,
// so that callers read records and fields by index, as often as they like.

#include "browser/sqlite.h"

#include "kernel/object/attributes_internal.h"

#include "kiv.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Wraps SQLite in three object classes: a connection, a result that holds copied records, and a
// view that runs a stored query again on request. Both ways of running SQL with a result go
// through db_run, which prepares, binds and steps each statement and copies the rows out, so a
// result stays readable after its statements are finalized. Transactions use a shorter path that
// returns no records. The class pointers are shared by the whole file and filled by
// sqlite_initclass, which must run before an object is made. A result belongs to whoever asked for
// it, except that a view frees its own.
struct t_sqlite_result {
    t_object ob;
    // Held by pointer because object_alloc hands out plain memory and runs no C++ constructors:
    // result_new makes both vectors and result_free deletes them.
    std::vector<std::string> *names;
    std::vector<std::vector<char *>> *records; // null fields stay null
    // The index of the record nextrecord gives next. Reading by index neither uses nor moves it.
    long cursor;
};

struct t_sqlite {
    t_object ob;
    sqlite3 *db;
    t_symbol *dbname;
    t_symbol *filename;
    t_atom_long rambased;
    t_atom_long readonly;
    // Nonzero posts the errors of db_run to the console. The transaction calls report failure only
    // through their return value.
    t_atom_long log;
};

struct t_sqlite_view {
    t_object ob;
    // Not owned: the database must outlive its views, as getresult runs the query through this
    // pointer.
    t_sqlite *owner;
    t_symbol *query;
    t_object *result;
};

// Each is set once its class is registered. s_db also tells sqlite_initclass that the work is
// done.
t_kivclass *s_db = nullptr, *s_result = nullptr, *s_view = nullptr;

// ---------------------------------------------------------------- results

void result_clear(t_sqlite_result *x)
{
    // The field texts come from sysmem_newptr, so clearing the vectors alone would leak them. They
    // have to be freed one by one first.
    if (x->records)
        for (auto &rec : *x->records)
            for (char *f : rec)
                sysmem_freeptr(f);
    if (x->records)
        x->records->clear();
    if (x->names)
        x->names->clear();
    x->cursor = 0;
}

void *result_new()
{
    auto *x = static_cast<t_sqlite_result *>(object_alloc(s_result));
    if (x) {
        x->names = new std::vector<std::string>;
        x->records = new std::vector<std::vector<char *>>;
    }
    return x;
}

void result_free(t_sqlite_result *x)
{
    result_clear(x);
    delete x->names;
    delete x->records;
}

// Gives the record's array of field pointers and moves on, or null after the last one. The array
// stays the result's property and is valid until the result is cleared or freed.
char **result_nextrecord(t_sqlite_result *x)
{
    if (!x || size_t(x->cursor) >= x->records->size())
        return nullptr;
    return (*x->records)[size_t(x->cursor++)].data();
}

void result_reset(t_sqlite_result *x)
{
    x->cursor = 0;
}

t_atom_long result_numrecords(t_sqlite_result *x)
{
    return t_atom_long(x->records->size());
}

// The names are taken along with a first row, so a query that finds nothing reports 0 fields, not
// the number of its columns.
t_atom_long result_numfields(t_sqlite_result *x)
{
    return t_atom_long(x->names->size());
}

char *result_fieldname(t_sqlite_result *x, t_atom_long index)
{
    if (index < 0 || size_t(index) >= x->names->size())
        return nullptr;
    return (*x->names)[size_t(index)].data();
}

// Null means either an index out of range or an SQL NULL, while an empty text comes back as "".
// Checking the field against the names is enough, because all records kept come from one statement
// and have the same width.
char *result_value(t_sqlite_result *x, t_atom_long record, t_atom_long field)
{
    if (record < 0 || size_t(record) >= x->records->size() || field < 0 || size_t(field) >= x->names->size())
        return nullptr;
    return (*x->records)[size_t(record)][size_t(field)];
}

// ---------------------------------------------------------------- databases

void *db_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_sqlite *>(object_alloc(s_db));
    if (!x)
        return nullptr;
    // Set before the attribute arguments are read, so that an argument can still turn it off.
    // Those arguments in turn must be read before the open, which needs filename and readonly.
    x->log = 1;
    attr_args_process(&x->ob, short(argc), argv);
    int flags = x->readonly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const char *file = (x->filename && x->filename->name[0]) ? x->filename->name : ":memory:";
    if (sqlite3_open_v2(file, &x->db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        error("%s: can't open database: %s", x->dbname ? x->dbname->name : "sqlite",
              x->db ? sqlite3_errmsg(x->db) : "no memory");
        // SQLite usually hands out a handle even when opening fails; freeing the object closes it
        // through db_free.
        object_free(x);
        return nullptr;
    }
    // When another connection holds a lock, a statement keeps trying for up to two seconds before
    // it fails as busy.
    sqlite3_busy_timeout(x->db, 2000);
    return x;
}

void db_free(t_sqlite *x)
{
    if (x->db)
        sqlite3_close_v2(x->db);
    x->db = nullptr;
}

// Runs every statement of the text; the records of the last one that
// returned any go into the result. The texts of params fill the text's
// placeholders in order, as values, never as SQL; a count that does not
// match the placeholders fails the whole run.
t_atom_long db_run(t_sqlite *x, const char *sql, t_atom_long nparams, const char **params, t_object **result)
{
    if (result)
        *result = nullptr;
    if (!x || !x->db || !sql)
        return -1;
    // Without a result pointer the statements still run to their end, but their rows are dropped.
    t_sqlite_result *r = result ? static_cast<t_sqlite_result *>(result_new()) : nullptr;
    const char *tail = sql;
    int rc = SQLITE_OK;
    t_atom_long bound = 0;
    while (tail && *tail) {
        sqlite3_stmt *st = nullptr;
        // Compiles one statement and moves tail behind it, which is how the loop walks through a
        // text with several.
        rc = sqlite3_prepare_v2(x->db, tail, -1, &st, &tail);
        if (rc != SQLITE_OK)
            break;
        if (!st)
            continue; // white space or a comment
        const int wanted = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= wanted && rc == SQLITE_OK; i++) {
            // bound runs on across statements: with two placeholders in the first and one in the
            // second, params[0] and params[1] go to the first and params[2] to the second. A null
            // text counts as a missing value.
            if (bound >= nparams || !params || !params[bound])
                rc = SQLITE_RANGE;
            else
                rc = sqlite3_bind_text(st, i, params[bound++], -1, SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            break;
        }
        int cols = sqlite3_column_count(st);
        bool named = false;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!r)
                continue;
            // The first row of a statement throws out the records of an earlier one. A later
            // statement without rows never gets here, so the earlier records stay.
            if (!named) {
                result_clear(r);
                for (int c = 0; c < cols; c++)
                    r->names->emplace_back(sqlite3_column_name(st, c) ? sqlite3_column_name(st, c) : "");
                named = true;
            }
            std::vector<char *> rec(size_t(cols), nullptr);
            for (int c = 0; c < cols; c++) {
                const unsigned char *t = sqlite3_column_text(st, c);
                if (!t)
                    continue;
                // The length is asked for after the text, since fetching the text may convert the
                // value and change its size in bytes.
                int n = sqlite3_column_bytes(st, c);
                rec[size_t(c)] = static_cast<char *>(sysmem_newptr(n + 1));
                if (rec[size_t(c)]) {
                    std::memcpy(rec[size_t(c)], t, size_t(n));
                    rec[size_t(c)][n] = 0;
                }
            }
            r->records->push_back(std::move(rec));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            break;
        // A finished statement reports SQLITE_DONE, but the checks after the loop take only
        // SQLITE_OK as success.
        rc = SQLITE_OK;
    }
    // Catches surplus values: one placeholder with two params ends with bound = 1 and nparams = 2,
    // and the run returns -1.
    if (rc == SQLITE_OK && bound != nparams)
        rc = SQLITE_RANGE;
    if (rc != SQLITE_OK) {
        if (x->log)
            error("%s: %s", x->dbname ? x->dbname->name : "sqlite", sqlite3_errmsg(x->db));
        if (r)
            object_free(r);
        return -1;
    }
    if (result)
        *result = &r->ob;
    return 0;
}

t_atom_long db_execstring(t_sqlite *x, const char *sql, t_object **result)
{
    // Passes no values, so a text that contains placeholders fails here.
    return db_run(x, sql, 0, nullptr, result);
}

t_atom_long db_execbound(t_sqlite *x, const char *sql, t_atom_long nparams, const char **params,
                         t_object **result)
{
    return db_run(x, sql, nparams, params, result);
}

t_atom_long db_getlastinsertid(t_sqlite *x)
{
    return x && x->db ? t_atom_long(sqlite3_last_insert_rowid(x->db)) : 0;
}

t_atom_long db_simple(t_sqlite *x, const char *sql)
{
    if (!x || !x->db)
        return -1;
    return sqlite3_exec(x->db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

t_atom_long db_starttransaction(t_sqlite *x)
{
    return db_simple(x, "BEGIN TRANSACTION");
}

t_atom_long db_endtransaction(t_sqlite *x)
{
    return db_simple(x, "COMMIT TRANSACTION");
}

// The work of an open transaction reaches the file, and a new one begins.
t_atom_long db_flush(t_sqlite *x)
{
    // In autocommit mode no transaction is open, so there is nothing to write out, and that counts
    // as success.
    if (!x || !x->db || sqlite3_get_autocommit(x->db))
        return 0;
    return db_endtransaction(x) == 0 ? db_starttransaction(x) : -1;
}

t_object *db_createview(t_sqlite *x, t_symbol *query)
{
    auto *v = static_cast<t_sqlite_view *>(object_alloc(s_view));
    if (!v)
        return nullptr;
    // Nothing runs yet: the query is first executed when getresult is called.
    v->owner = x;
    v->query = query;
    return &v->ob;
}

void db_removeview(t_sqlite *, t_object *view)
{
    if (view)
        object_free(view);
}

// ---------------------------------------------------------------- views

void view_free(t_sqlite_view *v)
{
    if (v->result)
        object_free(v->result);
    v->result = nullptr;
}

// The records of the view's query as they are now; the view keeps the
// result until the next call.
t_object *view_getresult(t_sqlite_view *v, t_symbol *)
{
    // Frees only the stored result, not the view. A result handed out by an earlier call is
    // therefore invalid from here on.
    view_free(v);
    // If the query is empty or fails, the result stays null and the caller gets null.
    if (v->owner && v->query && v->query->name[0])
        db_execstring(v->owner, v->query->name, &v->result);
    return v->result;
}

} // namespace

void sqlite_initclass(void)
{
    if (s_db)
        return;
    t_kivclass *c =
        class_new("sqlite", as_method(db_new), as_method(db_free), sizeof(t_sqlite), nullptr, A_GIMME, 0);
    class_addmethod(c, as_method(db_execstring), "execstring", A_CANT, 0);
    class_addmethod(c, as_method(db_execbound), "execbound", A_CANT, 0);
    class_addmethod(c, as_method(db_getlastinsertid), "getlastinsertid", A_CANT, 0);
    class_addmethod(c, as_method(db_starttransaction), "starttransaction", A_CANT, 0);
    class_addmethod(c, as_method(db_endtransaction), "endtransaction", A_CANT, 0);
    class_addmethod(c, as_method(db_flush), "flush", A_CANT, 0);
    class_addmethod(c, as_method(db_createview), "createview", A_CANT, 0);
    class_addmethod(c, as_method(db_removeview), "removeview", A_CANT, 0);
    // The attributes write straight into the struct at these offsets, so each type named here must
    // match its field: "symbol" for a t_symbol pointer, "long" for a t_atom_long.
    class_addattr(c,
                  attr_offset_new("db", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_sqlite, dbname)));
    class_addattr(
        c, attr_offset_new("filename", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_sqlite, filename)));
    class_addattr(
        c, attr_offset_new("rambased", gensym("long"), 0, nullptr, nullptr, offsetof(t_sqlite, rambased)));
    class_addattr(
        c, attr_offset_new("readonly", gensym("long"), 0, nullptr, nullptr, offsetof(t_sqlite, readonly)));
    class_addattr(c, attr_offset_new("log", gensym("long"), 0, nullptr, nullptr, offsetof(t_sqlite, log)));
    class_register(gensym("nobox"), c);
    s_db = c;

    c = class_new("sqlite_result", as_method(result_new), as_method(result_free), sizeof(t_sqlite_result),
                  nullptr, 0);
    class_addmethod(c, as_method(result_nextrecord), "nextrecord", A_CANT, 0);
    class_addmethod(c, as_method(result_reset), "reset", A_CANT, 0);
    class_addmethod(c, as_method(result_clear), "clear", A_CANT, 0);
    class_addmethod(c, as_method(result_numrecords), "numrecords", A_CANT, 0);
    class_addmethod(c, as_method(result_numfields), "numfields", A_CANT, 0);
    class_addmethod(c, as_method(result_fieldname), "fieldnamebyindex", A_CANT, 0);
    class_addmethod(c, as_method(result_value), "valuebyindex", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_result = c;

    // Registered without a constructor: views are made by db_createview, which also sets the owner
    // they need to run their query.
    c = class_new("sqlite_view", nullptr, as_method(view_free), sizeof(t_sqlite_view), nullptr, 0);
    class_addmethod(c, as_method(view_getresult), "getresult", A_CANT, 0);
    class_addattr(
        c, attr_offset_new("query", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_sqlite_view, query)));
    class_register(gensym("nobox"), c);
    s_view = c;
}
