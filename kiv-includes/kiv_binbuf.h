/* Message buffers, message evaluation and box text atoms.

   A message buffer holds atoms forming one or more messages: a semicolon
   ends a message (the next atom names a new receiver), a comma separates
   messages to the same receiver. It is the in-memory form of message text:
   text files of messages, old text patchers, the content of message boxes.
   Its storage is one relocatable handle holding one type byte per atom (then
   a 0 end mark) and, from `valueoffset` on, one 8-byte value per atom that
   carries one (semicolons and commas carry none).

   An atom buffer is the atom list of one box's text, kept in one memory
   block (a count, then the atoms) that is replaced as a whole whenever the
   number of atoms changes; holders keep a pointer to the pointer.

   Texts are passed as handles: `texthandle` is the address of a handle
   (char **), whose block holds `length` bytes of text, not terminated. */
#ifndef KIV_BINBUF_H
#define KIV_BINBUF_H

#include "kiv_types.h"

#include <stdarg.h>

KIV_EXTERN_C_BEGIN

/* ---------------------------------------------------------------- message buffers */

typedef struct _binbuf {
    t_tinyobject ob;         /* an old-style class: the short header only */
    t_handle storage;        /* type bytes, then values */
    t_atom_long valueoffset; /* byte offset of the first value */
    t_atom_long count;       /* number of atoms */
    t_atom_long size;        /* bytes of the storage in use */
} t_binbuf;

/* Most atoms binbuf_insert takes as one message. */
#define BINBUF_MAXINSERT 4096

/* Sets up the class "binbuf" (messages "set" and "append", any atoms);
   binbuf_new does it on first use. */
KIV_API void c_binbuf(void);
/* An empty buffer, or null when there is no memory. Free it with freeobject. */
KIV_API t_binbuf *binbuf_new(void);
/* The class's free function: releases the storage. */
KIV_API void binbuf_free(t_binbuf *b);
/* Back to the empty state. */
KIV_API void binbuf_clear(t_binbuf *b);

/* Appends n atoms unchanged. growextra reserves a quarter more type bytes
   when the type area grows; keepsize resizes the storage only when it is too
   small. 0, or -1 when the storage cannot grow (posted as "couldn't grow
   binbuf to %ld"; nothing is appended). */
KIV_API t_kiv_err binbuf_insq(t_binbuf *b, long n, t_atom *atoms, long growextra, long keepsize);
/* Appends n atoms after rewriting, in the caller's array, every symbol: a
   name beginning with "$" through dollarprocess, the names "," and ";" to a
   comma and a semicolon, any other name without its backslash escapes. The
   selector is not used. */
KIV_API void binbuf_append(t_binbuf *b, t_symbol *s, long n, t_atom *atoms);
/* The same rewriting, then the buffer holds exactly these atoms. */
KIV_API void binbuf_set(t_binbuf *b, t_symbol *s, long n, t_atom *atoms);
/* Appends one message and a semicolon: at most BINBUF_MAXINSERT atoms (more
   are cut with the warning "message too long"); every symbol beginning
   with "#" goes through dollarprocess2 in the caller's array. */
KIV_API void binbuf_insert(t_binbuf *b, t_symbol *s, long n, t_atom *atoms);
/* Appends n longs whose values are the n 8-byte integers of the handle
   (at most as many as it holds). */
KIV_API void binbuf_inshandle(t_binbuf *b, t_handle h, long n);
/* The symbol atom *a with the name `name` beginning with "$": "$d" (d a
   digit 1 to 9) becomes a dollar atom and d is returned; "$d" followed by
   another character than a digit 1 to 9 becomes a dollar symbol of the name
   without "$"; otherwise the symbol loses its backslash escapes. 0 unless a
   dollar atom was made. */
KIV_API long dollarprocess(const char *name, t_atom *a);
/* For names beginning with "#": "#d" (d a digit 0 to 9) becomes a dollar
   atom, "#d" followed by a non-digit a dollar symbol of the name without
   "#"; anything else is left alone. 1 when the atom changed. */
KIV_API long dollarprocess2(const char *name, t_atom *a);

/* Replaces the contents with the atoms of the text (the text is converted
   from Mac Roman first when it is not valid UTF-8). 0, or 1 when memory ran
   out (the buffer is then empty). */
KIV_API long binbuf_text(t_binbuf *b, char ***texthandle, long length);
/* Appends the atoms of the text; separators are appended as the symbols ";"
   and ",". 0 or 1 as binbuf_text. */
KIV_API long binbuf_addtext(t_binbuf *b, char ***texthandle, long length);
/* Writes the atoms as message text into the handle (a new handle when
   *texthandle is null), sized exactly; *length is the text's length (no
   terminator). 0, or 1 when the handle cannot grow (it is then cut to 1
   byte and *length set to 0). */
KIV_API long binbuf_totext(t_binbuf *b, char ***texthandle, long *length);
/* In place on UTF-8: the single quotation marks U+2018 and U+2019 become a
   plain double quote; a truncated multi-byte sequence ends the text. The new
   length. */
KIV_API long binbuf_smartquotestoquotes(char *text, long length);

KIV_API t_atom_long binbuf_countatoms(t_binbuf *b);
/* Reads the atom at the cursors (both 0 at first) and advances them. 0, or 1
   at the end (the atom's type is then 0). */
KIV_API long binbuf_getatom(t_binbuf *b, long *typeindex, long *valueindex, t_atom *a);
/* 0 with the low 32 bits when the next atom is a long, else 1; the cursors
   advance either way. */
KIV_API long binbuf_getint32(t_binbuf *b, long *typeindex, long *valueindex, int32_t *value);
/* 0 when the next atom is a semicolon, else 1; the cursors advance. */
KIV_API long binbuf_getsemi(t_binbuf *b, long *typeindex, long *valueindex);
/* Removes the atoms whose type bytes lie in [typefrom, typeto) and whose
   values lie in [valuefrom, valueto) (byte offsets from the first value).
   0, or -1 (nothing removed) when the ranges are not those of the same
   atoms. */
KIV_API t_kiv_err binbuf_delete(t_binbuf *b, long typefrom, long typeto, long valuefrom, long valueto);

/* Reads a file of messages (binary nonzero: the binary message format)
   into the emptied buffer. 0 on success; errors are posted naming the file. */
KIV_API short binbuf_read(t_binbuf *b, const char *name, short path, short binary);
/* Writes the buffer as a text file of type "TEXT" (or in the binary message
   format). 0, or 1 after posting why; a failed write leaves an existing
   file as it was. */
KIV_API short binbuf_write(t_binbuf *b, const char *name, short path, short binary);
KIV_API short binbuf_writefiletype(t_binbuf *b, const char *name, short path, short binary);

/* Evaluates the buffer's messages with the arguments as $1 to $9 and a
   number unique to this evaluation as $0 (see argpad). The result of the
   last message sent. */
KIV_API void *binbuf_eval(t_binbuf *b, short argc, t_atom *argv, void *receiver);
/* The argument frame: frame[0] a long counter that starts at 1000 and grows
   by one per call, frame[1] to frame[9] the first nine arguments (missing
   ones long 0); *framecount = 10. frame holds 10 atoms. */
KIV_API void argpad(long argc, t_atom *argv, long *framecount, t_atom *frame);
/* As binbuf_eval with a message stack of stacksize atoms (0: the buffer's
   size in bytes plus 20), so that messages longer than 4,096 atoms go out. */
KIV_API void *binbuf_eval_dynamic(t_binbuf *b, short argc, t_atom *argv, void *receiver, long stacksize);
/* Evaluates with argv itself as the frame: argv[0] stands for $0 and
   argv[1] to argv[argc - 1] for $1 onwards. */
KIV_API void *binbuf_make(t_binbuf *b, short argc, t_atom *argv, void *receiver);
/* 1 when the first atom is one of the symbols "kiv", "new", "#N" or "table". */
KIV_API long binbuf_chkload(t_binbuf *b);
/* When the first atom is the symbol s: the longs after it in a new handle of
   8-byte values and their number, 0 ("extra baggage after table" warns of
   other atoms after them; -1 with "no space for table" in the system log
   when the handle cannot be made). 1 when the first atom is not s. */
KIV_API long binbuf_gethandle(t_binbuf *b, t_handle *handle, long *count, t_symbol *s);
/* A "table" buffer goes to the table maker; any other is evaluated and the
   object it created last is returned when evaluation returned it, else
   null. */
KIV_API void *binbuf_loadeval(t_binbuf *b, short argc, t_atom *argv, void *receiver);

/* ---------------------------------------------------------------- message evaluation */

/* Evaluates n atoms as messages. argv[1] to argv[argc] are $1 to $argc and
   argv[0] the slot of $0 (reached through dollar symbols only); argv may be
   null when argc is 0. The result of the last message sent, or null. */
KIV_API void *aeval(long n, t_atom *atoms, short argc, t_atom *argv, void *receiver);
/* The same for the packed storage of a message buffer (its handle and the
   offset of its values), with a working buffer of 4,096 atoms. */
KIV_API void *eval(t_handle h, long valueoffset, short argc, t_atom *argv, void *receiver);
/* As eval with the caller's working buffer of `size` atoms. */
KIV_API void *eval_internal(t_handle h, long valueoffset, short argc, t_atom *argv, void *receiver,
                            t_atom *buffer, long size);
/* Appends one message built by format letters: "l" a 32-bit int (long
   atom), "f" a double (stored at single precision), "s" a symbol, "o" an
   object; other letters are skipped. At most 32 atoms. */
KIV_API void binbuf_vinsert(t_binbuf *b, const char *fmt, ...);
KIV_API void binbuf_valistinsert(t_binbuf *b, const char *fmt, va_list args);
/* 1 for a symbol atom "#0" to "#9". */
KIV_API long ispound(const t_atom *a);

/* ---------------------------------------------------------------- atom buffers */

typedef struct _atombuf {
    t_atom_long count; /* never negative */
    t_atom atoms[1];   /* count atoms (room for one even when empty) */
} t_atombuf;

/* Most atoms an atom buffer holds; atombuf_count answers 16 bits. */
#define ATOMBUF_MAXATOMS 32767
/* Most atoms read from one text. */
#define ATOMBUF_MAXTEXT 4096

/* A block of count atoms copied from atoms (left unset when atoms is null);
   null for a negative count, a count past ATOMBUF_MAXATOMS or no memory. */
KIV_API t_atombuf *atombuf_new(long count, t_atom *atoms);
KIV_API void atombuf_free(t_atombuf *x);
KIV_API short atombuf_count(t_atombuf *x);
/* The atoms of a message buffer from the cursors to its end; `consumed` is
   the number of atoms before the cursors. */
KIV_API t_atombuf *atombuf_frombinbuf(t_binbuf *b, long typeindex, long valueindex, long consumed);
/* atombuf_text_flags(..., 0). */
KIV_API void atombuf_text(t_atombuf **x, char ***texthandle, long length);
/* Replaces *x by the atoms of the text read with the lexer flags (at most
   ATOMBUF_MAXTEXT; a longer text is reported with the bug "atombuf_text"). */
KIV_API void atombuf_text_flags(t_atombuf **x, char ***texthandle, long length, unsigned long flags);
/* atombuf_totext_flags(..., 0). */
KIV_API long atombuf_totext(t_atombuf *x, char ***texthandle, long *length);
/* Writes the atoms as message text into the handle (a new one when
   *texthandle is null), with the escaping of symbols chosen by the slash
   flags (SLASH_KEEP_COMMA, SLASH_KEEP_SEMICOLON). 0, or 1 when the handle
   cannot grow (cut to 1 byte, *length 0). The handle's lock state is kept. */
KIV_API long atombuf_totext_flags(t_atombuf *x, char ***texthandle, long *length, long flags);
/* Evaluates the atoms as messages with aeval; with a nonzero argc the frame
   is a long 0 followed by argv (so $1 is argv[0]). */
KIV_API void *atombuf_eval(t_atombuf *x, short argc, t_atom *argv, void *receiver);
/* Rewrites in place the symbols of atoms first to first + n - 1 (all atoms
   when both are 0) as binbuf_append does. */
KIV_API void atombuf_set(t_atombuf *x, long first, long n);
/* A new block of the atoms (rewritten with atombuf_set) replaces *x. */
KIV_API void atombuf_replace(t_atombuf **x, t_symbol *s, long n, t_atom *atoms);
/* A new block with the atoms (rewritten) before or after the old ones
   replaces *x; *x stays when the result would exceed ATOMBUF_MAXATOMS. */
KIV_API void atombuf_prepend(t_atombuf **x, t_symbol *s, long n, t_atom *atoms);
KIV_API void atombuf_append(t_atombuf **x, t_symbol *s, long n, t_atom *atoms);
/* 0 with the atom at *index (advanced), 1 at the end. */
KIV_API long atombuf_next(t_atombuf *x, long *index, t_atom *a);
/* 0 with the first atom, 1 when empty. */
KIV_API long atombuf_firstatom(t_atombuf *x, t_atom *a);
KIV_API void atombuf_subst(t_atombuf *x, t_atom *a, long index);
/* Bit 1: the first atom is "patcher" or "p"; bit 2: a separator is the first
   atom of a text of several atoms, or lies inside the text. */
KIV_API long atombuf_misc(t_atombuf *x);
/* atom_replacearg on every atom; 1 when any changed. */
KIV_API long atombuf_replaceargs(t_atombuf *x, long argc, t_atom *argv, char prefix, char flag);
/* The "#1" arguments of abstractions. */
KIV_API long atombuf_replacepoundargs(t_atombuf *x, long argc, t_atom *argv);
/* Fills min(n, count) atoms of out with a saved form in which separators
   and dollar arguments are plain symbols (escaped as in message text). */
KIV_API void atombuf_save(t_atombuf *x, t_atom *out, long n);
/* As binbuf_gethandle for n atoms: 0, 1 (first atom is not s), or -1 when
   the handle cannot be made; "extra baggage after %s" warns of atoms after
   the longs. */
KIV_API long atombuf_gethandle(long n, t_atom *atoms, t_handle *handle, long *count, t_symbol *s);

KIV_EXTERN_C_END

#endif
