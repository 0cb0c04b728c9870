// A button that shows an SVG icon of the drawing layer's cache, recoloured.
#pragma once

#include "graphics/jsvg_juce.h"

#include <memory>

class SvgButtonComponent : public juce::Button
{
  public:
    explicit SvgButtonComponent(t_symbol *iconname);
    ~SvgButtonComponent() override;

    // Reads the icon's file again (after it changed on disk).
    void reload();
    // The remapper over the icon, for its colours; null without an icon.
    DrawableRemapper *getRemapper() { return m_remapper.get(); }
    juce::Drawable *getDrawable() const { return m_drawable; }

  protected:
    void paintButton(juce::Graphics &g, bool highlighted, bool down) override;

  private:
    t_symbol *m_name;
    juce::Drawable *m_drawable = nullptr; // the cache's
    std::unique_ptr<DrawableRemapper> m_remapper;
};
