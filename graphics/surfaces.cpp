// Image surfaces: creation in the three pixel formats, surfaces over the
// caller's pixel memory, reference counting, pixels and locks, the device
// offset and the list of image file types.
#include "graphics/jgraphics_internal.h"

#include <cstring>

// Zero sides pass here, so callers decide what an empty size means: jgraphics_image_make raises it
// to one pixel, while jgraphics_image_surface_create_for_data refuses it. The sign tests matter
// because two negative sides would multiply to a positive area, and the cast makes the product 64
// bits wide where long has 32.
bool jgraphics_size_ok(long width, long height)
{
    return width >= 0 && height >= 0 && width <= JGRAPHICS_SURFACE_MAX_SIDE &&
           height <= JGRAPHICS_SURFACE_MAX_SIDE && (long long)width * height <= JGRAPHICS_SURFACE_MAX_PIXELS;
}

namespace
{
juce::Image::PixelFormat toolkit_format(long format)
{
    return format == JGRAPHICS_FORMAT_ARGB32  ? juce::Image::ARGB
           : format == JGRAPHICS_FORMAT_RGB24 ? juce::Image::RGB
                                              : juce::Image::SingleChannel;
}
} // namespace

// Gives an invalid image when the size is refused, so callers must test isValid() before wrapping
// the result.
juce::Image jgraphics_image_make(long format, long width, long height, const char *who)
{
    if (!jgraphics_size_ok(width, height)) {
        error("%s: refused a surface of %ld x %ld pixels (at most %ld pixels, %ld on a side)", who, width,
              height, (long)JGRAPHICS_SURFACE_MAX_PIXELS, (long)JGRAPHICS_SURFACE_MAX_SIDE);
        return {};
    }
    // A side of 0 passes the size test but makes no usable image, so it is raised to 1: 0 x 20
    // gives 1 x 20. The true argument has the pixels start cleared.
    return juce::Image(toolkit_format(format), (int)std::max(1L, width), (int)std::max(1L, height), true,
                       juce::SoftwareImageType());
}

// juce::Image is a counted handle, so the surface shares its pixels with the caller's image
// instead of copying them. The image is not tested: an invalid one gives a surface whose width and
// height read as 0.
t_jsurface *jgraphics_surface_new(const juce::Image &image)
{
    auto *s = new t_jsurface;
    s->image = image;
    return s;
}

t_jsurface *jgraphics_image_surface_create(long format, long width, long height)
{
    juce::Image image = jgraphics_image_make(format, width, height, "jgraphics_image_surface_create");
    return image.isValid() ? jgraphics_surface_new(image) : nullptr;
}

t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image)
{
    return jgraphics_surface_new(image);
}

// The returned handle shares the surface's pixels and keeps them alive even after the surface is
// destroyed. A null surface gives an invalid image.
juce::Image jgraphics_image_from_surface(t_jsurface *s)
{
    return s ? s->image : juce::Image();
}

t_jsurface *jgraphics_surface_reference(t_jsurface *s)
{
    if (s)
        s->refcount++;
    return s;
}

void jgraphics_surface_cache_forget(t_jsurface *s); // surface_files.cpp

void jgraphics_surface_destroy(t_jsurface *s)
{
    // The count drops inside the test: from 2 it goes to 1 and the surface stays, from 1 it goes
    // to 0 and the teardown below runs.
    if (!s || --s->refcount > 0)
        return;
    // The cache is told while the surface is still whole, so it is not left with a pointer to a
    // deleted one.
    if (s->cachekey)
        jgraphics_surface_cache_forget(s);
    // The lock and the graphics both work on the image, so they go before the delete that lets the
    // image go. A graphics the surface does not own is left to its owner.
    s->locked.reset();
    if (s->ownsgraphics)
        delete s->graphics;
    delete s;
}

// ---------------------------------------------------------------- pixels over the caller's memory
namespace
{
class RawImageType : public juce::ImageType
{
  public:
    juce::ImagePixelData::Ptr create(juce::Image::PixelFormat, int, int, bool) const override;
    int getTypeID() const override { return 101; }
};

// Pixel data laid over memory it is given by pointer. Construction copies nothing, and the memory
// goes back through the release function when the last image handle goes, which can be later than
// the surface's own destruction.
class RawImage : public juce::ImagePixelData
{
  public:
    RawImage(juce::Image::PixelFormat format, int w, int h, unsigned char *data, int linestride,
             t_jgraphics_release_fn release, void *releasearg)
        : ImagePixelData(format, w, h), pixels(data), pixelstride(format == juce::Image::RGB ? 3 : 4),
          linestride(linestride), release(release), releasearg(releasearg)
    {
    }
    ~RawImage() override
    {
        // With no release function the memory stays its owner's to free, and it must remain in
        // place for as long as some image uses it.
        if (release)
            release(pixels, releasearg);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Listeners hear of the change before the drawing starts. The renderer gets an image
        // handle of its own, which keeps this object alive while it draws.
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(*this));
    }

    void initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // The offset is worked out in size_t so that it does not overflow int. With 3 bytes a
        // pixel and 400 a row, pixel (2, 3) is at 6 + 1200 = 1206; in an image 100 rows high,
        // 40000 - 1206 = 38794 bytes remain from there.
        const auto offset = (size_t)x * (size_t)pixelstride + (size_t)y * (size_t)linestride;
        bitmap.data = pixels + offset;
        bitmap.size = (size_t)height * (size_t)linestride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = linestride;
        bitmap.pixelStride = pixelstride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    // The copy keeps the row stride, padding included, and owns its block: free_block releases it,
    // whatever release function the original has. A failed allocation gives a null pointer.
    juce::ImagePixelData::Ptr clone() override
    {
        const size_t bytes = (size_t)height * (size_t)linestride;
        auto *copy = (unsigned char *)std::malloc(std::max<size_t>(bytes, 1));
        if (!copy)
            return {};
        for (int row = 0; row < height; row++)
            std::memcpy(copy + (size_t)row * linestride, pixels + (size_t)row * linestride,
                        (size_t)linestride);
        return *new RawImage(pixelFormat, width, height, copy, linestride, free_block, nullptr);
    }

    // JUCE asks for this when it makes a related image, such as a converted copy, which then comes
    // from RawImageType::create.
    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<RawImageType>(); }

    static void free_block(void *data, void *) { std::free(data); }

  private:
    unsigned char *pixels;
    int pixelstride, linestride;
    t_jgraphics_release_fn release;
    void *releasearg;
};

juce::ImagePixelData::Ptr RawImageType::create(juce::Image::PixelFormat format, int width, int height,
                                               bool clear) const
{
    const int pixelstride = format == juce::Image::RGB ? 3 : 4;
    // Rows are packed without padding, so ten RGB pixels take 30 bytes. At least one byte is
    // requested because malloc(0) may return null, which would read as a failed allocation.
    const size_t bytes = (size_t)pixelstride * (size_t)width * (size_t)height;
    auto *data = (unsigned char *)(clear ? std::calloc(std::max<size_t>(bytes, 1), 1)
                                         : std::malloc(std::max<size_t>(bytes, 1)));
    if (!data)
        return {};
    return *new RawImage(format, width, height, data, pixelstride * width, RawImage::free_block, nullptr);
}
} // namespace

// Wraps the caller's pixels in place. On success freefun is called with data and freearg once the
// last image handle goes; on refusal it is not called, and the memory is still the caller's.
t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, long format, long width, long height,
                                                    long stride, t_jgraphics_release_fn freefun,
                                                    void *freearg)
{
    const long pixelstride = format == JGRAPHICS_FORMAT_RGB24 ? 3 : 4;
    // A row may be longer than its pixels but not shorter: ten RGB pixels need 30 bytes, so a
    // stride of 32 passes with two bytes of padding and 29 is refused. Negative strides fail the
    // same test.
    if (!data || width < 1 || height < 1 || !jgraphics_size_ok(width, height) ||
        stride < width * pixelstride) {
        error("jgraphics_image_surface_create_for_data: refused %ld x %ld pixels of %ld bytes a row", width,
              height, stride);
        return nullptr;
    }
    juce::Image image(
        new RawImage(toolkit_format(format), (int)width, (int)height, data, (int)stride, freefun, freearg));
    return jgraphics_surface_new(image);
}

// Scales the colours by alpha in the caller's own buffer before wrapping it, so the buffer must be
// writable and must not be passed through here twice.
t_jsurface *jgraphics_image_surface_create_for_data_premult(unsigned char *data, long format, long width,
                                                            long height, long stride,
                                                            t_jgraphics_release_fn freefun, void *freearg)
{
    // These are the conditions of jgraphics_image_surface_create_for_data, so a buffer it will
    // refuse is left unchanged. Other formats skip the scaling and go straight on.
    if (format == JGRAPHICS_FORMAT_ARGB32 && data && width > 0 && height > 0 && stride >= width * 4 &&
        jgraphics_size_ok(width, height)) {
        for (long row = 0; row < height; row++) {
            unsigned char *p = data + row * stride;
            for (long x = 0; x < width; x++, p += 4) {
                // Alpha is the fourth byte of each pixel. At 255 the colours already stand as they
                // should, and at 0 they are cleared whatever they held.
                const unsigned a = p[3];
                if (a == 255)
                    continue;
                for (int c = 0; c < 3; c++)
                    p[c] = a == 0 ? 0 : (unsigned char)((p[c] * a + 127) / 256);
            }
        }
    }
    return jgraphics_image_surface_create_for_data(data, format, width, height, stride, freefun, freearg);
}

// ---------------------------------------------------------------- pixels
long jgraphics_image_surface_get_width(t_jsurface *s)
{
    return s && s->image.isValid() ? s->image.getWidth() : 0;
}

long jgraphics_image_surface_get_height(t_jsurface *s)
{
    return s && s->image.isValid() ? s->image.getHeight() : 0;
}

namespace
{
bool inside(t_jsurface *s, long x, long y)
{
    // The comparison is made in long, before callers narrow to int, so a huge coordinate cannot
    // wrap round to one inside the image.
    return s && s->image.isValid() && x >= 0 && y >= 0 && x < s->image.getWidth() && y < s->image.getHeight();
}
} // namespace

void jgraphics_image_surface_set_pixel(t_jsurface *s, long x, long y, t_jrgba color)
{
    if (inside(s, x, y))
        s->image.setPixelAt((int)x, (int)y, juce_color_from_jrgba(&color));
}

// A position outside the image, or a null surface, gives transparent black, so color is set
// whenever it is not null.
void jgraphics_image_surface_get_pixel(t_jsurface *s, long x, long y, t_jrgba *color)
{
    if (!color)
        return;
    *color =
        inside(s, x, y) ? jrgba_from_juce_color(s->image.getPixelAt((int)x, (int)y)) : t_jrgba{0, 0, 0, 0};
}

namespace
{
// Shared by both kinds of lock. The pointer it returns holds until the surface is unlocked, locked
// again or destroyed. When it returns null, linestride and pixelstride are not written.
unsigned char *lock(t_jsurface *s, long x, long y, long width, long height, long *linestride,
                    long *pixelstride, juce::Image::BitmapData::ReadWriteMode mode)
{
    if (!s || !s->image.isValid())
        return nullptr;
    // A surface holds one lock at a time. The old one is dropped first, so it is gone even when
    // the new request comes to nothing.
    s->locked.reset();
    // The area is kept inside the image: the lock never hands out memory
    // that is not the image's.
    const juce::Rectangle<int> area =
        juce::Rectangle<int>((int)juce::jlimit(-1L << 30, 1L << 30, x),
                             (int)juce::jlimit(-1L << 30, 1L << 30, y),
                             (int)juce::jlimit(0L, 1L << 30, width), (int)juce::jlimit(0L, 1L << 30, height))
            .getIntersection(s->image.getBounds());
    if (area.isEmpty())
        return nullptr;
    s->locked = std::make_unique<juce::Image::BitmapData>(s->image, area.getX(), area.getY(), area.getWidth(),
                                                          area.getHeight(), mode);
    if (linestride)
        *linestride = s->locked->lineStride;
    if (pixelstride)
        *pixelstride = s->locked->pixelStride;
    return s->locked->data;
}
} // namespace

unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, long x, long y, long width, long height,
                                                  long *linestride, long *pixelstride)
{
    return lock(s, x, y, width, height, linestride, pixelstride, juce::Image::BitmapData::readWrite);
}

const unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, long x, long y, long width,
                                                                 long height, long *linestride,
                                                                 long *pixelstride)
{
    return lock(s, x, y, width, height, linestride, pixelstride, juce::Image::BitmapData::readOnly);
}

// The pointer is ignored, because the surface has a single lock to drop. Unlocking twice does no
// harm.
void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *)
{
    if (s)
        s->locked.reset();
}

void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, const unsigned char *)
{
    if (s)
        s->locked.reset();
}

void jgraphics_surface_set_device_offset(t_jsurface *s, double x, double y)
{
    if (!s || !std::isfinite(x) || !std::isfinite(y))
        return;
    // setOrigin moves the origin from where it stands, so it is given the difference: going from
    // 10 to 15 passes 5. The old offsets must therefore be read before they are overwritten below.
    if (s->graphics)
        s->graphics->setOrigin(jgraphics_roundint(x - s->deviceoffsetx),
                               jgraphics_roundint(y - s->deviceoffsety));
    s->deviceoffsetx = x;
    s->deviceoffsety = y;
}

void jgraphics_surface_get_device_offset(t_jsurface *s, double *x, double *y)
{
    if (!s)
        return;
    if (x)
        *x = s->deviceoffsetx;
    if (y)
        *y = s->deviceoffsety;
}

// Hands out a static table shared by all callers. The 0 stored in alloc tells them that it was not
// allocated for them, so they must not free it.
void jgraphics_getfiletypes(void *, long *count, t_fourcc **filetypes, char *alloc)
{
    static t_fourcc s_types[34];
    static bool s_made = false;
    if (!s_made) {
        static const char *const k_names[34] = {
            "MooV", "sooV", "TVex", "MPG ", "MPEG", "VfW ", "dvc!", "FLI ", "GIFf", "BINA", "qmed", "Cach",
            "SWFL", "RTSP", "SDP ", "SwaT", ".SMI", "JPEG", "3DMF", "MPGv", "MPGx", "BMP ", "8BPS", "PNGf",
            "PNG ", "qdgx", "qtif", "SGI ", "TPIC", "TIFF", "FLI ", "PICS", "PICT", "svg "};
        for (int i = 0; i < 34; i++) {
            const unsigned char *n = (const unsigned char *)k_names[i];
            // The first character goes into the highest byte, so "svg " becomes 0x73766720.
            s_types[i] = ((t_fourcc)n[0] << 24) | ((t_fourcc)n[1] << 16) | ((t_fourcc)n[2] << 8) | n[3];
        }
        s_made = true;
    }
    if (count)
        *count = 34;
    if (filetypes)
        *filetypes = s_types;
    if (alloc)
        *alloc = 0;
}
