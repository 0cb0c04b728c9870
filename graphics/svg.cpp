// SVG drawings: loading from files, text and resources, the process-wide
// cache by name, drawing into contexts, and recolouring.
#include "graphics/jgraphics_internal.h"
#include "graphics/jsvg_juce.h"
#include "graphics/svg_guard.h"
#include "graphics/svg_tree.h"
#include "kiv_fileformat.h"
#include "toolkit/toolkit_dashes.h"

#include <cstring>
#include <unordered_map>

namespace
{
// Keyed by the symbol's address, not its text. The map owns its drawings: they are deleted by
// jsvg_uncache_drawable and jsvg_cache_free, and pointers handed out from it are borrowed.
std::unordered_map<t_symbol *, t_jsvg *> &cache()
{
    static std::unordered_map<t_symbol *, t_jsvg *> s_cache;
    return s_cache;
}

// Creating and deleting drawables may happen off the main thread while it
// paints; the lock is only taken when there is a message manager to lock.
struct ToolkitLock {
    std::unique_ptr<juce::MessageManagerLock> lock;
    ToolkitLock()
    {
        // Looks for a message manager without creating one. The lock is released when this object
        // leaves its scope.
        if (juce::MessageManager::getInstanceWithoutCreating())
            lock = std::make_unique<juce::MessageManagerLock>();
    }
};

// Takes the drawing over as a raw pointer, which jsvg_destroy deletes. The drawing may be null, so
// code using a t_jsvg must test its drawable as well.
t_jsvg *holder(std::unique_ptr<juce::Drawable> d)
{
    auto *svg = new t_jsvg;
    svg->drawable = d.release();
    return svg;
}

// The document element of SVG text, or null (posting why) when the text is
// refused or is not XML.
std::unique_ptr<juce::XmlElement> parse(const char *text, size_t size, const char *who)
{
    // The check returns a message when it refuses the text and null when it accepts it. It comes
    // before the XML parser, which therefore does not see refused text.
    if (const char *why = svg_text_check(text, size)) {
        error("%s: %s", who, why);
        return nullptr;
    }
    juce::XmlDocument doc(juce::String::fromUTF8(text, (int)size));
    return doc.getDocumentElement();
}

// The drawing of a document element; false (posting why) when the document
// is refused. Images left out are said too, and the rest is drawn.
bool build(juce::XmlElement &svg, const char *who, std::unique_ptr<juce::Drawable> &out)
{
    std::string dropped;
    const char *why = svg_tree_prepare(svg, dropped);
    // Dropped images are reported whether or not the document is then refused, so both messages
    // can appear for one document.
    if (!dropped.empty())
        error("%s: %s", who, dropped.c_str());
    if (why) {
        error("%s: %s", who, why);
        return false;
    }
    // The parser strokes each dashed path as it builds it, measured along the
    // path as drawn (after every transform): the document's dashes together
    // are bounded, and a document asking for more is refused whole.
    t_dash_budget dashes{double(k_svg_maxdashes)};
    auto d = juce::Drawable::createFromSVG(svg);
    // The budget must exist before createFromSVG runs and be asked afterwards. On refusal the
    // drawing already built is discarded and out stays as it was.
    if (dashes.refused()) {
        error("%s: SVG text asks for more than %ld dashes along its paths", who, (long)k_svg_maxdashes);
        return false;
    }
    out = std::move(d);
    return true;
}

// The drawing in an SVG file; false (posting why) when the file cannot be
// read or its text is refused. XML that is no SVG gives true and no drawing.
bool drawable_from_file(const juce::File &file, const char *who, std::unique_ptr<juce::Drawable> &out)
{
    juce::MemoryBlock data;
    // The size is tested before reading, so an oversized file is not loaded into memory.
    if (file.getSize() > (juce::int64)k_svg_maxbytes) {
        error("%s: %s", who, "SVG text too large");
        return false;
    }
    if (!file.loadFileAsData(data))
        return false;
    auto xml = parse((const char *)data.getData(), data.getSize(), who);
    if (!xml)
        return false;
    // Reading and parsing are done by now, so the message thread is held up just for building the
    // drawing.
    ToolkitLock lock;
    return build(*xml, who, out);
}
} // namespace

// Null covers both a failed load and XML that holds no SVG; the false returned inside is not
// passed on.
std::unique_ptr<juce::Drawable> jsvg_drawable_from_file(const juce::File &file)
{
    std::unique_ptr<juce::Drawable> d;
    drawable_from_file(file, "svg", d);
    return d;
}

void jsvg_init()
{
    t_fourcc type = 0;
    fileformat_type("drawing.svg", &type);
    // A type already known for the extension is kept, so calling this again does not register it
    // twice.
    if (!type)
        fileformat_add(gensym(".svg"), gensym("svg "), 0, gensym("SVG drawing"), nullptr);
}

// ---------------------------------------------------------------- loading
t_jsvg *jsvg_create_from_file(const char *filename, short path)
{
    if (!filename)
        return nullptr;
    // This object stays in scope for the whole load, since the name and path used below are taken
    // from it.
    const t_readable_file in(filename, path, "jsvg_create_from_file");
    if (!in.ok)
        return nullptr;
    const char *name = in.name;
    const short where = in.path;
    char full[MAX_PATH_CHARS], native[MAX_PATH_CHARS];
    t_jsvg *result = nullptr;
    if (path_topathname(where, name, full) ||
        path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT)) {
        error("jsvg_create_from_file: can't get pathname");
    } else if (std::unique_ptr<juce::Drawable> d;
               drawable_from_file(juce::File(juce::String::fromUTF8(native)), "jsvg_create_from_file", d)) {
        // XML that is not SVG also gets here, so a non-null result can hold a null drawable. The
        // caller owns the result and frees it with jsvg_destroy.
        result = holder(std::move(d));
    }
    return result;
}

t_jsvg *jsvg_create_from_xmlstring(const char *text)
{
    if (!text)
        return nullptr;
    auto xml = parse(text, std::strlen(text), "jsvg_create_from_xmlstring");
    std::unique_ptr<juce::Drawable> d;
    return xml && build(*xml, "jsvg_create_from_xmlstring", d) ? holder(std::move(d)) : nullptr;
}

t_jsvg *jsvg_create_from_resource(const t_resbundle *bundle, const char *name)
{
    t_atom ext;
    atom_setsym(&ext, gensym("svg"));
    void *data = nullptr;
    unsigned long size = 0;
    jgraphics_get_resource_data(bundle, name, 1, &ext, &data, &size);
    if (!data)
        return nullptr;
    // The string adds the closing zero that the strlen in jsvg_create_from_xmlstring needs, and
    // lets the resource block be freed at once. Text after an embedded zero byte is not read.
    std::string text((const char *)data, size);
    sysmem_freeptr(data);
    return jsvg_create_from_xmlstring(text.c_str());
}

// Not for drawings obtained from jsvg_load_cached: the cache would keep the deleted pointer. Those
// go through jsvg_uncache_drawable.
void jsvg_destroy(t_jsvg *svg)
{
    if (!svg)
        return;
    {
        // The inner scope holds the lock for deleting the drawable and lets it go before the plain
        // holder is deleted.
        ToolkitLock lock;
        delete svg->drawable;
    }
    delete svg;
}

void jsvg_get_size(t_jsvg *svg, double *width, double *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!svg || !svg->drawable)
        return;
    const auto b = svg->drawable->getBounds();
    // The size is measured from the origin, not from the drawing's left edge: bounds that start at
    // x = 10 and are 90 wide give 100.
    if (width)
        *width = b.getRight();
    if (height)
        *height = b.getBottom();
}

// ---------------------------------------------------------------- cache
void jsvg_load_cached(t_symbol *name, t_jsvg **out)
{
    if (!name || !out)
        return;
    auto it = cache().find(name);
    if (it != cache().end()) {
        *out = it->second;
        return;
    }
    char filename[MAX_PATH_CHARS];
    std::strncpy(filename, name->name, sizeof filename - 1);
    // strncpy writes no closing zero when the name fills the space it is given.
    filename[sizeof filename - 1] = 0;
    short path = 0;
    t_fourcc type = 0, svgtype = KIV_FOURCC('s', 'v', 'g', ' ');
    // A non-zero result means that no file was found. Failures are not remembered, so the next
    // call searches again.
    if (locatefile_extended(filename, &path, &type, &svgtype, 1))
        return;
    if (t_jsvg *svg = jsvg_create_from_file(filename, path)) {
        cache()[name] = svg;
        *out = svg;
    }
}

void jsvg_load_drawable(t_symbol *name, juce::Drawable **out)
{
    t_jsvg *svg = nullptr;
    jsvg_load_cached(name, &svg);
    // The drawable still belongs to the cached t_jsvg and must not be deleted by the caller. It is
    // valid until that name is uncached or the cache is freed.
    if (svg && out)
        *out = svg->drawable;
}

void jsvg_uncache_drawable(t_symbol *name)
{
    auto it = cache().find(name);
    if (it == cache().end())
        return;
    // Each pointer lent out for this name dies here, so its users must have let go of it. The
    // entry is erased second because its value is still needed for the destroy.
    jsvg_destroy(it->second);
    cache().erase(it);
}

void jsvg_cache_free()
{
    // Destroying the drawings leaves the map itself unchanged, so the loop stays valid; clear()
    // then removes the dead pointers, and later loads can fill the cache again.
    for (auto &[name, svg] : cache())
        jsvg_destroy(svg);
    cache().clear();
}

// ---------------------------------------------------------------- drawing
void jsvg_render(t_jsvg *svg, t_jgraphics *g)
{
    juce::Graphics *tk = g ? jgraphics_toolkit(g) : nullptr;
    if (!svg || !svg->drawable || !tk)
        return;
    // followedBy applies the user transform first and the device transform to its result.
    svg->drawable->draw(*tk, 1.0f, g->state->usertransform.followedBy(g->state->devicetransform));
}

void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, t_rect *rect, long flags, double opacity)
{
    juce::Graphics *tk = g ? jgraphics_toolkit(g) : nullptr;
    if (!tk || !svg || !svg->drawable || !rect || rect->width == 0 || rect->height == 0)
        return;
    const juce::Rectangle<float> target((float)rect->x, (float)rect->y, (float)rect->width,
                                        (float)rect->height);
    const juce::RectanglePlacement placement(36);
    const juce::AffineTransform &D = g->state->devicetransform;
    // Without this flag the drawing is fitted by the bounds of what it draws, so empty margins do
    // not count, and it is not clipped here.
    if (!(flags & 2)) {
        const auto bounds = svg->drawable->getDrawableBounds();
        svg->drawable->draw(*tk, (float)opacity, placement.getTransformToFit(bounds, target).followedBy(D));
        return;
    }
    auto *composite = dynamic_cast<juce::DrawableComposite *>(svg->drawable);
    // With the flag set, the document's content area is fitted instead, margins included. A
    // drawable that is not a composite has no such area and falls back to its drawn bounds.
    const auto bounds = composite ? composite->getContentArea() : svg->drawable->getDrawableBounds();
    tk->saveState();
    tk->addTransform(D);
    // The transform added last acts first, so points go through the fit and then D, the same order
    // as followedBy(D) above.
    tk->addTransform(placement.getTransformToFit(bounds, target));
    // Set after the transforms because the bounds are in the drawing's own coordinates. The area
    // is rounded outwards: 0.5 to 10.2 becomes 0 to 11. restoreState then undoes the clip and both
    // transforms.
    tk->reduceClipRegion(bounds.getSmallestIntegerContainer());
    svg->drawable->draw(*tk, (float)opacity);
    tk->restoreState();
}

// ---------------------------------------------------------------- recolouring
struct _jsvg_remap {
    DrawableRemapper *remapper = nullptr;
};

// The drawable is borrowed and not deleted here, so it must outlive each createRemappedCopy call
// made with it.
DrawableRemapper::DrawableRemapper(juce::Drawable *drawable) : m_drawable(drawable) {}

DrawableRemapper::~DrawableRemapper()
{
    clear();
}

// Once set, the single colour takes precedence over the whole colour map in remapFill.
void DrawableRemapper::setSingleMapColor(juce::Colour c)
{
    m_single = true;
    m_singlecolour = c;
}

void DrawableRemapper::setMapColor(juce::Colour from, juce::Colour to)
{
    // The colour is stored as a fill dictionary with components from 0 to 1, so 51 becomes 0.2.
    // The map takes the dictionary over, and it is not freed here.
    t_dictionary *d = dictionary_new();
    t_atom rgba[4];
    atom_setfloat(rgba, to.getRed() / 255.0);
    atom_setfloat(rgba + 1, to.getGreen() / 255.0);
    atom_setfloat(rgba + 2, to.getBlue() / 255.0);
    atom_setfloat(rgba + 3, to.getAlpha() / 255.0);
    dictionary_appendatoms(d, gensym("color"), 4, rgba);
    dictionary_appendsym(d, gensym("type"), gensym("color"));
    setMapDictionary(from, d, 0, 0);
}

void DrawableRemapper::setMapDictionary(juce::Colour from, t_dictionary *fill, double, double)
{
    // The key includes alpha, so a mapping for opaque red, 0xffff0000, does not match 0x80ff0000.
    // The map owns its dictionaries: a replaced one is freed, unless the same one is being set
    // again.
    auto &slot = m_map[from.getARGB()];
    if (slot && slot != fill)
        object_free((t_object *)slot);
    slot = fill;
}

void DrawableRemapper::clear()
{
    for (auto &[argb, d] : m_map)
        object_free((t_object *)d);
    m_map.clear();
}

// False means "leave this fill alone", and out is then not written. Gradients and image fills are
// left alone in both modes.
bool DrawableRemapper::remapFill(const juce::FillType &in, juce::FillType &out) const
{
    if (!in.isColour())
        return false;
    if (m_single) {
        // Fully transparent fills are skipped, since giving them the single colour would make
        // unpainted areas visible.
        if (in.colour.getAlpha() == 0)
            return false;
        out = juce::FillType(m_singlecolour);
        return true;
    }
    auto it = m_map.find(in.colour.getARGB());
    if (it == m_map.end())
        return false;
    jgraphics_filltype_from_dictionary(it->second, 0, 0, 100, 100, &out);
    return true;
}

// Walks down through the children, recolouring the fill and stroke of the shapes it meets. The
// drawable passed in is a starting point and is not itself recoloured.
void DrawableRemapper::remapInternal(juce::Drawable *drawable) const
{
    if (!drawable)
        return;
    for (auto *child : drawable->getChildren()) {
        if (auto *shape = dynamic_cast<juce::DrawableShape *>(child)) {
            juce::FillType f;
            if (remapFill(shape->getFill(), f))
                shape->setFill(f);
            if (remapFill(shape->getStrokeFill(), f))
                shape->setStrokeFill(f);
        } else if (auto *d = dynamic_cast<juce::Drawable *>(child)) {
            remapInternal(d);
        }
    }
}

std::unique_ptr<juce::Drawable> DrawableRemapper::createRemappedCopy() const
{
    if (!m_drawable)
        return nullptr;
    // The changes go into a copy, so the source, which may be a cached drawing in use elsewhere,
    // keeps its colours and can be remapped again.
    auto copy = m_drawable->createCopy();
    remapInternal(copy.get());
    return copy;
}

t_jsvg_remap *jsvg_remap_create(t_jsvg *svg)
{
    auto *r = new t_jsvg_remap;
    // A remapper is made even without a drawing, which jsvg_remap_setsvg can supply later. The
    // other functions therefore test r and not r->remapper.
    r->remapper = new DrawableRemapper(svg ? svg->drawable : nullptr);
    return r;
}

void jsvg_remap_destroy(t_jsvg_remap *r)
{
    if (!r)
        return;
    delete r->remapper;
    delete r;
}

void jsvg_remap_addcolor(t_jsvg_remap *r, const t_jrgba *from, const t_jrgba *to)
{
    if (r && from && to)
        r->remapper->setMapColor(juce_color_from_jrgba(from), juce_color_from_jrgba(to));
}

void jsvg_remap_addsinglecolor(t_jsvg_remap *r, const t_jrgba *c)
{
    if (r && c)
        r->remapper->setSingleMapColor(juce_color_from_jrgba(c));
}

void jsvg_remap_setsvg(t_jsvg_remap *r, t_jsvg *svg)
{
    // Changes the source drawing and keeps the colours set so far, so one mapping can serve
    // several drawings.
    if (r)
        r->remapper->setDrawable(svg ? svg->drawable : nullptr);
}

void jsvg_remap_perform(t_jsvg_remap *r, t_jsvg **out)
{
    // The caller owns the new t_jsvg and frees it with jsvg_destroy. With no source drawing it
    // still gets a holder, whose drawable is null. What out pointed to before is overwritten, not
    // destroyed.
    if (r && out)
        *out = holder(r->remapper->createRemappedCopy());
}
