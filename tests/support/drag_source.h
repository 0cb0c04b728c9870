// A dragged thing for the drag tests: an object that answers "getname" with
// its name and has the attribute "dragrole", as the items of the program's
// own drags do.
#pragma once

#include "kiv.h"

#include <cstddef>

namespace kivtest
{

struct t_drag_source {
    t_object ob;
    t_symbol *name;
    t_symbol *dragrole;
};

inline t_symbol *drag_source_getname(t_drag_source *x)
{
    return x->name;
}

// A new source (object_free frees it); its class is registered on first use.
inline t_drag_source *new_drag_source(const char *name, const char *role)
{
    static t_kivclass *s_class = nullptr;
    if (!s_class) {
        s_class = class_new("kvtestdragsource", nullptr, nullptr, long(sizeof(t_drag_source)), nullptr, 0);
        class_addmethod(s_class, reinterpret_cast<method>(reinterpret_cast<void (*)()>(drag_source_getname)),
                        "getname", A_CANT, 0);
        class_addattr(s_class, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                               long(offsetof(t_drag_source, dragrole))));
        class_register(gensym("nobox"), s_class);
    }
    auto *x = static_cast<t_drag_source *>(object_alloc(s_class));
    x->name = gensym(name);
    x->dragrole = gensym(role);
    return x;
}

} // namespace kivtest
