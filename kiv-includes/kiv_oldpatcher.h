/* The old binary patcher format: a 4-byte little-endian version (2 or 3;
   written as 2) followed by typed atom records, with a table of symbols
   that is built as the file goes. Files have the type "kivb" and the
   extension "kvb". Message buffers read and write the format through
   binbuf_read and binbuf_writefiletype with binary set; the loader checks
   and loads whole patchers with bf_newformat and bf_fastload.
   Reader and writer each serve one file at a time, on the main thread. */
#ifndef KIV_OLDPATCHER_H
#define KIV_OLDPATCHER_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _filestruct;

/* Record kinds: the high nibble of a record's lead byte. */
enum {
    BF_KIND_LONG = 1,
    BF_KIND_FLOAT = 2,
    BF_KIND_SYM = 3,
    BF_KIND_SMALLLONG = 5,
    BF_KIND_SMALLSYM = 7,
    BF_KIND_SMALLDOLSYM = 9,
    BF_KIND_SEMI = 10,
    BF_KIND_COMMA = 11,
    BF_KIND_DOLLAR = 12,
    BF_KIND_DOLSYM = 13
};

/* Sets up the format for message buffers; run once at start-up. */
KIV_API void oldpatcher_init(void);

/* 0, or 1 when the file cannot be opened ("%s: error %d opening file").
 *isnew is 1 unless the fourth byte is 1 (the refused older layout). */
KIV_API short bf_newformat(const char *name, short path, short *isnew);
/* The opened file at its start, or null with "%s: error %d opening file"
   or "%s: error %d reading file" (fewer than 4 bytes). *isnew as above. */
KIV_API struct _filestruct *bf_chktype(const char *name, short path, short *isnew);

/* Reads the file whole and its header: 0, or 1 when the version is not 2
   or 3 (or the file cannot be read). Only binary reading exists. */
KIV_API short bf_openfromtoolfile(struct _filestruct *file, short binary);
/* 0 with the next atom; -1 with type 0 at the end, after an invalid lead
   byte ("bad file byte %d"), a record cut off by the end of the file or a
   symbol index past the table. */
KIV_API short bf_getatom(t_atom *a);
/* The next n-byte integer: 1 byte unsigned, 2 or 4 bytes signed. Another n
   posts "bf_getlong: data size error %d" and gives 0. */
KIV_API t_atom_long bf_getlong(short n);
/* The symbol of the next 0-terminated name (cut at 4,095 bytes); null when
   the file ends first. */
KIV_API t_symbol *bf_getsym(void);
KIV_API void bf_closeread(void);

/* Creates the file of type "kivb" and writes the header: 0, or 1 after
   "%s: error %d creating file". Only binary writing exists. */
KIV_API short bf_opentowrite(const char *name, short path, short binary);
/* Writes one atom; object atoms and unknown types are not written ("bf_putatom"). */
KIV_API void bf_putatom(t_atom *a);
/* One integer: 0 to 15 in the small kind's byte, else the large kind with
   1, 2 or 4 bytes of value. */
KIV_API void bf_putint32(long largekind, long smallkind, t_atom_long value);
/* Finishes the file: the file layer's error code, 0 on success (an
   existing file is replaced only by a complete new one). */
KIV_API short bf_closewrite(void);
/* The symbol's index in the table being written, entering it when new. */
KIV_API long bs_index(t_symbol *s);
/* Frees the writer's symbol table; returns error. */
KIV_API short bs_quit(short error);

/* Loads and evaluates a binary patcher file (symbol names read as Mac
   Roman); a "table" file goes to the table maker. The object made, or
   null. */
KIV_API void *bf_fastload(const char *name, short path, short binary, short argc, t_atom *argv);
/* The same for size bytes held in a handle (with or without the header),
   without character-set conversion and without the table case. */
KIV_API void *bf_singlefast(t_handle handle, long size, short argc, t_atom *argv);

KIV_EXTERN_C_END

#endif
