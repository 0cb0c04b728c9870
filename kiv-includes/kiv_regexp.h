/* Regular expressions: the object of class "kivpcre" compiles a pattern once
   (UTF-8, the current locale's character tables), finds every match in a
   subject and returns the matches and their groups as atoms, each text read
   as the atom it spells (42 comes back as the integer 42). With a template,
   execution also builds a copy of the subject with every match replaced, %N
   standing for group N. Matching is bounded: a pattern that backtracks
   without end stops at the match limit with a negative result. An object
   has no lock: one thread uses it at a time. */
#ifndef KIV_REGEXP_H
#define KIV_REGEXP_H

#include "kiv_atomarray.h"
#include "kiv_string.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Substrings of one match that are recorded: the whole match and 255 groups. */
#define KIVPCRE_MAXSUBSTRINGS 256
/* Backtracking steps one match attempt may take, and its nesting depth. */
#define KIVPCRE_MATCHLIMIT 1000000
#define KIVPCRE_DEPTHLIMIT 100000

typedef struct _kivpcre {
    t_object ob;
    void *pattern;               /* the compiled pattern, null until one compiled */
    void *study;                 /* the pattern itself once its machine code is made; may be null */
    t_string *substitution;      /* the template, null when none was set */
    const unsigned char *tables; /* the character tables the pattern uses */
    void *record;                /* the match record execute reuses, made by its first call */
    void *prepared;              /* the template read into its pieces, made by the first substitution */
} t_kivpcre;

/* Sets up the class "kivpcre" in the "nobox" name space (start-up). */
KIV_API void kivpcre_init(void);
/* A new object; with a pattern it compiles it and, with a substitution too,
   sets the template. Made by name: object_new(CLASS_NOBOX, "kivpcre", ...). */
KIV_API t_kivpcre *kivpcre_new(const char *pattern, const char *substitution);
KIV_API void kivpcre_free(t_kivpcre *x);
/* Compiles pattern; on an error, posted as "PCRE compile error %s", the
   previous pattern stays. */
KIV_API void kivpcre_set_regex(t_kivpcre *x, const char *pattern);
/* Replaces the template; the new string. */
KIV_API t_string *kivpcre_set_substitution_string(t_kivpcre *x, const char *text);
/* Finds every match of subject. 0 with *matches set to an owning atom array
   (per match its text, then an atom array of its groups when it has any):
   the caller frees it. With result not null and a template set, *result is
   the substituted text (the caller frees it), or null when building it
   failed (the result is then -1, matches handed out all the same). -1 when
   nothing matched or no pattern is compiled; a negative library code when
   matching failed (the match limit, a subject that is not UTF-8). */
KIV_API long kivpcre_execute(t_kivpcre *x, const char *subject, t_atomarray **matches, t_string **result);

/* Whether subject holds a match: 1 or 0 (also without a compiled pattern or
   when matching failed). Nothing is collected, so a filter over many texts
   costs one match attempt each. */
KIV_API long kivpcre_matches(t_kivpcre *x, const char *subject);

/* Helpers of execute, open for callers that need one step. */
/* 0 with *code and *tables (free both with kivpcre_free's rules), else -1
   after posting the error. */
KIV_API long kivpcre_compile(t_kivpcre *x, const char *pattern, void **code, const unsigned char **tables);
KIV_API long kivpcre_do_execute(t_kivpcre *x, void *code, const char *subject, t_atomarray *positions,
                                t_atomarray **matches);
KIV_API void kivpcre_add_result(long count, const size_t *offsets, const char *subject,
                                t_atomarray *positions, t_atomarray *matches);
KIV_API void kivpcre_append_single_atom(const char *text, t_atomarray *array);
KIV_API long kivpcre_substitute(t_kivpcre *x, const char *subject, t_atomarray *positions,
                                t_atomarray *matches, t_string *out);
/* *out = a new string of the template with %N replaced by group N of groups
   (null: none), %% by %. 0; -1 after "only %d backreferences in result". */
KIV_API long kivpcre_prepare_substitution_string(const char *templ, t_atomarray *groups, t_string **out);

KIV_EXTERN_C_END

#endif
