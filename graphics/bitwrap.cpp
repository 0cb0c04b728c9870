// Separable filtered resampling of 32-bit-per-pixel bitmaps: rows to the
// destination width into float rows, then columns to the destination height.
// The contributor lists are built once per axis and shared by every row or
// column of the pass.
#include "kiv_bitwrap.h"

#include <cmath>
#include <new>
#include <vector>

double *bitwrap_lanczos3_kernel = nullptr, *bitwrap_mitchell_kernel = nullptr, *bitwrap_bspline_kernel = nullptr,
       *bitwrap_bell_kernel = nullptr, *bitwrap_triangle_kernel = nullptr, *bitwrap_box_kernel = nullptr,
       *bitwrap_filter_kernel = nullptr;

namespace
{
const double k_pi = 3.14159265358979323846;

double sinc(double x)
{
    if (x == 0)
        return 1;
    x *= k_pi;
    return std::sin(x) / x;
}

struct FilterRow {
    t_bitwrap_filter filter;
    double support;
    double **table;
};

const FilterRow k_filters[] = {
    {bitwrap_lanczos3_filter, 3, &bitwrap_lanczos3_kernel}, {bitwrap_mitchell_filter, 2, &bitwrap_mitchell_kernel},
    {bitwrap_bspline_filter, 2, &bitwrap_bspline_kernel},   {bitwrap_bell_filter, 1.5, &bitwrap_bell_kernel},
    {bitwrap_triangle_filter, 1, &bitwrap_triangle_kernel}, {bitwrap_box_filter, 0.5, &bitwrap_box_kernel},
    {bitwrap_filter_filter, 1, &bitwrap_filter_kernel},
};

struct Contributor {
    int index;
    double weight;
};

// Source index j mirrored once at each edge (-j before the start,
// 2n - j - 1 past the end). Sources narrower than the filter's reach would
// still fall outside: those indices are clamped to the edge.
int source_index(long j, int n)
{
    if (j >= 0 && j < n)
        return (int)j;
    const long m = j < 0 ? -j : 2L * n - j - 1;
    if (m >= 0 && m < n)
        return (int)m;
    return j < 0 ? 0 : n - 1;
}

// For each output position of an axis of `dst` samples from `src`, the
// source samples that contribute and their weights.
std::vector<std::vector<Contributor>> contributors(int src, int dst, t_bitwrap_filter filter, double support)
{
    std::vector<std::vector<Contributor>> lists((size_t)dst);
    // The first and last outputs fall on the first and last samples; with
    // one sample on either side the plain ratio of the sizes.
    const double scale = (src > 1 && dst > 1) ? (double)(dst - 1) / (src - 1) : (double)dst / src;
    for (int i = 0; i < dst; i++) {
        const double c = dst > 1 ? i / scale : 0;
        auto &list = lists[(size_t)i];
        if (scale < 1) {
            const double w = support / scale;
            for (long j = (long)std::ceil(c - w); j <= (long)std::floor(c + w); j++)
                list.push_back({source_index(j, src), filter((c - j) * scale) * scale});
        } else {
            for (long j = (long)std::ceil(c - support); j <= (long)std::floor(c + support); j++)
                list.push_back({source_index(j, src), filter(c - j)});
        }
    }
    return lists;
}

unsigned char to_byte(double v)
{
    v += 0.5;
    if (v <= 0)
        return 0;
    if (v >= 255)
        return 255;
    return (unsigned char)v;
}
} // namespace

double bitwrap_filter_filter(double t)
{
    t = std::fabs(t);
    return t < 1 ? (2 * t - 3) * t * t + 1 : 0;
}

double bitwrap_box_filter(double t)
{
    return t > -0.5 && t <= 0.5 ? 1 : 0;
}

double bitwrap_triangle_filter(double t)
{
    t = std::fabs(t);
    return t < 1 ? 1 - t : 0;
}

double bitwrap_bell_filter(double t)
{
    t = std::fabs(t);
    if (t < 0.5)
        return 0.75 - t * t;
    if (t < 1.5)
        return 0.5 * (t - 1.5) * (t - 1.5);
    return 0;
}

double bitwrap_bspline_filter(double t)
{
    t = std::fabs(t);
    if (t < 1)
        return 0.5 * t * t * t - t * t + 2.0 / 3.0;
    if (t < 2) {
        t = 2 - t;
        return t * t * t / 6;
    }
    return 0;
}

double bitwrap_mitchell_filter(double t)
{
    t = std::fabs(t);
    const double tt = t * t;
    if (t < 1)
        return (7 * t * tt - 12 * tt + 16.0 / 3.0) / 6;
    if (t < 2)
        return (-(7.0 / 3.0) * t * tt + 12 * tt - 20 * t + 32.0 / 3.0) / 6;
    return 0;
}

double bitwrap_lanczos3_filter(double t)
{
    return std::fabs(t) < 3 ? sinc(t) * sinc(t / 3) : 0;
}

double *bitwrap_kernelgen(t_bitwrap_filter filter, double support)
{
    if (!filter || !(support > 0) || support > 64)
        return nullptr;
    const long n = (long)(16384 * support);
    double *table = (double *)sysmem_newptr((n + 1) * (long)sizeof(double));
    if (!table)
        return nullptr;
    for (long i = 0; i <= n; i++)
        table[i] = filter(i * support / n);
    return table;
}

void bitwrap_init(void)
{
    for (const FilterRow &f : k_filters)
        if (!*f.table)
            *f.table = bitwrap_kernelgen(f.filter, f.support);
}

void bitwrap_quit(void)
{
    for (const FilterRow &f : k_filters) {
        if (*f.table)
            sysmem_freeptr(*f.table);
        *f.table = nullptr;
    }
}

void bitwrap_filter_support(t_bitwrap_filter filter, double *support, double **table)
{
    for (const FilterRow &f : k_filters)
        if (f.filter == filter) {
            if (support)
                *support = f.support;
            if (table)
                *table = *f.table;
            return;
        }
}

t_bitwrap_filter bitwrap_filter_default(void)
{
    return bitwrap_mitchell_filter;
}

long bitwrap_wrap_gworld(void)
{
    bug("bitwrap_wrap_gworld: no longer supported");
    return 1;
}

long bitwrap_interp(const t_bitwrap_map *src, t_bitwrap_map *dst, t_bitwrap_filter filter, double support)
{
    if (!src || !dst || !filter || src->bytesperpixel != 4 || dst->bytesperpixel != 4 ||
        src->bitspercomponent != dst->bitspercomponent)
        return -1;
    double *table = nullptr;
    bool known = false;
    for (const FilterRow &f : k_filters)
        known |= f.filter == filter;
    bitwrap_filter_support(filter, &support, &table);
    if (known && !table)
        return -1;
    // A destination without pixels gets nothing drawn; a source without
    // pixels, or a support that is not a number, is refused.
    if (dst->width <= 0 || dst->height <= 0)
        return 0;
    if (!src->data || !dst->data || src->width <= 0 || src->height <= 0 || !(support > 0) || support > 64 ||
        std::abs(src->rowbytes) < 4 * src->width || std::abs(dst->rowbytes) < 4 * dst->width)
        return -1;
    const int sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    try {
        const auto across = contributors(sw, dw, filter, support);
        std::vector<float> middle((size_t)sh * dw * 4);
        for (int y = 0; y < sh; y++) {
            const unsigned char *row = src->data + (long)y * src->rowbytes;
            float *out = middle.data() + (size_t)y * dw * 4;
            for (int x = 0; x < dw; x++) {
                double sum[4] = {0, 0, 0, 0};
                for (const Contributor &c : across[(size_t)x]) {
                    const unsigned char *p = row + 4 * c.index;
                    for (int k = 0; k < 4; k++)
                        sum[k] += p[k] * c.weight;
                }
                for (int k = 0; k < 4; k++)
                    out[4 * x + k] = (float)sum[k];
            }
        }
        const auto down = contributors(sh, dh, filter, support);
        for (int x = 0; x < dw; x++)
            for (int y = 0; y < dh; y++) {
                double sum[4] = {0, 0, 0, 0};
                for (const Contributor &c : down[(size_t)y]) {
                    const float *p = middle.data() + ((size_t)c.index * dw + x) * 4;
                    for (int k = 0; k < 4; k++)
                        sum[k] += p[k] * c.weight;
                }
                unsigned char *o = dst->data + (long)y * dst->rowbytes + 4 * x;
                for (int k = 0; k < 4; k++)
                    o[k] = to_byte(sum[k]);
            }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}
