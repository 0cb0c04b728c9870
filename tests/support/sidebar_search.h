// A document shown with its side drawer turned to the Search tab, as the
// user opens it (the sidebar button, then the tab), and the search page's
// web box there.
#pragma once

#include "support/shown_document.h"

#include "kiv_jbox.h"
#include "kiv_obex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace kivtest
{

// A document whose drawer is opened by the sidebar button and turned to
// its Search tab.
struct Searching : ShownDocument {
    explicit Searching(const char *scratch) : ShownDocument("arithmetic.kivpat", scratch) {}
    PatcherComponent *openSearch()
    {
        PatcherToolbarItemComponent *sidebar = item(0, "sidebar");
        if (!sidebar || !sidebar->isShowing())
            return nullptr;
        kivtest::click_on_screen(sidebar->getScreenBounds().getCentre());
        if (!kivtest::pump_until([&] { return frame->isDrawerOpen(); }))
            return nullptr;
        juce::Component *shown = frame->getDrawerComponent();
        juce::TabbedButtonBar *tabs =
            shown ? find_in<juce::TabbedButtonBar>(shown->getParentComponent()) : nullptr;
        const int search = tabs ? tabs->getTabNames().indexOf("Search") : -1;
        if (search < 0)
            return nullptr;
        kivtest::click_on_screen(tabs->getTabButton(search)->getScreenBounds().getCentre());
        kivtest::pump_until(
            [&] { return find_in<PatcherComponent>(frame->getDrawerComponent()) != nullptr; });
        return find_in<PatcherComponent>(frame->getDrawerComponent());
    }
};

inline t_object *web_of(PatcherComponent *page)
{
    for (t_object *b = page ? jpatcher_get_firstobject(page->patcher) : nullptr; b;
         b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == gensym("jweb"))
            return jbox_get_object(b);
    return nullptr;
}

inline std::string address_of(t_object *web)
{
    t_symbol *url = web ? object_attr_getsym(web, gensym("url")) : nullptr;
    return url ? url->name : "";
}

} // namespace kivtest
