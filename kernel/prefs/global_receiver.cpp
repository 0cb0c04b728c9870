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

namespace
{

struct t_kivreceiver {
    t_object ob;
};

t_kivclass *s_class;
t_object *s_receiver;
std::once_flag s_once;

void *receiver_new()
{
    return object_alloc(s_class);
}

// A hidden setting with its starting value.
void add_setting(t_kivclass *c, const char *name, const char *type, t_atom value)
{
    class_addattr_atoms(c, name, gensym(type), 0, 1, &value);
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

void make()
{
    s_class = class_new("kiv", as_method(receiver_new), nullptr, (long)sizeof(t_kivreceiver), nullptr, 0, 0);
    if (!s_class)
        return;
    add_long(s_class, "eventinterval", 2);
    add_float(s_class, "mixerlatency", 0);
    add_float(s_class, "mixerramptime", 0);
    add_long(s_class, "mixerparallel", 0);
    add_long(s_class, "mixergbitmode", 0);
    add_long(s_class, "scrollbarmode", 0);
    add_long(s_class, "arrowkeysscrollpatcher", 0);
    add_long(s_class, "nativefontpanel", 0);
    t_atom none;
    atom_setsym(&none, gensym(""));
    add_setting(s_class, "kivurlproxy", "symbol", none);
    preferences_kivclass(s_class);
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
