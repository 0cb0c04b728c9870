// A document of one box, shown in a view without a display: the contained
// views' suites make their box this way and take the component the view
// holds for it.
#pragma once

#include "kiv.h"
#include "model/document/jpatcher_paste.h"
#include "model/patcher/jpatcher_script.h"
#include "model/patcher/jpatcher_window.h"
#include "patcher/view/PatcherComponent.h"
#include "patcher/view/patcherview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace kivtest
{

struct OneBoxDocument {
    t_object *patcher = nullptr, *view = nullptr, *box = nullptr;
    // The component the view holds for the box, or null.
    juce::Component *held() const
    {
        juce::Component *c = nullptr;
        if (view && box)
            object_method(view, gensym("getcontainedcomponent"), box, &c);
        return c;
    }
};

// `fields` are the box's JSON fields after its class, id and name ("it"),
// each with its leading comma; the view's canvas is 500 by 400.
inline OneBoxDocument one_box_document(const char *kivclass, const std::string &fields)
{
    OneBoxDocument d;
    const std::string text =
        "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 100, 100, 500, 400 ], \"boxes\" : [ "
        "{ \"box\" : { \"kivclass\" : \"" +
        std::string(kivclass) + "\", \"id\" : \"obj-1\", \"varname\" : \"it\"" + fields +
        " } } ], \"lines\" : [ ] } }";
    d.patcher = jpatcher_load_frombuffer("one.kivpat", 0, text.c_str(), long(text.size()), 0, nullptr);
    if (!d.patcher)
        return d;
    jpatcher_flushnotifications(d.patcher);
    d.box = jpatcher_getnamedbox_ex(d.patcher, gensym("it"), nullptr);
    d.view = jpatcher_vis_imp(d.patcher, 1);
    if (d.view) {
        PatcherComponent *canvas = patcherview_get_canvas(d.view);
        canvas->setSize(500, 400);
        canvas->setVisible(true);
    }
    return d;
}

} // namespace kivtest
