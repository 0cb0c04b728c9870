/* The scripted drawing object "mgraphics": the drawing layer as messages
   with atom arguments, for code that can only send messages, and the small
   objects it hands back (patterns, copied paths, SVG drawings). */
#pragma once

#include "kiv_jgraphics.h"
#include "kiv_types.h"

KIV_EXTERN_C_BEGIN

typedef struct _mgraphics {
    t_object ob;
    void *obex;
    t_atom_long autosketch;      /* read by the owner; "init" sets 0 */
    t_atom_long autopaint;       /* read by the owner; "init" sets 1 */
    t_atom_long autofill;        /* shapes fill at once */
    t_atom_long relative_coords; /* coordinates from -aspect..aspect, 1..-1 */
    t_jgraphics *context;        /* the context every drawing message uses */
    t_jsurface *surface;         /* the own surface of an off-screen object */
    t_object *owner;             /* the box of an attached object */
    t_atom_long size[2];         /* the drawing area in pixels */
    t_object *view;              /* the view being painted, set by the owner */
} t_mgraphics;

typedef struct _mgraphics_pattern {
    t_object ob;
    t_jpattern *pattern; /* one reference, owned */
} t_mgraphics_pattern;

typedef struct _mgraphics_path {
    t_object ob;
    t_jpath *path; /* owned */
} t_mgraphics_path;

typedef struct _mgraphics_svg {
    t_object ob;
    t_jsvg *svg;         /* owned; null when none is loaded */
    t_atom_long loaded;  /* 1 after a successful "setsvg" */
    t_jsvg_remap *remap; /* made by the first "mapcolor" */
} t_mgraphics_svg;

/* Registers "mgraphics", "mgraphics_pattern", "mgraphics_path" and
   "mgraphics_svg" in nobox and fills the message table; once. */
KIV_API void mgraphics_initclass(void);
/* No arguments: off-screen 64 x 64. An object first: attached to that box.
   Else width [height] (at least 1 each). */
KIV_API t_mgraphics *mgraphics_new(t_symbol *s, long argc, t_atom *argv);
KIV_API void mgraphics_free(t_mgraphics *x);
/* The dispatcher of the plain drawing messages. */
KIV_API void mgraphics_call_jgraphics_method(t_mgraphics *x, t_symbol *s, long argc, t_atom *argv);

/* An image argument (a matrix of the video layer by name, an image file by
   name, or an object answering "get_image_surface") as a surface; *argc and
   *argv are advanced past the matrix marker. *temp gets an object to free
   after use, *destroy whether the surface must be destroyed after use. */
KIV_API t_jsurface *mgraphics_image_surface_from_args(long *argc, t_atom **argv, t_object **temp, long *destroy);

/* Loads SVG text or a file by name. 0 on success, -1 on failure; rv, when
   given, gets the long 1 or 0. */
KIV_API t_kiv_err mgraphics_svg_setsvg(t_mgraphics_svg *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv);

/* The drawing test box "jgraphics_tester". */
KIV_API void jgraphics_tester_initclass(void);

KIV_EXTERN_C_END
