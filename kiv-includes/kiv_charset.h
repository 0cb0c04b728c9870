/* Character sets. Text inside the system is UTF-8 in precomposed form; these
   calls work at the edges: converting between named encodings, naming the
   encoding of a buffer, validating and counting UTF-8, UTF-16 for file
   names, normalising to precomposed form and percent-encoding for URLs.
   Blocks returned by these calls are freed with sysmem_freeptr. */
#ifndef KIV_CHARSET_H
#define KIV_CHARSET_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* Registers the class "charset_converter" (namespace nobox) and makes the
   encoding names: "utf-8", "utf-16" (big-endian), "utf-16be", "utf-16le",
   "iso-8859-1", "us-ascii", "macroman", "ms-ansi", "shift_jis", and
   "binary" (the detector's name for data that is not text). */
KIV_API void charset_init(void);

/* Converts `inbytes` bytes with a converter made by
   object_new(nobox, "charset_converter", source, target). 0 with a new
   block of exactly the converted bytes (no terminator); -1 for missing
   arguments, a zero length or a conversion that fails or is not exact; -4
   when memory runs out. */
KIV_API t_kiv_err charset_converter_convert(t_object *x, const char *in, long inbytes, char **out,
                                            long *outbytes);
/* Makes a converter, converts, frees it. The output ends with a zero byte,
   appended and counted when the converted bytes have none. `outbytes` may
   be null; *out is null on failure. */
KIV_API t_kiv_err charset_convert(t_symbol *src, const char *in, long inbytes, t_symbol *dst, char **out,
                                  long *outbytes);
/* Mac Roman to UTF-8 and back with one shared converter per direction; a
   negative length means zero-terminated (the terminator included). Null
   when no converter can be made. */
KIV_API char *charset_macromantoutf8(const char *in, long inbytes, long *outbytes);
KIV_API char *charset_utf8tomacroman(const char *in, long inbytes, long *outbytes);
/* A symbol of 7-bit text unchanged, else its name converted from Mac Roman. */
KIV_API t_symbol *charset_macromantoutf8_sym(t_symbol *s);

/* 1 when the text is well-formed UTF-8 (a negative length: zero-terminated).
 *ascii (may be null): 1 when no byte of 0x80 or more was seen. */
KIV_API long charset_isvalidutf8(const char *text, long length, long *ascii);
/* "utf-8", "utf-16be", "utf-16le", "binary" or "macroman". */
KIV_API t_symbol *charset_whichencoding(const char *text, long length, long *ascii);

/* Characters of a zero-terminated UTF-8 text; *bytes its length. */
KIV_API long charset_utf8_count(const char *text, long *bytes);
/* The position `characters` characters after (negative: before) `text`;
 *bytes the signed byte distance. */
KIV_API char *charset_utf8_offset(char *text, long characters, long *bytes);

/* UTF-8 to zero-terminated UTF-16 (*length units, terminator not counted).
   Invalid UTF-8 has its bytes of 0x80 or more replaced by '*' after posting
   "Attempting to convert non UTF-8 characters". */
KIV_API uint16_t *charset_utf8tounicode(const char *text, long *length);
KIV_API uint16_t *UTF8ToUnicode(const char *text, long *length);
/* UTF-16 (count 0: zero-terminated) to zero-terminated precomposed UTF-8;
 *length the bytes before the terminator. */
KIV_API char *charset_unicodetoutf8(const uint16_t *units, long count, long *length);
KIV_API char *UnicodeToUTF8(const uint16_t *units, long count, long *length);

/* 0 when the first `length` bytes are 7-bit (nothing to do) or not valid
   UTF-8 (left alone); 1 with a new zero-terminated block of the text in
   precomposed form in *out and the block's size in *size. */
KIV_API long kivstring_conform(const char *text, long length, char **out, long *size);

/* Percent-encodes a zero-terminated text into `out` (room for three times
   the text plus one). 0, or -1 for a null argument. */
KIV_API long charset_urlencode(const char *text, char *out);

KIV_EXTERN_C_END

#endif
