/* The drawing layer: colours, drawing contexts and their state stack,
   transforms, paths and shapes, geometry tests, image surfaces, patterns,
   fills, strokes, clips and surface drawing. Contexts, surfaces and patterns
   are reference-counted by hand: _reference adds one, _destroy releases one
   and frees at zero; a function returning a new object gives the caller its
   one reference. Everything runs on one thread at a time (views paint on the
   main thread). Functions that take toolkit types are declared in
   graphics/jgraphics_juce.h. */
#ifndef KIV_JGRAPHICS_H
#define KIV_JGRAPHICS_H

#include "kiv_path.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

/* A colour: four doubles, nominally 0..1; clamped only when converted to
   8-bit channels. */
typedef struct _jrgba {
    double red;
    double green;
    double blue;
    double alpha;
} t_jrgba;

typedef struct _jrgb {
    double red;
    double green;
    double blue;
} t_jrgb;

typedef struct _pt {
    double x;
    double y;
} t_pt;

typedef struct _size {
    double width;
    double height;
} t_size;

typedef struct _rect {
    double x;
    double y;
    double width;
    double height;
} t_rect;

/* An affine matrix mapping (x, y) to (xx*x + xy*y + x0, yx*x + yy*y + y0);
   every operation except jgraphics_matrix_init rounds it to single
   precision. */
typedef struct _jmatrix {
    double xx;
    double yx;
    double xy;
    double yy;
    double x0;
    double y0;
} t_jmatrix;

typedef struct _jgraphics t_jgraphics;
typedef struct _jsurface t_jsurface;
typedef struct _jpattern t_jpattern;
typedef struct _jpath t_jpath;
typedef struct _jfont t_jfont;
/* A folder of resources shipped with the program (see kernel/platform/README.md). */
typedef struct _resbundle t_resbundle;

/* Pixel formats; any other value is the single-channel format. Functions
   take them, the bubble sides and the extend values as plain integers, so
   that every value a caller passes is defined. */
typedef enum _jgraphics_format {
    JGRAPHICS_FORMAT_ARGB32 = 0,
    JGRAPHICS_FORMAT_RGB24 = 1,
    JGRAPHICS_FORMAT_A8 = 2
} t_jgraphics_format;

typedef enum _jgraphics_fileformat {
    JGRAPHICS_FILEFORMAT_PNG = 0,
    JGRAPHICS_FILEFORMAT_JPEG = 1
} t_jgraphics_fileformat;

typedef enum _jgraphics_line_cap {
    JGRAPHICS_LINE_CAP_BUTT = 0,
    JGRAPHICS_LINE_CAP_ROUND = 1,
    JGRAPHICS_LINE_CAP_SQUARE = 2
} t_jgraphics_line_cap;

typedef enum _jgraphics_line_join {
    JGRAPHICS_LINE_JOIN_MITER = 0,
    JGRAPHICS_LINE_JOIN_ROUND = 1,
    JGRAPHICS_LINE_JOIN_BEVEL = 2
} t_jgraphics_line_join;

typedef enum _jgraphics_fill_rule {
    JGRAPHICS_FILL_RULE_WINDING = 0,
    JGRAPHICS_FILL_RULE_EVEN_ODD = 1
} t_jgraphics_fill_rule;

typedef enum _jgraphics_pattern_type {
    JGRAPHICS_PATTERN_TYPE_SOLID = 0,
    JGRAPHICS_PATTERN_TYPE_SURFACE = 1,
    JGRAPHICS_PATTERN_TYPE_LINEAR = 2,
    JGRAPHICS_PATTERN_TYPE_RADIAL = 3
} t_jgraphics_pattern_type;

typedef enum _jgraphics_extend {
    JGRAPHICS_EXTEND_NONE = 0,
    JGRAPHICS_EXTEND_REPEAT = 1,
    JGRAPHICS_EXTEND_REFLECT = 2,
    JGRAPHICS_EXTEND_PAD = 3
} t_jgraphics_extend;

typedef enum _jgraphics_bubble_side {
    JGRAPHICS_BUBBLE_SIDE_TOP = 0,
    JGRAPHICS_BUBBLE_SIDE_LEFT = 1,
    JGRAPHICS_BUBBLE_SIDE_BOTTOM = 2,
    JGRAPHICS_BUBBLE_SIDE_RIGHT = 3
} t_jgraphics_bubble_side;

/* One element of a path: type 0 move (point 1), 1 line (point 1), 2
   quadratic (control 1, end 2), 3 cubic (controls 1 and 2, end 3), 4 close.
   Unused values are 0. */
typedef struct _jgraphics_path_elem {
    float x1, y1, x2, y2, x3, y3;
    int32_t type;
} t_jgraphics_path_elem;

enum {
    JGRAPHICS_PATH_MOVETO = 0,
    JGRAPHICS_PATH_LINETO = 1,
    JGRAPHICS_PATH_QUADTO = 2,
    JGRAPHICS_PATH_CUBICTO = 3,
    JGRAPHICS_PATH_CLOSE = 4
};

/* Surfaces larger than this many pixels (or wider or higher than
   JGRAPHICS_SURFACE_MAX_SIDE) are refused instead of allocated. */
#define JGRAPHICS_SURFACE_MAX_PIXELS (8192L * 8192L)
#define JGRAPHICS_SURFACE_MAX_SIDE 32767L

typedef void (*t_jgraphics_release_fn)(void *data, void *arg);

/* ---------------------------------------------------------------- colours */
KIV_API void jrgba_set(t_jrgba *c, double red, double green, double blue, double alpha);
/* Nothing when either pointer is null. */
KIV_API void jrgba_copy(t_jrgba *dest, const t_jrgba *src);
/* 1 when both are non-null and the four values are exactly equal. */
KIV_API long jrgba_compare(const t_jrgba *a, const t_jrgba *b);
KIV_API void jgraphics_clip_rgba(t_jrgba *c);
KIV_API void jgraphics_jrgba_set_brightness(t_jrgba *c, double amount);
/* Upper-case hexadecimal without prefix, RRGGBB or AARRGGBB; the text lives
   in one static buffer that the next call overwrites. */
KIV_API const char *jgraphics_jrgba_tohexstring(const t_jrgba *c, long includealpha);
KIV_API t_jrgba jgraphics_jrgba_contrasting(const t_jrgba *c, double amount);
KIV_API t_jrgba jgraphics_jrgba_contrastwith(const t_jrgba *c1, const t_jrgba *c2);
KIV_API t_jrgba jgraphics_jrgba_darker(const t_jrgba *c, double amount);
KIV_API t_jrgba jgraphics_jrgba_brighter(const t_jrgba *c, double amount);
KIV_API t_jrgba jgraphics_jrgba_overlay(const t_jrgba *base, const t_jrgba *overlay);
KIV_API t_jrgba jgraphics_jrgba_interpolate(const t_jrgba *c1, const t_jrgba *c2, double proportion);
KIV_API t_jrgba jgraphics_jrgba_fromhsb(double hue, double saturation, double brightness, double alpha);
KIV_API void jgraphics_jrgba_gethsb(const t_jrgba *c, double *hue, double *saturation, double *brightness);
KIV_API void jrgba_to_atoms(const t_jrgba *c, t_atom *atoms);
/* -1 when count < 3 (colour unchanged); alpha from the fourth atom unless
   the count is exactly 3, when it is 1. */
KIV_API t_kiv_err atoms_to_jrgba(long count, const t_atom *atoms, t_jrgba *c);
KIV_API t_kiv_err object_attr_getjrgba(void *x, t_symbol *attrname, t_jrgba *c);
KIV_API t_kiv_err object_attr_setjrgba(void *x, t_symbol *attrname, const t_jrgba *c);
/* Setters of colour attributes: rgba (0..1 doubles) and the old three
   integer 0..255 form. */
KIV_API t_kiv_err jgraphics_attr_setrgba(t_object *x, t_object *attr, long argc, t_atom *argv);
KIV_API t_kiv_err jgraphics_attr_setrgb_alias(t_object *x, t_object *attr, long argc, t_atom *argv);

/* ---------------------------------------------------------------- contexts */
/* A null surface gives the context a 1 x 1 ARGB surface of its own. */
KIV_API t_jgraphics *jgraphics_create(t_jsurface *target);
KIV_API t_jgraphics *jgraphics_create_zoomed(t_jsurface *target, double zoom);
KIV_API t_jgraphics *jgraphics_reference(t_jgraphics *g);
KIV_API void jgraphics_destroy(t_jgraphics *g);
KIV_API t_jsurface *jgraphics_get_target(t_jgraphics *g);
KIV_API void jgraphics_save(t_jgraphics *g);
/* Nothing when nothing is saved. */
KIV_API void jgraphics_restore(t_jgraphics *g);
KIV_API void jgraphics_set_line_width(t_jgraphics *g, double width);
KIV_API double jgraphics_get_line_width(t_jgraphics *g);
KIV_API void jgraphics_set_line_cap(t_jgraphics *g, int32_t cap);
KIV_API int32_t jgraphics_get_line_cap(t_jgraphics *g);
KIV_API void jgraphics_set_line_join(t_jgraphics *g, int32_t join);
KIV_API int32_t jgraphics_get_line_join(t_jgraphics *g);
KIV_API void jgraphics_set_fill_rule(t_jgraphics *g, int32_t rule);
KIV_API int32_t jgraphics_get_fill_rule(t_jgraphics *g);
/* A count of 0 turns dashing off. Lengths that are negative or not finite,
   or that are all 0, are refused with an error and change nothing. */
KIV_API void jgraphics_set_dash(t_jgraphics *g, double *dashes, int32_t count, double offset);
KIV_API void jgraphics_init(void);
KIV_API void jgraphics_shutdown(void);
KIV_API long jgraphics_system_canantialiastexttotransparentbg(void);
KIV_API void jgraphics_setdebugrepaints(long on);
KIV_API void jgraphics_setcoalescerepaintrectangles(long on);
KIV_API void jgraphics_settriggerrepaintsfrommainthread(long on);
KIV_API void jgraphics_setscrollmultiplier(double multiplier);
KIV_API void jgraphics_setwindowrefreshperiod(double ms);

/* ---------------------------------------------------------------- transforms */
KIV_API void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy, double x0,
                                   double y0);
KIV_API void jgraphics_matrix_init_identity(t_jmatrix *m);
KIV_API void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty);
KIV_API void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy);
KIV_API void jgraphics_matrix_init_rotate(t_jmatrix *m, double radians);
KIV_API void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty);
KIV_API void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy);
KIV_API void jgraphics_matrix_rotate(t_jmatrix *m, double radians);
/* A singular matrix is left unchanged. */
KIV_API void jgraphics_matrix_invert(t_jmatrix *m);
/* result = a followed by b */
KIV_API void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b);
KIV_API void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y);
KIV_API void jgraphics_translate(t_jgraphics *g, double tx, double ty);
KIV_API void jgraphics_scale(t_jgraphics *g, double sx, double sy);
KIV_API void jgraphics_rotate(t_jgraphics *g, double angle);
KIV_API void jgraphics_transform(t_jgraphics *g, const t_jmatrix *matrix);
KIV_API void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *matrix);
KIV_API void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *matrix);
KIV_API void jgraphics_identity_matrix(t_jgraphics *g);
KIV_API void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y);
KIV_API void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y);

/* ---------------------------------------------------------------- paths
   Angles are radians from the positive x axis, growing clockwise on screen.
   Operations given a coordinate that is not finite add nothing. */
KIV_API void jgraphics_new_path(t_jgraphics *g);
KIV_API t_jpath *jgraphics_copy_path(t_jgraphics *g);
KIV_API void jgraphics_append_path(t_jgraphics *g, t_jpath *path);
KIV_API void jgraphics_close_path(t_jgraphics *g);
KIV_API void jgraphics_path_destroy(t_jpath *path);
KIV_API t_jpath *jgraphics_path_createstroked(t_jpath *p, double thickness, int32_t join, int32_t cap);
KIV_API void jgraphics_path_roundcorners(t_jgraphics *g, double cornerradius);
KIV_API void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y);
KIV_API double jgraphics_path_getlength(t_jpath *path);
KIV_API void jgraphics_path_getpointalongpath(t_jpath *path, double distance, double *x, double *y);
KIV_API double jgraphics_path_getnearestpoint(t_jpath *path, double x, double y, double *path_x,
                                              double *path_y);
KIV_API long jgraphics_path_intersectsline(t_jpath *path, double x1, double y1, double x2, double y2);
/* The caller frees *elems with sysmem_freeptr. */
KIV_API long jgraphics_path_getpathelems(t_jpath *path, t_jgraphics_path_elem **elems);
KIV_API long jgraphics_in_fill(t_jgraphics *g, double x, double y);
KIV_API long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2);
KIV_API void jgraphics_move_to(t_jgraphics *g, double x, double y);
KIV_API void jgraphics_line_to(t_jgraphics *g, double x, double y);
KIV_API void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                                double y3);
KIV_API void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy);
KIV_API void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy);
KIV_API void jgraphics_rel_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                                    double y3);
KIV_API void jgraphics_arc(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2);
KIV_API void jgraphics_arc_negative(t_jgraphics *g, double xc, double yc, double radius, double angle1,
                                    double angle2);
KIV_API void jgraphics_ovalarc(t_jgraphics *g, double xc, double yc, double radiusx, double radiusy,
                               double angle1, double angle2);
KIV_API void jgraphics_piesegment(t_jgraphics *g, double xc, double yc, double radius, double angle1,
                                  double angle2, double innercircleproportionalsize);
KIV_API void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height);
KIV_API void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width, double height,
                                         double ovalwidth, double ovalheight);
KIV_API void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height);
KIV_API void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height);
KIV_API void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                                double y3);
KIV_API void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth, double bodyheight,
                              double cornersize, double arrowtipx, double arrowtipy, long side,
                              double arrowedgeprop, double arrowwidth);

/* ---------------------------------------------------------------- geometry */
/* Halves round upward. */
KIV_API t_atom_long jgraphics_round(double d);
KIV_API long jgraphics_ptinrect(t_pt pt, t_rect rect);
KIV_API long jgraphics_ptinroundedrect(t_pt pt, t_rect rect, double ovalwidth, double ovalheight);
KIV_API long jgraphics_rectintersectsrect(const t_rect *r1, const t_rect *r2);
KIV_API long jgraphics_rectcontainsrect(const t_rect *outer, const t_rect *inner);
KIV_API long jgraphics_line_intersects_rect(double x1, double y1, double x2, double y2, t_rect rect,
                                            double *ix, double *iy);
KIV_API long jgraphics_points_on_same_side_of_line(double ax, double ay, double bx, double by, double cx,
                                                   double cy, double dx, double dy);
KIV_API long jmenu_jucecommandid(t_symbol *s);

/* ---------------------------------------------------------------- surfaces
   Sizes below 1 become 1; negative or oversized surfaces are refused (null)
   with an error on the console. */
KIV_API t_jsurface *jgraphics_image_surface_create(long format, long width, long height);
KIV_API t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path);
KIV_API t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path);
KIV_API long jgraphics_image_file_supported(const char *filename);
KIV_API t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long datalen);
KIV_API t_jsurface *jgraphics_image_surface_create_from_base64(const char *base64, unsigned long datalen);
KIV_API t_jsurface *jgraphics_image_surface_create_from_resource(const t_resbundle *bundle,
                                                                 const char *resource_name);
/* Always 0; *data (for the caller to free with sysmem_freeptr) and *datasize
   are written only when a file was found. */
KIV_API long jgraphics_get_resource_data(const t_resbundle *bundle, const char *name, long nextensions,
                                         t_atom *extensions, void **data, unsigned long *datasize);
KIV_API t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, long format, long width,
                                                            long height, long stride,
                                                            t_jgraphics_release_fn freefun, void *freearg);
KIV_API t_jsurface *jgraphics_image_surface_create_for_data_premult(unsigned char *data, long format,
                                                                    long width, long height, long stride,
                                                                    t_jgraphics_release_fn freefun,
                                                                    void *freearg);
KIV_API t_jsurface *jgraphics_surface_reference(t_jsurface *s);
KIV_API void jgraphics_surface_destroy(t_jsurface *s);
KIV_API t_kiv_err jgraphics_image_surface_writepng(t_jsurface *surface, const char *filename, short path,
                                                   long dpi);
KIV_API t_kiv_err jgraphics_image_surface_writejpeg(t_jsurface *surface, const char *filename, short path);
KIV_API void jgraphics_write_image_surface_to_filedata(t_jsurface *surf, long fmt, void **data,
                                                       unsigned long *size);
KIV_API void jgraphics_write_image_surface_to_base64(t_jsurface *surf, long fmt, char **base64,
                                                     unsigned long *size);
KIV_API long jgraphics_image_surface_get_width(t_jsurface *s);
KIV_API long jgraphics_image_surface_get_height(t_jsurface *s);
/* Pixels outside the surface are neither read nor written (a read gives
   transparent black). */
KIV_API void jgraphics_image_surface_set_pixel(t_jsurface *s, long x, long y, t_jrgba color);
KIV_API void jgraphics_image_surface_get_pixel(t_jsurface *s, long x, long y, t_jrgba *color);
KIV_API unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, long x, long y, long width,
                                                          long height, long *linestride, long *pixelstride);
KIV_API const unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, long x, long y,
                                                                         long width, long height,
                                                                         long *linestride, long *pixelstride);
KIV_API void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *data);
KIV_API void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, const unsigned char *data);
KIV_API void jgraphics_surface_set_device_offset(t_jsurface *s, double x, double y);
KIV_API void jgraphics_surface_get_device_offset(t_jsurface *s, double *x, double *y);
KIV_API void jgraphics_getfiletypes(void *dummy, long *count, t_fourcc **filetypes, char *alloc);

/* ---------------------------------------------------------------- patterns and sources */
KIV_API t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha);
KIV_API t_jpattern *jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2);
KIV_API t_jpattern *jgraphics_pattern_create_radial(double cx0, double cy0, double radius0, double cx1,
                                                    double cy1, double radius1);
KIV_API t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *surface);
KIV_API void jgraphics_pattern_add_color_stop_rgba(t_jpattern *p, double offset, double red, double green,
                                                   double blue, double alpha);
KIV_API void jgraphics_pattern_add_color_for_proportion(t_jpattern *p, double proportion);
KIV_API t_jpattern *jgraphics_pattern_reference(t_jpattern *p);
KIV_API void jgraphics_pattern_destroy(t_jpattern *p);
KIV_API t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern *p);
KIV_API void jgraphics_pattern_set_extend(t_jpattern *p, long extend);
KIV_API long jgraphics_pattern_get_extend(t_jpattern *p);
KIV_API t_jsurface *jgraphics_pattern_get_surface(t_jpattern *p);
KIV_API void jgraphics_pattern_set_matrix(t_jpattern *p, const t_jmatrix *matrix);
KIV_API void jgraphics_pattern_get_matrix(t_jpattern *p, t_jmatrix *matrix);
KIV_API void jgraphics_pattern_translate(t_jpattern *p, double tx, double ty);
KIV_API void jgraphics_pattern_scale(t_jpattern *p, double sx, double sy);
KIV_API void jgraphics_pattern_rotate(t_jpattern *p, double angle);
KIV_API void jgraphics_pattern_identity_matrix(t_jpattern *p);
KIV_API void jgraphics_set_source(t_jgraphics *g, t_jpattern *source);
KIV_API void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue, double alpha);
KIV_API void jgraphics_set_source_jrgba(t_jgraphics *g, const t_jrgba *rgba);
KIV_API void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue);
KIV_API void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *surface, double x, double y);
KIV_API void jgraphics_set_source_shared(t_jgraphics *g);
KIV_API void jgraphics_scale_source_rgba(t_jgraphics *g, double redscale, double greenscale, double bluescale,
                                         double alphascale);
KIV_API void jgraphics_translate_source_rgba(t_jgraphics *g, double redtrans, double greentrans,
                                             double bluetrans, double alphatrans);
KIV_API void jgraphics_push_group(t_jgraphics *g);
KIV_API t_jsurface *jgraphics_get_group_target(t_jgraphics *g);
KIV_API t_jpattern *jgraphics_pop_group(t_jgraphics *g);
KIV_API void jgraphics_pop_group_to_source(t_jgraphics *g);
KIV_API t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g);

/* ---------------------------------------------------------------- fill, stroke, clip and paint
   A stroke whose width is 0, negative or not finite draws nothing. */
KIV_API void jgraphics_fill(t_jgraphics *g);
KIV_API void jgraphics_fill_preserve(t_jgraphics *g);
KIV_API void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha);
KIV_API void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha);
KIV_API void jgraphics_paint(t_jgraphics *g);
KIV_API void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha);
KIV_API void jgraphics_stroke(t_jgraphics *g);
KIV_API void jgraphics_stroke_preserve(t_jgraphics *g);
KIV_API void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha);
KIV_API void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha);
KIV_API void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height);
KIV_API void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2);
KIV_API void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width, double height);
KIV_API void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                           double border);
KIV_API void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                      double linewidth);
KIV_API void jgraphics_diagonal_line_fill(t_jgraphics *g, double pixelspacing, t_rect *area);

/* ---------------------------------------------------------------- drawing surfaces */
KIV_API void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, t_rect srcRect, t_rect destRect);
KIV_API void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *s);
/* *path (when given) receives the uncovered area, owned by the caller. */
KIV_API void jgraphics_image_surface_scroll(t_jsurface *s, int x, int y, int width, int height, int dx,
                                            int dy, t_jpath **path);
KIV_API void jgraphics_image_surface_clear(t_jsurface *s, int x, int y, int width, int height);

/* ---------------------------------------------------------------- SVG drawings */
typedef struct _jsvg t_jsvg;
typedef struct _jsvg_remap t_jsvg_remap;
KIV_API t_jsvg *jsvg_create_from_file(const char *filename, short path);
KIV_API t_jsvg *jsvg_create_from_xmlstring(const char *text);
KIV_API t_jsvg *jsvg_create_from_resource(const t_resbundle *bundle, const char *name);
KIV_API void jsvg_destroy(t_jsvg *svg);
KIV_API void jsvg_get_size(t_jsvg *svg, double *width, double *height);
/* The cache keeps what it loads until jsvg_uncache_drawable or shutdown. */
KIV_API void jsvg_load_cached(t_symbol *name, t_jsvg **out);
KIV_API void jsvg_uncache_drawable(t_symbol *name);
KIV_API void jsvg_render(t_jsvg *svg, t_jgraphics *g);
/* Flag 2: clip to the drawing's view box. */
KIV_API void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, t_rect *rect, long flags, double opacity);
KIV_API t_jsvg_remap *jsvg_remap_create(t_jsvg *svg);
KIV_API void jsvg_remap_destroy(t_jsvg_remap *r);
KIV_API void jsvg_remap_addcolor(t_jsvg_remap *r, const t_jrgba *from, const t_jrgba *to);
KIV_API void jsvg_remap_addsinglecolor(t_jsvg_remap *r, const t_jrgba *c);
/* The copy written to *out is the caller's. */
KIV_API void jsvg_remap_perform(t_jsvg_remap *r, t_jsvg **out);

/* ---------------------------------------------------------------- box layers */
/* One cached picture of a box in a view; the view keeps them (its messages
   "getboxlayer", "invalidateboxlayer", "invalidateallboxlayers",
   "removeboxlayer" and "getdevicescalefactor"). */
typedef struct _boxlayer {
    t_object ob;
    t_object *owner;
    double width, height; /* patcher units at the last redraw */
    double zoom, drawingzoom;
    t_jsurface *surface;
    t_jgraphics *context;
    long invalid;
} t_boxlayer;
KIV_API void boxlayer_initclass(void);
KIV_API t_boxlayer *boxlayer_new(t_object *owner);
KIV_API void boxlayer_free(t_boxlayer *x);
/* A context to draw the layer with, or null when its picture is still good. */
KIV_API t_jgraphics *jbox_start_layer(t_object *box, t_object *view, t_symbol *name, double width, double height);
KIV_API t_kiv_err jbox_end_layer(t_object *box, t_object *view, t_symbol *name);
KIV_API t_kiv_err jbox_paint_layer(t_object *box, t_object *view, t_symbol *name, double x, double y);
/* A null view: every view of the box's patcher; a null name: every layer. */
KIV_API t_kiv_err jbox_invalidate_layer(t_object *box, t_object *view, t_symbol *name);
KIV_API t_kiv_err jbox_remove_layer(t_object *box, t_object *view, t_symbol *name);

KIV_EXTERN_C_END

#endif
