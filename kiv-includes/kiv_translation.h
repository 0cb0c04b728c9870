/* Translated interface texts: the lookup every shown text passes through,
   the folders a translation puts in place of the application's, and the
   grouped interface words of "kivelements.json". */
#ifndef KIV_TRANSLATION_H
#define KIV_TRANSLATION_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _hashtab;

/* ---------------------------------------------------------------- lookup */

/* Installs the map (source symbol → translation symbol) that every lookup
   uses; null turns translation off. Entries stored into the installed map
   after this go through the translation layer (its table readers); the map
   is read once here. */
KIV_API void translation_core_map(struct _hashtab *map);
/* The installed map, or null. */
KIV_API struct _hashtab *translation_core_getmap(void);
/* Null for null; the argument itself with no map installed or no entry. */
KIV_API t_symbol *symbol_tr(t_symbol *s);
/* symbol_tr of the text's symbol; the text is always interned. */
KIV_API t_symbol *gensym_tr(const char *text);
/* With no map installed, the very pointer given; otherwise the name of
   symbol_tr of its symbol (owned by the symbol table). */
KIV_API const char *str_tr(const char *text);
/* sprintf with the format replaced by its translation first. No length
   bound: the buffer must hold the result. */
KIV_API int sprintf_tr(char *dst, const char *format, ...);
/* The text, or the text in double quotes (in one buffer shared by every
   caller, valid until the next quoting call) when it holds a space and is
   not quoted already. A text too long for the buffer comes back as it is. */
KIV_API const char *mayquote(const char *text);

/* ---------------------------------------------------------------- choice */

/* Start-up: finds the installed translations, reads the chosen one's
   tables. Once; later calls do nothing. */
KIV_API void translation_init(void);
/* Defines the preference "translation" (Language). */
KIV_API void translation_initpreferences(void);
/* Records a choice for the next start (0), or posts "%s: no such
   translation" (-1). */
KIV_API t_kiv_err translation_set(t_symbol *name);
/* The operating system's preferred language code and its display name, as
   new blocks the caller frees with sysmem_freeptr. */
KIV_API void translation_getpreferredlanguage(char **code, char **name);

/* ---------------------------------------------------------------- folders */

/* After the saved search paths: the loaded translation's folders take the
   place of the application's on the search path. */
KIV_API void translation_initpaths(void);
/* 0 and the translation's "interfaces" folder when it provides the file;
   else the lookup of the application's "interfaces" folder. */
KIV_API short translation_getinterfacepath(const char *name, int16_t *path);
/* The folder the Extras menu lists when a translation provides one; 0
   otherwise (the menu then lists the application's own). */
KIV_API int16_t translation_getextraspath(void);

/* ---------------------------------------------------------------- interface strings */

/* Reads "kivelements.json" of the application's "interfaces" folder. */
KIV_API void localize_init(void);
/* 0 and the label, or -1 and the key's own text. */
KIV_API t_kiv_err localize_lookupstring(t_symbol *context, t_symbol *key, const char **text);

KIV_EXTERN_C_END

#endif
