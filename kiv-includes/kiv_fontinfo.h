/* Legacy fonts: the table between the classic font numbers that old
   patcher formats store and family names, the import size scale, the
   conversion of text in legacy encodings to UTF-8, and the font map that
   replaces one family name by another when documents are read. Both tables
   are process-wide, filled at start-up and extended by messages to the
   global receiver `kiv`; they may be read from any thread. Plain C, with no
   drawing-layer types, so that the patcher model can read them. */
#ifndef KIV_FONTINFO_H
#define KIV_FONTINFO_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Status of a conversion that had to use fallbacks; the text was still
   converted. */
#define FONTINFO_STATUS_USEDFALLBACKS (-8783)
/* The source encoding is not one this system can read. */
#define FONTINFO_ERR_UNSUPPORTEDENCODING (-8738)
/* Status of a conversion that ran out of memory. */
#define FONTINFO_ERR_NOMEMORY (-108)

/* Names longer than this many bytes are compared by their first 1,023. */
#define FONTINFO_NAMEMAX 1024

/* A font-number record: never freed. `number` is -1 for none. */
typedef struct _fontinfo {
    t_symbol *name;
    int16_t number;
    void *reserved1;
    void *reserved2;
} t_fontinfo;

/* ---------------------------------------------------------------- font numbers */
/* Makes the two tables and adds the built-in numbers 0 to 315 and 12077,
   then 3 as "Geneva"; nothing when the tables exist. */
KIV_API void fontinfo_init(void);
/* Adds a record of the number and family (the last of a number, and the
   last of a name compared without case, wins); makes the tables first when
   needed. A null family, or a number outside -32768..32767, is refused with
   an error. */
KIV_API void fontinfo_add(void *receiver, t_atom_long number, t_symbol *family);
/* The family of a number; "Arial" when the table has none (this system has
   no classic fonts of its own to ask). */
KIV_API t_symbol *fontinfo_getname(short number);
/* The number of a family (compared without case), or -1. */
KIV_API short fontinfo_getnumber(t_symbol *family);
/* size times the import font scale. */
KIV_API double fontinfo_getsize(double size);
KIV_API long fontinfo_getencoding(void);
KIV_API long fontinfo_makefile(void *receiver, t_symbol *s);
KIV_API long fontinfo_makecode(void *receiver, t_symbol *s);
/* The encoding-check preference (1 at start). */
KIV_API char fontinfo_prefcheckencoding(void);
KIV_API void fontinfo_setprefcheckencoding(char on);

/* The import font scale, 1.0 at start; the global receiver's setting sets
   it. Values that are not finite or not above 0 are refused. */
KIV_API extern double g_kiv_importfontscale;
KIV_API void fontinfo_setimportfontscale(double scale);

/* Converts `length` bytes of text in a legacy text encoding (the classic
   encoding numbers: 0 Mac Roman, 0x0500 Windows Latin 1, 0x0201 ISO Latin 1,
   0x0A01 Shift-JIS, ...; only the low 16 bits are read) to UTF-8. 0, or
   FONTINFO_STATUS_USEDFALLBACKS when bytes that the encoding does not
   define were replaced by U+FFFD: *result is then a new zero-terminated
   block that the caller frees with sysmem_freeptr. Any other status posts
   "error <status> converting text" under `x` and leaves *result unchanged. */
KIV_API long fontinfo_convert(void *x, const char *text, long length, long encoding, char **result);
/* Repairs UTF-8 text that was once decoded as Mac Roman although it was in
   `encoding`: the text goes back to Mac Roman, and those bytes are read as
   `encoding`. -1 when the text does not go back to Mac Roman. */
KIV_API long fontinfo_reconvert(void *x, const char *text, long length, long encoding, char **result);
/* fontinfo_reconvert on the handle's text; on success the handle holds the
   new text (zero-terminated). */
KIV_API long fontinfo_reconverthandle(void *x, t_handle h, long encoding);

/* ---------------------------------------------------------------- font map */
/* Makes the two empty lists; nothing when they exist. */
KIV_API void fontmap_init(void);
/* A mapping from `from` to `to`: an entry of the same from-name gets the
   new to-name (keeping its generic flag); otherwise one is appended, with
   flag 0 (fontmap_add) or 1 (fontmap_addgeneric). */
KIV_API void fontmap_add(void *receiver, t_symbol *from, t_symbol *to);
KIV_API void fontmap_addgeneric(void *receiver, t_symbol *from, t_symbol *to);
/* Appends to the save list, always. */
KIV_API void fontmap_addsave(void *receiver, t_symbol *from, t_symbol *to);
KIV_API void fontmap_addsavegeneric(void *receiver, t_symbol *from, t_symbol *to);
/* The to-name of the first mapping of `family` with *found 1; else
   `family` itself with *found 0. `found` may be null. */
KIV_API t_symbol *fontmap_getmapping(t_symbol *family, char *found);
/* Entries of the save list (for the preferences writer): count, and entry
   `index` (0 with the names and flag written, -1 out of range). */
KIV_API long fontmap_savecount(void);
KIV_API t_kiv_err fontmap_getsave(long index, t_symbol **from, t_symbol **to, long *generic);

/* Gives the global receiver's class the messages "fontinfo" (number,
   symbol), "fontinfomake", "fontinfomakecode" (symbol), "fontmap",
   "genericfontmap", "savefontmap" and "genericsavefontmap" (two symbols). */
KIV_API void fontinfo_receivermethods(t_kivclass *c);

KIV_EXTERN_C_END

#endif
