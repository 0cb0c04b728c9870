// What the category owners share beyond the registry: the switch in the
// browser's panel, display names and one-entry dictionaries.

#include "browser/categories/owners.h"

#include "kiv_jcolor.h"
#include "model/document/jpatcher_paste.h"

#include <cstring>

void categoryowner_layoutswitch(t_object *owner, t_ownerswitch &sw, t_object *panel, double x, double y,
                                double commentx, double height, const char *text, long value)
{
    if (!sw.radio && panel) {
        sw.radio =
            newobject_sprintf(panel,
                              "@kivclass radiogroup @itemtype 1 @size 1 @patching_rect %.2f %.2f %.2f %.2f "
                              "@bgcolor 0 0 0 0",
                              x, y, 24.0, height);
        sw.comment = newobject_sprintf(panel,
                                       "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 "
                                       "@fontname %s @text \"%s\"",
                                       commentx, y, 115.0, height, systemfontname(), text);
        if (sw.radio) {
            jcolor_linkcolor(jbox_get_object(sw.radio), gensym("toolbar_enabled_off"), gensym("activecolor"));
            object_attach_byptr(owner, jbox_get_object(sw.radio));
        }
        if (sw.comment)
            jcolor_linkcolor(jbox_get_object(sw.comment), gensym("toolbar_enabled_off"), gensym("textcolor"));
    }
    if (sw.radio) {
        t_atom v;
        atom_setlong(&v, value);
        object_method_typed(jbox_get_object(sw.radio), gensym("set"), 1, &v, nullptr);
    }
}

long categoryowner_switchvalue(const t_ownerswitch &sw, void *sender)
{
    if (!sw.radio || sender != jbox_get_object(sw.radio))
        return -1;
    return object_attr_getlong(static_cast<t_object *>(sender), gensym("value")) != 0;
}

void categoryowner_closeswitch(t_object *owner, t_ownerswitch &sw)
{
    if (sw.radio) {
        object_detach_byptr(owner, jbox_get_object(sw.radio));
        object_free(sw.radio);
    }
    if (sw.comment)
        object_free(sw.comment);
    sw = {};
}

std::string categoryowner_displayname(const char *filename)
{
    std::string s = filename ? filename : "";
    if (const size_t dot = s.rfind('.'); dot != std::string::npos)
        s.resize(dot);
    return s;
}

t_dictionary *categoryowner_entry(const char *key, const char *value)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym(key), gensym(value));
    return d;
}
