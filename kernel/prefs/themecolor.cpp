// The themecolor box: reads, sets and follows one interface colour from a
// patcher.

#include "kernel/object/attributes_internal.h"
#include "kiv.h"
#include "kiv_jcolor.h"

#include <cstddef>
#include <cstdio>
#include <mutex>

namespace
{

// The object header must stay the first field, since the kernel handles the box through a pointer
// to it.
struct t_themecolor {
    t_object ob;
    t_symbol *color; // the colour id the box follows
    void *list_out;
    void *bang_out;
};

t_kivclass *s_class;
std::once_flag s_once;

t_symbol *ps(const char *s)
{
    return gensym(s);
}

// Both a null symbol and the empty symbol mean that the box follows no colour.
bool has_color(t_themecolor *x)
{
    return x->color && *x->color->name;
}

// Sends red, green, blue and alpha, in that order, as one list. An id whose colour cannot be read
// sends nothing.
void report(t_themecolor *x, t_symbol *id)
{
    t_jrgba c;
    if (jcolor_getcolor(id, &c, nullptr) != 0)
        return;
    t_atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    outlet_list(x->list_out, nullptr, 4, av);
}

void set_on(t_symbol *id, long argc, t_atom *argv)
{
    t_jrgba c;
    jcolor_atoms2color(argc, argv, &c);
    jcolor_setcolor(id, &c, nullptr);
}

void themecolor_bang(t_themecolor *x)
{
    if (has_color(x))
        report(x, x->color);
}

// Takes exactly four values, red to alpha. Any other count is ignored, as is a list while no
// colour is followed.
void themecolor_list(t_themecolor *x, t_symbol *, long argc, t_atom *argv)
{
    if (has_color(x) && argc == 4)
        set_on(x->color, argc, argv);
}

// The message name is itself the colour id, so this works on any known colour without changing the
// one followed. Four values set it, none reports it, and other counts do nothing.
void themecolor_anything(t_themecolor *x, t_symbol *s, long argc, t_atom *argv)
{
    if (!s || !jcolor_lookup(s))
        return;
    if (argc == 4)
        set_on(s, argc, argv);
    else if (argc == 0)
        report(x, s);
}

// Called for changes in the colour table the box attached to. data carries the id of the changed
// colour, and ids can be compared as pointers because gensym gives one symbol per name.
void themecolor_notify(t_themecolor *x, t_symbol *, t_symbol *msg, void *, void *data)
{
    if (msg != ps("color_modified") || !data)
        return;
    t_symbol *id = static_cast<t_symbol *>(data);
    // A box that follows no colour still reacts to this one id, so it bangs for that change and
    // stays silent for others.
    if (has_color(x) ? id != x->color : id != ps("toolbar_background_active"))
        return;
    // The right outlet fires before the left, the usual right-to-left order, so a patch knows of
    // the change before the new value arrives.
    outlet_bang(x->bang_out);
    if (has_color(x))
        report(x, x->color);
}

void themecolor_assist(t_themecolor *, void *, long io, long index, char *s)
{
    // The buffer behind s must have room for 512 characters, the limit given here.
    if (io == 1)
        snprintf(s, 512, "list Sets Color, bang Reports Color");
    else
        snprintf(s, 512, "%s", index == 0 ? "(list) Color Value" : "bang When Color Changes");
}

void *themecolor_new(t_symbol *, long argc, t_atom *argv)
{
    auto *x = static_cast<t_themecolor *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->color = ps("");
    // A first argument starting with '@' is an attribute name, not a colour, and is left to
    // attr_args_process below.
    if (argc > 0 && argv && atom_gettype(argv) == A_SYM && atom_getsym(argv)->name[0] != '@')
        x->color = atom_getsym(argv);
    // Outlets are made from right to left, so list_out, made last, is the left one. The index test
    // in themecolor_assist relies on this order.
    x->bang_out = outlet_new(x, nullptr);
    x->list_out = outlet_new(x, nullptr);
    // Runs after the typed argument was stored, so an @color attribute replaces it.
    if (argc > 0 && argv)
        attr_args_process(&x->ob, (short)argc, argv);
    // Attaching to the colour table is what brings the "color_modified" messages to
    // themecolor_notify.
    object_attach_byptr_register(&x->ob, jcolor_table(), ps("nobox"));
    return x;
}

// Undoes the attachment made in themecolor_new, so the table does not notify a box that is gone.
void themecolor_free(t_themecolor *x)
{
    object_detach_byptr(&x->ob, jcolor_table());
}

} // namespace

void themecolor_initclass(void)
{
    // Repeated calls register the class only once. s_class must be set before a box is made, since
    // themecolor_new allocates from it.
    std::call_once(s_once, [] {
        t_kivclass *c = class_new("themecolor", as_method(themecolor_new), as_method(themecolor_free),
                                  (long)sizeof(t_themecolor), nullptr, A_GIMME, 0);
        class_addmethod(c, as_method(themecolor_bang), "bang", 0);
        class_addmethod(c, as_method(themecolor_list), "list", A_GIMME, 0);
        class_addmethod(c, as_method(themecolor_anything), "anything", A_GIMME, 0);
        class_addmethod(c, as_method(themecolor_notify), "notify", A_CANT, 0);
        class_addmethod(c, as_method(themecolor_assist), "assist", A_CANT, 0);
        // The attribute is stored straight into the field with no setter, so changing it sends
        // nothing from the outlets.
        class_addattr(c, attr_offset_new("color", ps("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_themecolor, color)));
        class_attr_addattr_parse(c, "color", "label", ps("symbol"), 0, "\"Color Name\"");
        class_attr_addattr_parse(c, "color", "basic", ps("long"), 0, "1");
        class_register(ps("box"), c);
        s_class = c;
    });
}
