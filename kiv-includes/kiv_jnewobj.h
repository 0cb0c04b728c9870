/* The object box and what stands in for boxes that cannot be made, class
   prototypes with the box dictionaries completed from them, temporary marks
   on boxes and patch cords, and monikers that name boxes, cords and
   patchers by their ids. Main thread. */
#ifndef KIV_JNEWOBJ_H
#define KIV_JNEWOBJ_H

#include "kiv_jbox.h"
#include "kiv_jgraphics.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _hashtab;

/* ---------------------------------------------------------------- class prototypes */

/* Stores, in the class's prototype dictionary, the default of every
   attribute that declares one ("default", else "defaultname"). Run when a
   class is registered; running it again changes nothing. 0. */
KIV_API t_kiv_err class_buildprototype(t_kivclass *c);
/* One attribute of that walk. */
KIV_API void class_attr_prototype_cb(t_object *attr, t_kivclass *c);
/* A read-only-flagged copy of the class's prototype (an empty one when the
   class has none), owned by the caller; null for a null class or no memory. */
KIV_API struct _dictionary *class_cloneprototype(t_kivclass *c);
/* Adds to d every prototype entry whose key d lacks: the prototype the
   patcher under construction overrides, else the class's; for a document of
   the earlier interface generation an attribute's "legacydefault" instead of
   its default. Object values are cloned. 0; -2 for a null argument. */
KIV_API t_kiv_err dictionary_copyunique_defaults(struct _dictionary *d, t_kivclass *c);
/* A new box dictionary from typed box text: an object box holding the text,
   or, for text beginning "newobj", the class and attributes it names. */
KIV_API struct _dictionary *dictionary_fromboxtext(const char *text);
/* Sends the patcher "newobject" with the dictionary; the box made, or null. */
KIV_API t_object *newobject_fromdictionary(t_object *patcher, struct _dictionary *d);
/* Installs prototypes and the object held by an object box where the kernel
   reaches them (class registration, dictionary construction). Once. */
KIV_API void prototypes_init(void);

/* ---------------------------------------------------------------- placeholders */

/* Registers "jbogus" (the bare placeholder an object box holds when its text
   makes nothing) and "juibogus" (the placeholder box of a missing
   user-interface class). Once. */
KIV_API void jbogus_initclass(void);
KIV_API t_kivclass *jbogus_class(void);
KIV_API t_kivclass *juibogus_class(void);
/* A bare placeholder: no inlets, no outlets; it accepts every message. */
KIV_API void *jbogus_new(void);
/* The placeholder box made from its box dictionary alone (argv[0]); it keeps
   a copy of the dictionary and an attribute for every key it does not know,
   so that it saves what it was given. Null without a dictionary. */
KIV_API void *juibogus_new(t_symbol *s, long argc, t_atom *argv);
/* Largest inlet or outlet index a cord may ask a placeholder to grow to. */
#define JBOGUS_MAXIO 1024
/* Grows the placeholder box to at least n + 1 inlets (outlets) and answers
   inlet (outlet) n; null when n is negative or beyond JBOGUS_MAXIO, or the
   box holds no placeholder. */
KIV_API void *jbogus_makeinlet(t_object *box, long n);
KIV_API void *jbogus_makeoutlet(t_object *box, long n);
/* Size of the text assist_getstring fills. */
#define ASSIST_STRING_MAX 1024
/* Draws the text in the rectangle at the largest whole size from largest
   down to smallest that fits inside the rectangle less its inset (a
   fraction of the width and height); nothing when no size fits. */
KIV_API void jgraphics_textbox(t_jgraphics *g, const char *text, const t_rect *rect, const t_jrgba *color,
                               long justification, t_symbol *fontname, double inset, double smallest,
                               double largest, long slant, long weight);
/* The assist string of inlet n (kind 1) or outlet n (kind 2) of the box. */
KIV_API void assist_getstring(t_object *box, long kind, long n, char *text, char *hotcold);

/* ---------------------------------------------------------------- object box */

/* The object box: the box header, then its background colour. */
typedef struct _jnewobj {
    t_jbox b;
    t_jrgba bgcolor;
} t_jnewobj;

/* The placeholder box of a missing user-interface class. */
typedef struct _juibogus {
    t_jbox b;
    t_symbol *realclass;      /* the class that was not found */
    struct _dictionary *dict; /* copy of the box dictionary, owned */
} t_juibogus;

/* Registers "newobj" in box (alias "newex"). Once; registers the
   placeholders first. */
KIV_API void jnewobj_initclass(void);
/* The global receiver's old "newobj_border": up to two numbers, no effect. */
KIV_API void jnewobj_setborder(t_object *x, t_symbol *s, long argc, t_atom *argv);
KIV_API t_kivclass *jnewobj_class(void);
/* The constructor: the last atom is the box dictionary. The box, the box of
   a user-interface class that took its place, or null. */
KIV_API void *jnewobj_new(t_symbol *s, long argc, t_atom *argv);
KIV_API void jnewobj_free(t_object *box);
/* Writes the held object's saved content into the box dictionary. */
KIV_API void jnewobj_jsave(t_object *box, struct _dictionary *d);
/* 1 when the box text begins with "p" or "patcher". */
KIV_API long jnewobj_containspatcher(t_object *box);
/* Box-dictionary keys from an old-format object-box message: x, y, width,
   a font word, then the text. */
KIV_API void jnewobj_stdargs(struct _dictionary *d, t_symbol *s, long argc, t_atom *argv);

/* ---------------------------------------------------------------- temporary marks */

KIV_API void jpatcher_box_pushtemp(t_object *patcher);
KIV_API void jpatcher_box_poptemp(t_object *patcher);
/* Clears the current mark on every box of the patcher. */
KIV_API void jpatcher_box_cleartemp(t_object *patcher);
KIV_API void jbox_cleartemp(t_object *box, t_object *patcher);
KIV_API void jbox_counttemp(t_object *box, t_object *patcher, long *count);
/* Marks the boxes named by the atoms (monikers, boxes or box ids); posts a
   bug message when no mark is active. */
KIV_API void jpatcher_box_marktemp(t_object *patcher, long argc, t_atom *argv);
KIV_API void jpatcher_box_settemp(t_object *patcher, t_object *box, long on);
KIV_API t_atom_ulong jpatcher_box_checktemp(t_object *patcher, t_object *box);
KIV_API void jpatchline_cleartemp(t_object *cord);
KIV_API void jpatchline_counttemp(t_object *cord, long *count);
KIV_API void jpatcher_patchline_marktemp(t_object *patcher, long argc, t_atom *argv);
/* Removes from the list (listcount atoms, compacted in place) the boxes
   named by the excluded atoms, and entries that hold no object. -1 for a
   missing argument, else 0. */
KIV_API t_kiv_err jpatcher_excludeboxes(t_object *patcher, long argc, t_atom *argv, long *listcount,
                                        t_atom *list);

/* ---------------------------------------------------------------- monikers */

/* A new read-only dictionary naming the box, cord or patcher by ids; null
   when it cannot be named. The caller frees it. */
KIV_API struct _dictionary *jpatcher_monikerforobject(t_object *patcher, t_object *obj);
/* The object a moniker names in the patcher (a non-dictionary is the object
   itself), or null. */
KIV_API t_object *jpatcher_objectformoniker(t_object *patcher, t_object *moniker);
/* A box from an object atom (moniker or box) or a symbol atom (box id). */
KIV_API t_object *jpatcher_boxfromatom(t_object *patcher, const t_atom *a);
KIV_API long jpatcher_comparemonikers(t_object *patcher, t_object *a, t_object *b);
KIV_API long jpatcher_compareboxatoms(t_object *patcher, const t_atom *a, const t_atom *b);

KIV_EXTERN_C_END

#endif
