// The drawing layer's functions that take or give toolkit types: colour
// conversions, contexts over a component's graphics, surfaces over toolkit
// images and the toolkit path inside a path object. C++ only; the plain C
// API is kiv-includes/kiv_jgraphics.h.
#pragma once

#include "kiv.h"

#include <juce_graphics/juce_graphics.h>

// Every channel clamped to 0..1, times 255, plus 1.5e-8, rounded.
KIV_API juce::Colour juce_color_from_doubles(double red, double green, double blue, double alpha);
KIV_API juce::Colour juce_color_from_jrgba(const t_jrgba *c);
KIV_API t_jrgba jrgba_from_juce_color(juce::Colour c);
// Nothing is written when the interface colour is unknown.
KIV_API void jcolor_getjucecolors(t_symbol *name, juce::Colour *c1, juce::Colour *c2);

// A context over a component's graphics during painting; destroy it before
// the paint call returns.
KIV_API t_jgraphics *jgraphics_create_internal(juce::Graphics &graphics,
                                               const juce::AffineTransform &transform, double width,
                                               double height);

KIV_API t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image);
KIV_API juce::Image jgraphics_image_from_surface(t_jsurface *s);
// The toolkit image of a file kind's icon, or of the kind "file" when the
// kind has none (a null kind is "file"); a null image when neither loads.
juce::Image jgraphics_filekind_image(t_symbol *kind);

KIV_API juce::Path *jgraphics_juce_path_from_path(t_jpath *p);

// Matrix correspondence: mat00 = xx, mat01 = xy, mat02 = x0, mat10 = yx,
// mat11 = yy, mat12 = y0.
KIV_API juce::AffineTransform juce_matrix_from_matrix(const t_jmatrix *m);
KIV_API void jgraphics_matrix_from_juce_matrix(const juce::AffineTransform &t, t_jmatrix *m);

// 1 for the identity, else the length of the image of the diagonal unit
// vector: the factor that strokes scale their width by.
KIV_API double jgraphics_scale_factor_from_transform(const juce::AffineTransform &t);

// The bubble outline in the path's own coordinates.
KIV_API void jgraphics_juce3_addbubble(juce::Path &path, float x, float y, float width, float height,
                                       float cornersize, float tipx, float tipy, int side, float edgeprop,
                                       float arrowwidth);

// A fill specification as a toolkit fill over (x, y, width, height): always
// from its points and colour 2, the auto-gradient factor not applied.
struct _fillspec;
KIV_API void jgraphics_filltype_from_fillspec(const struct _fillspec *spec, double x, double y, double width,
                                              double height, juce::FillType *fill);
// The same from a fill dictionary, whose "width" and "height" (when given)
// replace the size.
KIV_API void jgraphics_filltype_from_dictionary(t_dictionary *d, double x, double y, double width, double height,
                                                juce::FillType *fill);
