/* Style libraries: style dictionaries (the content of a ".kivstyle" file
   and of each entry of a patcher document's "styles" array), the factory
   and library folders they are read from at start-up, the style menu of an
   object's `style` attribute, and the merging of styles into a patcher. */
#ifndef KIV_STYLELIB_H
#define KIV_STYLELIB_H

#include "kiv_style.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
typedef struct _jpopupmenu t_jpopupmenu;

/* ---------------------------------------------------------------- style dictionaries */

/* A new style from a style dictionary: "name" (a new unique symbol when
   missing or not a symbol), "multi", "classname" (default "default"),
   "parentstyle", and one dictionary per class key mapping attribute names
   to values; every value read is flagged local. Entries of the wrong kind
   are skipped. Null for a null dictionary. */
KIV_API t_style *style_fromdictionary(struct _dictionary *d);
/* Writes the style into d: one dictionary per class key with the values the
   style defines, then "parentstyle", "name" and "multi". 0, or -2. */
KIV_API t_kiv_err style_appendtodictionary(t_style *s, struct _dictionary *d);

/* ---------------------------------------------------------------- the library folders */

/* Start-up: the factory folder "styles" (its "brackenfold" folder into the
   brackenfold table), styles moved from the older location, then the
   packages' "styles" folders and the user's, a later file replacing an
   earlier style of the same name. */
KIV_API void style_restorelibrary(void);
/* Reads every ".kivstyle" file of the folder and its subfolders into the
   factory table (factory set; brackenfold: the brackenfold table, set for
   a subfolder named "brackenfold") or the library table. A file that
   cannot be read is skipped after one line saying why. The number of
   styles read. */
KIV_API long style_loadstylesfromfolder(int16_t path, long factory, long brackenfold);
/* The user's "styles" folder in the preferences folder, made when missing;
   0 without a preferences folder. */
KIV_API int16_t style_prefslibrarypath(void);
/* Moves the styles of the older location ("Packages/Kiv/styles" in the
   user's product folder) into destination; a file whose name is taken there
   stays where it was. */
KIV_API void style_fixup(int16_t destination);
/* Deletes the user's library file of the style; posts "error %d deleting
   style %s" when that fails. 0 or the error; -2 for a name that cannot be a
   file name of that folder. */
KIV_API t_kiv_err style_removelibraryfile(t_symbol *name);
/* Writes the style as "%s.kivstyle" (its name) into the user's folder,
   through a temporary file. 0 or the error. */
KIV_API t_kiv_err style_savelibraryfile(t_style *s);

/* ---------------------------------------------------------------- the style menu */

/* Menu codes (before the caller's base is or-ed in). */
enum { STYLEMENU_NOSTYLE = 1, STYLEMENU_LOCAL = 2000, STYLEMENU_LIBRARY = 4000, STYLEMENU_FACTORY = 6000 };

/* The style menu of x's `style` attribute: "No Style", then the local,
   library and factory sections present; *selrow and *selsection name the
   checked item (-1 and 0 when none). Null when x is null or no menu can be
   made (the rows are still counted). */
KIV_API t_jpopupmenu *style_getmenu(t_object *x, t_symbol *current, long base, long *selrow,
                                    long *selsection);
/* The menu text of a style: the name, or "name (based on parent)". The text
   stays valid until the next call on the thread; also in *title. */
KIV_API const char *style_menutitle(t_object *x, t_symbol *name, const char **title);
/* The style name of a menu code (base removed): a library choice is first
   copied into x's patcher. The empty symbol for "No Style"; null for a
   negative code or one beyond the lists. Also in *name. */
KIV_API t_symbol *style_handlemenu(t_object *x, long code, t_symbol **name);

/* ---------------------------------------------------------------- styles in patchers */

/* Copies the library style into x's patcher unless the patcher already
   sees an equal style of that name; the name the object should use, or
   null without such a library style. */
KIV_API t_symbol *style_merge(t_object *x, t_symbol *name);
/* The first "name-1", "name-2", ... that is not a local style of x's
   patcher. */
KIV_API t_symbol *style_uniquename(t_object *x, t_symbol *name);
/* A style from a patcher document: stored locally when the patcher sees no
   style of its name; *conflict set to 1 when it sees a different one. 0, or
   -2. */
KIV_API t_kiv_err style_mergetopatcher(t_object *patcher, struct _dictionary *d, long *conflict);
/* Gives the box, which uses stylename, the saved style's values where they
   differ from what stylename gives it, as local values. 0, or -2. */
KIV_API t_kiv_err style_applydifferences(t_object *patcher, t_object *box, t_symbol *stylename,
                                         struct _dictionary *d);

KIV_EXTERN_C_END

#endif
