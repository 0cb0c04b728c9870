/* Styles and style inheritance. A style attribute of a box or patcher is
   resolved through a chain: the object's own value when it was set
   locally, else the named style the object uses and that style's parents,
   then the object's patcher, and last the global style that holds the
   factory defaults. An object's inheritance record says which of its style
   attributes are local. */
#ifndef KIV_STYLE_H
#define KIV_STYLE_H

#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;
struct _hashtab;

/* A named style (class "style", nobox). */
typedef struct _style {
    t_object ob;
    t_atom_long multi; /* nonzero: one value per attribute and class name */
    t_symbol *name;
    t_symbol *parent;           /* empty: none; "global": the global style */
    t_symbol *classname;        /* single-class: the class whose value was stored last */
    t_object *context;          /* the patcher names are resolved against; null */
    struct _dictionary *values; /* attribute -> {class key -> atoms} */
} t_style;

/* The record of which style attributes an object holds locally (class
   "inheritab", nobox), kept in its owner's extension table. */
typedef struct _inheritab {
    t_object ob;
    struct _hashtab *flags; /* attribute name -> flag word; bit 0: local */
    struct _hashtab *fills; /* attribute name -> the owner's fill dictionary */
} t_inheritab;

/* ---------------------------------------------------------------- styles and tables */

/* Registers the style classes, makes the style tables and the global style. */
KIV_API void style_initclass(void);
/* A new single-class style without parent or values. */
KIV_API t_style *style_new(t_symbol *name);
KIV_API t_style *style_getglobal(void);
/* The patcher against which an object resolves style names: null for null,
   the patcher itself, a style's context, else the box's patcher. */
KIV_API t_object *style_context(t_object *x);
/* The table key of a style name as seen from x: the name itself without a
   context, else "%p|||name". */
KIV_API t_symbol *style_hash(t_object *x, t_symbol *name);
/* The name part of such a key; *context gets the pointer (null for a
   plain key). */
KIV_API t_symbol *style_unhash(t_symbol *key, void **context);
/* x's own local table (made when create is nonzero), else the library
   table; the library table for null. */
KIV_API struct _hashtab *style_gethashtab(t_object *x, long create);
/* The style a name means for x: x's context table, then the factory
   tables. Null when none. */
KIV_API t_style *style_lookup(t_object *x, t_symbol *name);
KIV_API t_kiv_err style_store(t_object *x, t_symbol *name, t_style *style);
/* Removes the entry (deletefile: also the library file, for a null x). */
KIV_API t_kiv_err style_remove(t_object *x, t_symbol *name, long deletefile);
/* The sorted names of the styles of x's context, in a new array. */
KIV_API t_kiv_err style_getnames(t_object *x, long *count, t_symbol ***names);
/* The factory tables (the application's styles and its "brackenfold" folder). */
KIV_API struct _hashtab *style_factorytable(long brackenfold);

/* Stores a value under attribute and class key (the class name for a
   multi-class style, "default" otherwise); a fill dictionary is cloned.
   The local flags are not touched. */
KIV_API t_kiv_err style_setvalueof(t_style *s, t_symbol *attr, t_symbol *classname, long argc, t_atom *argv);
/* The style's value of lookupname for an object of class classname (x may
   be null). 0 with atoms (result-array convention), else -1. */
KIV_API t_kiv_err style_getvalueof(t_style *s, t_symbol *lookupname, t_symbol *attrname, t_symbol *classname,
                                   long *argc, t_atom **argv, t_object *x);
/* Whether holder supplies a value of the attribute name for x. */
KIV_API long style_object_attr_containsvalue(t_object *holder, t_object *x, t_symbol *name);
KIV_API t_object *style_attrlookup(t_style *s, t_symbol *name);
/* 0 with the parent style (the global style for "global"), else -1 with
 *out null. */
KIV_API t_kiv_err style_getparent(t_style *s, t_object *x, t_object **out);
/* Equal multi flags, attributes, class keys and values (colours compared
   at 8 bits a component, fill dictionaries not compared). */
KIV_API long style_equal(t_style *a, t_style *b);
/* Copies values of source into target (replace: all of them, else only
   what target lacks) and flags them local; with x, source's parents too. */
KIV_API void style_copy_internal(t_object *x, t_style *source, t_style *target, long replace);
/* Stores a value in the global style without changing its flags;
   "gradient" c1(4) c2(4) [angle [proportion]] makes a fill dictionary. */
KIV_API t_kiv_err style_setdefaultvalue(t_symbol *attr, long argc, t_atom *argv);
/* Restores the global style's factory values. */
KIV_API void style_resetdefault(void);
/* Developer aids: the object's style values to the system log; box
   messages "dumpstyle" and "dumpcolors". */
KIV_API void style_dump(t_object *x);
KIV_API void box_dumpstyle(t_object *box);
KIV_API void style_dumpcolors(t_object *box, t_symbol *filename);

/* ---------------------------------------------------------------- objects */

/* Gives x an inheritance record when its class has a `style` attribute. */
KIV_API void object_style_init(t_object *x);
KIV_API long object_hasstyle(t_object *x);
/* The accessors of every style attribute. The setter completes on the main
   thread and returns 0. */
KIV_API t_kiv_err object_style_getter(t_object *x, t_object *attr, long *argc, t_atom **argv);
KIV_API t_kiv_err object_style_setter(t_object *x, t_object *attr, long argc, t_atom *argv);
/* 1 when the attribute is inherited (not local), else 0. */
KIV_API long object_attr_getinherited(t_object *x, t_symbol *name);
KIV_API t_kiv_err object_attr_setinherited(t_object *x, t_symbol *name, long inherited, long notify);
/* Makes every style attribute inherited when x's named style exists. */
KIV_API void object_updateinherited_forstyle(t_object *x);
KIV_API void inheritab_setflag(t_object *x, t_symbol *name, t_atom_long mask, long on, long notify);
KIV_API t_atom_long inheritab_getflags(t_object *x, t_symbol *name);
/* The fill dictionary x holds for the attribute, or null. */
KIV_API struct _dictionary *inheritab_getfill(t_object *x, t_symbol *name);

/* The `style` and `parentstyle` attributes. */
KIV_API t_kiv_err object_style_attr_getnamedstyle(t_object *x, t_object *attr, long *argc, t_atom **argv);
KIV_API t_kiv_err object_style_attr_setnamedstyle(t_object *x, t_object *attr, long argc, t_atom *argv);
KIV_API t_kiv_err object_style_attr_getparentstyle(t_object *x, t_object *attr, long *argc, t_atom **argv);
/* The "style_attrlookup" and "style_getparent" methods of boxes and of
   patchers. */
KIV_API t_object *object_style_attrlookup(t_object *x, t_symbol *name);
KIV_API t_kiv_err object_style_getparent(t_object *x, t_object *asker, t_object **out);
KIV_API t_object *jpatcher_style_attrlookup(t_object *x, t_symbol *name);
KIV_API t_kiv_err jpatcher_style_getparent(t_object *x, t_object *asker, t_object **out);

/* ---------------------------------------------------------------- style attributes of classes */

/* Makes the declared attribute a style attribute (keeping the class's own
   accessors as "get" and "set"); adds `style` and `parentstyle` once. */
KIV_API t_kiv_err class_attr_setstyle(t_kivclass *c, const char *name);
KIV_API t_kiv_err class_addstyleattr(t_kivclass *c);
/* While the attribute is inherited it reads the style colour stylename. */
KIV_API t_kiv_err class_attr_stylemap(t_kivclass *c, const char *name, const char *stylename);
KIV_API t_symbol *object_attr_attrname_forstylemap(t_object *x, t_symbol *stylename);
KIV_API t_symbol *object_attr_stylemapname(t_object *x, t_symbol *name);
/* An atom attribute aliasname that reads and writes target. */
KIV_API t_kiv_err class_attr_style_alias(t_kivclass *c, const char *target, const char *aliasname,
                                         long legacy);
KIV_API long object_attr_isstyleattr(t_object *x, t_symbol *name);
/* The sorted style-name list of x's class in a new array. */
KIV_API t_kiv_err object_attr_getstylenames(t_object *x, long *count, t_symbol ***names);
/* Sets x's `style` from the dictionary's "style" entry. */
KIV_API void object_attr_style_process(t_object *x, struct _dictionary *d);
/* The attribute attribute "fill": nonzero for fill attributes. */
KIV_API long object_attr_getfill(t_object *x, t_symbol *name);

/* ---------------------------------------------------------------- patcher style colours */

/* A new patcher's style name (empty) and inheritance record. */
KIV_API void jpatcher_initstyle(t_object *patcher);
/* The patcher's locally set colours under their document keys
   ("default_bgcolor" for bgcolor, "bgcolor" for locked_bgcolor, ...). */
KIV_API void jpatcher_stylecolors_appendtodictionary(t_object *patcher, struct _dictionary *d);
/* Sets the colours a document holds ("locked_bgcolor" as its reader names
   it); each becomes local when it differs from what it inherits. */
KIV_API void jpatcher_stylecolors_fromdictionary(t_object *patcher, struct _dictionary *d);
/* Tells every box that the patcher's style attribute changed: "fontchanged"
   for the font attributes, then a redraw. */
KIV_API void jpatcher_style_attrchanged(t_object *patcher, t_symbol *name);
/* The global style's default colours as a "styledefaults" dictionary, and
   back (darkcolor and lightcolor are not read; the default fill is always
   replaced). */
KIV_API void style_defaultcolors_appendtodictionary(struct _dictionary *d);
KIV_API void style_defaultcolors_fromdictionary(struct _dictionary *d);
/* Appends the object's colour attribute under key when it is local. */
KIV_API t_kiv_err object_style_noniherited_jrgba_appendtodictionary(t_object *x, t_symbol *attr,
                                                                    t_symbol *key, struct _dictionary *d);

KIV_EXTERN_C_END

#endif
