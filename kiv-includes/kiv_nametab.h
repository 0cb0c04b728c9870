/* Object-name and help-name tables: per object name, the file that
   implements it, its help name and flags; per file, the object names it
   implements. And the help categories: class names, box texts, patcher tags
   and general help names mapped to categories, categories to help files.
   Main thread. */
#ifndef KIV_NAMETAB_H
#define KIV_NAMETAB_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _linklist;

/* One "objectfile" declaration. */
typedef struct _nametab_entry {
    t_symbol *objectname;
    t_symbol *filename; /* as declared */
    t_symbol *helpname; /* the file name when declared empty */
    t_atom_long flags;
} t_nametab_entry;

/* Makes the tables (nametab_add calls it when needed). */
KIV_API void nametab_init(void);
/* Declares that `objectname` is implemented by `filename`. An empty help
   name stands for the file name. A later declaration of the same object
   name wins its lookups; the earlier entry stays in its file's list. */
KIV_API void nametab_add(t_symbol *objectname, t_symbol *filename, t_symbol *helpname, t_atom_long flags);
/* The declared file name of the object name (at most 511 characters into
   text) and 1; else the object name itself and 0. */
KIV_API long nametab_filename(char *text, t_symbol *objectname);
/* The help name (at most 255 characters) and 1; else the empty text and 0. */
KIV_API long nametab_helpname(char *text, t_symbol *objectname);
/* The declared flags, 0 without an entry. */
KIV_API t_atom_long nametab_helptab(t_symbol *objectname);
/* The entries (t_nametab_entry, owned by the table) declared for the file,
   its name without an external, patcher or text suffix in *filesym; null
   when there are none. */
KIV_API struct _linklist *nametab_oblist(const char *filename, t_symbol **filesym);
/* The number of object names declared for the file plus 1. */
KIV_API long nametab_objectcount(const char *filename);
/* The first object name declared for the file and 1; else the file name
   without its suffix and 0. */
KIV_API long nametab_objectname(const char *filename, t_symbol **objectname);
/* Registers as aliases of the class being installed the object names of
   the file that are not loaded classes of "box". */
KIV_API void nametab_makealiases(t_symbol *filesym);
/* Object names that begin with text (prefix nonzero, with case) or contain
   it (prefix 0), in no particular order, in a new array the caller frees
   (null when none). Texts shorter than 2 characters and an empty table
   leave *count and *names untouched. */
KIV_API void nametab_getmatches(const char *text, long *count, t_symbol ***names, long prefix);
/* The file name declared with a help name, or null. */
KIV_API t_symbol *nametab_filename_for_helpname(t_symbol *helpname);

/* Appends to `files` and `items` (lists of symbols, not owned) the help
   file names and help item names of the category. */
KIV_API void nametab_entriesforcategory(t_symbol *category, struct _linklist *files, struct _linklist *items);
/* The general help files of a box, from the categories of its object's
   class name, its "generalhelpname", its first word and its patcher tag,
   in that order (duplicates kept). files and items (either may be null)
   receive new arrays the caller frees when *count is nonzero. */
KIV_API void nametab_generalhelpforbox(t_object *box, long *count, t_symbol ***files, t_symbol ***items);

/* The kiv messages of the tables, as their handlers: "objectfile" (object,
   file, help name, flags), "classnamehelpcategory", "texthelpcategory",
   "taghelpcategory", "generalhelpcategory" (key, category) and
   "categoryhelp" (category, help file, help item). */
KIV_API void nametab_objectfile(t_object *x, t_symbol *s, long argc, t_atom *argv);
KIV_API void nametab_helpcategory(t_object *x, t_symbol *s, long argc, t_atom *argv);
/* The same mappings by name: a class, a text or a tag to a help category,
   a general category, and a help file with its item for a category. */
KIV_API void nametab_defineclassnamehelpcategory(t_symbol *classname, t_symbol *category);
KIV_API void nametab_definetexthelpcategory(t_symbol *text, t_symbol *category);
KIV_API void nametab_definetaghelpcategory(t_symbol *tag, t_symbol *category);
KIV_API void nametab_definegeneralhelpcategory(t_symbol *name, t_symbol *category);
KIV_API void nametab_definehelpnameforcategory(t_symbol *category, t_symbol *file, t_symbol *item);

KIV_EXTERN_C_END

#endif
