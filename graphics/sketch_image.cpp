// The pixel image object "sketch_image": pixels set and read one by one or
// in bulk, channel operations, a chroma key into alpha, mirroring, swapping
// the axes, filtered scaling, and copying and blending from other images.
#include "graphics/jgraphics_internal.h"
#include "kiv_bitwrap.h"
#include "kiv_sketch_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// Methods are stored under one generic type and called through the type they
// were declared with; going through void(*)() says so.
template <class F> method as_method(F f)
{
    // The cast only changes the type of the pointer. A method has to be called back through
    // exactly the signature it was declared with, so the argument types given at registration must
    // agree with the function.
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// Null until sketch_image_init has registered the class. It doubles as the "already done" flag
// there, and both constructors allocate from it.
t_kivclass *s_class = nullptr;

// Filled once by sketch_image_init with a positional list, so the order of these members must
// match the order of the gensym calls there. A symbol is unique for its name, which is why class
// names are compared by pointer.
struct t_sketch_syms {
    t_symbol *sketch_image, *sketch, *fsaa, *blendpixels, *blendchannel, *red, *green, *blue, *alpha,
        *mgraphics, *mgraphics_pattern, *get_surface_private, *getsurface;
};
t_sketch_syms s_syms;

// The pixels of a surface, locked for as long as this lives.
struct Pixels {
    t_jsurface *surface = nullptr;
    // Null means there are no usable pixels, and the destructor then unlocks nothing. Callers must
    // test the object before using at().
    unsigned char *data = nullptr;
    long stride = 0, bpp = 0, width = 0, height = 0;
    explicit Pixels(t_jsurface *s) : surface(s)
    {
        if (!s)
            return;
        width = jgraphics_image_surface_get_width(s);
        height = jgraphics_image_surface_get_height(s);
        data = jgraphics_image_surface_lockpixels(s, 0, 0, width, height, &stride, &bpp);
        // Only the ARGB surfaces this object makes have 4 bytes a pixel.
        if (data && bpp != 4) {
            // Unlocked here because clearing data also turns off the unlock in the destructor.
            jgraphics_image_surface_unlockpixels(s, data);
            data = nullptr;
        }
    }
    ~Pixels()
    {
        if (data)
            jgraphics_image_surface_unlockpixels(surface, data);
    }
    Pixels(const Pixels &) = delete;
    Pixels &operator=(const Pixels &) = delete;
    explicit operator bool() const { return data != nullptr; }
    // Does no range check. Rows are stride bytes apart, which may be more than 4 * width: with a
    // stride of 48, pixel (3, 2) starts at byte 2 * 48 + 3 * 4 = 108. The four bytes are blue,
    // green, red, alpha.
    unsigned char *at(long x, long y) const { return data + y * stride + x * 4; }
};

// A copy source's pixels for reading: its locked surface, or a copy of the
// destination's pixels when source and destination are one surface.
struct SourcePixels {
    t_jsurface *surface = nullptr;
    std::vector<unsigned char> own;
    const unsigned char *data = nullptr;
    long stride = 0, width = 0, height = 0;
    SourcePixels(t_jsurface *s, const Pixels &dst) : surface(s)
    {
        // Copying within one surface reads from a snapshot, so pixels already written are never
        // read back as source, and the surface is not locked a second time. The destination must
        // be locked with valid data before this runs.
        if (s == dst.surface) {
            own.assign(dst.data, dst.data + dst.stride * dst.height);
            data = own.data(), stride = dst.stride, width = dst.width, height = dst.height;
            return;
        }
        if (!s)
            return;
        long bpp = 0;
        width = jgraphics_image_surface_get_width(s);
        height = jgraphics_image_surface_get_height(s);
        data = jgraphics_image_surface_lockpixels_readonly(s, 0, 0, width, height, &stride, &bpp);
        if (data && bpp != 4) {
            jgraphics_image_surface_unlockpixels_readonly(s, data);
            data = nullptr;
        }
    }
    ~SourcePixels()
    {
        // A filled own means data points into that vector and no lock was taken on the surface.
        if (data && own.empty())
            jgraphics_image_surface_unlockpixels_readonly(surface, data);
    }
    SourcePixels(const SourcePixels &) = delete;
    SourcePixels &operator=(const SourcePixels &) = delete;
};

// Maps 0..1 to 0..255, cutting the fraction off and holding values outside the range at the ends:
// 0.5 gives 127, 1.0 gives 255, 1.7 gives 255 and -0.2 gives 0.
unsigned char to_byte(double v)
{
    if (v > 1)
        return 255;
    if (v < 0)
        return 0;
    return (unsigned char)(v * 255);
}

// The default stands in only for an absent atom; one that is present goes to atom_getfloat
// whatever its type.
double arg_double(long index, long ac, t_atom *av, double def)
{
    return index < ac && av ? atom_getfloat(av + index) : def;
}

long arg_long(long index, long ac, t_atom *av, long def)
{
    return index < ac && av ? (long)atom_getlong(av + index) : def;
}

// Unlike the number readers, an atom of another type also yields the default here, so a number in
// place of a name is treated as no name.
t_symbol *arg_sym(long index, long ac, t_atom *av, t_symbol *def)
{
    return index < ac && av && atom_gettype(av + index) == A_SYM ? atom_getsym(av + index) : def;
}

t_object *arg_obj(long index, long ac, t_atom *av)
{
    return index < ac && av && atom_gettype(av + index) == A_OBJ ? (t_object *)atom_getobj(av + index)
                                                                 : nullptr;
}

long width_of(t_sketch_image *x)
{
    return (long)x->size[0];
}
long height_of(t_sketch_image *x)
{
    return (long)x->size[1];
}

void set_size(t_sketch_image *x, long w, long h)
{
    x->size[0] = w;
    x->size[1] = h;
}

// Makes the image the owner of s and destroys the surface it held. The giver must drop its own
// pointer afterwards, as swapxy and scale do. With a null s the stored size stays as it was.
void take_surface(t_sketch_image *x, t_jsurface *s)
{
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->surface = s;
    if (s)
        set_size(x, jgraphics_image_surface_get_width(s), jgraphics_image_surface_get_height(s));
}

// A copy source: an image, or the surface of an object of the video layer.
struct Source {
    // A plain copy of the record. Its surface pointer still belongs to the object it came from, so
    // it must not be destroyed through this copy and is good only while that object keeps it.
    t_sketch_image image{};
    bool borrowed = false;
};

bool is_sketch_object(t_object *o)
{
    return o && object_classname(o) == s_syms.sketch;
}

// Replaces the image's size and pixels with those of the surface and returns -1 when the surface
// cannot be read as 4 bytes a pixel; in that case the image is untouched.
long copy_from_surface(t_sketch_image *x, t_jsurface *surface, bool unpremultiply)
{
    long stride = 0, bpp = 0;
    const long w = surface ? jgraphics_image_surface_get_width(surface) : 0;
    const long h = surface ? jgraphics_image_surface_get_height(surface) : 0;
    const unsigned char *src =
        surface ? jgraphics_image_surface_lockpixels_readonly(surface, 0, 0, w, h, &stride, &bpp) : nullptr;
    if (!src || bpp != 4) {
        if (src)
            jgraphics_image_surface_unlockpixels_readonly(surface, src);
        return -1;
    }
    // The source's bytes are copied out before this image is rebuilt: the
    // source may be this image's own surface.
    std::vector<unsigned char> bytes((size_t)w * h * 4);
    // Row by row, because the source's stride may include padding while the buffer is packed at w
    // * 4 bytes a row.
    for (long y = 0; y < h; y++)
        std::memcpy(bytes.data() + (size_t)y * w * 4, src + y * stride, (size_t)w * 4);
    // The lock must end before the rebuild, which destroys this image's surface and so possibly
    // the one being read.
    jgraphics_image_surface_unlockpixels_readonly(surface, src);
    set_size(x, w, h);
    sketch_image_rebuild(x);
    Pixels dst(x->surface);
    if (!dst)
        return -1;
    for (long y = 0; y < h; y++)
        for (long i = 0; i < w; i++) {
            const unsigned char *p = bytes.data() + ((size_t)y * w + i) * 4;
            unsigned char *q = dst.at(i, y);
            std::memcpy(q, p, 4);
            const unsigned a = p[3];
            // Alpha 255 needs no division and alpha 0 cannot be divided by, so both keep their
            // bytes.
            if (unpremultiply && a >= 1 && a <= 254) {
                // Division by alpha in 8-bit fixed point. With alpha 128, f is 512, and a stored
                // 64 becomes (64 * 512) >> 8 = 128. A colour byte larger than its alpha would
                // overflow the byte and is held at 255.
                const unsigned f = 65536 / a;
                for (int k = 0; k < 3; k++)
                    q[k] = p[k] * f > 65535 ? 255 : (unsigned char)((p[k] * f) >> 8);
            }
        }
    return 0;
}

// The source record of an image, or of a "sketch" object (its surface).
bool source_of(t_object *o, Source &out, bool &fromsketch, bool &fsaa)
{
    // Both flags are reset first, so they are defined for the caller on every return, including
    // the failing ones.
    fromsketch = fsaa = false;
    if (!o)
        return false;
    if (object_classname(o) == s_syms.sketch_image) {
        // Only the record is copied; the pixels stay in the other image's surface.
        out.image = *(t_sketch_image *)o;
        return true;
    }
    if (is_sketch_object(o)) {
        fromsketch = true;
        fsaa = object_attr_getlong(o, s_syms.fsaa) != 0;
        // A sketch object without a surface still counts as a source, with size 0 by 0. The copy
        // functions then find no pixels and return -1.
        auto *s = (t_jsurface *)object_method(o, s_syms.getsurface);
        out.image.surface = s;
        out.image.size[0] = s ? jgraphics_image_surface_get_width(s) : 0;
        out.image.size[1] = s ? jgraphics_image_surface_get_height(s) : 0;
        return true;
    }
    return false;
}

// Chooses the way to copy by the object's class. The results of the copies are not looked at:
// whether it worked is judged at the end by whether the image has a surface.
long load_from_object(t_sketch_image *x, t_object *o)
{
    t_symbol *cls = o ? object_classname(o) : nullptr;
    if (cls == s_syms.sketch_image) {
        copy_from_surface(x, (t_jsurface *)object_method(o, s_syms.getsurface), false);
    } else if (cls == s_syms.mgraphics || cls == s_syms.mgraphics_pattern) {
        // Surfaces from these two classes hold colours multiplied by alpha, so they are divided
        // back; the bytes of another sketch_image are taken as they are.
        copy_from_surface(x, (t_jsurface *)object_method(o, s_syms.get_surface_private), true);
    } else if (cls == s_syms.sketch) {
        const bool fsaa = object_attr_getlong(o, s_syms.fsaa) != 0;
        auto *s = (t_jsurface *)object_method(o, s_syms.getsurface);
        if (s) {
            long w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
            // With fsaa on, the surface is reduced by two each way: 640 by 480 gives an image of
            // 320 by 240, each pixel the mean of four.
            if (fsaa)
                w /= 2, h /= 2;
            set_size(x, std::max(1L, w), std::max(1L, h));
            sketch_image_rebuild(x);
            t_sketch_image src{};
            src.surface = s;
            src.size[0] = jgraphics_image_surface_get_width(s);
            src.size[1] = jgraphics_image_surface_get_height(s);
            // Width and height 0 ask for the whole source. Without the opaque and blend modes, the
            // alpha bytes are copied along with the colours.
            sketch_image_docopypixels(x, &src, fsaa ? SKETCH_COPY_HALFRES : 0, 0, 0, 0, 0, 1, 0, 0, 0, 0);
        }
    }
    // Reached without a surface when the class is unknown or the copy failed. The image then gets
    // a black one of the size set before, and -1 reports the failure.
    if (!x->surface) {
        sketch_image_rebuild(x);
        return -1;
    }
    return 0;
}

// The image changes only at the very end, once a surface has been loaded, so a missing or
// unreadable file leaves the current pixels in place.
long load_from_file(t_sketch_image *x, t_symbol *name)
{
    if (!name)
        return -1;
    char filename[2048];
    std::strncpy(filename, name->name, sizeof filename - 1);
    // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
    // hand.
    filename[sizeof filename - 1] = 0;
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(filename, &path, &type, nullptr, 0)) {
        error("sketch_image: can't find file %s", name->name);
        return -1;
    }
    // Uses the local filename and path that went through the lookup, not the name the message
    // carried.
    t_jsurface *s = sketch_image_from_file(filename, path);
    if (!s)
        return -1;
    take_surface(x, s);
    return 0;
}

// ---------------------------------------------------------------- messages
long m_read(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    t_symbol *name = arg_sym(0, ac, av, nullptr);
    return name ? load_from_file(x, name) : -1;
}

long m_setpixel(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    // Arguments are x, y, red, green, blue, alpha. Missing colours count as 0 and a missing alpha
    // as 1, so "setpixel 3 4" writes opaque black.
    const long px = arg_long(0, ac, av, 0), py = arg_long(1, ac, av, 0);
    Pixels p(x->surface);
    if (!p || px < 0 || py < 0 || px >= p.width || py >= p.height)
        return -1;
    unsigned char *q = p.at(px, py);
    // Red goes to byte 2 and blue to byte 0. The colours are stored as given, not multiplied by
    // alpha.
    q[2] = to_byte(arg_double(2, ac, av, 0));
    q[1] = to_byte(arg_double(3, ac, av, 0));
    q[0] = to_byte(arg_double(4, ac, av, 0));
    q[3] = to_byte(arg_double(5, ac, av, 1));
    return 0;
}

long m_getpixel(t_sketch_image *x, t_symbol *, long ac, t_atom *av, t_atom *rv)
{
    const long px = arg_long(0, ac, av, 0), py = arg_long(1, ac, av, 0);
    // The answer for a position outside the image, or for an image without a surface: opaque
    // black, not an error.
    double c[4] = {0, 0, 0, 1};
    {
        Pixels p(x->surface);
        if (p && px >= 0 && py >= 0 && px < p.width && py < p.height) {
            const unsigned char *q = p.at(px, py);
            c[0] = q[2] / 255.0, c[1] = q[1] / 255.0, c[2] = q[0] / 255.0, c[3] = q[3] / 255.0;
        }
    }
    t_atom out[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(out + i, c[i]);
    // The answer travels through rv as an atomarray of red, green, blue, alpha. Without rv no
    // array is created, so none is left without an owner.
    if (rv)
        atom_setobj(rv, atomarray_new(4, out));
    return 0;
}

void fill(t_sketch_image *x, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    Pixels p(x->surface);
    // The lock is tested in the loop condition, so an image without pixels is simply skipped.
    for (long y = 0; p && y < p.height; y++)
        for (long i = 0; i < p.width; i++) {
            unsigned char *q = p.at(i, y);
            q[0] = b, q[1] = g, q[2] = r, q[3] = a;
        }
}

long m_clear(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    fill(x, to_byte(arg_double(0, ac, av, 0)), to_byte(arg_double(1, ac, av, 0)),
         to_byte(arg_double(2, ac, av, 0)), to_byte(arg_double(3, ac, av, 1)));
    return 0;
}

long m_clearchannel(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    // The channel number is the byte's offset inside a pixel, which lets the loop index at() with
    // it directly. An unknown name gives -1 and must be stopped here.
    const long ch = sketch_image_channel_sym2int(arg_sym(0, ac, av, s_syms.red));
    if (ch < 0)
        return -1;
    const unsigned char v = to_byte(arg_double(1, ac, av, 1));
    Pixels p(x->surface);
    for (long y = 0; p && y < p.height; y++)
        for (long i = 0; i < p.width; i++)
            p.at(i, y)[ch] = v;
    return 0;
}

// Sets each pixel's alpha from its distance to a key colour: amin up to the tolerance T, amax from
// T + F on, and a straight ramp between. Arguments are red, green, blue, tolerance, fade, minimum
// and maximum alpha. The colours are only read.
long m_alphachroma(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    const long R = (long)(unit(arg_double(0, ac, av, 0)) * 255),
               G = (long)(unit(arg_double(1, ac, av, 0)) * 255),
               B = (long)(unit(arg_double(2, ac, av, 0)) * 255);
    // Tolerance and fade count in colour steps with 1.0 as 256. The distance adds up three
    // channels and reaches 765, so a tolerance of 3 covers every colour.
    const long T = (long)(std::fabs(arg_double(3, ac, av, 0)) * 256);
    const long F = (long)(std::fabs(arg_double(4, ac, av, 0)) * 256);
    const long amin = (long)(unit(arg_double(5, ac, av, 0)) * 255),
               amax = (long)(unit(arg_double(6, ac, av, 1)) * 255);
    Pixels p(x->surface);
    for (long y = 0; p && y < p.height; y++)
        for (long i = 0; i < p.width; i++) {
            unsigned char *q = p.at(i, y);
            // Example with tolerance 0.1 (T = 25), fade 0.5 (F = 128) and alpha from 0 to 255: a
            // distance of 89 is 64 into the ramp, 64 * 256 / 128 = 128, and 128 * 255 / 256 gives
            // alpha 127. With a fade of 0 one of the first two branches always applies, so F is
            // never a zero divisor.
            const long d = std::labs(q[2] - R) + std::labs(q[1] - G) + std::labs(q[0] - B);
            long a;
            if (d <= T)
                a = amin;
            else if (d >= T + F)
                a = amax;
            else
                a = amin + ((((d - T) * 256) / F) * (amax - amin)) / 256;
            q[3] = (unsigned char)a;
        }
    return 0;
}

long m_flip(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    // Both directions default to on, so "flip" without arguments turns the image by half a circle;
    // "flip 1 0" mirrors left and right only.
    const bool h = arg_long(0, ac, av, 1) != 0, v = arg_long(1, ac, av, 1) != 0;
    Pixels p(x->surface);
    if (!p)
        return 0;
    // Stops at half the width, as going further would swap the pixels back. The middle column of
    // an odd width stays where it is.
    for (long y = 0; h && y < p.height; y++)
        for (long i = 0; i < p.width / 2; i++)
            std::swap_ranges(p.at(i, y), p.at(i, y) + 4, p.at(p.width - 1 - i, y));
    // Swaps whole rows of 4 * width bytes and leaves any padding after them alone.
    for (long y = 0; v && y < p.height / 2; y++)
        std::swap_ranges(p.at(0, y), p.at(0, y) + 4 * p.width, p.at(0, p.height - 1 - y));
    return 0;
}

long m_adjustchannel(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    const long ch = sketch_image_channel_sym2int(arg_sym(0, ac, av, s_syms.red));
    if (ch < 0)
        return -1;
    // Scale is fixed point with 256 as 1.0, and offset is in byte steps. A scale of 1.5 (384) and
    // an offset of 0.1 (25) turn 100 into 25 + ((384 * 100) >> 8) = 175; results outside 0..255
    // are held at the ends.
    const long scale = (long)(arg_double(1, ac, av, 1) * 256),
               offset = (long)(arg_double(2, ac, av, 0) * 255);
    Pixels p(x->surface);
    for (long y = 0; p && y < p.height; y++)
        for (long i = 0; i < p.width; i++) {
            unsigned char *q = p.at(i, y) + ch;
            *q = (unsigned char)std::clamp(offset + ((scale * (long)*q) >> 8), 0L, 255L);
        }
    return 0;
}

long m_swapxy(t_sketch_image *x, t_symbol *, long, t_atom *)
{
    const long w = width_of(x), h = height_of(x);
    // Width and height trade places: an image of 40 by 30 becomes one of 30 by 40, and the pixel
    // at (i, y) lands at (y, i). A second image is needed because the two shapes differ.
    t_sketch_image *n = sketch_image_newfromsize(h, w);
    if (!n)
        return -1;
    {
        Pixels src(x->surface), dst(n->surface);
        if (!src || !dst) {
            object_free(n);
            return -1;
        }
        for (long y = 0; y < src.height; y++)
            for (long i = 0; i < src.width; i++)
                std::memcpy(dst.at(y, i), src.at(i, y), 4);
    }
    // Comes after the block above so that both locks have ended before the old surface is
    // destroyed.
    take_surface(x, n->surface);
    // The surface now belongs to x. Without this line, freeing n would destroy it.
    n->surface = nullptr;
    object_free(n);
    return 0;
}

// Describes the locked pixels without copying them, so the map is valid only while p lives.
t_bitwrap_map bitmap_of(const Pixels &p)
{
    return {p.data, (int32_t)p.width, (int32_t)p.height, (int32_t)p.stride, 4, 8, 0, 0};
}

long m_scale(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    if (ac < 1 || !x->surface)
        return 0;
    // Both sides are at least 4. Without a second argument the current height is kept, so a single
    // number changes only the width.
    const long w = std::max(4L, arg_long(0, ac, av, 4)), h = std::max(4L, arg_long(1, ac, av, height_of(x)));
    t_sketch_image *n = sketch_image_newfromsize(w, h);
    if (!n || !n->surface) {
        if (n)
            object_free(n);
        return -1;
    }
    {
        Pixels src(x->surface), dst(n->surface);
        if (src && dst) {
            // The filter reads from one surface and writes to another of the new size; the two
            // locks end with this block, before the surfaces change hands.
            const t_bitwrap_map from = bitmap_of(src);
            t_bitwrap_map to = bitmap_of(dst);
            bitwrap_interp(&from, &to, bitwrap_filter_default(), 0);
        }
    }
    take_surface(x, n->surface);
    n->surface = nullptr;
    object_free(n);
    return 0;
}

// The matrices of the video layer are reached by name through its bound
// functions; without that layer there is nothing to copy from or to.
long m_matrix(t_sketch_image *, t_symbol *, long, t_atom *)
{
    return -1;
}

// Arguments for copypixels are source, dx, dy, sx, sy, width, height; blendpixels has an opacity
// after the source. A width or height of 0 takes the whole source.
long copy_pixels_message(t_sketch_image *x, long ac, t_atom *av, bool blend)
{
    Source src;
    bool fromsketch = false, fsaa = false;
    if (!source_of(arg_obj(0, ac, av), src, fromsketch, fsaa))
        return 0;
    long i = 1;
    // Reading the opacity moves i on by one, which shifts all later arguments for the blending
    // form only.
    const double opacity = blend ? arg_double(i++, ac, av, 1) : 1;
    const long dx = arg_long(i, ac, av, 0), dy = arg_long(i + 1, ac, av, 0), sx = arg_long(i + 2, ac, av, 0),
               sy = arg_long(i + 3, ac, av, 0), w = arg_long(i + 4, ac, av, 0),
               h = arg_long(i + 5, ac, av, 0);
    long modes = blend ? SKETCH_COPY_BLEND : 0;
    // The alpha of a sketch object's surface is not used: its pixels count as opaque, and with
    // fsaa they are read at half size.
    if (fromsketch)
        modes |= SKETCH_COPY_OPAQUE | (fsaa ? SKETCH_COPY_HALFRES : 0);
    return sketch_image_docopypixels(x, &src.image, modes, dx, dy, w, h, opacity, sx, sy, w, h);
}

long m_copypixels(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    return copy_pixels_message(x, ac, av, false);
}

long m_blendpixels(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    return copy_pixels_message(x, ac, av, true);
}

long copy_channel_message(t_sketch_image *x, long ac, t_atom *av, bool blend)
{
    Source src;
    bool fromsketch = false, fsaa = false;
    // An object that is no source is answered with -1 here, whereas the pixel messages answer it
    // with 0.
    if (!source_of(arg_obj(0, ac, av), src, fromsketch, fsaa))
        return -1;
    long i = 1;
    const double opacity = blend ? arg_double(i++, ac, av, 1) : 1;
    // Arguments are source, opacity (blendchannel only), source channel, destination channel,
    // invert. An unknown channel name becomes -1, which sketch_image_docopychannel refuses.
    const long sch = sketch_image_channel_sym2int(arg_sym(i, ac, av, s_syms.red));
    const long dch = sketch_image_channel_sym2int(arg_sym(i + 1, ac, av, s_syms.red));
    long modes = (blend ? SKETCH_COPY_BLEND : 0) | (arg_long(i + 2, ac, av, 0) ? SKETCH_COPY_INVERT : 0);
    return sketch_image_docopychannel(x, &src.image, modes, dch, sch, opacity);
}

long m_copychannel(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    return copy_channel_message(x, ac, av, false);
}

long m_blendchannel(t_sketch_image *x, t_symbol *, long ac, t_atom *av)
{
    return copy_channel_message(x, ac, av, true);
}

long size_set(t_sketch_image *x, void *, long ac, t_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    // One number makes a square: "size 64" gives 64 by 64. The rebuild below discards the old
    // pixels, even when the size is unchanged.
    const long w = (long)atom_getlong(av), h = ac > 1 ? (long)atom_getlong(av + 1) : w;
    set_size(x, w, h);
    sketch_image_rebuild(x);
    return 0;
}
} // namespace

// ---------------------------------------------------------------- functions
long sketch_image_channel_sym2int(t_symbol *s)
{
    // The answer is the byte's offset in an ARGB pixel as it lies in memory: blue 0, green 1, red
    // 2, alpha 3.
    if (s == gensym("red"))
        return 2;
    if (s == gensym("green"))
        return 1;
    if (s == gensym("blue"))
        return 0;
    if (s == gensym("alpha"))
        return 3;
    return -1;
}

void sketch_image_init(void)
{
    // Both constructors call this first, so the class and the symbols exist before any object
    // does, and later calls do nothing.
    if (s_class)
        return;
    s_syms = {gensym("sketch_image"),
              gensym("sketch"),
              gensym("fsaa"),
              gensym("blendpixels"),
              gensym("blendchannel"),
              gensym("red"),
              gensym("green"),
              gensym("blue"),
              gensym("alpha"),
              gensym("mgraphics"),
              gensym("mgraphics_pattern"),
              gensym("get_surface_private"),
              gensym("getsurface")};
    t_kivclass *c = class_new("sketch_image", as_method(sketch_image_new), as_method(sketch_image_free),
                              sizeof(t_sketch_image), nullptr, A_GIMME, 0);
    // The answer of each message is its return value, as typed sends give it.
    const struct {
        const char *name;
        long (*fn)(t_sketch_image *, t_symbol *, long, t_atom *);
    } messages[] = {
        {"read", m_read},
        {"setpixel", m_setpixel},
        {"clear", m_clear},
        {"clearchannel", m_clearchannel},
        {"alphachroma", m_alphachroma},
        {"copypixels", m_copypixels},
        {"blendpixels", m_blendpixels},
        {"copychannel", m_copychannel},
        {"blendchannel", m_blendchannel},
        {"flip", m_flip},
        {"adjustchannel", m_adjustchannel},
        {"swapxy", m_swapxy},
        {"scale", m_scale},
        {"fromnamedmatrix", m_matrix},
        {"tonamedmatrix", m_matrix},
    };
    for (const auto &m : messages)
        class_addmethod(c, as_method(m.fn), m.name, A_GIMME, 0);
    // Registered apart from the table because it takes one more parameter, the atom its answer
    // goes into.
    class_addmethod(c, as_method(m_getpixel), "getpixel", A_GIMMEBACK, 0);
    // The two surface getters return a bare pointer and are meant for calls from C, so A_CANT
    // keeps them from being sent as ordinary messages.
    class_addmethod(c, as_method(sketch_image_getsurface), "getsurface", A_CANT, 0);
    class_addmethod(c, as_method(sketch_image_get_image_surface), "get_image_surface", A_CANT, 0);
    // Needs its own setter: writing the two numbers alone would leave the size and the surface
    // disagreeing.
    class_addattr(c, attr_offset_array_new("size", gensym("long"), 2, 0, nullptr, as_method(size_set), 0,
                                           offsetof(t_sketch_image, size)));
    class_register(gensym("nobox"), c);
    s_class = c;
}

// Accepts an optional object or file name, then an optional width and height. A successful load
// replaces the size given; when an object cannot be copied, the given size is used for the black
// image instead.
t_sketch_image *sketch_image_new(t_symbol *, long argc, t_atom *argv)
{
    sketch_image_init();
    auto *x = (t_sketch_image *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // 32 by 32 is the size without arguments. The surface is set to null before anything can call
    // the rebuild, which destroys whatever pointer it finds.
    set_size(x, 32, 32);
    x->surface = nullptr;
    if (argc <= 0 || !argv) {
        sketch_image_rebuild(x);
        return x;
    }
    long i = 0;
    t_object *from = nullptr;
    t_symbol *file = nullptr;
    if (atom_gettype(argv) == A_OBJ || atom_gettype(argv) == A_SYM) {
        from = arg_obj(0, argc, argv);
        file = arg_sym(0, argc, argv, nullptr);
        i = 1;
    }
    if (i < argc) {
        // A missing height follows the width, and values below 1 become 1: "100" gives 100 by 100,
        // and "100 -5" gives 100 by 1.
        long w = arg_long(i, argc, argv, 1), h = arg_long(i + 1, argc, argv, w);
        set_size(x, w > 0 ? w : 1, h > 0 ? h : 1);
    }
    if (from)
        load_from_object(x, from);
    else if (file)
        load_from_file(x, file);
    else
        sketch_image_rebuild(x);
    return x;
}

void sketch_image_free(t_sketch_image *x)
{
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    // Freeing is also correct for an image whose surface was handed to another one, since that
    // pointer is null by then.
    x->surface = nullptr;
}

// The size is not corrected here. A refused size still returns an object, but one with a null
// surface, so callers have to check for that.
t_sketch_image *sketch_image_newfromsize(long width, long height)
{
    sketch_image_init();
    auto *x = (t_sketch_image *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->surface = nullptr;
    set_size(x, width, height);
    sketch_image_rebuild(x);
    return x;
}

void sketch_image_rebuild(t_sketch_image *x)
{
    // The old surface goes first, so its pixels are lost even when the new one cannot be created.
    // Pointers from sketch_image_getsurface are invalid after this.
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    // Sizes the surfaces refuse (0, negative, enormous) give no surface.
    x->surface = jgraphics_size_ok(width_of(x), height_of(x)) && width_of(x) > 0 && height_of(x) > 0
                     ? jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, width_of(x), height_of(x))
                     : nullptr;
    if (!x->surface) {
        error("sketch_image: could not create image");
        return;
    }
    // A new image is opaque black, not transparent.
    fill(x, 0, 0, 0, 255);
}

t_jsurface *sketch_image_from_file(const char *name, short path)
{
    if (!name)
        return nullptr;
    char tempname[MAX_PATH_CHARS] = "";
    short temppath = 0;
    const char *file = name;
    short where = path;
    // For a positive path id the file is first copied to a temporary file, and the image is read
    // from that copy.
    const bool temp = path > 0;
    if (temp) {
        if (path_copytotempfile(name, path, &temppath, tempname)) {
            post("jgraphics_image_surface_create_from_file: unable to write temp file");
            return nullptr;
        }
        file = tempname;
        where = temppath;
    }
    char full[MAX_PATH_CHARS];
    // The full path itself is not used; resolving it serves as a check before the file is loaded
    // by name and path id.
    t_jsurface *s =
        path_topathname(where, file, full) ? nullptr : jgraphics_image_surface_create_from_file(file, where);
    // Runs whether or not the load succeeded, so the copy does not stay behind.
    if (temp)
        path_deletefile(tempname, temppath);
    return s;
}

// The pointer still belongs to the image: no reference is added, and it must not be destroyed by
// the caller.
t_jsurface *sketch_image_getsurface(t_sketch_image *x)
{
    return x ? x->surface : nullptr;
}

t_jsurface *sketch_image_get_image_surface(t_sketch_image *x)
{
    return sketch_image_getsurface(x);
}

// Clips the rectangle against both images, then copies or blends it pixel by pixel. Returns 0 when
// nothing overlaps and -1 when either image has no pixels. The last two parameters are ignored;
// there is no scaling apart from the half-size mode.
long sketch_image_docopypixels(t_sketch_image *dst, t_sketch_image *src, long modes, long dx, long dy,
                               long width, long height, double opacity, long sx, long sy, long, long)
{
    if (!dst || !src)
        return -1;
    Pixels d(dst->surface);
    if (!d)
        return -1;
    // Must follow the destination's lock, because it copies from those pixels when both surfaces
    // are the same.
    const SourcePixels sp(src->surface, d);
    if (!sp.data)
        return -1;
    const unsigned char *sdata = sp.data;
    const long sstride = sp.stride, sw = sp.width, sh = sp.height;

    const bool half = modes & SKETCH_COPY_HALFRES;
    // In half-size mode all source positions and sizes count in halved pixels, and an odd last row
    // or column is dropped: 101 wide counts as 50.
    const long Ws = half ? sw >> 1 : sw, Hs = half ? sh >> 1 : sh, Wd = d.width, Hd = d.height;
    if (width <= 0)
        width = Ws;
    if (height <= 0)
        height = Hs;
    sx = std::max(0L, sx);
    sy = std::max(0L, sy);
    auto nothing = [&] {
        return height + sy <= 0 || width + sx <= 0 || height + dy <= 0 || width + dx <= 0 || sy > Hs ||
               sx > Ws || dx > Wd || dy > Hd;
    };
    if (nothing())
        return 0;
    // Cutting off the left part moves the source start by the same amount: dx -10 and width 50
    // become dx 0, sx 10 and width 40.
    if (dx < 0)
        width += dx, sx -= dx, dx = 0;
    if (dy < 0)
        height += dy, sy -= dy, dy = 0;
    // Trims the right and bottom edges, first to the destination, then to the source. After this
    // each index in the loops lies inside both images.
    if (dx + width > Wd)
        width = Wd - dx;
    if (dy + height > Hd)
        height = Hd - dy;
    if (sx + width > Ws)
        width = Ws - sx;
    if (sy + height > Hs)
        height = Hs - sy;
    // Tested again because the trimming may have left an empty or negative size.
    if (nothing() || width <= 0 || height <= 0)
        return 0;
    const bool opaque = modes & SKETCH_COPY_OPAQUE, blend = modes & SKETCH_COPY_BLEND;
    // In opaque mode K is also written as an alpha byte, so it tops out at 255. Otherwise 256
    // stands for 1.0, so that >> 8 divides exactly.
    const long K = (long)(std::clamp(opacity, 0.0, 1.0) * (opaque ? 255 : 256));
    for (long r = 0; r < height; r++)
        for (long c = 0; c < width; c++) {
            unsigned char px[4];
            if (half) {
                const long x0 = 2 * (sx + c), y0 = 2 * (sy + r);
                // Averages a block of 2 by 2 source pixels, channel by channel, alpha included.
                for (int k = 0; k < 4; k++)
                    px[k] = (unsigned char)((sdata[y0 * sstride + x0 * 4 + k] +
                                             sdata[y0 * sstride + (x0 + 1) * 4 + k] +
                                             sdata[(y0 + 1) * sstride + x0 * 4 + k] +
                                             sdata[(y0 + 1) * sstride + (x0 + 1) * 4 + k]) >>
                                            2);
            } else {
                std::memcpy(px, sdata + (sy + r) * sstride + (sx + c) * 4, 4);
            }
            unsigned char *q = d.at(dx + c, dy + r);
            if (!blend) {
                // Opaque copies take three colour bytes and write the opacity as alpha; plain
                // copies take all four bytes and disregard the opacity.
                std::memcpy(q, px, opaque ? 3 : 4);
                if (opaque)
                    q[3] = (unsigned char)std::min(K, 255L);
            } else {
                // The weight is the opacity alone, or the source's alpha times the opacity. At
                // opacity 0.5 and alpha 255 it is (255 * 128) >> 8 = 127.
                const long k = opaque ? K : (px[3] * K) >> 8;
                // A full weight must be 256 to replace the old colour completely: with 255, a 200
                // over black would come out as 199.
                const long a = k == 255 ? 256 : k;
                // Only the three colours are mixed; the destination keeps its alpha.
                for (int j = 0; j < 3; j++)
                    q[j] = (unsigned char)((px[j] * a + q[j] * (256 - a)) >> 8);
            }
        }
    return 0;
}

long sketch_image_docopychannel(t_sketch_image *dst, t_sketch_image *src, long modes, long dstchannel,
                                long srcchannel, double opacity)
{
    if (!dst || !src || dstchannel < 0 || dstchannel > 3 || srcchannel < 0 || srcchannel > 3)
        return -1;
    Pixels d(dst->surface);
    if (!d)
        return -1;
    const SourcePixels sp(src->surface, d);
    if (!sp.data)
        return -1;
    const unsigned char *sdata = sp.data;
    const long sstride = sp.stride, sw = sp.width, sh = sp.height;
    const bool invert = modes & SKETCH_COPY_INVERT, blend = modes & SKETCH_COPY_BLEND;
    const long f = (long)(opacity * 256);
    // Works on the area both images share from their top left corners; there is no offset or
    // scaling, and the rest of the destination is unchanged.
    for (long y = 0; y < std::min(d.height, sh); y++)
        for (long x = 0; x < std::min(d.width, sw); x++) {
            // Inversion comes before the blend. A source of 200 at opacity 0.5 over 100 gives (200
            // * 128 + 100 * 128) >> 8 = 150; inverted, the source counts as 55 and gives 77.
            long s = sdata[y * sstride + x * 4 + srcchannel];
            if (invert)
                s = 255 - s;
            unsigned char *q = d.at(x, y) + dstchannel;
            *q = blend ? (unsigned char)(((s * f + *q * (256 - f)) >> 8) & 0xFF) : (unsigned char)s;
        }
    return 0;
}
