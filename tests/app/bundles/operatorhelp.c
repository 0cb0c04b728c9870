/* The outside component that asks for an operator's hover help, as the
   code-generation editor does: a box that listens to the boxes of its
   patcher and, as the mouse enters one, makes the nobox "helpover" with
   the view, its class name (the box's first argument, "vek" without), the
   box, the entered box's class as the operator and the box's hint as the
   description, and shows it. What came back is posted ("helpover made" or
   "help patcher opened"), so a story can tell the two apart. At most one
   help at a time: it hears the one it made being freed. */
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dispatch.h"
#include "kiv_jbox.h"
#include "kiv_jpatcher_api.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_registry.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"

#include <string.h>

typedef struct _operatorhelp {
    t_object ob;
    t_symbol *classname;
    t_object *help;
    char description[1024];
} t_operatorhelp;

static t_kivclass *s_class;

#define OPHELP_METHOD(f) ((method)(void (*)(void))(f))

static t_object *operatorhelp_patcher(t_operatorhelp *x)
{
    t_object *patcher = NULL;
    object_obex_lookup(x, gensym("#P"), &patcher);
    return patcher;
}

static void operatorhelp_boxmouseenter(t_operatorhelp *x, t_object *box, t_object *view, t_pt pt,
                                       long modifiers)
{
    (void)pt;
    (void)modifiers;
    t_object *o = jbox_get_object(box);
    if (!o || o == &x->ob || x->help)
        return;
    t_symbol *op = object_classname(o);
    t_symbol *hint = object_attr_getsym(box, gensym("hint"));
    if (hint && hint->name[0])
        strncpy_zero(x->description, hint->name, (long)sizeof x->description);
    else
        snprintf_zero(x->description, sizeof x->description, "The operator %s.", op->name);
    t_object *made = (t_object *)object_new(gensym("nobox"), gensym("helpover"), view, x->classname, box, op,
                                            x->description);
    if (!made)
        return;
    if (object_classname(made) != gensym("helpover")) {
        post("help patcher opened");
        return;
    }
    x->help = made;
    object_attach_byptr_register(&x->ob, made, gensym("nobox"));
    object_method(made, gensym("vis"));
    post("helpover made for %s", op->name);
}

static t_kiv_err operatorhelp_notify(t_operatorhelp *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    (void)s;
    (void)data;
    if (msg == gensym("free") && sender == x->help) {
        x->help = NULL;
        post("helpover freed");
    }
    return 0;
}

static void *operatorhelp_new(t_symbol *s, long argc, t_atom *argv)
{
    (void)s;
    t_operatorhelp *x = (t_operatorhelp *)object_alloc(s_class);
    if (!x)
        return NULL;
    x->classname = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : gensym("vek");
    x->help = NULL;
    x->description[0] = 0;
    t_object *patcher = operatorhelp_patcher(x);
    if (patcher)
        jpatcher_addboxlistener(patcher, &x->ob);
    return x;
}

static void operatorhelp_free(t_operatorhelp *x)
{
    t_object *patcher = operatorhelp_patcher(x);
    if (patcher)
        jpatcher_removeboxlistener(patcher, &x->ob);
    if (x->help) {
        object_detach_byptr(&x->ob, x->help);
        object_free(x->help);
    }
}

__attribute__((visibility("default"))) void ext_main(void *bundle)
{
    (void)bundle;
    s_class = class_new("operatorhelp", OPHELP_METHOD(operatorhelp_new), OPHELP_METHOD(operatorhelp_free),
                        (long)sizeof(t_operatorhelp), NULL, A_GIMME, 0);
    class_addmethod(s_class, OPHELP_METHOD(operatorhelp_boxmouseenter), "boxmouseenter", A_CANT, 0);
    class_addmethod(s_class, OPHELP_METHOD(operatorhelp_notify), "notify", A_CANT, 0);
    class_register(gensym("box"), s_class);
}
