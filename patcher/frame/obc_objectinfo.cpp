/*
 * Registers the list item class once and makes items of it by name. The constructor takes no
 * arguments, so obc_objectinfo_new first makes an empty item through the class registry and only
 * then puts the given name in.
 */
#include "patcher/frame/obc_objectinfo.h"

#include <cstdio>

namespace
{

template <class F> method meth(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_kivclass *s_class = nullptr;

void *obc_new(void)
{
    auto *x = static_cast<t_obc_objectinfo *>(object_alloc(s_class));
    if (x) {
        // An empty symbol rather than null, which also stays as the name when obc_objectinfo_new
        // is called with null.
        x->name = gensym("");
        x->visible = 1;
    }
    return x;
}

void obc_free(t_obc_objectinfo *) {}

void obc_getname(t_obc_objectinfo *x, t_symbol **out)
{
    if (out)
        *out = x->name;
}

// Callers hand a buffer of a reference-page name's size.
void obc_refpagename(t_obc_objectinfo *x, char *out)
{
    if (out)
        snprintf(out, REFPAGE_NAME_MAX, "%s", x->name ? x->name->name : "");
}

} // namespace

void obc_initclass(void)
{
    if (s_class)
        return;
    // A class already registered under this name is used as it is, so its own constructor and
    // methods then serve the items.
    if (t_kivclass *existing = class_findbyname(gensym("nobox"), gensym("obc_objectinfo"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("obc_objectinfo", meth(obc_new), meth(obc_free), long(sizeof(t_obc_objectinfo)),
                              nullptr, 0);
    class_addmethod(c, meth(obc_getname), "getname", A_CANT, 0);
    class_addmethod(c, meth(obc_getname), "getmsgname", A_CANT, 0);
    class_addmethod(c, meth(obc_refpagename), "refpagename", A_CANT, 0);
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_obc_objectinfo, dragrole))));
    class_register(gensym("nobox"), c);
    s_class = c;
}

t_obc_objectinfo *obc_objectinfo_new(t_symbol *name)
{
    obc_initclass();
    auto *x = static_cast<t_obc_objectinfo *>(object_new(gensym("nobox"), gensym("obc_objectinfo")));
    // Writing the field directly is what names the item, as there is no attribute for it.
    if (x && name)
        x->name = name;
    return x;
}
