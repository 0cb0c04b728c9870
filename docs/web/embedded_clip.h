// Where a page's native window may draw. The page is an X window of its
// own over the canvas, so the toolkit's clipping of components never
// reaches it: left alone it draws over whatever lies under its whole
// rectangle (the window's toolbars, other panes). Its host window is
// shaped to the part that shows, which cuts the page inside it: the page
// keeps its size and place and only that part is drawn.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// `whole` is the page's rectangle and `shown` the part of it to draw, both
// in the top-level window's pixels; an empty `shown` hides the page.
void webclip_place(unsigned long host, juce::Rectangle<int> whole, juce::Rectangle<int> shown);

// The part of a component that its ancestors leave visible, in its own
// coordinates (empty when none).
juce::Rectangle<int> webclip_visible_part(const juce::Component &c);
