/* The pixel image object: an ARGB surface whose pixels messages set, read,
   mix and copy. Bytes in memory order blue, green, red, alpha, used as they
   stand (not premultiplied). */
#ifndef KIV_SKETCH_IMAGE_H
#define KIV_SKETCH_IMAGE_H

#include "kiv.h"
#include "kiv_jgraphics.h"

KIV_EXTERN_C_BEGIN

typedef struct _sketch_image {
    t_object ob;
    t_atom_long size[2]; /* the attribute "size": width, height */
    t_jsurface *surface; /* owned; null only after a failed load of a file */
} t_sketch_image;

/* Copy modes of sketch_image_docopypixels and sketch_image_docopychannel. */
enum {
    SKETCH_COPY_HALFRES = 1, /* each destination pixel averages a 2 x 2 block */
    SKETCH_COPY_BLEND = 2,
    SKETCH_COPY_OPAQUE = 4, /* the source's alpha is ignored */
    SKETCH_COPY_INVERT = 8  /* channels: 255 minus the source */
};

KIV_API void sketch_image_init(void);
KIV_API t_sketch_image *sketch_image_new(t_symbol *s, long argc, t_atom *argv);
KIV_API void sketch_image_free(t_sketch_image *x);
KIV_API t_sketch_image *sketch_image_newfromsize(long width, long height);
KIV_API void sketch_image_rebuild(t_sketch_image *x);
KIV_API t_jsurface *sketch_image_from_file(const char *name, short path);
KIV_API t_jsurface *sketch_image_getsurface(t_sketch_image *x);
KIV_API t_jsurface *sketch_image_get_image_surface(t_sketch_image *x);
/* "red" 2, "green" 1, "blue" 0, "alpha" 3, else -1. */
KIV_API long sketch_image_channel_sym2int(t_symbol *s);
KIV_API long sketch_image_docopypixels(t_sketch_image *dst, t_sketch_image *src, long modes, long dx, long dy,
                                       long width, long height, double opacity, long sx, long sy, long swidth,
                                       long sheight);
KIV_API long sketch_image_docopychannel(t_sketch_image *dst, t_sketch_image *src, long modes, long dstchannel,
                                        long srcchannel, double opacity);

KIV_EXTERN_C_END

#endif
