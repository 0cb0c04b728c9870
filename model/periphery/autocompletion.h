// What an object box answers while the user types into it: class names that
// fit the text, which word the caret is in, and the documentation of a
// class's arguments and attributes.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _hashtab;

typedef struct _autocomplete_arginfo {
    t_symbol *name;
    char *fullname;
    char *type;
    char *digest;
    char *description;
    t_atom_long optional; // 1 when optional or not documented
} t_autocomplete_arginfo;

typedef struct _autocomplete_attrinfo {
    t_symbol *name;
    char *type;
    char *description;
    char *digest;
    t_atom_long unused;
    t_atom_long size;
    char *defaultvalue;
} t_autocomplete_attrinfo;

// What the suggestions and documentation need of later subsystems.
struct t_autocomplete_services {
    // The file database: the results of several queries at once (each a
    // dictionary of keys and values, "%" the wildcard), as a new dictionary
    // whose "results" lists dictionaries with "_name" and "_kind"; null
    // when nothing matches.
    struct _dictionary *(*filedb_query)(long count, struct _dictionary **queries);
    // The typed-text history of a class: texts containing the text, with
    // their stamps (new arrays the caller frees); the count.
    long (*history_search)(t_symbol *classname, const char *text, t_symbol ***texts, t_atom_long **stamps);
    // The class documentation cache: the documentation of a class, or null
    // (not the caller's to free).
    struct _dictionary *(*classdoc)(t_symbol *classname);
    // The icon of a file kind, or null.
    t_object *(*kind_icon)(t_symbol *kind);
};
void autocomplete_services_set(const struct t_autocomplete_services *s);
// Without them: no database result, no history, no documentation, no icon.

// Suggestions for the text in a box of the class namespace: names and kinds
// are new arrays the caller frees (sysmem_freeptr), history a new table or
// null. 0.
KIV_API t_kiv_err autocomplete_query(t_symbol *classnamespace, const char *text, long type, long *count,
                                     t_symbol ***names, t_symbol ***kinds, struct _hashtab **history);
// 0 in the first word, 1 in the arguments, 2 with an attribute argument.
KIV_API long autocomplete_tokenmode(const char *text, long caret, long *start);
// The text with its first word replaced (a new block the caller frees).
KIV_API char *autocomplete_replacename(const char *newname, const char *text, long *start, long *end);
KIV_API long autocomplete_argumentinfo(t_symbol *classnamespace, t_symbol *classname, long *count,
                                       t_autocomplete_arginfo **records);
KIV_API long autocomplete_attributeinfo(t_symbol *classname, long *count, t_autocomplete_attrinfo **records);
KIV_API void autocomplete_freearginfo(long count, t_autocomplete_arginfo *records);
KIV_API void autocomplete_freeattrinfo(long count, t_autocomplete_attrinfo *records);

// Gives the object box class its messages of this file.
void autocomplete_addmethods(t_kivclass *c);

KIV_EXTERN_C_END
