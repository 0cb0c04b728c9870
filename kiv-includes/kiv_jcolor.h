/* Interface colours: one table of named colours of the application's own
   interface, each with an on colour and an optional off colour, read when
   painting or bound to colour attributes that follow every change; colour
   themes (".kivtheme" JSON files) that replace entries of the table and,
   optionally, the default colours of the styles. */
#ifndef KIV_JCOLOR_H
#define KIV_JCOLOR_H

#include "kiv_jgraphics.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

enum { JCOLOR_FLAG_NOOFF = 1 }; /* the colour has no off variant */

/* One interface colour (class "jcolor", nobox). */
typedef struct _jcolor {
    t_object ob;
    t_symbol *id;
    t_jrgba oncolor;
    t_jrgba offcolor;
    char flags;
    char *label;    /* null when none */
    char *category; /* null when none */
} t_jcolor;

/* Registers "jcolor" and makes the colour table (the first call only). */
KIV_API void jcolor_initclass(void);
/* A new record stored under id, replacing the one there. offcolor may be
   null (no off variant). */
KIV_API t_jcolor *jcolor_new(t_symbol *id, const t_jrgba *oncolor, const t_jrgba *offcolor, long flags,
                             const char *label, const char *category);
/* A record from one colour dictionary of a theme ("id" required, "oncolor",
   "offcolor", "flags", "label", "category"), stored and announced; null for
   a dictionary without "id". */
KIV_API t_jcolor *jcolor_fromdictionary(struct _dictionary *d);
KIV_API t_jcolor *jcolor_lookup(t_symbol *id);
/* Copies the on colour and, when the colour has one, the off colour (either
   output may be null). 0, or -1 for an unknown id. */
KIV_API t_kiv_err jcolor_getcolor(t_symbol *id, t_jrgba *oncolor, t_jrgba *offcolor);
/* Replaces the on colour and (when it has one) the off colour of a known id
   and announces the change. 0, or -1 for an unknown id. */
/* A count that moves whenever a colour is made or changed: callers that
   keep colours they read compare it. */
KIV_API long jcolor_changecount(void);
KIV_API t_kiv_err jcolor_setcolor(t_symbol *id, const t_jrgba *oncolor, const t_jrgba *offcolor);
/* Binds the object's colour attribute to the colour and sets it now. */
KIV_API t_kiv_err jcolor_linkcolor(t_object *x, t_symbol *id, t_symbol *attrname);
/* All colour ids in a new array (freed with sysmem_freeptr). */
KIV_API t_kiv_err jcolor_getnames(long *count, t_symbol ***ids);
/* Fewer than three atoms: opaque black; three: alpha 1; floats as they are,
   other atoms as integers of 0 to 255. */
KIV_API void jcolor_atoms2color(long argc, t_atom *argv, t_jrgba *c);
/* The object whose "color_modified" notification (data: the colour id)
   announces every change. */
KIV_API t_object *jcolor_table(void);

/* Loads a theme file. The read error when it cannot be read; else, without
   flag 2, 0 when it had a "colors" array, with flag 2, 0 when it had a
   "styledefaults" dictionary; nonzero otherwise. */
KIV_API t_kiv_err jcolor_loadtheme(const char *filename, short path, long flags);
/* The table as a theme dictionary, colours sorted by id (with the style
   defaults for flag 2); the caller frees it. */
KIV_API struct _dictionary *jcolor_create_current_theme_dictionary(long flags);
/* Writes that dictionary as JSON. 0, -1 when the table is empty, or the
   file layer's error. */
KIV_API t_kiv_err jcolor_savetheme(const char *filename, short path, long flags);
/* Start-up of themes: the themecolor box, the theme list from the "themes"
   folder of the interfaces folder, the default theme, the colortheme
   preference. */
KIV_API void jcolor_initthemes(short interfacesfolder);
/* The themes found (names without extension) in a new array. */
KIV_API t_kiv_err jcolor_getthemes(long *count, t_symbol ***names);

KIV_EXTERN_C_END

#endif
