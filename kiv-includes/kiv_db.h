/* The database layer: SQL databases opened by name or file, printf-style
   queries, result records, views and transactions; and the facade of the
   file database. Results: 0 success, -1 failure, unless said otherwise. */
#ifndef KIV_DB_H
#define KIV_DB_H

#include "kiv_types.h"

#include <stdarg.h>

KIV_EXTERN_C_BEGIN

typedef t_object t_database;
typedef t_object t_db_result;
typedef t_object t_db_view;

/* The longest formatted query, terminator included. */
#define DB_QUERY_BUFFER 4096

KIV_API void db_init(void);
KIV_API t_kiv_err db_open(t_symbol *dbname, const char *fullpath, t_database **db);
/* flags bit 0: read-only. */
KIV_API t_kiv_err db_open_ext(t_symbol *dbname, const char *fullpath, t_database **db, long flags);
KIV_API t_kiv_err db_close(t_database **db);
KIV_API t_kiv_err db_query(t_database *db, t_db_result **result, const char *fmt, ...);
KIV_API t_kiv_err db_vquery(t_database *db, t_db_result **result, const char *fmt, va_list args);
KIV_API t_kiv_err db_query_direct(t_database *db, t_db_result **result, const char *sql);
/* Runs one SQL text whose "?" placeholders take the count texts of values,
   in order, as values that are never read as SQL. A count that does not
   match the placeholders fails. */
KIV_API t_kiv_err db_query_bound(t_database *db, t_db_result **result, const char *sql, long count,
                                 const char **values);
KIV_API t_kiv_err db_query_silent(t_database *db, t_db_result **result, const char *fmt, ...);
KIV_API t_kiv_err db_query_getlastinsertid(t_database *db, long *id);
KIV_API t_kiv_err db_query_table_new(t_database *db, const char *tablename);
KIV_API t_kiv_err db_query_table_addcolumn(t_database *db, const char *tablename, const char *columnname,
                                           const char *columntype, const char *flags);
KIV_API t_kiv_err db_transaction_start(t_database *db);
KIV_API t_kiv_err db_transaction_end(t_database *db);
KIV_API t_kiv_err db_transaction_flush(t_database *db);
KIV_API t_kiv_err db_view_create(t_database *db, const char *sql, t_db_view **view);
KIV_API t_kiv_err db_view_remove(t_database *db, t_db_view **view);
KIV_API t_kiv_err db_view_getresult(t_db_view *view, t_db_result **result);
KIV_API t_kiv_err db_view_setquery(t_db_view *view, char *query);
KIV_API char **db_result_nextrecord(t_db_result *result);
KIV_API void db_result_reset(t_db_result *result);
KIV_API void db_result_clear(t_db_result *result);
KIV_API long db_result_numrecords(t_db_result *result);
KIV_API long db_result_numfields(t_db_result *result);
KIV_API char *db_result_fieldname(t_db_result *result, long fieldindex);
KIV_API char *db_result_string(t_db_result *result, long recordindex, long fieldindex);
KIV_API long db_result_long(t_db_result *result, long recordindex, long fieldindex);
KIV_API float db_result_float(t_db_result *result, long recordindex, long fieldindex);
KIV_API unsigned long db_result_datetimeinseconds(t_db_result *result, long recordindex, long fieldindex);
KIV_API void db_util_stringtodate(const char *string, unsigned long *date);
KIV_API long db_util_datetostring(const unsigned long date, char *string);

/* The file-database facade; this system keeps no file index behind it. */
KIV_API void kivdb_new(void);
KIV_API void kivdb_startup(void);
KIV_API void kivdb_config(void);
KIV_API void kivdb_filter(void);
KIV_API t_object *kivdb_getlistener(void);
/* Whether the database is dropped at quit (a new interface language names
   its things anew); this database keeps nothing that a language names, so
   the flag changes nothing. */
KIV_API void kivdb_setdroponquit(long flag);
KIV_API t_symbol *kivdb_getpath(void);
/* The repository folder of the index: null, none is known. */
KIV_API t_symbol *kivdb_vlurepos(void);
KIV_API t_kiv_err kivdb_query_direct(t_db_result **result, const char *sql);
KIV_API t_kiv_err kivdb_query(t_db_result **result, const char *fmt, ...);
/* The facade's form of db_query_bound. */
KIV_API t_kiv_err kivdb_query_bound(t_db_result **result, const char *sql, long count, const char **values);
KIV_API t_kiv_err kivdb_search_sprintf(t_db_result **result, const char *fmt, ...);
KIV_API t_kiv_err kivdb_search_or(t_db_result **result, const char *fmt, ...);
KIV_API t_kiv_err kivdb_search(struct _dictionary *query);
KIV_API int32_t kivdb_getstate(void);
KIV_API long kivdb_getprogress(void);
KIV_API t_kiv_err kivdb_reset(void);
/* The indexed object of a class (called with null and the class name):
   null, nothing is indexed. */
KIV_API t_object *kivdb_object_typed(t_object *x, t_symbol *classname);
KIV_API t_kiv_err kivdb_addfolder(int16_t path);
KIV_API t_kiv_err kivdb_addfolder_kind_package(int16_t path, t_symbol *kind, t_symbol *package);
KIV_API void kivdb_removefolder(int16_t path);
KIV_API t_kiv_err kivdb_addfile(const char *fullpath);
KIV_API t_kiv_err kivdb_removefile(const char *fullpath);
KIV_API void kivdb_tag(t_object *file, const char *kind, t_symbol *tag);
KIV_API void kivdb_transaction_start(void);
KIV_API void kivdb_transaction_end(void);
KIV_API void kivdb_update_setready(long flag);
KIV_API void kivdb_enablenotifications(long flag);
KIV_API void kivdb_user_singleton_drop(void);
KIV_API void kivdb_user_singleton_purge(void);
KIV_API void kivdb_user_singleton_add(const char *fullpath);
KIV_API void kivdb_user_singleton_remove(const char *fullpath);
KIV_API long kivdb_user_singleton_exists(const char *fullpath);
/* Lists nothing: without file-type flags, a filter given is called once
   with 0 and the folder, and the text object it answers is freed. */
KIV_API void kivdb_enumerate_path(t_object *menu, t_object *owner, int16_t path, void *unused,
                                  t_object *(*filter)(long, int16_t), long typeflags, t_object *list);
KIV_API short kivdb_pathname_conform(const char *path, char *out);
/* 0 with *out = text when nothing needed escaping; 1 with a new text (free
   with sysmem_freeptr) in which every single quote is doubled. */
KIV_API long kivdb_escape_singlequotes(const char *text, char **out);
/* Doubles every double quote into out (room for twice the text plus one). */
KIV_API void kivdb_escape_doublequotes(const char *text, char *out);

KIV_EXTERN_C_END

#endif
