// What the scripted drawing object's two files share: the pre-made
// symbols, the number filter, and the messages that take images, drawings
// and patterns.
#pragma once

#include "kiv.h"
#include "kiv_mgraphics.h"

struct t_mgraphics_syms {
    t_symbol *atomarray, *butt, *round, *square, *miter, *bevel, *bold, *italic, *none, *repeat, *reflect, *pad,
        *solid, *surface, *linear, *radial, *get_image_surface, *sketch_image, *mgraphics_pattern, *mgraphics_path,
        *mgraphics_svg, *glimra;
};
const t_mgraphics_syms &mgraphics_syms();

// Magnitudes of 2^1023 and more, infinities and NaNs read as 0.
double mgraphics_filter(double v);
// The atom's object when it is of the class named, else null.
t_object *mgraphics_object_of(const t_atom *a, t_symbol *cls);
// A rectangle's corner as a point and its size as lengths, for relative
// coordinates.
void mgraphics_convert_rect(const t_mgraphics *x, t_rect *r);
// Wraps p in a new pattern object stored in rv; p is destroyed when there
// is nowhere to store it.
void mgraphics_return_pattern(t_atom *rv, t_jpattern *p);

// A list result: a new atomarray of up to six floats in rv (nothing
// without rv).
void mgraphics_return_floats(t_atom *rv, const double *v, long n);
// Marks the method as one that callers pass atoms to as they are.
void mgraphics_method_atomex(t_kivclass *c, const char *name);

// Registers the pattern, path and SVG classes.
void mgraphics_objects_initclass();

t_kiv_err mgraphics_pattern_create_rgba(t_mgraphics *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
t_kiv_err mgraphics_pattern_create_linear(t_mgraphics *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
t_kiv_err mgraphics_pattern_create_radial(t_mgraphics *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
t_kiv_err mgraphics_pattern_create_for_surface(t_mgraphics *x, t_symbol *s, long ac, t_atom *av, t_atom *rv);
void mgraphics_set_source_surface(t_mgraphics *x, t_symbol *s, long ac, t_atom *av);
void mgraphics_image_surface_draw(t_mgraphics *x, t_symbol *s, long ac, t_atom *av);
void mgraphics_image_surface_draw_fast(t_mgraphics *x, t_symbol *s, long ac, t_atom *av);
void mgraphics_svg_render(t_mgraphics *x, t_symbol *s, long ac, t_atom *av);
