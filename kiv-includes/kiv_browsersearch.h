/* The file browser's engine: the search language over the file table, the
   browser searches, collections, the category owners' registry and the
   snippet services. Results: 0 success, -1 failure, unless said otherwise.
   Everything runs on the main thread. */
#ifndef KIV_BROWSERSEARCH_H
#define KIV_BROWSERSEARCH_H

#include "kiv_db.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _linklist;
struct _atomarray;
struct _string;

/* ---------------------------------------------------------------- file table */

/* The kind lists the queries use, as SQL list texts. */
KIV_API const char *unibrowser_search_knownkinds(void);
KIV_API const char *unibrowser_search_dockinds(void);
/* Appends " OR _status IS 'project:<name>'" for every open project (the
   list in the thing slot of "##currently_open_projects##"). */
KIV_API void unibrowser_search_addprojectstatus(struct _string *text);

/* ---------------------------------------------------------------- search language */

typedef int32_t t_searchterm_tokentype;
typedef int32_t t_searchterm_flags;
enum { SEARCHTERM_GROUP = 0, SEARCHTERM_TERM = 1 };
enum { SEARCHTERM_NOT = 1, SEARCHTERM_AND = 2, SEARCHTERM_OR = 4 };

typedef struct _searchterm_token {
    t_object ob;
    t_searchterm_tokentype type;
    struct _searchterm_token *parent;
    char *key;     /* null when the token has no key */
    void *content; /* term: its text; group: a _linklist of its members */
    t_searchterm_flags flags;
} t_searchterm_token;

/* A new token, or null for a term without text. The group's member list is
   made here; the key and text are copied. */
KIV_API t_searchterm_token *searchterm_token_new(t_searchterm_tokentype type, t_searchterm_token *parent,
                                                 const char *key, const char *text, t_searchterm_flags flags);
/* The top-level tokens of a search text (empty for a null text); freeing the
   list frees the tree. */
KIV_API struct _linklist *unibrowser_search_searchstring_to_tokenlist(const char *text);
/* Regroups the tree and appends the normalised text (each token followed by
   one blank) and the search's elements. key is null at the top. */
KIV_API void unibrowser_search_optimize(struct _linklist *tokens, struct _string *out,
                                        struct _dictionary *elements, const char *key);
KIV_API void unibrowser_search_do_optimize(struct _linklist *tokens, const char *key);

/* ---------------------------------------------------------------- search execution */

KIV_API void unibrowser_search_initclass(void);
/* Runs a browser search; fills "sqlresult", "optimized" and "elements". */
KIV_API t_kiv_err unibrowser_search_dosearch(const char *text, struct _dictionary *result);
/* The factory-content filter (owned here). */
KIV_API const char *unibrowser_search_factory_query(void);
/* The recent files as a quoted SQL list (new text the caller frees), or null. */
KIV_API char *unibrowser_search_recentfiles_to_string(void);
KIV_API t_kiv_err unibrowser_search_collection_getall(struct _dictionary *d);
KIV_API t_kiv_err unibrowser_search_ootd(struct _dictionary *d);
KIV_API t_kiv_err db_result_to_dictionary(t_db_result *result, struct _dictionary *d);

/* ---------------------------------------------------------------- completion and snippet search */

/* Completes the last comma-separated word of text: mode 0 file names, 1
   tags, 2 collection names. 0 with "sqlresult" filled, 1 in mode 2, -1
   otherwise. */
KIV_API t_kiv_err unibrowser_search_autocomplete_dosearch(long mode, const char *text, struct _dictionary *d);
/* Snippets by row id, or by the text (exact name or word starts): one entry
   per snippet file, keyed by file name. 0 when one was added, else -1. */
KIV_API t_kiv_err unibrowser_search_snippets_dosearch(long id, const char *text, struct _dictionary *d,
                                                      long exact);
/* The snippet info of one snippet file with its "id", "readonly" and
   "veksnippet" (new, the caller frees it), or null. */
KIV_API struct _dictionary *unibrowser_search_getsnippetdictionary(const char *filename);
KIV_API void unibrowser_search_autocomplete_collections(const char *word, struct _dictionary *d);
/* The names of the array that match the word, as a new array (or null). */
KIV_API struct _atomarray *unibrowser_search_searchcollectionnames(struct _atomarray *names,
                                                                   const char *word);

/* ---------------------------------------------------------------- collections */

enum { COLLECTION_CONTAINER = 1, COLLECTION_FILELIST = 2, COLLECTION_QUERY = 4 };
enum { COLLECTION_SOURCE_USER = 1, COLLECTION_SOURCE_FACTORY = 2, COLLECTION_SOURCE_PACKAGES = 4 };

KIV_API void collection_initclass(void);
KIV_API t_object *collection_new(t_symbol *name, long kind, long count, t_atom *atoms);
KIV_API struct _dictionary *collection_todictionary(t_object *collection);
KIV_API t_object *collection_fromdictionary(struct _dictionary *d);
KIV_API t_kiv_err collection_write(t_object *collection, int16_t folder);
KIV_API t_kiv_err collection_deletenamed(const char *name);
KIV_API t_kiv_err collection_renamenamed(const char *oldname, const char *newname);
KIV_API t_object *collection_getnamedinvol(const char *listfile, int16_t folder, const char *name);
KIV_API t_kiv_err collection_updatefromdictionary(struct _dictionary *d);
KIV_API t_kiv_err collectionlist_read(const char *filename, int16_t path, t_object **list);
KIV_API t_object *collectionlist_fromdictionary(struct _dictionary *d);
KIV_API t_kiv_err collectionlist_writeindividual(t_object *list, int16_t folder);
KIV_API struct _atomarray *collection_getatomarrayforvol(const char *listfile, int16_t folder);
KIV_API t_kiv_err collection_getnamesinvol(const char *listfile, int16_t folder, long *count,
                                           t_symbol ***names);
KIV_API t_kiv_err collection_getallnames(struct _atomarray **names, long sources);
KIV_API t_kiv_err collection_getall(struct _atomarray **all, long sources);
KIV_API t_object *collection_findnamed(t_symbol *name, long sources);
KIV_API void collection_maketestdictionary(t_object *collection, struct _dictionary **d);
KIV_API long collectionlist_findbyname(t_object *list, t_object **collection, t_symbol *fullname);
/* The user's collections folder ("collections" in the user's program
   folder), made when create is set; 0 when it does not exist. */
KIV_API int16_t collection_userfolder(long create);

/* ---------------------------------------------------------------- category owners */

typedef t_object *(*t_categoryowner_creator)(t_symbol *category, t_symbol *classnamespace);

KIV_API void browsercategories_initclass(void);
KIV_API void categoryowner_register(t_symbol *category, t_categoryowner_creator creator);
KIV_API t_object *categoryowner_lookup(t_symbol *category, t_symbol *classnamespace);
KIV_API void categoryowner_setfiltercondition(char *buffer, const char *column, t_symbol *search, long flags);
KIV_API void categoryowner_setfactorycontentcondition(char *buffer, long include);
KIV_API void categoryowner_append_description(const char *text, struct _dictionary *metadata);
KIV_API void categoryowner_setupcollections(void);
KIV_API void categoryowner_reinitializecollections(void);
KIV_API long categoryowner_handlecollectionnotify(t_object *owner, t_object *sender, t_symbol *message,
                                                  void *data);
KIV_API void categoryowner_testcollectionmembership(t_object *owner, const char *filename,
                                                    struct _linklist *list);
KIV_API long categoryowner_isfileincollection(t_symbol *filename, t_symbol *collection);
KIV_API void categoryowner_sortcollectionlist(struct _linklist *list);
/* The longest condition a helper writes, terminator included. */
#define CATEGORYOWNER_CONDITION_BUFFER 4096

/* ---------------------------------------------------------------- browser model and kind queries */

typedef t_kiv_err (*t_querykind_fn)(t_object *kindquery, t_db_result **result);
KIV_API void browsermodel_initclass(void);
KIV_API void querykind_initclass(void);
/* The longest record an owner hands the browser model. */
#define BROWSERMODEL_MAXFIELDS 64

/* ---------------------------------------------------------------- snippets */

KIV_API void snippet_init(void);
KIV_API t_kiv_err jpatcher_getsnippetinfo(t_object *patcher, t_object *view, struct _dictionary *info,
                                          long count, t_object **boxes);
KIV_API long jpatcher_wantsdrag_snippet(t_object *patcher, t_object *drag);
KIV_API void jpatcher_snippet_drop(t_object *patcher, t_object *drag, long index, t_object *view,
                                   const char *filename);
KIV_API void jpatcher_snippet_do_drop(t_object *patcher, t_object *view, const char *fullpath, double x,
                                      double y);
KIV_API long jpatcher_wantsdrag_url(t_object *patcher, t_object *drag, long index, char *out);
KIV_API void jpatcher_drag_url(t_object *patcher, t_object *drag, long index);
KIV_API long snippet_file_to_dbid(const char *filename, int16_t path);
KIV_API t_kiv_err snippet_locate(struct _dictionary *d, char *filename, int16_t *path);
KIV_API long snippet_exists_forobjectname(const char *name);
KIV_API void snippet_showbrowserforname(const char *filename);
KIV_API void snippet_showbrowserforid(long id);
KIV_API int16_t snippet_getuserfolder(void);
KIV_API long snippet_pathisreadonly(int16_t path);
KIV_API t_kiv_err patcherview_savesnippetwithname(t_object *view, t_symbol *name, long flags, long *id);
/* The built-in snippet picture (base64 PNG text, 256 x 256 pixels). */
KIV_API const char *snippet_defaultimage(void);

KIV_EXTERN_C_END

#endif
