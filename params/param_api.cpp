// The parameter query functions, asked through a patcher's hub or of a box,
// and the box class "param.api", which sends a parameter's information out
// as a named dictionary.

#include "params/param_api.h"

#include "kiv_dictobj.h"

#include <atomic>
#include <cmath>

using namespace params;

namespace
{

// One param.api box. ob comes first, so a pointer to the box also serves as a t_object pointer.
struct t_parameter_api {
    t_object ob;
    void *outlet;
    // Null when the box was made without a symbol as its first argument; the getinfo message then
    // has to bring the name itself.
    t_symbol *name;
    t_object *patcher;
};

t_kivclass *s_class = nullptr;
std::atomic<bool> s_warned{false};

// Asks zgetfn first, so an object without a "gethub" method yields null instead of being sent a
// message it does not know.
t_object *hub_of(t_object *x)
{
    return x && zgetfn(x, gensym("gethub")) ? static_cast<t_object *>(object_method(x, gensym("gethub"), 0))
                                            : nullptr;
}

// The working number parameter of that long name, through the hub.
t_param_object *named(t_object *x, t_symbol *name)
{
    t_parameter_api_info info{};
    // A nonzero result means failure. info starts zeroed, so an owner the hub left unset is still
    // null here.
    if (parameter_api_getinfo(x, name, &info) || !info.owner)
        return nullptr;
    return lookup(info.owner);
}

// Fetches both forms of the value at once: with 2 as its second argument
// object_parameter_value_set serves as a read, and the callers take the results from distance
// (normalized) and real.
long query(t_object *x, t_symbol *name, double *distance, double *real)
{
    t_param_object *p = named(x, name);
    if (!p || !p->owner)
        return -1;
    return object_parameter_value_set(p->owner, 2, distance, real, 0);
}

long one_float(long *argc, t_atom **argv, double v)
{
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setfloat(*argv, v);
    *argc = 1;
    return 0;
}

void *api_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_parameter_api *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->name = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
    // Taken once, at creation; api_getinfo later passes it on as the object to ask for a hub.
    x->patcher = gensym("#P")->thing;
    x->outlet = outlet_new(x, nullptr);
    // exchange returns the old value, so of several boxes, even ones made on different threads, a
    // single one posts the warning.
    if (!s_warned.exchange(true))
        object_warn(nullptr, "the param.api object is unsupported and subject to change.");
    return x;
}

// The symbol in the message wins; an empty one falls back to the name given to the box. If the hub
// does not know the name, nothing leaves the outlet.
void api_getinfo(t_parameter_api *x, t_symbol *s)
{
    t_symbol *name = s && s->name[0] ? s : x->name;
    t_parameter_api_info info{};
    if (!name || parameter_api_getinfo(x->patcher, name, &info))
        return;
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendstring(d, gensym("longname"), info.longname ? info.longname->name : "");
    dictionary_appendstring(d, gensym("shortname"), info.shortname ? info.shortname->name : "");
    dictionary_appendlong(d, gensym("type"), info.type);
    dictionary_appendfloat(d, gensym("min"), info.mmin);
    dictionary_appendfloat(d, gensym("max"), info.mmax);
    t_symbol *dname = nullptr;
    t_dictionary *reg = dictobj_register(d, &dname);
    if (reg && dname) {
        // The outlet carries just the name, so receivers have to look the dictionary up while
        // outlet_anything runs: the name is unregistered right after. The extra reference is held
        // across that call.
        t_dictionary *held = dictobj_findregistered_retain(dname);
        t_atom a;
        atom_setsym(&a, dname);
        outlet_anything(x->outlet, gensym("dictionary"), 1, &a);
        if (held)
            dictobj_release(held);
    }
    if (reg)
        dictobj_unregister(reg);
    object_free(reg ? reg : d);
}

} // namespace

void parameter_api_init(void)
{
    // Keeps a repeated start-up call from registering the class again and replacing the s_class
    // that api_new allocates from.
    if (s_class)
        return;
    s_class =
        class_new("param.api", fn(api_new), nullptr, long(sizeof(t_parameter_api)), nullptr, A_GIMME, 0);
    class_addmethod(s_class, fn(api_getinfo), "getinfo", A_DEFSYM, 0);
    class_register(gensym("box"), s_class);
}

long parameter_api_getinfo(t_object *x, t_symbol *name, t_parameter_api_info *info)
{
    t_object *hub = hub_of(x);
    if (!hub || !name || !info)
        return -1;
    // The result arrives as a pointer, so it goes through intptr_t before it is narrowed to long.
    return long(reinterpret_cast<intptr_t>(object_method(hub, gensym("api_getinfo"), name, info)));
}

long parameter_api_verify_paramname(t_object *x, t_symbol *name)
{
    t_object *hub = hub_of(x);
    return hub && name
               ? long(reinterpret_cast<intptr_t>(object_method(hub, gensym("api_verify_paramname"), name)))
               : 0;
}

t_object *parameter_api_box_fromparamname(t_object *x, t_symbol *name)
{
    t_object *hub = hub_of(x);
    return hub && name ? static_cast<t_object *>(object_method(hub, gensym("api_box_fromparamname"), name))
                       : nullptr;
}

long parameter_api_setvalue(t_object *x, t_symbol *name, long argc, t_atom *argv)
{
    t_param_object *p = named(x, name);
    if (!p || !p->owner || argc <= 0 || !argv)
        return -1;
    double v = atom_getfloat(argv);
    // A value a hair off a whole number, as single-precision sources give,
    // is that number.
    const double whole = round_half_away(v);
    // 2.99999995 lies 5e-8 from 3 and becomes 3; 2.9999 lies 1e-4 away and stays as it is.
    if (std::fabs(v - whole) < 1.1920928955078125e-07)
        v = whole;
    double d = 0;
    return object_parameter_value_set(p->owner, 1, &d, &v, 0);
}

long parameter_api_getvalue(t_object *x, t_symbol *name, long *argc, t_atom **argv)
{
    double d = 0, real = 0;
    if (query(x, name, &d, &real))
        return -1;
    return one_float(argc, argv, real);
}

long parameter_api_getnormalizedvalue(t_object *x, t_symbol *name, long *argc, t_atom **argv)
{
    double d = 0, real = 0;
    if (query(x, name, &d, &real))
        return -1;
    return one_float(argc, argv, d);
}

_param_object *parameter_api_getparameter(t_object *x, t_object *box)
{
    if (!x || !box)
        return nullptr;
    // The box itself is tried first, then the object inside it. If the box has a record of its
    // own, that record decides, even when the type or bogus test below rejects it.
    t_param_object *p = lookup(box);
    if (!p)
        if (t_object *obj = jbox_get_object(box))
            p = lookup(obj);
    return p && p->type <= k_enum && p->bogus == 0 ? reinterpret_cast<_param_object *>(p) : nullptr;
}

long parameter_api_objectisparameter(t_object *x, t_object *box)
{
    return parameter_api_getparameter(x, box) != nullptr;
}

namespace
{
// Falls back to the argument itself, so a caller may pass a box or the object directly.
t_object *object_of(t_object *box)
{
    t_object *obj = box ? jbox_get_object(box) : nullptr;
    return obj ? obj : box;
}

// True for an object that has both attributes and a nonzero parameter_hasminmax, whether or not
// its parameter is switched on.
bool could_be_parameter(t_object *obj)
{
    return obj && object_attr_get(obj, syms().parameter_enable) &&
           object_attr_get(obj, syms().parameter_hasminmax) &&
           object_attr_getlong(obj, syms().parameter_hasminmax);
}
} // namespace

long parameter_api_objectismappable(t_object *x, t_object *box, long flag)
{
    t_object *obj = object_of(box);
    if (!x || !obj)
        return 0;
    // Starts at 1 so that an object without this entry counts as mappable. An explicit 0 refuses
    // even a working parameter, which is why it is tested first.
    t_atom_long mappable = 1;
    if (object_obex_lookuplong(obj, syms().parameter_mappable, &mappable) == 0 && mappable == 0)
        return 0;
    if (parameter_api_objectisparameter(x, box))
        return 1;
    // With flag set, an object whose parameter is switched off still counts if it could be one:
    // parameter_enable 0 and parameter_hasminmax 1 give 1 with the flag and 0 without.
    return flag && !object_attr_getlong(obj, syms().parameter_enable) && could_be_parameter(obj);
}

long parameter_api_getparameterenablestate(t_object *x, t_object *box)
{
    t_object *obj = box ? jbox_get_object(box) : nullptr;
    if (!obj)
        return 0;
    if (parameter_api_objectisparameter(x, box)) {
        // A hidden parameter_enable attribute marks a parameter that is always on, hence 1 rather
        // than 3.
        t_object *attr = object_attr_get(obj, syms().parameter_enable);
        return attr && object_attr_getlong(attr, gensym("invisible")) ? 1 : 3;
    }
    return could_be_parameter(obj) ? 2 : 0;
}

t_symbol *parameter_api_getparamname(t_object *x, t_object *box)
{
    auto *p = reinterpret_cast<t_param_object *>(parameter_api_getparameter(x, box));
    return p ? p->longname : nullptr;
}
