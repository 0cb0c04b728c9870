/* An outside component that shows a small patcher of its own in the two
   holders the program offers outside objects: "holder" shows it in the
   rounded holder window with its click screen, the component being owner
   and handler (a box under the pointer gets the caption "Choose NAME", a
   click on it chooses it and closes the window); "popup" shows it in a
   pop-up under the Save button of the toolbar of the component's own
   window, over its canvas, dismissed by a click outside. What happens is posted, so that a
   story can follow it. */
#include "kiv_atoms.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_dictfiles.h"
#include "kiv_dictionary.h"
#include "kiv_dispatch.h"
#include "kiv_jbox.h"
#include "kiv_jnewobj.h"
#include "kiv_jpatcher_api.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_post.h"
#include "kiv_symbols.h"

#include <stdio.h>

typedef struct _holderdemo {
    t_object ob;
    t_object *home;    /* the patcher the component's box is in */
    t_object *content; /* the patcher shown in the holder */
    t_object *holder;  /* its view in the holder window */
    t_object *popped;  /* the patcher shown in the pop-up */
    t_object *popupview;
    t_symbol *chosen;
} t_holderdemo;

static t_kivclass *s_class;

#define HOLDERDEMO_METHOD(f) ((method)(void (*)(void))(f))

/* Two named boxes on a blue ground, locked; the holder window takes the
   patcher's rectangle. */
static t_object *holderdemo_content(double x, double y)
{
    t_dictionary *d =
        dictionary_sprintf("@rect %g %g 200 90 @bgcolor 0.3 0.5 0.8 1 @locked_bgcolor 0.3 0.5 0.8 1", x, y);
    t_atom a;
    atom_setobj(&a, d);
    t_object *p = (t_object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
    object_free(d);
    if (!p)
        return NULL;
    newobject_fromdictionary(
        p, dictionary_sprintf("@kivclass newobj @text \"+ 1\" @varname plus @patching_rect 20 30 50 22"));
    newobject_fromdictionary(
        p, dictionary_sprintf("@kivclass newobj @text \"* 2\" @varname times @patching_rect 120 30 50 22"));
    object_attr_setlong(p, gensym("locked"), 1);
    return p;
}

static t_object *holderdemo_box(long argc, t_atom *argv)
{
    return argc > 2 && atom_gettype(argv + 2) == A_OBJ ? (t_object *)atom_getobj(argv + 2) : NULL;
}

static t_symbol *holderdemo_name(t_object *box)
{
    t_symbol *name = box ? jbox_get_varname(box) : NULL;
    return name && name->name[0] ? name : gensym("?");
}

static t_kiv_err holderdemo_trackaction(t_holderdemo *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv)
{
    (void)s;
    char caption[64];
    t_symbol *name = holderdemo_name(holderdemo_box(argc, argv));
    if (name != x->chosen) {
        x->chosen = name;
        post("holderdemo: over %s", name->name);
    }
    snprintf(caption, sizeof caption, "Choose %s", name->name);
    atom_setsym(rv, gensym(caption));
    return 0;
}

static t_kiv_err holderdemo_caption(t_holderdemo *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv)
{
    return holderdemo_trackaction(x, s, argc, argv, rv);
}

/* A click on a box chooses it and closes the window (the answer 1). */
static t_kiv_err holderdemo_clickaction(t_holderdemo *x, t_symbol *s, long argc, t_atom *argv, t_atom *rv)
{
    (void)x;
    (void)s;
    post("holderdemo: chose %s", holderdemo_name(holderdemo_box(argc, argv))->name);
    atom_setlong(rv, 1);
    return 0;
}

static void holderdemo_showtarget(t_holderdemo *x)
{
    (void)x;
    post("holderdemo: the holder closed");
}

static void holderdemo_holder(t_holderdemo *x)
{
    if (!x->content)
        x->content = holderdemo_content(600, 420);
    if (x->content && !x->holder) {
        t_atom a[4];
        atom_setobj(a, x->content);
        atom_setsym(a + 1, gensym("jpatcherholder"));
        atom_setobj(a + 2, &x->ob);
        atom_setobj(a + 3, &x->ob);
        x->holder = (t_object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 4, a);
    }
    if (!x->holder) {
        object_error(&x->ob, "no holder window");
        return;
    }
    x->chosen = NULL;
    object_method(x->holder, gensym("vis"));
    post("holderdemo: holder shown");
}

static void holderdemo_popup(t_holderdemo *x)
{
    t_object *owner = x->home ? jpatcher_get_firstview(x->home) : NULL;
    if (!owner) {
        object_error(&x->ob, "no window to show a pop-up beside");
        return;
    }
    if (!x->popped)
        x->popped = holderdemo_content(0, 0);
    if (x->popped && !x->popupview) {
        t_dictionary *d = dictionary_sprintf(
            "@toolbarcmd save @positioninsidetoolbar 1 @drawarrow 1 @autodismiss 1 @borderthickness 1. "
            "@followownerview 1");
        dictionary_appendobject_flags(d, gensym("ownerview"), owner, DICTIONARY_ENTRY_FLAG_REF);
        t_atom a[3];
        atom_setobj(a, x->popped);
        atom_setsym(a + 1, gensym("jpopupholder"));
        atom_setobj(a + 2, d);
        x->popupview = (t_object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 3, a);
        object_free(d);
    }
    if (!x->popupview) {
        object_error(&x->ob, "no pop-up");
        return;
    }
    object_method(x->popupview, gensym("vis"));
    post("holderdemo: pop-up shown");
}

static void *holderdemo_new(t_symbol *s, long argc, t_atom *argv)
{
    (void)s;
    (void)argc;
    (void)argv;
    t_holderdemo *x = (t_holderdemo *)object_alloc(s_class);
    if (!x)
        return NULL;
    x->home = NULL;
    object_obex_lookup(x, gensym("#P"), &x->home);
    x->content = x->holder = x->popped = x->popupview = NULL;
    x->chosen = NULL;
    return x;
}

/* The views go before the patchers they show. */
static void holderdemo_free(t_holderdemo *x)
{
    if (x->holder)
        object_free(x->holder);
    if (x->popupview)
        object_free(x->popupview);
    if (x->content)
        object_free(x->content);
    if (x->popped)
        object_free(x->popped);
}

__attribute__((visibility("default"))) void ext_main(void *bundle)
{
    (void)bundle;
    s_class = class_new("holderdemo", HOLDERDEMO_METHOD(holderdemo_new), HOLDERDEMO_METHOD(holderdemo_free),
                        (long)sizeof(t_holderdemo), NULL, A_GIMME, 0);
    class_addmethod(s_class, HOLDERDEMO_METHOD(holderdemo_holder), "holder", 0);
    class_addmethod(s_class, HOLDERDEMO_METHOD(holderdemo_popup), "popup", 0);
    class_addmethod(s_class, HOLDERDEMO_METHOD(holderdemo_trackaction), "trackaction", A_GIMMEBACK, 0);
    class_addmethod(s_class, HOLDERDEMO_METHOD(holderdemo_caption), "caption", A_GIMMEBACK, 0);
    class_addmethod(s_class, HOLDERDEMO_METHOD(holderdemo_clickaction), "clickaction", A_GIMMEBACK, 0);
    class_addmethod(s_class, HOLDERDEMO_METHOD(holderdemo_showtarget), "showtarget", 0);
    class_register(gensym("box"), s_class);
}
