/*
 * Draws one page of a cord's channels through functions the audio engine publishes, with footer
 * rows below, and turns key presses into page or visualizer changes. The channel window is
 * firstChannel plus a page size fixed by setChannels; painting, the footer and activateVisualizer
 * all derive their range from it through pageChannels. The chosen visualizer is shared by all
 * bubbles and stored in the preferences. A handled key changes this state first, then tells the
 * engine, then repaints.
 */
#include "patcher/view/SignalBubbleComponent.h"

#include "graphics/jgraphics_juce.h"
#include "kiv.h"
#include "kiv_jcolor.h"
#include "kiv_jgraphics.h"
#include "kiv_jpatchline.h"
#include "kiv_linklist.h"
#include "kiv_smallstores.h"
#include "kiv_translation.h"
#include "ui/windows/jcolor_juce.h"

#include <cmath>

namespace
{

// The engine's functions, published in the thing slots of these symbols; an
// empty slot means the function is not there.
using t_activate = void (*)(void *, long index, long first, long count);
using t_paintchannels = void (*)(t_jgraphics *g, long first, long count, const t_jrgba *line,
                                 const t_jrgba *text, double width, double height, double rowheight,
                                 long index);
using t_getname = void (*)(void *, long index, char *buffer, long size);

// Looks the symbol up at each call, so an engine that publishes its functions after the bubble was
// made is still found. The result can be null and must be tested before it is called.
template <typename F> F engine(const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void *>(gensym(name)->thing));
}

const char *k_visualizerpref = "visualizer_index";

} // namespace

// -1 means not read yet: the first bubble constructed loads the index from the preferences, and
// later ones reuse it.
int SignalBubbleComponent::m_visualizer = -1;

SignalBubbleComponent::SignalBubbleComponent()
{
    t_symbol *name = systemfontsym();
    font = juce::Font(juce::String::fromUTF8(name ? name->name : ""), 10.0f, juce::Font::plain);
    rowHeight = int(std::ceil(font.getHeight() + 2.0f));
    // Counted once per bubble; without a list the count stays 0, and the footer then names no next
    // visualizer.
    if (auto *list = reinterpret_cast<t_linklist *>(gensym("__visualizers_list__")->thing))
        visualizerCount = int(linklist_getsize(list));
    if (m_visualizer < 0) {
        t_atom_long index = 0;
        if (t_dictionary *d = simpleprefs_dictionary())
            dictionary_getlong(d, gensym(k_visualizerpref), &index);
        m_visualizer = int(index);
    }
}

void SignalBubbleComponent::setVisualizer(int index)
{
    m_visualizer = index;
    if (t_dictionary *d = simpleprefs_dictionary())
        dictionary_appendlong(d, gensym(k_visualizerpref), index);
}

void SignalBubbleComponent::setChannels(int count)
{
    // At least one channel is assumed, so the page size is never 0 and paging always advances. A
    // new count also goes back to the first page.
    channelCount = std::max(1, count);
    channelsShown = std::min(channelCount, k_pagechannels);
    firstChannel = 0;
}

int SignalBubbleComponent::pageChannels() const
{
    // The last page may be short: with 40 channels and firstChannel 32, 32 + 16 passes 40, so 8
    // are left.
    return firstChannel + channelsShown > channelCount ? channelCount - firstChannel : channelsShown;
}

void SignalBubbleComponent::activateVisualizer()
{
    if (auto activate = engine<t_activate>("visualizers_activate"))
        activate(nullptr, m_visualizer, firstChannel, pageChannels());
}

void SignalBubbleComponent::getContentSize(int &width, int &height)
{
    width = contentWidth;
    // Uses the page size, not pageChannels, so the bubble keeps its height on a short last page.
    // With 40 channels that is 16 channel rows, 2 for the page line and hint, and 1 for the name:
    // 19 rows.
    height = rowHeight * channelsShown + (channelsShown < channelCount ? 2 * rowHeight : 0) + rowHeight;
}

juce::String SignalBubbleComponent::visualizerName(int index) const
{
    char name[512] = "";
    if (auto getname = engine<t_getname>("visualizers_getname"))
        getname(nullptr, index, name, sizeof name);
    return juce::String::fromUTF8(name);
}

juce::StringArray SignalBubbleComponent::footerLines() const
{
    juce::StringArray lines;
    if (channelsShown < channelCount) {
        char text[128];
        sprintf_tr(text, "%d - %d of %d", firstChannel + 1, firstChannel + pageChannels(), channelCount);
        lines.add(juce::String::fromUTF8(text));
        lines.add(juce::String::fromUTF8(str_tr("Press Space for More")));
    }
    juce::String name = visualizerName(m_visualizer);
    // Shows what the down key would choose; the modulo wraps it, so with 3 visualizers the one
    // after index 2 is 0.
    if (visualizerCount >= 2)
        name << " (\u2193 " << visualizerName((m_visualizer + 1) % visualizerCount) << ")";
    lines.add(name);
    return lines;
}

void SignalBubbleComponent::paintContent(juce::Graphics &g, int, int)
{
    auto paintchannels = engine<t_paintchannels>("visualizers_paintchannels");
    if (!paintchannels)
        return;
    t_jrgba line{0, 0, 0, 1}, off{0, 0, 0, 1};
    jcolor_getcolor(gensym("audiocolor"), &line, &off);
    juce::Colour text = juce::Colours::black;
    jcolor_getjucecolor(gensym("kivwindow_posttext"), &text);
    const t_jrgba textrgba{text.getFloatRed(), text.getFloatGreen(), text.getFloatBlue(),
                           text.getFloatAlpha()};
    juce::Graphics::ScopedSaveState keep(g);
    g.setOrigin(7 / 2, 7 / 2);
    int w = 0, h = 0;
    getContentSize(w, h);
    // The engine draws through a jgraphics context wrapped around g, which has to be destroyed
    // here. If none can be made, the footer is still drawn.
    if (t_jgraphics *jg = jgraphics_create_internal(g, {}, w, h)) {
        paintchannels(jg, firstChannel, pageChannels(), &line, &textrgba, w, h, rowHeight, m_visualizer);
        jgraphics_destroy(jg);
    }
    g.setFont(font);
    const float baseline = font.getAscent() + font.getDescent();
    const juce::StringArray lines = footerLines();
    for (int i = 0; i < lines.size(); ++i) {
        // The page line is plain; the hint and the name are dimmed.
        const bool dim = i > 0 || lines.size() == 1;
        g.setColour(dim ? text.withMultipliedAlpha(0.8f) : text);
        g.drawSingleLineText(lines[i], 0, int(std::round((channelsShown + i) * rowHeight + baseline)));
    }
}

bool SignalBubbleComponent::keyPressed(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    const bool paging = channelsShown < channelCount;
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::rightKey) {
        if (paging) {
            // With 40 channels the page starts go 0, 16, 32, and then 48 is past the end and wraps
            // to 0.
            firstChannel += channelsShown;
            if (firstChannel >= channelCount)
                firstChannel = 0;
        }
    } else if (code == juce::KeyPress::leftKey) {
        if (paging) {
            firstChannel -= channelsShown;
            if (firstChannel < 0)
                firstChannel = channelCount - channelsShown;
        }
    } else if (code == juce::KeyPress::upKey) {
        int index = m_visualizer - 1;
        if (m_visualizer <= 0 && visualizerCount > 0)
            index = visualizerCount - 1;
        setVisualizer(index);
    } else if (code == juce::KeyPress::downKey) {
        int index = m_visualizer + 1;
        if (visualizerCount > 0 && index >= visualizerCount)
            index = 0;
        setVisualizer(index);
    } else {
        // Other keys are reported as not handled, so JUCE can offer them elsewhere, and neither
        // the engine nor the display is touched.
        return false;
    }
    activateVisualizer();
    repaint();
    return true;
}
