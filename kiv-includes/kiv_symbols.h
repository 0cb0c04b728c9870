/* Interned names. Every name in the system is one record per distinct text,
   so two names are equal exactly when their record pointers are equal.
   Records exist for the whole process, never move and are never freed. */
#ifndef KIV_SYMBOLS_H
#define KIV_SYMBOLS_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Texts longer than this are interned under their first this many bytes. */
#define SYMBOL_MAXLENGTH 32767

/* The one record for `text`, made on first use. Takes no lock when the record
   exists already. With the context substitution on, a text beginning with
   exactly three hyphens is first rewritten to the three context digits
   followed by the rest. Null only when memory is exhausted (or for a null
   text). Safe from any thread. */
KIV_API t_symbol *gensym(const char *text);

/* Builds the symbol tables and the common symbols table. Called once at
   start-up, right after the thread layer; later calls do nothing. */
KIV_API void mess_init(void);

/* Binds the ps_ globals below to their static records (run by mess_init). */
KIV_API void symbols_init(void);

/* Posts the number of static symbols and returns the number of all symbols,
   static and made at run time. */
KIV_API t_atom_long symtab_total(void);

/* Context numbering for names beginning with three hyphens. `x` is ignored;
   the context digits become the last three decimal digits of `n`. */
KIV_API void utils_setcontext(void *x, long n);
/* Switches the three-hyphen substitution on (nonzero) or off; returns the
   previous state, 0 or 1. */
KIV_API long utils_usecontext(long flag);
KIV_API long utils_contextinuse(void);
/* The number last given to utils_setcontext (0 before any call). */
KIV_API long utils_getcontextnumber(void);

/* Expands a dollar symbol whose name is the text after the dollar sign (the
   message text $1-freq is held as 1-freq): argv[d] (d the leading digit,
   argv[0] being the slot of $0 and argv[1] to argv[argc] the arguments) as
   text, followed by the rest of the name, interned. Null when argc is 0, the
   name does not begin with a digit or the digit exceeds argc. The result is
   cut to 1,023 bytes. */
KIV_API t_symbol *getdollsym(t_symbol *s, long argc, t_atom *argv);

/* 1 when a's name sorts before or equal to b's (bytes, case-sensitive). */
KIV_API long symbol_compare(t_symbol *a, t_symbol *b);

/* Sorts n symbols in place into ascending byte order of their names.
   0, or -1 when no working list can be made. */
KIV_API t_kiv_err symbolarray_sort(long n, t_symbol **array);

/* The symbol of the text between the quotes when s's name begins and ends with
   a double quote; s itself otherwise. A lone quote gives the empty symbol. */
KIV_API t_symbol *symbol_stripquotes(t_symbol *s);

/* Pre-made symbols bound by symbols_init. */
extern KIV_API t_symbol *ps_int;
extern KIV_API t_symbol *ps_bang;
extern KIV_API t_symbol *ps_float;
extern KIV_API t_symbol *ps_list;
extern KIV_API t_symbol *ps_set;
extern KIV_API t_symbol *ps_in1;
extern KIV_API t_symbol *ps_in2;
extern KIV_API t_symbol *ps_ft1;
extern KIV_API t_symbol *ps_ft2;
extern KIV_API t_symbol *ps_assist;
extern KIV_API t_symbol *ps_anything;
extern KIV_API t_symbol *ps_dblclick;
extern KIV_API t_symbol *ps_click;
extern KIV_API t_symbol *ps_enable;
extern KIV_API t_symbol *ps_update;
extern KIV_API t_symbol *ps_; /* the empty symbol "" */
extern KIV_API t_symbol *ps_symbol;
extern KIV_API t_symbol *ps_monitor;

KIV_EXTERN_C_END

#endif
