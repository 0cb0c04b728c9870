/*
 * Finds a host's objects in a patcher's obex and queries them by message name. Calls are guarded
 * so that a missing object or method gives null, 0 or no action.
 */
#include "kernel/platform/host_device.h"

t_object *hostdevice_plugdevice(t_object *patcher)
{
    t_object *dev = nullptr;
    if (patcher)
        object_obex_lookup(patcher, gensym("##plugdevice##"), &dev);
    return dev;
}

t_object *hostdevice_pluginterface(t_object *patcher)
{
    t_object *pi = nullptr;
    if (!patcher || object_obex_lookup(patcher, gensym("##pluginterface##"), &pi) || !pi)
        return nullptr;
    return object_attr_getlong(pi, gensym("plugcontext")) == 1 ? pi : nullptr;
}

long hostdevice_is_host(t_object *device)
{
    if (!device)
        return 0;
    t_symbol *c = object_classname(device);
    // gensym gives one symbol per name, so comparing pointers compares names.
    return c == gensym("kft_device") || c == gensym("tarnowner");
}

long hostdevice_is_plugin(t_object *device)
{
    return device && object_classname(device) == gensym("kivtilde_plugdevice");
}

long hostdevice_parameterstate(t_object *device, t_atom_long index)
{
    if (!device)
        return 0;
    t_atom a, rv;
    atom_setlong(&a, index);
    atom_setlong(&rv, 0);
    // A nonzero result means the call failed, so rv is not read.
    if (object_method_typed(device, gensym("getparameterstate"), 1, &a, &rv))
        return 0;
    return long(atom_getlong(&rv));
}

long hostdevice_learningcolor(t_object *device)
{
    if (!device)
        return 0;
    method m = zgetfn(device, gensym("getlearningcolor"));
    if (!m)
        return 0;
    t_atom_long out = 0;
    // Cast back to its real signature, since the method writes its answer through the pointer; out
    // stays 0 if it writes nothing.
    reinterpret_cast<void (*)(t_object *, t_atom_long *)>(reinterpret_cast<void (*)()>(m))(device, &out);
    return long(out);
}

void hostdevice_send(t_object *device, t_symbol *msg)
{
    if (device && msg && zgetfn(device, msg))
        object_method(device, msg);
}
