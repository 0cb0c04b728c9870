// pvar: stands for a box of its patcher found by scripting name. Messages go
// to that box's object; what the object sends from its outlets also leaves
// the pvar's outlets. It follows the name as it is given, taken or moved.
#include "objects/objects.h"

#include "kiv_jbox.h"

#include <cstring>

namespace objects
{
namespace
{

// Relays messages to a named object and joins that object's outlets to the box's own. Each message
// looks its target up by name again through named_object, while the outlet pairing is lasting
// state, made by connect and undone by disconnect. object is non-null while a pairing is in force,
// and pending marks a name still waiting for its object. Name events, the loadbang and the notice
// that the target is being freed move the box between these states. outs and feeding are parallel
// arrays owned by the box; the outlets listed in feeding belong to the target.
struct t_pvar {
    t_object ob;
    t_symbol *name;
    long count;
    void **outs;      // own outlets
    void **feeding;   // the named object's outlets feeding them, or null
    t_object *object; // the connected object
    long pending;
    t_object *patcher;
};

t_kivclass *s_pvar_class;

t_object *named_box(t_pvar *x)
{
    if (!x->patcher || !x->name || x->name == gensym(""))
        return nullptr;
    return static_cast<t_object *>(object_method(x->patcher, gensym("getnamedbox"), x->name));
}

t_object *named_object(t_pvar *x)
{
    t_object *box = named_box(x);
    if (!box)
        return nullptr;
    t_object *o = reinterpret_cast<t_jbox *>(box)->heldobject;
    return o ? o : box;
}

// The connected object is watched: when it is freed the pairings go before
// its outlets do, so no pointer into it is kept.
void disconnect(t_pvar *x)
{
    if (x->object)
        object_detach_byptr(&x->ob, x->object);
    // Runs even with no object connected, as pvar_disconnectsym may ask for; the slots are then
    // null and nothing is removed. Clearing each slot makes a second call harmless.
    for (long i = 0; i < x->count; i++)
        if (x->feeding[i]) {
            outlet_rm(x->feeding[i], x->outs[i]);
            x->feeding[i] = nullptr;
        }
    if (x->object && g_kiv_debug)
        post("disconnect %s", x->name->name);
    x->object = nullptr;
}

void connect(t_pvar *x, t_object *o)
{
    if (x->object)
        disconnect(x);
    if (!o)
        return;
    long i = 0;
    // Pairs outlets by position until either side runs out: a target with 2 outlets and a count of
    // 3 leaves feeding[2] null. A slot is filled only if outlet_add succeeded, so disconnect
    // removes just the links that were made.
    for (t_outlet *out = static_cast<t_outlet *>(o->outlets); out && i < x->count; out = out->o_next, i++)
        if (outlet_add(out, x->outs[i]) == 0)
            x->feeding[i] = out;
    x->object = o;
    object_attach_byptr_register(&x->ob, o, gensym("nobox"));
    x->pending = 0;
    if (g_kiv_debug)
        post("pvar_connect %s", x->name->name);
}

// A missing object is no error: the box may be made before the one it names, and pending lets
// pvar_loadbang try again.
void try_connect(t_pvar *x)
{
    if (t_object *o = named_object(x))
        connect(x, o);
    else
        x->pending = 1;
}

void *pvar_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_pvar *>(object_alloc(s_pvar_class));
    if (!x)
        return nullptr;
    x->name = gensym("");
    x->count = 1;
    long i = 0;
    // The name may be left out: pvar foo 3 gives foo and 3 outlets, pvar 3 an empty name and 3
    // outlets, pvar foo 1 outlet.
    if (argc > 0 && argv[0].type == A_SYM) {
        x->name = argv[0].value.w_sym;
        i = 1;
    }
    if (argc > i && argv[i].type == A_LONG)
        x->count = long(argv[i].value.w_long);
    if (x->count < 0) {
        object_error(&x->ob, "pvar: bad outlet count argument");
        x->count = 0;
    }
    if (x->count > 256)
        x->count = 256;
    x->patcher = gensym("#P")->thing;
    // One extra slot keeps the size above zero when count is 0. Cleared memory matters for
    // feeding, where null means not linked.
    x->outs = static_cast<void **>(sysmem_newptrclear(long(sizeof(void *)) * (x->count + 1)));
    x->feeding = static_cast<void **>(sysmem_newptrclear(long(sizeof(void *)) * (x->count + 1)));
    if (!x->outs || !x->feeding) {
        x->count = 0;
    }
    // Outlets are made right to left so that they read left to right.
    for (long k = x->count - 1; k >= 0; k--)
        x->outs[k] = outlet_new(x, nullptr);
    if (x->patcher)
        object_method(x->patcher, gensym("addpvar"), x);
    if (x->name != gensym(""))
        try_connect(x);
    return x;
}

void pvar_free(t_pvar *x)
{
    // The links must go while outs, feeding and count are still valid, since disconnect walks
    // them.
    if (x->object)
        disconnect(x);
    sysmem_freeptr(x->outs);
    sysmem_freeptr(x->feeding);
    x->outs = x->feeding = nullptr;
    x->count = 0;
    if (x->patcher)
        object_method(x->patcher, gensym("deletepvar"), x);
}

void pvar_anything(t_pvar *x, t_symbol *s, long argc, t_atom *argv)
{
    // With no object of that name the message is dropped silently. The lookup does not depend on
    // any outlets being paired, so a pvar with 0 outlets still relays.
    if (t_object *o = named_object(x))
        typedmess(o, s, short(argc), argv);
}

void pvar_int(t_pvar *x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    pvar_anything(x, gensym("int"), 1, &a);
}

void pvar_float(t_pvar *x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    pvar_anything(x, gensym("float"), 1, &a);
}

void pvar_bang(t_pvar *x)
{
    pvar_anything(x, gensym("bang"), 0, nullptr);
}

void pvar_loadbang(t_pvar *x)
{
    if (g_kiv_debug)
        post("pvar_loadbang %s", x->name->name);
    // Set when an earlier attempt found nothing or the object went away, so a standing pairing is
    // not rebuilt here.
    if (x->pending)
        if (t_object *o = named_object(x))
            connect(x, o);
}

void pvar_setname(t_pvar *x, t_symbol *name)
{
    if (!name || name == x->name)
        return;
    // Done before the name changes, since disconnect posts the old name in debug mode.
    if (x->object)
        disconnect(x);
    x->name = name;
    try_connect(x);
}

void pvar_connectsym(t_pvar *x, t_symbol *name)
{
    if (name && name == x->name)
        try_connect(x);
}

void pvar_disconnectsym(t_pvar *x, t_symbol *name)
{
    if (name && name == x->name) {
        disconnect(x);
        x->pending = 1;
    }
}

t_kiv_err pvar_notify(t_pvar *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (sender && sender == x->object && (msg == gensym("willfree") || msg == gensym("free"))) {
        disconnect(x);
        x->pending = 1;
    }
    return 0;
}

void pvar_assist(t_pvar *x, void *, long m, long a, char *s)
{
    // The state comes from the name lookup, while In Use comes from an actual link, so a connected
    // object with few outlets shows Not In Use for the rest.
    const char *state = named_object(x) ? "Connected" : "Disconnected";
    if (m == ASSIST_INLET)
        assist_printf(s, "Messages for Object %s (%s)", x->name->name, state);
    else if (a >= 0 && a < x->count)
        assist_printf(s, "Object %s (%s) output %ld (%s)", x->name->name, state, a + 1,
                      x->feeding[a] ? "In Use" : "Not In Use");
}

} // namespace

void pvar_initclass()
{
    t_kivclass *c = class_new("pvar", fn(pvar_new), fn(pvar_free), long(sizeof(t_pvar)), nullptr, A_GIMME, 0);
    class_addmethod(c, fn(pvar_int), "int", A_LONG, 0);
    class_addmethod(c, fn(pvar_float), "float", A_FLOAT, 0);
    class_addmethod(c, fn(pvar_bang), "bang", 0);
    class_addmethod(c, fn(pvar_anything), "list", A_GIMME, 0);
    class_addmethod(c, fn(pvar_anything), "preset", A_GIMME, 0);
    class_addmethod(c, fn(pvar_anything), "anything", A_GIMME, 0);
    class_addmethod(c, fn(pvar_loadbang), "loadbang", 0);
    class_addmethod(c, fn(pvar_setname), "setname", A_SYM, 0);
    class_addmethod(c, fn(pvar_connectsym), "connectsym", A_CANT, 0);
    class_addmethod(c, fn(pvar_disconnectsym), "disconnectsym", A_CANT, 0);
    class_addmethod(c, fn(pvar_assist), "assist", A_CANT, 0);
    class_addmethod(c, fn(pvar_notify), "notify", A_CANT, 0);
    s_pvar_class = register_box(c);
}

} // namespace objects
