#include "kernel/console/postseams.h"

#include "kiv_dispatch.h"
#include "kiv_errorsub.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"
#include "kiv_sched.h"

#include "kernel/console/kivwindow.h"
#include "kernel/object/delivery_seams.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_obex.h"
#include "kiv_registry.h"

t_symbol *postseam_postname(t_object *x)
{
    static t_symbol *s_postname = gensym("postname");
    t_symbol *name = nullptr;
    object_method(x, s_postname, &name);
    return name;
}

t_symbol *postseam_classname(t_object *x)
{
    return object_classname(x);
}

bool postseam_info(t_object *x, t_object **shown, t_atom_long *tag)
{
    // An object without "info" leaves both slots as they were.
    if (object_isnogood(x))
        return false;
    static t_symbol *s_info = gensym("info");
    object_method(x, s_info, shown, tag);
    return true;
}

t_object *postseam_livereference(t_object *x)
{
    return kivwindow_getlivereference(x, 1);
}

t_object *postseam_patcher(t_object *x)
{
    if (object_isnogood(x))
        return nullptr;
    static t_symbol *s_P = gensym("#P");
    t_object *patcher = nullptr;
    if (object_obex_lookup(x, s_P, &patcher) == 0 && patcher)
        return patcher;
    // A box answers with the patcher of the object it holds.
    static t_symbol *s_newobj = gensym("newobj");
    if (object_classname(x) == s_newobj) {
        static t_symbol *s_getobject = gensym("getobject");
        auto *held = reinterpret_cast<t_object *>(object_method(x, s_getobject));
        if (held && held != x && !object_isnogood(held) && object_obex_lookup(held, s_P, &patcher) == 0)
            return patcher;
    }
    return nullptr;
}

t_symbol *postseam_patchername(t_object *patcher)
{
    static t_symbol *s_name = gensym("name");
    t_symbol *name = object_isnogood(patcher) ? nullptr : object_attr_getsym(patcher, s_name);
    return name && name->name && name->name[0] ? name : nullptr;
}

t_object *postseam_device(t_object *x, t_symbol **devicename)
{
    if (devicename)
        *devicename = ps_;
    t_object *patcher = postseam_patcher(x);
    if (!patcher)
        return nullptr;
    static t_symbol *s_plugdevice = gensym("##plugdevice##");
    t_object *device = nullptr;
    if (object_obex_lookup(patcher, s_plugdevice, &device) != 0 || object_isnogood(device))
        return nullptr;
    if (devicename) {
        static t_symbol *s_name = gensym("name");
        if (t_symbol *name = object_attr_getsym(device, s_name))
            *devicename = name;
    }
    return device;
}

void postseam_addloopattribute(t_kivclass *c, long offset)
{
    class_addattr(c, attr_offset_new("loop", gensym("object"), 0, nullptr, nullptr, offset));
}

void postseam_patcher_error_obtrusive(t_object *patcher, t_object *x, const char *text)
{
    delivery_patcher_error_obtrusive_owner(patcher, x, text, nullptr, nullptr);
}

double postseam_time()
{
    double t = 0.0;
    clock_getftime(&t);
    return t;
}

void postseam_dispatch(long level, t_object *x, const char *name, const char *text)
{
    if (level == POST_LEVEL_ERROR)
        error_dispatch(x, name, text);
    else if (level == POST_LEVEL_POST)
        post_dispatch(x, name, text);
}

bool postseam_isalive(t_object *x)
{
    return kivwindow_getlivereference(x, 0) != nullptr;
}

const char *postseam_translate(const char *text)
{
    return text;
}
