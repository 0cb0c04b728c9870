/* An outside box class whose one number can be a parameter: it reports the
   number through getvalueof and takes it through setvalueof, posting each
   new value ("paramlevel 0.5"), so that a story sees a mapped control move
   it. It is not a parameter until its parameter mode is switched on. */
#include "kiv_atoms.h"
#include "kiv_class.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <stddef.h>

typedef struct _paramlevel {
    t_object ob;
    void *obex;
    double value;
} t_paramlevel;

/* The parameter layer's range declaration of a class, as kivapp exports it. */
typedef struct _parameter_mappable {
    t_atom_long flags;
    t_atom_long override_kind;
    void *first, *second, *third;
    method hasminmax_getter, hasminmax_setter;
    method enum_getter, enum_setter;
} t_parameter_mappable;
void class_parameter_mappable(t_kivclass *c, t_parameter_mappable *record);

static t_kivclass *s_class;

#define PARAMLEVEL_METHOD(f) ((method)(void (*)(void))(f))

static t_kiv_err paramlevel_getvalueof(t_paramlevel *x, long *ac, t_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -4;
    atom_setfloat(*av, x->value);
    *ac = 1;
    return 0;
}

static t_kiv_err paramlevel_setvalueof(t_paramlevel *x, long ac, t_atom *av)
{
    if (ac > 0 && av) {
        x->value = atom_getfloat(av);
        cpost("paramlevel %g\n", x->value);
    }
    return 0;
}

static void *paramlevel_new(t_symbol *s, long argc, t_atom *argv)
{
    (void)s;
    (void)argc;
    (void)argv;
    t_paramlevel *x = (t_paramlevel *)object_alloc(s_class);
    if (x)
        x->value = 0;
    return x;
}

__attribute__((visibility("default"))) void ext_main(void *bundle)
{
    (void)bundle;
    s_class = class_new("paramlevel", PARAMLEVEL_METHOD(paramlevel_new), NULL, (long)sizeof(t_paramlevel), NULL,
                        A_GIMME, 0);
    class_obexoffset_set(s_class, (long)offsetof(t_paramlevel, obex));
    class_addmethod(s_class, PARAMLEVEL_METHOD(paramlevel_getvalueof), "getvalueof", A_CANT, 0);
    class_addmethod(s_class, PARAMLEVEL_METHOD(paramlevel_setvalueof), "setvalueof", A_CANT, 0);
    class_register(gensym("box"), s_class);
    /* Whole numbers from 0 to 127, as a controller sends them. */
    t_parameter_mappable range = {0};
    range.flags = 4;
    class_parameter_mappable(s_class, &range);
}
