// The owner view a pop-up is shown for, as the suites stand it in: one
// toolbar button (a rectangle, or a component's place on screen), the
// owner's rectangle (given, or its window's) and its window.
#pragma once

#include "kiv.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kivtest
{

// Stands in for a view by answering the messages and the attribute that place a pop-up, out of
// static fields the suite fills in. Being static, those fields are shared by every object make()
// returns, and they keep their values from one test to the next until set again. A component that
// is set wins over the matching rectangle.
struct PopupOwner {
    t_object ob;

    static inline t_rect button{}, rect{};
    static inline long bar = 0;
    static inline juce::Component *window = nullptr, *buttonComponent = nullptr;

    static t_rect of(const juce::Component *c)
    {
        const juce::Rectangle<int> b = c->getScreenBounds();
        return t_rect{double(b.getX()), double(b.getY()), double(b.getWidth()), double(b.getHeight())};
    }
    static long toolbarButton(PopupOwner *, t_symbol *, t_rect *r, long *code)
    {
        *r = buttonComponent ? of(buttonComponent) : button;
        if (code)
            *code = bar;
        return 0;
    }
    static long rectGet(PopupOwner *, t_object *, long *argc, t_atom **argv)
    {
        char alloc = 0;
        atom_alloc_array(4, argc, argv, &alloc);
        // Read at each call, so the answer follows a window that has moved; the atoms are x, y,
        // width and height, not right and bottom.
        const t_rect r = window ? of(window) : rect;
        atom_setfloat(*argv, r.x);
        atom_setfloat(*argv + 1, r.y);
        atom_setfloat(*argv + 2, r.width);
        atom_setfloat(*argv + 3, r.height);
        *argc = 4;
        return 0;
    }
    static void *component(PopupOwner *) { return window; }

    static t_object *make()
    {
        static t_kivclass *c = [] {
            // The cast drops the signature, so each handler's parameters must match what its
            // message's sender passes.
            auto m = [](auto f) { return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f)); };
            t_kivclass *k =
                class_new("kivtest_popup_owner", nullptr, nullptr, long(sizeof(PopupOwner)), nullptr, 0);
            class_addmethod(k, m(toolbarButton), "gettoolbaritemscreenboundsandbar", A_CANT, 0);
            class_addmethod(k, m(component), "getcomponent", A_CANT, 0);
            class_addattr(k, attribute_new("rect", gensym("float64"), 0, m(rectGet), nullptr));
            class_register(gensym("nobox"), k);
            return k;
        }();
        return static_cast<t_object *>(object_alloc(c));
    }
};

} // namespace kivtest
