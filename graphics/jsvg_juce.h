// SVG drawings over the toolkit's drawables, and their recolouring. C++ only;
// the plain C API is in kiv-includes/kiv_jgraphics.h.
#pragma once

#include "graphics/jgraphics_juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

struct _jsvg {
    juce::Drawable *drawable = nullptr;
};

// Recolours copies of a drawable: chosen plain colours of its shapes become
// other fills, or, in single-colour mode, every visible plain colour one
// colour. Gradients and image fills are never touched.
class DrawableRemapper
{
  public:
    explicit DrawableRemapper(juce::Drawable *drawable);
    ~DrawableRemapper();
    DrawableRemapper(const DrawableRemapper &) = delete;
    DrawableRemapper &operator=(const DrawableRemapper &) = delete;

    void setDrawable(juce::Drawable *drawable) { m_drawable = drawable; }
    void setSingleMapColor(juce::Colour c);
    void setMapColor(juce::Colour from, juce::Colour to);
    // The map takes the dictionary. The two numbers are accepted and unused.
    void setMapDictionary(juce::Colour from, t_dictionary *fill, double, double);
    void clear();
    std::unique_ptr<juce::Drawable> createRemappedCopy() const;
    void remapInternal(juce::Drawable *drawable) const;

  private:
    bool remapFill(const juce::FillType &in, juce::FillType &out) const;

    juce::Drawable *m_drawable;
    bool m_single = false;
    juce::Colour m_singlecolour;
    std::unordered_map<uint32_t, t_dictionary *> m_map;
};

// The toolkit drawable of an SVG file, its text checked and its document
// prepared as svg_tree.h says (references to outside files dropped, chains
// of <use> cut, large embedded images left out, wide groups split, dashes
// bounded); null when it cannot be read, is no SVG or is refused (posting
// why).
std::unique_ptr<juce::Drawable> jsvg_drawable_from_file(const juce::File &file);

// Points a remap table at another drawing (or none), keeping its pairs: a
// drawing replaced under a table must not leave it reading the old one.
void jsvg_remap_setsvg(t_jsvg_remap *r, t_jsvg *svg);

KIV_API void jsvg_load_drawable(t_symbol *name, juce::Drawable **out);
// Frees every cached drawing (at shutdown).
void jsvg_cache_free();
// Registers the file type "svg " for ".svg" files, which the cache looks
// names up as (at start-up).
void jsvg_init();
