// The legacy constructor class "#N": its single instance is the
// object-creation receiver, and each of its messages makes the object of an
// old patcher line. Creators are called without a receiver: the selector
// and atoms, or the converted arguments alone.

#include "kernel/seams/builtin_services.h"
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_classinfo.h"
#include "kiv_loader.h"
#include "kiv_object.h"
#include "kiv_oldclass.h"
#include "kiv_symbols.h"

#include <cstring>
#include <initializer_list>

namespace
{

template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

void *any_new(t_symbol *s, long argc, t_atom *argv);

// The built-in classes behind the legacy messages are made by their own
// constructors; a name whose class is missing, or whose class took one of
// these messages as its constructor, goes to the built-in objects' layer.
bool is_legacy(method fn);

void *by_class(const char *classname, long argc, t_atom *argv)
{
    t_symbol *name = gensym(classname);
    t_kivclass *c = class_getifloaded(gensym("box"), name);
    if (!c || !c->newmess || is_legacy(c->newmess->fun))
        return builtin_legacy_new(name, argc, argv);
    return object_new_typed(gensym("box"), name, argc, argv);
}

void *any_new(t_symbol *s, long argc, t_atom *argv)
{
    return newload(s, argc, argv);
}

void *gimme_new(t_symbol *s, long argc, t_atom *argv)
{
    const char *name = s ? s->name : "";
    if (std::strcmp(name, "sel") == 0)
        name = "select";
    return by_class(name, argc, argv);
}

// The outermost "#N vpatcher" of old text pasted into a patcher reuses that
// patcher, which the paste binds to "#PO" once; any other makes a patcher
// of the window given by its corners, locked and not shown.
void *vpatcher_new(long left, long top, long right, long bottom)
{
    t_symbol *po = gensym("#PO");
    if (t_object *target = po->thing; target && object_classname(target) == gensym("jpatcher")) {
        po->thing = nullptr;
        return target;
    }
    t_atom av[6];
    atom_setfloat(av, double(left));
    atom_setfloat(av + 1, double(top));
    atom_setfloat(av + 2, double(right - left));
    atom_setfloat(av + 3, double(bottom - top));
    atom_setlong(av + 4, 1);
    atom_setlong(av + 5, 0);
    return object_new_typed(gensym("nobox"), gensym("jpatcher"), 6, av);
}

void *vpreset_new(long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return by_class("vpreset", 1, &a);
}

void *real_new(double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    return by_class("float", 1, &a);
}

void *stripnote_new(void)
{
    return by_class("stripnote", 0, nullptr);
}

void *opened_new(t_symbol *a, t_symbol *b)
{
    t_atom av[2];
    atom_setsym(av, a ? a : gensym(""));
    atom_setsym(av + 1, b ? b : gensym(""));
    return by_class("opened", 2, av);
}

void *vtable_message(t_symbol *s, long argc, t_atom *argv)
{
    return vtable_new(s, argc, argv);
}

template <class F> bool same(method fn, F f)
{
    return fn == as_method(f);
}

bool is_legacy(method fn)
{
    return same(fn, any_new) || same(fn, gimme_new) || same(fn, vpatcher_new) || same(fn, vpreset_new) ||
           same(fn, real_new) || same(fn, stripnote_new) || same(fn, opened_new) || same(fn, vtable_message);
}

} // namespace

extern "C" {

t_kivclass *qnew_getclass(void)
{
    return nullptr;
}

void c_qnew(void)
{
    c_new(gensym("#N"), nullptr, sizeof(t_object), 0, 0);
    c_addmess(as_method(any_new), gensym("anything"), A_GIMME, 0);
    c_addmess(as_method(vpatcher_new), gensym("vpatcher"), A_LONG, A_LONG, A_LONG, A_LONG, 0);
    c_addmess(as_method(vpreset_new), gensym("vpreset"), A_DEFLONG, 0);
    for (const char *sel : {"picture", "comlet"})
        c_addmess(as_method(gimme_new), gensym(sel), A_GIMME, 0);
    c_addmess(as_method(real_new), gensym("f"), A_DEFFLOAT, 0);
    c_addmess(as_method(real_new), gensym("float"), A_DEFFLOAT, 0);
    for (const char *sel : {"unpack", "swap", "fswap", "select", "sel"})
        c_addmess(as_method(gimme_new), gensym(sel), A_GIMME, 0);
    c_addmess(as_method(vtable_message), gensym("vtable"), A_GIMME, 0);
    c_addmess(as_method(gimme_new), gensym("seq"), A_GIMME, 0);
    c_addmess(as_method(stripnote_new), gensym("stripnote"), 0);
    c_addmess(as_method(gimme_new), gensym("setclock"), A_GIMME, 0);
    c_addmess(as_method(opened_new), gensym("opened"), A_DEFSYM, A_DEFSYM, 0);
}

void qnew_init(void)
{
    if (!qnew_getclass() && qnewobj_init(as_method(c_qnew)) == 0)
        gensym("#N")->thing = &g_kiv_qnewobj;
}

void *vtable_new(t_symbol *, long argc, t_atom *argv)
{
    return newload(gensym("table"), argc, argv);
}

} // extern "C"
