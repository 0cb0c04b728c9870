// PNG images read with the system's libpng through its simplified reader,
// which reports every failure as a result. The toolkit's own PNG reader, built
// against the system library, cannot recover from a libpng error: corrupt
// or truncated files brought the program down.
#include "graphics/jgraphics_internal.h"

#include <cstring>
#include <png.h>

bool jgraphics_png_signature(const void *data, size_t size)
{
    return size >= 8 && png_sig_cmp((png_const_bytep)data, 0, 8) == 0;
}

juce::Image jgraphics_png_decode(const void *data, size_t size)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return {};
    if (!jgraphics_size_ok((long)std::min<png_uint_32>(png.width, 1u << 30),
                           (long)std::min<png_uint_32>(png.height, 1u << 30)) ||
        png.width == 0 || png.height == 0) {
        png_image_free(&png);
        return {};
    }
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The toolkit's pixels lie in memory as blue, green, red (and alpha).
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    juce::Image image(alpha ? juce::Image::ARGB : juce::Image::RGB, (int)png.width, (int)png.height, false,
                      juce::SoftwareImageType());
    {
        juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
        if (!png_image_finish_read(&png, nullptr, bits.data, (png_int_32)bits.lineStride, nullptr)) {
            png_image_free(&png);
            return {};
        }
        if (alpha)
            for (int y = 0; y < bits.height; y++) {
                auto *p = (juce::PixelARGB *)bits.getLinePointer(y);
                for (int x = 0; x < bits.width; x++)
                    p[x].premultiply();
            }
    }
    return image;
}
