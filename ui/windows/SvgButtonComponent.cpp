// SVG icon buttons: the icon from the drawing layer's cache, recoloured on
// each paint.
#include "ui/windows/SvgButtonComponent.h"

SvgButtonComponent::SvgButtonComponent(t_symbol *iconname)
    : juce::Button(iconname && iconname->name ? iconname->name : ""), m_name(iconname)
{
    jsvg_load_drawable(m_name, &m_drawable);
    // Built after the load because it works over the loaded drawable.
    m_remapper = std::make_unique<DrawableRemapper>(m_drawable);
}

SvgButtonComponent::~SvgButtonComponent() = default;

void SvgButtonComponent::reload()
{
    // Without dropping the cached entry first, the load could return the old icon. The remapper is
    // then rebuilt over the new drawable.
    jsvg_uncache_drawable(m_name);
    m_drawable = nullptr;
    jsvg_load_drawable(m_name, &m_drawable);
    m_remapper = std::make_unique<DrawableRemapper>(m_drawable);
    repaint();
}

void SvgButtonComponent::paintButton(juce::Graphics &g, bool, bool down)
{
    if (!m_drawable)
        return;
    // Painting a recoloured copy leaves the cache's drawable alone; a pressed button draws it at
    // 0.6 opacity.
    auto copy = m_remapper->createRemappedCopy();
    if (copy)
        copy->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred,
                         down ? 0.6f : 1.0f);
}
