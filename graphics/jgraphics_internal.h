// The records behind the drawing layer's opaque handles, shared by the
// files of graphics/.
#pragma once

#include "graphics/jgraphics_juce.h"
#include "kiv_folder.h"

#include <memory>
#include <vector>

struct _jsurface {
    juce::Image image;
    juce::Graphics *graphics = nullptr;
    int32_t ownsgraphics = 0;
    double recordedwidth = 0, recordedheight = 0;
    double deviceoffsetx = 0, deviceoffsety = 0;
    int32_t refcount = 1;
    t_symbol *cachekey = nullptr;
    std::unique_ptr<juce::Image::BitmapData> locked;
};

struct _jfont {
    int32_t refcount = 1;
    juce::Font font;
};

// What painting a path under one context's transforms produced: the path in
// the context's space, whether the device can scan it, and its outline for
// one stroke. A path never changes once made, so this stays true until the
// transforms or the stroke differ; cords repaint with the same ones.
struct t_jpath_painted {
    juce::AffineTransform usertransform, devicetransform;
    bool drawable = false;
    juce::Path user;
    bool stroked = false;
    float thickness = 0, pixelscale = 0;
    int join = 0, cap = 0;
    juce::Path outline;
};

struct _jpath {
    juce::Path path;
    std::unique_ptr<t_jpath_painted> painted;
};

struct t_colourtransform {
    double scale = 1, offset = 0;
};

struct t_jgraphics_state {
    t_jsurface *target = nullptr;
    juce::AffineTransform devicetransform;
    juce::AffineTransform usertransform;
    juce::AffineTransform inverseusertransform;
    juce::AffineTransform sourcetransform;
    t_colourtransform colourtransform[4]; // red, green, blue, alpha
    int32_t fillrule = 0;
    int32_t linecap = 0;
    int32_t linejoin = 0;
    double linewidth = 1.0;
    int32_t dashcount = 0;
    float *dashes = nullptr;
    double dashoffset = 0;
    t_jfont font;
    t_jpattern *source = nullptr;
    juce::Colour currentcolour = juce::Colours::black;
};

struct _jgraphics {
    t_jgraphics_state *state = nullptr;
    juce::Path path;
    std::vector<t_jgraphics_state *> saved;
    t_jsurface *target = nullptr;
    int64_t refcount = 1;
};

struct _jpattern {
    int32_t refcount = 1;
    juce::AffineTransform matrix;
    int32_t extend = 0;
    std::unique_ptr<juce::FillType> fill;

    virtual ~_jpattern() = default;
    virtual int32_t getType() const = 0;
    // The fill to draw with under T (source transform followed by device
    // transform), opacity multiplied by alpha. Built afresh for each use, so
    // one operation's alpha never carries over to the next.
    virtual const juce::FillType &getFillType(const juce::AffineTransform &T, double alpha) = 0;
    void clearFillType() { fill.reset(); }
};

struct t_jpattern_solid : _jpattern {
    double red = 0, green = 0, blue = 0, alpha = 1;
    int32_t getType() const override { return JGRAPHICS_PATTERN_TYPE_SOLID; }
    const juce::FillType &getFillType(const juce::AffineTransform &T, double alpha) override;
};

struct t_jpattern_gradient : _jpattern {
    juce::ColourGradient gradient;
    double radius0 = 0, radius1 = 0;
    int32_t getType() const override
    {
        return gradient.isRadial ? JGRAPHICS_PATTERN_TYPE_RADIAL : JGRAPHICS_PATTERN_TYPE_LINEAR;
    }
    const juce::FillType &getFillType(const juce::AffineTransform &T, double alpha) override;
};

struct t_jpattern_image : _jpattern {
    t_jsurface *surface = nullptr;
    juce::Image image;
    double offsetx = 0, offsety = 0;
    ~t_jpattern_image() override;
    int32_t getType() const override { return JGRAPHICS_PATTERN_TYPE_SURFACE; }
    const juce::FillType &getFillType(const juce::AffineTransform &T, double alpha) override;
};

// ---------------------------------------------------------------- shared helpers
// A context's state: freeing releases its source, target and dashes.
t_jgraphics_state *jgraphics_state_copy(const t_jgraphics_state *s);
void jgraphics_state_free(t_jgraphics_state *s);

// The toolkit graphics of the current state's target (null for a surface
// that has none, which only a broken caller produces).
juce::Graphics *jgraphics_toolkit(t_jgraphics *g);

// Rounding of the drawing layer: add 1.5e-8, then to the nearest integer.
inline int jgraphics_roundint(double d)
{
    return (int)juce::roundToInt(d + 0.000000015);
}

// True when every coordinate of the path is finite; drawing a path that is
// not would hand the rasteriser coordinates it cannot scan.
bool jgraphics_path_isfinite(const juce::Path &p);
// Appends a path built in user units to `to`, mapped by the state's user
// transform; a path with a coordinate that is not finite is refused whole.
void jgraphics_path_append_user(const t_jgraphics_state *s, const juce::Path &user, juce::Path &to);

// The extents of the points of p flattened with the tolerance, in p's own
// coordinates; 1e9 (x1, y1) and -1e9 (x2, y2) are where they start from, so
// a path that draws nothing leaves them there. Flattens only the parts of
// curves that reach past the ends of what is drawn.
void jgraphics_path_flatextents(const juce::Path &p, float tolerance, float &x1, float &y1, float &x2,
                                float &y2);

// The same as making `p` the current path and filling or stroking it, for a
// path painted again and again under the same transforms: what depends only
// on those is kept with the path (see t_jpath_painted). The current path is
// left empty, as after a fill or stroke.
void jgraphics_fill_jpath(t_jgraphics *g, t_jpath *p);
void jgraphics_stroke_jpath(t_jgraphics *g, t_jpath *p);

// A toolkit image of the format, or a null image when the size is refused
// (posting why under `who`).
juce::Image jgraphics_image_make(long format, long width, long height, const char *who);
// Whether a size is within the surface limits.
bool jgraphics_size_ok(long width, long height);

// PNG data: its signature, and its pixels (a null image when the data is
// not a readable PNG or its size is refused).
bool jgraphics_png_signature(const void *data, size_t size);
juce::Image jgraphics_png_decode(const void *data, size_t size);

// The surface over `image` (reference count 1).
t_jsurface *jgraphics_surface_new(const juce::Image &image);

// The process-wide checkerboard pattern, made on first use.
t_jpattern *jgraphics_shared_checkerboard();
void jgraphics_shared_checkerboard_free();

// Gives the style layer the colour functions that fill transforms use.
void jgraphics_fill_init();

// A file to read by name and path id. Positive path ids are volumes of
// collectives, not folders of the file system: their files are read from a
// copy in the temporary folder, which goes when this does (whatever the
// reader made of it). `ok` is false when no copy could be written; the
// error names the caller.
class t_readable_file
{
  public:
    t_readable_file(const char *filename, short id, const char *caller) : name(filename), path(id)
    {
        if (id > 0) {
            if (path_copytotempfile(filename, id, &tempid_, tempname_)) {
                error("%s: unable to write temp file", caller);
                ok = false;
                return;
            }
            name = tempname_;
            path = tempid_;
            temp_ = true;
        }
    }
    ~t_readable_file()
    {
        if (temp_)
            path_deletefile(tempname_, tempid_);
    }
    t_readable_file(const t_readable_file &) = delete;
    t_readable_file &operator=(const t_readable_file &) = delete;

    const char *name;
    short path;
    bool ok = true;

  private:
    char tempname_[MAX_PATH_CHARS] = "";
    short tempid_ = 0;
    bool temp_ = false;
};
