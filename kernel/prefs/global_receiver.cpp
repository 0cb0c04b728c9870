// The global receiver `kiv`: the one object bound to the symbol `kiv`,
// whose attributes are the application's preferences. Its messages belong
// to the application shell; the kernel makes the object, its class and the
// settings that the preferences read and set.

#include "kernel/data/signed_text_internal.h"
#include "kernel/object/attributes_internal.h"
#include "kiv.h"
#include "kiv_fontinfo.h"
#include "kiv_preferences.h"

#include <mutex>
#include <cstddef>

namespace
{

// The extension table holds what the shell hangs on the receiver (the
// workspace among it).
struct t_kivreceiver {
    t_object ob;
    void *obex;
};

t_kivclass *s_class;
t_object *s_receiver;
std::once_flag s_once;
void (*s_classhook)(t_kivclass *c) = nullptr;

void *receiver_new()
{
    return object_alloc(s_class);
}

// A hidden setting with its starting value.
void add_setting(t_kivclass *c, const char *name, const char *type, t_atom value, long flags = 0)
{
    class_addattr_atoms(c, name, gensym(type), flags, 1, &value);
    t_atom one;
    atom_setlong(&one, 1);
    class_attr_addattr_atoms(c, name, "invisible", gensym("long"), 0, 1, &one);
}

void add_long(t_kivclass *c, const char *name, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    add_setting(c, name, "long", a);
}

void add_float(t_kivclass *c, const char *name, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    add_setting(c, name, "float64", a);
}

// Settings that the application changes itself (the active windows, the
// font panel's choice, a quit in progress): messages may read them only.
void add_readonly(t_kivclass *c, const char *name, const char *type, t_atom value)
{
    add_setting(c, name, type, value, static_cast<long>(attrflag_nouserset));
}

void make()
{
    s_class = class_new("kiv", as_method(receiver_new), nullptr, (long)sizeof(t_kivreceiver), nullptr, 0, 0);
    if (!s_class)
        return;
    class_obexoffset_set(s_class, static_cast<t_atom_long>(offsetof(t_kivreceiver, obex)));
    t_atom a;
    atom_setobj(&a, nullptr);
    add_readonly(s_class, "activewindow", "object", a);
    add_readonly(s_class, "activenonfloatingwindow", "object", a);
    add_long(s_class, "eventinterval", 2);
    atom_setsym(&a, gensym("Arial"));
    add_readonly(s_class, "fontpanelfontname", "symbol", a);
    atom_setfloat(&a, 12.0);
    add_readonly(s_class, "fontpanelfontsize", "float64", a);
    add_float(s_class, "mixerlatency", 30.0);
    add_float(s_class, "mixerramptime", 10.0);
    {
        t_atom black[4];
        for (int i = 0; i < 3; ++i)
            atom_setfloat(black + i, 0.0);
        atom_setfloat(black + 3, 1.0);
        class_addattr_atoms(s_class, "fontpanelfontcolor", gensym("float64"),
                            static_cast<long>(attrflag_nouserset), 4, black);
        t_atom one;
        atom_setlong(&one, 1);
        class_attr_addattr_atoms(s_class, "fontpanelfontcolor", "invisible", gensym("long"), 0, 1, &one);
        class_attr_addattr_atoms(s_class, "fontpanelfontcolor", "paint", gensym("long"), 0, 1, &one);
    }
    add_long(s_class, "locked", 1);
    atom_setlong(&a, 0);
    add_readonly(s_class, "fontpanelfontface", "char", a);
    add_long(s_class, "mixerparallel", 0);
    add_long(s_class, "mixerasyncmode", 0);
    add_long(s_class, "mixergbitmode", 0);
    add_long(s_class, "openkivzip", 1);
    add_long(s_class, "scrollbarmode", 2);
    add_long(s_class, "arrowkeysscrollpatcher", 0);
    add_long(s_class, "nativefontpanel", 0);
    add_readonly(s_class, "quitting", "char", a);
    add_long(s_class, "isruntime", 1);
    add_long(s_class, "islib", 0);
    atom_setsym(&a, gensym(""));
    add_setting(s_class, "kivurlproxy", "symbol", a);
    for (const char *name : {"disablevirtualmidisources", "disablevirtualmididestinations"}) {
        add_long(s_class, name, 0);
        t_atom one;
        atom_setlong(&one, 1);
        class_attr_addattr_atoms(s_class, name, "documented", gensym("long"), 0, 1, &one);
    }
    preferences_kivclass(s_class);
    if (s_classhook)
        s_classhook(s_class);
    jcrypto_receivermethods(s_class);
    boxcolor_receivermethods(s_class);
    files_receivermethods(s_class);
    fontinfo_receivermethods(s_class);
    class_register(gensym("nobox"), s_class);
    s_receiver = static_cast<t_object *>(receiver_new());
    if (!s_receiver)
        return;
    // Clients attach to it by pointer, which needs it registered.
    if (t_object *registered = object_register(gensym("nobox"), gensym("kiv"), s_receiver))
        s_receiver = registered;
    gensym("kiv")->thing = s_receiver;
    preferences_defaults();
}

} // namespace

void kiv_globalreceiver_setclasshook(void (*fn)(t_kivclass *c))
{
    s_classhook = fn;
}

void kiv_globalreceiver_init(void)
{
    std::call_once(s_once, make);
}

t_object *kiv_globalreceiver(void)
{
    return s_receiver;
}

t_kivclass *preferences_class(void)
{
    return s_class;
}
