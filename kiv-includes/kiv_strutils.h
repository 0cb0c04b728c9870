/* String utilities: bounded copying and formatting that always terminate,
   Pascal strings, ASCII case folding, the character-level rules of message
   text (escaping and unescaping symbol names, quoting names that would not
   read back as themselves, trimming and correcting float text), four-
   character codes, SQL pattern escaping and semantic-version comparison.
   Texts are zero-terminated byte strings (UTF-8 in practice). */
#ifndef KIV_STRUTILS_H
#define KIV_STRUTILS_H

#include "kiv_types.h"

#include <stdarg.h>

KIV_EXTERN_C_BEGIN

/* Largest symbol name the escaping helpers handle; their output buffers must
   hold this many bytes plus the terminator. */
#define STRUTILS_MAXTEXT 32767

/* ---------------------------------------------------------------- bounded copies */

/* Copies at most size - 1 bytes and always terminates. dst, or null (nothing
   written) when dst or src is null or size is 0. */
KIV_API char *strncpy_zero(char *dst, const char *src, long size);
/* Appends src so that the result, terminator included, fits in size bytes
   (cut and terminated when it does not). Nothing when size is not positive
   or dst already fills size. */
KIV_API char *strncat_zero(char *dst, const char *src, long size);
/* The C library's bounded formatter; when its result is negative or equals
   size the last byte is set to 0. Size 0 writes nothing and returns 0. */
KIV_API int snprintf_zero(char *buf, size_t size, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
/* The same for an argument list; the last byte is set only when the result
   is negative. */
KIV_API int vsnprintf_zero(char *buf, size_t size, const char *fmt, va_list args);
/* A copy of text in a sysmem block (null for a null text or no memory). */
KIV_API char *newstr(const char *text);
KIV_API void freestring(char *copy);
/* Formats at most 199 characters and hands them, as a Pascal string, to the
   platform's debugger output. */
KIV_API void debug_printf(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/* ---------------------------------------------------------------- Pascal strings */

/* A length byte followed by that many bytes. */
KIV_API void ptoccpy(char *dst, const unsigned char *pascal);
/* Cut at 255 bytes. */
KIV_API void ctopcpy(unsigned char *pascal, const char *text);
/* Copies a Pascal string: note the source comes first. */
KIV_API void pstrcpy(const unsigned char *src, unsigned char *dst);

/* ---------------------------------------------------------------- case */

/* ASCII letters only; other bytes unchanged. */
KIV_API char char_tolower(char ch);
KIV_API char char_toupper(char ch);
KIV_API void upper_string(char *text);
KIV_API void lower_string(char *text);

/* ---------------------------------------------------------------- message text */

/* Flags of slash_flags: which separators stay as they are. */
enum { SLASH_KEEP_COMMA = 0x1, SLASH_KEEP_SEMICOLON = 0x2 };

/* slash_flags(dst, name, 0). */
KIV_API long slash(char *dst, const char *name);
/* Escapes a symbol name so that the lexer reads it back as one symbol: a
   backslash before a leading "$" followed by a digit 1 to 9, and before
   every double quote, backslash, ";" (unless SLASH_KEEP_SEMICOLON) and ","
   (unless SLASH_KEEP_COMMA). 1 with the escaped name in dst (at most
   STRUTILS_MAXTEXT bytes), or 0 and the empty text in dst when the name
   needs no escaping (the caller then uses the name itself). */
KIV_API long slash_flags(char *dst, const char *name, long flags);
/* Replaces *s by the symbol whose name has its escaping backslashes removed
   (a backslash makes the next byte literal); *s is left alone when its name
   has no backslash. */
KIV_API void unslash(t_symbol **s);
/* In place: a text holding a blank or reading as a decimal number is put
   between double quotes, keeping only the backslashes that escape a
   backslash or a double quote. The buffer must hold STRUTILS_MAXTEXT + 1
   bytes; the text is cut to fit. Any other text is left unchanged. */
KIV_API void requote(char *text);
/* The text itself, or a static buffer (2,048 bytes, overwritten by the next
   call) holding its first 2,045 bytes between double quotes when one of
   them is white space. Empty texts and texts already in double quotes are
   returned unchanged. */
KIV_API const char *quotestring(const char *text);
/* Into dst (room for the text plus seven bytes): src between double quotes
   when it holds white space (with `escaped`, between the escaped forms
   "\" and \""), else src between plain quotes with `escaped`, or src
   unchanged without it. */
KIV_API void quotestring_copy(const char *src, char *dst, long escaped);
/* In place: while the text begins with "[", its first and last bytes go. */
KIV_API void debracket(char *text);
/* Removes trailing "0" bytes, always keeping the first byte. */
KIV_API void truncate_zeros(char *text);

/* ---------------------------------------------------------------- float text */

/* text: a float printed with "%f"; integerpart: the float truncated toward
   zero. Removes trailing zeros after the point (the point stays), then, when
   integerpart is not -1, 0 or 1, smooths print noise: 2.999999 becomes 3.,
   2.199999 becomes 2.2, 2.129983 becomes 2.13, 2.300012 becomes 2.3. */
KIV_API void eatzeros(char *text, t_atom_long integerpart);
/* The noise rule on the decimals after the point (changed in place, only
   when there are at least 5). 1 when the integer part must move away from
   zero. */
KIV_API long correctfloat(char *decimals);
/* Adds delta to the integer before the point and rewrites the whole text as
   that integer followed by "." (the decimals go). The buffer must have room
   for one more digit. */
KIV_API void incrementintegerpart(char *text, long delta);

/* ---------------------------------------------------------------- other */

/* A new zero-filled copy (free with sysmem_freeptr) of text with every
   occurrence of find replaced, comparing letters without regard to case
   (Unicode case folding) when ignorecase is nonzero. Null for a null text
   or no memory. An empty find replaces nothing. */
KIV_API char *stringutils_substitute(const char *text, const char *find, const char *replacement,
                                     long ignorecase);
/* The four bytes of a four-character code, most significant first, in a
   static buffer of 5 bytes overwritten by the next call. */
KIV_API const char *OSTypeString(uint32_t code);
/* A new text (free with sysmem_freeptr) in which every "_" and "%" stands
   between square brackets, for SQL LIKE patterns. Null for a null text. */
KIV_API char *sqlstring_escape(const char *text);
/* 1 when version a is older than b, -1 when it is newer, 0 when equal or
   when either is not a semantic version. Two pre-releases of different
   channels (their texts differ before the last "." of a's pre-release, as
   alpha.1 and beta.2) give -1. */
KIV_API long versioncmp(const char *a, const char *b);
/* 1 when the text parses as a semantic version. */
KIV_API long versioncanparse(const char *text);

/* ---------------------------------------------------------------- semantic versions */

/* MAJOR.MINOR.PATCH[-PRERELEASE][+METADATA]. The caller zeroes a record
   before parsing into it; its texts are released by semver_free, also after
   a failed parse. */
typedef struct _semver {
    int32_t major;
    int32_t minor;
    int32_t patch;
    char *metadata;   /* what follows the first "+" (sysmem block), or null */
    char *prerelease; /* what follows the first "-" before it, or null */
} t_semver;

/* 0 when the text is a version: shorter than 256 bytes of digits, letters,
   ".", "-" and "+", with up to four numbers of at most 50 characters
   (missing ones stay as the caller left them, an empty one reads 0, a
   fourth is ignored); -1 otherwise, the record filled as far as it got. */
KIV_API long semver_parse(const char *text, t_semver *version);
/* -1 when x orders before y, 0 equal, 1 after: major, minor, patch, then
   pre-release (a release orders after its pre-releases). Metadata does not
   count. */
KIV_API long semver_compare(t_semver x, t_semver y);
KIV_API void semver_free(t_semver *version);

KIV_EXTERN_C_END

#endif
