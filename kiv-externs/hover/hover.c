/* hover: reports the scripting name of the box under the mouse in the
   patcher that holds it, as the mouse enters a box and as it leaves it.
   A loadable module that links to nothing: every kernel call resolves
   against the program's exports when the loader opens it. */
#include "kiv_atoms.h"
#include "kiv_attrdecl.h"
#include "kiv_attributes.h"
#include "kiv_class.h"
#include "kiv_commonsyms.h"
#include "kiv_dispatch.h"
#include "kiv_hashtab.h"
#include "kiv_jbox.h"
#include "kiv_jgraphics.h"
#include "kiv_jmouse.h"
#include "kiv_jpatcher_api.h"
#include "kiv_linklist.h"
#include "kiv_memory.h"
#include "kiv_obex.h"
#include "kiv_object.h"
#include "kiv_outlets.h"
#include "kiv_registry.h"
#include "kiv_strutils.h"
#include "kiv_symbols.h"
#include "kiv_translation.h"

#include <stdint.h>

/* Listens to the mouse events of the boxes in its patcher and sends a box's name, or none, out of
   one outlet pair on entry and another on leaving. With mode at 0 a leave event is reported at
   once. With mode nonzero, entered boxes are kept in the tracked table, and leave and move events
   test their rectangles against the mouse, so a box counts as left only when the point is outside
   it. Freed boxes drop out of the table through notify. The class must be registered before an
   instance is made. */
typedef struct _hover {
    t_object ob;
    void *outlets[4]; /* entered, entered unnamed, left, left unnamed */
    char mode;        /* nonzero: tracking */
    t_hashtab *tracked;
} t_hover;

/* Set at the end of ext_main; hover_new allocates from it. */
static t_kivclass *s_hover_class;

#define HOVER_METHOD(f) ((method)(void (*)(void))(f))

/* Looks the patcher up under "#P" each time instead of storing it. The result stays null when the
   lookup fills nothing in, so callers test it. */
static t_object *hover_patcher(t_hover *x)
{
    t_object *patcher = NULL;
    object_obex_lookup(x, gensym("#P"), &patcher);
    return patcher;
}

/* Folds a missing name and the empty symbol into null, leaving callers one test for "unnamed". */
static t_symbol *hover_name(t_object *box)
{
    t_symbol *name = jbox_get_varname(box);
    return (name && name != KIV_CSYM(empty)) ? name : NULL;
}

/* The name itself is the message, with no atoms after it: a box named dial sends dial from outlet
   2, an unnamed one sends none from outlet 3. */
static void hover_domouseleave(t_hover *x, t_object *box)
{
    t_symbol *name = hover_name(box);
    if (name)
        outlet_anything(x->outlets[2], name, 0, NULL);
    else
        outlet_anything(x->outlets[3], KIV_CSYM(none), 0, NULL);
}

/* Every tracked box is tested against the point of the current event,
   whichever view it was entered in; those that no longer hold it are
   dropped first and then reported, so a report that frees or re-enters a
   box finds the table already current. */
static void hover_testmouseleave(t_hover *x, t_object *view)
{
    int sx = 0, sy = 0;
    double cx = -1e9, cy = -1e9; /* a view that cannot convert leaves every box */
    t_atom_long count = 0;
    t_symbol **keys = NULL;
    jmouse_getposition_global(&sx, &sy);
    object_method_imp(view, gensym("screentocanvas"), (void *)(intptr_t)sx, (void *)(intptr_t)sy, &cx, &cy,
                      NULL, NULL, NULL, NULL);
    if (!x->tracked || hashtab_getkeys(x->tracked, &count, &keys) != 0 || !keys)
        return;
    /* The loop walks the fetched key array, not the table, so removing entries does not disturb
       the iteration. */
    for (t_atom_long i = 0; i < count; i++) {
        t_object *box = (t_object *)keys[i];
        t_rect r;
        t_pt pt;
        pt.x = cx;
        pt.y = cy;
        /* A box with no rectangle for this view cannot be judged, so it stays tracked and
           unreported. */
        if (jbox_get_rect_for_view(box, view, &r) != 0)
            continue;
        if (!jgraphics_ptinrect(pt, r)) {
            hashtab_chuckkey(x->tracked, keys[i]);
            hover_domouseleave(x, box);
        }
    }
    sysmem_freeptr(keys);
}

static void hover_boxmouseenter(t_hover *x, t_object *box, t_object *view, t_pt pt, long modifiers)
{
    (void)view;
    (void)pt;
    (void)modifiers;
    t_symbol *name = hover_name(box);
    if (name)
        outlet_anything(x->outlets[0], name, 0, NULL);
    else
        outlet_anything(x->outlets[1], KIV_CSYM(none), 0, NULL);
    if (x->mode && x->tracked) {
        /* Registering with the box brings its free message to hover_notify; otherwise the table
           would keep a pointer to a freed box. */
        object_attach_byptr_register(&x->ob, box, gensym("box"));
        /* The box pointer, cast to a symbol, is the key, so the same box always maps to the same
           key and hover_notify can remove it by sender alone. */
        hashtab_storeflags(x->tracked, (t_symbol *)box, box, 1);
    }
}

static void hover_boxmouseleave(t_hover *x, t_object *box, t_object *view, t_pt pt, long modifiers)
{
    (void)pt;
    (void)modifiers;
    if (!x->mode)
        hover_domouseleave(x, box);
    else
        hover_testmouseleave(x, view);
}

/* Catches boxes that a leave event kept because the point was still inside their rectangle. */
static void hover_boxmousemove(t_hover *x, t_object *box, t_object *view, t_pt pt, long modifiers)
{
    (void)box;
    (void)pt;
    (void)modifiers;
    if (x->mode)
        hover_testmouseleave(x, view);
}

static t_kiv_err hover_notify(t_hover *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    (void)s;
    (void)data;
    if (msg == KIV_CSYM(free) && x->tracked)
        hashtab_chuckkey(x->tracked, (t_symbol *)sender);
    return 0;
}

static void hover_assist(t_hover *x, void *box, long kind, long index, char *text)
{
    static const char *const outlets[4] = {"Scripting Name of Object Under Mouse",
                                           "none if Object Under Mouse Has No Scripting Name",
                                           "Scripting Name of Object Mouse Has Just Left",
                                           "none if Object Mouse Has Just Left Has No Scripting Name"};
    (void)x;
    (void)box;
    if (!text)
        return;
    /* Kind 1 is the inlet and kind 2 an outlet, whose index must be 0 to 3. The caller's buffer
       must have room for 512 bytes. */
    if (kind == 1 && index == 0)
        strncpy_zero(text, "Set Attributes", 512);
    else if (kind == 2 && index >= 0 && index < 4)
        strncpy_zero(text, outlets[index], 512);
}

static void *hover_new(t_symbol *s, long argc, t_atom *argv)
{
    (void)s;
    t_hover *x = (t_hover *)object_alloc(s_hover_class);
    if (!x)
        return NULL;
    t_object *patcher = hover_patcher(x);
    if (patcher)
        jpatcher_addboxlistener(patcher, &x->ob);
    /* The default must precede attr_args_process, or it would overwrite a mode given in the
       arguments. */
    x->mode = 0;
    /* Each new outlet becomes the leftmost. */
    for (int i = 3; i >= 0; i--)
        x->outlets[i] = outlet_new(x, NULL);
    attr_args_process(&x->ob, (short)argc, argv);
    x->tracked = hashtab_new(0);
    return x;
}

static void hover_free(t_hover *x)
{
    t_object *patcher = hover_patcher(x);
    if (patcher)
        jpatcher_removeboxlistener(patcher, &x->ob);
    if (x->tracked) {
        hashtab_chuck(x->tracked);
        x->tracked = NULL;
    }
}

__attribute__((visibility("default"))) void ext_main(void *bundle)
{
    (void)bundle;
    t_kivclass *c = class_new("hover", HOVER_METHOD(hover_new), HOVER_METHOD(hover_free),
                              (long)sizeof(t_hover), NULL, A_GIMME, 0);
    /* The bundle's symbol table pointer is null until this call, and the handlers compare against
       common symbols. */
    common_symbols_init();
    class_addmethod(c, HOVER_METHOD(hover_assist), "assist", A_CANT, 0);
    class_addmethod(c, HOVER_METHOD(hover_boxmouseenter), "boxmouseenter", A_CANT, 0);
    class_addmethod(c, HOVER_METHOD(hover_boxmouseleave), "boxmouseleave", A_CANT, 0);
    class_addmethod(c, HOVER_METHOD(hover_boxmousemove), "boxmousemove", A_CANT, 0);
    class_addmethod(c, HOVER_METHOD(hover_notify), "notify", A_CANT, 0);
    /* The attribute is tied to the field's offset with no accessors given, so changing mode does
       not itself touch the tracked table. */
    class_addattr(c, attr_offset_new("mode", gensym("char"), 0, NULL, NULL, (long)offsetof(t_hover, mode)));
    class_attr_addattr_parse(c, "mode", "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_format(c, "mode", "label", gensym("symbol"), 0, "s", gensym_tr("Tracking Mode"));
    class_attr_addattr_parse(c, "mode", "save", gensym("long"), 0, "1");
    class_register(gensym("box"), c);
    s_hover_class = c;
}
