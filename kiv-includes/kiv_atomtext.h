/* Atom text: atoms written as text (for the console, box text, dictionaries
   and the inspector) and text read as atoms (the message-text lexer), the
   packing of C values into atoms by a format string and their unpacking,
   the other sources of atom lists, and typed array converters.

   Result arrays follow the convention of kiv_atoms.h; texts follow it for
   characters: with a nonzero *textsize and a non-null *text the text is cut
   into the caller's buffer (always terminated), otherwise a sysmem block of
   length + 1 bytes is allocated and *textsize set to length + 1. */
#ifndef KIV_ATOMTEXT_H
#define KIV_ATOMTEXT_H

#include "kiv_types.h"

#include <stdarg.h>

KIV_EXTERN_C_BEGIN

struct _binbuf;

/* ---------------------------------------------------------------- the lexer */

/* Size of the token buffer a lexer caller supplies; a token holds at most one
   byte less (the rest of a longer token is left for the next call). */
#define READATOM_BUFSIZE 32768

/* Lexer flags (current lexer only). Object boxes read their text with
   READATOM_COMMA | READATOM_SEMICOLON. */
enum {
    READATOM_COMMA = 0x1,     /* "," is an ordinary character, not a separator */
    READATOM_SEMICOLON = 0x2, /* ";" is an ordinary character, not a separator */
    READATOM_STRINGS = 0x8    /* other tokens become string objects, any length */
};

/* readatom_flags(..., 0). */
KIV_API long readatom(char *buffer, char **text, long *position, long length, t_atom *atom);
/* Reads the next atom of (*text)[*position ... length - 1] with the old lexer
   when the process-wide switch is on, else with the current one (flags). */
KIV_API long readatom_flags(char *buffer, char **text, long *position, long length, t_atom *atom,
                            unsigned long flags);
/* 1 with the atom filled in and *position advanced past what was read (the
   white space, ";" or "," that ended a token stays), or 0 when only white
   space was left (the atom is not written). Never fails: every byte sequence
   yields atoms. `buffer` holds READATOM_BUFSIZE bytes and receives the token
   text (null: a buffer of the calling thread is used). */
KIV_API long readatom_new_flags(char *buffer, char **text, long *position, long length, t_atom *atom,
                                unsigned long flags);
/* The lexer of old text patcher files: separators end tokens even inside
   quotes, and a quoted run without white space keeps its quotes. */
KIV_API long readatom_old(char *buffer, char **text, long *position, long length, t_atom *atom);
/* Selects the old lexer for readatom and readatom_flags (nonzero) or the
   current one (0); returns the previous setting. Meant for the main thread
   around the load of an old file. */
KIV_API long cmdlex_setoldreadatom(long flag);

/* ---------------------------------------------------------------- text from atoms */

/* atom_gettext flags; 0 is the plain form. Without gettext_longfloat and
   gettext_shortfloat floats have 6 decimals. */
enum {
    gettext_raw = 0x2,         /* symbols unchanged: no quotes, no backslashes */
    gettext_quote = 0x4,       /* every symbol in double quotes */
    gettext_comma = 0x8,       /* atoms separated by ", " */
    gettext_keepzeros = 0x10,  /* floats keep their trailing zeros */
    gettext_longfloat = 0x20,  /* 12 decimals */
    gettext_shortfloat = 0x40, /* 2 decimals (unless gettext_longfloat) */
    gettext_noescape = 0x80,   /* no backslashes anywhere (quotes still) */
    gettext_linebreaks = 0x100 /* no separator next to a line-break symbol */
};

/* The atoms as text. 0, or -1 for a negative count, a null array or no
   memory for the work (a failed final allocation gives 0 with a null text).
   An empty list gives the empty text. */
KIV_API t_kiv_err atom_gettext(long ac, t_atom *av, long *textsize, char **text, long flags);
/* The same with an explicit number of decimals (clamped to -1...256; -1:
   the default of the flags). */
KIV_API t_kiv_err atom_gettext_precision(long ac, t_atom *av, long *textsize, char **text, long flags,
                                         long precision);
/* 1 for a symbol atom whose text is exactly one newline or carriage return. */
KIV_API long atom_gettext_atomislinebreak(const t_atom *a);
/* Empties text and appends each atom with appendatom, dropping the last
   blank. The caller's buffer must hold the result (no length is given). */
KIV_API void atoms_totext(char *text, short ac, t_atom *av);
/* Appends "%ld ", "%f ", the symbol and a blank, an object's class name and
   a blank, "$%ld ", "$%s "; separators and other types append nothing. */
KIV_API void appendatom(const t_atom *a, char *text);
/* The text of a split atom (a type code and a pointer to its value word, as
   message buffers keep them) in a static buffer of 32,768 bytes overwritten
   by the next call: "(end)", "%lld", the symbol, the class name, ";", ",",
   "$%lld", "$%s", "?" for floats and everything else. One thread at a time. */
KIV_API char *attostr(long type, const void *value);

/* ---------------------------------------------------------------- atoms from text and other sources */

/* Parses the whole text into the caller's array (which must be large
   enough; at most 32,767 atoms); *ac counts them. */
KIV_API void text_toatoms(char *text, short *ac, t_atom *av);
/* The atoms of the text: at most *ac into a caller array, else a new array
   of up to 1,048,576 atoms. A null or empty text gives *ac = 0. 0; -4 when
   no array can be allocated. Nothing happens for a null ac or av. */
KIV_API t_kiv_err atom_setparse(long *ac, t_atom **av, const char *text);
/* Every atom of the message buffer (a caller array must hold
   binbuf_countatoms atoms). 0, or -1 when no array can be allocated. */
KIV_API t_kiv_err atom_setbinbuf(long *ac, t_atom **av, struct _binbuf *b);
/* object_attr_getvalueof(o, attrname, ac, av). */
KIV_API t_kiv_err atom_setattrval(long *ac, t_atom **av, t_symbol *attrname, t_object *o);
/* object_getvalueof(o, ac, av). */
KIV_API t_kiv_err atom_setobjval(long *ac, t_atom **av, t_object *o);

/* Packs C values into atoms by format letters:
     c l  int            -> long       x   64-bit integer -> long
     d f  double         -> float      s   symbol *       -> symbol
     z    C string       -> symbol ("<NULL>" for null)    o   object -> object
     a    atom *         -> a copy (long 0 for null)
     @    symbol *, object -> the attribute's value
     b    message buffer -> its atoms   p   C string -> its parsed atoms
     v    object         -> its value
   Upper case A C D F L X O S Z take an int count and an array of atom,
   unsigned char, double, float, long, 64-bit integer, object, symbol * or C
   string. Other characters are skipped. At most *ac atoms into a caller
   array, else at most 2,048 into a new array of exactly the number made
   (none for zero atoms). 0, or -4 when that array cannot be allocated. */
KIV_API t_kiv_err atom_setformat(long *ac, t_atom **av, const char *fmt, ...);
KIV_API t_kiv_err atom_setformat_va(long *ac, t_atom **av, const char *fmt, va_list args);
/* Unpacks atoms into C variables: c char, l x 64-bit integer, f float, d
   double, s symbol *, z char * (the symbol's own text), o object, a atom;
   each takes a pointer (null skips the atom). Upper case takes an int count
   and an array and consumes at most the atoms that remain. 0. */
KIV_API t_kiv_err atom_getformat(long ac, t_atom *av, const char *fmt, ...);
KIV_API t_kiv_err atom_getformat_va(long ac, t_atom *av, const char *fmt, va_list args);

/* ---------------------------------------------------------------- array converters */

/* Set min(ac, count) atoms from the C array, or fill min(ac, count) C values
   from the atoms through the atom getters. -2 for a null array or atoms
   (nothing done), -1 when ac < count, else 0. */
KIV_API t_kiv_err atom_setlong_array(long ac, t_atom *av, long count, const long *values);
KIV_API t_kiv_err atom_setplatformlong_array(long ac, t_atom *av, long count, const long *values);
KIV_API t_kiv_err atom_setchar_array(long ac, t_atom *av, long count, const unsigned char *values);
KIV_API t_kiv_err atom_setfloat_array(long ac, t_atom *av, long count, const float *values);
KIV_API t_kiv_err atom_setdouble_array(long ac, t_atom *av, long count, const double *values);
KIV_API t_kiv_err atom_setsym_array(long ac, t_atom *av, long count, t_symbol *const *values);
KIV_API t_kiv_err atom_setobj_array(long ac, t_atom *av, long count, void *const *values);
KIV_API t_kiv_err atom_setatom_array(long ac, t_atom *av, long count, const t_atom *values);
KIV_API t_kiv_err atom_getlong_array(long ac, const t_atom *av, long count, long *values);
KIV_API t_kiv_err atom_getplatformlong_array(long ac, const t_atom *av, long count, long *values);
KIV_API t_kiv_err atom_getchar_array(long ac, const t_atom *av, long count, unsigned char *values);
KIV_API t_kiv_err atom_getfloat_array(long ac, const t_atom *av, long count, float *values);
KIV_API t_kiv_err atom_getdouble_array(long ac, const t_atom *av, long count, double *values);
KIV_API t_kiv_err atom_getsym_array(long ac, const t_atom *av, long count, t_symbol **values);
KIV_API t_kiv_err atom_getobj_array(long ac, const t_atom *av, long count, void **values);
KIV_API t_kiv_err atom_getatom_array(long ac, const t_atom *av, long count, t_atom *values);

/* Installs the message-text services that other layers reach through their
   seams (parsing and formatting for strings and dictionaries, message
   buffers for text preferences, frozen attribute values). Run once at
   start-up, after the object system. */
KIV_API void msgtext_init(void);

KIV_EXTERN_C_END

#endif
