/* Filtered resampling of 32-bit-per-pixel bitmaps: two separable passes
   (rows, then columns) with a chosen reconstruction filter. */
#ifndef KIV_BITWRAP_H
#define KIV_BITWRAP_H

#include "kiv.h"

KIV_EXTERN_C_BEGIN

typedef struct _bitwrap_map {
    unsigned char *data; /* the first byte of the top row */
    int32_t width;
    int32_t height;
    int32_t rowbytes;
    int32_t bytesperpixel; /* must be 4 */
    int32_t bitspercomponent;
    int32_t reserved1;
    int64_t reserved2;
} t_bitwrap_map;

typedef double (*t_bitwrap_filter)(double t);

KIV_API double bitwrap_filter_filter(double t);
KIV_API double bitwrap_box_filter(double t);
KIV_API double bitwrap_triangle_filter(double t);
KIV_API double bitwrap_bell_filter(double t);
KIV_API double bitwrap_bspline_filter(double t);
KIV_API double bitwrap_mitchell_filter(double t);
KIV_API double bitwrap_lanczos3_filter(double t);

/* Sampled tables, 16384 entries per unit of support (plus one). */
KIV_API extern double *bitwrap_lanczos3_kernel, *bitwrap_mitchell_kernel, *bitwrap_bspline_kernel,
    *bitwrap_bell_kernel, *bitwrap_triangle_kernel, *bitwrap_box_kernel, *bitwrap_filter_kernel;

KIV_API void bitwrap_init(void);
KIV_API void bitwrap_quit(void);
/* A new table (sysmem), or null. */
KIV_API double *bitwrap_kernelgen(t_bitwrap_filter filter, double support);
KIV_API void bitwrap_filter_support(t_bitwrap_filter filter, double *support, double **table);
KIV_API t_bitwrap_filter bitwrap_filter_default(void);
/* 0 when the destination was written (or has no pixels), -1 when refused. */
KIV_API long bitwrap_interp(const t_bitwrap_map *src, t_bitwrap_map *dst, t_bitwrap_filter filter, double support);
KIV_API long bitwrap_wrap_gworld(void);

KIV_EXTERN_C_END

#endif
