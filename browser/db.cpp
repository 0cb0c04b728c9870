// The database layer: plain functions over the outside classes "sqlite" and
// "sqlite_result". The methods are fetched once by db_init and called
// through the table, not sent as messages per call. Also the file-database
// facade, which in this system has no index behind it.

#include "browser/sqlite.h"

#include "kiv.h"
#include "kiv_db.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

using t_execstring = t_atom_long (*)(t_object *, const char *, t_object **);
using t_dbonly = t_atom_long (*)(t_object *);
using t_createview = t_object *(*)(t_object *, t_symbol *);
using t_removeview = void (*)(t_object *, t_object *);
using t_getresult = t_object *(*)(t_object *, t_symbol *);
using t_nextrecord = char **(*)(t_object *);
using t_resultonly = void (*)(t_object *);
using t_resultcount = t_atom_long (*)(t_object *);
using t_fieldname = char *(*)(t_object *, t_atom_long);
using t_value = char *(*)(t_object *, t_atom_long, t_atom_long);

// Table of method pointers shared by the db_* wrappers, each typed with the argument list it is
// called with. The database, a view and a result are separate objects, so db_init takes the
// entries from one sample of each. The wrappers test an entry before calling it and fall back to a
// failure code, null or 0 when it is null.
struct t_bound {
    t_execstring execstring;
    t_dbonly getlastinsertid, starttransaction, endtransaction, flush;
    t_createview createview;
    t_removeview removeview;
    t_getresult getresult;
    t_nextrecord nextrecord;
    t_resultonly reset, clear;
    t_resultcount numrecords, numfields;
    t_fieldname fieldnamebyindex;
    t_value valuebyindex;
};

// Value-initialised so that each entry is null until db_init fills it, which is what the tests in
// the wrappers rely on.
t_bound s_m{};
// Set at the end of db_init, so an attempt that could not open its sample database leaves it 0 and
// a later call tries again.
char s_bound = 0;

// Looks a method up by name on a live object and casts it to F. Nothing checks the signature, so F
// must match the real method exactly, in argument order as well as types.
template <class F> F fetch(t_object *x, const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(zgetfn(x, gensym(name))));
}

} // namespace

extern "C" {

// Creates a throwaway database, view and result, reads the method pointers from them and frees all
// three. Later calls return at once.
void db_init(void)
{
    if (s_bound)
        return;
    sqlite_initclass();
    t_database *db = nullptr;
    // No path is given, so the sample is created from its name alone.
    if (db_open_ext(gensym("template"), nullptr, &db, 0) != 0 || !db)
        return;
    s_m.execstring = fetch<t_execstring>(db, "execstring");
    s_m.getlastinsertid = fetch<t_dbonly>(db, "getlastinsertid");
    s_m.starttransaction = fetch<t_dbonly>(db, "starttransaction");
    s_m.endtransaction = fetch<t_dbonly>(db, "endtransaction");
    s_m.flush = fetch<t_dbonly>(db, "flush");
    s_m.createview = fetch<t_createview>(db, "createview");
    s_m.removeview = fetch<t_removeview>(db, "removeview");
    // getresult is looked up on a view and not on the database, so a view has to exist for a
    // moment. It is made through the entry fetched just above.
    t_object *view = s_m.createview ? s_m.createview(db, gensym("")) : nullptr;
    if (view)
        s_m.getresult = fetch<t_getresult>(view, "getresult");
    // A result object can be created by class name, which saves running a query just to have one
    // to look methods up on.
    t_object *r = static_cast<t_object *>(object_new(gensym("nobox"), gensym("sqlite_result")));
    if (r) {
        s_m.nextrecord = fetch<t_nextrecord>(r, "nextrecord");
        s_m.reset = fetch<t_resultonly>(r, "reset");
        s_m.clear = fetch<t_resultonly>(r, "clear");
        s_m.numrecords = fetch<t_resultcount>(r, "numrecords");
        s_m.numfields = fetch<t_resultcount>(r, "numfields");
        s_m.fieldnamebyindex = fetch<t_fieldname>(r, "fieldnamebyindex");
        s_m.valuebyindex = fetch<t_value>(r, "valuebyindex");
        object_free(r);
    }
    // The view goes back to the database that made it while that database still exists, hence
    // before the object_free below.
    if (view)
        s_m.removeview(db, view);
    object_free(db);
    // Reached even if the view or the result could not be made. Their entries then stay null for
    // good, and the wrappers that use them give their fallback values.
    s_bound = 1;
}

t_kiv_err db_open(t_symbol *dbname, const char *fullpath, t_database **db)
{
    return db_open_ext(dbname, fullpath, db, 0);
}

// The pointer behind db is read before it is written: an object already there is freed first. The
// caller must therefore pass either null or a live database in it, never an uninitialised
// variable. After a failure it is null.
t_kiv_err db_open_ext(t_symbol *dbname, const char *fullpath, t_database **db, long flags)
{
    if (!db)
        return -1;
    if (*db)
        object_free(*db);
    *db = nullptr;
    // Eight atoms is the exact maximum, four name and value pairs: @rambased, @readonly, @filename
    // and @db. A writable file uses six, a database without a path two. Another attribute needs a
    // larger array.
    t_atom args[8];
    long n = 0;
    char conformed[MAX_PATH_CHARS];
    if (fullpath) {
        // A path that cannot be conformed fails here, after the previous database has already been
        // freed.
        if (path_nameconform(fullpath, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
            return -1;
        atom_setsym(args + n++, gensym("@rambased"));
        atom_setlong(args + n++, 0);
        // Only the lowest bit of flags is looked at, and only when there is a path; without one
        // the flag has no effect.
        if (flags & 1) {
            atom_setsym(args + n++, gensym("@readonly"));
            atom_setlong(args + n++, 1);
        }
        atom_setsym(args + n++, gensym("@filename"));
        atom_setsym(args + n++, gensym(conformed));
    }
    atom_setsym(args + n++, gensym("@db"));
    atom_setsym(args + n++, dbname ? dbname : gensym(""));
    *db = static_cast<t_database *>(object_new_typed(gensym("nobox"), gensym("sqlite"), n, args));
    return *db ? 0 : -1;
}

// Clears the caller's pointer after freeing, so closing twice does nothing the second time.
t_kiv_err db_close(t_database **db)
{
    if (db && *db) {
        object_free(*db);
        *db = nullptr;
    }
    return 0;
}

t_kiv_err db_vquery(t_database *db, t_db_result **result, const char *fmt, va_list args)
{
    char buf[DB_QUERY_BUFFER];
    int n = vsnprintf(buf, sizeof buf, fmt ? fmt : "", args);
    // vsnprintf returns the length the whole text would need without its terminator. A length
    // equal to the buffer size has already lost its last character, so the longest accepted text
    // is DB_QUERY_BUFFER - 1 characters. A longer one is refused and not run in part.
    if (n < 0 || n >= DB_QUERY_BUFFER) {
        cpost("DB: Query Overrun!\n");
        return -1;
    }
    if (!db || !s_m.execstring)
        return -1;
    return t_kiv_err(s_m.execstring(db, buf, result));
}

// A null database counts as success here and leaves result untouched, while db_vquery and
// db_query_direct return -1 for it. A return of 0 is thus no proof that a result was set.
t_kiv_err db_query(t_database *db, t_db_result **result, const char *fmt, ...)
{
    if (!db)
        return 0;
    va_list ap;
    va_start(ap, fmt);
    t_kiv_err r = db_vquery(db, result, fmt, ap);
    va_end(ap);
    return r;
}

// Hands the text over as it is: percent signs have no special meaning and DB_QUERY_BUFFER sets no
// limit.
t_kiv_err db_query_direct(t_database *db, t_db_result **result, const char *sql)
{
    if (!db || !s_m.execstring)
        return -1;
    return t_kiv_err(s_m.execstring(db, sql, result));
}

t_kiv_err db_query_silent(t_database *db, t_db_result **result, const char *fmt, ...)
{
    if (!db)
        return 0;
    char buf[DB_QUERY_BUFFER];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt ? fmt : "", ap); // an over-long text is cut
    va_end(ap);
    static t_symbol *s_log = gensym("log");
    // The current setting is saved and put back afterwards, so a database whose logging was
    // already off stays that way.
    t_atom_long log = object_attr_getlong(db, s_log);
    object_attr_setlong(db, s_log, 0);
    // The text is already formatted. Sending it through db_query would format it again and take a
    // percent sign in a value for a conversion.
    t_kiv_err r = db_query_direct(db, result, buf);
    object_attr_setlong(db, s_log, log);
    return r;
}

// Stores 0 when there is no database or no method; the return value is 0 in either case.
t_kiv_err db_query_getlastinsertid(t_database *db, long *id)
{
    if (id)
        *id = (db && s_m.getlastinsertid) ? long(s_m.getlastinsertid(db)) : 0;
    return 0;
}

// Names the key column after the table with one final "s" dropped: "things" gets "thing_id", while
// "media" gets "media_id".
t_kiv_err db_query_table_new(t_database *db, const char *tablename)
{
    char singular[256];
    strncpy_zero(singular, tablename ? tablename : "", sizeof singular);
    size_t n = std::strlen(singular);
    // The length is tested first because an empty name has no last character to look at.
    if (n && singular[n - 1] == 's')
        singular[n - 1] = 0;
    return db_query(db, nullptr, "CREATE TABLE IF NOT EXISTS %s ( %s_id INTEGER PRIMARY KEY NOT NULL )",
                    tablename ? tablename : "", singular);
}

// SQLite has no "if not exists" for ADD COLUMN, so adding a column that is already there fails.
// The silent query keeps logging off during the attempt, and the error code is still returned.
t_kiv_err db_query_table_addcolumn(t_database *db, const char *tablename, const char *columnname,
                                   const char *columntype, const char *flags)
{
    if (flags)
        return db_query_silent(db, nullptr, "ALTER TABLE %s ADD COLUMN %s %s %s", tablename, columnname,
                               columntype, flags);
    return db_query_silent(db, nullptr, "ALTER TABLE %s ADD COLUMN %s %s", tablename, columnname, columntype);
}

t_kiv_err db_transaction_start(t_database *db)
{
    return db && s_m.starttransaction ? t_kiv_err(s_m.starttransaction(db)) : -1;
}

t_kiv_err db_transaction_end(t_database *db)
{
    return db && s_m.endtransaction ? t_kiv_err(s_m.endtransaction(db)) : -1;
}

t_kiv_err db_transaction_flush(t_database *db)
{
    return db && s_m.flush ? t_kiv_err(s_m.flush(db)) : -1;
}

// A null or empty sql is passed on as a null symbol. The view pointer is cleared first, so it is
// null after any failure.
t_kiv_err db_view_create(t_database *db, const char *sql, t_db_view **view)
{
    if (!view)
        return -1;
    *view = nullptr;
    if (!db || !s_m.createview)
        return -1;
    *view = s_m.createview(db, sql && *sql ? gensym(sql) : nullptr);
    return *view ? 0 : -1;
}

t_kiv_err db_view_remove(t_database *db, t_db_view **view)
{
    if (db && view && *view && s_m.removeview)
        s_m.removeview(db, *view);
    if (view)
        *view = nullptr;
    return 0;
}

// Returns 0 even when there is no view and the result is null, so callers must test the pointer
// and not the code.
t_kiv_err db_view_getresult(t_db_view *view, t_db_result **result)
{
    if (!result)
        return -1;
    *result = (view && s_m.getresult) ? s_m.getresult(view, gensym("getresult")) : nullptr;
    return 0;
}

t_kiv_err db_view_setquery(t_db_view *view, char *query)
{
    if (!view)
        return -1;
    return t_kiv_err(object_attr_setsym(view, gensym("query"), gensym(query ? query : "")));
}

char **db_result_nextrecord(t_db_result *result)
{
    return result && s_m.nextrecord ? s_m.nextrecord(result) : nullptr;
}

void db_result_reset(t_db_result *result)
{
    if (result && s_m.reset)
        s_m.reset(result);
}

void db_result_clear(t_db_result *result)
{
    if (result && s_m.clear)
        s_m.clear(result);
}

long db_result_numrecords(t_db_result *result)
{
    return result && s_m.numrecords ? long(s_m.numrecords(result)) : 0;
}

long db_result_numfields(t_db_result *result)
{
    return result && s_m.numfields ? long(s_m.numfields(result)) : 0;
}

char *db_result_fieldname(t_db_result *result, long fieldindex)
{
    return result && s_m.fieldnamebyindex ? s_m.fieldnamebyindex(result, fieldindex) : nullptr;
}

// The typed readers below all go through this one, so they share its null for a missing result and
// its order of record before field.
char *db_result_string(t_db_result *result, long recordindex, long fieldindex)
{
    return result && s_m.valuebyindex ? s_m.valuebyindex(result, recordindex, fieldindex) : nullptr;
}

// Reads the leading number of the text: "42 kg" gives 42, while "abc" or a missing value gives 0.
// A stored 0 and an absent value look the same to the caller.
long db_result_long(t_db_result *result, long recordindex, long fieldindex)
{
    const char *t = db_result_string(result, recordindex, fieldindex);
    long v = 0;
    if (t)
        std::sscanf(t, "%ld", &v);
    return v;
}

float db_result_float(t_db_result *result, long recordindex, long fieldindex)
{
    const char *t = db_result_string(result, recordindex, fieldindex);
    float v = 0;
    if (t)
        std::sscanf(t, "%f", &v);
    return v;
}

unsigned long db_result_datetimeinseconds(t_db_result *result, long recordindex, long fieldindex)
{
    const char *t = db_result_string(result, recordindex, fieldindex);
    unsigned long v = 0;
    if (t)
        db_util_stringtodate(t, &v);
    return v;
}

// Fields the text does not reach stay 0, so "2024-03-05" is taken as midnight of that day.
void db_util_stringtodate(const char *string, unsigned long *date)
{
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (string)
        std::sscanf(string, "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s);
    t_datetime dt{};
    dt.year = int32_t(y);
    dt.month = int32_t(mo);
    dt.day = int32_t(d);
    dt.hour = int32_t(h);
    dt.minute = int32_t(mi);
    dt.second = int32_t(s);
    if (date)
        *date = systime_datetoseconds(&dt);
}

// The caller's buffer must hold 20 characters: 19 for a text such as "2024-03-05 10:20:30" and one
// for the terminator. db_util_stringtodate reads the same layout back.
long db_util_datetostring(const unsigned long date, char *string)
{
    t_datetime dt{};
    systime_secondstodate(uint32_t(date), &dt);
    return std::snprintf(string, 20, "%4u-%02u-%02u %02u:%02u:%02u", unsigned(dt.year), unsigned(dt.month),
                         unsigned(dt.day), unsigned(dt.hour), unsigned(dt.minute), unsigned(dt.second));
}

// ---------------------------------------------------------------- file-database facade

void kivdb_new(void) {}
void kivdb_startup(void) {}
void kivdb_config(void) {}
void kivdb_filter(void) {}

t_object *kivdb_getlistener(void)
{
    return nullptr;
}

void kivdb_setdroponquit(long) {}

t_symbol *kivdb_getpath(void)
{
    return gensym("");
}

t_symbol *kivdb_vlurepos(void)
{
    return nullptr;
}

// Like the other query and search stubs below, it fails without touching the result pointer, so
// the caller has to set that to null beforehand.
t_kiv_err kivdb_query_direct(t_db_result **, const char *)
{
    return -1;
}

t_kiv_err kivdb_query(t_db_result **, const char *, ...)
{
    return -1;
}

t_kiv_err kivdb_search_sprintf(t_db_result **, const char *, ...)
{
    return -1;
}

t_kiv_err kivdb_search_or(t_db_result **, const char *, ...)
{
    return -1;
}

t_kiv_err kivdb_search(struct _dictionary *)
{
    return -1;
}

int32_t kivdb_getstate(void)
{
    return -1;
}

long kivdb_getprogress(void)
{
    static long s_progress = -1;
    return s_progress;
}

t_kiv_err kivdb_reset(void)
{
    return 0;
}

t_object *kivdb_object_typed(t_object *, t_symbol *)
{
    return nullptr;
}

t_kiv_err kivdb_addfolder(int16_t)
{
    return 0;
}

t_kiv_err kivdb_addfolder_kind_package(int16_t, t_symbol *, t_symbol *)
{
    return 0;
}

void kivdb_removefolder(int16_t) {}

t_kiv_err kivdb_addfile(const char *)
{
    return -1;
}

t_kiv_err kivdb_removefile(const char *)
{
    return -1;
}

void kivdb_tag(t_object *, const char *, t_symbol *) {}
void kivdb_transaction_start(void) {}
void kivdb_transaction_end(void) {}
void kivdb_update_setready(long) {}
void kivdb_enablenotifications(long) {}
void kivdb_user_singleton_drop(void) {}
void kivdb_user_singleton_purge(void) {}

// Enumerates nothing. With no type flags it calls the filter once for the folder itself, with type
// 0, and frees the object the filter returns.
void kivdb_enumerate_path(t_object *, t_object *, int16_t path, void *, t_object *(*filter)(long, int16_t),
                          long typeflags, t_object *)
{
    if (!typeflags && filter)
        if (t_object *text = filter(0, path))
            object_free(text);
}

namespace
{
// The path in the database's form with its double quotes doubled, as a
// query naming it would carry it; no query is issued.
void singleton_form(const char *fullpath)
{
    char conformed[MAX_PATH_CHARS];
    path_nameconform(fullpath ? fullpath : "", conformed, PATH_STYLE_DEFAULT, PATH_TYPE_FILEDB);
    // Every character could be a quote and so be written twice, plus the terminator. For a"b,
    // three characters, that is 7 bytes, of which 5 are used.
    std::string escaped(2 * std::strlen(conformed) + 1, '\0');
    kivdb_escape_doublequotes(conformed, escaped.data());
}
} // namespace

void kivdb_user_singleton_add(const char *fullpath)
{
    singleton_form(fullpath);
}

void kivdb_user_singleton_remove(const char *fullpath)
{
    singleton_form(fullpath);
}

long kivdb_user_singleton_exists(const char *fullpath)
{
    singleton_form(fullpath);
    return 0;
}

// Out must have room for MAX_PATH_CHARS. Null arguments give -1; otherwise the call returns 0,
// with the plain path as the last resort.
short kivdb_pathname_conform(const char *path, char *out)
{
    if (!out)
        return -1;
    out[0] = 0;
    if (!path)
        return -1;
    static const char *plugins[] = {"VLU_AU:/", "VLU_VST:/", "VLU_VST3:/", "/AudioUnits", "/VSTs", "/VST3s"};
    for (const char *p : plugins)
        if (std::strstr(path, p)) {
            // A conversion counts only if it succeeds and also leaves some text, here and in the
            // loop below.
            if (path_nameconform(path, out, PATH_STYLE_DEFAULT, PATH_TYPE_PLUGININFO) == 0 && out[0])
                return 0;
            out[0] = 0;
            // Another marker would lead to the same conversion of the same path, so one failure is
            // enough to move on to the general types.
            break;
        }
    // The first type that yields a text wins, so this order decides which form a path gets when
    // several would fit.
    for (long type : {long(PATH_TYPE_SUPPORT), long(PATH_TYPE_HOME), long(PATH_TYPE_RELATIVE),
                      long(PATH_TYPE_BOOT), long(PATH_TYPE_ABSOLUTE)}) {
        if (path_nameconform(path, out, PATH_STYLE_DEFAULT, type) == 0 && out[0])
            return 0;
        out[0] = 0;
    }
    strncpy_zero(out, path, MAX_PATH_CHARS);
    return 0;
}

// The return value tells who owns *out. With 1 it is a new block from sysmem_newptr that the
// caller must free; with 0 it is the caller's own text, which must not be freed or written
// through.
long kivdb_escape_singlequotes(const char *text, char **out)
{
    if (!out)
        return 0;
    if (!text || !*text || !std::strchr(text, '\'')) {
        *out = const_cast<char *>(text);
        return 0;
    }
    size_t n = std::strlen(text);
    // Room for each character twice and the terminator: "it's" takes 9 bytes here and becomes
    // "it''s".
    char *copy = static_cast<char *>(sysmem_newptr(long(2 * n + 1)));
    if (!copy) {
        *out = const_cast<char *>(text);
        return 0;
    }
    char *w = copy;
    for (const char *p = text; *p; p++) {
        *w++ = *p;
        if (*p == '\'')
            *w++ = '\'';
    }
    *w = 0;
    *out = copy;
    return 1;
}

// Writes into the caller's buffer, which must hold twice the length of the text plus one. Null
// text gives an empty string.
void kivdb_escape_doublequotes(const char *text, char *out)
{
    if (!out)
        return;
    char *w = out;
    for (const char *p = text ? text : ""; *p; p++) {
        *w++ = *p;
        if (*p == '"')
            *w++ = '"';
    }
    *w = 0;
}

} // extern "C"
