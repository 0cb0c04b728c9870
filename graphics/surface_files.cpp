// Image surfaces from and to files, memory, base64 text and resources, and
// the shared cache of surfaces loaded by name.
#include "graphics/graphics_seams.h"
#include "graphics/jgraphics_internal.h"
#include "graphics/jgraphics_juce.h"
#include "kiv_filekind.h"
#include "kernel/platform/resource_bundle.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <map>
#include <unordered_map>
#include <zlib.h>

namespace
{
// Image files larger than this are not read.
const juce::int64 k_maxfilebytes = 256LL * 1024 * 1024;

uint32_t be32(const unsigned char *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// The pixel size an image file announces in its header, read before the
// decoder allocates it: false when the header is that of a known format and
// the size is refused. Unknown or truncated headers are left to the decoder.
bool announced_size_ok(const unsigned char *d, size_t n)
{
    // -1 means no size was found, and such data passes the check.
    long w = -1, h = -1;
    if (n >= 24 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        // The cap keeps the value positive where long has 32 bits; 0xFFFFFFFF would otherwise turn
        // into -1 and pass as unknown.
        w = (long)std::min<uint32_t>(be32(d + 16), 1u << 30);
        h = (long)std::min<uint32_t>(be32(d + 20), 1u << 30);
    } else if (n >= 10 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) {
        // GIF stores its sizes low byte first: 0x40 0x01 is 320.
        w = d[6] | (d[7] << 8);
        h = d[8] | (d[9] << 8);
    } else if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        size_t i = 2;
        // Walks the JPEG segments until a frame header gives the size. Each step needs four bytes:
        // the marker and the segment's length.
        while (i + 4 <= n) {
            if (d[i] != 0xFF) {
                i++;
                continue;
            }
            const unsigned char m = d[i + 1];
            // These markers carry no length field, so only the marker itself is skipped.
            if (m == 0xFF || m == 0x01 || (m >= 0xD0 && m <= 0xD9)) {
                i += 2;
                continue;
            }
            const size_t len = ((size_t)d[i + 2] << 8) | d[i + 3];
            // The frame headers lie in 0xC0..0xCF, but 0xC4, 0xC8 and 0xCC in that range are other
            // segments and hold no size.
            const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
            if (sof && i + 9 <= n) {
                // Height comes before width in a frame header, after the length and one byte of
                // precision.
                h = (d[i + 5] << 8) | d[i + 6];
                w = (d[i + 7] << 8) | d[i + 8];
                break;
            }
            // The length counts its own two bytes, so a smaller value is malformed. A segment at 2
            // with length 16 puts the next marker at 2 + 2 + 16 = 20.
            if (len < 2)
                break;
            i += 2 + len;
        }
    }
    return w < 0 || jgraphics_size_ok(w, h);
}

juce::Image decode(const void *data, size_t size)
{
    if (!data || size == 0)
        return {};
    // Has to come before either decoder, since decoding is what allocates the pixels. Every
    // failure is returned as a null image.
    if (!announced_size_ok((const unsigned char *)data, size)) {
        error("jgraphics: refused an image file larger than %ld pixels", (long)JGRAPHICS_SURFACE_MAX_PIXELS);
        return {};
    }
    if (jgraphics_png_signature(data, size))
        return jgraphics_png_decode(data, size);
    return juce::ImageFileFormat::loadFrom(data, size);
}

bool read_file(const juce::File &f, juce::MemoryBlock &out)
{
    // The size is checked before loading, so an oversized file never reaches memory.
    if (!f.existsAsFile() || f.getSize() > k_maxfilebytes)
        return false;
    return f.loadFileAsData(out);
}

// The operating system's path of (name, path id), of a file that need not
// exist when `potential` is set.
bool native_path(const char *name, short path, bool potential, juce::String &out)
{
    if (!name)
        return false;
    char full[MAX_PATH_CHARS], native[MAX_PATH_CHARS];
    // Writing passes potential, as the target may not exist yet; reading needs a file that can be
    // resolved.
    const short err =
        potential ? path_topotentialname(path, name, full, 0) : path_topathname(path, name, full);
    if (err || path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT))
        return false;
    out = juce::String::fromUTF8(native);
    return true;
}

// ---------------------------------------------------------------- outside importers
typedef long (*t_qt_installed)(long);
typedef t_jsurface *(*t_qt_import)(const char *, short);

// The outside image importer bound to agreed symbols, looked up once.
t_qt_import importer()
{
    static bool s_looked = false;
    static t_qt_import s_import = nullptr;
    if (!s_looked) {
        // Set before the lookup, so a result of "none" is remembered as well, and an importer
        // bound after the first call is not noticed.
        s_looked = true;
        auto installed = (t_qt_installed)(void *)gensym("qtimage_qt_installed")->thing;
        auto import = (t_qt_import)(void *)gensym("qtimage_image_surface_create_from_qtfile")->thing;
        if (installed && import && installed(0))
            s_import = import;
    }
    return s_import;
}

t_jsurface *import_external(const char *name, short path)
{
    t_qt_import import = importer();
    return import ? import(name, path) : nullptr;
}

t_jsurface *import_video(const juce::String &fullpath)
{
    static bool s_busy = false;
    // If grabbing the video frame leads back here, the inner call returns null instead of
    // recursing.
    if (s_busy)
        return nullptr;
    s_busy = true;
    t_jsurface *s = gfxseam_video_frameasjsurface(fullpath.toRawUTF8());
    s_busy = false;
    return s;
}

// ---------------------------------------------------------------- the shared cache
std::unordered_map<t_symbol *, t_jsurface *> &cache()
{
    // Allocated and never deleted, so surfaces destroyed while the program exits can still look
    // themselves up.
    static auto *table = new std::unordered_map<t_symbol *, t_jsurface *>;
    return *table;
}

// "name_path", whole: a key cut at a fixed length would let two long names
// share one surface.
t_symbol *cache_key(const char *name, short path)
{
    return gensym((std::string(name) + "_" + std::to_string((int)path)).c_str());
}

// ---------------------------------------------------------------- writing
// A PNG "pHYs" chunk (pixels per metre) goes right after the header chunk.
void add_png_resolution(juce::MemoryBlock &png, long dpi)
{
    // 33 bytes are the signature and the header chunk; anything shorter has no place for the
    // insertion. A dpi of 0 or less means no resolution is written.
    if (dpi <= 0 || png.getSize() < 33)
        return;
    // An inch is 0.0254 m, so 72 dpi becomes 2835 pixels per metre.
    const uint32_t ppm = (uint32_t)juce::roundToInt(dpi / 0.0254);
    unsigned char chunk[21];
    auto put32 = [](unsigned char *p, uint32_t v) {
        p[0] = (unsigned char)(v >> 24);
        p[1] = (unsigned char)(v >> 16);
        p[2] = (unsigned char)(v >> 8);
        p[3] = (unsigned char)v;
    };
    // The length covers only the data: two 4-byte densities and the unit byte make 9.
    put32(chunk, 9);
    std::memcpy(chunk + 4, "pHYs", 4);
    put32(chunk + 8, ppm);
    put32(chunk + 12, ppm);
    chunk[16] = 1; // metre
    // The checksum covers the chunk's type and data, 4 + 9 = 13 bytes, but not the length field.
    put32(chunk + 17, (uint32_t)crc32(crc32(0, nullptr, 0), chunk + 4, 13));
    png.insert(chunk, sizeof chunk, 33); // signature 8 + header chunk 25
}

bool encode(t_jsurface *s, long fmt, float quality, long dpi, juce::MemoryBlock &out)
{
    if (!s || !s->image.isValid())
        return false;
    bool ok = false;
    {
        // The stream must be gone before the block is used, hence the inner scope:
        // add_png_resolution relies on the final size.
        juce::MemoryOutputStream stream(out, false); // sizes the block when it goes
        if (fmt == JGRAPHICS_FILEFORMAT_PNG) {
            // The toolkit's PNG writer reads every pixel with alpha as four
            // bytes: a single-channel image is widened first.
            const juce::Image image = s->image.getFormat() == juce::Image::SingleChannel
                                          ? s->image.convertedToFormat(juce::Image::ARGB)
                                          : s->image;
            juce::PNGImageFormat png;
            ok = png.writeImageToStream(image, stream);
        } else if (fmt == JGRAPHICS_FILEFORMAT_JPEG) {
            juce::JPEGImageFormat jpeg;
            // A negative quality leaves the encoder at its own default.
            if (quality >= 0)
                jpeg.setQuality(quality);
            // JPEG has no alpha, so such images are turned into RGB first.
            const juce::Image rgb =
                s->image.hasAlphaChannel() ? s->image.convertedToFormat(juce::Image::RGB) : s->image;
            ok = jpeg.writeImageToStream(rgb, stream);
        }
    }
    if (ok && fmt == JGRAPHICS_FILEFORMAT_PNG)
        add_png_resolution(out, dpi);
    return ok;
}

// Writes beside the target and renames over it, so that a failed write
// leaves any earlier file of that name as it was.
t_kiv_err write_file(t_jsurface *s, const char *filename, short path, long fmt, float quality, long dpi)
{
    juce::String native;
    if (!s || !s->image.isValid() || !native_path(filename, path, true, native))
        return -1;
    juce::MemoryBlock data;
    // Encoded fully in memory first, so an image that cannot be encoded touches no file.
    if (!encode(s, fmt, quality, dpi, data))
        return -1;
    const juce::File target(native);
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    {
        // The scope closes the file before it is renamed. On an early return the temporary file is
        // deleted by its own destructor.
        juce::FileOutputStream out(temp.getFile(), 32768);
        if (out.failedToOpen() || !out.write(data.getData(), data.getSize()))
            return -1;
        out.flush();
        // Write errors may only show at the flush, so the status is checked once more before the
        // earlier file is replaced.
        if (out.getStatus().failed())
            return -1;
    }
    return temp.overwriteTargetFileWithTemporary() ? 0 : -1;
}

juce::Image placeholder()
{
    juce::Image image(juce::Image::ARGB, 512, 512, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xff808080));
    g.setColour(juce::Colour(0xffb0b0b0));
    g.drawRect(image.getBounds(), 4);
    g.setColour(juce::Colours::white);
    g.setFont(64.0f);
    g.drawText("Missing", 0, 176, 512, 80, juce::Justification::centred, false);
    g.drawText("Image", 0, 256, 512, 80, juce::Justification::centred, false);
    return image;
}
} // namespace

void jgraphics_surface_cache_forget(t_jsurface *s)
{
    // The entry is removed only if it holds this very surface; another surface may be stored under
    // the same key.
    auto it = cache().find(s->cachekey);
    if (it != cache().end() && it->second == s)
        cache().erase(it);
}

t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path)
{
    if (!filename)
        return nullptr;
    t_symbol *key = cache_key(filename, path);
    auto it = cache().find(key);
    // A hit adds a reference for the caller. The table itself holds none, so an entry must be
    // removed by jgraphics_surface_cache_forget before its surface goes away.
    if (it != cache().end())
        return jgraphics_surface_reference(it->second);
    t_jsurface *s = jgraphics_image_surface_create_from_file(filename, path);
    // Failures are not stored, so a file that appears later is found on the next call.
    if (s) {
        s->cachekey = key;
        cache()[key] = s;
    }
    return s;
}

t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path)
{
    if (!filename || path == 0)
        return nullptr;
    // name and where are taken from this object, so it has to live until the last loader below has
    // run.
    const t_readable_file in(filename, path, "jgraphics_image_surface_create_from_file");
    if (!in.ok)
        return nullptr;
    const char *name = in.name;
    const short where = in.path;
    t_jsurface *result = nullptr;
    juce::String native;
    if (native_path(name, where, false, native)) {
        juce::MemoryBlock data;
        if (read_file(juce::File(native), data)) {
            juce::Image image = decode(data.getData(), data.getSize());
            if (image.isValid()) {
                // Images without alpha, such as JPEGs, are widened so that the surface has 4 bytes
                // a pixel.
                if (!image.hasAlphaChannel())
                    image = image.convertedToFormat(juce::Image::ARGB);
                result = jgraphics_surface_new(image);
            }
        }
        // The order matters: the built-in decoders come first, then the outside importer, and a
        // video frame is the last resort.
        if (!result)
            result = import_external(name, where);
        if (!result)
            result = import_video(native);
    }
    return result;
}

long jgraphics_image_file_supported(const char *filename)
{
    // The result is 1 or 2 depending on which test accepted the file, so callers should only
    // compare it with 0. With an importer present, every name is accepted.
    if (importer())
        return 1;
    if (!filename)
        return 0;
    // A suffix the file-type registry has no row for is an image when the
    // toolkit reads it.
    t_fourcc type = 0;
    if (fileformat_type(filename, &type) && type)
        return fileformat_getflags(filename) & 2;
    const char *dot = std::strrchr(filename, '.');
    for (const char *suffix : {".png", ".jpg", ".jpeg", ".gif"})
        if (dot && strcasecmp(dot, suffix) == 0)
            return 2;
    return 0;
}

t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long datalen)
{
    juce::Image image = decode(data, datalen);
    // Keeps the decoded pixel format; unlike loading from a file, nothing is widened to ARGB here.
    return image.isValid() ? jgraphics_surface_new(image) : nullptr;
}

t_jsurface *jgraphics_image_surface_create_from_base64(const char *base64, unsigned long datalen)
{
    char *bytes = nullptr;
    int32_t size = 0;
    if (!base64 || datalen > (unsigned long)INT32_MAX ||
        b64_unencode_nonl(base64, (int32_t)datalen, &bytes, &size))
        return nullptr;
    juce::Image image = decode(bytes, (size_t)size);
    sysmem_freeptr(bytes);
    // Text that is not base64 gives null above, but valid base64 whose bytes are no image gives
    // the "Missing Image" picture.
    return jgraphics_surface_new(image.isValid() ? image : placeholder());
}

// Returns 0 on every path, so success shows only in *data. Callers must set that to null
// beforehand and free the result with sysmem_freeptr.
long jgraphics_get_resource_data(const t_resbundle *bundle, const char *name, long nextensions,
                                 t_atom *extensions, void **data, unsigned long *datasize)
{
    if (!bundle || !name)
        return 0;
    std::string found;
    for (long i = 0; i < nextensions && found.empty(); i++) {
        t_symbol *ext = extensions ? atom_getsym(extensions + i) : nullptr;
        if (ext && ext->name && *ext->name)
            found = resbundle_resourcepath(bundle, name, ext->name);
    }
    // When none of the extensions matches, the name is tried as it stands.
    if (found.empty())
        found = resbundle_resourcepath(bundle, name, nullptr);
    juce::MemoryBlock block;
    if (found.empty() || !read_file(juce::File(juce::String::fromUTF8(found.c_str())), block))
        return 0;
    void *copy = sysmem_newptr((long)block.getSize());
    if (!copy)
        return 0;
    std::memcpy(copy, block.getData(), block.getSize());
    if (data)
        *data = copy;
    else
        sysmem_freeptr(copy);
    if (datasize)
        *datasize = (unsigned long)block.getSize();
    return 0;
}

t_jsurface *jgraphics_image_surface_create_from_resource(const t_resbundle *bundle, const char *resource_name)
{
    t_atom exts[2];
    // The order is the preference: a png wins over a jpg of the same name.
    atom_setsym(exts, gensym("png"));
    atom_setsym(exts + 1, gensym("jpg"));
    void *data = nullptr;
    unsigned long size = 0;
    jgraphics_get_resource_data(bundle, resource_name, 2, exts, &data, &size);
    if (!data)
        return nullptr;
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(data, size);
    sysmem_freeptr(data);
    return s;
}

t_kiv_err jgraphics_image_surface_writepng(t_jsurface *surface, const char *filename, short path, long dpi)
{
    return write_file(surface, filename, path, JGRAPHICS_FILEFORMAT_PNG, -1, dpi);
}

t_kiv_err jgraphics_image_surface_writejpeg(t_jsurface *surface, const char *filename, short path)
{
    return write_file(surface, filename, path, JGRAPHICS_FILEFORMAT_JPEG, 1.0f, 0);
}

void jgraphics_write_image_surface_to_filedata(t_jsurface *surf, long fmt, void **data, unsigned long *size)
{
    // On failure the size is 0 and *data is not written.
    if (size)
        *size = 0;
    juce::MemoryBlock block;
    if (!data || !encode(surf, fmt, -1, 0, block))
        return;
    void *copy = sysmem_newptr((long)block.getSize());
    if (!copy)
        return;
    std::memcpy(copy, block.getData(), block.getSize());
    *data = copy;
    if (size)
        *size = (unsigned long)block.getSize();
}

void jgraphics_write_image_surface_to_base64(t_jsurface *surf, long fmt, char **base64, unsigned long *size)
{
    if (!surf || !base64 || !size)
        return;
    *size = 0;
    juce::MemoryBlock block;
    if (!encode(surf, fmt, -1, 0, block))
        return;
    char *text = nullptr;
    int32_t length = 0;
    // Base64 grows the data by a third, so the limit at half the int32 range keeps the text's
    // length within an int32 too.
    if (block.getSize() > (size_t)INT32_MAX / 2 ||
        b64_encode_nonl((const char *)block.getData(), (int32_t)block.getSize(), &text, &length))
        return;
    *base64 = text;
    *size = (unsigned long)length;
}

juce::Image jgraphics_filekind_image(t_symbol *kind)
{
    // Kept for the program's life: tree rows ask on every paint.
    static std::map<t_symbol *, juce::Image> s_icons;
    auto load = [](t_symbol *k) {
        auto it = s_icons.find(k);
        if (it != s_icons.end())
            return it->second;
        juce::Image image;
        // The image is taken from the surface before this function's reference is given up.
        if (auto *surface = static_cast<t_jsurface *>(filekind_nametoicon(k))) {
            image = jgraphics_image_from_surface(surface);
            jgraphics_surface_destroy(surface);
        }
        // A null image is stored as well, so a kind without an icon is looked up only once.
        return s_icons[k] = image;
    };
    t_symbol *file = gensym("file");
    juce::Image icon = load(kind ? kind : file);
    // A kind without its own icon shows the one for "file".
    return icon.isNull() && kind != file ? load(file) : icon;
}
