// The window frame's suites: the view layer started without a display in a
// scratch home (the simple preferences are written there), synthetic mouse
// events, a stand-in object that records every message it is sent, and
// tab items.
#pragma once

#include "kernel/files/files_test_support.h"
#include "support/view_fixtures.h"

#include "kiv_eventcontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kivtest
{

inline int frame_test_main(int argc, char **argv)
{
    scratch();
    unsetenv("DISPLAY");
    ::testing::InitGoogleTest(&argc, argv);
    kernel_startup();
    eventcontext_startup();
    view_layer_startup();
    return RUN_ALL_TESTS();
}

inline juce::MouseEvent
mouse_at(juce::Component &c, juce::Point<float> p,
         juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, false);
}

// An object of class "framerecorder" (nobox) that records the name of each
// message sent to it, with its numbers; it answers only the messages it is
// made with, as a real receiver understands only its own.
struct Recorder {
    t_object ob;
    std::vector<std::string> *log;
    void *lastData;
};

inline void recorder_plain(Recorder *x, t_symbol *s, long argc, t_atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; i++)
        line += " " + std::to_string(atom_getlong(argv + i));
    x->log->push_back(line);
}

// As a client attached to another object: the notifications it hears.
inline void recorder_notify(Recorder *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    x->log->push_back(std::string("notify ") + msg->name);
    x->lastData = data;
}

// The find bar's label messages arrive as a direct call with two numbers.
inline void recorder_results(Recorder *x, double left, double bottom, const char *name)
{
    x->log->push_back(std::string(name) + " " + std::to_string(long(left)) + " " +
                      std::to_string(long(bottom)));
}
inline void recorder_results1(Recorder *x, double l, double b)
{
    recorder_results(x, l, b, "findresults1clicked");
}
inline void recorder_results2(Recorder *x, double l, double b)
{
    recorder_results(x, l, b, "findresults2clicked");
}

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

inline t_object *recorder_new(std::vector<std::string> &log)
{
    static t_kivclass *s_class = nullptr;
    if (!s_class) {
        s_class = class_new("framerecorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        for (const char *m :
             {"finddoneclicked", "findreturnkeypressed", "findtextchanged", "findselectallclicked",
              "findnextclicked", "findprevclicked", "activate", "refreshtoolbars", "tab_rename", "tab_close"})
            class_addmethod(s_class, as_method(recorder_plain), m, A_GIMME, 0);
        class_addmethod(s_class, as_method(recorder_notify), "notify", A_CANT, 0);
        class_addmethod(s_class, as_method(recorder_results1), "findresults1clicked", A_CANT, 0);
        class_addmethod(s_class, as_method(recorder_results2), "findresults2clicked", A_CANT, 0);
        class_register(gensym("nobox"), s_class);
    }
    auto *x = static_cast<Recorder *>(object_alloc(s_class));
    x->log = &log;
    return &x->ob;
}

// A tab item as a patcher's tab list holds them: a title ("tabname") and
// the patcher to show ("tabpatcher"), class "frametestitem" (nobox).
struct TabItem {
    t_object ob;
    t_symbol *tabname;
    t_object *tabpatcher;
};

inline t_object *tabitem_new(const char *name, t_object *patcher)
{
    static t_kivclass *s_class = [] {
        t_kivclass *c = class_new("frametestitem", nullptr, nullptr, sizeof(TabItem), nullptr, 0);
        class_addattr(c, attr_offset_new("tabname", gensym("symbol"), 0, nullptr, nullptr,
                                         long(offsetof(TabItem, tabname))));
        class_addattr(c, attr_offset_new("tabpatcher", gensym("object"), 0, nullptr, nullptr,
                                         long(offsetof(TabItem, tabpatcher))));
        class_register(gensym("nobox"), c);
        return c;
    }();
    auto *x = static_cast<TabItem *>(object_alloc(s_class));
    x->tabname = gensym(name);
    x->tabpatcher = patcher;
    return &x->ob;
}

} // namespace kivtest
