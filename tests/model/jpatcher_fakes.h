// Stand-in boxes and cords for the patcher model's suites: a box with the
// box record's layout and the attributes the patcher reads of boxes ("id",
// "patcher", "background"), and a cord with its four ends as attributes.
// Both record the order in which they are freed.
#pragma once

#include "kiv.h"
#include "model/patcher/jpatcher.h"
#include "support/kernel_fixtures.h"

#include <cstddef>
#include <string>
#include <vector>

namespace fakes
{

inline std::vector<std::string> &freed()
{
    static std::vector<std::string> log;
    return log;
}

struct FakeCord {
    t_object ob;
    t_object *box1;
    t_atom_long outletnum;
    t_object *box2;
    t_atom_long inletnum;
    t_symbol *label;
};

inline void box_free(t_jbox *b)
{
    freed().push_back(std::string("box ") + (b->id ? b->id->name : "?"));
    // Real boxes leave their patcher as they go.
    jpatcher_unlinkbox(b->patcher, &b->ob);
}

inline void cord_free(FakeCord *c)
{
    freed().push_back(std::string("cord ") + (c->label ? c->label->name : "?"));
}

inline t_kivclass *box_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("jpatcher_test_box", nullptr, as_method(box_free), sizeof(t_jbox), nullptr, 0);
        class_obexoffset_set(k, offsetof(t_jbox, obex));
        class_addattr(k, attr_offset_new("id", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_jbox, id)));
        class_addattr(
            k, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr, offsetof(t_jbox, patcher)));
        class_addattr(k, attr_offset_new("background", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(t_jbox, background)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline t_kivclass *cord_class()
{
    static t_kivclass *c = [] {
        t_kivclass *k =
            class_new("jpatcher_test_cord", nullptr, as_method(cord_free), sizeof(FakeCord), nullptr, 0);
        class_addattr(
            k, attr_offset_new("box1", gensym("object"), 0, nullptr, nullptr, offsetof(FakeCord, box1)));
        class_addattr(k, attr_offset_new("outletnum", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(FakeCord, outletnum)));
        class_addattr(
            k, attr_offset_new("box2", gensym("object"), 0, nullptr, nullptr, offsetof(FakeCord, box2)));
        class_addattr(k, attr_offset_new("inletnum", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(FakeCord, inletnum)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A box with that id, linked into the patcher in front of the others.
inline t_object *make_box(t_object *patcher, const char *id, char background = 0)
{
    auto *b = static_cast<t_jbox *>(object_alloc(box_class()));
    b->patcher = patcher;
    b->id = gensym(id);
    b->background = background;
    if (patcher)
        jpatcher_linkbox(patcher, &b->ob);
    return &b->ob;
}

inline t_object *make_cord(t_object *patcher, t_object *src, long outlet, t_object *dst, long inlet,
                           const char *label = "")
{
    auto *c = static_cast<FakeCord *>(object_alloc(cord_class()));
    c->box1 = src;
    c->outletnum = outlet;
    c->box2 = dst;
    c->inletnum = inlet;
    c->label = gensym(label);
    if (patcher)
        jpatcher_linkline(patcher, &c->ob);
    return &c->ob;
}

inline t_object *new_patcher(long argc = 0, t_atom *argv = nullptr)
{
    return static_cast<t_object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), argc, argv));
}

inline t_object *patcher_from(t_dictionary *d)
{
    t_atom a;
    atom_setobj(&a, d);
    return new_patcher(1, &a);
}

inline t_jpatcher *jp(t_object *p)
{
    return reinterpret_cast<t_jpatcher *>(p);
}

} // namespace fakes
