// Saved starting points kept in the packages: object prototypes (one box of
// a class, in "object-prototypes" folders) and patcher templates (documents
// in "templates" folders).
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _binbuf;
struct _jmenu;
struct _jcommand;
struct _jmenu_enumtable;

typedef struct _prototype {
    t_symbol *filename; // with its suffix
    t_symbol *name;     // the file name without its suffix
    int16_t path;       // the folder holding the file
} t_prototype;

// Gathers the prototypes of every package once; without a prototypes folder
// nothing is marked done and a later call tries again.
KIV_API void prototype_init5(void);
// Forgets every prototype, so that a later prototype_init5 gathers afresh.
KIV_API void prototype_reset(void);
KIV_API t_prototype *prototype_getnamed(t_symbol *classname, t_symbol *name);
// A ".kivproto" file read into a new dictionary the caller owns: 0; any
// other file, or none: -1 and no dictionary. A null class searches every
// class in table order.
KIV_API t_kiv_err prototype_getdictionary(t_symbol *classname, t_symbol *name, struct _dictionary **d);
// The prototype file read as an old patcher file into a new buffer.
KIV_API short prototype_getbinbuf(t_symbol *classname, t_symbol *name, struct _binbuf **b);
// The names of a class's prototypes, in the order found (a new array of
// symbols the caller frees; count 0 and no array when there is none).
KIV_API void prototype_getnames(t_symbol *classname, long *count, t_symbol ***names);

KIV_API t_symbol *templates_getdefaultname(t_symbol *classnamespace);
KIV_API void templates_setdefaultname(t_symbol *name, t_symbol *classnamespace);
KIV_API void templates_getfilenames(long *count, t_symbol ***names);
KIV_API t_kiv_err templates_find(t_symbol *name, char *filename, int16_t *path);
KIV_API void templates_applyattributes(t_object *patcher, t_symbol *name);
KIV_API void templates_applyattributesfrompatcherdictionary(t_object *patcher, struct _dictionary *d);
KIV_API void templates_savepatcher(t_object *patcher, t_symbol *name, long makedefault);
KIV_API t_object *templates_loaddefault(t_symbol *classnamespace);
KIV_API t_object *templates_load(void);
// The global receiver's "listtemplates": the templates menu filled from the
// files of every "templates" folder, each folder watched by the command.
KIV_API void templates_enumerate(struct _jmenu *menu, struct _jcommand *command);

// The menu layer, for the templates menu.
struct t_templates_menu_services {
    // Lines of the command in the menu for the folder's files of those types
    // (flags as the menu layer's folder enumeration takes them, the files
    // recorded in the table); the count of lines added.
    long (*enumerate)(struct _jmenu *menu, struct _jcommand *command, int16_t path, long flags,
                      const t_fourcc *types, short typecount, struct _jmenu_enumtable *table);
    struct _jmenu_enumtable *(*table_new)(void);
    void (*table_free)(struct _jmenu_enumtable *table);
    // The command's entries are rebuilt when the folder changes (once per folder).
    void (*watchpath)(struct _jcommand *command, int16_t path);
};
void templates_menu_services_set(const struct t_templates_menu_services *s);

KIV_EXTERN_C_END
