/* The file-type registry: which four-character type a file has (from its
   suffix, from whether it is a folder or a package and, where the suffix is
   missing or shared by several types, from its first bytes), and which
   suffixes belong to a type. Suffixes are compared without regard to case.
   Type lists are arrays of up to 15 types with a count; a count of 0 or less
   accepts every type. */
#ifndef KIV_FILEFORMAT_H
#define KIV_FILEFORMAT_H

#include "kiv_path.h"

KIV_EXTERN_C_BEGIN

/* Row flag: the suffix names help files. */
#define FILEFORMAT_FLAG_HELP 0x1

/* The most types a type list holds, and the most suffixes collected for one
   type. */
#define TYPELIST_MAX 15
#define FILEFORMAT_MAXSUFFIXES 64

/* A content sniffer: answers nonzero when the leading bytes are of its type.
   `fh` is the open file (null when memory is sniffed), `count` the bytes
   offered (the smaller of the sniffer's byte count and the bytes there are),
   `size` the whole size, `data` the sniffer's match data. */
typedef long (*t_filesniffer_fn)(struct _filestruct *fh, const unsigned char *bytes, long offset, long count,
                                 t_atom_long size, const void *data);

/* Fills the registry with the built-in rows and sniffers (once). */
KIV_API void fileformat_init(void);
/* Frees the rows (the last step of shutdown). */
KIV_API void fileformat_shutdown(void);

/* Adds a row; a row of the same suffix and type only gets the new
   description. A null description is the empty symbol; an empty or null
   kind registers no file kind. */
KIV_API void fileformat_add(t_symbol *suffix, t_symbol *type, t_atom_long flags, t_symbol *description,
                            t_symbol *kind);
KIV_API void fileformat_addmulti(t_symbol *suffix, t_symbol *type, t_atom_long flags, t_symbol *description,
                                 long kindcount, t_symbol **kinds);
/* Appends a sniffer unless the type has one. */
KIV_API void fileformat_installsniffer(t_fourcc type, t_filesniffer_fn fn, long bytecount, void *data);

/* The built-in tests, for sniffers defined elsewhere. */
KIV_API long fileformat_textsniffer(struct _filestruct *fh, const unsigned char *bytes, long offset,
                                    long count, t_atom_long size, const void *data);
KIV_API long fileformat_kivbsniffer(struct _filestruct *fh, const unsigned char *bytes, long offset,
                                    long count, t_atom_long size, const void *data);
/* `data` points to an array of 16-bit values, one per byte (0xFFFF: any). */
KIV_API long fileformat_matchdatasniffer(struct _filestruct *fh, const unsigned char *bytes, long offset,
                                         long count, t_atom_long size, const void *data);

/* The type of the file `name` in folder `path` ("fold" for a folder).
   1 when a type was given, 0 when there is none. */
KIV_API short fileformat_filetype(const char *name, int16_t path, t_fourcc *type, const t_fourcc *types,
                                  long count, long sniff);
KIV_API short fileformat_filetype_foldertest(const char *name, int16_t path, t_fourcc *type,
                                             const t_fourcc *types, long count, long sniff, long foldertest);
/* 1 with *type set when a sniffer recognised the file (or the bytes). */
KIV_API short fileformat_sniff(const char *name, int16_t path, t_fourcc *type, const t_fourcc *types,
                               long count);
KIV_API short fileformat_sniffdata(const void *data, t_atom_long size, t_fourcc *type, const t_fourcc *types,
                                   long count);

/* The type of the first row for the name's suffix (0 when none); 0 when the
   name has no suffix (type untouched), else 1. */
KIV_API short fileformat_type(const char *name, t_fourcc *type);
KIV_API t_fourcc fileformat_suffixtotype(t_symbol *suffix);
KIV_API t_atom_long fileformat_getflags(const char *name);
/* 1 when the suffix has a row that is not a help-file row. */
KIV_API long fileformat_subok(t_symbol *suffix);
/* Every suffix (and description) of a type in registration order; *count
   receives how many (at most FILEFORMAT_MAXSUFFIXES). */
KIV_API void fileformat_typetosuffix(t_fourcc type, t_symbol **suffixes, long *count);
KIV_API void fileformat_typetosuffix_description(t_fourcc type, t_symbol **suffixes, t_symbol **descriptions,
                                                 long *count);
KIV_API void fileformat_typetofirstsuffix(t_fourcc type, t_symbol **suffix);
/* 1 when the name has no suffix or its suffix is one of the type's. */
KIV_API long fileformat_suffixcouldmap(const char *name, t_fourcc type);
/* The name's lower-cased suffix when it belongs to one of the types; ".xml"
   for a double suffix that does not; else empty. `suffix` holds 64 bytes. */
KIV_API void fileformat_typesuffix(const char *name, char *suffix, const t_fourcc *types, long count);
/* Cuts that suffix from the name in place (a help-file suffix stays unless
   the no-sub form is given a nonzero flag). */
KIV_API void fileformat_stripsuffix(char *name, const t_fourcc *types, long count);
KIV_API void fileformat_stripsuffixnosub(char *name, const t_fourcc *types, long count, long flag);
/* The text from the last dot (at most 63 characters), empty without one. */
KIV_API void fileformat_suffix(const char *name, char *suffix);
/* Splits at the last dot that is not the first character. */
KIV_API void fileformat_divide(const char *name, char *suffix, char *base);

/* Four-character codes and symbols. */
KIV_API void fileformat_symtofiletype(t_symbol *s, t_fourcc *type);
KIV_API void fileformat_filetypetosym(t_fourcc type, t_symbol **s);
KIV_API void fileformat_typetostring(t_fourcc type, char *text);

/* Type lists from flag groups: 0x2 external objects (first), 0x1 documents,
   0x4 collectives, 0x8 devices, 0x10 snapshots, 0x20 code-generation
   patchers, 0x40 snippets. */
KIV_API void typelist_make(t_fourcc *types, long flags, short *count);
KIV_API short typelist_included(t_fourcc type, const t_fourcc *types, short count);

/* The messages "fileformat", "definesniffer" and "formats" of `kiv`. */
KIV_API void fileformat_message(long argc, t_atom *argv);
KIV_API void fileformat_definesniffer(long argc, t_atom *argv);
KIV_API void fileformat_formats(void);

KIV_EXTERN_C_END

#endif
