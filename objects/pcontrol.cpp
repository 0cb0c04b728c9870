// pcontrol: controls the subpatchers its outlet is patched to (opens and
// closes their windows, enables and disables them), loads patchers by name
// and opens help files. Every action waits for the main thread's low queue.
#include "objects/objects.h"

// Turns messages into work done later on the low queue: the message methods hand a selector and
// atoms to defer_low, and the matching do_ function carries them out. Enable, open and close go on
// through to_patchers, which sends a message out of the outlet; load and help act on a name and
// leave the outlet alone. The selector must be passed along unchanged for loading, since do_load
// tells its three messages apart by it.
extern "C" void classname_openhelp(const char *name) __attribute__((weak));

namespace objects
{
namespace
{

struct t_pcontrol {
    t_object ob;
    void *outlet;
    t_object *patcher;
};

t_kivclass *s_pcontrol_class;

// Only patchers are controlled: the owners of connected inlets whose class
// is the class of this object's own patcher.
void to_patchers(t_pcontrol *x, t_symbol *sel, void *a, void *b)
{
    // Without an owning patcher the class name falls back to jpatcher, so there is still a class
    // to match.
    t_symbol *cls = x->patcher ? object_classname(x->patcher) : gensym("jpatcher");
    outlet_msg(x->outlet, cls, sel, a, b);
}

// The numbers travel inside pointer-sized arguments, not as addresses: enable 1 0 is queued as
// atoms 1 and 0 and sent as setrock with 1 and 0. A missing atom counts as 0.
void do_enable(t_pcontrol *x, t_symbol *, short argc, t_atom *argv)
{
    const long n = argc > 0 ? long(atom_getlong(argv)) : 0;
    const long m = argc > 1 ? long(atom_getlong(argv + 1)) : 0;
    to_patchers(x, gensym("setrock"), reinterpret_cast<void *>(n), reinterpret_cast<void *>(m));
}

void do_open(t_pcontrol *x, t_symbol *, short, t_atom *)
{
    to_patchers(x, gensym("dblclick"), nullptr, nullptr);
}

void do_close(t_pcontrol *x, t_symbol *, short, t_atom *)
{
    to_patchers(x, gensym("wclose"), nullptr, nullptr);
}

void do_load(t_pcontrol *, t_symbol *s, short argc, t_atom *argv)
{
    if (argc < 1 || !argv || argv[0].type != A_SYM)
        return;
    // load gives vis 1 and unique 0, shroud 0 and 0, loadunique 1 and 1. The atoms after the name
    // are passed on, so load foo 3 4 hands over two.
    const long vis = s == gensym("shroud") ? 0 : 1;
    const long unique = s == gensym("loadunique") ? 1 : 0;
    nameload_unique(argv[0].value.w_sym->name, argc - 1, argv + 1, vis, unique);
}

void do_help(t_pcontrol *, t_symbol *, short argc, t_atom *argv)
{
    // The function is a weak symbol, null when the program links no definition, so its address is
    // tested before the call.
    if (argc > 0 && argv && argv[0].type == A_SYM && classname_openhelp)
        classname_openhelp(argv[0].value.w_sym->name);
}

void *pcontrol_new()
{
    auto *x = static_cast<t_pcontrol *>(object_alloc(s_pcontrol_class));
    if (!x)
        return nullptr;
    x->outlet = outlet_new(x, nullptr);
    // Read once at creation and kept; to_patchers allows for null here.
    x->patcher = gensym("#P")->thing;
    return x;
}

void pcontrol_enable(t_pcontrol *x, long n, long m)
{
    t_atom av[2];
    atom_setlong(av, n);
    atom_setlong(av + 1, m);
    defer_low(x, fn(do_enable), gensym("enable"), 2, av);
}

void pcontrol_open(t_pcontrol *x, t_symbol *s, long, t_atom *)
{
    defer_low(x, fn(do_open), s, 0, nullptr);
}

void pcontrol_close(t_pcontrol *x, t_symbol *s, long, t_atom *)
{
    defer_low(x, fn(do_close), s, 0, nullptr);
}

void pcontrol_load(t_pcontrol *x, t_symbol *s, long argc, t_atom *argv)
{
    defer_low(x, fn(do_load), s, short(argc), argv);
}

void pcontrol_help(t_pcontrol *x, t_symbol *s, long argc, t_atom *argv)
{
    defer_low(x, fn(do_help), s, short(argc), argv);
}

void pcontrol_assist(t_pcontrol *, void *, long m, long, char *s)
{
    if (m == ASSIST_INLET)
        assist_printf(s, " Control Message to Send to Patcher Window");
    else
        assist_printf(s, " Connect to Inlet of Patcher to be Controlled");
}

} // namespace

void pcontrol_initclass()
{
    t_kivclass *c = class_new("pcontrol", fn(pcontrol_new), nullptr, long(sizeof(t_pcontrol)), nullptr, 0);
    class_addmethod(c, fn(pcontrol_enable), "enable", A_LONG, A_DEFLONG, 0);
    class_addmethod(c, fn(pcontrol_open), "open", A_GIMME, 0);
    class_addmethod(c, fn(pcontrol_close), "close", A_GIMME, 0);
    class_addmethod(c, fn(pcontrol_load), "load", A_GIMME, 0);
    class_addmethod(c, fn(pcontrol_load), "shroud", A_GIMME, 0);
    class_addmethod(c, fn(pcontrol_load), "loadunique", A_GIMME, 0);
    class_addmethod(c, fn(pcontrol_help), "help", A_GIMME, 0);
    class_addmethod(c, fn(pcontrol_assist), "assist", A_CANT, 0);
    s_pcontrol_class = register_box(c);
}

} // namespace objects
