// The application's look and feel, made once when the toolkit starts: the
// toolkit's own for its widgets, and the pieces the program's lists and
// bars draw (disclosure triangles, tab and find bar backgrounds, the rows
// and section headers of sectioned lists).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KivLookAndFeel : public juce::LookAndFeel_V4
{
  public:
    KivLookAndFeel();

    // The one instance, made (and set as the default) on first use; freed
    // by shutdown() before the toolkit goes away.
    static KivLookAndFeel &getInstance();
    static void shutdown();

    // Pointing down when open, right when closed, in a square of the
    // height at the graphics' origin.
    static void drawDisclosureTriangle(juce::Graphics &g, juce::Colour colour, float height, bool open);
    // The background of a tab or find bar.
    static void paintBarBackground(juce::Graphics &g, int width, int height, bool active);
    // One row of a sectioned list, filled with the graphics' current colour
    // first; its texts in the interface colour "kivwindow_posttext".
    static void paintRowItem(juce::Graphics &g, int width, int height, bool selected, bool oddRow,
                             const juce::Font &font, const juce::Image &image, const juce::Image *secondImage,
                             const juce::String &text, const juce::String &secondText, bool dash);
    // A section header with its disclosure triangle, its title and, for an
    // open section with rows, its show-more text at the right.
    static void paintSectionHeader(juce::Graphics &g, int width, int height, bool selected,
                                   const juce::String &title, bool open, const juce::Font &font,
                                   const juce::String &showMore, bool hasRowsAndOpen);
};
