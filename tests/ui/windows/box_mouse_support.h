// For the suites of the small boxes of the windows layer: a listener that
// keeps the names of the notices a box sends its clients (attribute changes
// left out), and the box's mouse handlers called as a view calls them.
#pragma once

#include "kiv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace boxtest
{

struct Listener {
    t_object ob;
    std::vector<std::string> *heard;
};

inline void listener_notify(Listener *x, t_symbol *, t_symbol *msg, t_object *, void *)
{
    if (msg != gensym("attr_modified"))
        x->heard->push_back(msg->name);
}

// A listener attached to the box; freed by the caller after detaching.
inline Listener *listen_to(t_object *box, std::vector<std::string> *heard)
{
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("boxtest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
        class_addmethod(k, reinterpret_cast<method>(reinterpret_cast<void (*)()>(listener_notify)), "notify",
                        A_CANT, 0);
        return k;
    }();
    auto *x = static_cast<Listener *>(object_alloc(c));
    x->heard = heard;
    object_attach_byptr_register(&x->ob, box, gensym("nobox"));
    return x;
}

inline void mouse_at(t_object *box, const char *msg, double x, double y)
{
    using fn = void (*)(t_object *, t_object *, t_pt, long);
    auto m = reinterpret_cast<fn>(reinterpret_cast<void (*)()>(zgetfn(box, gensym(msg))));
    ASSERT_NE(m, nullptr) << msg;
    m(box, nullptr, t_pt{x, y}, 0);
}

} // namespace boxtest
