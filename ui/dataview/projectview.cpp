/*
 * Registers a patcher box that shows one project as a tree and passes messages on to the JUCE
 * component doing the work. The box keeps only the project pointer, three symbols and a pointer to
 * its component. That component is made in "newpatcherview", handed to the view, and forgotten
 * again in "freepatcherview"; between those two calls messages reach the tree, and outside them
 * they change only the box's own state. Setting the model or a new filter text ends in refresh,
 * which rebuilds the tree and redraws. The row height is a static shared by all the boxes.
 */
#include "ui/dataview/projectview.h"

#include "ui/dataview/ProjectViewComponent.h"

#include "model/boxes/jbox_followview.h"
#include "model/document/jpatcher_paste.h"

#include <cctype>
#include <cstddef>
#include <string>

namespace
{

// The cast drops the argument types, so the type list given to class_addmethod has to match the
// function by hand; the compiler no longer checks it.
template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

t_kivclass *s_class = nullptr;
// Static, not per box: a "size" message to one box changes what projectview_rowheight answers for
// every box.
double s_rowheight = 24.0;

void redraw(t_projectview *x)
{
    jbox_redraw(&x->b.ob);
}

// Before a view exists there is no component, and only the redraw is asked for; a component made
// later reads the box's current state.
void refresh(t_projectview *x)
{
    if (x->component)
        x->component->rebuild();
    redraw(x);
}

void *projectview_new(t_symbol *, long argc, t_atom *argv)
{
    t_dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_class)
        return nullptr;
    auto *x = static_cast<t_projectview *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    jbox_new(&x->b, JBOX_FLAG_DRAWFIRSTIN | JBOX_FLAG_NODRAWBORDER | JBOX_FLAG_GROWBOTH, argc, argv);
    x->b.heldobject = &x->b.ob;
    x->model = nullptr;
    // The pointers are cleared before the attributes are read, because the setters for model and
    // filtertext call refresh, which tests component. The three symbols are set after that, so
    // values a dictionary brings for them are overwritten.
    x->view = nullptr;
    x->component = nullptr;
    attr_dictionary_process(&x->b.ob, d);
    // These belong to the running view, never to a document.
    x->name = x->dragrole = x->filtertext = sym("");
    jbox_ready(&x->b);
    return x;
}

void projectview_free(t_projectview *x)
{
    // Leaves the followed view while the box is still whole; jbox_free comes last because the
    // detach needs the box object.
    if (x->view) {
        object_detach_byptr(&x->b.ob, x->view);
        x->view = nullptr;
    }
    jbox_free(&x->b);
}

void projectview_paint(t_projectview *, t_object *) {}

t_kiv_err projectview_notify(t_projectview *x, t_symbol *s, t_symbol *msg, void *sender, void *data)
{
    // A followed view that is freed clears x->view here and goes no further; other notices go to
    // the ordinary box handling.
    if (jbox_followedviewfreed(&x->b.ob, &x->view, msg, sender))
        return 0;
    return jbox_notify(&x->b.ob, s, msg, static_cast<t_object *>(sender), data);
}

void projectview_patcherview_vis(t_projectview *x, t_object *view)
{
    jbox_followview(&x->b.ob, &x->view, view);
}

void projectview_patcherview_invis(t_projectview *x, t_object *view)
{
    jbox_unfollowview(&x->b.ob, &x->view, view);
}

void projectview_newpatcherview(t_projectview *x, t_object *view)
{
    // A view that cannot hold a component gets none, and the box then runs without one.
    if (!view || !zgetfn(view, sym("setcontainedcomponent")))
        return;
    juce::Component *held = nullptr;
    if (zgetfn(view, sym("getcontainedcomponent")))
        object_method(view, sym("getcontainedcomponent"), x, &held);
    auto *c = new ProjectViewComponent(x, view);
    c->setVisible(true);
    // With several views the box remembers the component made last, and messages such as
    // "deselect" reach that one.
    x->component = c;
    object_method(view, sym("setcontainedcomponent"), x, c);
}

// The view deletes the component it was handed: the box forgets it.
void projectview_freepatcherview(t_projectview *x, t_object *view)
{
    juce::Component *held = nullptr;
    if (view && zgetfn(view, sym("getcontainedcomponent")))
        object_method(view, sym("getcontainedcomponent"), x, &held);
    // Compared first, so that closing an older view does not drop the pointer to a newer view's
    // component.
    if (held && held == x->component)
        x->component = nullptr;
}

void projectview_size(t_projectview *x, double height)
{
    s_rowheight = height;
    if (x->component)
        x->component->rowHeightChanged();
    redraw(x);
}

// Answered as the result: the drag description reads its sources' names so.
t_symbol *projectview_getname(t_projectview *x)
{
    return x->name ? x->name : sym("");
}

void projectview_setname(t_projectview *x, t_symbol *name)
{
    x->name = name ? name : sym("");
}

void projectview_getselection(t_projectview *x, t_symbol **category, t_symbol **name)
{
    if (x->component)
        x->component->selection(category, name);
}

void projectview_restoreselection(t_projectview *x, t_symbol *category, t_symbol *name)
{
    if (x->component)
        x->component->restoreSelection(category, name);
}

void projectview_deselect(t_projectview *x)
{
    if (x->component)
        x->component->deselect();
}

t_kiv_err filtertext_set(t_projectview *x, void *, long argc, t_atom *argv)
{
    // No argument, or one that is not a symbol, counts as the empty text and so clears the filter.
    t_symbol *text = argc > 0 && argv && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : sym("");
    // gensym gives one pointer per text, so comparing pointers compares the texts; setting the
    // same filter again skips the rebuild.
    if (text == x->filtertext)
        return 0;
    x->filtertext = text;
    refresh(x);
    return 0;
}

// An object atom holds the project; an integer atom carries its address.
t_kiv_err model_set(t_projectview *x, void *, long argc, t_atom *argv)
{
    // An empty or wrongly typed argument is refused and leaves the old model in place; an integer
    // 0 sets it to null.
    if (argc < 1 || !argv)
        return -1;
    if (atom_gettype(argv) == A_OBJ)
        x->model = static_cast<t_object *>(atom_getobj(argv));
    else if (atom_gettype(argv) == A_LONG)
        x->model = reinterpret_cast<t_object *>(intptr_t(atom_getlong(argv)));
    else
        return -1;
    refresh(x);
    return 0;
}

t_kiv_err model_get(t_projectview *x, void *, long *argc, t_atom **argv)
{
    char alloc = 0;
    // On success the caller's atom array is ready for one value; on failure nothing is written to
    // it.
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -4;
    atom_setobj(*argv, x->model);
    *argc = 1;
    return 0;
}

} // namespace

double projectview_rowheight(void)
{
    return s_rowheight;
}

std::string projectview_filterkey(const char *text)
{
    // Null gives an empty key, and "My File.TXT" gives "myfile.txt". The casts to unsigned char
    // are needed because isspace and tolower are undefined for negative values, which bytes above
    // 127 can be.
    std::string key;
    for (const char *c = text ? text : ""; *c; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c)))
            key += char(std::tolower(static_cast<unsigned char>(*c)));
    return key;
}

void projectview_initclass(void)
{
    if (s_class)
        return;
    // A class already registered under this name is adopted, not registered twice.
    if (t_kivclass *existing = class_findbyname(sym("box"), sym("projectview"))) {
        s_class = existing;
        return;
    }
    t_kivclass *c = class_new("projectview", fm(projectview_new), fm(projectview_free),
                              long(sizeof(t_projectview)), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, fm(projectview_paint), "paint", A_CANT, 0);
    class_addmethod(c, fm(projectview_notify), "notify", A_CANT, 0);
    class_addmethod(c, fm(projectview_patcherview_vis), "patcherview_vis", A_CANT, 0);
    class_addmethod(c, fm(projectview_patcherview_invis), "patcherview_invis", A_CANT, 0);
    class_addmethod(c, fm(projectview_newpatcherview), "newpatcherview", A_CANT, 0);
    class_addmethod(c, fm(projectview_freepatcherview), "freepatcherview", A_CANT, 0);
    class_addmethod(c, fm(projectview_size), "size", A_FLOAT, 0);
    class_addmethod(c, fm(refresh), "refresh", 0);
    class_addmethod(c, fm(projectview_getname), "getname", A_CANT, 0);
    class_addmethod(c, fm(projectview_setname), "setname", A_CANT, 0);
    class_addmethod(c, fm(projectview_getselection), "getselection", A_CANT, 0);
    class_addmethod(c, fm(projectview_restoreselection), "restoreselection", A_CANT, 0);
    class_addmethod(c, fm(projectview_deselect), "deselect", 0);
    // Has a setter because a new filter must rebuild the tree; dragrole below is stored without
    // any further step.
    class_addattr(c, attr_offset_new("filtertext", sym("symbol"), 0, nullptr, fm(filtertext_set),
                                     long(offsetof(t_projectview, filtertext))));
    class_addattr(c, attr_offset_new("dragrole", sym("symbol"), 0, nullptr, nullptr,
                                     long(offsetof(t_projectview, dragrole))));
    class_addattr(c, attribute_new("model", sym("object"), 0, fm(model_get), fm(model_set)));
    class_attr_addattr_parse(c, "model", "invisible", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    s_class = c;
}
