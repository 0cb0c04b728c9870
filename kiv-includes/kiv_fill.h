/* Fill attributes: colour attributes whose value is a fill dictionary, a
   solid colour or a two-colour linear gradient, inherited through styles
   like any style colour and saved under flattened keys ("<attr>_<key>").
   A fill specification is the record drawing code works from. */
#ifndef KIV_FILL_H
#define KIV_FILL_H

#include "kiv_jgraphics.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

struct _dictionary;

/* A fill read from a fill dictionary; points are proportions of the filled
   rectangle (0,0 top left to 1,1 bottom right). */
typedef struct _fillspec {
    char gradient;  /* 1 when "type" is anything but "color" */
    char haspoints; /* 1 when "pt1" and "pt2" gave the points */
    double pt1_x, pt1_y, pt2_x, pt2_y;
    double angle; /* degrees; 0 left to right, 90 bottom to top */
    double proportion;
    t_jrgba color1, color2, color;
    double autogradient; /* nonzero: the end colour is color1 scaled by it */
} t_fillspec;

/* Class attribute flags bit: the class's "jsave" saves its fill attributes. */
#define FILL_ATTR_SAVE 1

/* ---------------------------------------------------------------- attributes of classes */

/* Gives the class the dictionary attribute "<name>_dictionary", the
   invisible component attributes "<name>_<key>", with flags bit 0 the fill
   save hook as "jsave", and for "bgfillcolor" the compatibility `bgcolor`
   when the class has none. The class declares name itself. */
KIV_API t_kiv_err class_attr_setfill(t_kivclass *c, const char *name, long flags);

/* The holder's own fill dictionary: argc 4 with an array gets its "color",
   otherwise one object atom naming the dictionary (not a copy). 0; -1
   after posting "no fill dictionary" when the holder has none. */
KIV_API t_kiv_err object_style_fill_getvalueof(t_object *holder, t_symbol *name, long *argc, t_atom **argv);
/* Sets x's own fill from a dictionary (one object atom, or a name and the
   symbol of a registered dictionary: cloned) or a plain colour, and makes
   the attribute local. */
KIV_API t_kiv_err object_style_fill_setvalueof(t_object *x, t_symbol *name, long argc, t_atom *argv);
/* Changes one key of x's fill; an inherited fill is copied first, so a
   style's fill is never changed. */
KIV_API t_kiv_err object_style_setfillattribute(t_object *x, t_symbol *name, t_symbol *key, long argc,
                                                t_atom *argv);

/* Accessors of the attributes class_attr_setfill adds. */
KIV_API t_kiv_err object_attr_getfilldictionary(t_object *x, t_object *attr, long *argc, t_atom **argv);
KIV_API t_kiv_err object_attr_setfilldictionary(t_object *x, t_object *attr, long argc, t_atom *argv);
KIV_API t_kiv_err fill_dictattr_getter(t_object *x, t_object *attr, long *argc, t_atom **argv);
KIV_API t_kiv_err fill_dictattr_setter(t_object *x, t_object *attr, long argc, t_atom *argv);
KIV_API t_kiv_err fill_attr_getbgcolor(t_object *x, t_object *attr, long *argc, t_atom **argv);
KIV_API t_kiv_err fill_attr_setbgcolor(t_object *x, t_object *attr, long argc, t_atom *argv);

/* ---------------------------------------------------------------- saving and reading */

/* The save hook: the class's earlier "jsave", then every fill attribute
   that is not at its default, flattened. */
KIV_API void fill_jsave(t_object *x, struct _dictionary *d);
/* Every entry of filldict into target as "<name>_<key>" (entries without
   atoms are skipped). */
KIV_API void fill_appendtodictionary(struct _dictionary *filldict, t_symbol *name,
                                     struct _dictionary *target);
/* Reads x's fill keys back from their flattened names in source; with
   check, a subpatcher template's legacy default background is not read. */
KIV_API void fill_fromdictionary(t_object *x, t_symbol *name, struct _dictionary *source, long check);
/* The default fill: the global style's gradient from elementcolor to
   bgcolor at 270 degrees, proportion 0.39. */
KIV_API void style_setfilldefaults(struct _dictionary *d);
/* The name cut at its first "_dictionary". */
KIV_API t_symbol *style_filldictionary_colorattrname(t_symbol *name);

/* ---------------------------------------------------------------- specifications */

/* A null dictionary gives solid opaque black. */
KIV_API void fillspec_fromdictionary(struct _dictionary *d, t_fillspec *spec);
KIV_API void fillspec_setdictionary(const t_fillspec *spec, struct _dictionary *d);
/* The solid colour, or the colour at position (0..1) of the two-stop
   gradient (proportion and autogradient not applied). */
KIV_API void fillspec_getfillcolor_atposition(const t_fillspec *spec, double position, t_jrgba *colour);
/* Applies "darker", "brighter", "contrasting", "contrastwith",
   "interpolated" (with "proportion"), "overlay" and "withalpha", in that
   order, to the fill's colours. */
KIV_API void fillspec_transform(t_fillspec *spec, struct _dictionary *transforms);
/* 0 with spec filled from the attribute's fill; -1 when it yields none. */
KIV_API t_kiv_err object_attr_getfillspec(t_object *x, t_symbol *name, t_fillspec *spec);
KIV_API t_kiv_err object_attr_getfillcolor_atposition(t_object *x, t_symbol *name, t_jrgba *colour,
                                                      double position);

/* ---------------------------------------------------------------- drawing (the drawing layer) */

/* Sets g's source from the fill over rect: a solid colour directly (null
   returned), or a new linear gradient pattern that the caller releases
   with jgraphics_pattern_destroy. g may be null. */
KIV_API t_jpattern *jgraphics_setfill_fromfillspec(t_jgraphics *g, const t_fillspec *spec,
                                                   const t_rect *rect);
/* A linear pattern from (x1 * width, y1 * height) to (x2 * width,
   y2 * height) of rect, colour 1 at 0 and colour 2 at 1, with a midpoint
   stop at the proportion (clamped to 0..1) when it is not 0.5. The first
   argument is ignored. */
KIV_API void jgraphics_gradient_with_points(void *unused, const t_jrgba *c1, const t_jrgba *c2,
                                            const t_rect *rect, t_jpattern **pattern, double x1, double y1,
                                            double x2, double y2, double proportion);
/* The same, edge to edge across rect at the angle in degrees. */
KIV_API void jgraphics_gradient_setup(void *unused, const t_jrgba *c1, const t_jrgba *c2, const t_rect *rect,
                                      t_jpattern **pattern, double proportion, double angle);
/* The source from the attribute's fill (null for a solid fill or when the
   attribute yields none, which leaves the source as it was). */
KIV_API t_jpattern *jgraphics_attr_setfill(t_object *x, t_jgraphics *g, t_symbol *name, const t_rect *rect);
KIV_API t_jpattern *jgraphics_attr_setfill_transformed(t_object *x, t_jgraphics *g, t_symbol *name,
                                                       const t_rect *rect, struct _dictionary *transforms);
/* Fills rect with the attribute's fill (nothing when it yields none). */
KIV_API void jgraphics_attr_fillrect(t_object *x, t_jgraphics *g, t_symbol *name, const t_rect *rect);

KIV_EXTERN_C_END

#endif
