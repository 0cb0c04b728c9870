/* Named dictionaries and the objects that hold them.

   A named dictionary is a dictionary registered in the namespace
   "dictionary". Boxes, wrapper objects and external objects share one by
   naming it and pass it along patch cords as the message "dictionary" and
   its name: a receiver looks the name up with dictobj_findregistered_retain,
   works on the dictionary and lets go with dictobj_release; a maker
   registers with dictobj_register and uses the dictionary it gets back.

   The `dict` box holds, queries and edits a named dictionary from a
   patcher; the box-less class "dictwrap" gives code the same access through
   method calls that return their results. Both also read and write their
   dictionary as JSON or YAML files and exchange rows with a named coll.

   Key paths: "a::b::c" walks nested dictionaries to the key c; a trailing
   "[n]" picks one value of a key. Message syntax: keys each followed by ":"
   and their values, nested dictionaries between "{" and "}", as in
   "a : 1 b : { c : x y }". Results: 0 success, -1 failure, -2 bad argument,
   unless stated. These functions belong on the main thread. */
#ifndef KIV_DICTOBJ_H
#define KIV_DICTOBJ_H

#include "kiv_path.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _atomarray;

/* "<dictionary-object>", "<atomarray-object>", "<string-object>",
   "<other-object>": what an object atom becomes when it must leave as a
   symbol; "dictwrap". Made when the dict class is set up. */
extern KIV_API t_symbol *ps_dictionary_object;
extern KIV_API t_symbol *ps_atomarray_object;
extern KIV_API t_symbol *ps_string_object;
extern KIV_API t_symbol *ps_other_object;
extern KIV_API t_symbol *ps_dictwrap;

/* ---------------------------------------------------------------- registration */

/* Registers d under *name (a fresh unique name, written back, when *name is
   null or empty). Use the result from then on: when another dictionary
   holds the name, d is freed and that one comes back with one more
   reference; when an object of another kind holds it, d is freed and null
   comes back. */
KIV_API struct _dictionary *dictobj_register(struct _dictionary *d, t_symbol **name);
/* Drops one registration: 0 when d is no longer registered, -1 while other
   references hold it. */
KIV_API t_kiv_err dictobj_unregister(struct _dictionary *d);
/* The dictionary registered under name with one more reference, or null. */
KIV_API struct _dictionary *dictobj_findregistered_retain(t_symbol *name);
/* Drops one reference; the last one frees the dictionary (its unique name
   goes back to the pool). */
KIV_API t_kiv_err dictobj_release(struct _dictionary *d);
/* A new unregistered copy of the dictionary registered under name, or null. */
KIV_API struct _dictionary *dictobj_findregistered_clone(t_symbol *name);
/* d's name in "dictionary", or null when it is not registered there. */
KIV_API t_symbol *dictobj_namefromptr(struct _dictionary *d);
/* Announces a change made through the `dict` or "dictwrap" instance x (to
   d, or to x's own dictionary when d is null): the dictionary (and x's own
   one when it is another) is notified "modified", so is every instance
   holding x's name, and the patchers of those that embed their content are
   marked dirty. */
KIV_API void dictobj_modify(t_object *x, struct _dictionary *d);

/* ---------------------------------------------------------------- key paths and values */

/* Resolves the key atom (symbol, long or string object) against d: 0 with
   the dictionary that holds the key and the key itself; with `index` given,
   a trailing "[n]" ("%i" reading: 010 is 8) is cut off and n written there
   (index is left alone otherwise). Missing path dictionaries are made when
   create is nonzero; otherwise, and for a path step through a value that is
   not a dictionary, the resolution fails with -1, posting "no dictionary
   named %s, cannot access values" on x unless errors are silenced. Nothing
   is written on failure. */
KIV_API t_kiv_err dictobj_key_parse(t_object *x, struct _dictionary *d, t_atom *key, char create,
                                    struct _dictionary **dout, t_symbol **kout, int32_t *index);
/* "null", "int", "float", "symbol", "array" or an object's class name; the
   empty symbol for a null atom or other types. */
KIV_API t_symbol *dictobj_atomtotype(const t_atom *a);
/* Copies ac atoms for storing in a dictionary: dictionaries (also named by
   their "obj:dictionary:<name>" symbol) and string objects become copies,
   a wrapper becomes a copy of its dictionary, other objects stay as they
   are. The third argument is not used. 0. */
KIV_API t_kiv_err dictobj_convertatoms(long ac, const t_atom *src, t_object *unused, t_atom *dst);
/* 1 when every key of the template is in the candidate with at least one
   value and, unless the template's first value is the symbol "*", the same
   values; 0 otherwise (also for null arguments or fewer values). */
KIV_API long dictobj_validate(struct _dictionary *templ, struct _dictionary *candidate);

/* Replaces an object atom by a symbol that may leave through an outlet: a
   registered dictionary by "obj:dictionary:<name>", other objects by the
   placeholder symbols. flags 1: a dictionary is also retained once, or
   registered under a unique name first when it has none. 1 when the atom
   changed, 0 when it was not an object. */
KIV_API long dictobj_atom_safety(t_atom *a);
KIV_API long dictobj_atom_safety_flags(t_atom *a, long flags);
/* Releases one reference of a dictionary atom. */
KIV_API void dictobj_atom_release(t_atom *a);
/* Sends atoms that may hold objects: one dictionary goes out as "dictionary"
   and its name (registered under a unique name when it has none), other
   objects as safe symbols; everything else unchanged. With a prefix that is
   neither null nor empty the prefix is the selector. 0. */
KIV_API t_kiv_err dictobj_outlet_atoms(void *outlet, long ac, t_atom *av);
KIV_API t_kiv_err dictobj_outlet_atoms_prefix(void *outlet, t_symbol *prefix, long ac, t_atom *av);

/* ---------------------------------------------------------------- message syntax */

/* Size an error buffer must have for dictobj_dictionaryfromstring. */
#define DICTOBJ_ERRORSTRING_SIZE 4096

/* Frees a dictionary *d holds, then builds one from text in the message
   syntax (json nonzero: from JSON text). 0 with the new dictionary in *d;
   -1 with *d null when the text does not parse to a dictionary (the
   reader's reason in errstring when given, else a line in the system log);
   -2 for a null d. */
KIV_API t_kiv_err dictobj_dictionaryfromstring(struct _dictionary **d, const char *text, int json,
                                               char *errstring);
/* The same from atoms in the message syntax. */
KIV_API t_kiv_err dictobj_dictionaryfromatoms(struct _dictionary **d, long ac, t_atom *av);
/* Accepts, in the first atom (a symbol or string object), also JSON text
   beginning with "{" and compressed patcher text, then the message syntax
   silently. A dictionary *d holds is not freed here when JSON replaces it.
   0 whenever a text was found, even when it did not parse (test *d); -1
   without a usable first atom. `msg` is not used. */
KIV_API t_kiv_err dictobj_dictionaryfromatoms_extended(struct _dictionary **d, t_symbol *msg, long ac,
                                                       t_atom *av);
/* d as atoms in the message syntax, values that are "{", "}" or ":" in
   their quoted forms. A nonzero *ac with a given *av reuses (and grows)
   that sysmem block, else a new block is made; the caller frees it. 0, or
   -1 when no atoms resulted. */
KIV_API t_kiv_err dictobj_dictionarytoatoms(struct _dictionary *d, long *ac, t_atom **av);
/* Replaces the symbols "{", "}" and ":" by their quoted three-character
   forms in place. 0. */
KIV_API t_kiv_err dictobj_dictionarytoatoms_rewrite(long ac, t_atom *av);
/* The message-syntax text as JSON text in a new sysmem block the caller
   frees, and its length. 0; -1 for null arguments. */
KIV_API t_kiv_err dictobj_jsonfromstring(long *length, char **json, const char *text);

/* ---------------------------------------------------------------- the dict box */

/* Sets up "dict" (box) and "dictwrap" (nobox). Once, at start-up. */
KIV_API void dictobj_initclass(void);
/* The constructor of both classes (s "dictwrap" makes a wrapper): a name or
   dictionary argument, a file to read, attribute arguments. */
KIV_API void *dictobj_new(t_symbol *s, long ac, t_atom *av);
KIV_API void dictobj_free(t_object *x);
/* The `name` setter: joins or makes the dictionary of that name (a fresh
   unique name for none) and lets the previous one go. 0; -1 when the name
   is held by something that is not a dictionary (nothing changes). */
KIV_API t_kiv_err dictobj_setname(t_object *x, t_object *attr, long ac, t_atom *av);
/* The content of the box dictionary's "data" dictionary replaces x's. */
KIV_API void dictobj_frompatcherdictionary(t_object *x, struct _dictionary *boxd);
/* The "getsize" answer for a key path: the value count, or with "[n]" the
   key count of the dictionary at n (0 for anything else); -1 when the key
   cannot be resolved. */
KIV_API t_atom_long dictobj_getsize(t_object *x, t_symbol *key);
/* The "gettype" answer as a symbol atom; the empty atom (type 0) when the
   key cannot be resolved, has no values or the index lies outside them. */
KIV_API t_atom dictobj_gettype(t_object *x, t_symbol *key);

/* ---------------------------------------------------------------- files and coll */

/* The deferred file read behind "read", "readany", "import", "readagain"
   and "filechanged" (the selector tells which). */
KIV_API void dictobj_doimport(t_object *x, t_symbol *s, long ac, t_atom *av);
/* The deferred file write; an empty name asks with the save dialog. The
   write's result. */
KIV_API t_kiv_err dictobj_doexport(t_object *x, t_symbol *name);
/* The suffix rule: ".json" for JSON, ".yaml" (or ".yml") for YAML, the type
   from the suffix when *type is 0. The name never grows past size - 1
   characters. 0; -2 for null arguments. */
KIV_API t_kiv_err dictobj_enforce_filesuffix(char *name, long size, t_fourcc *type);
/* Remembers the file's absolute path, path id and name. 0, or the path
   layer's error (the remembered file is then cleared). */
KIV_API t_kiv_err dictobj_cache_filepath(t_object *x, short path, const char *name);
/* Watches the file, replacing an earlier watch. */
KIV_API void dictobj_watch_begin(t_object *x, short path, const char *name);
/* The named coll's shared data (posting why when there is none), or null. */
KIV_API t_object *dictobj_getcollref(t_object *x, t_symbol *name);
/* The dictionary key of a coll row ("%i" of an integer key), or null for a
   row with neither kind of key. */
KIV_API t_symbol *dictobj_getkeyfromcollrow(t_object *row);
KIV_API void dictobj_dopullcoll(t_object *x, t_symbol *name);
KIV_API void dictobj_dopushcoll(t_object *x, t_symbol *name);

/* ---------------------------------------------------------------- the wrapper */

/* Sets up "dictwrap"; run by dictobj_initclass. */
KIV_API void dictwrap_initclass(void);
/* The result of a wrapper's "get": one plain value as a copy, one
   dictionary as a new wrapper holding a copy of it (the caller owns it),
   several values as a new atom array of copies. 0; -1 without values. */
KIV_API t_kiv_err dictwrap_atoms_rval(t_atom *rv, long ac, t_atom *av);

KIV_EXTERN_C_END

#endif
